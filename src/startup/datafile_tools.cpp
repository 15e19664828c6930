#include "datafile_tools.h"

#include "core/db.h"
#include "core/program_log.h"
#include "user_roles.h"

namespace tarvo {

namespace {

// A name reaches the tools only when it is a plain identifier: the tools
// would read a name holding "=" as a whole connection string.
ToolResult refused_name(const QString& name)
{
    ToolResult r;
    r.exit_code = -1;
    r.output = "Not an acceptable data file name: " + name;
    return r;
}

}  // namespace

ToolResult drop_data_file(const ServerAccess& access, const QString& name)
{
    if (!is_safe_identifier(name))
        return refused_name(name);
    ToolResult r = run_pg_client("dropdb", access.as_program(access.maintenance_db), {"-e", name});
    if (!r.ok())
        return r;
    // Its users go with it: a data file restored later under the same name
    // makes them anew from its own rows.
    try {
        Db maintenance = Db::open(access.as_program(access.maintenance_db));
        drop_data_file_roles(maintenance, name);
    } catch (const DbError& e) {
        log_passed_over("dropping a data file's roles", e);
    }
    return r;
}

ToolResult compact_and_reindex(const ServerAccess& access, const QString& name)
{
    if (!is_safe_identifier(name))
        return refused_name(name);
    // As the data file's owner: the server's superuser works inside no data
    // file. The server's own catalogs are left to the server's autovacuum.
    const ConnParams owner = access.as_owner(name);
    ToolResult vacuum = run_pg_client("vacuumdb", owner, {"-z", "-e"});
    if (!vacuum.ok())
        return vacuum;
    // The data file's own tables only: the system catalogs include the
    // server's role catalog, shared by every data file, and reindexing it
    // would lock out every workstation's log-on meanwhile.
    ToolResult reindex = run_pg_client("reindexdb", owner, {"-e", "-S", "public"});
    reindex.output = vacuum.output + reindex.output;
    return reindex;
}

BlankFileOutcome create_blank_data_file(const ServerAccess& access, const QString& name,
                                        const QString& super_password, QString* detail)
{
    if (name.startsWith("edb") || !is_safe_identifier(name))
        return BlankFileOutcome::bad_name;
    Db maintenance;
    try {
        maintenance = Db::open(access.as_program(access.maintenance_db));
    } catch (const DbError& passed) {
        log_passed_over("reaching the server's superuser for a blank data file", passed);
        // Only the server's own workstation reaches its superuser, and the
        // listing role makes no database.
        return BlankFileOutcome::not_here;
    }
    bool made = false;
    try {
        maintenance.run_sql("create database " + quote_identifier(name) + " template " + quote_identifier("edbret"));
        made = true;
        Securing how;
        how.super_verifier = make_verifier(normalized_password(super_password));
        make_data_file_own(access, name, how);
    } catch (const DbError& e) {
        if (made) {
            try {
                maintenance.run_sql("drop database if exists " + quote_identifier(name) + " with (force)");
            } catch (const DbError& dropping) {
                log_passed_over("dropping a data file not made whole", dropping);
            }
        }
        if (detail)
            *detail = e.message();
        return BlankFileOutcome::failed;
    }
    return BlankFileOutcome::created;
}

}  // namespace tarvo
