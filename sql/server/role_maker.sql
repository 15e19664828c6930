-- The users' roles of a data file made to match its `users` and
-- `user_verifiers`: a role for every row with a verifier (made, or given the
-- row's verifier and the group and no other role), none for any other.
-- Returns the number of roles made.
--
-- It runs as `tarvo_roles`, which may make roles, and so could reach the
-- whole server: the server's superuser makes it in each data file from this
-- text and gives it to that role, and nothing of the data file's own runs
-- in it. It reads the two tables only while they are plain tables of the
-- types the program gives them (no view, rule or row policy; no cast or
-- operator of anybody's is then found), never a table under them, calls
-- no function of the data file, takes no name and no password from its
-- caller, and grants nothing but the data file's own group. Role names are
-- made as tarvo_role_name() (code/200_roles.sql) makes them. A users' role
-- takes at most 10 sessions (users_role_connections, src/startup/
-- user_roles.cpp): a user's workstations with room to spare, and never so
-- many that one user fills the server.
CREATE FUNCTION public.tarvo_sync_users() RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $fn$
DECLARE
    db text := pg_catalog.current_database();
    grp text;
    grp_oid oid;
    made integer := 0;
    u record;
    r record;
    role_oid oid;
BEGIN
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_class c
                WHERE c.oid IN ('public.users'::pg_catalog.regclass, 'public.user_verifiers'::pg_catalog.regclass)
                  AND (c.relkind <> 'r' OR c.relhasrules OR c.relrowsecurity))
       OR (SELECT pg_catalog.count(*) FROM pg_catalog.pg_attribute a
            WHERE NOT a.attisdropped
              AND (a.attrelid, a.attname, a.atttypid) IN (
                      ('public.users'::pg_catalog.regclass, 'userid', 'pg_catalog.int4'::pg_catalog.regtype),
                      ('public.user_verifiers'::pg_catalog.regclass, 'userid', 'pg_catalog.int4'::pg_catalog.regtype),
                      ('public.user_verifiers'::pg_catalog.regclass, 'verifier',
                       'pg_catalog.text'::pg_catalog.regtype))) <> 3 THEN
        RAISE EXCEPTION 'the users'' tables are not the program''s' USING ERRCODE = '42809';
    END IF;

    grp := CASE WHEN 6 + pg_catalog.octet_length(db) <= 63 THEN 'users@' || db
                ELSE 'users@' || pg_catalog.left(db, 48) || '~' || pg_catalog.left(pg_catalog.md5(db), 8) END;
    SELECT g.oid INTO grp_oid FROM pg_catalog.pg_roles g WHERE g.rolname = grp;
    IF grp_oid IS NULL THEN
        RAISE EXCEPTION 'the data file has no group role yet' USING ERRCODE = '42704';
    END IF;

    FOR u IN
        WITH kept AS (
            SELECT t.userid, v.verifier, 'user' || t.userid::text AS part
              FROM ONLY public.users t JOIN ONLY public.user_verifiers v ON v.userid = t.userid
             WHERE t.userid > 0
               AND v.verifier ~ '^SCRAM-SHA-256\$[0-9]{1,7}:[A-Za-z0-9+/]+=*\$[A-Za-z0-9+/]{43}=:[A-Za-z0-9+/]{43}=$')
        SELECT k.userid, k.verifier,
               CASE WHEN pg_catalog.octet_length(k.part) + 1 + pg_catalog.octet_length(db) <= 63
                    THEN k.part || '@' || db
                    ELSE k.part || '@' || pg_catalog.left(db, 53 - pg_catalog.octet_length(k.part)) || '~'
                         || pg_catalog.left(pg_catalog.md5(db), 8)
               END AS role_name
          FROM kept k
    LOOP
        SELECT a.oid INTO role_oid FROM pg_catalog.pg_roles a WHERE a.rolname = u.role_name;
        IF role_oid IS NULL THEN
            BEGIN
                EXECUTE pg_catalog.format('CREATE ROLE %I LOGIN INHERIT NOSUPERUSER NOCREATEDB NOCREATEROLE '
                                          'NOREPLICATION NOBYPASSRLS CONNECTION LIMIT 10 PASSWORD %L IN ROLE %I',
                                          u.role_name, u.verifier, grp);
                made := made + 1;
                CONTINUE;
            EXCEPTION WHEN duplicate_object OR unique_violation THEN
                SELECT a.oid INTO role_oid FROM pg_catalog.pg_roles a WHERE a.rolname = u.role_name;
            END;
        END IF;
        -- A role of this name that is left over (a data file of the same
        -- name dropped before) or was changed by hand is set right.
        -- (A superuser of that name would refuse the change: the role
        -- maker touches no superuser.)
        EXECUTE pg_catalog.format('ALTER ROLE %I LOGIN INHERIT NOCREATEDB NOCREATEROLE CONNECTION LIMIT 10 '
                                  'PASSWORD %L',
                                  u.role_name, u.verifier);
        FOR r IN SELECT g.rolname FROM pg_catalog.pg_auth_members m JOIN pg_catalog.pg_roles g ON g.oid = m.roleid
                  WHERE m.member = role_oid AND m.roleid <> grp_oid LOOP
            EXECUTE pg_catalog.format('REVOKE %I FROM %I', r.rolname, u.role_name);
        END LOOP;
        IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_auth_members m WHERE m.roleid = grp_oid AND m.member = role_oid) THEN
            EXECUTE pg_catalog.format('GRANT %I TO %I', grp, u.role_name);
        END IF;
    END LOOP;

    -- Every user's sessions end a transaction left open, and a statement
    -- run on, past a time: what the program's turns wait for is let go.
    -- (A session may set them otherwise for itself: the program's start
    -- and its every-minute upkeep on the server's computer end a session
    -- that stayed past them all the same.)
    FOR r IN SELECT a.rolname FROM pg_catalog.pg_auth_members m JOIN pg_catalog.pg_roles a ON a.oid = m.member
              WHERE m.roleid = grp_oid AND a.rolname ~ '^user[0-9]{1,9}@' AND NOT a.rolsuper
                AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_db_role_setting s
                                 WHERE s.setrole = a.oid AND s.setdatabase = 0
                                   AND s.setconfig @> ARRAY['idle_in_transaction_session_timeout=120s',
                                                            'statement_timeout=30min']) LOOP
        EXECUTE pg_catalog.format('ALTER ROLE %I SET idle_in_transaction_session_timeout = %L', r.rolname, '120s');
        EXECUTE pg_catalog.format('ALTER ROLE %I SET statement_timeout = %L', r.rolname, '30min');
    END LOOP;

    -- Members of the group that no row stands for any more (a deleted
    -- user, a password taken away) go.
    FOR r IN SELECT a.rolname FROM pg_catalog.pg_auth_members m JOIN pg_catalog.pg_roles a ON a.oid = m.member
              WHERE m.roleid = grp_oid
                AND NOT EXISTS (
                    SELECT 1 FROM ONLY public.users t JOIN ONLY public.user_verifiers v ON v.userid = t.userid
                     WHERE t.userid > 0
                       AND v.verifier ~ '^SCRAM-SHA-256\$[0-9]{1,7}:[A-Za-z0-9+/]+=*\$[A-Za-z0-9+/]{43}=:[A-Za-z0-9+/]{43}=$'
                       AND a.rolname = CASE WHEN pg_catalog.octet_length('user' || t.userid::text) + 1
                                                 + pg_catalog.octet_length(db) <= 63
                                            THEN 'user' || t.userid::text || '@' || db
                                            ELSE 'user' || t.userid::text || '@'
                                                 || pg_catalog.left(db, 53 - pg_catalog.octet_length('user' || t.userid::text))
                                                 || '~' || pg_catalog.left(pg_catalog.md5(db), 8)
                                       END) LOOP
        IF r.rolname ~ '^user[0-9]{1,9}@' THEN
            BEGIN
                EXECUTE pg_catalog.format('DROP ROLE %I', r.rolname);
            EXCEPTION WHEN dependent_objects_still_exist THEN
                -- still named in another database: it can no longer log in
                EXECUTE pg_catalog.format('ALTER ROLE %I NOLOGIN PASSWORD NULL', r.rolname);
                EXECUTE pg_catalog.format('REVOKE %I FROM %I', grp, r.rolname);
            END;
        ELSE
            EXECUTE pg_catalog.format('REVOKE %I FROM %I', grp, r.rolname);
        END IF;
    END LOOP;
    RETURN made;
END
$fn$;
