-- Who may work in a data file, and how the server knows them.
--
-- Every data file has users of its own. A program user (a row of `users`)
-- is the login role "user<userid>@<data file>" of this data file alone,
-- whose password is the SCRAM-SHA-256 verifier the row keeps; the users are
-- members of the data file's group role "users@<data file>", which owns the
-- tables. Only the group and the role that lists data files
-- (`tarvo_listing`) may connect to the data file; the listing role reads
-- the firm's row and the user names, nothing else. A user's role follows
-- the row's id, not its name: renaming a user leaves the role, and the
-- user's session, as they are. Every group is a member of `tarvo_network`,
-- the one role whose members the server lets in from other workstations.
--
-- The functions below that make roles run with the rights of their owner,
-- the server's superuser who made or adopted the data file. They take no
-- name and no password from the caller: they make exactly the roles this
-- data file's `users` rows stand for, with the verifiers the rows keep, so
-- whoever may call them can do no more than the rows already say. They read
-- `users` only while it is a plain table of the columns the program made
-- (a member of the group, who owns the table, could otherwise put code of
-- his own where they read), and write it only without triggers.

-- The plain functions below take the caller's search path, so that they
-- are folded into the statements that call them; the functions that run as
-- their owner set theirs, which these then run under.

-- A role name of this data file: `part`, "@" and the data file's name. A
-- name that would not fit the server's 63 bytes keeps the head of the data
-- file's name and a digest of the whole.
CREATE OR REPLACE FUNCTION tarvo_role_name(part text) RETURNS text
LANGUAGE sql STABLE AS $fn$
    SELECT CASE WHEN octet_length(part) + 1 + octet_length(current_database()) <= 63
                THEN part || '@' || current_database()
                ELSE part || '@' || left(current_database(), 53 - octet_length(part)) || '~'
                     || left(md5(current_database()), 8)
           END
$fn$;

CREATE OR REPLACE FUNCTION tarvo_user_role(userid integer) RETURNS text
LANGUAGE sql STABLE AS $fn$
    SELECT public.tarvo_role_name('user'::text || userid::text)
$fn$;

CREATE OR REPLACE FUNCTION tarvo_group_role() RETURNS text
LANGUAGE sql STABLE AS $fn$
    SELECT public.tarvo_role_name('users'::text)
$fn$;

-- The program user behind the connected role, or null for any other role
-- (the superuser of the roll-over and the service tools).
CREATE OR REPLACE FUNCTION tarvo_current_userid() RETURNS integer
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $fn$
    SELECT u.userid FROM public.users u
     WHERE u.userid = substring(current_user::text FROM '^user([0-9]{1,9})@')::integer
       AND public.tarvo_user_role(u.userid) = current_user::text
$fn$;

-- "SCRAM-SHA-256$<iterations>:<salt>$<StoredKey>:<ServerKey>", both keys of
-- 32 bytes: the only form of password a role is given.
CREATE OR REPLACE FUNCTION tarvo_is_verifier(stored text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $fn$
    SELECT coalesce(stored ~ '^SCRAM-SHA-256\$[0-9]{1,7}:[A-Za-z0-9+/]+=*\$[A-Za-z0-9+/]{43}=:[A-Za-z0-9+/]{43}=$',
                    false)
$fn$;

-- Is `users` still the plain table the program made? With `for_writing`,
-- also without triggers of its own.
CREATE OR REPLACE FUNCTION tarvo_users_table_plain(for_writing boolean) RETURNS boolean
LANGUAGE sql STABLE AS $fn$
    SELECT coalesce((
        SELECT c.relkind = 'r' AND NOT c.relhasrules
               AND NOT EXISTS (SELECT 1 FROM pg_inherits i WHERE i.inhparent = c.oid)
               AND (SELECT count(*) FROM pg_attribute a
                     WHERE a.attrelid = c.oid AND NOT a.attisdropped
                       AND ((a.attname = 'userid' AND a.atttypid = 'int4'::regtype)
                            OR (a.attname IN ('user1', 'password')
                                AND a.atttypid IN ('text'::regtype, 'varchar'::regtype)))) = 3
               AND NOT (for_writing AND EXISTS (SELECT 1 FROM pg_trigger t
                                                 WHERE t.tgrelid = c.oid AND NOT t.tgisinternal))
          FROM pg_class c
         WHERE c.oid = to_regclass('public.users')), false)
$fn$;

-- A role of no rights of its own, made when missing (by another
-- workstation meanwhile, too).
CREATE OR REPLACE FUNCTION tarvo_keep_role(role_name text) RETURNS oid
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $fn$
DECLARE
    kept oid;
BEGIN
    SELECT r.oid INTO kept FROM pg_roles r WHERE r.rolname = role_name;
    IF kept IS NULL THEN
        BEGIN
            EXECUTE format('CREATE ROLE %I NOLOGIN', role_name);
        EXCEPTION WHEN duplicate_object OR unique_violation THEN
            NULL;
        END;
        SELECT r.oid INTO kept FROM pg_roles r WHERE r.rolname = role_name;
    END IF;
    RETURN kept;
END
$fn$;

-- Makes `member_oid` a member of `group_oid` when it is not one yet.
CREATE OR REPLACE FUNCTION tarvo_keep_member(group_oid oid, member_oid oid) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $fn$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_auth_members m WHERE m.roleid = group_oid AND m.member = member_oid) THEN
        EXECUTE format('GRANT %I TO %I', (SELECT r.rolname FROM pg_roles r WHERE r.oid = group_oid),
                       (SELECT r.rolname FROM pg_roles r WHERE r.oid = member_oid));
    END IF;
END
$fn$;

-- The users' roles made to match `users`: a role for every row with a
-- verifier (made, or given the row's verifier and the group), none for
-- any other. Returns the number of roles made.
CREATE OR REPLACE FUNCTION tarvo_sync_users() RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $fn$
DECLARE
    grp text := public.tarvo_group_role();
    grp_oid oid;
    made integer := 0;
    u record;
    r record;
    role_name text;
    role_oid oid;
BEGIN
    IF NOT public.tarvo_users_table_plain(false) THEN
        RAISE EXCEPTION 'the users table is not the one the program made' USING ERRCODE = '42809';
    END IF;
    grp_oid := public.tarvo_keep_role(grp);
    PERFORM public.tarvo_keep_member(public.tarvo_keep_role('tarvo_network'), grp_oid);

    FOR u IN SELECT t.userid, t.password FROM public.users t
              WHERE t.userid > 0 AND public.tarvo_is_verifier(t.password) LOOP
        role_name := public.tarvo_user_role(u.userid);
        SELECT a.oid INTO role_oid FROM pg_authid a WHERE a.rolname = role_name;
        IF role_oid IS NULL THEN
            BEGIN
                EXECUTE format('CREATE ROLE %I LOGIN INHERIT NOSUPERUSER NOCREATEDB NOCREATEROLE '
                               'NOREPLICATION NOBYPASSRLS PASSWORD %L IN ROLE %I', role_name, u.password, grp);
                made := made + 1;
                CONTINUE;
            EXCEPTION WHEN duplicate_object OR unique_violation THEN
                SELECT a.oid INTO role_oid FROM pg_authid a WHERE a.rolname = role_name;
            END;
        END IF;
        -- A role of this name that is left over (a data file of the same
        -- name dropped before) or was changed by hand is set right.
        IF EXISTS (SELECT 1 FROM pg_authid a WHERE a.oid = role_oid
                      AND (a.rolsuper OR a.rolcreatedb OR a.rolcreaterole OR a.rolreplication
                           OR a.rolbypassrls OR NOT a.rolcanlogin OR NOT a.rolinherit)) THEN
            EXECUTE format('ALTER ROLE %I LOGIN INHERIT NOSUPERUSER NOCREATEDB NOCREATEROLE '
                           'NOREPLICATION NOBYPASSRLS', role_name);
        END IF;
        IF (SELECT a.rolpassword FROM pg_authid a WHERE a.oid = role_oid) IS DISTINCT FROM u.password THEN
            EXECUTE format('ALTER ROLE %I PASSWORD %L', role_name, u.password);
        END IF;
        FOR r IN SELECT g.rolname FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid
                  WHERE m.member = role_oid AND m.roleid <> grp_oid LOOP
            EXECUTE format('REVOKE %I FROM %I', r.rolname, role_name);
        END LOOP;
        PERFORM public.tarvo_keep_member(grp_oid, role_oid);
    END LOOP;

    -- Members of the group that no row stands for any more (a deleted
    -- user, a password taken away) go.
    FOR r IN SELECT a.rolname FROM pg_auth_members m JOIN pg_authid a ON a.oid = m.member
              WHERE m.roleid = grp_oid
                AND a.rolname ~ '^user[0-9]{1,9}@'
                AND a.rolname = public.tarvo_user_role(substring(a.rolname FROM '^user([0-9]{1,9})@')::integer)
                AND NOT EXISTS (SELECT 1 FROM public.users t
                                 WHERE t.userid > 0 AND public.tarvo_user_role(t.userid) = a.rolname
                                   AND public.tarvo_is_verifier(t.password)) LOOP
        BEGIN
            EXECUTE format('REASSIGN OWNED BY %I TO %I', r.rolname, grp);
            EXECUTE format('DROP OWNED BY %I', r.rolname);
            EXECUTE format('DROP ROLE %I', r.rolname);
        EXCEPTION WHEN dependent_objects_still_exist THEN
            -- still named in another database: it can no longer log in
            EXECUTE format('ALTER ROLE %I NOLOGIN PASSWORD NULL', r.rolname);
            EXECUTE format('REVOKE %I FROM %I', grp, r.rolname);
        END;
    END LOOP;
    RETURN made;
END
$fn$;

-- Makes the data file the program's own: the group and the roles it needs,
-- the data file closed to everybody else, every table, view and sequence
-- handed to the group, the listing role's reading rights, and the users'
-- roles. Changes only what is not in place yet, and waits for no table
-- lock longer than two seconds (a table in use elsewhere: the lock
-- timeout's error, which the log-on reports as a busy network).
CREATE OR REPLACE FUNCTION tarvo_adopt() RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $fn$
DECLARE
    grp text := public.tarvo_group_role();
    grp_oid oid;
    network_oid oid;
    listing_oid oid;
    db_owner oid;
    a record;
    rel record;
    f text;
BEGIN
    PERFORM set_config('lock_timeout', '2000', true);
    network_oid := public.tarvo_keep_role('tarvo_network');
    listing_oid := public.tarvo_keep_role('tarvo_listing');
    grp_oid := public.tarvo_keep_role(grp);
    PERFORM public.tarvo_keep_member(network_oid, grp_oid);
    PERFORM public.tarvo_keep_member(network_oid, listing_oid);

    -- The data file belongs to the server's superuser, not to whoever
    -- copied it from the blank data file.
    SELECT d.datdba INTO db_owner FROM pg_database d WHERE d.datname = current_database();
    IF NOT (SELECT r.rolsuper FROM pg_roles r WHERE r.oid = db_owner) THEN
        EXECUTE format('ALTER DATABASE %I OWNER TO %I', current_database(), current_user);
        db_owner := (SELECT r.oid FROM pg_roles r WHERE r.rolname = current_user);
    END IF;

    -- Only the group and the listing role connect.
    IF (SELECT d.datacl IS NULL FROM pg_database d WHERE d.datname = current_database()) THEN
        EXECUTE format('REVOKE ALL ON DATABASE %I FROM PUBLIC', current_database());
    END IF;
    FOR a IN SELECT DISTINCT x.grantee FROM pg_database d, aclexplode(d.datacl) x
              WHERE d.datname = current_database()
                AND x.grantee NOT IN (grp_oid, listing_oid, db_owner) LOOP
        IF a.grantee = 0 THEN
            EXECUTE format('REVOKE ALL ON DATABASE %I FROM PUBLIC', current_database());
        ELSE
            EXECUTE format('REVOKE ALL ON DATABASE %I FROM %I', current_database(),
                           (SELECT r.rolname FROM pg_roles r WHERE r.oid = a.grantee));
        END IF;
    END LOOP;
    IF NOT has_database_privilege(grp_oid, current_database(), 'CONNECT')
       OR NOT has_database_privilege(grp_oid, current_database(), 'TEMPORARY') THEN
        EXECUTE format('GRANT CONNECT, TEMPORARY ON DATABASE %I TO %I', current_database(), grp);
    END IF;
    IF NOT has_database_privilege(listing_oid, current_database(), 'CONNECT') THEN
        EXECUTE format('GRANT CONNECT ON DATABASE %I TO tarvo_listing', current_database());
    END IF;

    -- Tables, views and sequences of their own; a serial's sequence
    -- follows its table.
    FOR rel IN SELECT c.oid, c.relkind FROM pg_class c
                WHERE c.relnamespace = 'public'::regnamespace
                  AND c.relkind IN ('r', 'p', 'v', 'm', 'S')
                  AND c.relowner <> grp_oid
                  AND NOT (c.relkind = 'S' AND EXISTS (
                          SELECT 1 FROM pg_depend dep
                           WHERE dep.classid = 'pg_class'::regclass AND dep.objid = c.oid
                             AND dep.refclassid = 'pg_class'::regclass AND dep.deptype IN ('a', 'i')))
                ORDER BY c.relkind <> 'r', c.oid LOOP
        EXECUTE format('ALTER %s %s OWNER TO %I',
                       CASE rel.relkind WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW'
                                        WHEN 'S' THEN 'SEQUENCE' ELSE 'TABLE' END,
                       rel.oid::regclass, grp);
    END LOOP;
    IF NOT has_schema_privilege(grp_oid, 'public', 'CREATE')
       OR NOT has_schema_privilege(grp_oid, 'public', 'USAGE') THEN
        EXECUTE format('GRANT ALL ON SCHEMA public TO %I', grp);
    END IF;

    IF to_regclass('public.super') IS NOT NULL
       AND NOT has_table_privilege(listing_oid, 'public.super', 'SELECT') THEN
        GRANT SELECT ON public.super TO tarvo_listing;
    END IF;
    IF to_regclass('public.users') IS NOT NULL
       AND NOT has_column_privilege(listing_oid, 'public.users', 'user1', 'SELECT') THEN
        GRANT SELECT (userid, user1) ON public.users TO tarvo_listing;
    END IF;

    -- Who may call what: the listing role makes the roles and sets an
    -- empty super user's password, the group keeps its users' roles.
    FOREACH f IN ARRAY ARRAY['public.tarvo_adopt()', 'public.tarvo_claim_super(text)'] LOOP
        IF NOT has_function_privilege(listing_oid, f, 'EXECUTE') THEN
            EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO tarvo_listing', f);
        END IF;
    END LOOP;
    FOREACH f IN ARRAY ARRAY['public.tarvo_adopt()', 'public.tarvo_sync_users()'] LOOP
        IF NOT has_function_privilege(grp_oid, f, 'EXECUTE') THEN
            EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO %I', f, grp);
        END IF;
    END LOOP;

    IF NOT public.tarvo_users_table_plain(false) THEN
        RETURN 0;  -- not a data file of the program: no users to make
    END IF;
    RETURN public.tarvo_sync_users();
END
$fn$;

-- The first password of a super user whose row has none (a data file made
-- from the blank data file): the verifier given, when the row's password is
-- empty, and the role made. False when the super user has a password.
CREATE OR REPLACE FUNCTION tarvo_claim_super(verifier text) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $fn$
BEGIN
    IF NOT public.tarvo_is_verifier(verifier) OR NOT public.tarvo_users_table_plain(true) THEN
        RETURN false;
    END IF;
    UPDATE public.users SET password = verifier
     WHERE userid = 1 AND (password IS NULL OR btrim(password) = '');
    IF NOT FOUND THEN
        RETURN false;
    END IF;
    PERFORM public.tarvo_sync_users();
    RETURN true;
END
$fn$;

REVOKE ALL ON FUNCTION tarvo_keep_role(text) FROM PUBLIC;
REVOKE ALL ON FUNCTION tarvo_keep_member(oid, oid) FROM PUBLIC;
REVOKE ALL ON FUNCTION tarvo_sync_users() FROM PUBLIC;
REVOKE ALL ON FUNCTION tarvo_adopt() FROM PUBLIC;
REVOKE ALL ON FUNCTION tarvo_claim_super(text) FROM PUBLIC;
