-- What of the program a data file holds, read and written by its owner
-- alone (core/datafile.cpp): the last structure step it has taken
-- (core/schema_upgrade.cpp), the digest of each file of server-side code
-- (sql/code) as it last ran them, and the digest of that code as the
-- catalog shows it right after, which tells whether anything else has been
-- made in the data file since.
CREATE TABLE tarvo_schema (
    step          integer NOT NULL DEFAULT 0,
    code_files    jsonb NOT NULL DEFAULT '{}'::jsonb,
    code_digest   text NOT NULL DEFAULT '',
    catalog_digest text NOT NULL DEFAULT ''
);
INSERT INTO tarvo_schema DEFAULT VALUES;
