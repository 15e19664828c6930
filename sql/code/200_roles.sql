-- Who may work in a data file, and how the server knows them.
--
-- Every data file has roles of its own, named "<part>@<data file>":
--   owner@   owns every table, sequence, view and function of the data
--            file; nobody logs on as it;
--   users@   the group of the data file's users: it reads and writes the
--            rows, runs the functions, makes temporary tables and nothing
--            else (no table, function, trigger or schema of its own);
--   user<id>@ the login role of the program user `id` (a row of `users`),
--            a member of the group, whose password is the SCRAM-SHA-256
--            verifier `user_verifiers` keeps for the row.
-- The owner logs on only from the server's workstation, with a password
-- kept there alone: the program's own work inside the data file (its
-- making, securing, upgrade, restore and roll-over) runs over that log-on.
-- The role `tarvo_roles` (no log-on, CREATEROLE) owns the function that
-- makes the users' roles (server/role_maker.sql) and nothing else. Only the
-- owner and the group connect to the data file; `tarvo_listing` (the role
-- that lists data files) reads what the list shows from the database's
-- comment, which the owner keeps (below). Every group is a member of
-- `tarvo_network`, the one role whose members the server lets in from
-- other workstations.
--
-- The users and their rights change only through the functions below that
-- run as the owner: each checks who calls it (the data file's super user
-- manages every user and every right, a user changes his own password),
-- runs with a fixed search path and names every object by its schema.
-- The program's set-up gives the objects to their owners and the rights to
-- the roles (core/data_file_securing.cpp); nothing here grants anything.

-- A role name of this data file: `part`, "@" and the data file's name. A
-- name that would not fit the server's 63 bytes keeps the head of the data
-- file's name and a digest of the whole. The program computes the same
-- name itself where it must not call the data file's functions.
CREATE FUNCTION tarvo_role_name(part text) RETURNS text
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $fn$
    SELECT CASE WHEN pg_catalog.octet_length(part) + 1 + pg_catalog.octet_length(pg_catalog.current_database()) <= 63
                THEN part || '@' || pg_catalog.current_database()
                ELSE part || '@' || pg_catalog.left(pg_catalog.current_database(), 53 - pg_catalog.octet_length(part))
                     || '~' || pg_catalog.left(pg_catalog.md5(pg_catalog.current_database()), 8)
           END
$fn$;

CREATE FUNCTION tarvo_user_role(userid integer) RETURNS text
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $fn$
    SELECT public.tarvo_role_name('user'::text || userid::text)
$fn$;

CREATE FUNCTION tarvo_group_role() RETURNS text
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $fn$
    SELECT public.tarvo_role_name('users'::text)
$fn$;

CREATE FUNCTION tarvo_owner_role() RETURNS text
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $fn$
    SELECT public.tarvo_role_name('owner'::text)
$fn$;

-- The program user behind a role of this data file, or null.
CREATE FUNCTION tarvo_userid_of_role(role_name text) RETURNS integer
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $fn$
    SELECT u.userid FROM public.users u
     WHERE u.userid = pg_catalog.substring(role_name, '^user([0-9]{1,9})@')::integer
       AND public.tarvo_user_role(u.userid) = role_name
$fn$;

-- The program user behind the connected role, or null for any other role
-- (the superuser of the roll-over and the service tools).
CREATE FUNCTION tarvo_current_userid() RETURNS integer
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $fn$
    SELECT public.tarvo_userid_of_role(current_user::text)
$fn$;

-- Who called: inside a function that runs as its owner only the session's
-- role still names the caller.
CREATE FUNCTION tarvo_session_userid() RETURNS integer
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $fn$
    SELECT public.tarvo_userid_of_role(session_user::text)
$fn$;

-- The data file's super user, or the program's own log-on as the data
-- file's owner (or a server's superuser: the tests).
CREATE FUNCTION tarvo_session_is_super() RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $fn$
    SELECT coalesce(public.tarvo_session_userid() = 1, false)
        OR session_user::text = public.tarvo_owner_role()
        OR coalesce((SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.rolname = session_user), false)
$fn$;

-- A user of this data file, or the program's own log-on.
CREATE FUNCTION tarvo_session_of_file() RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $fn$
    SELECT public.tarvo_session_userid() IS NOT NULL OR public.tarvo_session_is_super()
$fn$;

CREATE FUNCTION tarvo_refuse(message text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $fn$
BEGIN
    RAISE EXCEPTION '%', message USING ERRCODE = '42501';
END
$fn$;

-- The users and rights functions' first line: the super user's alone.
CREATE FUNCTION tarvo_require_super(message text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $fn$
BEGIN
    IF NOT public.tarvo_session_is_super() THEN
        PERFORM public.tarvo_refuse(message);
    END IF;
END
$fn$;

-- "SCRAM-SHA-256$<iterations>:<salt>$<StoredKey>:<ServerKey>", both keys of
-- 32 bytes: the only form of password a role is given.
CREATE FUNCTION tarvo_is_verifier(stored text) RETURNS boolean
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $fn$
    SELECT coalesce(stored ~ '^SCRAM-SHA-256\$[0-9]{1,7}:[A-Za-z0-9+/]+=*\$[A-Za-z0-9+/]{43}=:[A-Za-z0-9+/]{43}=$',
                    false)
$fn$;

-- ---- The program's turns ----
--
-- The server's advisory-lock functions are nobody's in a data file but
-- the owner's (the securing revokes them from every role): a lock taken
-- for a session outlives every transaction, and one a clerk held would
-- keep a log-on or a SAVE waiting for as long as he liked. The program's
-- turns are taken through the functions below, each to the end of the
-- caller's transaction, and a user's session lock only by a release or
-- by that user himself.

-- One of the program's turns: one workstation at a time writes what the
-- turn covers (the order numbers, a master, a voucher's lines, a day's
-- vouchers, the printing options), held to the end of the transaction.
-- `p_key` tells one voucher, day or master from another.
CREATE FUNCTION tarvo_take_turn(p_turn text, p_key integer) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $fn$
DECLARE
    class integer := CASE p_turn WHEN 'voucher_lines' THEN 7301 WHEN 'options' THEN 7403
                                 WHEN 'order_numbers' THEN 7407 WHEN 'order_requests' THEN 7408
                                 WHEN 'master' THEN 7409 WHEN 'day_vouchers' THEN 21330 END;
BEGIN
    IF class IS NULL OR p_key IS NULL THEN
        RAISE EXCEPTION 'not a turn of the program: %', p_turn USING ERRCODE = '22023';
    END IF;
    PERFORM pg_catalog.pg_advisory_xact_lock(class, p_key);
END
$fn$;

-- May the session's user release other users' marks ("Release Locked
-- Data"): the super user, or a user allowed that menu.
CREATE FUNCTION tarvo_session_may_release() RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $fn$
    SELECT public.tarvo_session_is_super()
        OR coalesce((SELECT p.permit FROM public.protect p
                      WHERE p.user_id = public.tarvo_session_userid() AND p.mnu_name::text = 'mnu_rel_data'
                      ORDER BY p.code LIMIT 1) = -1, false)
$fn$;

-- A release's hold of the user `p_userid` (core/user_sessions.h), to the
-- end of its transaction: a user allowed to release alone.
CREATE FUNCTION tarvo_lock_user_for_release(p_userid integer) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $fn$
BEGIN
    IF NOT public.tarvo_session_may_release() THEN
        PERFORM public.tarvo_refuse('only a user allowed "Release Locked Data" releases marks');
    END IF;
    PERFORM pg_catalog.pg_advisory_xact_lock(7404, p_userid);
END
$fn$;

-- A log-on's wait for a release of its own user's marks: the shared side
-- of that lock, to the end of the transaction (outside one, of the
-- statement). The user's own, or the super user's.
CREATE FUNCTION tarvo_wait_for_release(p_userid integer) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $fn$
BEGIN
    IF p_userid IS DISTINCT FROM public.tarvo_session_userid() AND NOT public.tarvo_session_is_super() THEN
        PERFORM public.tarvo_refuse('a user waits for the release of his own marks alone');
    END IF;
    PERFORM pg_catalog.pg_advisory_xact_lock_shared(7404, p_userid);
END
$fn$;

-- ---- Users and rights, run as the owner ----

-- Is `user1` a name the program keeps: lower case, a plain identifier.
CREATE FUNCTION tarvo_acceptable_user_name(user1 text) RETURNS boolean
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $fn$
    SELECT coalesce(user1 ~ '^[a-z][a-z0-9_]{0,62}$', false)
$fn$;

-- The users' turn: one change of the users at a time, held to the end of
-- the transaction. A lock on `users` that only a writer of the table may
-- take: no user of the data file can take it and hold it to stop the
-- others (an advisory lock, anybody's to take, could be). Readers of
-- `users` do not wait for it.
CREATE FUNCTION tarvo_users_turn() RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $fn$
BEGIN
    LOCK TABLE public.users IN SHARE ROW EXCLUSIVE MODE;
END
$fn$;

-- A user's name and verifier as the program keeps them, the name nobody
-- else's (`p_userid` null for a new user). Holds the users' lock to the
-- end of the transaction, so the name stays free until it is written.
CREATE FUNCTION tarvo_check_user_name(p_user1 text, p_verifier text, p_userid integer) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $fn$
BEGIN
    IF NOT public.tarvo_acceptable_user_name(p_user1) OR NOT public.tarvo_is_verifier(p_verifier) THEN
        RAISE EXCEPTION 'not an acceptable user name or verifier' USING ERRCODE = '22023';
    END IF;
    PERFORM public.tarvo_users_turn();
    IF EXISTS (SELECT 1 FROM public.users u
                WHERE pg_catalog.upper(u.user1::text) = pg_catalog.upper(p_user1)
                  AND u.userid IS DISTINCT FROM p_userid) THEN
        RAISE EXCEPTION 'duplicate user name' USING ERRCODE = '23505';
    END IF;
END
$fn$;

-- A new user: the next id, the row, the verifier and the role. The super
-- user's alone.
CREATE FUNCTION tarvo_add_user(p_user1 text, p_verifier text) RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $fn$
DECLARE
    new_id integer;
BEGIN
    PERFORM public.tarvo_require_super('only the super user adds users');
    PERFORM public.tarvo_check_user_name(p_user1, p_verifier, NULL);
    SELECT coalesce(max(u.userid), 0) + 1 INTO new_id FROM public.users u;
    INSERT INTO public.users (userid, user1, password) VALUES (new_id, p_user1, '');
    INSERT INTO public.user_verifiers (userid, verifier) VALUES (new_id, p_verifier)
        ON CONFLICT (userid) DO UPDATE SET verifier = EXCLUDED.verifier;
    PERFORM public.tarvo_sync_users();
    RETURN new_id;
END
$fn$;

-- A user's new name and password: the super user's for every user, every
-- user's for himself. The role follows the row's id, so a new name leaves
-- it and its session as they are.
CREATE FUNCTION tarvo_change_user(p_userid integer, p_user1 text, p_verifier text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $fn$
BEGIN
    IF NOT (public.tarvo_session_is_super() OR public.tarvo_session_userid() = p_userid) THEN
        PERFORM public.tarvo_refuse('only the super user changes another user');
    END IF;
    PERFORM public.tarvo_check_user_name(p_user1, p_verifier, p_userid);
    UPDATE public.users SET user1 = p_user1 WHERE userid = p_userid;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'no such user' USING ERRCODE = '02000';
    END IF;
    INSERT INTO public.user_verifiers (userid, verifier) VALUES (p_userid, p_verifier)
        ON CONFLICT (userid) DO UPDATE SET verifier = EXCLUDED.verifier;
    PERFORM public.tarvo_sync_users();
END
$fn$;

-- A user who has written nothing goes with his role; the super user stays.
CREATE FUNCTION tarvo_delete_user(p_userid integer) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $fn$
BEGIN
    PERFORM public.tarvo_require_super('only the super user deletes users');
    IF p_userid = 1 THEN
        PERFORM public.tarvo_refuse('the super user is never deleted');
    END IF;
    PERFORM public.tarvo_users_turn();
    DELETE FROM public.users WHERE userid = p_userid;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'no such user' USING ERRCODE = '02000';
    END IF;
    DELETE FROM public.user_verifiers WHERE userid = p_userid;
    PERFORM public.tarvo_sync_users();
END
$fn$;

-- Has the user a password (a verifier) at all? Asked by the user about
-- himself, or by the super user about anybody.
CREATE FUNCTION tarvo_has_password(p_userid integer) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $fn$
BEGIN
    IF p_userid IS DISTINCT FROM public.tarvo_session_userid() AND NOT public.tarvo_session_is_super() THEN
        PERFORM public.tarvo_refuse('only the super user asks about another user''s password');
    END IF;
    RETURN EXISTS (SELECT 1 FROM public.user_verifiers v
                    WHERE v.userid = p_userid AND public.tarvo_is_verifier(v.verifier::text));
END
$fn$;

-- The menu rows of a user in step with the main window's menus: a menu
-- without a row gets one that denies it, a row whose caption, place or
-- depth changed is set right; permissions are not touched. The super
-- user's for every user, every user's for himself (the main window binds
-- its menus at log-on).
CREATE FUNCTION tarvo_keep_menus(p_user_id integer, p_names text[], p_captions text[],
                                            p_places integer[], p_levels integer[]) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $fn$
DECLARE
    i integer;
    first_code bigint;
    same boolean;
BEGIN
    IF NOT (public.tarvo_session_is_super() OR public.tarvo_session_userid() = p_user_id) THEN
        PERFORM public.tarvo_refuse('only the super user keeps another user''s menus');
    END IF;
    -- One keeping of a user's menus at a time: his row of `users`, which
    -- no user may lock (the rights to write it are the owner's); with no
    -- such row, the users' turn itself.
    PERFORM 1 FROM public.users u WHERE u.userid = p_user_id FOR NO KEY UPDATE;
    IF NOT FOUND THEN
        LOCK TABLE public.users IN SHARE ROW EXCLUSIVE MODE;
    END IF;
    FOR i IN 1 .. coalesce(pg_catalog.array_length(p_names, 1), 0) LOOP
        SELECT p.code, (p.mnu_caption::text IS NOT DISTINCT FROM p_captions[i]
                        AND p.control_num IS NOT DISTINCT FROM p_places[i]
                        AND p.level IS NOT DISTINCT FROM p_levels[i])
          INTO first_code, same
          FROM public.protect p WHERE p.user_id = p_user_id AND p.mnu_name::text = p_names[i]
         ORDER BY p.code LIMIT 1;
        IF first_code IS NULL THEN
            INSERT INTO public.protect (mnu_name, user_id, permit, control_num, mnu_caption, level)
                 VALUES (p_names[i], p_user_id, 0, p_places[i], p_captions[i], p_levels[i]);
        ELSIF NOT same THEN
            UPDATE public.protect SET mnu_caption = p_captions[i], control_num = p_places[i], level = p_levels[i]
             WHERE code = first_code;
        END IF;
    END LOOP;
END
$fn$;

-- One menu row's permission (the super user's alone); the stored value
-- after the change, or null when the row is gone.
CREATE FUNCTION tarvo_set_permit(p_user_id integer, p_code bigint, p_permit integer) RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $fn$
DECLARE
    stored integer;
BEGIN
    PERFORM public.tarvo_require_super('only the super user gives rights');
    UPDATE public.protect SET permit = p_permit WHERE user_id = p_user_id AND code = p_code
    RETURNING permit INTO stored;
    RETURN stored;
END
$fn$;

-- Every menu of a user allowed (`p_allow`), or every row of his removed
-- (they are made again, denying, at the next keeping of his menus).
CREATE FUNCTION tarvo_set_all_permits(p_user_id integer, p_allow boolean) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $fn$
BEGIN
    PERFORM public.tarvo_require_super('only the super user gives rights');
    IF p_allow THEN
        UPDATE public.protect SET permit = -1 WHERE user_id = p_user_id;
    ELSE
        DELETE FROM public.protect WHERE user_id = p_user_id;
    END IF;
END
$fn$;
