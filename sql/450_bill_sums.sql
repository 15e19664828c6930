-- Each sale bill's sums, kept as its lines are written, for the reports of
-- a line per bill (sales and profit by bill): they read a row a bill
-- instead of grouping a year's lines. A bill is its day, kind (`op`) and
-- numbers; a null among them is a value of its own, as a grouping has it.
-- Only a line of a known product counts, as those reports read the lines
-- joined to their product. Each sum is what the reports form line by line:
-- whole units, each line's sale value as booked and its cost, each to the
-- paisa (`bill_line_sale`, `bill_line_value`); with it the number of lines
-- that had a value, since a sum of none is none.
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
