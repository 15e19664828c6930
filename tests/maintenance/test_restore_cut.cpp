// A restore losing its data server at points of its work (the server killed
// as a power cut kills it, and started again at once or after the restore
// gave up): what the restore says against what the server holds, and what
// the next start leaves: a whole listed data file, or nothing of it.
#include "maintenance/data_backup.h"
#include "server_cut.h"
#include "startup/server_setup.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tarvo;
using namespace tarvo::test;

namespace {

struct RestoreCutCase {
    const char* label;
    const char* killed_at;  // the status line the restore shows as the server goes
    bool back_at_once;      // the server is back before the restore's next statement
    bool made;              // the restore is done all the same
};

void PrintTo(const RestoreCutCase& c, std::ostream* os)
{
    *os << c.label;
}

class RestoreCut : public ServerCut, public ::testing::TestWithParam<RestoreCutCase> {};

}  // namespace

TEST_P(RestoreCut, WhatIsSaidIsWhatTheServerHolds)
{
    const RestoreCutCase& c = GetParam();
    ASSERT_FALSE(server.made.isEmpty());
    const DataFileServer files = server.access.data_file_server();
    make_closing_year();
    QTemporaryDir dir;
    const QString backup = backup_file_path(dir.path(), "cut0910");
    const ToolResult made = make_backup(server.access.as_owner("cut0910"), "cut0910", backup);
    ASSERT_TRUE(made.ok()) << made.output.toStdString();

    bool killed = false;
    const RestoreResult r =
        restore_data_file(server.access, "back0910", backup, {}, [&](const QString& text) {
            if (killed || text != c.killed_at)
                return;
            killed = true;
            kill_server();
            if (c.back_at_once) {
                ASSERT_TRUE(LocalServer(server.folder()).start(server.access.port));
            }
        });
    ASSERT_TRUE(killed) << r.detail.toStdString();
    if (!c.back_at_once) {
        ASSERT_TRUE(LocalServer(server.folder()).start(server.access.port));
    }

    // What the restore said, against what the server holds now.
    const bool restored = r.outcome == RestoreOutcome::restored;
    EXPECT_EQ(restored, c.made) << r.detail.toStdString();
    const Held now = held("back0910");
    const bool left_to_the_start =
        r.detail.contains("THE NEXT START OF THE PROGRAM ON THIS COMPUTER DROPS IT");
    if (restored) {
        EXPECT_TRUE(now.ready);
    } else {
        // A file the restore gave up on is nobody's to log on to, whatever
        // its listing says, until the next start takes it away.
        EXPECT_FALSE(now.ready) << r.detail.toStdString();
    }
    if (!restored) {
        // The program's words, naming the step and the backup file and what
        // to do; never the server's (the names aside, nothing in small
        // letters).
        EXPECT_TRUE(r.detail.startsWith("THE DATA SERVER WAS LOST WHILE " + QString(c.killed_at) + " (BACKUP FILE " +
                                        QFileInfo(backup).fileName() + ")"))
            << r.detail.toStdString();
        EXPECT_TRUE(r.detail.contains("START THE PROGRAM AGAIN AND RESTORE AGAIN.")) << r.detail.toStdString();
        EXPECT_FALSE(QString(r.detail).remove(QFileInfo(backup).fileName()).remove("back0910").contains(
            QRegularExpression("[a-z]")))
            << r.detail.toStdString();
    }
    if (!restored && !left_to_the_start) {
        EXPECT_FALSE(now.database) << r.detail.toStdString();
        EXPECT_EQ(now.roles, 0) << r.detail.toStdString();
    }
    EXPECT_EQ(left_to_the_start, !restored && !c.back_at_once) << r.detail.toStdString();

    // The next start on the server's computer.
    prepare_server(server.access);
    drop_unfinished_data_files(files);
    drop_left_over_restores(files);
    const Held after = held("back0910");
    EXPECT_EQ(after.database, c.made);
    EXPECT_EQ(after.listed, c.made);
    EXPECT_EQ(after.ready, c.made);
    EXPECT_EQ(after.roles, c.made ? 2 : 0) << "owner and group, and no restore's mark";
    EXPECT_FALSE(after.being_made);
    if (c.made) {
        std::optional<DataFileRow> listed;
        {
            Db su = Db::open(server.access.as_program(server.access.maintenance_db));
            listed = read_data_file_listing(su, "back0910");
        }
        ASSERT_TRUE(listed.has_value());
        EXPECT_TRUE(listing_current(*listed));
        EXPECT_EQ(listed->co_name, "O'NEIL MEDICALS");
    } else {
        // And the restore is made on the next try, under the same name.
        const RestoreResult again = restore_data_file(server.access, "back0910", backup);
        EXPECT_EQ(again.outcome, RestoreOutcome::restored) << again.detail.toStdString();
        EXPECT_TRUE(held("back0910").listed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Points, RestoreCut,
    ::testing::Values(
        RestoreCutCase{"before its mark", "MARKING THE RESTORE", false, false},
        RestoreCutCase{"after its database is made", "EMPTYING NEW FILE", false, false},
        RestoreCutCase{"during its rows", "RESTORING INVENTORY", false, false},
        RestoreCutCase{"during its rows, the server back at once", "RESTORING INVENTORY", true, false},
        RestoreCutCase{"while it checks", "CHECKING NEW FILE", false, false},
        RestoreCutCase{"while it checks, the server back at once", "CHECKING NEW FILE", true, false},
        RestoreCutCase{"after its commit", "SECURING NEW FILE", false, false},
        RestoreCutCase{"after its commit, the server back at once", "SECURING NEW FILE", true, true},
        RestoreCutCase{"before its mark is taken off", "FINISHING NEW FILE", false, false}),
    [](const ::testing::TestParamInfo<RestoreCutCase>& i) {
        std::string s;
        for (const char* p = i.param.label; *p; ++p)
            s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return s;
    });

namespace {

class RestoreUnderWay : public ServerCut, public ::testing::Test {};

}  // namespace

// The tables' rows go in on several sessions, each committed on its own
// before the file is whole: meanwhile the file is neither listed nor ready,
// and a start elsewhere leaves it; the restore then ends whole.
TEST_F(RestoreUnderWay, RowsCommittedBeforeTheFileIsWholeAreNobodysYet)
{
    ASSERT_FALSE(server.made.isEmpty());
    const DataFileServer files = server.access.data_file_server();
    make_closing_year();
    QTemporaryDir dir;
    const QString backup = backup_file_path(dir.path(), "cut0910");
    ASSERT_TRUE(make_backup(server.access.as_owner("cut0910"), "cut0910", backup).ok());

    int tables_begun = 0;
    int looked = 0;
    const RestoreResult r = restore_data_file(server.access, "back0910", backup, {}, [&](const QString& text) {
        // From the fifth table on, a session has committed a part before.
        if (!text.startsWith("RESTORING ") || ++tables_begun < 5)
            return;
        ++looked;
        const Held now = held("back0910");
        EXPECT_TRUE(now.database) << text.toStdString();
        EXPECT_FALSE(now.listed) << text.toStdString();
        EXPECT_FALSE(now.ready) << text.toStdString();
        EXPECT_EQ(drop_unfinished_data_files(files), 0) << text.toStdString();
        EXPECT_EQ(drop_left_over_restores(files), 0) << text.toStdString();
        // Some table's rows are there already, committed.
        EXPECT_GT(Db::open(server.access.as_owner("back0910"))
                      .scalar("select sum((xpath('/row/c/text()', query_to_xml(format('select count(*) as c "
                              "from public.%I', tablename), false, true, '')))[1]::text::bigint) "
                              "from pg_catalog.pg_tables where schemaname = 'public'")
                      .toLongLong(),
                  0)
            << text.toStdString();
    });
    ASSERT_EQ(r.outcome, RestoreOutcome::restored) << r.detail.toStdString();
    EXPECT_GT(looked, 0);
    const Held after = held("back0910");
    EXPECT_TRUE(after.listed);
    EXPECT_TRUE(after.ready);
    const char* count = "select count(*) from public.bills";
    EXPECT_EQ(Db::open(server.access.as_owner("back0910")).scalar(count).toLongLong(),
              Db::open(server.access.as_owner("cut0910")).scalar(count).toLongLong());
}
