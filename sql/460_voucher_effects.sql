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
