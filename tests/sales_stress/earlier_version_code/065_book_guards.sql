-- What the books promise, held by the data file against every writer: a
-- day-book row debits one account and credits another by an amount not
-- below zero (its checks, 020_documents.sql); a voucher's debits equal its
-- credits; every settlement names an open row; an open amount lies between
-- zero and its initial amount. These three are checked when the writing transaction commits (deferred
-- constraint triggers), so a writer may pass through other states on the
-- way, as a bill saved again does. Rows the data file's owner writes past
-- the triggers (with `session_replication_role` at replica) queue no check.
-- Every function here runs with the catalog's search path and names the
-- data file's tables and functions by their schema.
--
-- SQLSTATEs: TV002 a settlement naming no open row, TV005 an open amount
-- outside its range, TV006 a voucher that does not balance. None is a
-- passing conflict, so no writer tries again.

-- Debits (rows naming the debited account) against credits (rows naming
-- the credited account) of one voucher.
CREATE FUNCTION daybok_voucher_balanced(p_vno integer) RETURNS boolean LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
    SELECT coalesce(sum(amount) FILTER (WHERE coalesce(recact, 0) > 0), 0)
         = coalesce(sum(amount) FILTER (WHERE coalesce(payact, 0) > 0), 0)
      FROM public.daybok WHERE vno = p_vno
$$;

CREATE FUNCTION daybok_balance_guard() RETURNS trigger LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v integer;
BEGIN
    v := CASE WHEN TG_OP = 'DELETE' THEN OLD.vno ELSE NEW.vno END;
    IF NOT public.daybok_voucher_balanced(v) THEN
        RAISE EXCEPTION 'voucher % does not balance', v USING ERRCODE = 'TV006';
    END IF;
    IF TG_OP = 'UPDATE' AND OLD.vno IS DISTINCT FROM NEW.vno AND NOT public.daybok_voucher_balanced(OLD.vno) THEN
        RAISE EXCEPTION 'voucher % does not balance', OLD.vno USING ERRCODE = 'TV006';
    END IF;
    RETURN NULL;
END
$$;

CREATE CONSTRAINT TRIGGER daybok_balance_guard AFTER INSERT OR UPDATE OR DELETE ON daybok
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION daybok_balance_guard();

-- The open rows of voucher `p_vno` and the settlements naming it, as they
-- stand at commit.
CREATE FUNCTION outstandings_check_voucher(p_vno integer) RETURNS void LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    bad record;
BEGIN
    IF coalesce(p_vno, 0) = 0 THEN
        RETURN;
    END IF;
    -- A settlement names no open row when its voucher has none at all
    -- (outstandings_open_row finds one whenever there is one): asked once
    -- for the voucher, not once for each of its settlements.
    SELECT s.code, s.vno INTO bad FROM public.outstandings s
     WHERE s.adj_no = p_vno
       AND NOT EXISTS (SELECT 1 FROM public.outstandings o WHERE o.vno = p_vno AND o.adj_no = 0)
     LIMIT 1;
    IF FOUND THEN
        RAISE EXCEPTION 'settlement % of voucher % names voucher %, which has no open row', bad.code, bad.vno, p_vno
            USING ERRCODE = 'TV002';
    END IF;
    -- Rows carried from the previous year keep their open amounts as they
    -- were left there, whatever initial amount they show.
    SELECT o.code INTO bad FROM public.outstandings o
     WHERE o.vno = p_vno AND o.adj_no = 0
       AND (coalesce(o.dr_amt, 0) < 0 OR coalesce(o.cr_amt, 0) < 0
            OR (coalesce(o.old_vno, 0) = 0
                AND (coalesce(o.dr_amt, 0) > greatest(coalesce(o.ori_dr_amt, 0), 0)
                     OR coalesce(o.cr_amt, 0) > greatest(coalesce(o.ori_cr_amt, 0), 0))))
     LIMIT 1;
    IF FOUND THEN
        RAISE EXCEPTION 'open row % of voucher % is below zero or above its initial amount', bad.code, p_vno
            USING ERRCODE = 'TV005';
    END IF;
END
$$;

CREATE FUNCTION outstandings_guard() RETURNS trigger LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF TG_OP IN ('INSERT', 'UPDATE') THEN
        PERFORM public.outstandings_check_voucher(CASE WHEN coalesce(NEW.adj_no, 0) <> 0 THEN NEW.adj_no ELSE NEW.vno END);
    END IF;
    IF TG_OP IN ('UPDATE', 'DELETE') THEN
        PERFORM public.outstandings_check_voucher(CASE WHEN coalesce(OLD.adj_no, 0) <> 0 THEN OLD.adj_no ELSE OLD.vno END);
    END IF;
    RETURN NULL;
END
$$;

CREATE CONSTRAINT TRIGGER outstandings_guard AFTER INSERT OR UPDATE OR DELETE ON outstandings
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION outstandings_guard();
