// Program users and their server roles. Every row of `users` is also a login
// role on the data server, of its data file alone ("user<userid>@<data
// file>", see sql/200_roles.sql): the same user name in two data files is
// two users with two passwords. The program connects as that role after
// log-on, and the server's own authentication decides whether a typed
// password is right. The data file keeps no clear password: `user_verifiers`
// (which only the data file's owner reads) holds each role's SCRAM-SHA-256
// verifier, the same text PostgreSQL keeps in pg_authid, so the role can
// be made again on another server (after a restore) without anybody
// knowing the password.
#pragma once

#include "core/datafile.h"
#include "core/db.h"
#include "server_place.h"

#include <QString>

namespace tarvo {

// Can `user1` be a user's name? The name trimmed and in lower case must be
// a plain identifier (no blanks, no punctuation), as every name the
// program hands on is.
bool acceptable_user_name(const QString& user1);

// Names and passwords are kept trimmed and in lower case.
QString normalized_user_name(const QString& typed);
QString normalized_password(const QString& typed);

// A SCRAM-SHA-256 verifier ("SCRAM-SHA-256$<iterations>:<salt>$<StoredKey>:<ServerKey>").
bool is_verifier(const QString& stored);
QString make_verifier(const QString& password, int iterations = 4096);
// Does `password` match what `users.password` holds? A verifier is checked
// as the server would; a clear text (a data file whose passwords were kept
// so) is compared exactly. A null or empty stored value matches nothing.
bool password_matches(const QString& stored, const QString& password);

bool role_exists(Db& db, const QString& role);
// The login role of user `userid` of the data file `db` is connected to.
QString user_role_of(Db& db, int userid);

// The role that lists and creates data files (`SYSTEM`), on the server
// `superuser` is connected to: a login role with `password` when missing,
// and in any case no superuser and no right but creating databases, a
// member of `tarvo_listing` (which reads the list) and so of
// `tarvo_network` (which may log in from other workstations). Its name may
// hold capitals.
void prepare_listing_role(Db& superuser, const QString& role, const QString& password);

// Makes the data file `superuser` is connected to (as the server's
// superuser, on this workstation) the program's own (secure_data_file):
// refused for a database that is not a data file of the program; passwords
// an older data file kept in the clear become their verifiers; `reinstall`
// installs the role functions even when they look current (after a
// restore, whose file may bring functions of its own). Returns the roles
// made.
int adopt_as_superuser(Db& superuser, bool reinstall = false);

// The step of the listing and of the log-on for a data file without this
// program's role functions (made before them, or copied from the blank
// data file and not yet made its own): it is made the program's own
// through the server's superuser, which only this workstation reaches.
// Throws DbError when that cannot be done; nothing is done for a data file
// that has them (it was made the program's own when they came: at its
// making, its restore, the server's start).
void give_data_file_roles(Db& lister, const ServerAccess& access, const QString& datafile);

}  // namespace tarvo
