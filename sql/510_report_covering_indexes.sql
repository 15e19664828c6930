-- The sums the stock reports take from an index alone, without reading the
-- rows themselves:
-- the units taken from each batch by the bill lines from a day on (the stock
-- as on a day adds them back to the batch's stock), and
-- the units each supplier brought of a product (the sold item list names the
-- supplier of the most).
CREATE INDEX bills_day_units ON bills (inv_date) INCLUDE (invt_ref, sqty, saved_units);
CREATE INDEX inventory_product_supplier ON inventory (mcode, supcode) INCLUDE (p_sqty, p_fqty);
