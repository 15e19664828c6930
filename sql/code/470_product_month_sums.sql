-- Each product's sale lines of a month in `product_month_sums`
-- (470_product_month_sums.sql), kept as the lines are written. Only the
-- data file's owner writes the table: its triggers run as the owner, the
-- users read it. Every function here runs with the catalog's search path
-- and names the data file's objects by their schema.

-- The first day of a day's month. The readings of many lines call it and
-- the server writes it into their statements, as bill_line_sale
-- (450_bill_sums.sql); the kept sums' trigger works it out itself.
CREATE FUNCTION first_of_month(day date) RETURNS date
LANGUAGE sql IMMUTABLE AS $$
    SELECT day - CAST(extract(day FROM day) AS integer) + 1
$$;

-- Every row from the saved lines, as the table should hold it: what fills
-- it, what the data-file checker compares it with and what a repair writes
-- anew. A draft carries no number and is kept nowhere, as in the bills'
-- sums (450_bill_sums.sql).
CREATE FUNCTION product_month_sums_of_lines()
RETURNS TABLE (month date, mcode integer, op smallint, cash boolean, credit boolean, counter boolean,
               lines bigint, sqty bigint, sqty_lines bigint, sale numeric, sale_lines bigint)
LANGUAGE sql STABLE AS $$
    SELECT public.first_of_month(b.inv_date), b.mcode, b.op,
           coalesce(b.cash_no > 0, false), coalesce(b.credit_no > 0, false), coalesce(b.counter_no > 0, false),
           pg_catalog.count(*), coalesce(pg_catalog.sum(CAST(b.sqty AS bigint)), 0), pg_catalog.count(b.sqty),
           coalesce(pg_catalog.sum(public.bill_line_sale(b.row_amt, b.vat_share)), 0),
           pg_catalog.count(public.bill_line_sale(b.row_amt, b.vat_share))
      FROM public.bills b
     WHERE b.inv_date IS NOT NULL
       AND public.bills_line_saved(b)
     GROUP BY 1, 2, 3, 4, 5, 6
$$;

-- Adds sums to a product's month, by its keys. A month may be kept in
-- more than one row (`part`), its sums being the rows' sums: the sums go
-- to the first row of the keys no other transaction holds, or, when all
-- are held or there is none, to a row of the session's own part
-- (`month_part`, 050_triggers_stock.sql), so two SAVEs of one product do
-- not wait for each other's commit here, nor two making the month's first
-- rows at once. A month written by one workstation at a time is one row. A
-- row left with nothing goes. A product or kind of none (kept as a value of
-- its own) is written to part 0 whoever holds it.
CREATE FUNCTION product_month_sums_put(p_month date, p_mcode integer, p_op smallint, p_cash boolean,
                                       p_credit boolean, p_counter boolean, p_lines bigint, p_sqty bigint,
                                       p_sqty_lines bigint, p_sale numeric, p_sale_lines bigint) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    at tid;
    next_part smallint := 0;
    emptied boolean;
BEGIN
    IF p_mcode IS NOT NULL AND p_op IS NOT NULL THEN
        SELECT t.ctid INTO at FROM public.product_month_sums t
         WHERE t.month = p_month AND t.mcode = p_mcode AND t.op = p_op AND t.cash = p_cash
           AND t.credit = p_credit AND t.counter = p_counter
         ORDER BY t.part LIMIT 1
           FOR NO KEY UPDATE SKIP LOCKED;
        IF at IS NULL THEN
            next_part := public.month_part();
        END IF;
    END IF;
    IF at IS NULL THEN
        INSERT INTO public.product_month_sums AS t (month, mcode, op, cash, credit, counter, lines, sqty,
                                                    sqty_lines, sale, sale_lines, part)
        VALUES (p_month, p_mcode, p_op, p_cash, p_credit, p_counter, p_lines, p_sqty, p_sqty_lines, p_sale,
                p_sale_lines, next_part)
        ON CONFLICT (month, mcode, op, cash, credit, counter, part) DO UPDATE SET
            lines = t.lines + EXCLUDED.lines,
            sqty = t.sqty + EXCLUDED.sqty, sqty_lines = t.sqty_lines + EXCLUDED.sqty_lines,
            sale = t.sale + EXCLUDED.sale, sale_lines = t.sale_lines + EXCLUDED.sale_lines
        RETURNING t.ctid, (t.lines, t.sqty, t.sqty_lines, t.sale, t.sale_lines) = (0, 0, 0, 0, 0)
        INTO at, emptied;
    ELSE
        UPDATE public.product_month_sums t SET
            lines = t.lines + p_lines, sqty = t.sqty + p_sqty, sqty_lines = t.sqty_lines + p_sqty_lines,
            sale = t.sale + p_sale, sale_lines = t.sale_lines + p_sale_lines
         WHERE t.ctid = at
        RETURNING t.ctid, (t.lines, t.sqty, t.sqty_lines, t.sale, t.sale_lines) = (0, 0, 0, 0, 0)
        INTO at, emptied;
    END IF;
    IF emptied THEN
        DELETE FROM public.product_month_sums WHERE ctid = at;
    END IF;
END
$$;

-- Adds a saved line to its month (`sign` 1) or takes it out (-1), a draft
-- nowhere.
CREATE FUNCTION product_month_sums_add(l public.bills, sign integer) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    q bigint := CAST(l.sqty AS bigint);
    -- bill_line_sale's arithmetic
    s numeric := round(l.row_amt, 4) - round(l.vat_share, 2);
BEGIN
    IF l.inv_date IS NULL
       OR public.bills_line_saved(l) IS NOT TRUE THEN
        RETURN;
    END IF;
    PERFORM public.product_month_sums_put(
        l.inv_date - CAST(extract(day FROM l.inv_date) AS integer) + 1, l.mcode, l.op,
        coalesce(l.cash_no > 0, false), coalesce(l.credit_no > 0, false), coalesce(l.counter_no > 0, false),
        sign, sign * coalesce(q, 0), sign * CAST(q IS NOT NULL AS integer),
        sign * coalesce(s, 0), sign * CAST(s IS NOT NULL AS integer));
END
$$;

CREATE FUNCTION bills_product_months() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    -- A draft (every ADD's line) counts nowhere.
    IF TG_OP <> 'INSERT' THEN
        PERFORM public.product_month_sums_add(OLD, -1);
    END IF;
    IF TG_OP <> 'DELETE' THEN
        PERFORM public.product_month_sums_add(NEW, 1);
    END IF;
    RETURN NULL;
END
$$;

-- Triggers of one event fire in the order of their names: these come after
-- the monthly units' (`bills_avg`) and the bill's own sums (`bills_sums_*`).
CREATE TRIGGER bills_to_product_months AFTER INSERT ON bills
    FOR EACH ROW
    WHEN (NEW.inv_date IS NOT NULL AND (NEW.cash_no > 0 OR NEW.counter_no > 0 OR NEW.credit_no > 0 OR NEW.debit_no > 0))
    EXECUTE FUNCTION bills_product_months();
CREATE TRIGGER bills_to_product_months_gone AFTER DELETE ON bills
    FOR EACH ROW EXECUTE FUNCTION bills_product_months();
-- A saved line rewritten for anything else (its batch, a flag, its number
-- within its kind: a row is a kind of bill, not a bill), and a draft
-- rewritten whatever changed, leave its month's sums as they are. A new
-- bill's SAVE stamps its lines with a provisional number and then writes
-- the bill's own (billing/bill_save.cpp): only the stamp comes here.
CREATE TRIGGER bills_to_product_months_change AFTER UPDATE ON bills
    FOR EACH ROW
    WHEN (coalesce(OLD.cash_no > 0 OR OLD.counter_no > 0 OR OLD.credit_no > 0 OR OLD.debit_no > 0, false)
          <> coalesce(NEW.cash_no > 0 OR NEW.counter_no > 0 OR NEW.credit_no > 0 OR NEW.debit_no > 0, false)
          OR (coalesce(NEW.cash_no > 0 OR NEW.counter_no > 0 OR NEW.credit_no > 0 OR NEW.debit_no > 0, false)
              AND (OLD.inv_date, OLD.mcode, OLD.op, coalesce(OLD.cash_no > 0, false),
                   coalesce(OLD.credit_no > 0, false), coalesce(OLD.counter_no > 0, false), OLD.sqty,
                   OLD.row_amt, OLD.vat_share)
                  IS DISTINCT FROM
                  (NEW.inv_date, NEW.mcode, NEW.op, coalesce(NEW.cash_no > 0, false),
                   coalesce(NEW.credit_no > 0, false), coalesce(NEW.counter_no > 0, false), NEW.sqty,
                   NEW.row_amt, NEW.vat_share)))
    EXECUTE FUNCTION bills_product_months();

-- Writes every row anew from the lines: the making of the table, a repair,
-- and a load made past the triggers. The super user's (or the program's own
-- log-on's) alone.
CREATE FUNCTION product_month_sums_refill() RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    written bigint;
BEGIN
    PERFORM public.tarvo_require_super('only the super user writes the kept sums anew');
    LOCK TABLE public.product_month_sums IN SHARE ROW EXCLUSIVE MODE;
    DELETE FROM public.product_month_sums;
    INSERT INTO public.product_month_sums (month, mcode, op, cash, credit, counter, lines, sqty, sqty_lines,
                                           sale, sale_lines)
    SELECT * FROM public.product_month_sums_of_lines() s ORDER BY s.month, s.mcode;
    GET DIAGNOSTICS written = ROW_COUNT;
    RETURN written;
END
$$;
