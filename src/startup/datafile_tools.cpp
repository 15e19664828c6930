#include "datafile_tools.h"

#include "core/db.h"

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

}  // namespace

ToolResult drop_data_file(const ServerAccess& access, const QString& name)
{
    if (!is_safe_identifier(name))
        return refused_name(name);
    return run_pg_tool("dropdb", connection_args(access) + QStringList{"-e", name}, false,
                       access.program_password);
}

ToolResult compact_and_reindex(const ServerAccess& access, const QString& name)
{
    if (!is_safe_identifier(name))
        return refused_name(name);
    ToolResult vacuum = run_pg_tool("vacuumdb", connection_args(access) + QStringList{"-z", "-e", "-d", name},
                                    false, access.program_password);
    if (!vacuum.ok())
        return vacuum;
    ToolResult reindex = run_pg_tool("reindexdb", connection_args(access) + QStringList{"-e", "-d", name},
                                     false, access.program_password);
    reindex.output = vacuum.output + reindex.output;
    return reindex;
}

BlankFileOutcome create_blank_data_file(const ServerAccess& access, const QString& name, QString* detail)
{
    if (name.startsWith("edb") || !is_safe_identifier(name))
        return BlankFileOutcome::bad_name;
    try {
        Db maintenance = Db::open(access.as_program(access.maintenance_db));
        maintenance.run_sql("create database " + quote_identifier(name) + " template " +
                            quote_identifier("edbret"));
    } catch (const DbError& e) {
        if (detail)
            *detail = e.message();
        return BlankFileOutcome::failed;
    }
    return BlankFileOutcome::created;
}

}  // namespace tarvo
