// The program's users: the rows of `users`, each kept in step with a login
// role of its data file alone on the data server (startup/user_roles.h). A
// user is added, renamed, given a new password and deleted together with
// the role, in one transaction on the logged-on user's connection: the data
// file's own role functions make the roles match the rows, so that a row
// never exists without its role and nothing of another data file is
// touched. Passwords are never kept in the clear: `users.password` and the
// role hold the same SCRAM verifier.
#pragma once

#include "core/db.h"
#include "core/master_pattern.h"

#include <QString>
#include <optional>
#include <vector>

namespace tarvo {
struct SharedState;
}

namespace tarvo::users {

using masters::ListEntry;
using masters::Refusal;

// Shown after "CONTACT KALMIR ON" in the notices of missing data.
QString support_telephone();

// The fields a refusal sends the focus back to.
namespace field {
inline const QString name = "name";
inline const QString password = "password";
inline const QString old_password = "old_password";
inline const QString new_password = "new_password";
inline const QString confirm = "confirm";
inline const QString choice = "choice";
}  // namespace field

namespace text {
inline const QString invalid_user_name = "INVALID USER NAME.";
inline const QString null_password = "NULL PASSWORD IS NOT ALLOWED.";
inline const QString confirm_again = "CONFIRM YOUR NEW PASSWORD AGAIN.";
inline const QString duplicate = "DUPLICATE USER NAME.";
inline const QString accept = "ACCEPT ?";
inline const QString not_accepted = "USER NAME NOT ACCEPTED. USE ALTERNATE NAME";
inline const QString super_list_only = "SUPER USER COMMAND. YOU ARE NOT ALLOWED TO VIEW USER DETAILS.";
inline const QString super_rename_only = "SUPER USER COMMAND. YOU ARE NOT ALLOWED TO RENAME THE SUPER USER.";
inline const QString super_users_only = "SUPER USER COMMAND. YOU ARE NOT ALLOWED TO CHANGE OTHER USERS.";
inline const QString invalid_selection = "INVALID SELECTION.";
inline const QString invalid_old_password = "INVALID OLD PASSWORD.";
inline const QString invalid_password = "INVALID PASSWORD.";
inline const QString old_password_wrong = "INVALID OLD PASSWORD. PERMISSION TO CHANGE PASSWORD IS DENIED.";
inline const QString changes_incomplete = "CHANGES INCOMPLETE. TRY AGAIN";
inline const QString changed = "SUCCESSFULLY CHANGED.";
// A user added, by the name kept (lower case).
inline QString added(const QString& name)
{
    return "USER " + name + " ADDED.";
}
inline const QString super_not_deleted = "SUPER USER CAN ONLY BE MODIFIED. THIS ACCOUNT CAN NOT BE DELETED.";
inline const QString in_day_book =
    "THIS USER NAME HAS BEEN RECORDED IN DAY BOOK  AND HENCE CANNOT BE DELETED. ";
inline const QString in_purchases =
    "THIS USER NAME HAS BEEN RECORDED IN PURCHASES AND HENCE CANNOT BE DELETED. ";
inline const QString in_bookings =
    "THIS USER NAME HAS BEEN RECORDED IN BOOKINGS AND HENCE CANNOT BE DELETED. ";
inline const QString not_deleted = "USER NOT DELETED";
inline const QString deleted = "SUCCESSFULLY DELETED.";
inline const QString no_users = "NO USERS CREATED.";

inline const QString title_invalid_data_add = "TARVO : INVALID DATA.";
inline const QString title_invalid_data = "TARVO : INVALID DATA";
inline const QString title_regret = "TARVO : REGRET";
inline const QString title_duplicate = "TARVO : DUPLICATE DATA";
inline const QString title_confirmation = "TARVO : CONFIRMATION";
inline const QString title_permission_add = "TARVO : PERMISSION DENIED.";
inline const QString title_permission = "TARVO : PERMISSION DENIED";
inline const QString title_critical = "TARVO : CRITICAL ERROR";
inline const QString title_invalid_operation = "TARVO : INVALID OPERATION.";
inline const QString title_missing = "TARVO : DATA MISSING";
// A change that waited its time for a lock held elsewhere: the text names
// who holds the data file busy (core/lock_holders.h).
inline const QString title_network = "TARVO : NETWORK MESSAGES";

QString user_not_traced();       // "UNABLE TO TRACE USER RECORD. …"
QString user_data_not_traced();  // "DATA NOT TRACED. …" (delete)
QString required_not_traced();   // "REQUIRED DATA NOT TRACED. …" (choosing a user)
}  // namespace text

constexpr int super_user_id = 1;

// ---- Adding ----

// The tests of SAVE on "User - Add New" that need no transaction (empty
// name, empty password, confirmation, the name already a user).
std::optional<Refusal> check_new_user(Db& db, const QString& name, const QString& password,
                                      const QString& confirm);

struct UserChange {
    bool ok = false;
    bool failed = false;             // the data file or the server refused the change
    std::optional<Refusal> refusal;  // when not ok: what to tell
    int userid = 0;
    QString user1;     // as stored
    QString verifier;  // as stored
};

// Adds the user (highest `userid` plus one) and the login role, in one
// transaction on `db` (a connection of the data file's users). A name
// taken meanwhile is refused as a duplicate; a name that is no plain
// identifier, or any failure of the role, as "USER NAME NOT ACCEPTED. USE
// ALTERNATE NAME". A user of the same name in another data file is another
// user.
UserChange add_user(Db& db, const QString& name, const QString& password);

// ---- Listing and choosing ----

// Every user by name (names only: passwords are kept as verifiers).
std::vector<ListEntry> all_users(Db& db);
std::optional<QString> user_name_of(Db& db, int userid);

// ---- Changing ----

// The tests of SAVE on "User - Modify" before the question.
std::optional<Refusal> check_user_change(std::optional<int> chosen, const QString& name,
                                         const QString& old_password, const QString& new_password,
                                         const QString& confirm);

// Renames the user and gives the new password, in one transaction on `db`:
// the row, and the password of the user's role (which follows the row's
// id, so a new name leaves it, and every other data file, alone). The old
// password must match (tried on the server); a user other than the super
// user (`acting_userid`) changes only himself, and never renames the super
// user.
UserChange change_user(Db& db, int userid, int acting_userid, const QString& name,
                       const QString& old_password, const QString& new_password);

// Carries a change of the logged-on user or of the super user into the
// shared state (name, the stored verifier the lock and the supervisor form
// check against, and `new_password`, as typed, for the session's dumps).
void take_change_into_session(SharedState& state, const UserChange& change, const QString& new_password);

// ---- Supervisor password ----

// Does the typed text unlock? `unlock_password` holds a verifier made at
// log-on of the logged-on user's own password (the super user's session,
// or any session while the workstation is locked); letter case and blanks
// count.
bool unlock_accepted(const QString& unlock_password, const QString& typed);
// The supervisor password: against `unlock_password` when the session
// holds one, else tried on the server as the super user's role (no
// session reads another user's verifier).
bool unlock_accepted(const SharedState& state, const QString& typed);
// Does `password` log user `userid` on to the data file `connection` names?
bool password_opens(const ConnParams& connection, int userid, const QString& password);

// ---- Deleting ----

struct UserDeletion {
    bool ok = false;
    bool failed = false;  // the data file or the server refused the delete
    std::optional<Refusal> refusal;
};

// Deletes a user who has written nothing (no day-book, stock-in or bill
// row) and drops the role, in one transaction on `db`. The user's
// `protect` rows stay.
UserDeletion delete_user(Db& db, int userid);

}  // namespace tarvo::users
