-- Indexes of the masters' similar-names lists, which are refilled on every
-- keystroke with "upper(name) like 'TYPED%'" (or '%TYPED%'): trigram indexes
-- on the names in capitals serve both forms of the pattern.
CREATE EXTENSION IF NOT EXISTS pg_trgm;

CREATE INDEX IF NOT EXISTS medicines_mname_trgm ON medicines USING gin (upper(mname) gin_trgm_ops);
CREATE INDEX IF NOT EXISTS manufactures_man_name_trgm ON manufactures USING gin (upper(man_name) gin_trgm_ops);
