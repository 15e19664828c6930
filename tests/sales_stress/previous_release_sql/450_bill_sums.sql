-- Each sale bill's sums, kept as its lines are written, for the reports of
-- a line per bill (sales and profit by bill): they read a row a bill
-- instead of grouping a year's lines. A bill is its day, kind (`op`) and
-- numbers; a null among them is a value of its own, as a grouping has it.
-- Only a line of a known product counts, as those reports read the lines
-- joined to their product. Each sum is what the reports form line by line:
-- whole units, and each price times the units rounded to four places; with
-- it the number of lines that had a value, since a sum of none is none.
CREATE TABLE bill_sums (
    inv_date    date,
    op          smallint,
    cash_no     integer,
    credit_no   integer,
    counter_no  integer,
    lines       bigint NOT NULL DEFAULT 0,
    sqty        bigint NOT NULL DEFAULT 0,
    sqty_lines  bigint NOT NULL DEFAULT 0,
    sale        numeric NOT NULL DEFAULT 0,
    sale_lines  bigint NOT NULL DEFAULT 0,
    cost        numeric NOT NULL DEFAULT 0,
    cost_lines  bigint NOT NULL DEFAULT 0,
    CONSTRAINT bill_sums_bill UNIQUE NULLS NOT DISTINCT (inv_date, op, cash_no, credit_no, counter_no)
);
-- The order the reports of a line per bill read the bills in (day, kind,
-- number; a null first), so that the server need not sort them. The rows
-- are written in that order and new bills come at the end, day after day,
-- so the index is read almost in the table's own order.
CREATE INDEX bill_sums_order ON bill_sums (inv_date NULLS FIRST, op NULLS FIRST,
    (CAST(cash_no AS bigint) + CAST(credit_no AS bigint) + CAST(counter_no AS bigint)) NULLS FIRST);

-- A line's value at a price (its sale price or its cost): the units times
-- the price, each as the reports form them, rounded to four places.
CREATE FUNCTION bill_line_value(price numeric, units integer) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
    SELECT round(CAST(round(price, 4) AS numeric) * CAST(CAST(units AS bigint) AS numeric), 4)
$$;

-- Every bill's sums from its lines, as the table should hold them: what
-- fills it, what the data-file checker compares it with and what a repair
-- writes anew.
CREATE FUNCTION bill_sums_of_lines()
RETURNS TABLE (inv_date date, op smallint, cash_no integer, credit_no integer, counter_no integer,
               lines bigint, sqty bigint, sqty_lines bigint, sale numeric, sale_lines bigint,
               cost numeric, cost_lines bigint)
LANGUAGE sql STABLE AS $$
    SELECT b.inv_date, b.op, b.cash_no, b.credit_no, b.counter_no, count(*),
           coalesce(sum(CAST(b.sqty AS bigint)), 0), count(b.sqty),
           coalesce(sum(bill_line_value(b.eff_sal_price_no_tax, b.sqty)), 0),
           count(bill_line_value(b.eff_sal_price_no_tax, b.sqty)),
           coalesce(sum(bill_line_value(b.l_cost_no_tax, b.sqty)), 0),
           count(bill_line_value(b.l_cost_no_tax, b.sqty))
      FROM bills b JOIN medicines m ON m.mcode = b.mcode
     GROUP BY b.inv_date, b.op, b.cash_no, b.credit_no, b.counter_no
$$;

-- Adds a line to its bill's sums (`sign` 1) or takes it out (-1). The line's
-- row is added to by an upsert, so two workstations saving lines of one bill
-- at once both count; a bill left without lines goes.
CREATE FUNCTION bill_sums_add(l bills, sign integer) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    q bigint := CAST(l.sqty AS bigint);
    s numeric := bill_line_value(l.eff_sal_price_no_tax, l.sqty);
    c numeric := bill_line_value(l.l_cost_no_tax, l.sqty);
    left_lines bigint;
    at tid;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM medicines m WHERE m.mcode = l.mcode) THEN
        RETURN;
    END IF;
    INSERT INTO bill_sums AS t (inv_date, op, cash_no, credit_no, counter_no, lines, sqty, sqty_lines,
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
        DELETE FROM bill_sums WHERE ctid = at;
    END IF;
END
$$;

CREATE FUNCTION bills_sums() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP <> 'INSERT' THEN
        PERFORM bill_sums_add(OLD, -1);
    END IF;
    IF TG_OP <> 'DELETE' THEN
        PERFORM bill_sums_add(NEW, 1);
    END IF;
    RETURN NULL;
END
$$;

CREATE TRIGGER bills_sums_write AFTER INSERT OR DELETE ON bills
    FOR EACH ROW EXECUTE FUNCTION bills_sums();
-- A line rewritten for anything else (its batch, a flag) leaves its bill's sums.
CREATE TRIGGER bills_sums_change AFTER UPDATE ON bills
    FOR EACH ROW
    WHEN ((OLD.inv_date, OLD.op, OLD.cash_no, OLD.credit_no, OLD.counter_no, OLD.mcode, OLD.sqty,
           OLD.eff_sal_price_no_tax, OLD.l_cost_no_tax)
          IS DISTINCT FROM
          (NEW.inv_date, NEW.op, NEW.cash_no, NEW.credit_no, NEW.counter_no, NEW.mcode, NEW.sqty,
           NEW.eff_sal_price_no_tax, NEW.l_cost_no_tax))
    EXECUTE FUNCTION bills_sums();

-- Writes every bill's sums anew from its lines, in the order the reports
-- read them: the fill below, a repair, and a load made with the triggers off.
CREATE FUNCTION bill_sums_refill() RETURNS bigint LANGUAGE plpgsql AS $$
DECLARE
    written bigint;
BEGIN
    DELETE FROM bill_sums;
    INSERT INTO bill_sums (inv_date, op, cash_no, credit_no, counter_no, lines, sqty, sqty_lines,
                           sale, sale_lines, cost, cost_lines)
    SELECT * FROM bill_sums_of_lines() s
     ORDER BY s.inv_date NULLS FIRST, s.op NULLS FIRST,
              CAST(s.cash_no AS bigint) + CAST(s.credit_no AS bigint) + CAST(s.counter_no AS bigint) NULLS FIRST;
    GET DIAGNOSTICS written = ROW_COUNT;
    RETURN written;
END
$$;

-- The sums of the lines already written.
SELECT bill_sums_refill();
