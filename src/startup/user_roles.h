// Program users and their server roles. Every row of `users` is also a login
// role on the data server, of its data file alone ("user<userid>@<data
// file>", see sql/200_roles.sql): the same user name in two data files is
// two users with two passwords. The program connects as that role after
// log-on, and the server's own authentication decides whether a typed
// password is right. `users.password` keeps no clear password: it holds the
// role's SCRAM-SHA-256 verifier, the same text PostgreSQL keeps in
// pg_authid, so the role can be made again on another server (after a
// restore) without anybody knowing the password.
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
// superuser) the program's own: its role functions installed when missing
// or other than this program's schema makes them (`reinstall`: always, as
// after a restore, whose file may bring functions of its own), passwords
// kept in the clear turned into their verifiers, and tarvo_adopt() run.
// Returns the roles made.
int adopt_as_superuser(Db& superuser, bool reinstall = false);

// The step of the listing and of the log-on that gives a data file's users
// their roles, without anybody retyping a password. A data file without
// this program's role functions (made before them, or with others) gets
// them through the server's superuser, which only this workstation
// reaches, or else is adopted by the functions it has; one with them was
// made the program's own when they came (at its making, its restore, the
// server's start) and is adopted again, through `lister` (the listing
// role's connection to it), only `always` (the listing; the log-on does it
// when a user's log-in is refused). Throws DbError when nothing can be
// done, and 55P03 when a table the adoption must hand over stays in use.
enum class Adoption { if_needed, always };
void give_data_file_roles(Db& lister, const ServerAccess& access, const QString& datafile,
                          Adoption adoption = Adoption::if_needed);

}  // namespace tarvo
