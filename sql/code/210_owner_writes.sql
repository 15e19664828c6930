-- What the data file's owner writes for its users: the comment the
-- data-file list reads, and the repairs, copies and carries that must write
-- past the triggers. Each function runs as the owner with the catalog's
-- search path, names every object by its schema, checks who calls it and
-- writes only what its own statements name.
--
-- A function that writes past the triggers sets `session_replication_role`
-- to replica for its own run alone: neither the triggers nor the checks at
-- commit fire for the rows it writes. No user may set that parameter (the
-- server lets its superuser and, by a grant of the program's set-up, the
-- data file's owner alone), and no user may run such a function: the
-- program's set-up gives the users' group no right to execute a function
-- that sets it (core/data_file_securing.cpp), and each checks that the session is the
-- owner's own log-on. So what writes past the triggers is done over the
-- owner's log-on, on the server's workstation, and by nobody else.

-- The first line of a function that writes past the triggers: the data
-- file's owner's own log-on (or a server's superuser: the tests).
CREATE FUNCTION tarvo_require_owner(message text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $fn$
BEGIN
    IF NOT (session_user::text = public.tarvo_owner_role()
            OR coalesce((SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.rolname = session_user), false)) THEN
        PERFORM public.tarvo_refuse(message);
    END IF;
END
$fn$;

-- ---- The data-file list ----

-- What the data-file list and the log-on show of this data file, kept as
-- the database's comment: the role that lists data files reads the
-- maintenance database's catalog and never connects to a data file. The
-- firm's name, year and package, the users' ids and names, and the data
-- file's version mark: the digest of the server-side code it holds and the
-- last structure step it took (tarvo_schema). A data file
-- still being made keeps the comment that says so (core/datafile.cpp) until
-- its maker writes the listing in the transaction that finishes it
-- (`p_finished`).
CREATE FUNCTION tarvo_write_listing(p_finished boolean) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $fn$
DECLARE
    listing text;
BEGIN
    IF NOT p_finished AND pg_catalog.shobj_description(
           (SELECT d.oid FROM pg_catalog.pg_database d WHERE d.datname = pg_catalog.current_database()),
           'pg_database') = 'tarvo: data file being made' THEN
        RETURN;
    END IF;
    -- A listing that would read as it does is left alone: a change that
    -- does not show in it (a user's own password) takes none of the locks
    -- of the listing's writers, which its transaction would then hold.
    IF NOT p_finished AND pg_catalog.shobj_description(
           (SELECT d.oid FROM pg_catalog.pg_database d WHERE d.datname = pg_catalog.current_database()),
           'pg_database') = public.tarvo_listing_text() THEN
        RETURN;
    END IF;
    -- Two writers of the comment take turns, on a table no user may lock.
    LOCK TABLE public.tarvo_schema IN SHARE ROW EXCLUSIVE MODE;
    listing := public.tarvo_listing_text();
    EXECUTE pg_catalog.format('COMMENT ON DATABASE %I IS %L', pg_catalog.current_database(), listing);
END
$fn$;

-- The listing as it reads now (tarvo_write_listing). The tables of the
-- data file that are not the program's (`strays`, which backups leave out)
-- are found by the securing at the program's start, which gives their
-- names in `tarvo.strays` (a JSON array) over the owner's log-on; any other
-- writer keeps the names the listing gives. So with `held`, who held the
-- data file when the program's start could not secure it: written by the
-- start (the server's superuser), cleared by the securing that succeeds
-- (`tarvo.held` a JSON string, empty), kept by every other writer; and
-- with `removed`, what the securing that last put the program's code back
-- removed that was not the program's (`tarvo.removed`, a JSON array).
CREATE FUNCTION tarvo_listing_text() RETURNS text
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp AS $fn$
DECLARE
    listing text;
    listed jsonb;
    strays jsonb;
    removed jsonb;
    held text;
    given jsonb;
    program boolean := session_user::text = public.tarvo_owner_role()
        OR coalesce((SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.rolname = session_user), false);
BEGIN
    listing := pg_catalog.shobj_description(
        (SELECT d.oid FROM pg_catalog.pg_database d WHERE d.datname = pg_catalog.current_database()),
        'pg_database');
    IF listing ~ '^\s*\{' THEN
        BEGIN
            listed := listing::jsonb;
        EXCEPTION WHEN invalid_text_representation THEN
            listed := NULL;
        END;
    END IF;
    IF program THEN
        BEGIN
            strays := nullif(pg_catalog.current_setting('tarvo.strays', true), '')::jsonb;
        EXCEPTION WHEN invalid_text_representation THEN
            strays := NULL;
        END;
        BEGIN
            removed := nullif(pg_catalog.current_setting('tarvo.removed', true), '')::jsonb;
        EXCEPTION WHEN invalid_text_representation THEN
            removed := NULL;
        END;
        BEGIN
            given := nullif(pg_catalog.current_setting('tarvo.held', true), '')::jsonb;
        EXCEPTION WHEN invalid_text_representation THEN
            given := NULL;
        END;
        IF given IS NOT NULL THEN
            held := CASE WHEN pg_catalog.jsonb_typeof(given) = 'string' THEN given #>> '{}' ELSE '' END;
        END IF;
    END IF;
    IF strays IS NULL AND pg_catalog.jsonb_typeof(listed) = 'object' THEN
        strays := listed -> 'strays';
    END IF;
    IF pg_catalog.jsonb_typeof(strays) IS DISTINCT FROM 'array' OR strays = '[]'::jsonb THEN
        strays := NULL;
    END IF;
    IF removed IS NULL AND pg_catalog.jsonb_typeof(listed) = 'object' THEN
        removed := listed -> 'removed';
    END IF;
    IF pg_catalog.jsonb_typeof(removed) IS DISTINCT FROM 'array' OR removed = '[]'::jsonb THEN
        removed := NULL;
    END IF;
    IF held IS NULL AND pg_catalog.jsonb_typeof(listed) = 'object'
       AND pg_catalog.jsonb_typeof(listed -> 'held') = 'string' THEN
        held := listed ->> 'held';
    END IF;
    SELECT pg_catalog.json_build_object(
               'tarvo', 1,
               'co_name', (SELECT s.co_name FROM public.super s LIMIT 1),
               'dt1', (SELECT s.dt1 FROM public.super s LIMIT 1),
               'dt2', (SELECT s.dt2 FROM public.super s LIMIT 1),
               'package1', (SELECT s.package1 FROM public.super s LIMIT 1),
               'code', (SELECT t.code_digest FROM public.tarvo_schema t LIMIT 1),
               'step', (SELECT t.step FROM public.tarvo_schema t LIMIT 1),
               'users', (SELECT coalesce(pg_catalog.json_agg(pg_catalog.json_build_array(u.userid, u.user1)
                                                             ORDER BY u.userid), '[]'::json)
                           FROM public.users u),
               'strays', strays,
               'removed', removed,
               'held', nullif(held, ''))::text
      INTO listing;
    RETURN listing;
END
$fn$;

CREATE FUNCTION tarvo_keep_listing() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $fn$
BEGIN
    PERFORM public.tarvo_write_listing(false);
    RETURN NULL;
END
$fn$;

CREATE TRIGGER super_listing AFTER INSERT OR UPDATE OR DELETE ON super
    FOR EACH STATEMENT EXECUTE FUNCTION tarvo_keep_listing();
CREATE TRIGGER users_listing AFTER INSERT OR UPDATE OR DELETE ON users
    FOR EACH STATEMENT EXECUTE FUNCTION tarvo_keep_listing();

-- ---- The firm's row ----

-- The firm's particulars as the firm screen ("Self Information") saves
-- them: the user must be allowed that menu (the super user always is).
-- Names every column itself; a particular the object does not hold is
-- written null. Returns false when the data file has no firm's row.
CREATE FUNCTION tarvo_save_firm(p_firm jsonb) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $fn$
DECLARE
    row_id tid;
BEGIN
    IF NOT (public.tarvo_session_is_super()
            OR coalesce((SELECT p.permit FROM public.protect p
                          WHERE p.user_id = public.tarvo_session_userid() AND p.mnu_name::text = 'mnu_self'
                          ORDER BY p.code LIMIT 1) = -1, false)) THEN
        PERFORM public.tarvo_refuse('the firm''s particulars are saved by a user allowed "Self Information"');
    END IF;
    SELECT s.ctid INTO row_id FROM public.super s LIMIT 1 FOR UPDATE;
    IF row_id IS NULL THEN
        RETURN false;
    END IF;
    UPDATE public.super
       SET co_name = p_firm ->> 'co_name', kst = p_firm ->> 'kst', cst = p_firm ->> 'cst',
           addr1 = p_firm ->> 'addr1', addr2 = p_firm ->> 'addr2', city = p_firm ->> 'city',
           pin = p_firm ->> 'pin', phone = p_firm ->> 'phone', fax = p_firm ->> 'fax',
           e_mail = p_firm ->> 'e_mail', lis1 = p_firm ->> 'lis1', lis2 = p_firm ->> 'lis2',
           jurisdiction = p_firm ->> 'jurisdiction', wish = p_firm ->> 'wish'
     WHERE ctid = row_id;
    RETURN true;
END
$fn$;

-- The new tax rules (regime 2) taken: the super user's alone. The regime
-- (`package1`) is written by nothing else a user may run.
CREATE FUNCTION tarvo_take_new_tax_rules() RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $fn$
BEGIN
    PERFORM public.tarvo_require_super('only the super user changes the tax rules');
    UPDATE public.super SET package1 = 222;
END
$fn$;

-- ---- The bulk rate change ----

-- Each batch's tax rate as it was when the bulk rate change was first
-- opened, kept once per data file in `inventory.ori_tax`: rows written
-- later keep it null. Any user of the data file may open the screen; the
-- rows are written with the triggers on (a change of `ori_tax` alone moves
-- no stock and no cost), and nothing but `ori_tax` and the mark that it is
-- kept.
CREATE FUNCTION tarvo_keep_original_tax_rates() RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $fn$
BEGIN
    IF NOT public.tarvo_session_of_file() THEN
        PERFORM public.tarvo_refuse('not a user of this data file');
    END IF;
    -- Once kept, the row is not locked: a session that called this and
    -- stayed in its transaction holds nothing others wait for.
    IF EXISTS (SELECT 1 FROM public.super s WHERE s.ori_tax_kept = 1) THEN
        RETURN;
    END IF;
    -- Another workstation's screen opening at the same time waits here and
    -- then finds the rates kept.
    PERFORM pg_catalog.set_config('lock_timeout', '2000', true);
    PERFORM 1 FROM public.super s FOR UPDATE;
    IF EXISTS (SELECT 1 FROM public.super s WHERE s.ori_tax_kept = 1) THEN
        RETURN;
    END IF;
    UPDATE public.inventory SET ori_tax = tax_rate WHERE ori_tax IS DISTINCT FROM tax_rate;
    UPDATE public.super SET ori_tax_kept = 1;
END
$fn$;

-- ---- The record of a release ----

-- "Release Locked Data" found the user without a session and freed his
-- marks: when, by the server's clock, for his program that comes back
-- (core/user_sessions.h). Written by the release alone: its caller may
-- release, holds the user's session lock in its transaction (taken by
-- tarvo_lock_user_for_release, the release's own order), has written in
-- that transaction (the marks it freed), and the user has no session in
-- this data file. So no user marks another as released while he works,
-- nor dates a mark as he likes.
CREATE FUNCTION tarvo_record_release(p_userid integer) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $fn$
BEGIN
    IF NOT public.tarvo_session_of_file() OR NOT public.tarvo_session_may_release() THEN
        PERFORM public.tarvo_refuse('a release is recorded by "Release Locked Data" alone');
    END IF;
    IF pg_catalog.pg_current_xact_id_if_assigned() IS NULL OR NOT EXISTS (SELECT 1 FROM pg_catalog.pg_locks l
                       WHERE l.locktype = 'advisory' AND l.pid = pg_catalog.pg_backend_pid() AND l.granted
                         AND l.mode = 'ExclusiveLock'
                         AND l.database = (SELECT d.oid FROM pg_catalog.pg_database d
                                            WHERE d.datname = pg_catalog.current_database())
                         AND l.classid = 7404 AND l.objid = p_userid::oid AND l.objsubid = 2)
       OR EXISTS (SELECT 1 FROM pg_catalog.pg_stat_activity a
                   WHERE a.datname = pg_catalog.current_database()
                     AND a.usename = public.tarvo_user_role(p_userid)
                     AND coalesce(a.application_name, '') <> 'pg_dump') THEN
        PERFORM public.tarvo_refuse('a release is recorded by "Release Locked Data" alone');
    END IF;
    INSERT INTO public.released_marks (userid, released_at) VALUES (p_userid, pg_catalog.clock_timestamp())
        ON CONFLICT (userid) DO UPDATE SET released_at = EXCLUDED.released_at;
END
$fn$;

-- ---- The service tools' repairs of the stock ----

-- A stock repair written past the triggers, which would move the units of
-- a row whose op or packing changes: the rows keep their units, and the
-- caller puts the costs and stock figures right with the triggers on.
-- Returns the products of the rows changed. The owner's alone (the super
-- user's service tools, over the owner's log-on).
--   'purchase_reference_rows': the rows of negative code are purchases (op 3);
--   'batch_packing':           each batch takes its product's packing.
CREATE FUNCTION tarvo_repair_stock(p_repair text) RETURNS SETOF integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET session_replication_role = replica
AS $fn$
BEGIN
    PERFORM public.tarvo_require_owner('only the data file''s owner repairs the stock');
    IF p_repair = 'purchase_reference_rows' THEN
        RETURN QUERY WITH written AS (
            UPDATE public.inventory SET op = 3 WHERE code < 0 AND op IS DISTINCT FROM 3 RETURNING mcode)
        SELECT w.mcode FROM written w;
    ELSIF p_repair = 'batch_packing' THEN
        RETURN QUERY WITH written AS (
            UPDATE public.inventory i SET packing = m.packing FROM public.medicines m
             WHERE m.mcode = i.mcode AND i.packing IS DISTINCT FROM m.packing RETURNING i.mcode)
        SELECT w.mcode FROM written w;
    ELSE
        RAISE EXCEPTION 'not a stock repair: %', p_repair USING ERRCODE = '22023';
    END IF;
END
$fn$;

-- The sale lines of each batch follow its new code when the stock is
-- numbered anew from `p_first` (the batches in code order): only the name
-- of their batch changes, their units stay where they are. Returns the
-- lines changed. The owner's alone.
CREATE FUNCTION tarvo_renumber_bill_batches(p_first bigint) RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET session_replication_role = replica
AS $fn$
DECLARE
    changed bigint;
BEGIN
    PERFORM public.tarvo_require_owner('only the data file''s owner renumbers the stock');
    UPDATE public.bills b SET invt_ref = p_first + m.k - 1
      FROM (SELECT i.code, pg_catalog.row_number() OVER (ORDER BY i.code, i.ctid) AS k FROM public.inventory i) m
     WHERE b.invt_ref = m.code;
    GET DIAGNOSTICS changed = ROW_COUNT;
    RETURN changed;
END
$fn$;

-- "VAT Conversion": every batch takes its product's packing and, for a
-- product whose highest purchase tax is one of `p_rates` (the classes'
-- rates of the VAT table under regimes 0 and 1), that tax rate and the MRP
-- without it; a new packing keeps the units on the shelf. Returns the
-- products of the rows changed (the caller works their costs out again).
-- The owner's alone.
CREATE FUNCTION tarvo_convert_vat_stock(p_rates numeric[]) RETURNS SETOF integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET session_replication_role = replica
AS $fn$
BEGIN
    PERFORM public.tarvo_require_owner('only the data file''s owner converts the stock');
    RETURN QUERY
    WITH target AS (
        SELECT x.ctid AS row_id, coalesce(m.packing, x.packing) AS packing,
               coalesce(t.ptax, x.p_tax) AS p_tax, coalesce(t.ptax, x.tax_rate) AS tax_rate,
               CASE WHEN t.ptax IS NULL THEN x.mrp ELSE round(x.mrp_in / (1 + t.ptax / 100), 4) END AS mrp
          FROM public.inventory x
          LEFT JOIN public.medicines m ON m.mcode = x.mcode
          LEFT JOIN (SELECT y.mcode, max(y.p_tax) AS ptax FROM public.inventory y GROUP BY y.mcode
                     HAVING max(y.p_tax) = ANY (p_rates)) t ON t.mcode = x.mcode),
    figured AS (
        SELECT t.*, CASE WHEN t.packing <> 0 THEN round(t.mrp / t.packing, 4) END AS rate FROM target t),
    written AS (
        UPDATE public.inventory i
           SET packing = f.packing, p_tax = f.p_tax, tax_rate = f.tax_rate, mrp = f.mrp,
               rate = coalesce(f.rate, i.rate)
          FROM figured f
         WHERE i.ctid = f.row_id
           AND (i.packing, i.p_tax, i.tax_rate, i.mrp, i.rate) IS DISTINCT FROM
               (f.packing, f.p_tax, f.tax_rate, f.mrp, coalesce(f.rate, i.rate))
        RETURNING i.mcode)
    SELECT w.mcode FROM written w;
END
$fn$;

-- ---- Copies and carries ----

-- Rows of another data file copied in as they stand there (a JSON array
-- of rows, the columns both files have): batches and their products, and
-- the sale lines of those batches, which took their units out of the
-- batches there. What the guards hold still holds for what is copied: no
-- batch below zero, no sale line of units from a batch this file lacks
-- (batches are copied before the lines). The caller puts the kept figures
-- right with the triggers on. Returns the rows written. The owner's alone.
CREATE FUNCTION tarvo_copy_rows(p_table text, p_rows json) RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET session_replication_role = replica
AS $fn$
DECLARE
    columns text;
    written bigint;
BEGIN
    PERFORM public.tarvo_require_owner('only the data file''s owner copies data files');
    IF p_table NOT IN ('inventory', 'bills', 'medicines') THEN
        RAISE EXCEPTION 'not a table copied from another data file: %', p_table USING ERRCODE = '22023';
    END IF;
    IF p_table = 'inventory' AND EXISTS (
           SELECT 1 FROM pg_catalog.json_populate_recordset(NULL::public.inventory, p_rows) r WHERE r.a_sqty < 0) THEN
        RAISE EXCEPTION 'a copied batch is below zero' USING ERRCODE = 'check_violation';
    END IF;
    IF p_table = 'bills' AND EXISTS (
           SELECT 1 FROM pg_catalog.json_populate_recordset(NULL::public.bills, p_rows) r
            WHERE coalesce(r.sqty, 0) > 0 AND coalesce(r.invt_ref, 0) <> 0
              AND NOT EXISTS (SELECT 1 FROM public.inventory i WHERE i.code = r.invt_ref)) THEN
        RAISE EXCEPTION 'a copied sale line names a batch this data file lacks' USING ERRCODE = 'check_violation';
    END IF;
    -- The columns the rows name that the table has, in the table's order.
    SELECT pg_catalog.string_agg(pg_catalog.quote_ident(a.attname), ', ' ORDER BY a.attnum) INTO columns
      FROM pg_catalog.pg_attribute a
     WHERE a.attrelid = pg_catalog.to_regclass('public.' || pg_catalog.quote_ident(p_table))
       AND a.attnum > 0 AND NOT a.attisdropped
       AND a.attname IN (SELECT k FROM pg_catalog.json_object_keys(p_rows -> 0) k);
    IF columns IS NULL THEN
        RETURN 0;
    END IF;
    EXECUTE pg_catalog.format('INSERT INTO public.%I (%s) SELECT %s FROM pg_catalog.json_populate_recordset('
                              'NULL::public.%I, $1)', p_table, columns, columns, p_table)
        USING p_rows;
    GET DIAGNOSTICS written = ROW_COUNT;
    RETURN written;
END
$fn$;

-- The open bills of the previous year carried into this one (a JSON array
-- of rows), stored exactly as that year left them open: a carried row
-- names the previous year's voucher (`old_vno`), is dated before this
-- year, and settles nothing. Once per data file; each row under a voucher
-- number taken from this year's counter for it and held by nothing else,
-- on an account of this data file, with an amount open. Returns
-- the rows written. The owner's alone (the roll-over's carry, over the
-- owner's log-on).
CREATE FUNCTION tarvo_carry_open_bills(p_rows json) RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET session_replication_role = replica
AS $fn$
DECLARE
    written bigint;
    year_start date;
BEGIN
    PERFORM public.tarvo_require_owner('only the data file''s owner carries open bills');
    PERFORM pg_catalog.set_config('lock_timeout', '2000', true);
    LOCK TABLE public.outstandings IN SHARE ROW EXCLUSIVE MODE;
    SELECT s.dt1 INTO year_start FROM public.super s LIMIT 1;
    IF year_start IS NULL OR EXISTS (SELECT 1 FROM public.outstandings o
                                      WHERE o.old_vno > 0 AND o.bill_dt < year_start) THEN
        RAISE EXCEPTION 'the open bills were carried before' USING ERRCODE = '55000';
    END IF;
    IF pg_catalog.json_typeof(p_rows) IS DISTINCT FROM 'array' THEN
        RAISE EXCEPTION 'not an open bill of the previous year' USING ERRCODE = '22023';
    END IF;
    IF EXISTS (SELECT 1 FROM pg_catalog.json_populate_recordset(NULL::public.outstandings, p_rows) r
                WHERE coalesce(r.old_vno, 0) <= 0 OR coalesce(r.vno, 0) <= 0 OR r.bill_dt IS NULL
                   OR r.bill_dt >= year_start
                   OR coalesce(r.dr_amt, 0) < 0 OR coalesce(r.cr_amt, 0) < 0
                   OR coalesce(r.ori_dr_amt, 0) < 0 OR coalesce(r.ori_cr_amt, 0) < 0
                   OR coalesce(r.dis_amt, 0) < 0 OR coalesce(r.info_credits, 0) < 0
                   OR NOT (coalesce(r.dr_amt, 0) > 0 OR coalesce(r.cr_amt, 0) > 0)
                   OR NOT EXISTS (SELECT 1 FROM public.ledger_acts a WHERE a.code = r.party_act)) THEN
        RAISE EXCEPTION 'not an open bill of the previous year' USING ERRCODE = '22023';
    END IF;
    -- Each row's voucher number is one the counter gave out and nothing
    -- else holds.
    IF EXISTS (SELECT 1 FROM pg_catalog.json_populate_recordset(NULL::public.outstandings, p_rows) r
                GROUP BY r.vno HAVING pg_catalog.count(*) > 1)
       OR EXISTS (SELECT 1 FROM pg_catalog.json_populate_recordset(NULL::public.outstandings, p_rows) r
                   WHERE r.vno >= (SELECT q.vno FROM public.sequences q LIMIT 1)
                      OR EXISTS (SELECT 1 FROM public.outstandings o WHERE o.vno = r.vno)
                      OR EXISTS (SELECT 1 FROM public.daybok d WHERE d.vno = r.vno)
                      OR EXISTS (SELECT 1 FROM public.bills b WHERE b.vno = r.vno)
                      OR EXISTS (SELECT 1 FROM public.inventory i WHERE i.vno = r.vno)) THEN
        RAISE EXCEPTION 'a carried open bill''s voucher number is in use' USING ERRCODE = '22023';
    END IF;
    INSERT INTO public.outstandings (vno, bill_no, bill_dt, dr_amt, cr_amt, party_act, v_type, adj_no,
                                     info_credits, due_dt, narration, not_to_list, ori_dr_amt, ori_cr_amt,
                                     dis_amt, sl_no, type, unact, old_vno, dn_act)
    SELECT r.vno, r.bill_no, r.bill_dt, r.dr_amt, r.cr_amt, r.party_act, r.v_type, 0,
           r.info_credits, r.due_dt, r.narration, r.not_to_list, r.ori_dr_amt, r.ori_cr_amt,
           r.dis_amt, 0, r.type, r.unact, r.old_vno, r.dn_act
      FROM pg_catalog.json_populate_recordset(NULL::public.outstandings, p_rows) r;
    GET DIAGNOSTICS written = ROW_COUNT;
    RETURN written;
END
$fn$;
