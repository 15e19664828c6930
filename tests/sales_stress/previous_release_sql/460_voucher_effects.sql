-- Each voucher's effect on each account it names, kept as its day-book rows
-- are written, for ledger printing and the cash book: a voucher of the
-- summarised types prints as one row, moved by all of its rows naming the
-- account, and the books read these rows instead of grouping the year's
-- day book by account and voucher. A row is kept per account, voucher and
-- what the books choose a voucher's rows by (its day, type and option) or
-- print of it (its bills); a null among them is a value of its own, as a
-- grouping has it. The effect is in paise (the amounts have two decimals):
-- what the row debits the account less what it credits it. A row naming
-- one account on both sides moves it by nothing but still names it. A side
-- without an account names none; a row without an amount moves by nothing
-- (both are faults the data-file checker lists).
CREATE TABLE voucher_effects (
    act         integer NOT NULL,
    vno         integer,
    vdate       date,
    v_type      text,
    unact       smallint,
    bill_no     text,
    pur_bill_no text,
    lines       bigint NOT NULL DEFAULT 0,
    cents       bigint NOT NULL DEFAULT 0,
    -- Also the books' reading: an account's vouchers in number order.
    CONSTRAINT voucher_effects_part UNIQUE NULLS NOT DISTINCT (act, vno, vdate, v_type, unact, bill_no, pur_bill_no)
);

-- Every account's voucher effects from the day book, as the table should
-- hold them: what fills it, what the data-file checker compares it with and
-- what a repair writes anew.
CREATE FUNCTION voucher_effects_of_daybok()
RETURNS TABLE (act integer, vno integer, vdate date, v_type text, unact smallint, bill_no text,
               pur_bill_no text, lines bigint, cents bigint)
LANGUAGE sql STABLE AS $$
    SELECT s.act, s.vno, s.vdate, s.v_type, s.unact, s.bill_no, s.pur_bill_no, count(*), sum(s.cents)
      FROM (SELECT d.recact AS act, d.vno, d.vdate, d.v_type, d.unact, d.bill_no, d.pur_bill_no,
                   CASE WHEN d.payact = d.recact THEN 0 ELSE coalesce(CAST(d.amount * 100 AS bigint), 0) END AS cents
              FROM daybok d WHERE d.recact IS NOT NULL
            UNION ALL
            SELECT d.payact, d.vno, d.vdate, d.v_type, d.unact, d.bill_no, d.pur_bill_no,
                   -coalesce(CAST(d.amount * 100 AS bigint), 0)
              FROM daybok d WHERE d.payact IS NOT NULL AND d.payact IS DISTINCT FROM d.recact) s
     GROUP BY s.act, s.vno, s.vdate, s.v_type, s.unact, s.bill_no, s.pur_bill_no
$$;

-- Adds a day-book row's effect on one account (`sign` 1) or takes it out
-- (-1). The account's row is added to by an upsert, so two workstations
-- posting to one account at once both count; a row left without lines goes.
CREATE FUNCTION voucher_effect_add(a integer, r daybok, cents bigint, sign integer) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    left_lines bigint;
    at tid;
BEGIN
    INSERT INTO voucher_effects AS t (act, vno, vdate, v_type, unact, bill_no, pur_bill_no, lines, cents)
    VALUES (a, r.vno, r.vdate, r.v_type, r.unact, r.bill_no, r.pur_bill_no, sign, sign * cents)
    ON CONFLICT (act, vno, vdate, v_type, unact, bill_no, pur_bill_no) DO UPDATE SET
        lines = t.lines + EXCLUDED.lines, cents = t.cents + EXCLUDED.cents
    RETURNING t.lines, t.ctid INTO left_lines, at;
    IF left_lines <= 0 THEN
        DELETE FROM voucher_effects WHERE ctid = at;
    END IF;
END
$$;

-- The lower account's row is taken first, so two workstations writing rows
-- of one voucher between the same two accounts, either way round, wait for
-- each other instead of each holding the row the other needs.
CREATE FUNCTION voucher_effects_add(r daybok, sign integer) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    c bigint := coalesce(CAST(r.amount * 100 AS bigint), 0);
    credit_first boolean := r.payact < r.recact;
BEGIN
    IF credit_first THEN
        PERFORM voucher_effect_add(r.payact, r, -c, sign);
    END IF;
    IF r.recact IS NOT NULL THEN
        PERFORM voucher_effect_add(r.recact, r, CASE WHEN r.payact = r.recact THEN 0 ELSE c END, sign);
    END IF;
    IF r.payact IS NOT NULL AND r.payact IS DISTINCT FROM r.recact AND credit_first IS NOT TRUE THEN
        PERFORM voucher_effect_add(r.payact, r, -c, sign);
    END IF;
END
$$;

CREATE FUNCTION daybok_effects() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP <> 'INSERT' THEN
        PERFORM voucher_effects_add(OLD, -1);
    END IF;
    IF TG_OP <> 'DELETE' THEN
        PERFORM voucher_effects_add(NEW, 1);
    END IF;
    RETURN NULL;
END
$$;

CREATE TRIGGER daybok_effects_write AFTER INSERT OR DELETE ON daybok
    FOR EACH ROW EXECUTE FUNCTION daybok_effects();
-- A row rewritten for anything else (its narration, a settlement's numbers)
-- leaves the effects.
CREATE TRIGGER daybok_effects_change AFTER UPDATE ON daybok
    FOR EACH ROW
    WHEN ((OLD.recact, OLD.payact, OLD.amount, OLD.vno, OLD.vdate, OLD.v_type, OLD.unact, OLD.bill_no,
           OLD.pur_bill_no)
          IS DISTINCT FROM
          (NEW.recact, NEW.payact, NEW.amount, NEW.vno, NEW.vdate, NEW.v_type, NEW.unact, NEW.bill_no,
           NEW.pur_bill_no))
    EXECUTE FUNCTION daybok_effects();

-- Writes every effect anew from the day book, in the order the books read
-- them: the fill below, a repair, and a load made with the triggers off.
CREATE FUNCTION voucher_effects_refill() RETURNS bigint LANGUAGE plpgsql AS $$
DECLARE
    written bigint;
BEGIN
    DELETE FROM voucher_effects;
    INSERT INTO voucher_effects (act, vno, vdate, v_type, unact, bill_no, pur_bill_no, lines, cents)
    SELECT * FROM voucher_effects_of_daybok() e ORDER BY e.act, e.vno;
    GET DIAGNOSTICS written = ROW_COUNT;
    RETURN written;
END
$$;

-- The effects of the rows already written.
SELECT voucher_effects_refill();
