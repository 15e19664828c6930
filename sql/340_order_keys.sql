-- A supplier carries a manufacturer once: the order screen gathers a
-- product once per link, and the links screen refuses a second one.
ALTER TABLE sup_det ADD CONSTRAINT sup_det_pair UNIQUE (sup_code, man_code);
