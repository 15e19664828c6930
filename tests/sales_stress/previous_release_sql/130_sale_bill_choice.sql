-- The product choice of the bill screens lists the chosen product's group
-- with the stock of each member, on every change of the product list: the
-- group's products are found by their group, not by reading every product.
CREATE INDEX IF NOT EXISTS medicines_med_group ON medicines (med_group);
