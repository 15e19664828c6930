// The per-user permission rows of `protect` as the permissions screen shows
// and changes them: the user's rows brought in step with the main window's
// menus (the same refresh the main window runs at log-on), one row per menu
// in layout order, and ALLOW / DENY stored row by row or for all at once.
#pragma once

#include "core/db.h"
#include "core/master_pattern.h"

#include <QString>
#include <optional>
#include <vector>

namespace tarvo::users {

namespace permission_text {
inline const QString no_users = "NO USERS FOUND. ADD USER BEFORE ASSIGNING PERMISSIONS.";
inline const QString title_no_users = "TARVO ";
inline const QString allow_all = "THIS WILL ALLOW ALL PERMISSIONS FOR SELECTED USER. PROCEED";
inline const QString deny_all = "THIS WILL REMOVE ALL PERMISSIONS FOR SELECTED USER. PROCEED";
inline const QString granted = "PERMISSIONS GRANTED.";
inline const QString removed = "PERMISSIONS REMOVED.";
inline const QString allow = "ALLOW";
inline const QString deny = "DENY";
}  // namespace permission_text

constexpr int permit_allow = -1;
constexpr int permit_deny = 0;

// The word the grid shows for a stored `permit`.
QString permit_word(int permit);

// The users whose permissions can be set: everybody but the super user,
// who passes every permission test.
std::vector<masters::ListEntry> permission_users(Db& db);

struct PermissionRow {
    long long code = 0;  // `protect.code`
    QString mnu_name;
    QString caption;
    int level = 0;  // the column the caption stands in: 0 on the menu bar, 1 to 3 below
    int permit = 0;
};

// Get Details: refreshes the user's rows from the menu table (a menu
// without a row gets one that denies it) and returns them in layout order.
// Throws DbError.
std::vector<PermissionRow> permission_rows(Db& db, int userid);

// Stores `permit` in the user's row `code` and returns what the row holds
// afterwards: the new value, or the old one when the update failed (a row
// held by another workstation, a refused write). Nothing when the row
// cannot be read at all (it is gone, the connection is lost).
std::optional<int> set_permission(Db& db, int userid, long long code, int permit);

// "Allow All" and "Deny All": every row of the user allowed, or every row
// deleted (the next Get Details makes them again, denying). Throws DbError.
void allow_all(Db& db, int userid);
void deny_all(Db& db, int userid);

}  // namespace tarvo::users
