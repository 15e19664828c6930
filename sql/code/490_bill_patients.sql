-- The patients of the saved bills in `bill_patients` (490_bill_patients.sql),
-- kept as the lines are saved. Only the data file's owner writes the table:
-- its triggers run as the owner, the users read it. Every function here
-- runs with the catalog's search path and names the data file's objects by
-- their schema.

-- The patient set a line holds: its name and the texts beside it, blank
-- where the line holds none, and the doctor chosen (a row of
-- `bill_patients`). Every function and trigger here takes a line's set
-- from it; the server writes it into their statements as it stands, so
-- that the saved lines' index of the whole set (`bills_saved_patient`,
-- sql/490_bill_patients.sql), which spells these expressions out, serves
-- them.
CREATE FUNCTION bill_patients_key(l public.bills) RETURNS public.bill_patients
LANGUAGE sql IMMUTABLE AS $$
    SELECT CAST(ROW(coalesce(l.cust_name, ''), coalesce(l.cust_adr2, ''), coalesce(l.cust_ph, ''),
                    coalesce(l.cust_city, ''), coalesce(l.doc_adr, ''), l.doc_code) AS public.bill_patients)
$$;

-- Does line `b` hold the texts of set `k` (the doctor chosen aside)?
CREATE FUNCTION bill_patients_texts_of(b public.bills, k public.bill_patients) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
    SELECT (public.bill_patients_key(b)).cust_name = k.cust_name
       AND (public.bill_patients_key(b)).cust_adr2 = k.cust_adr2
       AND (public.bill_patients_key(b)).cust_ph = k.cust_ph
       AND (public.bill_patients_key(b)).cust_city = k.cust_city
       AND (public.bill_patients_key(b)).doc_adr = k.doc_adr
$$;

-- Every row from the lines, as the table should hold it: what fills it,
-- what the data-file checker compares it with and what a repair writes anew.
CREATE FUNCTION bill_patients_of_lines()
RETURNS TABLE (cust_name text, cust_adr2 text, cust_ph text, cust_city text, doc_adr text, doc_code bigint)
LANGUAGE sql STABLE AS $$
    SELECT DISTINCT (public.bill_patients_key(b)).* FROM public.bills b WHERE public.bills_line_saved(b)
$$;

-- The row of a saved line's set: made when missing, and held (a key share,
-- which other savers of the set share) until this transaction ends, so that
-- another workstation taking out the last other line of the set meanwhile
-- waits and then finds this one. No saver of a set waits for another.
CREATE FUNCTION bill_patients_keep(l public.bills) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    k public.bill_patients := public.bill_patients_key(l);
BEGIN
    LOOP
        INSERT INTO public.bill_patients SELECT k.*
        ON CONFLICT ON CONSTRAINT bill_patients_key DO NOTHING;
        PERFORM 1 FROM public.bill_patients p
         WHERE p.cust_name = k.cust_name AND p.cust_adr2 = k.cust_adr2 AND p.cust_ph = k.cust_ph
           AND p.cust_city = k.cust_city AND p.doc_adr = k.doc_adr AND p.doc_code IS NOT DISTINCT FROM k.doc_code
           FOR KEY SHARE;
        -- Gone between the two: taken out by a workstation that saw no
        -- line of it.
        EXIT WHEN FOUND;
    END LOOP;
END
$$;

-- Does a saved line hold the set of line `l`? Each call reads afresh. It
-- walks the saved lines' index of the whole set and stops at the first
-- line: the walk-in name "-" holds a sixth of a year's lines, which a
-- look-up by the name alone gathered whole to find one. The doctor chosen
-- is a bound value or none, never a condition with an OR, which the server
-- answers by gathering the set's every line.
CREATE FUNCTION bill_patients_held(l public.bills) RETURNS boolean
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    k public.bill_patients := public.bill_patients_key(l);
BEGIN
    IF k.doc_code IS NULL THEN
        RETURN EXISTS (SELECT FROM public.bills b
                        WHERE public.bills_line_saved(b) AND public.bill_patients_texts_of(b, k)
                          AND b.doc_code IS NULL);
    END IF;
    RETURN EXISTS (SELECT FROM public.bills b
                    WHERE public.bills_line_saved(b) AND public.bill_patients_texts_of(b, k)
                      AND b.doc_code = k.doc_code);
END
$$;

-- A saved line of the set of `l` went: the set's row goes when no saved
-- line holds it. A workstation that saved a line of the set meanwhile
-- holds the row; this waits for its end and then, reading afresh, keeps
-- the row for its line. Two workstations taking out lines of one set take
-- turns (a lock of the set's own, to this transaction's end): each alone
-- would find the other's line still there, and the set would stay kept
-- with no line.
CREATE FUNCTION bill_patients_drop(l public.bills) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    k public.bill_patients := public.bill_patients_key(l);
BEGIN
    PERFORM pg_catalog.pg_advisory_xact_lock(7406, pg_catalog.hashtext(CAST(k AS text)));
    IF public.bill_patients_held(l) THEN
        RETURN;
    END IF;
    DELETE FROM public.bill_patients p
     WHERE p.cust_name = k.cust_name AND p.cust_adr2 = k.cust_adr2 AND p.cust_ph = k.cust_ph
       AND p.cust_city = k.cust_city AND p.doc_adr = k.doc_adr AND p.doc_code IS NOT DISTINCT FROM k.doc_code;
    IF FOUND AND public.bill_patients_held(l) THEN
        PERFORM public.bill_patients_keep(l);
    END IF;
END
$$;

CREATE FUNCTION bills_patients() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF TG_OP <> 'INSERT' AND public.bills_line_saved(OLD) THEN
        PERFORM public.bill_patients_drop(OLD);
    END IF;
    IF TG_OP <> 'DELETE' AND public.bills_line_saved(NEW) THEN
        PERFORM public.bill_patients_keep(NEW);
    END IF;
    RETURN NULL;
END
$$;

-- Only saved lines reach the function: an ADD writes a draft, which is no
-- bill's patient. The conditions spell out `bills_line_saved` and
-- `bill_patients_key` (050_triggers_stock.sql says why).
CREATE TRIGGER bills_to_patients AFTER INSERT ON bills
    FOR EACH ROW WHEN (NEW.cash_no > 0 OR NEW.counter_no > 0 OR NEW.credit_no > 0 OR NEW.debit_no > 0)
    EXECUTE FUNCTION bills_patients();
CREATE TRIGGER bills_to_patients_gone AFTER DELETE ON bills
    FOR EACH ROW WHEN (OLD.cash_no > 0 OR OLD.counter_no > 0 OR OLD.credit_no > 0 OR OLD.debit_no > 0)
    EXECUTE FUNCTION bills_patients();
CREATE TRIGGER bills_to_patients_change AFTER UPDATE ON bills
    FOR EACH ROW
    WHEN ((OLD.cash_no > 0 OR OLD.counter_no > 0 OR OLD.credit_no > 0 OR OLD.debit_no > 0
           OR NEW.cash_no > 0 OR NEW.counter_no > 0 OR NEW.credit_no > 0 OR NEW.debit_no > 0)
          AND ((OLD.cash_no > 0 OR OLD.counter_no > 0 OR OLD.credit_no > 0 OR OLD.debit_no > 0),
               coalesce(OLD.cust_name, ''), coalesce(OLD.cust_adr2, ''), coalesce(OLD.cust_ph, ''),
               coalesce(OLD.cust_city, ''), coalesce(OLD.doc_adr, ''), OLD.doc_code)
              IS DISTINCT FROM
              ((NEW.cash_no > 0 OR NEW.counter_no > 0 OR NEW.credit_no > 0 OR NEW.debit_no > 0),
               coalesce(NEW.cust_name, ''), coalesce(NEW.cust_adr2, ''), coalesce(NEW.cust_ph, ''),
               coalesce(NEW.cust_city, ''), coalesce(NEW.doc_adr, ''), NEW.doc_code))
    EXECUTE FUNCTION bills_patients();

-- Writes every row anew from the lines: the making of the table, a repair,
-- and a load made past the triggers. The super user's (or the program's own
-- log-on's) alone.
CREATE FUNCTION bill_patients_refill() RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    written bigint;
BEGIN
    PERFORM public.tarvo_require_super('only the super user writes the kept sums anew');
    LOCK TABLE public.bill_patients IN SHARE ROW EXCLUSIVE MODE;
    DELETE FROM public.bill_patients;
    INSERT INTO public.bill_patients (cust_name, cust_adr2, cust_ph, cust_city, doc_adr, doc_code)
    SELECT * FROM public.bill_patients_of_lines();
    GET DIAGNOSTICS written = ROW_COUNT;
    RETURN written;
END
$$;
