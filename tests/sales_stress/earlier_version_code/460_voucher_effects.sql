-- Each voucher's effect on each account it names in `voucher_effects`
-- (460_voucher_effects.sql), kept as its day-book rows are written. Only the
-- data file's owner writes the table: its triggers run as the owner, the
-- users read it. Every function here runs with the catalog's search path
-- and names the data file's objects by their schema.

-- Every account's voucher effects from the day book, as the table should
-- hold them: what fills it, what the data-file checker compares it with and
-- what a repair writes anew.
CREATE FUNCTION voucher_effects_of_daybok()
RETURNS TABLE (act integer, vno integer, vdate date, v_type text, unact smallint, bill_no text,
               pur_bill_no text, lines bigint, cents bigint)
LANGUAGE sql STABLE AS $$
    SELECT s.act, s.vno, s.vdate, s.v_type, s.unact, s.bill_no, s.pur_bill_no, pg_catalog.count(*),
           pg_catalog.sum(s.cents)
      FROM (SELECT d.recact AS act, d.vno, d.vdate, d.v_type, d.unact, d.bill_no, d.pur_bill_no,
                   CASE WHEN d.payact = d.recact THEN 0 ELSE coalesce(CAST(d.amount * 100 AS bigint), 0) END AS cents
              FROM public.daybok d WHERE d.recact IS NOT NULL
            UNION ALL
            SELECT d.payact, d.vno, d.vdate, d.v_type, d.unact, d.bill_no, d.pur_bill_no,
                   -coalesce(CAST(d.amount * 100 AS bigint), 0)
              FROM public.daybok d WHERE d.payact IS NOT NULL AND d.payact IS DISTINCT FROM d.recact) s
     GROUP BY s.act, s.vno, s.vdate, s.v_type, s.unact, s.bill_no, s.pur_bill_no
$$;

-- Adds a day-book row's effect on one account (`sign` 1) or takes it out
-- (-1). The account's row is added to by an upsert, so two workstations
-- posting to one account at once both count; a row left without lines goes.
CREATE FUNCTION voucher_effect_add(a integer, r public.daybok, cents bigint, sign integer) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    left_lines bigint;
    at tid;
BEGIN
    INSERT INTO public.voucher_effects AS t (act, vno, vdate, v_type, unact, bill_no, pur_bill_no, lines, cents)
    VALUES (a, r.vno, r.vdate, r.v_type, r.unact, r.bill_no, r.pur_bill_no, sign, sign * cents)
    ON CONFLICT (act, vno, vdate, v_type, unact, bill_no, pur_bill_no) DO UPDATE SET
        lines = t.lines + EXCLUDED.lines, cents = t.cents + EXCLUDED.cents
    RETURNING t.lines, t.ctid INTO left_lines, at;
    IF left_lines <= 0 THEN
        DELETE FROM public.voucher_effects WHERE ctid = at;
    END IF;
END
$$;

-- The lower account's row is taken first, so two workstations writing rows
-- of one voucher between the same two accounts, either way round, wait for
-- each other instead of each holding the row the other needs.
CREATE FUNCTION voucher_effects_add(r public.daybok, sign integer) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    c bigint := coalesce(CAST(r.amount * 100 AS bigint), 0);
    credit_first boolean := r.payact < r.recact;
BEGIN
    IF credit_first THEN
        PERFORM public.voucher_effect_add(r.payact, r, -c, sign);
    END IF;
    IF r.recact IS NOT NULL THEN
        PERFORM public.voucher_effect_add(r.recact, r, CASE WHEN r.payact = r.recact THEN 0 ELSE c END, sign);
    END IF;
    IF r.payact IS NOT NULL AND r.payact IS DISTINCT FROM r.recact AND credit_first IS NOT TRUE THEN
        PERFORM public.voucher_effect_add(r.payact, r, -c, sign);
    END IF;
END
$$;

CREATE FUNCTION daybok_effects() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF TG_OP <> 'INSERT' THEN
        PERFORM public.voucher_effects_add(OLD, -1);
    END IF;
    IF TG_OP <> 'DELETE' THEN
        PERFORM public.voucher_effects_add(NEW, 1);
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
-- them: the making of the table, a repair, and a load made past the
-- triggers. The super user's (or the program's own log-on's) alone.
CREATE FUNCTION voucher_effects_refill() RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    written bigint;
BEGIN
    PERFORM public.tarvo_require_super('only the super user writes the kept sums anew');
    LOCK TABLE public.voucher_effects IN SHARE ROW EXCLUSIVE MODE;
    DELETE FROM public.voucher_effects;
    INSERT INTO public.voucher_effects (act, vno, vdate, v_type, unact, bill_no, pur_bill_no, lines, cents)
    SELECT * FROM public.voucher_effects_of_daybok() e ORDER BY e.act, e.vno;
    GET DIAGNOSTICS written = ROW_COUNT;
    RETURN written;
END
$$;
