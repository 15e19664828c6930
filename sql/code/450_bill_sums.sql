-- Each sale bill's sums in `bill_sums` (450_bill_sums.sql), kept as its
-- lines are written. Only the data file's owner writes the table: its
-- triggers run as the owner, the users read it. Every function here runs
-- with the catalog's search path and names the data file's objects by their
-- schema.

-- A sale line's values as every sales and profit report sums them, each to
-- the paisa, so that a period's sales are one figure however a report
-- groups them (core/kept_summaries.h writes the same as a report's
-- formula): its sale value as booked, the amount it was saved with
-- (`row_amt`) less its share of its document's VAT as the books take it
-- (`vat_share`, core/vat_shares.h), and its value at a price (its landed cost),
-- the units times the price. The readings of many lines call them and the
-- server writes them into their statements (a function with a search path
-- of its own it would call once a line, ten times slower); they name
-- nothing a search path could find elsewhere. The kept sums' triggers work
-- the same out themselves.
CREATE FUNCTION bill_line_sale(amount numeric, vat_share numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
    SELECT pg_catalog.round(amount, 4) - pg_catalog.round(vat_share, 2)
$$;

CREATE FUNCTION bill_line_value(price numeric, units integer) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
    SELECT pg_catalog.round(CAST(pg_catalog.round(price, 4) AS numeric) * CAST(CAST(units AS bigint) AS numeric), 2)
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
           coalesce(pg_catalog.sum(public.bill_line_sale(b.row_amt, b.vat_share)), 0),
           pg_catalog.count(public.bill_line_sale(b.row_amt, b.vat_share)),
           coalesce(pg_catalog.sum(public.bill_line_value(b.l_cost_no_tax, b.sqty)), 0),
           pg_catalog.count(public.bill_line_value(b.l_cost_no_tax, b.sqty))
      FROM public.bills b JOIN public.medicines m ON m.mcode = b.mcode
     WHERE public.bills_line_saved(b)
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
    -- bill_line_sale's and bill_line_value's arithmetic
    s numeric := round(l.row_amt, 4) - round(l.vat_share, 2);
    c numeric := round(CAST(round(l.l_cost_no_tax, 4) AS numeric) * CAST(q AS numeric), 2);
    left_lines bigint;
    at tid;
BEGIN
    IF public.bills_line_saved(l) IS NOT TRUE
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
        -- A new saved line is added here rather than through
        -- bill_sums_add: PERFORM runs a query of its own, and a function
        -- with a search path of its own costs its setting and resetting.
        -- The same upsert; a bill's row only grows. A draft (every ADD's
        -- line) counts nowhere.
        IF public.bills_line_saved(NEW) IS NOT TRUE
           OR NOT EXISTS (SELECT 1 FROM public.medicines m WHERE m.mcode = NEW.mcode) THEN
            RETURN NULL;
        END IF;
        q := CAST(NEW.sqty AS bigint);
        s := round(NEW.row_amt, 4) - round(NEW.vat_share, 2);
        c := round(CAST(round(NEW.l_cost_no_tax, 4) AS numeric) * CAST(q AS numeric), 2);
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

-- A draft (every ADD's line) reaches no function; the condition is
-- `bills_line_saved` spelled out (050_triggers_stock.sql).
CREATE TRIGGER bills_sums_write AFTER INSERT ON bills
    FOR EACH ROW WHEN (NEW.cash_no > 0 OR NEW.counter_no > 0 OR NEW.credit_no > 0 OR NEW.debit_no > 0)
    EXECUTE FUNCTION bills_sums();
CREATE TRIGGER bills_sums_gone AFTER DELETE ON bills
    FOR EACH ROW EXECUTE FUNCTION bills_sums();

-- Lines rewritten, by one statement: what each bill's row gains and loses,
-- netted per bill, in one upsert of each row that moves (in the rows'
-- order) and a delete of those left without lines. A line's number written
-- over (a new bill's SAVE stamps its lines with a provisional number, then
-- writes the bill's own; a counter bill converted into a cash bill) moves
-- the bill's whole row in two writes, not two a line; a saved line
-- rewritten for anything else (its batch, a flag), and a draft rewritten
-- whatever changed, nets to nothing and writes nothing.
CREATE FUNCTION bills_sums_changed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    emptied tid[];
BEGIN
    WITH l AS (
        SELECT -1 AS sign, o.inv_date, o.op, o.cash_no, o.credit_no, o.counter_no, o.mcode, o.sqty,
               o.row_amt, o.vat_share, o.l_cost_no_tax
          FROM old_lines o
         WHERE public.bills_line_saved(o)
        UNION ALL
        SELECT 1, n.inv_date, n.op, n.cash_no, n.credit_no, n.counter_no, n.mcode, n.sqty,
               n.row_amt, n.vat_share, n.l_cost_no_tax
          FROM new_lines n
         WHERE public.bills_line_saved(n)
    ), v AS (
        SELECT l.sign, l.inv_date, l.op, l.cash_no, l.credit_no, l.counter_no, CAST(l.sqty AS bigint) AS q,
               -- bill_line_sale's and bill_line_value's arithmetic
               round(l.row_amt, 4) - round(l.vat_share, 2) AS s,
               round(CAST(round(l.l_cost_no_tax, 4) AS numeric)
                     * CAST(CAST(l.sqty AS bigint) AS numeric), 2) AS c
          FROM l
         WHERE EXISTS (SELECT 1 FROM public.medicines m WHERE m.mcode = l.mcode)
    ), d AS (
        SELECT v.inv_date, v.op, v.cash_no, v.credit_no, v.counter_no, sum(v.sign) AS lines,
               sum(v.sign * coalesce(v.q, 0)) AS sqty,
               sum(v.sign * CAST(v.q IS NOT NULL AS integer)) AS sqty_lines,
               sum(v.sign * coalesce(v.s, 0)) AS sale,
               sum(v.sign * CAST(v.s IS NOT NULL AS integer)) AS sale_lines,
               sum(v.sign * coalesce(v.c, 0)) AS cost,
               sum(v.sign * CAST(v.c IS NOT NULL AS integer)) AS cost_lines
          FROM v GROUP BY v.inv_date, v.op, v.cash_no, v.credit_no, v.counter_no
    ), up AS (
        INSERT INTO public.bill_sums AS t (inv_date, op, cash_no, credit_no, counter_no, lines, sqty, sqty_lines,
                                           sale, sale_lines, cost, cost_lines)
        SELECT * FROM d
         WHERE (d.lines, d.sqty, d.sqty_lines, d.sale, d.sale_lines, d.cost, d.cost_lines)
               <> (0, 0, 0, 0, 0, 0, 0)
         ORDER BY d.inv_date NULLS FIRST, d.op NULLS FIRST, d.cash_no NULLS FIRST, d.credit_no NULLS FIRST,
                  d.counter_no NULLS FIRST
        ON CONFLICT (inv_date, op, cash_no, credit_no, counter_no) DO UPDATE SET
            lines = t.lines + EXCLUDED.lines,
            sqty = t.sqty + EXCLUDED.sqty, sqty_lines = t.sqty_lines + EXCLUDED.sqty_lines,
            sale = t.sale + EXCLUDED.sale, sale_lines = t.sale_lines + EXCLUDED.sale_lines,
            cost = t.cost + EXCLUDED.cost, cost_lines = t.cost_lines + EXCLUDED.cost_lines
        RETURNING t.ctid, t.lines
    )
    SELECT array_agg(up.ctid) FILTER (WHERE up.lines <= 0) INTO emptied FROM up;
    IF emptied IS NOT NULL THEN
        DELETE FROM public.bill_sums WHERE ctid = ANY (emptied);
    END IF;
    RETURN NULL;
END
$$;

CREATE TRIGGER bills_sums_change AFTER UPDATE ON bills
    REFERENCING OLD TABLE AS old_lines NEW TABLE AS new_lines
    FOR EACH STATEMENT EXECUTE FUNCTION bills_sums_changed();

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
