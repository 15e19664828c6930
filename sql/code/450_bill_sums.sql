-- Each sale bill's sums in `bill_sums` (450_bill_sums.sql), kept as its
-- lines are written. Only the data file's owner writes the table: its
-- triggers run as the owner, the users read it. Every function here runs
-- with the catalog's search path and names the data file's objects by their
-- schema.

-- A line's value at a price (its sale price or its cost): the units times
-- the price, each as the reports form them, rounded to four places. The
-- readings of many lines call it and the server writes it into their
-- statements (a function with a search path of its own it would call once
-- a line, ten times slower); it names nothing a search path could find
-- elsewhere. The kept sums' trigger works the same out itself.
CREATE FUNCTION bill_line_value(price numeric, units integer) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
    SELECT pg_catalog.round(CAST(pg_catalog.round(price, 4) AS numeric) * CAST(CAST(units AS bigint) AS numeric), 4)
$$;

-- Every bill's sums from its saved lines, as the table should hold them:
-- what fills it, what the data-file checker compares it with and what a
-- repair writes anew. A saved line carries its bill's (or debit note's)
-- number; a draft, of a bill being made or a copy of a saved line under
-- modification, carries none and is kept nowhere: it is no sale, and the
-- row of a day's drafts would be written by every workstation's every ADD
-- and SAVE.
CREATE FUNCTION bill_sums_of_lines()
RETURNS TABLE (inv_date date, op smallint, cash_no integer, credit_no integer, counter_no integer,
               lines bigint, sqty bigint, sqty_lines bigint, sale numeric, sale_lines bigint,
               cost numeric, cost_lines bigint)
LANGUAGE sql STABLE AS $$
    SELECT b.inv_date, b.op, b.cash_no, b.credit_no, b.counter_no, pg_catalog.count(*),
           coalesce(pg_catalog.sum(CAST(b.sqty AS bigint)), 0), pg_catalog.count(b.sqty),
           coalesce(pg_catalog.sum(public.bill_line_value(b.eff_sal_price_no_tax, b.sqty)), 0),
           pg_catalog.count(public.bill_line_value(b.eff_sal_price_no_tax, b.sqty)),
           coalesce(pg_catalog.sum(public.bill_line_value(b.l_cost_no_tax, b.sqty)), 0),
           pg_catalog.count(public.bill_line_value(b.l_cost_no_tax, b.sqty))
      FROM public.bills b JOIN public.medicines m ON m.mcode = b.mcode
     WHERE b.cash_no > 0 OR b.counter_no > 0 OR b.credit_no > 0 OR b.debit_no > 0
     GROUP BY b.inv_date, b.op, b.cash_no, b.credit_no, b.counter_no
$$;

-- Adds a saved line to its bill's sums (`sign` 1) or takes it out (-1); a
-- draft counts nowhere. The line's row is added to by an upsert, so two
-- workstations saving lines of one bill at once both count; a bill left
-- without lines goes.
CREATE FUNCTION bill_sums_add(l public.bills, sign integer) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    q bigint := CAST(l.sqty AS bigint);
    -- bill_line_value's arithmetic
    s numeric := round(CAST(round(l.eff_sal_price_no_tax, 4) AS numeric) * CAST(q AS numeric), 4);
    c numeric := round(CAST(round(l.l_cost_no_tax, 4) AS numeric) * CAST(q AS numeric), 4);
    left_lines bigint;
    at tid;
BEGIN
    IF NOT coalesce(l.cash_no > 0 OR l.counter_no > 0 OR l.credit_no > 0 OR l.debit_no > 0, false)
       OR NOT EXISTS (SELECT 1 FROM public.medicines m WHERE m.mcode = l.mcode) THEN
        RETURN;
    END IF;
    INSERT INTO public.bill_sums AS t (inv_date, op, cash_no, credit_no, counter_no, lines, sqty, sqty_lines,
                                       sale, sale_lines, cost, cost_lines)
    VALUES (l.inv_date, l.op, l.cash_no, l.credit_no, l.counter_no, sign,
            sign * coalesce(q, 0), sign * CAST(q IS NOT NULL AS integer),
            sign * coalesce(s, 0), sign * CAST(s IS NOT NULL AS integer),
            sign * coalesce(c, 0), sign * CAST(c IS NOT NULL AS integer))
    ON CONFLICT (inv_date, op, cash_no, credit_no, counter_no) DO UPDATE SET
        lines = t.lines + EXCLUDED.lines,
        sqty = t.sqty + EXCLUDED.sqty, sqty_lines = t.sqty_lines + EXCLUDED.sqty_lines,
        sale = t.sale + EXCLUDED.sale, sale_lines = t.sale_lines + EXCLUDED.sale_lines,
        cost = t.cost + EXCLUDED.cost, cost_lines = t.cost_lines + EXCLUDED.cost_lines
    RETURNING t.lines, t.ctid INTO left_lines, at;
    IF left_lines <= 0 THEN
        DELETE FROM public.bill_sums WHERE ctid = at;
    END IF;
END
$$;

CREATE FUNCTION bills_sums() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    q bigint;
    s numeric;
    c numeric;
BEGIN
    IF TG_OP = 'INSERT' THEN
        -- A new line (every ADD) is added here rather than through
        -- bill_sums_add: PERFORM runs a query of its own, and a function
        -- with a search path of its own costs its setting and resetting.
        -- The same upsert; a bill's row only grows. A draft (every ADD's
        -- line) counts nowhere.
        IF NOT coalesce(NEW.cash_no > 0 OR NEW.counter_no > 0 OR NEW.credit_no > 0 OR NEW.debit_no > 0, false)
           OR NOT EXISTS (SELECT 1 FROM public.medicines m WHERE m.mcode = NEW.mcode) THEN
            RETURN NULL;
        END IF;
        q := CAST(NEW.sqty AS bigint);
        s := round(CAST(round(NEW.eff_sal_price_no_tax, 4) AS numeric) * CAST(q AS numeric), 4);
        c := round(CAST(round(NEW.l_cost_no_tax, 4) AS numeric) * CAST(q AS numeric), 4);
        INSERT INTO public.bill_sums AS t (inv_date, op, cash_no, credit_no, counter_no, lines, sqty, sqty_lines,
                                           sale, sale_lines, cost, cost_lines)
        VALUES (NEW.inv_date, NEW.op, NEW.cash_no, NEW.credit_no, NEW.counter_no, 1,
                coalesce(q, 0), CAST(q IS NOT NULL AS integer), coalesce(s, 0), CAST(s IS NOT NULL AS integer),
                coalesce(c, 0), CAST(c IS NOT NULL AS integer))
        ON CONFLICT (inv_date, op, cash_no, credit_no, counter_no) DO UPDATE SET
            lines = t.lines + EXCLUDED.lines,
            sqty = t.sqty + EXCLUDED.sqty, sqty_lines = t.sqty_lines + EXCLUDED.sqty_lines,
            sale = t.sale + EXCLUDED.sale, sale_lines = t.sale_lines + EXCLUDED.sale_lines,
            cost = t.cost + EXCLUDED.cost, cost_lines = t.cost_lines + EXCLUDED.cost_lines;
        RETURN NULL;
    END IF;
    PERFORM public.bill_sums_add(OLD, -1);
    IF TG_OP <> 'DELETE' THEN
        PERFORM public.bill_sums_add(NEW, 1);
    END IF;
    RETURN NULL;
END
$$;

CREATE TRIGGER bills_sums_write AFTER INSERT OR DELETE ON bills
    FOR EACH ROW EXECUTE FUNCTION bills_sums();
-- A saved line rewritten for anything else (its batch, a flag), and a draft
-- rewritten whatever changed, leave the sums as they are.
CREATE TRIGGER bills_sums_change AFTER UPDATE ON bills
    FOR EACH ROW
    WHEN (coalesce(OLD.cash_no > 0 OR OLD.counter_no > 0 OR OLD.credit_no > 0 OR OLD.debit_no > 0, false)
          <> coalesce(NEW.cash_no > 0 OR NEW.counter_no > 0 OR NEW.credit_no > 0 OR NEW.debit_no > 0, false)
          OR (coalesce(NEW.cash_no > 0 OR NEW.counter_no > 0 OR NEW.credit_no > 0 OR NEW.debit_no > 0, false)
              AND (OLD.inv_date, OLD.op, OLD.cash_no, OLD.credit_no, OLD.counter_no, OLD.mcode, OLD.sqty,
                   OLD.eff_sal_price_no_tax, OLD.l_cost_no_tax)
                  IS DISTINCT FROM
                  (NEW.inv_date, NEW.op, NEW.cash_no, NEW.credit_no, NEW.counter_no, NEW.mcode, NEW.sqty,
                   NEW.eff_sal_price_no_tax, NEW.l_cost_no_tax)))
    EXECUTE FUNCTION bills_sums();

-- Writes every bill's sums anew from its lines, in the order the reports
-- read them: the making of the table, a repair, and a load made past the
-- triggers. The super user's (or the program's own log-on's) alone.
CREATE FUNCTION bill_sums_refill() RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    written bigint;
BEGIN
    PERFORM public.tarvo_require_super('only the super user writes the kept sums anew');
    LOCK TABLE public.bill_sums IN SHARE ROW EXCLUSIVE MODE;
    DELETE FROM public.bill_sums;
    INSERT INTO public.bill_sums (inv_date, op, cash_no, credit_no, counter_no, lines, sqty, sqty_lines,
                                  sale, sale_lines, cost, cost_lines)
    SELECT * FROM public.bill_sums_of_lines() s
     ORDER BY s.inv_date NULLS FIRST, s.op NULLS FIRST,
              CAST(s.cash_no AS bigint) + CAST(s.credit_no AS bigint) + CAST(s.counter_no AS bigint) NULLS FIRST;
    GET DIAGNOSTICS written = ROW_COUNT;
    RETURN written;
END
$$;

-- Takes a kept summary for a repair: no line or day-book row is saved
-- meanwhile, so what the repair compares and writes stays true. The super
-- user's (or the program's own log-on's) alone.
CREATE FUNCTION tarvo_lock_kept_summary(p_table text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM public.tarvo_require_super('only the super user writes the kept sums anew');
    IF p_table NOT IN ('bill_sums', 'voucher_effects', 'product_month_sums', 'bill_patients') THEN
        RAISE EXCEPTION 'not a kept summary: %', p_table USING ERRCODE = '22023';
    END IF;
    EXECUTE pg_catalog.format('LOCK TABLE public.%I IN SHARE ROW EXCLUSIVE MODE', p_table);
END
$$;
