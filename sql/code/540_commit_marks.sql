-- The mark of the running transaction, written for the connection `p_conn`
-- of the role that logged on (sql/540_commit_marks.sql); true. Keyed by the
-- role, so no role can write, or lock, another's marks. In PL/pgSQL, whose
-- statements are planned once a session.
CREATE FUNCTION tarvo_mark_commit(p_conn uuid, p_mark uuid) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $fn$
BEGIN
    INSERT INTO public.commit_marks AS c (holder, conn, mark, made)
    VALUES (session_user::text, p_conn, p_mark, pg_catalog.now())
    ON CONFLICT (holder, conn) DO UPDATE SET mark = excluded.mark, made = excluded.made;
    RETURN true;
END
$fn$;

-- Whether the transaction that wrote the mark `p_mark` for the connection
-- `p_conn` of the role that logged on stands.
CREATE FUNCTION tarvo_commit_marked(p_conn uuid, p_mark uuid) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $fn$
BEGIN
    RETURN EXISTS (SELECT 1 FROM public.commit_marks c
                   WHERE c.holder = session_user::text AND c.conn = p_conn AND c.mark = p_mark);
END
$fn$;
