// A data file of an earlier version that the program cannot list (no owner
// role, no listing: the release before this one's backup restored as that
// version left its data files, every table the server's superuser's) is
// named at the start, and at the yes brought in by the program's own road:
// dumped by a log-on that only reads, restored as a backup is. The server's
// superuser never enters it: here its sessions there are refused.
#include "maintenance/data_backup.h"
#include "maintenance/forms/startup_openers.h"
#include "startup/forms/welcome.h"
#include "startup/startup_fixture.h"
#include "data_check/data_file_check.h"
#include "support/source_dir.h"

#include <QCoreApplication>
#include <QScopeGuard>

using namespace tarvo;
using namespace tarvo::test;

namespace {

bool role_there(Db& admin, const QString& role)
{
    return admin.scalar("select 1 from pg_catalog.pg_roles where rolname = ?", {role}).isValid();
}

}  // namespace

using EarlierVersionsDataFile = DataFileTest;

TEST_F(EarlierVersionsDataFile, IsBroughtInAtTheYesWithoutTheSuperuserEnteringIt)
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString old = "dsouzaold" + pid;
    const QString name = "dsouza" + pid + "in";
    const QString lister = "SYSTEM_old" + pid;
    const ConnParams su = server_params();
    Db admin = Db::open(su);
    auto drop = qScopeGuard([&] {
        for (const QString& d : {old, name})
            admin.run_sql("drop database if exists " + quote_identifier(d) + " with (force)");
        drop_data_file_roles(admin, name);
        admin.run_sql("drop owned by \"" + lister + "\"");
        admin.run_sql("drop role \"" + lister + "\"");
    });

    // The old data file as an earlier version left it on its server.
    admin.run_sql("create database " + quote_identifier(old));
    ConnParams into_old = su;
    into_old.database = old;
    const ToolResult made = run_pg_client(
        "pg_restore", into_old,
        {"--no-owner", "--no-privileges", source_dir() + "/tests/maintenance/fixtures/dsouza_made_before_owner_log_ons.backup"});
    ASSERT_TRUE(Db::open(server_params(old)).scalar("select count(*) from bills").toInt() > 200) << made.output.toStdString();
    const int old_bills = Db::open(server_params(old)).scalar("select count(*) from bills").toInt();
    admin.run_sql("alter role " + quote_identifier(su.user) + " in database " + quote_identifier(old) +
                  " set session_preload_libraries = 'tarvo_the_superuser_stays_out'");
    ASSERT_THROW(Db::open(server_params(old)), DbError);

    prepare_listing_role(admin, lister, "lister pw");
    ProgramFolder folder;
    {
        Settings s = Settings::load(folder.path());
        s.set("server/admin_role", lister);
        s.set("server/admin_password", "lister pw");
    }
    folder.point(state, QString());
    const ServerAccess access = server_access(folder.path(), state.db_server, state.db_port);
    ASSERT_EQ(access.admin_role, lister);
    ASSERT_EQ(data_files_out_of_sight(access, {old}), QStringList{old});

    StartupHooks hooks;
    add_backup_restore_openers(hooks, state);
    welcome w(state, hooks);

    // No: nothing is made, and the next start asks again.
    msg.expect(bring_in_question(old), ans_no);
    EXPECT_FALSE(w.offer_bringing_in({old}, access));
    EXPECT_FALSE(admin.scalar("select 1 from pg_database where datname = ?", {name}).isValid());
    EXPECT_EQ(data_files_out_of_sight(access, {old}), QStringList{old});

    // Yes: its name asked (again after one no data file may have), then
    // brought in.
    msg.expect(bring_in_question(old), ans_yes);
    msg.expect_input("Dsouza New");
    msg.expect("INVALID DATA");
    msg.expect_input(name);
    msg.expect("");
    EXPECT_TRUE(w.offer_bringing_in({old}, access));
    expect_boxes_done(msg);
    EXPECT_TRUE(msg.last_prompt().startsWith("DATABASE " + old + " BROUGHT IN AS DATAFILE " + name + "."))
        << msg.last_prompt().toStdString();

    // Its users log on with their own passwords, its rows are all there,
    // and it keeps every promise the checker knows.
    const struct {
        int userid;
        const char* password;
    } users[] = {{1, "shop boss 1"}, {2, "counter clerk"}, {3, "night shift"}};
    for (const auto& u : users)
        EXPECT_NO_THROW(Db::open(harness_access().as_user(name, data_file_role_name("user" + QString::number(u.userid), name),
                                                          u.password)))
            << u.userid;
    Db clerk = Db::open(harness_access().as_user(name, data_file_role_name("user2", name), "counter clerk"));
    EXPECT_EQ(clerk.scalar("select co_name from super").toString(), "D'SOUZA MEDICALS");
    EXPECT_EQ(clerk.scalar("select count(*) from bills").toInt(), old_bills);
    Db o = Db::open(harness_server().owner(name));
    o.run_sql("set search_path = public, pg_catalog");
    const std::vector<check::Problem> problems = check::check_data_file(o);
    EXPECT_TRUE(problems.empty()) << check::describe(problems).toStdString();

    // The reader is gone; the old database stays, and is named no more
    // while the data file it became is there.
    EXPECT_FALSE(role_there(admin, data_file_role_name("reader", old)));
    EXPECT_TRUE(admin.scalar("select 1 from pg_database where datname = ?", {old}).isValid());
    EXPECT_EQ(data_files_out_of_sight(access, {old}), QStringList());
    admin.run_sql("drop database " + quote_identifier(name) + " with (force)");
    EXPECT_EQ(data_files_out_of_sight(access, {old}), QStringList{old});

    // A reader a bringing in cut off left reads no more after the next start.
    const ConnParams reader = make_reader(harness_server(), old);
    EXPECT_EQ(Db::open(reader).scalar("select count(*) from public.bills").toInt(), old_bills);
    drop_left_over_restores(harness_server());
    EXPECT_FALSE(role_there(admin, data_file_role_name("reader", old)));
    EXPECT_THROW(Db::open(reader), DbError);
}
