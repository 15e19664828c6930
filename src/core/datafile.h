// A data file is one database per company and financial year. This makes a
// complete, empty one from the schema files under sql/ (built into the
// program), and fills its `super` row.
#pragma once

#include "db.h"

#include <QDate>
#include <QString>
#include <functional>

namespace tarvo {

struct DataFileInfo {
    QString co_name;
    QDate dt1;  // financial year
    QDate dt2;
    int package1 = 2;  // 2, 22 or 222: the tax regime
};

// Runs the schema files, in order of their names, on an empty database.
void apply_schema(Db& db);
// A digest of the schema files: a template built from one schema is reused
// only while the files are unchanged.
QString schema_fingerprint();
// Creates database `name` through `admin` (a superuser connection to a
// maintenance database), applies the schema and writes the `super` row.
// `fill`, when given, then writes the data file's rows through the new
// file's own connection, inside the same transaction, before the users get
// their roles (so users it writes get theirs). The name must be a safe
// identifier. On any failure the database is dropped: nobody sees a
// half-made data file.
void create_data_file(Db& admin, const QString& name, const DataFileInfo& info,
                      const std::function<void(Db&)>& fill = {});
// Drops the databases that create_data_file began and never finished (its
// program was killed or lost its connection): empty, marked, and reached by
// nobody. One still being made, or one `admin` may not drop, stays. Returns
// how many were dropped.
int drop_unfinished_data_files(Db& admin);
// Writes the `super` row's company, year and package on an existing data file.
void set_data_file_info(Db& db, const DataFileInfo& info);

// The server roles of a data file (sql/200_roles.sql): every program user
// is a login role of this data file alone, a member of the data file's
// group role, which owns the tables; only the group and the role that lists
// data files may connect. The functions that make the roles live in the
// data file and run with the rights of the superuser who installed them.

// The data file's group role, as the data file `db` is connected to names it.
QString data_file_group_role(Db& db);
// A role name the data file's functions made ("users@shop0910",
// "user2@shop0910"), in double quotes for a statement's text; throws
// DbError("22023") for any other text.
QString quote_data_file_role(const QString& role);
// Installs (or replaces) the role functions on the data file `superuser` is
// connected to as a superuser, and marks them with the schema's digest.
void install_role_functions(Db& superuser);
enum class RoleFunctions { missing, outdated, current };
// Are the data file's role functions there, and of this program's schema?
RoleFunctions role_functions_state(Db& db);
// Makes the data file the program's own (tarvo_adopt): the group owns the
// tables, only the group and the listing role connect, the users have
// their roles. Changes only what is not in place; a table in use elsewhere
// is waited for two seconds at most (DbError 55P03). Returns the number of
// user roles made.
int adopt_data_file(Db& db);
// The users' roles made to match `users` (tarvo_sync_users), on any
// connection of the data file's users. Returns the number of roles made.
int sync_user_roles(Db& db);

// SQLSTATE of a change refused because it would take a batch's units in
// stock (`inventory.a_sqty`) below zero: check_violation. Not transient: a
// second try cannot succeed, the saving screen reports it.
inline constexpr const char* sqlstate_stock_below_zero = "23514";

}  // namespace tarvo
