-- The row keys of `bills` and `inventory` come from the sequences
-- `bills_code_seq` and `inventory_code_seq` (010_masters.sql). Whatever
-- says how far the keys have gone (the counters' row, a copy's or a
-- restore's rows) raises them through here, never lowers them.

-- Each key sequence raised past the counters' row's figure and the
-- highest key its table holds. Run after rows came in past the triggers
-- (a restore, the roll-over, a copy, the generator's load) and by the
-- trigger below when the counters' row's figure is written.
CREATE FUNCTION tarvo_raise_row_keys() RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    want bigint;
    given bigint;
BEGIN
    SELECT greatest(coalesce(max(s.bills_code), 0),
                    (SELECT coalesce(max(b.code), 0) FROM public.bills b))
      INTO want FROM public.sequences s;
    SELECT CASE WHEN q.is_called THEN q.last_value ELSE q.last_value - 1 END INTO given
      FROM public.bills_code_seq q;
    IF want > given THEN
        PERFORM pg_catalog.setval('public.bills_code_seq', want);
    END IF;
    SELECT greatest(coalesce(max(s.inv_code), 0),
                    (SELECT coalesce(max(i.code), 0) FROM public.inventory i))
      INTO want FROM public.sequences s;
    SELECT CASE WHEN q.is_called THEN q.last_value ELSE q.last_value - 1 END INTO given
      FROM public.inventory_code_seq q;
    IF want > given THEN
        PERFORM pg_catalog.setval('public.inventory_code_seq', want);
    END IF;
END
$$;

CREATE FUNCTION sequences_raise_row_keys() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM public.tarvo_raise_row_keys();
    RETURN NULL;
END
$$;

-- Only a write of the keys' figures: the document numbers a SAVE takes
-- pass by.
CREATE TRIGGER sequences_row_keys AFTER INSERT OR UPDATE OF bills_code, inv_code ON sequences
    FOR EACH ROW EXECUTE FUNCTION sequences_raise_row_keys();
