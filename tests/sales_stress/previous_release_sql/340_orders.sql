-- A supplier carries a manufacturer once: the order screen gathers a
-- product once per link, and the links screen refuses a second one.
ALTER TABLE sup_det ADD CONSTRAINT sup_det_pair UNIQUE (sup_code, man_code);

-- The order screen shows each product's newest purchases with free goods
-- or a scheme discount: few rows of a large table.
CREATE INDEX inventory_free_goods ON inventory (mcode, vdate DESC) WHERE p_fqty > 0 OR schm_disc > 0;
