// A data server cut off as a power cut cuts it, in the middle of a long job
// (a roll-over, a restore), and what it holds of a data file afterwards.
#pragma once

#include "core/datafile.h"
#include "core/dbserver.h"
#include "startup/datafile_list.h"
#include "startup/startup_fixture.h"

#include <gtest/gtest.h>

namespace tarvo::test {

class ServerCut {
protected:
    MadeServer server;

    void kill_server()
    {
        // The test server commits without waiting for its disk: what it
        // committed is put on the disk first, as a shop's server has it
        // there at its COMMIT.
        Db::open(server.access.as_program(server.access.maintenance_db)).run_sql("checkpoint");
        const ToolResult r =
            run_pg_tool("pg_ctl", {"stop", "-w", "-m", "immediate", "-D", server.folder()}, true);
        ASSERT_TRUE(r.ok()) << r.output.toStdString();
    }

    // The year both jobs start from: "cut0910", O'NEIL MEDICALS, 2009-10.
    DataFileInfo make_closing_year()
    {
        DataFileInfo info;
        info.co_name = "O'NEIL MEDICALS";
        info.dt1 = QDate(2009, 4, 1);
        info.dt2 = QDate(2010, 3, 31);
        create_data_file(server.access.data_file_server(), "cut0910", info);
        return info;
    }

    // What the server holds of the data file `name`: its database, listed
    // or not, open to a log-on or not, its roles (owner, group, a restore's
    // mark) and its row among the data files being made.
    struct Held {
        bool database = false;
        bool listed = false;
        bool ready = false;
        int roles = 0;
        bool being_made = false;
    };
    Held held(const QString& name)
    {
        Db su = Db::open(server.access.as_program(server.access.maintenance_db));
        Held h;
        h.database = su.scalar("select 1 from pg_database where datname = ?", {name}).isValid();
        const std::optional<DataFileRow> row = read_data_file_listing(su, name);
        h.listed = row.has_value();
        h.ready = row && not_ready_text(*row).isEmpty();
        h.roles = su.scalar("select count(*) from pg_roles where rolname like ?", {"%@" + name}).toInt();
        h.being_made =
            su.scalar("select to_regclass('public.tarvo_data_files_being_made') is not null").toBool() &&
            su.scalar("select 1 from public.tarvo_data_files_being_made where name = ?", {name}).isValid();
        return h;
    }
};

}  // namespace tarvo::test
