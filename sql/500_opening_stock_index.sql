-- The stock rows of the opening stock (op 1), by day: the trading account's
-- opening stock and the year's carry sum them, and find them here instead
-- of reading every stock row of the year.
CREATE INDEX inventory_opening_day ON inventory (vdate) WHERE op = 1;
