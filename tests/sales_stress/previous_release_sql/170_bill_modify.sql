-- Modify reads the customer returns saved with a bill by the key SAVE gave
-- them (the bill's voucher number plus one), and a bill with returns opens
-- only into an empty form: both look the returns up by that key rather than
-- reading every stock row.
CREATE INDEX IF NOT EXISTS inventory_bills_code ON inventory (bills_code);
