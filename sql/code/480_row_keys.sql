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

-- The last key of a run of `wanted` keys taken one after another from
-- `seq` with no other key between them.
CREATE FUNCTION sequence_run_end(seq regclass, wanted bigint) RETURNS bigint
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    got bigint;
    first bigint;
    last bigint;
BEGIN
    first := pg_catalog.nextval(seq);
    last := first;
    WHILE last - first + 1 < wanted LOOP
        got := pg_catalog.nextval(seq);
        IF got = last + 1 THEN
            last := got;
        ELSE
            first := got;
            last := got;
        END IF;
    END LOOP;
    RETURN last;
END
$$;

-- A workstation of a version before the key sequences takes its keys by
-- raising the counters' row's figure (a line's key is the figure raised,
-- a bill's lines the run that ends at it). Its raise is moved onto keys
-- the sequence gives out, so that the keys it writes are nobody else's:
-- a run of the sequence's numbers in a row, each taken by nextval. The
-- program's own sessions say they take their keys from the sequences
-- (`tarvo.row_keys`, core/db.cpp); their writes of the figure pass as
-- they are.
CREATE FUNCTION sequences_keys_of_older_workstations() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF coalesce(pg_catalog.current_setting('tarvo.row_keys', true), '') = 'sequences' THEN
        RETURN NEW;
    END IF;
    IF NEW.bills_code IS NOT NULL AND OLD.bills_code IS NOT NULL AND NEW.bills_code > OLD.bills_code THEN
        NEW.bills_code := public.sequence_run_end('public.bills_code_seq', NEW.bills_code - OLD.bills_code);
    END IF;
    IF NEW.inv_code IS NOT NULL AND OLD.inv_code IS NOT NULL AND NEW.inv_code > OLD.inv_code THEN
        NEW.inv_code := public.sequence_run_end('public.inventory_code_seq', NEW.inv_code - OLD.inv_code);
    END IF;
    RETURN NEW;
END
$$;

CREATE TRIGGER sequences_older_workstations BEFORE UPDATE OF bills_code, inv_code ON sequences
    FOR EACH ROW EXECUTE FUNCTION sequences_keys_of_older_workstations();
