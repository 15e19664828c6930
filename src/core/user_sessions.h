// A user's marks on saved documents and his log-on meet at one lock per
// user. "Release Locked Data" holds it while it finds the user without a
// session and frees his marks; a log-on takes it once its session stands.
// So a release either sees the user's session, or ends before his work
// begins: it never frees a mark under a user at work.
#pragma once

#include "db.h"

namespace tarvo {

// The advisory-lock class of the users' sessions; the second key is the
// user id.
inline constexpr int user_session_lock_class = 7404;

// Inside the release's transaction, before it reads the sessions: the
// user's lock, held until the transaction ends (the data file's function,
// for a user allowed to release).
void lock_user_for_release(Db& tx, int userid);

// A log-on's wait for a release that timed out (55P03): the message names
// who holds the user's lock ("THE DATA FILE IS BUSY: ADMIN AT COUNTER1
// HOLDS IT. …"), or is the server's when nobody holds it any more.
struct ReleaseHolds : DbError {
    using DbError::DbError;
};

// On a new log-on connection of the user himself, outside a transaction:
// waits while a release of the user's marks runs (at most the connection's
// lock timeout, then ReleaseHolds).
void wait_for_release_of(Db& db, int userid);

// Inside the release's transaction, once it freed marks of the user: when
// it did so (`released_marks`), for the user's program that comes back.
void record_release_of(Db& tx, int userid);

// Did a release free the user's marks after `since` (a session's start, by
// the server's clock)? False when `since` is empty.
bool marks_released_since(Db& db, int userid, const QString& since);

}  // namespace tarvo
