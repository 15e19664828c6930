// A data file is one database per company and financial year. This makes a
// complete, empty one from the schema files under sql/ (built into the
// program), and fills its `super` row.
#pragma once

#include "db.h"

#include <QDate>
#include <QString>
#include <QStringList>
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

// The text of one of the program's schema files (`sql/`), by its name.
QString schema_file_text(const QString& name);
// A digest of the schema files: a template built from one schema is reused
// only while the files are unchanged.
QString schema_fingerprint();
// Creates database `name` through `admin` (a superuser connection to a
// maintenance database), applies the schema and writes the `super` row.
// `fill`, when given, then writes the data file's rows through the new
// file's own superuser connection, inside the same transaction, before the
// file is made the program's own (so users it writes get their roles). The name must be a safe
// identifier. On any failure the database is dropped: nobody sees a
// half-made data file.
void create_data_file(Db& admin, const QString& name, const DataFileInfo& info,
                      const std::function<void(Db&)>& fill = {});
// Drops the databases that create_data_file began and never finished (its
// program was killed or lost its connection): empty, marked, and left by its
// maker. One whose maker is still connected (it may finish at any moment),
// one another session is in, or one `admin` may not drop, stays. Returns how
// many were dropped.
int drop_unfinished_data_files(Db& admin);
// Writes the `super` row's company, year and package on an existing data file.
void set_data_file_info(Db& db, const DataFileInfo& info);

// The server roles of a data file (sql/200_roles.sql): the owner role, which
// owns every object and logs on nowhere; the group of its users, which
// reads and writes rows and runs the program's functions; a login role per
// program user, a member of the group. Only the group and the role that
// lists data files may connect.

// "<part>@<data file>", cut to the server's 63 bytes as the data file's own
// tarvo_role_name() cuts it: for code that must not call the data file's
// functions (the server's superuser).
QString data_file_role_name(const QString& part, const QString& database);
// The data file's group role, as the data file `db` is connected to names it.
QString data_file_group_role(Db& db);
// A role name of a data file ("users@shop0910", "user2@shop0910",
// "owner@shop0910"), in double quotes for a statement's text; throws
// DbError("22023") for any other text.
QString quote_data_file_role(const QString& role);
enum class RoleFunctions { missing, outdated, current };
// Are the data file's role functions there, and of this program's schema?
// Reads only the catalog.
RoleFunctions role_functions_state(Db& db);

// How a data file is made the program's own.
struct Securing {
    // Turns a password a data file kept in the clear into its verifier;
    // without it such a password is dropped (its user then has none).
    std::function<QString(const QString&)> make_verifier;
    // Installs the role functions even when they look current (after a
    // restore, whose file may bring functions of its own).
    bool reinstall = false;
};

// Makes the data file `superuser` is connected to (as the server's
// superuser) the program's own, in one transaction, running nothing a user
// of any data file can write (the search path is the catalog's alone; the
// data file's functions are called only once they are the owner's):
// - the roles: the owner, the group (a member of `tarvo_network` alone),
//   `tarvo_roles`, `tarvo_listing`, each with fixed attributes;
// - the database: the server's superuser's, connected to by the group and
//   the listing role alone;
// - what nobody of the program made goes: every function, type, operator
//   and other object of a role other than the owners (a user's, the
//   group's of an older data file, the listing role's), and with them what
//   uses them; rules and row policies on the tables;
// - the role functions installed when missing or not this program's;
// - every table, view, sequence and function the owner's (the function
//   that makes roles `tarvo_roles`'); the rights cut to what the program's
//   statements need (see sql/200_roles.sql);
// - the verifiers kept in `users.password` by an older data file moved to
//   `user_verifiers`; the users' roles made; the log-on's schema upgrade
//   run as the owner.
// A table in use elsewhere is waited for two seconds at most (DbError
// 55P03). Returns the number of user roles made.
int secure_data_file(Db& superuser, const Securing& how = {});
// The owner and group roles of data file `database`, made before the data
// file (a restore writes it as its owner).
void make_data_file_roles(Db& superuser, const QString& database);
// The users' roles made to match `users` (tarvo_sync_users), on any
// connection of the data file's users or the listing role. Returns the
// number of roles made.
int sync_user_roles(Db& db);
// Writes `table` past its user triggers (the super user's, or the server's
// superuser's): off, then `body`, then on again, in the caller's transaction.
void with_user_triggers_off(Db& db, const QStringList& tables, const std::function<void()>& body);

// SQLSTATE of a change refused because it would take a batch's units in
// stock (`inventory.a_sqty`) below zero: check_violation. Not transient: a
// second try cannot succeed, the saving screen reports it.
inline constexpr const char* sqlstate_stock_below_zero = "23514";

}  // namespace tarvo
