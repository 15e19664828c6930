-- The bills of a period, every kind at once: the sold item list of a month
-- and the sales of a quarter for the order quantities read that month's
-- lines by their date instead of every line of the year.
CREATE INDEX bills_inv_date ON bills (inv_date);
