#include "core/dbserver.h"
#include "startup/forms/welcome.h"
#include "startup/server_setup.h"
#include "maintenance/data_backup.h"
#include "startup_fixture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;
using namespace tarvo::test;

namespace {

QStringList all_databases(Db& db)
{
    QStringList names;
    for (const QVariantMap& r : db.rows("select datname from pg_database order by datname"))
        names << r.value("datname").toString();
    return names;
}

}  // namespace

TEST(ServerPlace, AddressAndPortFiles)
{
    QTemporaryDir dir;
    // Missing files are written with this workstation's defaults.
    ServerPlace p = read_server_place(dir.path());
    EXPECT_EQ(p.address, "localhost");
    EXPECT_EQ(p.port, 5444);
    EXPECT_EQ(read_whole_file(dir.path() + "/8.3R/port.txt"), "5444");

    write_text_file(dir.path() + "/8.3R/adrs.txt", "server2\n");
    write_text_file(dir.path() + "/8.3R/port.txt", "5445");
    p = read_server_place(dir.path());
    EXPECT_EQ(p.address, "server2");
    EXPECT_EQ(p.port, 5445);
    EXPECT_TRUE(write_server_address(dir.path(), "  server3  "));
    EXPECT_EQ(read_whole_file(dir.path() + "/8.3R/adrs.txt"), "server3");

    // The internet variant: the second file of each pair wins; a missing
    // file leaves the value it had.
    QDir(dir.path()).mkpath("8.1txt");
    write_text_file(dir.path() + "/8.1txt/adrs.txt", "first.example");
    write_text_file(dir.path() + "/8.3R/netstart.txt", "second.example");
    write_text_file(dir.path() + "/8.1txt/port.txt", "6000");
    QFile::remove(dir.path() + "/8.3R/port.txt");
    p = read_internet_server_place(dir.path(), ServerPlace{"before", 1});
    EXPECT_EQ(p.address, "second.example");
    EXPECT_EQ(p.port, 6000);

    // Settings of the start-up beyond the delivered ones are read from the file too.
    Settings s = Settings::load(dir.path());
    EXPECT_EQ(demo_super_password(s), "demo");
    s.set("demo/super_password", "changed");
    s.set("server/maintenance_db", "maint");
    const Settings again = Settings::load(dir.path());
    Settings copy = again;
    EXPECT_EQ(demo_super_password(copy), "changed");
    EXPECT_EQ(server_access(again, "localhost", "5444").maintenance_db, "maint");
    EXPECT_EQ(server_access(again, "localhost", "5444").host, "127.0.0.1");

    for (const char* here : {"localhost", "127.0.0.1", "LOCALHOST"})
        EXPECT_TRUE(is_this_workstation(here)) << here;
    EXPECT_FALSE(is_this_workstation("192.0.2.7"));
}

TEST(ServerPlace, DataFoldersAreCountedInEveryDataRoot)
{
    QTemporaryDir a;
    QTemporaryDir b;
    Settings s = Settings::defaults();
    EXPECT_EQ(data_roots(s, a.path()), QStringList{QDir(a.path()).absolutePath()});
    s.set("paths/data_root", a.path() + ":" + b.path());
    const QStringList roots = data_roots(s, "/nowhere");
    EXPECT_EQ(roots.size(), 2);
    EXPECT_EQ(count_data_folders(roots), 0);
    QDir(a.path()).mkpath("tarvodata");
    QDir(b.path()).mkpath("postgresplus");
    QDir(b.path()).mkpath("tarvodata");
    EXPECT_EQ(count_data_folders(roots), 3);
    EXPECT_TRUE(local_data_folder(roots).isEmpty()) << "no server in the folders yet";
}

// The whole first start of a workstation: "Create Data Folder" makes a
// server of its own (not the harness's), which the next start finds and
// starts again.
TEST(ServerSetup, CreateDataFolderMakesAServerTheProgramCanUse)
{
    QTemporaryDir root;
    // The server's own system user must reach its folder.
    QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
    ServerAccess a;
    a.host = "127.0.0.1";
    a.admin_role = "SYSTEM";
    a.admin_password = "admin secret";
    a.program_role = "kalmir";
    a.program_password = "program secret";
    a.maintenance_db = "edb";
    QString made;
    for (int attempt = 0; attempt < 10 && made.isEmpty(); ++attempt) {
        a.port = 20000 + int(QRandomGenerator::global()->bounded(30000));
        try {
            made = create_data_server(root.path(), a, "127.0.0.1", true);
        } catch (const ServerError& e) {
            ASSERT_TRUE(QString(e.what()).contains("taken")) << e.what() << "\n" << e.output().toStdString();
            LocalServer(root.path() + "/tarvodata").stop();
            QDir(root.path() + "/tarvodata").removeRecursively();
        }
    }
    ASSERT_FALSE(made.isEmpty());
    LocalServer server(root.path() + "/tarvodata");
    struct Stop {
        LocalServer& s;
        ~Stop() { s.stop(); }
    } stop{server};

    {
        Db edb = Db::open(a.as_admin("edb"));
        EXPECT_TRUE(edb.scalar("select rolsuper from pg_roles where rolname = 'SYSTEM'").toBool());
        const QStringList dbs = all_databases(edb);
        EXPECT_TRUE(dbs.contains("edb"));
        EXPECT_TRUE(dbs.contains("edbret"));
        EXPECT_TRUE(edb.scalar("select datistemplate from pg_database where datname = 'edbret'").toBool());
        EXPECT_TRUE(role_exists(edb, data_file_group_role()));

        // The demo data file, once, with a super user who can log on.
        EXPECT_TRUE(ensure_demo_data_file(a, "demo", "demo pw"));
        EXPECT_FALSE(ensure_demo_data_file(a, "demo", "other pw"));
        Db demo = Db::open(a.as_user("demo", "admin", "demo pw"));
        EXPECT_EQ(demo.scalar("select co_name from super").toString(), "DEMO MEDICALS");
        EXPECT_EQ(demo.scalar("select count(*) from ledger_acts").toInt() > 0, true);
        prepare_server(a);  // again: everything is in place already
    }

    // The next start of the program: the folder is found and the stopped
    // server is started again; a running one is left alone.
    server.stop();
    const QStringList roots{root.path()};
    EXPECT_EQ(local_data_folder(roots), root.path() + "/tarvodata");
    EXPECT_TRUE(start_local_server_if_here(roots, ServerPlace{"localhost", a.port}).started);
    EXPECT_FALSE(start_local_server_if_here(roots, ServerPlace{"localhost", a.port}).started);
    EXPECT_TRUE(start_local_server_if_here(roots, ServerPlace{"otherhost", a.port}).folder.isEmpty());
    EXPECT_NO_THROW(Db::open(a.as_program("edb")));

    // The start form on this workstation: its data folder found, the data
    // files listed (the blank template is none), the demo chosen, its super
    // user logged on; then a backup of it restored under a new name, which
    // the next listing shows beside it.
    QTemporaryDir program;
    {
        Settings settings = Settings::load(program.path());
        settings.set("server/admin_role", a.admin_role);
        settings.set("server/admin_password", a.admin_password);
        settings.set("server/program_role", a.program_role);
        settings.set("server/program_password", a.program_password);
        settings.set("paths/data_root", root.path());
        write_text_file(program.path() + "/8.3R/adrs.txt", "localhost");
        write_text_file(program.path() + "/8.3R/port.txt", QString::number(a.port));
    }
    ScriptedMsgBox msg;
    SharedState state;
    state.msg = &msg;
    state.app_path = program.path();
    int main_windows = 0;
    StartupHooks hooks;
    hooks.open_main_window = [&] { ++main_windows; };
    hooks.end_program = [] { FAIL() << "the run ended"; };

    welcome w(state, hooks);
    w.Form_Load();
    EXPECT_TRUE(w.Command6->isEnabled());
    EXPECT_FALSE(w.Command5->isEnabled());
    w.Command1_Click();
    ASSERT_EQ(w.g->rowCount(), 1);
    EXPECT_EQ(w.g->item(0, 0)->text(), "demo");
    EXPECT_EQ(w.g->item(0, 1)->text(), "DEMO MEDICALS");

    QTest::keyClick(w.g, Qt::Key_Return);
    ASSERT_NE(w.login_form(), nullptr);
    frmLogin& login = *w.login_form();
    ASSERT_EQ(login.List1->count(), 1);
    EXPECT_EQ(login.List1->item(0)->text(), "ADMIN");
    QTest::keyClicks(login.txtPassword, "demo pw");
    QTest::keyClick(login.txtPassword, Qt::Key_Return);
    EXPECT_EQ(main_windows, 1);
    EXPECT_EQ(state.company_name, "DEMO MEDICALS");
    EXPECT_EQ(state.cur_user_id, 1);
    EXPECT_EQ(state.conn.scalar("select current_user").toString(), "admin");

    QTemporaryDir backups;
    const QString file = backups.path() + "/demo.backup";
    const ToolResult dump = make_backup(state.conn.params(), "demo", file);
    ASSERT_TRUE(dump.ok()) << dump.output.toStdString();
    state.conn.close();
    ServerAccess here = server_access(program.path(), "localhost", QString::number(a.port));
    const RestoreResult restored = restore_data_file(here, "demo2", file);
    ASSERT_EQ(restored.outcome, RestoreOutcome::restored) << restored.tool.output.toStdString();
    w.Command1_Click();
    EXPECT_EQ(w.g->rowCount(), 2);
    Db demo2 = Db::open(a.as_user("demo2", "admin", "demo pw"));
    EXPECT_EQ(demo2.scalar("select co_name from super").toString(), "DEMO MEDICALS");
    expect_boxes_done(msg);
}
