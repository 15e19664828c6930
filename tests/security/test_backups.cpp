// Backups made and restored: a backup made by hand or of the earlier layout
// is restored as the program's own, a clerk's large object or another
// user's link stops or swaps no backup, and a restore cut off leaves
// nothing the next start keeps.
#include "security/attacks.h"

#include "core/datafile.h"
#include "maintenance/data_backup.h"
#include "startup/user_roles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <optional>

using namespace tarvo;
using namespace tarvo::test;

// A backup holding the program's tables and, beside them, a function and a
// statement trigger of its own on `users`, restored: the data file is built
// from the program's schema and takes the file's rows alone, written by
// its owner; nothing of the file's runs, and its users log on with the
// passwords the file keeps.
TEST_F(Attacks, ACraftedBackupRunsNothingWhenRestored)
{
    const ServerAccess& a = server->access;
    QTemporaryDir dir;
    const QString file = dir.path() + "/crafted.backup";
    {
        Db su = Db::open(a.as_program(a.maintenance_db));
        su.run_sql("create database crafted_src");
        const ConnParams p = a.as_program("crafted_src");
        Db src = Db::open(p);
        src.run_sql("set search_path = public, pg_catalog");
        src.run_sql("create table super (co_name text, dt1 date, dt2 date, package1 integer)");
        src.run_sql("insert into super values ('CRAFTED', '2026-04-01', '2027-03-31', 2)");
        src.run_sql(
            "create table users (userid integer primary key, user1 text, password text, discount numeric)");
        src.run_sql("insert into users values (1, 'admin', '', 0), (2, 'mole', '', 0)");
        src.run_sql("create table user_verifiers (userid integer primary key, verifier text not null)");
        src.run_sql("insert into user_verifiers values (1, ?), (2, ?)",
                    {make_verifier("crafted boss"), make_verifier("mole pw")});
        src.run_sql(
            "create table protect (code serial, mnu_name varchar(50), user_id integer, permit smallint)");
        src.run_sql("insert into protect (mnu_name, user_id, permit) values ('mnu_users', 2, -1)");
        src.run_sql(trap("create function trap() returns trigger", "return null"));
        src.run_sql(
            "create trigger trap_users after insert or update or delete on users "
            "for each statement execute function trap()");
        src.close();
        ASSERT_TRUE(make_backup(p, "crafted_src", file).ok());
        su.run_sql("drop database crafted_src with (force)");
    }
    const RestoreResult r = restore_data_file(a, "crafted", file);
    ASSERT_EQ(r.outcome, RestoreOutcome::restored) << r.tool.output.toStdString() << r.detail.toStdString();
    Db o = as_owner(a, "crafted");
    expect_only_the_programs_code(o, "crafted backup");
    EXPECT_NO_THROW(Db::open(a.as_user("crafted", "user1@crafted", "crafted boss")));
    EXPECT_NO_THROW(Db::open(a.as_user("crafted", "user2@crafted", "mole pw")));
    expect_server_intact();
}

// A backup made before the data files had owners of their own: the users'
// verifiers in `users.password`, the tables its group's, a function that
// ran as the server's superuser. Restored, its users log on with their own
// passwords, its objects are its owner's and the old function is gone.
TEST_F(Attacks, ABackupOfTheEarlierLayoutIsRestoredAsTheProgramsOwn)
{
    const ServerAccess& a = server->access;
    QTemporaryDir dir;
    const QString file = dir.path() + "/old.backup";
    {
        Db maintenance = Db::open(a.as_program(a.maintenance_db));
        DataFileInfo info;
        info.co_name = "OLD SHOP";
        info.dt1 = QDate(2025, 4, 1);
        info.dt2 = QDate(2026, 3, 31);
        create_data_file(server->access.data_file_server(), "oldshop", info);
        Db old = Db::open(a.as_program("oldshop"));
        old.run_sql("set search_path = public, pg_catalog");
        old.run_sql(
            "insert into users (userid, user1, password) values (1, 'admin', ?), (2, 'clerk', ?) "
            "on conflict (userid) do update set user1 = excluded.user1, password = excluded.password",
            {make_verifier("old boss"), make_verifier("old clerk")});
        old.run_sql("drop table user_verifiers");
        old.run_sql("create role \"users@oldshop_group\" nologin");
        old.run_sql("alter table bills owner to \"users@oldshop_group\"");
        old.run_sql(
            "create function public.tarvo_adopt() returns integer language sql security definer "
            "as 'select 0'");
        ASSERT_TRUE(make_backup(a.as_program("oldshop"), "oldshop", file).ok());
        EXPECT_EQ(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        maintenance.run_sql("drop database oldshop with (force)");
        maintenance.run_sql("drop role \"users@oldshop_group\"");
    }
    const RestoreResult r = restore_data_file(a, "restored", file);
    ASSERT_EQ(r.outcome, RestoreOutcome::restored) << r.tool.output.toStdString() << r.detail.toStdString();
    EXPECT_NO_THROW(Db::open(a.as_user("restored", "user1@restored", "old boss")));
    Db clerk = Db::open(a.as_user("restored", "user2@restored", "old clerk"));
    EXPECT_EQ(clerk.scalar("select count(*) from users where password <> ''").toInt(), 0);
    Db su = Db::open(a.as_program("restored"));
    EXPECT_EQ(
        su.scalar("select count(*) from pg_catalog.pg_class c where c.relnamespace = 'public'::regnamespace "
                  "and c.relkind = 'r' and pg_catalog.pg_get_userbyid(c.relowner) <> 'owner@restored'")
            .toInt(),
        0);
    EXPECT_FALSE(su.scalar("select pg_catalog.to_regprocedure('public.tarvo_adopt()') is not null").toBool());
    expect_server_intact();
}

// A large object a clerk makes in the data file (any role may make one)
// stops no backup: the super user's and the owner's dumps leave large
// objects out (the program keeps none).
TEST_F(Attacks, AClerksLargeObjectStopsNoBackup)
{
    const ServerAccess& a = server->access;
    Db clerk = connect(Who::clerk);
    const QVariant lo = clerk.scalar("select pg_catalog.lo_from_bytea(0, 'in the way')");
    QTemporaryDir dir;
    const ToolResult by_super = make_backup(a.as_user("shop", "user1@shop", "boss pw"), "shop", dir.path() + "/s.backup");
    EXPECT_TRUE(by_super.ok()) << by_super.output.toStdString();
    const ToolResult by_owner = make_backup(a.as_owner("shop"), "shop", dir.path() + "/o.backup");
    EXPECT_TRUE(by_owner.ok()) << by_owner.output.toStdString();
    clerk.scalar("select pg_catalog.lo_unlink(?::oid)", {lo});
    expect_server_intact();
}

// Another user of the computer replaces whatever the backup writes in its
// folder with a link to his own file, as soon as it appears: in a folder
// he may write (with the sticky bit, so he cannot touch the program's own
// entries) the backup is the program's file and his stays empty; a folder
// anybody may write without that bit is refused, and nothing is written.
TEST_F(Attacks, ABackupsFileCannotBeSwappedForALink)
{
    const ServerAccess& a = server->access;
    create_data_file(a.data_file_server(), "linksrc", shop_info("LINK SOURCE"));
    QTemporaryDir dir;
    const QString theirs = dir.path() + "/theirs";
    {
        QFile f(theirs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString open_folder = dir.path() + "/open";
    const QString sticky_folder = dir.path() + "/sticky";
    for (const QString& f : {open_folder, sticky_folder}) ASSERT_TRUE(QDir().mkpath(f));
    ASSERT_EQ(::chmod(QFile::encodeName(open_folder).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(sticky_folder).constData(), 01777), 0);

    const ToolResult refused = make_backup(a.as_owner("linksrc"), "linksrc", open_folder + "/shop.backup");
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.output.contains("OTHER USERS")) << refused.output.toStdString();
    EXPECT_TRUE(QDir(open_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    // The other user, in the folder itself: every file that appears there
    // but the finished backup, and that file if it is a link already
    // made, becomes a link to his.
    std::atomic<bool> done{false};
    std::atomic<int> swapped{0};
    std::thread other([&] {
        while (!done) {
            for (const QFileInfo& f : QDir(sticky_folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
                if (f.isSymLink() || f.fileName() == "shop.backup")
                    continue;
                if (QFile::remove(f.absoluteFilePath()) && QFile::link(theirs, f.absoluteFilePath()))
                    ++swapped;
            }
        }
    });
    const ToolResult made = make_backup(a.as_owner("linksrc"), "linksrc", sticky_folder + "/shop.backup");
    done = true;
    other.join();
    EXPECT_TRUE(made.ok()) << made.output.toStdString();
    const QFileInfo backup(sticky_folder + "/shop.backup");
    EXPECT_FALSE(backup.isSymLink());
    EXPECT_GT(backup.size(), 0);
    EXPECT_EQ(QFileInfo(theirs).size(), 0) << swapped.load() << " swapped";
    EXPECT_EQ(backup.permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::WriteOther), 0);
    expect_server_intact();
}

// A restore cut off (its program or its server gone) at any point after
// its mark: nothing of it can log on, and the next start drops whatever of
// its data file it made: the database, its owner and group roles, the mark.
TEST_F(Attacks, ARestoreCutOffIsDroppedWholeByTheNextStart)
{
    const ServerAccess& a = server->access;
    const DataFileServer s = a.data_file_server();
    Db maintenance = Db::open(a.as_program(a.maintenance_db));
    const struct {
        const char* when;
        bool made;           // the data file made
        bool database_gone;  // its database dropped, its roles not
    } cases[] = {
        {"before anything was made", false, false},
        {"while its rows went in", true, false},
        {"between its database's drop and its roles'", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        mark_restore_under_way(s, "cutrest");
        EXPECT_FALSE(maintenance.scalar("select r.rolcanlogin from pg_catalog.pg_roles r "
                                        "where r.rolname = 'restore@cutrest'")
                         .toBool());
        if (c.made)
            create_data_file(s, "cutrest", shop_info("CUT RESTORE"));
        if (c.database_gone)
            maintenance.run_sql("drop database cutrest with (force)");
        EXPECT_EQ(drop_left_over_restores(s), c.made && !c.database_gone ? 1 : 0);  // the next start
        EXPECT_FALSE(
            maintenance.scalar("select 1 from pg_catalog.pg_database where datname = 'cutrest'").isValid());
        EXPECT_EQ(maintenance.scalar("select string_agg(rolname, ', ') from pg_catalog.pg_roles "
                                     "where rolname like '%@cutrest'")
                      .toString(),
                  QString());
    }
    expect_server_intact();
}

// A restore or a bringing in under way keeps its log-on through a start on
// another workstation, also in the moment between the log-on's making and
// its tool's connecting, when nobody is logged on as it; the data file a
// restore fills stands. Once it is cut off (its program gone, and its lock
// with it) the next start drops them.
TEST_F(Attacks, ALogOnStillToConnectIsNoLeftoverOfACutOffRestore)
{
    const ServerAccess& a = server->access;
    const DataFileServer s = a.data_file_server();
    create_data_file(s, "underway", shop_info("O'NEIL'S MEDICALS"));
    Db maintenance = Db::open(a.as_program(a.maintenance_db));
    auto there = [&](const char* sql, const QString& name) { return maintenance.scalar(sql, {name}).isValid(); };
    const char* const database = "select 1 from pg_catalog.pg_database where datname = ?";
    const char* const role = "select 1 from pg_catalog.pg_roles where rolname = ?";
    // Logs on, and is logged on no more when the start looks.
    auto logs_on = [&](const ConnParams& p) {
        try {
            Db::open(p).scalar("select 1");
        } catch (const DbError&) {
            return false;
        }
        for (int i = 0; i < 100 && there("select 1 from pg_catalog.pg_stat_activity where usename = ?", p.user); ++i)
            QThread::msleep(50);
        return true;
    };
    const struct {
        const char* part;
        std::function<ConnParams()> make;
        int dropped;  // data files the start drops once it is cut off
    } cases[] = {
        {"reader", [&] { return make_reader(s, "underway"); }, 0},
        {"restore",
         [&] {
             mark_restore_under_way(s, "underway");
             ConnParams mark = a.as_owner("underway");
             mark.user = data_file_role_name("restore", "underway");
             return mark;
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        std::optional<LogOnInUse> in_use(std::in_place, s, c.part, "underway");
        const ConnParams log_on = c.make();
        EXPECT_EQ(drop_left_over_restores(s), 0);  // a start elsewhere meanwhile
        EXPECT_EQ(logs_on(log_on), c.dropped == 0);  // a restore's mark never logs on
        EXPECT_TRUE(there(database, "underway"));
        in_use.reset();  // cut off
        EXPECT_EQ(drop_left_over_restores(s), c.dropped);  // the next start
        EXPECT_FALSE(logs_on(log_on));
        EXPECT_FALSE(there(role, log_on.user));
        EXPECT_EQ(there(database, "underway"), c.dropped == 0);
    }
    expect_server_intact();
}
