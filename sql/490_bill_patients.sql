-- The patients of the saved bills, for the sale bill's previous-patient
-- search: each name with what its bills said beside it (the second address
-- line, telephone, city, the doctor typed and the doctor chosen), one row
-- for each such set that a saved line of any kind holds. The search reads
-- the few rows of a name instead of every line of it, so it takes as long
-- in a year of many bills as in a short one. A draft line is no bill's
-- patient until its bill is saved. The texts are kept blank where a line
-- holds none (a search matches neither, and the greatest of a name's texts
-- is the same either way).
CREATE TABLE bill_patients (
    cust_name   text NOT NULL,
    cust_adr2   text NOT NULL,
    cust_ph     text NOT NULL,
    cust_city   text NOT NULL,
    doc_adr     text NOT NULL,
    doc_code    bigint,
    CONSTRAINT bill_patients_key UNIQUE NULLS NOT DISTINCT (cust_name, cust_adr2, cust_ph, cust_city, doc_adr,
                                                            doc_code)
);
-- The typed text is found anywhere in the name.
CREATE INDEX bill_patients_name_trgm ON bill_patients USING gin (upper(cust_name) gin_trgm_ops);
-- Whether any saved line still holds a set, asked when one goes: the set's
-- first line is found without reading the others (the walk-in name "-"
-- holds a sixth of a year's lines). The expressions are the set of a line
-- (`bill_patients_key`) and the predicate a saved line (`bills_line_saved`,
-- sql/code), spelled out as the server writes those into a statement.
CREATE INDEX IF NOT EXISTS bills_saved_patient
    ON bills ((coalesce(cust_name, '')), (coalesce(cust_adr2, '')), (coalesce(cust_ph, '')),
              (coalesce(cust_city, '')), (coalesce(doc_adr, '')), doc_code)
    WHERE cash_no > 0 OR counter_no > 0 OR credit_no > 0 OR debit_no > 0;
