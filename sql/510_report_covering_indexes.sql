-- The sums and dates the stock reports take from an index alone, without
-- reading the rows themselves:
-- the units taken from each batch by the bill lines from a day on (the stock
-- as on a day adds them back to the batch's stock),
-- the units each supplier brought of a product (the sold item list names the
-- supplier of the most), and
-- the days of each product's saved bill lines (the age-wise list asks for a
-- product's last bill and whether it was billed after a day); its predicate
-- is a saved line (`bills_line_saved`, sql/code) spelled out as the server
-- writes that function into a statement.
CREATE INDEX bills_day_units ON bills (inv_date) INCLUDE (invt_ref, sqty, saved_units);
CREATE INDEX inventory_product_supplier ON inventory (mcode, supcode) INCLUDE (p_sqty, p_fqty);
CREATE INDEX bills_saved_product_day ON bills (mcode, inv_date)
    WHERE cash_no > 0 OR counter_no > 0 OR credit_no > 0 OR debit_no > 0;
