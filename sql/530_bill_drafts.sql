-- The drafts among the bill lines, by the batch they took their units
-- from: the stock as on a day gives their units back to their batches, and
-- a batch's units as saved add them. A draft is a line that is no saved
-- document's (`bills_line_saved`, sql/code, spelled out as the server
-- writes that function into a statement); the bills being made and those
-- under modification hold a few of them, whatever the size of the year
-- (besides, until the table's cleaning or a reading that meets them, the
-- entries of drafts saved since).
CREATE INDEX bills_drafts ON bills (invt_ref) INCLUDE (inv_date, sqty, saved_units)
    WHERE NOT COALESCE(cash_no > 0 OR counter_no > 0 OR credit_no > 0 OR debit_no > 0, false);
