#include "datafile_tools.h"

#include "core/db.h"
#include "user_roles.h"

namespace tarvo {

namespace {

QStringList connection_args(const ServerAccess& access)
{
    return {"-h", access.host, "-p", QString::number(access.port), "-U", access.program_role, "-w"};
}

// A name reaches the tools only when it is a plain identifier: the tools
// would read a name holding "=" as a whole connection string.
ToolResult refused_name(const QString& name)
{
    ToolResult r;
    r.exit_code = -1;
    r.output = "Not an acceptable data file name: " + name;
    return r;
}

// The data file's own roles: the users, their group and the owner, read
// from the server's catalog alone.
QStringList roles_of_data_file(const ServerAccess& access, const QString& name)
{
    QStringList roles;
    const QString group = data_file_role_name("users", name);
    try {
        Db db = Db::open(access.as_program(access.maintenance_db));
        for (const QVariantMap& r : db.rows(
                 "select u.rolname::text as name from pg_catalog.pg_auth_members m "
                 "join pg_catalog.pg_roles g on g.oid = m.roleid "
                 "join pg_catalog.pg_roles u on u.oid = m.member where g.rolname = ?",
                 {group}))
            roles << r.value("name").toString();
    } catch (const DbError&) {
        // a data file without roles of its own leaves none behind
    }
    roles << group << data_file_role_name("owner", name);
    return roles;
}

}  // namespace

ToolResult drop_data_file(const ServerAccess& access, const QString& name)
{
    if (!is_safe_identifier(name))
        return refused_name(name);
    const QStringList roles = roles_of_data_file(access, name);
    ToolResult r = run_pg_tool("dropdb", connection_args(access) + QStringList{"-e", name}, false,
                               access.program_password);
    if (!r.ok())
        return r;
    // Its users go with it: a data file restored later under the same name
    // makes them anew from its own rows.
    try {
        Db maintenance = Db::open(access.as_program(access.maintenance_db));
        for (const QString& role : roles) {
            try {
                maintenance.run_sql("drop role if exists " + quote_data_file_role(role));
            } catch (const DbError&) {
                // still named elsewhere: left, without the data file it served
            }
        }
    } catch (const DbError&) {
    }
    return r;
}

ToolResult compact_and_reindex(const ServerAccess& access, const QString& name)
{
    if (!is_safe_identifier(name))
        return refused_name(name);
    ToolResult vacuum = run_pg_tool("vacuumdb", connection_args(access) + QStringList{"-z", "-e", "-d", name},
                                    false, access.program_password);
    if (!vacuum.ok())
        return vacuum;
    // The data file's own tables only: the system catalogs include the
    // server's role catalog, shared by every data file, and reindexing it
    // would lock out every workstation's log-on meanwhile.
    ToolResult reindex = run_pg_tool("reindexdb", connection_args(access) + QStringList{"-e", "-S", "public", "-d", name},
                                     false, access.program_password);
    reindex.output = vacuum.output + reindex.output;
    return reindex;
}

BlankFileOutcome create_blank_data_file(const ServerAccess& access, const QString& name, QString* detail)
{
    if (name.startsWith("edb") || !is_safe_identifier(name))
        return BlankFileOutcome::bad_name;
    try {
        // As the listing role, which may create databases on any
        // workstation; the copy is then made the program's own.
        Db maintenance = Db::open(access.as_admin(access.maintenance_db));
        maintenance.run_sql("create database " + quote_identifier(name) + " template " +
                            quote_identifier("edbret"));
        Db made = Db::open(access.as_admin(name));
        give_data_file_roles(made, access, name);
    } catch (const DbError& e) {
        if (detail)
            *detail = e.message();
        return BlankFileOutcome::failed;
    }
    return BlankFileOutcome::created;
}

}  // namespace tarvo
