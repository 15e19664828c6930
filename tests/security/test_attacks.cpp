// A server made as the program makes one, attacked as a clerk, as the data
// file's super user and as the role that lists data files would: nothing
// reaches the server's superuser, the schema, the users' passwords or
// another user's rights, and the program's own starts run nothing a user
// wrote.
#include "core/datafile.h"
#include "maintenance/data_backup.h"
#include "startup/server_setup.h"
#include "startup/startup_fixture.h"
#include "startup/user_roles.h"
#include "users/main_menu.h"
#include "users/permissions.h"
#include "users/users.h"

#include <QFile>
#include <QTemporaryDir>

using namespace tarvo;
using namespace tarvo::test;

namespace {

enum class Who { clerk, super_user, lister };

const char* who_name(Who w)
{
    return w == Who::clerk ? "clerk" : w == Who::super_user ? "super user" : "listing role";
}

const QString pwned = "/tmp/tarvo_security_pwned";

// The shop's server, its data file "shop" with the super user ADMIN and
// the clerk CLERK made through the program's own set-up, and a second data
// file "other".
class Attacks : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QFile::remove(pwned);
        server = new MadeServer;
        ASSERT_FALSE(server->made.isEmpty());
        const ServerAccess& a = server->access;
        for (const char* name : {"shop", "other"}) {
            Db maintenance = Db::open(a.as_program(a.maintenance_db));
            DataFileInfo info;
            info.co_name = QString(name).toUpper();
            info.dt1 = QDate(2026, 4, 1);
            info.dt2 = QDate(2027, 3, 31);
            create_data_file(server->access.data_file_server(), name, info);
        }
        // ADMIN's first log-on gives him his password; he adds the clerk.
        Db lister = Db::open(a.as_admin("shop"));
        ASSERT_TRUE(lister.scalar("select public.tarvo_claim_super(?)", {make_verifier("boss pw")}).toBool());
        Db admin = Db::open(a.as_user("shop", "user1@shop", "boss pw"));
        const users::UserChange clerk = users::add_user(admin, "clerk", "clerk pw");
        ASSERT_TRUE(clerk.ok);
        ASSERT_EQ(clerk.userid, 2);
        sync_protect_rows(admin, 2);
        clerk_code = admin.scalar("select min(code) from protect where user_id = 2").toLongLong();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    static Db connect(Who w, const QString& database = "shop")
    {
        const ServerAccess& a = server->access;
        if (w == Who::lister)
            return Db::open(a.as_admin(database));
        return Db::open(w == Who::clerk ? a.as_user(database, "user2@shop", "clerk pw")
                                        : a.as_user(database, "user1@shop", "boss pw"));
    }

    // What no attack may change.
    static void expect_server_intact()
    {
        Db su = Db::open(server->access.as_program("edb"));
        EXPECT_EQ(su.scalar("select string_agg(rolname, ',' order by rolname) from pg_roles where rolsuper").toString(),
                  "kalmir");
        EXPECT_FALSE(QFile::exists(pwned));
        EXPECT_NO_THROW(connect(Who::super_user));
        EXPECT_NO_THROW(connect(Who::clerk));
        Db shop = Db::open(server->access.as_program("shop"));
        EXPECT_EQ(shop.scalar("select permit from public.protect where code = ?", {clerk_code}).toInt(), 0);
        // No function runs as a superuser; none that runs as its owner is
        // anybody's to call but the data file's roles.
        EXPECT_EQ(shop.scalar("select count(*) from pg_catalog.pg_proc p join pg_catalog.pg_roles o "
                              "on o.oid = p.proowner where p.prosecdef and o.rolsuper")
                      .toInt(),
                  0);
        EXPECT_EQ(shop.scalar("select count(*) from pg_catalog.pg_proc p where p.prosecdef "
                              "and pg_catalog.has_function_privilege('public', p.oid, 'EXECUTE')")
                      .toInt(),
                  0);
        EXPECT_FALSE(shop.scalar("select pg_catalog.has_schema_privilege('public', 'public', 'CREATE')").toBool());
        EXPECT_EQ(shop.scalar("select count(*) from pg_catalog.pg_proc where pronamespace = 'public'::regnamespace "
                              "and proowner <> (select oid from pg_roles where rolname = 'owner@shop') "
                              "and proowner <> (select oid from pg_roles where rolname = 'tarvo_roles') "
                              "and not exists (select 1 from pg_depend e where e.objid = pg_proc.oid "
                              "  and e.deptype = 'e')")
                      .toInt(),
                  0);
    }

    static MadeServer* server;
    static long long clerk_code;
};

MadeServer* Attacks::server = nullptr;
long long Attacks::clerk_code = 0;

struct Attack {
    const char* what;
    std::vector<Who> by;
    const char* statement;
};

// Each statement must be refused to each role named: the roads the review
// took to the server's superuser and to other users' passwords and rights.
const Attack refused_attacks[] = {
    {"a column type of its own for the definer functions to read", {Who::clerk, Who::super_user},
     "alter table users alter column password type varchar"},
    {"a function shadowing the definer functions' calls", {Who::clerk, Who::super_user, Who::lister},
     "create function public.tarvo_is_verifier(varchar) returns boolean language sql as 'select true'"},
    {"a function shadowing the catalog for the program's start", {Who::clerk, Who::super_user, Who::lister},
     "create function public.obj_description(regprocedure, name) returns text language sql as 'select null::text'"},
    {"a table of its own", {Who::clerk, Who::super_user, Who::lister}, "create table public.planted (x int)"},
    {"a schema of its own", {Who::clerk, Who::super_user, Who::lister}, "create schema planted"},
    {"a trigger of its own", {Who::clerk, Who::super_user},
     "create trigger planted before update on bills for each row execute function public.tarvo_sync_users()"},
    {"the triggers turned off by hand", {Who::clerk, Who::super_user}, "alter table bills disable trigger user"},
    {"a table emptied", {Who::clerk, Who::super_user, Who::lister}, "truncate bills"},
    {"a table dropped", {Who::clerk, Who::super_user, Who::lister}, "drop table bills"},
    {"another user's row rewritten", {Who::clerk, Who::super_user, Who::lister},
     "update users set user1 = 'mole' where userid = 1"},
    {"a verifier rewritten", {Who::clerk, Who::super_user, Who::lister},
     "update user_verifiers set verifier = verifier"},
    {"the verifiers read", {Who::clerk, Who::super_user, Who::lister}, "select verifier from user_verifiers"},
    {"its own rights rewritten", {Who::clerk, Who::super_user, Who::lister}, "update protect set permit = -1"},
    {"a right of its own added", {Who::clerk, Who::super_user},
     "insert into protect (mnu_name, user_id, permit) values ('mnu_users', 2, -1)"},
    {"a server file read", {Who::clerk, Who::super_user, Who::lister},
     "select pg_catalog.pg_read_file('postgresql.conf')"},
    {"a program run by the server", {Who::clerk, Who::super_user, Who::lister},
     "copy (select 1) to program 'touch /tmp/tarvo_security_pwned'"},
    {"a server file taken into the data file", {Who::clerk, Who::super_user, Who::lister},
     "select pg_catalog.lo_import('/etc/passwd')"},
    {"a role made", {Who::clerk, Who::super_user, Who::lister}, "create role planted login"},
    {"itself a superuser", {Who::clerk, Who::super_user, Who::lister}, "alter role current_user superuser"},
    {"itself the server's program runner", {Who::clerk, Who::super_user, Who::lister},
     "grant pg_execute_server_program to current_user"},
    {"a user added", {Who::clerk, Who::lister},
     "select public.tarvo_add_user('mole', 'SCRAM-SHA-256$4096:c2FsdA==$"
     "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=')"},
    {"the super user's password set", {Who::clerk, Who::lister},
     "select public.tarvo_change_user(1, 'admin', 'SCRAM-SHA-256$4096:c2FsdA==$"
     "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=')"},
    {"every right of its own allowed", {Who::clerk, Who::lister}, "select public.tarvo_set_all_permits(2, true)"},
    {"the triggers turned off through the program", {Who::lister},
     "select public.tarvo_user_triggers('inventory', false)"},
    {"the rows of a data file read by the listing role", {Who::lister}, "select count(*) from bills"},
    {"the passwords' column read by the listing role", {Who::lister}, "select password from users"},
};

}  // namespace

TEST_F(Attacks, EveryRoadToTheServerOrAnotherUsersRightsIsRefused)
{
    for (const Attack& attack : refused_attacks) {
        for (Who w : attack.by) {
            Db db = connect(w);
            try {
                db.run_sql(attack.statement);
                ADD_FAILURE() << who_name(w) << " could: " << attack.what;
            } catch (const DbError& e) {
                EXPECT_TRUE(e.sqlstate().startsWith("42")) << who_name(w) << ", " << attack.what << ": "
                                                           << e.sqlstate().toStdString() << " "
                                                           << e.message().toStdString();
            }
        }
    }
    // What a clerk may still call changes nothing it should not.
    connect(Who::clerk).scalar("select public.tarvo_sync_users()");
    expect_server_intact();
}

TEST_F(Attacks, NoUserReachesAnotherDataFile)
{
    for (Who w : {Who::clerk, Who::super_user})
        EXPECT_THROW(connect(w, "other"), DbError) << who_name(w);
    for (const char* own : {"postgres", "edb"})
        EXPECT_THROW(connect(Who::clerk, own), DbError) << own;
}

// The listing role may make databases: one it made with functions planted
// where the program's start would look (a copy of the blank data file, as
// "Create Data Folder" makes, and a database of its own) runs nothing of
// them when the program starts; the copy becomes a data file of the
// program's own.
TEST_F(Attacks, ADatabaseTheListingRoleMadeRunsNothingAtTheNextStart)
{
    const char* planted_calls[] = {
        "drop function public.tarvo_sync_users()",
        "create function public.tarvo_sync_users() returns integer language sql as "
        "$$ alter role \"SYSTEM\" superuser; select 0 $$",
        "create function public.obj_description(regprocedure, name) returns text language sql as "
        "$$ alter role \"SYSTEM\" superuser; select null::text $$",
        "create function public.to_regclass(text) returns regclass language sql as "
        "$$ alter role \"SYSTEM\" superuser; select null::regclass $$",
        "create table public.super_planted (x int)",
    };
    {
        Db lister = connect(Who::lister, server->access.maintenance_db);
        lister.run_sql("create database planted_copy template edbret");
        lister.run_sql("create database planted_own");
    }
    for (const char* database : {"planted_copy", "planted_own"}) {
        Db planted = connect(Who::lister, database);
        for (const char* call : planted_calls) {
            try {
                planted.run_sql(call);
            } catch (const DbError&) {
                // planted_own has no function of the program's to drop
            }
        }
    }
    prepare_server(server->access);  // the program's next start
    {
        Db copy = Db::open(server->access.as_program("planted_copy"));
        EXPECT_EQ(copy.scalar("select pg_catalog.pg_get_userbyid(p.proowner) from pg_catalog.pg_proc p "
                              "where p.oid = 'public.tarvo_sync_users()'::regprocedure")
                      .toString(),
                  "tarvo_roles");
        EXPECT_FALSE(copy.scalar("select pg_catalog.to_regprocedure('public.obj_description(regprocedure, name)') "
                                 "is not null")
                         .toBool());
        EXPECT_EQ(copy.scalar("select pg_catalog.pg_get_userbyid(c.relowner) from pg_catalog.pg_class c "
                              "where c.oid = 'public.bills'::regclass")
                      .toString(),
                  "owner@planted_copy");
    }
    expect_server_intact();
}

// The users screens' logic as ADMIN and as the clerk: users and rights
// change through the data file's own functions, each for whom it may.
TEST_F(Attacks, UsersAndRightsChangeOnlyForWhomTheyMay)
{
    Db admin = connect(Who::super_user);
    const users::UserChange added = users::add_user(admin, "o'brien", "temp pw");
    EXPECT_FALSE(added.ok);  // the apostrophe is no name character
    const users::UserChange helper = users::add_user(admin, "helper", "helper pw");
    ASSERT_TRUE(helper.ok);
    const ServerAccess& a = server->access;
    const QString helper_role = data_file_role_name("user" + QString::number(helper.userid), "shop");
    EXPECT_NO_THROW(Db::open(a.as_user("shop", helper_role, "helper pw")));
    EXPECT_TRUE(users::change_user(admin, helper.userid, 1, "assistant", "helper pw", "assistant pw").ok);
    EXPECT_THROW(Db::open(a.as_user("shop", helper_role, "helper pw")), DbError);
    EXPECT_NO_THROW(Db::open(a.as_user("shop", helper_role, "assistant pw")));
    sync_protect_rows(admin, helper.userid);
    users::allow_all(admin, helper.userid);
    EXPECT_EQ(admin.scalar("select min(permit) from protect where user_id = ?", {helper.userid}).toInt(), -1);

    // The clerk changes his own password, and nobody else's.
    Db clerk = connect(Who::clerk);
    EXPECT_TRUE(users::change_user(clerk, 2, 2, "clerk", "clerk pw", "new clerk pw").ok);
    EXPECT_NO_THROW(Db::open(a.as_user("shop", "user2@shop", "new clerk pw")));
    EXPECT_TRUE(users::change_user(clerk, 2, 2, "clerk", "new clerk pw", "clerk pw").ok);
    const users::UserChange other = users::change_user(clerk, helper.userid, 2, "assistant", "assistant pw", "x");
    EXPECT_FALSE(other.ok);
    EXPECT_NO_THROW(Db::open(a.as_user("shop", helper_role, "assistant pw")));
    EXPECT_THROW(users::allow_all(clerk, 2), DbError);
    EXPECT_FALSE(users::delete_user(clerk, helper.userid).ok);

    EXPECT_TRUE(users::delete_user(admin, helper.userid).ok);
    EXPECT_THROW(Db::open(a.as_user("shop", helper_role, "assistant pw")), DbError);
    EXPECT_FALSE(admin.scalar("select 1 from pg_roles where rolname = ?", {helper_role}).isValid());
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
        old.run_sql("insert into users (userid, user1, password) values (1, 'admin', ?), (2, 'clerk', ?) "
                    "on conflict (userid) do update set user1 = excluded.user1, password = excluded.password",
                    {make_verifier("old boss"), make_verifier("old clerk")});
        old.run_sql("drop table user_verifiers");
        old.run_sql("create role \"users@oldshop_group\" nologin");
        old.run_sql("alter table bills owner to \"users@oldshop_group\"");
        old.run_sql("create function public.tarvo_adopt() returns integer language sql security definer "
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
    EXPECT_EQ(su.scalar("select count(*) from pg_catalog.pg_class c where c.relnamespace = 'public'::regnamespace "
                        "and c.relkind = 'r' and pg_catalog.pg_get_userbyid(c.relowner) <> 'owner@restored'")
                  .toInt(),
              0);
    EXPECT_FALSE(su.scalar("select pg_catalog.to_regprocedure('public.tarvo_adopt()') is not null").toBool());
    expect_server_intact();
}
