-- Each connection's mark of its last transaction that wrote (core/db.cpp):
-- a COMMIT whose answer was lost is asked after by the mark it wrote, which
-- stands in the data file exactly when the transaction does. A
-- transaction's id is no such mark: a server that stopped before the
-- transaction reached its disk hands the same id out again. A role writes
-- its own rows alone, through `tarvo_mark_commit` (sql/code).
CREATE TABLE commit_marks (
    holder  text NOT NULL,
    conn    uuid NOT NULL,
    mark    uuid NOT NULL,
    made    timestamp with time zone NOT NULL,
    PRIMARY KEY (holder, conn)
);
