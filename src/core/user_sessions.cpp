#include "user_sessions.h"

#include "lock_holders.h"
#include "program_log.h"

namespace tarvo {

void lock_user_for_release(Db& tx, int userid)
{
    tx.scalar("select public.tarvo_lock_user_for_release(?)", {userid});
}

void wait_for_release_of(Db& db, int userid)
{
    // Outside a transaction the shared lock ends with the statement.
    try {
        db.scalar("select public.tarvo_wait_for_release(?)", {userid});
    } catch (const DbError& e) {
        if (!lock_timed_out(e.sqlstate()))
            throw;
        QString who;
        try {
            who = busy_text(turn_holders(db, user_session_lock_class, userid));
        } catch (const DbError& passed) {
            if (passed.connection_lost())
                throw;
            log_passed_over("reading who holds a user's release", passed);
        }
        throw ReleaseHolds(e.sqlstate(), who.isEmpty() ? e.message() : who);
    }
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
