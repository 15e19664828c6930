// Program users and their server roles. Every row of `users` is also a login
// role on the data server with the same name; the program connects as that
// role after log-on, and the server's own authentication decides whether a
// typed password is right. `users.password` keeps no clear password: it
// holds the role's SCRAM-SHA-256 verifier, the same text PostgreSQL keeps in
// pg_authid, so the role can be made again on another server (after a
// restore) without anybody knowing the password.
#pragma once

#include "core/datafile.h"
#include "core/db.h"

#include <QString>

namespace tarvo {

// The role name of a user: the name trimmed and in lower case, or an empty
// text when that is not an acceptable identifier (blanks, capitals that do
// not fold, punctuation).
QString role_name_of(const QString& user1);

// Names and passwords are kept trimmed and in lower case.
QString normalized_user_name(const QString& typed);
QString normalized_password(const QString& typed);

// A SCRAM-SHA-256 verifier ("SCRAM-SHA-256$<iterations>:<salt>$<StoredKey>:<ServerKey>").
bool is_verifier(const QString& stored);
QString make_verifier(const QString& password, int iterations = 4096);
// Does `password` match what `users.password` holds? A verifier is checked
// as the server would; a clear text (data files of older releases) is
// compared exactly. A null or empty stored value matches nothing.
bool password_matches(const QString& stored, const QString& password);

bool role_exists(Db& db, const QString& role);

// Creates the login role of `user1` (no superuser, create-database or
// create-role rights; a member of the group role) with the verifier
// `verifier`. Throws DbError (SQLSTATE 22023) when the name is not
// acceptable or the stored value is not a verifier, and the server's error
// when the role cannot be made (it exists, for example).
void create_login_role(Db& admin, const QString& user1, const QString& verifier);
// Gives the role a new verifier (a changed password).
void set_login_role_verifier(Db& admin, const QString& user1, const QString& verifier);
void drop_login_role(Db& admin, const QString& user1);

enum class RoleOutcome { created, existed, not_acceptable, no_password };
// Makes sure the role of one user exists and is a member of the group role.
// An existing role keeps its password.
RoleOutcome ensure_user_role(Db& admin, const QString& user1, const QString& verifier);

// The server's administrative role (`SYSTEM`): a superuser that logs in with
// `password`. Its name may hold capitals; it is made only when missing.
void ensure_admin_role(Db& superuser, const QString& role, const QString& password);

// For every user of the data file `admin` is connected to (but user 0):
// turns a clear password left by an older release into its verifier, and
// makes the user's role when the server lacks it. Each user is handled on
// its own: a failure is passed over and the next user is taken. Returns the
// number of roles created.
int give_users_roles(Db& admin);

}  // namespace tarvo
