-- Values the data file keeps by itself for the books: the writing user of a
-- day-book row, the open amounts of `outstandings`, and the open receivable
-- of every credit bill. The open-amount logic lives in triggers on
-- `outstandings`; rows written past them (the carry of the open bills into
-- a new year) are written by the data file's owner, and are stored exactly
-- as written. Every function here runs with the catalog's search path and
-- names the data file's tables and functions by their schema.
--
-- Rules:
-- * An open row has adj_no 0; its open amount (dr_amt for a receivable,
--   cr_amt for a payable) is its initial amount (ori_dr_amt, ori_cr_amt)
--   less the settlements made against it.
-- * A settlement row names the settled open row's vno in adj_no and carries
--   the settled amount in dr_amt or cr_amt. Of several open rows sharing the
--   vno it settles the one of the same party already carrying settlements,
--   else the first (lowest code) of the same party, else the first
--   (outstandings_open_row, which the voucher screens use too).
-- * A settlement never takes an open amount below zero: such a write fails
--   with SQLSTATE TV001, which is no passing conflict and is not retried.
-- * An open row that other vouchers settle against is never deleted: a
--   voucher line deleted leaves it held (below); a credit bill keeps its
--   customer while anything is settled against it (TV003); a bill below
--   what was received against it keeps its row, which the check at commit
--   refuses (TV005, 065_book_guards.sql).
-- * Amounts are moved by differences (open = open - settlement), so that two
--   workstations settling one bill at the same moment both count: the second
--   UPDATE waits for the first and builds on its result.

-- tarvo_current_userid(), the program user behind the connected role, is
-- one of the role functions (200_roles.sql).

-- Is an open row a receivable (debit) rather than a payable (credit)?
CREATE FUNCTION outstandings_is_debit(r public.outstandings) RETURNS boolean LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
    SELECT CASE
               WHEN coalesce(r.ori_dr_amt, 0) <> 0 THEN true
               WHEN coalesce(r.ori_cr_amt, 0) <> 0 THEN false
               ELSE coalesce(r.dr_amt, 0) <> 0
           END
$$;

-- Settled so far against the open rows of one voucher and party.
CREATE FUNCTION outstandings_settled(p_vno integer, p_party integer) RETURNS numeric
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
    SELECT coalesce(sum(coalesce(dr_amt, 0) + coalesce(cr_amt, 0)), 0)
      FROM public.outstandings
     WHERE adj_no <> 0 AND adj_no = p_vno AND party_act IS NOT DISTINCT FROM p_party
$$;

-- The open row that a settlement naming voucher `p_vno` for party `p_party`
-- lowers. The trigger below moves its amount; the voucher screens show its
-- figures and lock it before they settle, so all three mean the same row.
-- The row already carrying settlements comes first: at most one row of a
-- voucher and party does, so a settlement deleted gives its amount back to
-- the row it was taken from even after a row of lower code was added.
CREATE FUNCTION outstandings_open_row(p_vno integer, p_party integer) RETURNS bigint
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
    SELECT code FROM public.outstandings
     WHERE vno = p_vno AND adj_no = 0
     ORDER BY (party_act IS NOT DISTINCT FROM p_party) DESC,
              (coalesce(ori_dr_amt, 0) - coalesce(dr_amt, 0) + coalesce(ori_cr_amt, 0) - coalesce(cr_amt, 0) > 0) DESC,
              code
     LIMIT 1
$$;

-- A voucher line deleted whose advance other vouchers settled against
-- leaves that row held (the writer does it, vouchers/voucher_lines.cpp), so
-- that they still name a row: the line's serial negated, what was settled
-- as its initial amount, nothing open. The line added again under its
-- voucher takes its place (outstandings_before); as the settlements against
-- it are deleted it shrinks, and at last goes (outstandings_move_open).

-- What the settlements against a voucher (and party) have taken that the
-- voucher's other open rows do not show as taken: an open row written anew
-- for that voucher (a purchase saved again, an advance line deleted and
-- added again) starts that much lower, so the settlements still count once.
CREATE FUNCTION outstandings_uncarried(p_vno integer, p_party integer, p_code bigint) RETURNS numeric
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
    SELECT greatest(public.outstandings_settled(p_vno, p_party) - coalesce((
               SELECT sum(coalesce(ori_dr_amt, 0) - coalesce(dr_amt, 0)
                          + coalesce(ori_cr_amt, 0) - coalesce(cr_amt, 0))
                 FROM public.outstandings
                WHERE vno = p_vno AND adj_no = 0 AND party_act IS NOT DISTINCT FROM p_party
                  AND code IS DISTINCT FROM p_code), 0), 0)
$$;

-- Moves the open amount of the row a settlement names by `delta`; refuses
-- a settlement that would take it below zero.
CREATE FUNCTION outstandings_move_open(s public.outstandings, delta numeric) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    target public.outstandings;
    left_open numeric;
BEGIN
    IF delta = 0 THEN
        RETURN;
    END IF;
    SELECT * INTO target FROM public.outstandings WHERE code = public.outstandings_open_row(s.adj_no, s.party_act);
    IF NOT FOUND THEN
        RETURN;
    END IF;
    IF coalesce(target.sl_no, 0) < 0 AND delta > 0 THEN
        -- A held row (its line deleted) gives nothing back to open: what it
        -- carries shrinks, and it goes once it carries nothing.
        IF coalesce(target.ori_dr_amt, 0) + coalesce(target.ori_cr_amt, 0) <= delta THEN
            DELETE FROM public.outstandings WHERE code = target.code;
        ELSIF public.outstandings_is_debit(target) THEN
            UPDATE public.outstandings SET ori_dr_amt = ori_dr_amt - delta WHERE code = target.code;
        ELSE
            UPDATE public.outstandings SET ori_cr_amt = ori_cr_amt - delta WHERE code = target.code;
        END IF;
        RETURN;
    END IF;
    IF public.outstandings_is_debit(target) THEN
        UPDATE public.outstandings SET dr_amt = coalesce(dr_amt, 0) + delta WHERE code = target.code
        RETURNING dr_amt INTO left_open;
    ELSE
        UPDATE public.outstandings SET cr_amt = coalesce(cr_amt, 0) + delta WHERE code = target.code
        RETURNING cr_amt INTO left_open;
    END IF;
    IF delta < 0 AND left_open < 0 THEN
        RAISE EXCEPTION 'settlement of % against voucher % leaves % open', -delta, s.adj_no, left_open
            USING ERRCODE = 'TV001';
    END IF;
END
$$;

CREATE FUNCTION outstandings_before() RETURNS trigger LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    taken numeric;
    held numeric;
BEGIN
    IF TG_OP = 'INSERT' THEN
        -- A voucher line written again under its voucher takes the place of
        -- its held row when it can carry what that row carries.
        IF coalesce(NEW.adj_no, 0) = 0 AND coalesce(NEW.vno, 0) <> 0 AND coalesce(NEW.sl_no, 0) > 0 THEN
            SELECT sum(coalesce(ori_dr_amt, 0) + coalesce(ori_cr_amt, 0)) INTO held
              FROM public.outstandings
             WHERE vno = NEW.vno AND adj_no = 0 AND sl_no < 0 AND party_act IS NOT DISTINCT FROM NEW.party_act;
            IF held > 0 AND greatest(coalesce(NEW.ori_dr_amt, 0), coalesce(NEW.dr_amt, 0),
                                     coalesce(NEW.ori_cr_amt, 0), coalesce(NEW.cr_amt, 0)) >= held THEN
                DELETE FROM public.outstandings
                 WHERE vno = NEW.vno AND adj_no = 0 AND sl_no < 0 AND party_act IS NOT DISTINCT FROM NEW.party_act;
            END IF;
        END IF;
        IF coalesce(NEW.dr_amt, 0) = 0 AND coalesce(NEW.cr_amt, 0) = 0 THEN
            -- Written with its initial amount only (a purchase writes
            -- ori_cr_amt alone): that amount is open, less the settlements
            -- already made against its voucher (a document saved again).
            IF coalesce(NEW.adj_no, 0) = 0 THEN
                taken := CASE WHEN coalesce(NEW.vno, 0) <> 0
                              THEN public.outstandings_uncarried(NEW.vno, NEW.party_act, NEW.code) ELSE 0 END;
                IF coalesce(NEW.ori_dr_amt, 0) <> 0 THEN
                    NEW.dr_amt := NEW.ori_dr_amt - taken;
                ELSIF coalesce(NEW.ori_cr_amt, 0) <> 0 THEN
                    NEW.cr_amt := NEW.ori_cr_amt - taken;
                END IF;
            END IF;
        ELSE
            -- Written with its amount only: that is also its initial amount.
            IF coalesce(NEW.ori_dr_amt, 0) = 0 AND coalesce(NEW.dr_amt, 0) <> 0 THEN
                NEW.ori_dr_amt := NEW.dr_amt;
            END IF;
            IF coalesce(NEW.ori_cr_amt, 0) = 0 AND coalesce(NEW.cr_amt, 0) <> 0 THEN
                NEW.ori_cr_amt := NEW.cr_amt;
            END IF;
            -- An open row written with its whole amount open (an advance
            -- line added again after its deletion) starts less what was
            -- settled against its voucher meanwhile. A writer that worked
            -- the open amount out itself (a credit bill's receivable) has
            -- written less than the initial amount and is left alone.
            IF coalesce(NEW.adj_no, 0) = 0 AND coalesce(NEW.vno, 0) <> 0
               AND coalesce(NEW.dr_amt, 0) = coalesce(NEW.ori_dr_amt, 0)
               AND coalesce(NEW.cr_amt, 0) = coalesce(NEW.ori_cr_amt, 0) THEN
                taken := public.outstandings_uncarried(NEW.vno, NEW.party_act, NEW.code);
                IF taken <> 0 THEN
                    IF public.outstandings_is_debit(NEW) THEN
                        NEW.dr_amt := NEW.dr_amt - taken;
                    ELSE
                        NEW.cr_amt := NEW.cr_amt - taken;
                    END IF;
                END IF;
            END IF;
        END IF;
        RETURN NEW;
    END IF;

    -- An open row rewritten with a new initial amount (a purchase saved
    -- again) keeps its settlements: its open amount moves with the initial
    -- amount unless the writer set the open amount itself.
    IF coalesce(NEW.adj_no, 0) = 0 AND coalesce(OLD.adj_no, 0) = 0 AND coalesce(NEW.sl_no, 0) >= 0 THEN
        IF NEW.ori_dr_amt IS DISTINCT FROM OLD.ori_dr_amt AND NEW.dr_amt IS NOT DISTINCT FROM OLD.dr_amt THEN
            NEW.dr_amt := coalesce(OLD.dr_amt, 0) + coalesce(NEW.ori_dr_amt, 0) - coalesce(OLD.ori_dr_amt, 0);
        END IF;
        IF NEW.ori_cr_amt IS DISTINCT FROM OLD.ori_cr_amt AND NEW.cr_amt IS NOT DISTINCT FROM OLD.cr_amt THEN
            NEW.cr_amt := coalesce(OLD.cr_amt, 0) + coalesce(NEW.ori_cr_amt, 0) - coalesce(OLD.ori_cr_amt, 0);
        END IF;
    END IF;
    RETURN NEW;
END
$$;

CREATE FUNCTION outstandings_after() RETURNS trigger LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF TG_OP = 'UPDATE'
       AND (NEW.adj_no, NEW.party_act, NEW.dr_amt, NEW.cr_amt) IS NOT DISTINCT FROM
           (OLD.adj_no, OLD.party_act, OLD.dr_amt, OLD.cr_amt) THEN
        RETURN NULL;
    END IF;
    IF TG_OP IN ('UPDATE', 'DELETE') AND coalesce(OLD.adj_no, 0) <> 0 THEN
        PERFORM public.outstandings_move_open(OLD, coalesce(OLD.dr_amt, 0) + coalesce(OLD.cr_amt, 0));
    END IF;
    IF TG_OP IN ('INSERT', 'UPDATE') AND coalesce(NEW.adj_no, 0) <> 0 THEN
        PERFORM public.outstandings_move_open(NEW, -(coalesce(NEW.dr_amt, 0) + coalesce(NEW.cr_amt, 0)));
    END IF;
    RETURN NULL;
END
$$;

CREATE TRIGGER outstandings_before BEFORE INSERT OR UPDATE ON outstandings
    FOR EACH ROW EXECUTE FUNCTION outstandings_before();
CREATE TRIGGER outstandings_after AFTER INSERT OR UPDATE OR DELETE ON outstandings
    FOR EACH ROW EXECUTE FUNCTION outstandings_after();

-- ---- The open amounts as their rows give them ----
-- What the triggers above keep by differences, worked out whole from the
-- rows by the same rules: each open row with what the settlements its
-- rule picks it for (outstandings_open_row) have taken, and the open
-- amounts that leaves, on its own side (outstandings_is_debit) its initial
-- amount less what was taken, the other side as it stands. A row carried
-- from the year before (old_vno set) keeps the open amount of that year:
-- its amounts are its own. The checker lists where a kept amount differs,
-- the service tools' refill writes them. Runs as its caller (the server
-- writes it into the statement, so that a condition on a party reaches
-- its rows).
CREATE FUNCTION open_amounts_due()
RETURNS TABLE (code bigint, carried boolean, debit boolean, initial numeric, settled numeric,
               dr_amt numeric, cr_amt numeric) LANGUAGE sql STABLE AS $$
    SELECT o.code, o.carried, o.debit, o.initial, o.settled,
           CASE WHEN o.debit AND NOT o.carried THEN o.ori_dr - o.settled ELSE o.dr_amt END,
           CASE WHEN o.debit OR o.carried THEN o.cr_amt ELSE o.ori_cr - o.settled END
      FROM (SELECT r.code, r.dr_amt, r.cr_amt, coalesce(r.old_vno, 0) <> 0 AS carried,
                   public.outstandings_is_debit(r) AS debit,
                   coalesce(r.ori_dr_amt, 0) AS ori_dr, coalesce(r.ori_cr_amt, 0) AS ori_cr,
                   coalesce(r.ori_dr_amt, 0) + coalesce(r.ori_cr_amt, 0) AS initial,
                   coalesce(s.amount, 0) AS settled
              FROM public.outstandings r
              LEFT JOIN (SELECT public.outstandings_open_row(x.adj_no, x.party_act) AS target,
                                sum(coalesce(x.dr_amt, 0) + coalesce(x.cr_amt, 0)) AS amount
                           FROM public.outstandings x WHERE x.adj_no <> 0 GROUP BY 1) s ON s.target = r.code
             WHERE r.adj_no = 0) o
$$;

-- What one of a credit bill's "SR" day-book rows debits the customer
-- (`c_act`): the amount where he is the account received into, less it
-- where he is the account paid from. A bill's receivable is the sum over
-- its rows.
CREATE FUNCTION credit_sale_debit(recact integer, payact integer, c_act integer, amount numeric)
RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN recact = c_act THEN amount WHEN payact = c_act THEN -amount ELSE 0 END
$$;

-- Every credit bill's receivable is an open "SR" row of outstandings derived
-- from the bill's "SR" day-book rows with c_act > 0: party the customer,
-- vno the bill's voucher number, bill number and date of the bill, amount
-- what the rows debit the customer less what they credit him. The row
-- follows the day-book rows as they are written, rewritten and deleted,
-- keeping any settlement made against it.
CREATE FUNCTION credit_sale_receivable(p_vno integer) RETURNS void LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    bill       record;
    receivable public.outstandings;
BEGIN
    SELECT max(c_act) AS party,
           sum(public.credit_sale_debit(recact, payact, c_act, amount)) AS amount,
           max(bill_no) AS bill_no,
           min(vdate) AS bill_dt,
           max(unact) AS unact,
           count(*) AS n
      INTO bill
      FROM public.daybok
     WHERE vno = p_vno AND v_type = 'SR' AND c_act > 0;

    SELECT * INTO receivable FROM public.outstandings
     WHERE vno = p_vno AND v_type = 'SR' AND adj_no = 0
     ORDER BY code LIMIT 1;

    IF bill.n = 0 THEN
        IF receivable.code IS NOT NULL THEN
            -- What was received against the bill keeps a row to name: the
            -- bill at nothing, its open amount below zero, which the check
            -- at commit refuses (065_book_guards.sql) unless the bill's
            -- rows come back in the same transaction.
            IF public.outstandings_settled(p_vno, receivable.party_act) > 0 THEN
                UPDATE public.outstandings
                   SET dr_amt = coalesce(dr_amt, 0) - coalesce(ori_dr_amt, 0), ori_dr_amt = 0
                 WHERE code = receivable.code;
            ELSE
                DELETE FROM public.outstandings WHERE code = receivable.code;
            END IF;
        END IF;
        RETURN;
    END IF;

    -- Receipts and returns of one customer never move to another.
    IF receivable.code IS NOT NULL AND receivable.party_act IS DISTINCT FROM bill.party
       AND public.outstandings_settled(p_vno, receivable.party_act) > 0 THEN
        RAISE EXCEPTION 'credit bill % has settlements of customer %', p_vno, receivable.party_act
            USING ERRCODE = 'TV003';
    END IF;

    -- The open amount is written here too, so the receivable stays right
    -- even while the triggers of outstandings are switched off.
    IF receivable.code IS NULL THEN
        INSERT INTO public.outstandings (vno, sl_no, v_type, party_act, bill_no, bill_dt, due_dt,
                                  dr_amt, ori_dr_amt, adj_no, unact)
        VALUES (p_vno, 0, 'SR', bill.party, coalesce(bill.bill_no, '-'), bill.bill_dt, bill.bill_dt,
                bill.amount - public.outstandings_settled(p_vno, bill.party), bill.amount, 0, coalesce(bill.unact, 0));
    ELSIF (receivable.party_act, receivable.bill_no, receivable.bill_dt, receivable.ori_dr_amt, receivable.unact)
          IS DISTINCT FROM (bill.party, coalesce(bill.bill_no, '-'), bill.bill_dt, bill.amount, coalesce(bill.unact, 0)) THEN
        UPDATE public.outstandings
           SET party_act = bill.party,
               bill_no = coalesce(bill.bill_no, '-'),
               bill_dt = bill.bill_dt,
               due_dt = bill.bill_dt,
               dr_amt = coalesce(dr_amt, 0) + bill.amount - coalesce(ori_dr_amt, 0),
               ori_dr_amt = bill.amount,
               unact = coalesce(bill.unact, 0)
         WHERE code = receivable.code;
    END IF;
END
$$;

CREATE FUNCTION daybok_before() RETURNS trigger LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    uid integer;
BEGIN
    -- The writing user; rows written by an administrative role (the
    -- roll-over, the service tools) keep the value they are given.
    uid := public.tarvo_current_userid();
    IF uid IS NOT NULL THEN
        NEW.userid := uid;
    END IF;
    RETURN NEW;
END
$$;

CREATE FUNCTION daybok_after() RETURNS trigger LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    new_vno integer;
    old_vno integer;
BEGIN
    IF TG_OP IN ('INSERT', 'UPDATE') AND NEW.v_type = 'SR' AND NEW.c_act > 0 THEN
        new_vno := NEW.vno;
    END IF;
    IF TG_OP IN ('UPDATE', 'DELETE') AND OLD.v_type = 'SR' AND OLD.c_act > 0 THEN
        old_vno := OLD.vno;
    END IF;
    IF TG_OP = 'UPDATE'
       AND (NEW.vno, NEW.v_type, NEW.c_act, NEW.recact, NEW.payact, NEW.amount, NEW.bill_no, NEW.vdate, NEW.unact)
           IS NOT DISTINCT FROM
           (OLD.vno, OLD.v_type, OLD.c_act, OLD.recact, OLD.payact, OLD.amount, OLD.bill_no, OLD.vdate, OLD.unact) THEN
        RETURN NULL;
    END IF;
    IF new_vno IS NOT NULL THEN
        PERFORM public.credit_sale_receivable(new_vno);
    END IF;
    IF old_vno IS NOT NULL AND old_vno IS DISTINCT FROM new_vno THEN
        PERFORM public.credit_sale_receivable(old_vno);
    END IF;
    RETURN NULL;
END
$$;

CREATE TRIGGER daybok_before BEFORE INSERT ON daybok
    FOR EACH ROW EXECUTE FUNCTION daybok_before();
CREATE TRIGGER daybok_after AFTER INSERT OR UPDATE OR DELETE ON daybok
    FOR EACH ROW EXECUTE FUNCTION daybok_after();
