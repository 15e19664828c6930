-- The bill finder lists each kind of bill newest first, a page at a time.
-- A name no counter bill carries is looked up among the counter bills'
-- names alone (the names of every bill are mostly those of cash bills), and
-- the credit list of a name search takes the bills of its accounts by the
-- account and the number.
CREATE INDEX IF NOT EXISTS bills_counter_name_trgm ON bills USING gin (upper(cust_name) gin_trgm_ops)
    WHERE counter_no > 0;
CREATE INDEX bills_credit_party ON bills (cuscode, credit_no) WHERE credit_no > 0;
