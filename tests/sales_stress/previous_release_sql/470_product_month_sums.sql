-- Each product's sale lines of a month, kept as the lines are written, for
-- the readings of a period's sales by product (product-wise sales, the
-- order quantities): the whole months of a period are read here and only
-- the days at its edges from the lines. A row is a month (its first day),
-- a product, the lines' kind (`op`) and which of their cash, credit and
-- counter numbers are above 0, the sale types a report chooses by; a null
-- product or kind is a value of its own. A line of no day is in no period
-- and is not kept. Every line counts whatever its product: the readings
-- join the products they show. Each sum is what the reports form line by
-- line (whole units; each price times the units rounded to four places,
-- `bill_line_value`), with the lines that had a value, since a sum of
-- none is none.
CREATE TABLE product_month_sums (
    month       date NOT NULL,
    mcode       integer,
    op          smallint,
    cash        boolean NOT NULL,
    credit      boolean NOT NULL,
    counter     boolean NOT NULL,
    lines       bigint NOT NULL DEFAULT 0,
    sqty        bigint NOT NULL DEFAULT 0,
    sqty_lines  bigint NOT NULL DEFAULT 0,
    sale        numeric NOT NULL DEFAULT 0,
    sale_lines  bigint NOT NULL DEFAULT 0,
    -- Month first: a period reads a range of months.
    CONSTRAINT product_month_sums_key UNIQUE NULLS NOT DISTINCT (month, mcode, op, cash, credit, counter)
);

-- A line's value at a price, as the bills' sums form it (450_bill_sums.sql):
-- written here too, for a data file whose bills' sums were made before it.
CREATE OR REPLACE FUNCTION bill_line_value(price numeric, units integer) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
    SELECT round(CAST(round(price, 4) AS numeric) * CAST(CAST(units AS bigint) AS numeric), 4)
$$;

-- The first day of a day's month.
CREATE FUNCTION first_of_month(day date) RETURNS date
LANGUAGE sql IMMUTABLE AS $$
    SELECT day - CAST(extract(day FROM day) AS integer) + 1
$$;

-- Every row from the lines, as the table should hold it: what fills it,
-- what the data-file checker compares it with and what a repair writes anew.
CREATE FUNCTION product_month_sums_of_lines()
RETURNS TABLE (month date, mcode integer, op smallint, cash boolean, credit boolean, counter boolean,
               lines bigint, sqty bigint, sqty_lines bigint, sale numeric, sale_lines bigint)
LANGUAGE sql STABLE AS $$
    SELECT first_of_month(b.inv_date), b.mcode, b.op,
           coalesce(b.cash_no > 0, false), coalesce(b.credit_no > 0, false), coalesce(b.counter_no > 0, false),
           count(*), coalesce(sum(CAST(b.sqty AS bigint)), 0), count(b.sqty),
           coalesce(sum(bill_line_value(b.eff_sal_price_no_tax, b.sqty)), 0),
           count(bill_line_value(b.eff_sal_price_no_tax, b.sqty))
      FROM bills b
     WHERE b.inv_date IS NOT NULL
     GROUP BY 1, 2, 3, 4, 5, 6
$$;

-- Adds a line to its month's row (`sign` 1) or takes it out (-1), by an
-- upsert, so two workstations saving lines of one product at once both
-- count; a row left without lines goes.
CREATE FUNCTION product_month_sums_add(l bills, sign integer) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    q bigint := CAST(l.sqty AS bigint);
    s numeric := bill_line_value(l.eff_sal_price_no_tax, l.sqty);
    left_lines bigint;
    at tid;
BEGIN
    IF l.inv_date IS NULL THEN
        RETURN;
    END IF;
    INSERT INTO product_month_sums AS t (month, mcode, op, cash, credit, counter, lines, sqty, sqty_lines,
                                         sale, sale_lines)
    VALUES (first_of_month(l.inv_date), l.mcode, l.op,
            coalesce(l.cash_no > 0, false), coalesce(l.credit_no > 0, false), coalesce(l.counter_no > 0, false),
            sign, sign * coalesce(q, 0), sign * CAST(q IS NOT NULL AS integer),
            sign * coalesce(s, 0), sign * CAST(s IS NOT NULL AS integer))
    ON CONFLICT (month, mcode, op, cash, credit, counter) DO UPDATE SET
        lines = t.lines + EXCLUDED.lines,
        sqty = t.sqty + EXCLUDED.sqty, sqty_lines = t.sqty_lines + EXCLUDED.sqty_lines,
        sale = t.sale + EXCLUDED.sale, sale_lines = t.sale_lines + EXCLUDED.sale_lines
    RETURNING t.lines, t.ctid INTO left_lines, at;
    IF left_lines <= 0 THEN
        DELETE FROM product_month_sums WHERE ctid = at;
    END IF;
END
$$;

CREATE FUNCTION bills_product_months() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP <> 'INSERT' THEN
        PERFORM product_month_sums_add(OLD, -1);
    END IF;
    IF TG_OP <> 'DELETE' THEN
        PERFORM product_month_sums_add(NEW, 1);
    END IF;
    RETURN NULL;
END
$$;

-- Triggers of one event fire in the order of their names: these come after
-- the monthly units' (`bills_avg`) and the bill's own sums
-- (`bills_sums_*`), whose rows the workstations writing one product's
-- month or one day's unsaved lines meet first. Two of them then wait there
-- rather than take these rows in opposite orders.
CREATE TRIGGER bills_to_product_months AFTER INSERT OR DELETE ON bills
    FOR EACH ROW EXECUTE FUNCTION bills_product_months();
-- A line rewritten for anything else (its batch, a flag) leaves its month's sums.
CREATE TRIGGER bills_to_product_months_change AFTER UPDATE ON bills
    FOR EACH ROW
    WHEN ((OLD.inv_date, OLD.mcode, OLD.op, OLD.cash_no, OLD.credit_no, OLD.counter_no, OLD.sqty,
           OLD.eff_sal_price_no_tax)
          IS DISTINCT FROM
          (NEW.inv_date, NEW.mcode, NEW.op, NEW.cash_no, NEW.credit_no, NEW.counter_no, NEW.sqty,
           NEW.eff_sal_price_no_tax))
    EXECUTE FUNCTION bills_product_months();

-- Writes every row anew from the lines: the fill below, a repair, and a
-- load made with the triggers off.
CREATE FUNCTION product_month_sums_refill() RETURNS bigint LANGUAGE plpgsql AS $$
DECLARE
    written bigint;
BEGIN
    DELETE FROM product_month_sums;
    INSERT INTO product_month_sums (month, mcode, op, cash, credit, counter, lines, sqty, sqty_lines,
                                    sale, sale_lines)
    SELECT * FROM product_month_sums_of_lines() s ORDER BY s.month, s.mcode;
    GET DIAGNOSTICS written = ROW_COUNT;
    RETURN written;
END
$$;

-- The sums of the lines already written.
SELECT product_month_sums_refill();
