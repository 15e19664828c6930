-- The cash bill's previous-patient search finds a typed text anywhere in the
-- names of every bill: a trigram index serves "upper(cust_name) like
-- '%TEXT%'" from three characters on, where a plain index cannot.
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE INDEX IF NOT EXISTS bills_cust_name_trgm ON bills USING gin (upper(cust_name) gin_trgm_ops);
