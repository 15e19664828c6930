#include "user_sessions.h"

namespace tarvo {

void lock_user_for_release(Db& tx, int userid)
{
    tx.scalar("select pg_catalog.pg_advisory_xact_lock(?, ?)", {user_session_lock_class, userid});
}

void wait_for_release_of(Db& db, int userid)
{
    // Outside a transaction the shared lock ends with the statement.
    db.scalar("select pg_catalog.pg_advisory_xact_lock_shared(?, ?)", {user_session_lock_class, userid});
}

void record_release_of(Db& tx, int userid)
{
    // By the data file's own function, by the clock's time, not the
    // transaction's start: later than the start of every session the
    // release saw gone.
    tx.scalar("select public.tarvo_record_release(?)", {userid});
}

bool marks_released_since(Db& db, int userid, const QString& since)
{
    if (since.isEmpty())
        return false;
    return db.scalar("select 1 from released_marks where userid = ? and released_at > ?::timestamptz",
                     {userid, since})
        .isValid();
}

}  // namespace tarvo
