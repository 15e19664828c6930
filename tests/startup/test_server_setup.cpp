#include "core/dbserver.h"
#include "startup/forms/welcome.h"
#include "startup/server_setup.h"
#include "maintenance/data_backup.h"
#include "foreign_address_proxy.h"
#include "startup_fixture.h"
#include "startup/forms/frmlogin.h"
#include "startup/user_roles.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QProcess>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QThread>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <sys/inotify.h>
#include <unistd.h>
#include <QTest>

using namespace tarvo;
using namespace tarvo::test;

namespace {

// The start form's surroundings on a workstation of the server `here`: a
// program folder of its own, scripted message boxes, and a count of the
// main windows it opened; a run that ends the program fails the test.
struct StartForm {
    explicit StartForm(const MadeServer& here)
    {
        here.program_folder(program.path());
        state.msg = &msg;
        state.app_path = program.path();
        hooks.open_main_window = [this] { ++main_windows; };
        hooks.end_program = [] { FAIL() << "the run ended"; };
    }
    QTemporaryDir program;
    ScriptedMsgBox msg;
    SharedState state;
    int main_windows = 0;
    StartupHooks hooks;
};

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
    // Missing files are named, not written.
    ServerPlace p = read_server_place(dir.path());
    EXPECT_FALSE(p.note.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/8.3R/port.txt"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/8.3R/adrs.txt"));
    QDir(dir.path()).mkpath("8.3R");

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

// A settings file that cannot be read, a missing or wrong port.txt, and a
// data server left by an earlier program folder at the same place: each is
// named, with what to do; an unreadable settings file is never written.
TEST(ServerPlace, WhatCannotBeReadIsNamedWithWhatToDo)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("8.3R");
    write_text_file(dir.path() + "/8.3R/adrs.txt", "localhost");
    // Read twice: a missing file is named each time and never written.
    for (int i = 0; i < 2; ++i) {
        const ServerPlace p = read_server_place(dir.path());
        EXPECT_TRUE(p.note.startsWith(dir.path() + "/8.3R/port.txt is missing: the program does not guess the "
                                                   "data server's port."))
            << p.note.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/8.3R/port.txt"));
    }
    // The set-up that made a server here writes what is missing, and
    // keeps what is there.
    write_missing_server_place(dir.path(), 5471);
    EXPECT_EQ(read_whole_file(dir.path() + "/8.3R/port.txt"), "5471");
    EXPECT_EQ(read_whole_file(dir.path() + "/8.3R/adrs.txt"), "localhost");
    ServerPlace p = read_server_place(dir.path());
    EXPECT_EQ(p.port, 5471);
    EXPECT_TRUE(p.note.isEmpty()) << p.note.toStdString();
    EXPECT_TRUE(connection_notes(dir.path(), p).isEmpty());
    write_text_file(dir.path() + "/8.3R/port.txt", "five four four five");
    p = read_server_place(dir.path());
    EXPECT_TRUE(p.note.contains("port.txt holds no port")) << p.note.toStdString();
    EXPECT_EQ(read_whole_file(dir.path() + "/8.3R/port.txt"), "five four four five");

    const QString conf = dir.path() + "/8.3R/tarvo.conf";
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i) garbage += char(QRandomGenerator::global()->bounded(256));
    garbage[100] = '\0';
    {
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(garbage);
    }
    const Settings s = Settings::load(dir.path());
    EXPECT_TRUE(s.problem().contains("The settings file " + conf + " cannot be read")) << s.problem().toStdString();
    EXPECT_TRUE(connection_notes(dir.path(), p).contains(conf));
    QFile f(conf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), garbage) << "an unreadable settings file was written";

    // A data server left where a new one is to be made is kept aside whole.
    QTemporaryDir root;
    EXPECT_TRUE(keep_left_server_aside(root.path()).isEmpty());
    QDir(root.path()).mkpath("tarvodata");
    write_text_file(root.path() + "/tarvodata/PG_VERSION", "15\n");
    const QString said = keep_left_server_aside(root.path());
    EXPECT_TRUE(said.contains("is kept aside as " + root.path() + "/tarvodata.kept-")) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/tarvodata"));
    const QStringList kept = QDir(root.path()).entryList({"tarvodata.kept-*"}, QDir::Dirs);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(read_whole_file(root.path() + "/" + kept[0] + "/PG_VERSION"), "15\n");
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
// The server roles' passwords are the installation's own: made at random
// when the settings file is first written, kept from then on (one an older
// installation wrote stays), and in no file of the program.
TEST(ServerPlace, EachInstallationMakesItsOwnRolePasswords)
{
    QTemporaryDir one;
    QTemporaryDir two;
    const Settings first = Settings::load(one.path());
    const Settings second = Settings::load(two.path());
    for (const char* key : {"server/admin_password", "server/program_password"}) {
        EXPECT_GE(first.get(key).size(), 20) << key;
        EXPECT_NE(first.get(key), second.get(key)) << key;
        EXPECT_EQ(Settings::load(one.path()).get(key), first.get(key)) << key;
        EXPECT_TRUE(Settings::defaults().get(key).isEmpty()) << key;
    }
    EXPECT_NE(first.get("server/admin_password"), first.get("server/program_password"));
    EXPECT_EQ(QFile::permissions(first.file()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    QTemporaryDir older;
    QDir(older.path()).mkpath("8.3R");
    write_text_file(older.path() + "/8.3R/tarvo.conf", "[server]\nadmin_password=kept one\n");
    EXPECT_EQ(Settings::load(older.path()).get("server/admin_password"), "kept one");
}

// The settings hold passwords: each file is written whole in a folder of
// its own that only its owner enters, made 0600 there and renamed into
// `8.3R`, so no file is ever written in place where another user could
// read it. What another workstation copies (`tarvo.conf`) holds no
// password of the server's superuser nor the owners' secret; an earlier
// version's copy that did loses them to `server.conf`.
TEST(ServerPlace, SettingsAreNeverWrittenWhereOthersCouldReadThem)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/8.3R";
    QDir().mkpath(folder);
    write_text_file(folder + "/tarvo.conf", "[server]\nprogram_password=from before\nadmin_password=lister's\n");
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE | IN_MODIFY | IN_MOVED_TO);
    Settings s = Settings::load(dir.path());
    s.set("demo/super_password", "changed");
    s.set("server/owner_secret", "owners' secret");
    QStringList written_in_place;
    QStringList moved_in;
    char buffer[8192];
    for (;;) {
        const ssize_t n = read(watch, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + i);
            const QString name = e->len ? QString::fromLocal8Bit(e->name) : QString();
            if ((e->mask & IN_MOVED_TO) && !(e->mask & IN_ISDIR))
                moved_in << name;
            else if ((e->mask & (IN_CREATE | IN_MODIFY)) && !(e->mask & IN_ISDIR))
                written_in_place << name;
            i += ssize_t(sizeof(inotify_event)) + e->len;
        }
    }
    close(watch);
    EXPECT_TRUE(written_in_place.isEmpty()) << written_in_place.join(", ").toStdString();
    EXPECT_TRUE(moved_in.contains("tarvo.conf"));
    EXPECT_TRUE(moved_in.contains("server.conf"));
    for (const QString& f : {s.file(), s.server_file()})
        EXPECT_EQ(QFile::permissions(f) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  QFile::Permissions())
            << f.toStdString();
    const QString copied = read_whole_file(s.file());
    EXPECT_FALSE(copied.contains("program_password")) << copied.toStdString();
    EXPECT_FALSE(copied.contains("owner_secret")) << copied.toStdString();
    EXPECT_FALSE(copied.contains("super_password")) << copied.toStdString();
    EXPECT_TRUE(copied.contains("admin_password"));
    const Settings again = Settings::load(dir.path());
    EXPECT_EQ(again.get("server/program_password"), "from before");
    EXPECT_EQ(again.get("server/owner_secret"), "owners' secret");
    EXPECT_EQ(again.get("demo/super_password"), "changed");
}

// A settings file written by hand, as the README shows: values with commas
// are read as they stand, and the server starts with them.
TEST(ServerSetup, SettingsWithCommasAreReadAsWritten)
{
    QTemporaryDir program;
    QDir(program.path()).mkpath("8.3R");
    write_text_file(program.path() + "/8.3R/tarvo.conf",
                    "[server]\n"
                    "listen=127.0.0.1,::1\n"
                    "admin_password=list,them all\n"
                    "program_password = kal,mir's pw \n"
                    "[access]\n"
                    "service_tools_code=\"quoted, as the program writes\"\n"
                    "transfer_code=plain\n");
    Settings settings = Settings::load(program.path());
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"server/listen", "127.0.0.1,::1"},
        {"server/admin_password", "list,them all"},
        {"server/program_password", "kal,mir's pw"},
        {"access/service_tools_code", "quoted, as the program writes"},
        {"access/transfer_code", "plain"},
        {"server/admin_role", "SYSTEM"},  // not in the file: the default
    };
    for (const auto& c : cases) EXPECT_EQ(settings.get(c.key), c.value) << c.key;
    // What the program writes comes back the same.
    settings.set("demo/super_password", "a,b,,c");
    EXPECT_EQ(Settings::load(program.path()).get("demo/super_password"), "a,b,,c");
    EXPECT_EQ(Settings::load(program.path()).get("server/program_password"), "kal,mir's pw");

    // A server made and started with them; the program's role logs on
    // with its password.
    QTemporaryDir root;
    QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    ServerAccess access = server_access(settings, "localhost", "5444");
    QString made;
    QString last;
    for (int attempt = 0; attempt < 10 && made.isEmpty(); ++attempt) {
        access.port = test::test_port_candidate();
        try {
            made = create_data_server(root.path(), access, settings.get("server/listen"), true);
        } catch (const ServerError& e) {  // whatever stopped it, another port is tried
            last = QString(e.what()) + "\n" + e.output();
            LocalServer(root.path() + "/tarvodata").stop();
            QDir(root.path() + "/tarvodata").removeRecursively();
        }
    }
    auto stop = qScopeGuard([&] { LocalServer(root.path() + "/tarvodata").stop(); });
    ASSERT_FALSE(made.isEmpty()) << last.toStdString();
    Db edb = Db::open(access.as_program("edb"));
    EXPECT_EQ(edb.scalar("show listen_addresses").toString(), "127.0.0.1,::1");
    Db listing = Db::open(access.as_admin("edb"));
    EXPECT_EQ(listing.scalar("select current_user::text").toString(), "SYSTEM");
}

// The whole first start of a workstation: "Create Data Folder" makes a
// server of its own, which the next start finds and starts again; its
// data files are listed, logged on to, backed up and restored. A data file
// of another server restored here keeps its own users and passwords: the
// super user of each data file logs on with his own password only.
// A program folder below a private folder (root's home folder, mode 0700):
// the server's system user cannot enter it. The install makes the data
// server in a folder of its own that user can enter, and a data server
// asked for below the private folder is refused with what to do, never
// left to the server's tools.
TEST(ServerSetup, ADataServerIsMadeOnlyWhereItsSystemUserCanEnter)
{
    if (!running_as_root())
        GTEST_SKIP() << "the server runs as this user: it enters every folder this user does";
    QTemporaryDir home;  // mode 0700
    const QString program = home.path() + "/tarvo/build/src/app";
    ASSERT_TRUE(QDir().mkpath(program));
    EXPECT_FALSE(server_user_can_enter(program));
    const QString root = install_data_root(program);
    EXPECT_TRUE(root.startsWith("/var/lib/tarvo/")) << root.toStdString();
    EXPECT_TRUE(root.endsWith("-tarvo-build-src-app")) << root.toStdString();
    EXPECT_NE(install_data_root(home.path() + "/other/build/src/app"), root);
    // Folders whose names differ only in what a folder name cannot hold
    // as it is: each its own.
    QStringList roots;
    for (const char* folder : {"/my shop", "/my_shop", "/my-shop", "/my/shop", "/my_20shop", "/mY shop"})
        roots << install_data_root(home.path() + folder);
    roots << install_data_root(home.path() + "/" + QString(300, 'x') + "/a")
          << install_data_root(home.path() + "/" + QString(300, 'x') + "/b");
    for (const QString& r : roots) EXPECT_EQ(roots.count(r), 1) << r.toStdString();
    for (const QString& r : roots) EXPECT_LE(r.section('/', -1).size(), 255) << r.toStdString();

    QTemporaryDir open;
    QFile::setPermissions(open.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadOther | QFile::ExeOther);
    EXPECT_TRUE(server_user_can_enter(open.path()));
    EXPECT_EQ(install_data_root(open.path()), QDir(open.path()).absolutePath());

    try {
        LocalServer(program + "/tarvodata").init("kalmir", "secret", true);
        ADD_FAILURE() << "a data server made where its user cannot enter";
    } catch (const ServerError& e) {
        EXPECT_TRUE(QString(e.what()).contains("cannot enter the folder " + program)) << e.what();
    }
    EXPECT_FALSE(QFileInfo::exists(program + "/tarvodata"));
}

TEST(ServerSetup, CreateDataFolderMakesAServerTheProgramCanUse)
{
    MadeServer here;
    ASSERT_FALSE(here.made.isEmpty());
    const ServerAccess& a = here.access;

    {
        Db edb = Db::open(a.as_program("edb"));
        const QStringList dbs = all_databases(edb);
        EXPECT_TRUE(dbs.contains("edb"));
        EXPECT_TRUE(dbs.contains("edbret"));
        EXPECT_TRUE(edb.scalar("select datistemplate from pg_database where datname = 'edbret'").toBool());
        EXPECT_EQ(edb.scalar("show listen_addresses").toString(), "localhost");
        // The role other workstations list data files with is no superuser
        // and makes no database.
        const auto system =
            edb.rows("select rolsuper, rolcreatedb, rolcreaterole from pg_roles where rolname = 'SYSTEM'");
        ASSERT_EQ(system.size(), 1u);
        EXPECT_FALSE(system[0].value("rolsuper").toBool());
        EXPECT_FALSE(system[0].value("rolcreatedb").toBool());
        EXPECT_FALSE(system[0].value("rolcreaterole").toBool());

        // The demo data file, once, with a super user who can log on.
        EXPECT_TRUE(ensure_demo_data_file(a, "demo", "demo pw"));
        EXPECT_FALSE(ensure_demo_data_file(a, "demo", "other pw"));
        Db as_admin = Db::open(a.as_user("demo", data_file_role_name("user1", "demo"), "demo pw"));
        EXPECT_EQ(as_admin.scalar("select co_name from super").toString(), "DEMO MEDICALS");
        EXPECT_EQ(as_admin.scalar("select count(*) from ledger_acts").toInt() > 0, true);
        prepare_server(a);  // again: everything is in place already
    }

    // The next start of the program: the folder is found and the stopped
    // server is started again; a running one is left alone.
    LocalServer(here.folder()).stop();
    const QStringList roots{here.root.path()};
    EXPECT_EQ(local_data_folder(roots), here.folder());
    EXPECT_TRUE(start_local_server_if_here(roots, ServerPlace{"localhost", a.port}).started);
    // A server left running with the rules of before (everybody from
    // everywhere) gets this program's rules at its next start.
    {
        QFile hba(here.folder() + "/pg_hba.conf");
        ASSERT_TRUE(hba.open(QIODevice::Append));
        hba.write("host all all 0.0.0.0/0 scram-sha-256\n");
    }
    // The server reads its rules again a moment after it is told to.
    const auto superuser_from_elsewhere = [&](bool let_in) {
        for (int tries = 0; tries < 100; ++tries) {
            if (log_in_from_elsewhere(a.as_program("edb")).isEmpty() == let_in)
                return true;
            QThread::msleep(100);
        }
        return false;
    };
    ASSERT_TRUE(run_pg_tool("pg_ctl", {"reload", "-D", here.folder()}, true).ok());
    EXPECT_TRUE(superuser_from_elsewhere(true)) << "as the server of before had read its rules";
    EXPECT_FALSE(start_local_server_if_here(roots, ServerPlace{"localhost", a.port}).started);
    EXPECT_TRUE(superuser_from_elsewhere(false));
    EXPECT_TRUE(start_local_server_if_here(roots, ServerPlace{"otherhost", a.port}).folder.isEmpty());
    EXPECT_NO_THROW(Db::open(a.as_program("edb")));

    // Another shop's server, whose super user's password is "secret": a
    // backup of its data file.
    QTemporaryDir backups;
    const QString shop_file = backups.path() + "/shop.backup";
    {
        MadeServer there;
        ASSERT_FALSE(there.made.isEmpty());
        EXPECT_TRUE(ensure_demo_data_file(there.access, "shop", "secret"));
        Db shop = Db::open(there.access.as_owner("shop"));
        shop.run_sql("update public.super set co_name = 'OTHER SHOP'");
        // Made on that server's workstation from its start form (as the data
        // file's owner): the backup keeps the users' verifiers.
        ConnParams who = there.access.as_owner("shop");
        const ToolResult dump = make_backup(who, "shop", shop_file);
        ASSERT_TRUE(dump.ok()) << dump.output.toStdString();
    }

    // The start form on this workstation: its data folder found, the data
    // files listed (the blank template is none), the demo chosen, its super
    // user logged on; then the other shop's backup restored under a new
    // name, which the next listing shows beside it.
    StartForm start(here);
    welcome w(start.state, start.hooks);
    w.Form_Load();
    EXPECT_TRUE(w.Command6->isEnabled());
    EXPECT_FALSE(w.Command5->isEnabled());
    w.Command1_Click();
    ASSERT_EQ(w.g->rowCount(), 1);
    EXPECT_EQ(w.g->item(0, 0)->text(), "demo");
    EXPECT_EQ(w.g->item(0, 1)->text(), "DEMO MEDICALS");

    // ADMIN of the data file in the grid's row `row` with the typed
    // password: logged on, or the box that refused.
    const auto log_on_admin = [&](int row, const QString& typed) {
        w.g->setCurrentCell(row, 1);
        QTest::keyClick(w.g, Qt::Key_Return);
        frmLogin* login = w.login_form();
        if (!login)
            return QString("no log-on form");
        const auto found = login->List1->findItems("ADMIN", Qt::MatchExactly);
        if (found.size() != 1)
            return QString("no ADMIN listed");
        login->List1->setCurrentItem(found[0]);
        const int windows = start.main_windows;
        start.msg.set_lenient(true);
        const size_t boxes = start.msg.shown().size();
        QTest::keyClicks(login->txtPassword, typed);
        QTest::keyClick(login->txtPassword, Qt::Key_Return);
        start.msg.set_lenient(false);
        const QString said = start.msg.shown().size() > boxes ? start.msg.shown().back().prompt : QString();
        if (login->isVisible())
            login->close();
        if (start.main_windows == windows)
            return said;
        start.state.conn.close();
        return QString("logged on");
    };
    EXPECT_EQ(log_on_admin(0, "demo pw"), "logged on");
    EXPECT_EQ(start.state.company_name, "DEMO MEDICALS");
    EXPECT_EQ(start.state.cur_user_id, 1);

    ServerAccess access = server_access(start.program.path(), "localhost", QString::number(a.port));
    const RestoreResult restored = restore_data_file(access, "shop2", shop_file);
    ASSERT_EQ(restored.outcome, RestoreOutcome::restored) << restored.tool.output.toStdString();
    // A table the server's superuser made in the demo meanwhile: the list
    // names it, and the log-on to the demo goes on.
    Db::open(a.as_program("demo"))
        .run_sql("create table public.loyalty_points (cust integer, points integer)");
    start.msg.expect(
        "DATA FILE DEMO HOLDS TABLES THE PROGRAM DOES NOT KNOW: loyalty_points (LEFT OUT OF BACKUPS).");
    w.Command1_Click();
    ASSERT_EQ(w.g->rowCount(), 2);
    const int shop_row = w.g->item(0, 0)->text() == "shop2" ? 0 : 1;
    EXPECT_EQ(w.g->item(shop_row, 1)->text(), "OTHER SHOP");
    EXPECT_EQ(log_on_admin(shop_row, "demo pw"), "INVALID PASSWORD");
    EXPECT_EQ(log_on_admin(shop_row, "secret"), "logged on");
    EXPECT_EQ(start.state.company_name, "OTHER SHOP");
    EXPECT_EQ(log_on_admin(1 - shop_row, "secret"), "INVALID PASSWORD");
    EXPECT_EQ(log_on_admin(1 - shop_row, "demo pw"), "logged on");
    EXPECT_EQ(start.state.company_name, "DEMO MEDICALS");
    expect_boxes_done(start.msg);
}

// "List Datafiles" again on the server's workstation, with five years on
// the server: the look into the data files taken as the form opened serves
// every list after, so a list again opens no session in any of them, as
// the server itself counts their sessions. Once somebody else has been in
// one (the server's superuser, making a table), the next list looks into
// that one again and names the table, and the list after it opens none.
TEST(ServerSetup, AListAgainOpensNoSessionInTheDataFiles)
{
    MadeServer here;
    ASSERT_FALSE(here.made.isEmpty());
    const ServerAccess& a = here.access;
    QStringList years;
    for (int year = 2020; year < 2025; ++year) {
        DataFileInfo info;
        info.co_name = "D'SOUZA MEDICALS";
        info.dt1 = QDate(year, 4, 1);
        info.dt2 = QDate(year + 1, 3, 31);
        years << QString("dsouza%1").arg(year);
        create_data_file(a.data_file_server(), years.back(), info);
    }
    Db edb = Db::open(a.as_program("edb"));
    // The sessions the server counted in the five files, once none is in
    // any of them (a session is counted before it leaves).
    const auto sessions_counted = [&] {
        const auto nobody_in = [&] {
            return edb.scalar("select count(*) from pg_stat_activity where datname = any(string_to_array(?, ','))",
                              {years.join(',')})
                       .toInt() == 0;
        };
        EXPECT_TRUE(wait_until(nobody_in, 20000)) << "a session stayed in a data file";
        return edb.scalar("select coalesce(sum(sessions), 0) from pg_stat_database "
                          "where datname = any(string_to_array(?, ','))",
                          {years.join(',')})
            .toLongLong();
    };

    StartForm start(here);
    welcome w(start.state, start.hooks);
    w.Form_Load();
    w.Command1_Click();
    ASSERT_EQ(w.g->rowCount(), 5);
    const qlonglong after_first = sessions_counted();
    w.Command1_Click();
    EXPECT_EQ(w.g->rowCount(), 5);
    EXPECT_EQ(sessions_counted(), after_first) << "the list again opened sessions in the data files";

    Db::open(a.as_program("dsouza2022")).run_sql("create table public.loyalty_points (cust integer, points integer)");
    start.msg.expect("DATA FILE DSOUZA2022 HOLDS TABLES THE PROGRAM DOES NOT KNOW: loyalty_points (LEFT OUT OF "
                     "BACKUPS).");
    const qlonglong made = sessions_counted();
    w.Command1_Click();
    EXPECT_GT(sessions_counted(), made) << "the file somebody was in is looked into";
    start.msg.expect("DATA FILE DSOUZA2022 HOLDS TABLES THE PROGRAM DOES NOT KNOW: loyalty_points (LEFT OUT OF "
                     "BACKUPS).");
    w.Command1_Click();
    const qlonglong named = sessions_counted();
    start.msg.expect("DATA FILE DSOUZA2022 HOLDS TABLES THE PROGRAM DOES NOT KNOW: loyalty_points (LEFT OUT OF "
                     "BACKUPS).");
    w.Command1_Click();
    EXPECT_EQ(sessions_counted(), named);
    expect_boxes_done(start.msg);
}

// A data server whose disk is full: its start names the server's own line
// of why, from what this start wrote (the log's lines of the stops before
// are not the cause), and what to do. "List Datafiles", the log-on form
// and GO find it stopped and start it again once there is room; until
// then they say why it cannot start, and the program stays.
TEST(ServerSetup, AStartOnAFullDiskIsNamedAndListStartsTheServerOnceThereIsRoom)
{
    if (!running_as_root())
        GTEST_SKIP() << "a disk of its own is mounted for the test only by root";
    // A small disk of the test's own, in memory.
    QTemporaryDir disk;
    const auto run = [](const QString& tool, const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(tool, args);
        const bool done = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        return done ? QString() : QString::fromLocal8Bit(p.readAll()) + " (" + tool + " failed)";
    };
    const QString mounted = run("mount", {"-t", "tmpfs", "-o", "size=256m,mode=0755", "tarvo-test-disk", disk.path()});
    if (!mounted.isEmpty())
        GTEST_SKIP() << "no disk of the test's own could be mounted: " << mounted.toStdString();
    auto unmount = qScopeGuard([&] { EXPECT_EQ(run("umount", {disk.path()}), QString()); });
    const QString filler = disk.path() + "/filler";
    // Filled up to its last byte.
    const auto fill_disk = [&] {
        QFile f(filler);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QByteArray block(1024 * 1024, 'x');
        while (f.write(block) == block.size() && f.flush()) {
        }
        f.close();
        return QStorageInfo(disk.path()).bytesAvailable() == 0;
    };

    {
        // The server made on that disk: its folder is a temporary one of
        // the folder for temporary files named while it is made.
        const QByteArray tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(disk.path()));
        MadeServer here;
        if (tmpdir.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpdir);
        ASSERT_TRUE(here.folder().startsWith(disk.path() + "/")) << here.folder().toStdString();
        ASSERT_FALSE(here.made.isEmpty());
        ASSERT_TRUE(ensure_demo_data_file(here.access, "demo", "demo pw"));
        LocalServer server(here.folder());
        server.stop();  // the log's last line is this stop's
        ASSERT_FALSE(server.running());
        ASSERT_TRUE(fill_disk());

        const QString lock_line = "FATAL:  could not write lock file \"postmaster.pid\": No space left on device";
        const QString advice = "The disk that holds the data folder " + here.folder() +
                               " is full. Make room on it, then List Datafiles again.";
        try {
            server.start(here.access.port);
            ADD_FAILURE() << "the server started on a full disk";
        } catch (const ServerError& e) {
            const QString said = QString(e.what()) + "\n" + e.output();
            EXPECT_TRUE(said.contains(lock_line)) << said.toStdString();
            EXPECT_TRUE(said.contains(advice)) << said.toStdString();
            EXPECT_FALSE(said.contains("database system is shut down")) << said.toStdString();
        }
        EXPECT_FALSE(server.running());

        // The start form on this workstation, with the disk still full.
        StartForm start(here);
        welcome w(start.state, start.hooks);
        w.Form_Load();
        start.msg.expect("");
        w.Command1_Click();
        ASSERT_FALSE(start.msg.shown().empty());
        EXPECT_TRUE(start.msg.shown().back().prompt.contains(lock_line))
            << start.msg.last_prompt().toStdString();
        EXPECT_TRUE(start.msg.shown().back().prompt.contains(advice))
            << start.msg.last_prompt().toStdString();
        EXPECT_EQ(w.g->rowCount(), 0);
        EXPECT_FALSE(w.program_ended());

        // Room made: the next List starts the server and lists the data file.
        ASSERT_TRUE(QFile::remove(filler));
        w.Command1_Click();
        EXPECT_TRUE(server.running());
        ASSERT_EQ(w.g->rowCount(), 1);
        EXPECT_EQ(w.g->item(0, 1)->text(), "DEMO MEDICALS");

        // Stopped again while the list shows: the log-on form starts it.
        server.stop();
        w.g->setCurrentCell(0, 1);
        QTest::keyClick(w.g, Qt::Key_Return);
        ASSERT_TRUE(w.login_form());
        frmLogin* login = w.login_form();
        const auto admin = login->List1->findItems("ADMIN", Qt::MatchExactly);
        ASSERT_EQ(admin.size(), 1);
        EXPECT_TRUE(server.running());
        // And stopped before GO: GO starts it and logs on.
        server.stop();
        login->List1->setCurrentItem(admin[0]);
        QTest::keyClicks(login->txtPassword, "demo pw");
        QTest::keyClick(login->txtPassword, Qt::Key_Return);
        EXPECT_EQ(start.main_windows, 1);
        EXPECT_TRUE(server.running());
        EXPECT_EQ(start.state.company_name, "DEMO MEDICALS");
        start.state.conn.close();
        expect_boxes_done(start.msg);
    }
}
