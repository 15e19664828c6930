-- Catalog views under the names the program queries. `owner` is the schema
-- a table or trigger lives in, so "upper(owner)=upper('public')" lists the
-- data file's own. Server catalogs and the triggers the server makes for
-- constraints are left out: the log-on reindexes every table listed, and
-- the service tools disable every trigger listed, which a user role may do
-- only on the data file's own tables and triggers.

CREATE VIEW all_tables AS
    SELECT c.relname::text AS table_name,
           n.nspname::text AS owner,
           NULL::text      AS tablespace_name
      FROM pg_class c
      JOIN pg_namespace n ON n.oid = c.relnamespace
     WHERE c.relkind IN ('r', 'p')
       AND n.nspname NOT IN ('pg_catalog', 'information_schema')
       AND n.nspname NOT LIKE 'pg\_toast%'
       AND n.nspname NOT LIKE 'pg\_temp%';

CREATE VIEW all_triggers AS
    SELECT n.nspname::text AS owner,
           t.tgname::text  AS trigger_name,
           n.nspname::text AS table_owner,
           c.relname::text AS table_name,
           CASE WHEN t.tgenabled = 'D' THEN 'DISABLED' ELSE 'ENABLED' END AS status
      FROM pg_trigger t
      JOIN pg_class c ON c.oid = t.tgrelid
      JOIN pg_namespace n ON n.oid = c.relnamespace
     WHERE NOT t.tgisinternal
       AND n.nspname NOT IN ('pg_catalog', 'information_schema');
