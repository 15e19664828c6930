// What the parts of a data file's making share among themselves
// (datafile.cpp, data_file_code.cpp, data_file_roles.cpp,
// data_file_securing.cpp, data_file_restore.cpp). Callers outside core use
// datafile.h.
#pragma once

#include "db.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace tarvo::data_file_parts {

// Runs `body` in the caller's open transaction, or in one of its own that
// nothing of a failure outlives.
void in_a_transaction(Db& db, const std::function<void()>& body);

// ---- The schema files and the server-side code (data_file_code.cpp) ----

// The role maker's text, under sql/.
inline constexpr const char* role_maker_file = "server/role_maker.sql";
// The text of a schema file by its path under sql/; throws DbError
// ("58030") for a file the program does not hold.
QString read_resource(const QString& name);
// The views the code files make (the program's own views), by name.
const QStringList& program_view_names();
// Runs the code files and records what the data file now holds.
void install_code(Db& db);
// Does the data file hold this program's code, installed by its owner
// (the connected role), and nothing besides?
bool code_current(Db& db);
// Is the data file's role maker the program's own, given as it should be?
bool role_maker_current(Db& db);
// Are the server's advisory-lock functions in the data file its owner's
// alone, those of a transaction (its definer functions take the program's
// turns with them), and no other role's?
bool advisory_locks_kept(Db& o);
// Drops every part of the data file that is code, whoever made it; keeps
// the shop's data (types, domains, sequences, views, materialized views,
// schemas, columns, rows).
void drop_code(Db& o, bool keep_role_maker);
// What drop_code removes, each as the catalog describes it, in order.
QStringList code_to_remove(Db& o, bool keep_role_maker);
// Throws UpgradeStopped, naming them, where anything of the shop's data
// would go with what drop_code removes, or where it would take a function
// out of an extension the owner may not change; nothing is changed.
void keep_shop_data_from_drop_code(Db& o, bool keep_role_maker);
// The catalog's code digest kept as the comment on the owner's role.
void record_code_digest(Db& su, const QString& database, const QString& digest);
// A name read from the catalog, whatever it holds, quoted for a
// statement's text.
QString pg_quote_name(const QString& name);

// ---- Roles (data_file_roles.cpp) ----

// The server-wide roles every data file relies on.
inline constexpr const char* network_role = "tarvo_network";
inline constexpr const char* listing_role = "tarvo_listing";
inline constexpr const char* roles_role = "tarvo_roles";

// A server-wide role's name as it is, a data file's role quoted
// (quote_data_file_role).
QString quoted_role(const QString& name);

struct RoleAttributes {
    bool login = false;
    bool inherit = true;
    bool createrole = false;
    QString text() const
    {
        return QString(login ? " LOGIN" : " NOLOGIN") + (inherit ? " INHERIT" : " NOINHERIT") +
               (createrole ? " CREATEROLE" : " NOCREATEROLE") +
               " NOSUPERUSER NOCREATEDB NOREPLICATION NOBYPASSRLS";
    }
};

void keep_role(Db& su, const QString& name, const RoleAttributes& want, const QStringList& members_of);
void keep_without_members(Db& su, const QString& role);
void set_role_password(Db& su, const QString& role, const QString& password);
void take_turn_with_other_set_ups(Db& su);
void clear_database_settings(Db& su, const QString& database);

// ---- Securing (data_file_securing.cpp) ----

void take_over(Db& su, const QString& database, const QString& owner_secret);
void grant_rights(Db& o, const QString& owner, const QString& group);

}  // namespace tarvo::data_file_parts
