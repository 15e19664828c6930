-- Each product's sale lines of a month, kept as the lines are written, for
-- the readings of a period's sales by product (product-wise sales, the
-- order quantities): the whole months of a period are read here and only
-- the days at its edges from the lines. A row is a month (its first day),
-- a product, the lines' kind (`op`) and which of their cash, credit and
-- counter numbers are above 0, the sale types a report chooses by; a null
-- product or kind is a value of its own. A line of no day is in no period
-- and is not kept. Every line counts whatever its product: the readings
-- join the products they show. Each sum is what the reports form line by
-- line (whole units; each line's sale value as booked, to the paisa,
-- `bill_line_sale`), with the lines that had a value, since a sum of none
-- is none.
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
    -- A month's keys are one row, or more where workstations sold the
    -- product at once, its sums theirs (product_month_sums_put,
    -- code/470_product_month_sums.sql).
    part        smallint NOT NULL DEFAULT 0,
    -- Month first: a period reads a range of months.
    CONSTRAINT product_month_sums_key UNIQUE NULLS NOT DISTINCT (month, mcode, op, cash, credit, counter, part)
);
