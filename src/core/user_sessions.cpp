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

}  // namespace tarvo
