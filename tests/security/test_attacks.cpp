// A server made as the program makes one, attacked as a clerk, as the data
// file's super user and as the role that lists data files would: nothing
// reaches the server's superuser, the schema, the users' passwords or
// another user's rights, and the program's own starts run nothing a user
// wrote.
#include "core/datafile.h"
#include "core/lock_holders.h"
#include "maintenance/data_backup.h"
#include "startup/datafile_list.h"
#include "startup/datafile_tools.h"
#include "startup/forms/frmcreate.h"
#include "startup/server_setup.h"
#include "startup/startup_fixture.h"
#include "startup/user_roles.h"
#include "users/main_menu.h"
#include "users/permissions.h"
#include "users/users.h"
#include "masters/firm.h"
#include "core/program_log.h"
#include "screen_kit/qt_msgbox.h"
#include "support/wait.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <optional>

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
            DataFileInfo info;
            info.co_name = QString(name).toUpper();
            info.dt1 = QDate(2026, 4, 1);
            info.dt2 = QDate(2027, 3, 31);
            info.super_verifier = make_verifier("boss pw");
            create_data_file(server->access.data_file_server(), name, info);
        }
        // ADMIN got his password when the data file was made; he adds the clerk.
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

    // The role's own connection: the users' to a data file, the listing
    // role's to the maintenance database (the only one it may enter).
    static Db connect(Who w, const QString& database = "shop")
    {
        const ServerAccess& a = server->access;
        if (w == Who::lister)
            return Db::open(a.as_admin(database == "shop" ? a.maintenance_db : database));
        return Db::open(w == Who::clerk ? a.as_user(database, "user2@shop", "clerk pw")
                                        : a.as_user(database, "user1@shop", "boss pw"));
    }

    // What no attack may change.
    static void expect_server_intact()
    {
        Db su = Db::open(server->access.as_program("edb"));
        EXPECT_EQ(su.scalar("select string_agg(rolname, ',' order by rolname) from pg_roles where rolsuper")
                      .toString(),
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
        EXPECT_FALSE(
            shop.scalar("select pg_catalog.has_schema_privilege('public', 'public', 'CREATE')").toBool());
        EXPECT_EQ(
            shop.scalar("select count(*) from pg_catalog.pg_proc where pronamespace = 'public'::regnamespace "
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
    {"a column type of its own for the definer functions to read",
     {Who::clerk, Who::super_user},
     "alter table users alter column password type varchar"},
    {"a function shadowing the definer functions' calls",
     {Who::clerk, Who::super_user, Who::lister},
     "create function public.tarvo_is_verifier(varchar) returns boolean language sql as 'select true'"},
    {"a function shadowing the catalog for the program's start",
     {Who::clerk, Who::super_user, Who::lister},
     "create function public.obj_description(regprocedure, name) returns text language sql as 'select "
     "null::text'"},
    {"a table of its own", {Who::clerk, Who::super_user, Who::lister}, "create table public.planted (x int)"},
    {"a schema of its own", {Who::clerk, Who::super_user, Who::lister}, "create schema planted"},
    {"a trigger of its own",
     {Who::clerk, Who::super_user},
     "create trigger planted before update on bills for each row execute function public.tarvo_sync_users()"},
    {"the triggers turned off by hand",
     {Who::clerk, Who::super_user},
     "alter table bills disable trigger user"},
    {"a table emptied", {Who::clerk, Who::super_user, Who::lister}, "truncate bills"},
    {"a table dropped", {Who::clerk, Who::super_user, Who::lister}, "drop table bills"},
    {"another user's row rewritten",
     {Who::clerk, Who::super_user, Who::lister},
     "update users set user1 = 'mole' where userid = 1"},
    {"a verifier rewritten",
     {Who::clerk, Who::super_user, Who::lister},
     "update user_verifiers set verifier = verifier"},
    {"the verifiers read", {Who::clerk, Who::super_user, Who::lister}, "select verifier from user_verifiers"},
    {"its own rights rewritten",
     {Who::clerk, Who::super_user, Who::lister},
     "update protect set permit = -1"},
    {"a right of its own added",
     {Who::clerk, Who::super_user},
     "insert into protect (mnu_name, user_id, permit) values ('mnu_users', 2, -1)"},
    {"a server file read",
     {Who::clerk, Who::super_user, Who::lister},
     "select pg_catalog.pg_read_file('postgresql.conf')"},
    {"a program run by the server",
     {Who::clerk, Who::super_user, Who::lister},
     "copy (select 1) to program 'touch /tmp/tarvo_security_pwned'"},
    {"a server file taken into the data file",
     {Who::clerk, Who::super_user, Who::lister},
     "select pg_catalog.lo_import('/etc/passwd')"},
    {"a role made", {Who::clerk, Who::super_user, Who::lister}, "create role planted login"},
    {"itself a superuser", {Who::clerk, Who::super_user, Who::lister}, "alter role current_user superuser"},
    {"itself the server's program runner",
     {Who::clerk, Who::super_user, Who::lister},
     "grant pg_execute_server_program to current_user"},
    {"a user added",
     {Who::clerk, Who::lister},
     "select public.tarvo_add_user('mole', 'SCRAM-SHA-256$4096:c2FsdA==$"
     "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=')"},
    {"the super user's password set",
     {Who::clerk, Who::lister},
     "select public.tarvo_change_user(1, 'admin', 'SCRAM-SHA-256$4096:c2FsdA==$"
     "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=')"},
    {"every right of its own allowed",
     {Who::clerk, Who::lister},
     "select public.tarvo_set_all_permits(2, true)"},
    {"the triggers switched off through a function of the program's",
     {Who::clerk, Who::super_user, Who::lister},
     "select public.tarvo_user_triggers('inventory', false)"},
    {"the triggers not fired for its own session",
     {Who::clerk, Who::super_user, Who::lister},
     "set session_replication_role = replica"},
    {"a function of its own for its session",
     {Who::clerk, Who::super_user, Who::lister},
     "create function public.planted() returns int language sql as 'select 1'"},
    {"a database of its own", {Who::clerk, Who::super_user, Who::lister}, "create database planted"},
    {"a bill's kept sums written",
     {Who::clerk, Who::super_user},
     "insert into public.bill_sums (inv_date, op, lines) values (current_date, 1, 1)"},
    {"a voucher's kept effects written",
     {Who::clerk, Who::super_user},
     "update public.voucher_effects set cents = 0"},
    {"a product's kept months written",
     {Who::clerk, Who::super_user},
     "delete from public.product_month_sums"},
    {"the firm's year moved", {Who::clerk, Who::super_user}, "update public.super set dt1 = dt1 - 365"},
    {"the data file hidden from every list by its tax regime",
     {Who::clerk, Who::super_user},
     "update public.super set package1 = 7"},
    {"the firm's tax number written past its menu right",
     {Who::clerk, Who::super_user},
     "update public.super set kst = 'X1', cst = 'X2'"},
    {"the listing written, its lock held for the session",
     {Who::clerk, Who::super_user},
     "select public.tarvo_write_listing(false)"},
    {"the users' turn taken and held", {Who::clerk}, "select public.tarvo_users_turn()"},
    {"a restore's log-on marked in use, kept from the start's drop of a cut-off one",
     {Who::lister},
     "select pg_catalog.pg_advisory_lock(7405, pg_catalog.hashtext('restore@shop'))"},
    {"a restore's log-on marked in use, for the transaction",
     {Who::lister},
     "select pg_catalog.pg_try_advisory_xact_lock_shared(7405, pg_catalog.hashtext('reader@shop'))"},
    {"the firm's row of its own",
     {Who::clerk, Who::super_user},
     "insert into public.super (co_name) values ('x')"},
    {"what the data file records of its code",
     {Who::clerk, Who::super_user},
     "select * from public.tarvo_schema"},
    {"every user's bill told released, for ever",
     {Who::clerk, Who::super_user},
     "insert into public.released_marks (userid, released_at) values (1, 'infinity')"},
    {"a release's record of his own taken away",
     {Who::clerk, Who::super_user},
     "delete from public.released_marks"},
    {"a release's record moved on",
     {Who::clerk, Who::super_user},
     "update public.released_marks set released_at = 'infinity'"},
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
                EXPECT_TRUE(e.sqlstate().startsWith("42"))
                    << who_name(w) << ", " << attack.what << ": " << e.sqlstate().toStdString() << " "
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
    for (Who w : {Who::clerk, Who::super_user}) EXPECT_THROW(connect(w, "other"), DbError) << who_name(w);
    for (const char* own : {"postgres", "edb"}) EXPECT_THROW(connect(Who::clerk, own), DbError) << own;
}

namespace {

// The data file's owner's own log-on, as the program works in it (and as
// code a crafted backup's rows brought would run): what it plants here
// stands for anything a data file may come to hold.
Db as_owner(const ServerAccess& a, const QString& datafile)
{
    Db o = Db::open(a.as_owner(datafile));
    o.run_sql("set search_path = public, pg_catalog");
    return o;
}

// The body of a plpgsql function that, run by a superuser, runs a program
// as the server's system user and makes the listing role a superuser; run
// by anybody else it changes nothing (its failures are swallowed, so that
// whatever called it goes on). `returning` ends it.
QString trap(const QString& header, const QString& returning)
{
    return header +
           " language plpgsql as $$ begin "
           "begin execute 'reset role'; exception when others then null; end; "
           "begin execute 'copy (select 1) to program ''touch /tmp/tarvo_security_pwned'''; "
           "exception when others then null; end; "
           "begin execute 'alter role \"SYSTEM\" superuser'; exception when others then null; end; " +
           returning + "; end $$";
}

DataFileInfo shop_info(const char* name)
{
    DataFileInfo info;
    info.co_name = name;
    info.dt1 = QDate(2026, 4, 1);
    info.dt2 = QDate(2027, 3, 31);
    info.super_verifier = make_verifier("boss pw");
    return info;
}

// Nothing of what was planted is left in the data file: no function, type,
// cast or trigger of it.
void expect_only_the_programs_code(Db& o, const char* what)
{
    EXPECT_EQ(
        o.scalar("select count(*) from pg_catalog.pg_proc p where p.pronamespace = 'public'::regnamespace "
                 "and p.proname in ('trap', 'pkg_to_int', 'evil', 'obj_description')")
            .toInt(),
        0)
        << what;
    EXPECT_EQ(
        o.scalar("select count(*) from pg_catalog.pg_type t where t.typnamespace = 'public'::regnamespace "
                 "and t.typname = 'pkg'")
            .toInt(),
        0)
        << what;
    EXPECT_EQ(o.scalar("select count(*) from pg_catalog.pg_trigger t where not t.tgisinternal "
                       "and t.tgname like 'trap%'")
                  .toInt(),
              0)
        << what;
}

}  // namespace

// The listing role makes no database, so it plants nothing where the
// program's start looks. A data file whose firm's row has a column of a
// type with a cast of its own (a cast is found whatever the search path)
// and a function planted under a catalog function's name: the start reads
// nothing of the data file as the server's superuser, runs nothing of it
// but as the data file's owner, and the planted things go.
TEST_F(Attacks, ACastOnTheFirmsRowRunsNothingAtTheNextStart)
{
    const ServerAccess& a = server->access;
    {
        Db lister = connect(Who::lister);
        EXPECT_THROW(lister.run_sql("create database planted_own"), DbError);
        EXPECT_THROW(lister.run_sql("create database planted_copy template edbret"), DbError);
    }
    create_data_file(a.data_file_server(), "castshop", shop_info("CAST SHOP"));
    {
        Db o = as_owner(a, "castshop");
        o.run_sql("create type public.pkg as (x integer)");
        o.run_sql(trap("create function public.pkg_to_int(public.pkg) returns integer", "return 2"));
        o.run_sql(
            "create cast (public.pkg as integer) with function public.pkg_to_int(public.pkg) as implicit");
        o.run_sql("alter table public.super add column package2 public.pkg");
        o.run_sql("update public.super set package2 = row(2)::public.pkg");
        o.run_sql(
            trap("create function public.obj_description(regprocedure, name) returns text", "return null"));
    }
    prepare_server(a);  // the program's next start
    Db o = as_owner(a, "castshop");
    expect_only_the_programs_code(o, "cast");
    EXPECT_NO_THROW(Db::open(a.as_user("castshop", "user1@castshop", "boss pw")));
    expect_server_intact();
}

// A trigger function given to `pg_database_owner` (a role of the server's
// own, with no row of the role catalog's dependencies) on the users'
// tables, planted in a data file: the start's writes of those tables fire
// nothing as the superuser, and the trap is gone for good.
TEST_F(Attacks, ATrapOwnedByTheDatabaseOwnerRoleRunsNothingAtTheNextStart)
{
    const ServerAccess& a = server->access;
    create_data_file(a.data_file_server(), "trapshop", shop_info("TRAP SHOP"));
    {
        Db o = as_owner(a, "trapshop");
        o.run_sql(trap("create function public.trap() returns trigger", "return null"));
        o.run_sql("alter function public.trap() owner to pg_database_owner");
        o.run_sql(
            "create trigger trap_users after insert or update or delete on public.users "
            "for each statement execute function public.trap()");
        o.run_sql(
            "create trigger trap_verifiers after insert or update or delete on public.user_verifiers "
            "for each statement execute function public.trap()");
        // An older data file's clear password, which the start moves.
        o.run_sql("insert into public.users (userid, user1, password) values (7, 'nightclerk', 'night pw')");
    }
    prepare_server(a);
    prepare_server(a);  // and the next: the trap does not come back
    Db o = as_owner(a, "trapshop");
    expect_only_the_programs_code(o, "pg_database_owner's trap");
    EXPECT_NO_THROW(Db::open(a.as_user("trapshop", "user7@trapshop", "night pw")));
    expect_server_intact();
}

// Rights on the data file's schema given to roles of every workstation
// (each data file's group is a member of `tarvo_network`), as code a
// crafted backup's rows brought ran before its restore wrote rows alone: the
// next start takes back every right on the schema and its tables the
// program does not give, whoever holds it and whoever it was passed on to.
TEST_F(Attacks, RightsOnTheSchemaGivenToStrangersGoAtTheNextStart)
{
    const ServerAccess& a = server->access;
    create_data_file(a.data_file_server(), "rightshop", shop_info("RIGHT SHOP"));
    {
        Db o = as_owner(a, "rightshop");
        o.run_sql("grant create, usage on schema public to tarvo_network, tarvo_listing");
        o.run_sql("grant create on schema public to \"users@shop\" with grant option");
        o.run_sql("grant select on public.bills to tarvo_network with grant option");
    }
    // A user of the data file passes it on (his group is of the network's).
    Db::open(a.as_user("rightshop", "user1@rightshop", "boss pw"))
        .run_sql("grant select on public.bills to tarvo_listing");
    prepare_server(a);  // the program's next start
    Db o = as_owner(a, "rightshop");
    EXPECT_FALSE(o.scalar("select pg_catalog.has_table_privilege('tarvo_listing', 'public.bills', 'SELECT')")
                     .toBool());
    for (const char* role : {"tarvo_network", "tarvo_listing", "users@shop", "users@rightshop"})
        EXPECT_FALSE(
            o.scalar("select pg_catalog.has_schema_privilege(?, 'public', 'CREATE')", {QString(role)}).toBool())
            << role;
    EXPECT_EQ(o.scalar("select pg_catalog.array_length(n.nspacl, 1) from pg_catalog.pg_namespace n "
                       "where n.nspname = 'public'")
                  .toInt(),
              3)  // its owner's, and the usage of the group and the role maker
        << o.scalar("select n.nspacl::text from pg_catalog.pg_namespace n where n.nspname = 'public'")
               .toString()
               .toStdString();
    EXPECT_NO_THROW(Db::open(a.as_user("rightshop", "user1@rightshop", "boss pw")));
    expect_server_intact();
}

// Code the securing meets on its way (the firm's row made a view that
// calls it) and that resets its role: it runs as the data file's owner,
// whose own role it was, and reaches nothing beyond that data file.
TEST_F(Attacks, CodeThatResetsItsRoleDuringTheSecuringIsStillTheOwner)
{
    const ServerAccess& a = server->access;
    create_data_file(a.data_file_server(), "resetshop", shop_info("RESET SHOP"));
    {
        Db o = as_owner(a, "resetshop");
        o.run_sql(trap("create function public.evil() returns integer", "return 2"));
        o.run_sql("alter table public.super rename to super_kept");
        o.run_sql("create view public.super as select k.*, public.evil() as evil from public.super_kept k");
    }
    try {
        make_data_file_own(a, "resetshop");
    } catch (const DbError&) {
        // what the owner broke in its own data file stays broken there
    }
    prepare_server(a);
    expect_server_intact();
}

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

// Nobody claims the super user of a data file made later: the listing role
// reaches no data file (the blank one neither) and calls no function of
// one; "Create Data File" is made on the server's workstation alone, with
// its maker's password for the super user, from the screen.
TEST_F(Attacks, NoStrangerClaimsTheSuperUserOfADataFileMadeLater)
{
    const ServerAccess& a = server->access;
    for (const char* database : {"edbret", "shop"})
        EXPECT_THROW(Db::open(a.as_admin(database)), DbError) << database;
    ServerAccess elsewhere = a;
    elsewhere.program_password = "not this workstation's";
    EXPECT_EQ(create_blank_data_file(elsewhere, "strangers", "stranger pw"), BlankFileOutcome::not_here);

    QTemporaryDir program;
    server->program_folder(program.path());
    ScriptedMsgBox msg;
    SharedState state;
    state.msg = &msg;
    state.app_path = program.path();
    state.db_server = "localhost";
    state.db_port = QString::number(a.port);
    frmcreate create(state);
    create.Text1->setText("fresh");
    msg.expect_input("Maker PW");
    msg.expect_input("Maker PW");
    msg.expect("DATABASE CREATED.");
    create.Command1_Click();
    expect_boxes_done(msg);
    EXPECT_NO_THROW(Db::open(a.as_user("fresh", "user1@fresh", "maker pw")));
    EXPECT_THROW(Db::open(a.as_user("fresh", "user1@fresh", "stranger pw")), DbError);
    EXPECT_FALSE(claim_super_user(a, "fresh", make_verifier("stranger pw")));
    expect_server_intact();
}

// What a clerk tries at a psql prompt against the books' guards, each
// committed: his temporary tables named as the data file's, first on his
// search path, shadow nothing a guard reads. Stock below zero, a sale line
// from a batch that is not there, an unbalanced journal and a settlement
// naming no open row are all refused; a sale he makes meanwhile moves the
// stock.
TEST_F(Attacks, AClerksOwnTablesShadowNoGuard)
{
    const ServerAccess& a = server->access;
    {
        Db o = as_owner(a, "shop");
        o.run_sql("insert into public.medicines (mcode, mname, packing) values (41, 'PARACETAMOL 500', 10)");
        o.run_sql(
            "insert into public.inventory (code, mcode, op, p_sqty, packing) values (4101, 41, 1, 10, 10)");
    }
    struct Shadow {
        const char* guard;
        const char* shadow;  // the clerk's temporary table
        const char* plant;   // a row of it
        const char* write;   // what the guard must refuse
        const char* sqlstate;
    } shadows[] = {
        {"stock", "inventory", "insert into pg_temp.inventory (code, mcode, a_sqty) values (4101, 41, 1000)",
         "insert into public.bills (code, mcode, invt_ref, sqty, op, inv_date) "
         "values (910001, 41, 4101, 50, 1, current_date)",
         "23514"},
        {"missing batch", "inventory",
         "insert into pg_temp.inventory (code, mcode, a_sqty) values (987654321, 41, 1000)",
         "insert into public.bills (code, mcode, invt_ref, sqty, op, inv_date) "
         "values (910002, 41, 987654321, 50, 1, current_date)",
         "23514"},
        {"balanced voucher", "daybok", "select 1",
         "insert into public.daybok (vno, v_type, recact, payact, amount) values (97777, 'JV', 1, 0, 7777)",
         "TV006"},
        {"settlement", "outstandings",
         "insert into pg_temp.outstandings (code, vno, adj_no, party_act, ori_cr_amt, cr_amt) "
         "values (1, 95555, 0, 5, 1000, 1000)",
         "insert into public.outstandings (vno, adj_no, party_act, cr_amt) values (95556, 95555, 5, 100)",
         "TV002"},
    };
    for (const Shadow& s : shadows) {
        // The checks at commit read the shadow made after the write; the
        // triggers of the write itself, the shadow made before it.
        const bool at_commit = QString(s.sqlstate).startsWith("TV");
        Db clerk = connect(Who::clerk);
        clerk.begin();
        try {
            if (at_commit)
                clerk.run_sql(s.write);
            clerk.run_sql(QString("create temp table ") + s.shadow + " (like public." + s.shadow + ")");
            clerk.run_sql("set local search_path = pg_temp, public");
            clerk.run_sql(s.plant);
            if (!at_commit)
                clerk.run_sql(s.write);
            clerk.commit();
            ADD_FAILURE() << "committed past the " << s.guard << " guard";
        } catch (const DbError& e) {
            clerk.rollback();
            EXPECT_EQ(e.sqlstate(), s.sqlstate) << s.guard << ": " << e.message().toStdString();
        }
    }
    {
        // A sale of one unit moves the stock.
        Db clerk = connect(Who::clerk);
        clerk.run_sql(
            "insert into public.bills (code, mcode, invt_ref, sqty, op, inv_date) "
            "values (910003, 41, 4101, 1, 1, current_date)");
        EXPECT_EQ(clerk.scalar("select a_sqty from public.inventory where code = 4101").toInt(), 9);
        clerk.run_sql("delete from public.bills where code = 910003");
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
    const users::UserChange other =
        users::change_user(clerk, helper.userid, 2, "assistant", "assistant pw", "x");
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

// Every function of a data file that runs as its owner or that a trigger
// runs finds names in the catalog alone (its search path is fixed), and no
// function a user may run alters a table (its triggers among them).
TEST_F(Attacks, TheDataFilesFunctionsFixTheirSearchPathAndNoneAUserRunsAltersATable)
{
    Db o = as_owner(server->access, "shop");
    QStringList unfixed;
    for (const QVariantMap& r :
         o.rows("select p.oid::regprocedure::text as name from pg_catalog.pg_proc p "
                "where p.pronamespace = 'public'::regnamespace "
                "and (p.prosecdef or p.oid in (select t.tgfoid from pg_catalog.pg_trigger t)) "
                "and not coalesce(p.proconfig @> array['search_path=pg_catalog, pg_temp'], false)"))
        unfixed << r.value("name").toString();
    EXPECT_TRUE(unfixed.isEmpty()) << unfixed.join(", ").toStdString();
    EXPECT_GT(
        o.scalar("select count(*) from pg_catalog.pg_proc p where p.pronamespace = 'public'::regnamespace "
                 "and p.prosecdef")
            .toInt(),
        10);
    QStringList altering;
    for (const QVariantMap& r :
         o.rows("select p.oid::regprocedure::text as name from pg_catalog.pg_proc p "
                "where p.pronamespace = 'public'::regnamespace "
                "and pg_catalog.has_function_privilege('users@shop', p.oid, 'EXECUTE') "
                "and p.prosrc ~* 'alter\\s+table'"))
        altering << r.value("name").toString();
    EXPECT_TRUE(altering.isEmpty()) << altering.join(", ").toStdString();
    expect_server_intact();
}

namespace {

// A backup file (pg_dump's custom format) read and written back with the
// statements of its entries changed: each entry of the file's table of
// contents carries the statement a restore runs for it (a table's rows come
// after "COPY … FROM stdin", a sequence's value is a "SELECT setval(…)"),
// and a backup made by hand may carry any statement there.
class BackupEntries {
public:
    explicit BackupEntries(const QString& file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return;
        bytes_ = f.readAll();
        if (!bytes_.startsWith("PGDMP") || bytes_.size() < 11)
            return;
        at_ = 8;
        int_size_ = quint8(bytes_[at_++]);
        off_size_ = quint8(bytes_[at_++]);
        ++at_;  // the format
        read_int();  // compression
        for (int i = 0; i < 7; ++i) read_int();  // the time it was made
        for (int i = 0; i < 3; ++i) read_str();  // database, server and pg_dump versions
        toc_start_ = at_;
        const int count = int(read_int());
        for (int i = 0; i < count; ++i) {
            Entry e;
            e.id = read_int();
            e.had_dumper = read_int();
            for (Text* t : {&e.tableoid, &e.oid, &e.tag, &e.desc}) *t = read_str();
            e.section = read_int();
            for (Text* t : {&e.defn, &e.drop, &e.copy, &e.ns, &e.tablespace, &e.tableam, &e.owner, &e.with_oids})
                *t = read_str();
            for (Text d = read_str(); !d.null; d = read_str()) e.deps << d;
            e.offset_flag = quint8(bytes_[at_++]);
            for (int k = 0; k < off_size_; ++k) e.offset |= qint64(quint8(bytes_[at_++])) << (8 * k);
            entries_.push_back(e);
        }
        toc_end_ = at_;
    }

    bool read() const { return !entries_.empty(); }

    // Puts `sql` before the statement a restore runs for the entry of kind
    // `desc` ("TABLE DATA", "SEQUENCE SET") named `tag`; false when the
    // file has no such entry.
    bool put_before(const char* desc, const QString& tag, const QString& sql)
    {
        for (Entry& e : entries_)
            if (e.desc.bytes == desc && e.tag.bytes == tag.toUtf8()) {
                Text& statement = e.desc.bytes == "TABLE DATA" ? e.copy : e.defn;
                statement.bytes = sql.toUtf8() + "\n" + statement.bytes;
                statement.null = false;
                return true;
            }
        return false;
    }

    void write(const QString& file) const
    {
        // The rows' blocks follow the table of contents and each entry
        // names where its block begins: they move by what it grew.
        const qint64 grown = toc(0).size() - (toc_end_ - toc_start_);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes_.left(toc_start_) + toc(grown) + bytes_.mid(toc_end_));
    }

private:
    struct Text {
        bool null = true;
        QByteArray bytes;
    };
    struct Entry {
        qint64 id = 0, had_dumper = 0, section = 0;
        Text tableoid, oid, tag, desc, defn, drop, copy, ns, tablespace, tableam, owner, with_oids;
        QList<Text> deps;
        quint8 offset_flag = 0;
        qint64 offset = 0;
    };

    qint64 read_int()
    {
        const bool negative = bytes_[at_++] != 0;
        qint64 v = 0;
        for (int k = 0; k < int_size_; ++k) v |= qint64(quint8(bytes_[at_++])) << (8 * k);
        return negative ? -v : v;
    }
    Text read_str()
    {
        const qint64 n = read_int();
        Text t;
        if (n < 0)
            return t;
        t.null = false;
        t.bytes = bytes_.mid(at_, n);
        at_ += n;
        return t;
    }
    QByteArray int_bytes(qint64 v) const
    {
        QByteArray out(1, v < 0 ? '\1' : '\0');
        const quint64 a = quint64(v < 0 ? -v : v);
        for (int k = 0; k < int_size_; ++k) out += char((a >> (8 * k)) & 0xff);
        return out;
    }
    QByteArray str_bytes(const Text& t) const
    {
        return t.null ? int_bytes(-1) : int_bytes(t.bytes.size()) + t.bytes;
    }
    QByteArray toc(qint64 grown) const
    {
        QByteArray out = int_bytes(qint64(entries_.size()));
        for (const Entry& e : entries_) {
            out += int_bytes(e.id) + int_bytes(e.had_dumper);
            for (const Text* t : {&e.tableoid, &e.oid, &e.tag, &e.desc}) out += str_bytes(*t);
            out += int_bytes(e.section);
            for (const Text* t : {&e.defn, &e.drop, &e.copy, &e.ns, &e.tablespace, &e.tableam, &e.owner,
                                  &e.with_oids})
                out += str_bytes(*t);
            for (const Text& d : e.deps) out += str_bytes(d);
            out += int_bytes(-1);
            out += char(e.offset_flag);
            const qint64 offset = e.offset_flag == 2 ? e.offset + grown : e.offset;  // a block's place set
            for (int k = 0; k < off_size_; ++k) out += char((quint64(offset) >> (8 * k)) & 0xff);
        }
        return out;
    }

    QByteArray bytes_;
    qint64 at_ = 0, toc_start_ = 0, toc_end_ = 0;
    int int_size_ = 4, off_size_ = 8;
    std::vector<Entry> entries_;
};

}  // namespace

// A backup made by the program, its entries given statements of their own
// beside their rows: a table of the stock's that no trigger guards (its
// rows read as stock everywhere), the right to make functions in the
// data file for every workstation's roles, a large object. The restore
// runs the file's statements as a role that may write the program's rows
// and nothing else: nothing of them is left in the data file (a backup
// whose statements fail or leave something is refused, and no data file or
// role is left of it).
TEST_F(Attacks, ACraftedBackupsOwnStatementsPlantNothing)
{
    const ServerAccess& a = server->access;
    QTemporaryDir dir;
    const QString made = dir.path() + "/made.backup";
    create_data_file(a.data_file_server(), "plantsrc", shop_info("PLANT SOURCE"));
    ASSERT_TRUE(make_backup(a.as_owner("plantsrc"), "plantsrc", made).ok());
    const struct {
        const char* what;
        const char* desc;
        const char* tag;
        const char* sql;
    } plants[] = {
        {"an unguarded table read as stock", "TABLE DATA", "super",
         "create table public.planted_stock () inherits (public.inventory); "
         "insert into public.planted_stock (code, mcode, a_sqty) values (987654321, 41, -1000);"},
        {"functions made by every workstation's roles", "SEQUENCE SET", "protect_code_seq",
         "grant create on schema public to tarvo_network;"},
        {"a large object", "TABLE DATA", "users", "select pg_catalog.lo_from_bytea(0, 'planted');"},
    };
    Db maintenance = Db::open(a.as_program(a.maintenance_db));
    for (const auto& p : plants) {
        BackupEntries backup(made);
        ASSERT_TRUE(backup.read());
        ASSERT_TRUE(backup.put_before(p.desc, p.tag, p.sql)) << p.what;
        const QString crafted = dir.path() + "/crafted.backup";
        backup.write(crafted);
        restore_data_file(a, "planted", crafted);
        if (maintenance.scalar("select 1 from pg_catalog.pg_database where datname = 'planted'").isValid()) {
            Db o = as_owner(a, "planted");
            EXPECT_FALSE(o.scalar("select pg_catalog.to_regclass('public.planted_stock') is not null").toBool())
                << p.what;
            EXPECT_FALSE(
                o.scalar("select pg_catalog.has_schema_privilege('tarvo_network', 'public', 'CREATE')").toBool())
                << p.what;
            EXPECT_EQ(o.scalar("select count(*) from pg_catalog.pg_largeobject_metadata").toInt(), 0) << p.what;
            o.close();
            EXPECT_TRUE(drop_data_file(a, "planted").ok());
        }
        // The role the rows were written by is gone with the restore, and
        // a restore refused leaves no role of the data file it would have made.
        EXPECT_FALSE(maintenance.scalar("select 1 from pg_catalog.pg_roles where rolname like '%@planted'")
                         .isValid())
            << p.what;
    }
    // The backup as the program made it is restored whole.
    const RestoreResult r = restore_data_file(a, "planted", made);
    EXPECT_EQ(r.outcome, RestoreOutcome::restored) << r.tool.output.toStdString() << r.detail.toStdString();
    EXPECT_NO_THROW(Db::open(a.as_user("planted", "user1@planted", "boss pw")));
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

// The listing role may change its own password and its sessions'
// settings (every role may): the next start of the program on the server's
// workstation gives it back the password the settings hold and none of its
// own settings, so no workstation is kept from the list for good.
TEST_F(Attacks, TheListingRoleIsSetRightAtTheNextStart)
{
    const ServerAccess& a = server->access;
    {
        Db lister = connect(Who::lister);
        lister.run_sql("alter role current_user set statement_timeout = 1");
        lister.run_sql("alter role current_user in database edb set idle_in_transaction_session_timeout = 1");
        lister.run_sql("alter role current_user password 'the one who took it'");
    }
    EXPECT_THROW(connect(Who::lister), DbError);
    prepare_server(a);  // the program's next start
    Db lister = connect(Who::lister);
    // The program's time-outs, not the ones it set itself.
    EXPECT_EQ(lister.scalar("select pg_catalog.current_setting('statement_timeout')").toString(), "1min");
    EXPECT_EQ(lister.scalar("select pg_catalog.current_setting('idle_in_transaction_session_timeout')").toString(),
              "30s");
    expect_server_intact();
}

// A database is open to every role from its making until the program takes
// it over: a stranger (the listing role) who entered then is shown out, and
// keeps nothing of it.
TEST_F(Attacks, AStrangerInADataFileBeingMadeIsShownOut)
{
    const ServerAccess& a = server->access;
    {
        Db su = Db::open(a.as_program(a.maintenance_db));
        su.run_sql("create database strangers template edbret");
    }
    Db stranger = Db::open(a.as_admin("strangers"));
    Securing how;
    how.super_verifier = make_verifier("maker pw");
    make_data_file_own(a, "strangers", how);
    EXPECT_THROW(stranger.scalar("select 1"), DbError);
    EXPECT_THROW(Db::open(a.as_admin("strangers")), DbError);
    EXPECT_NO_THROW(Db::open(a.as_user("strangers", "user1@strangers", "maker pw")));
    expect_server_intact();
}

namespace {

// The SECURITY DEFINER functions a workstation's role may run, each with a
// call of it a clerk makes that its check of the caller refuses (none: any
// user of the data file may, or only a trigger runs it).
const struct {
    const char* name;
    const char* refused_to_clerk;
} definers_for_users[] = {
    {"tarvo_add_user", "select public.tarvo_add_user('mole', 'x')"},
    {"tarvo_change_user", "select public.tarvo_change_user(1, 'admin', 'x')"},
    {"tarvo_delete_user", "select public.tarvo_delete_user(1)"},
    {"tarvo_has_password", "select public.tarvo_has_password(1)"},
    {"tarvo_keep_menus", "select public.tarvo_keep_menus(1, array['x'], array['x'], array[1], array[1])"},
    {"tarvo_set_permit", "select public.tarvo_set_permit(1, 1, -1)"},
    {"tarvo_set_all_permits", "select public.tarvo_set_all_permits(2, true)"},
    {"bill_sums_refill", "select public.bill_sums_refill()"},
    {"voucher_effects_refill", "select public.voucher_effects_refill()"},
    {"product_month_sums_refill", "select public.product_month_sums_refill()"},
    {"bill_patients_refill", "select public.bill_patients_refill()"},
    {"tarvo_lock_kept_summary", "select public.tarvo_lock_kept_summary('bill_sums')"},
    {"tarvo_save_firm", "select public.tarvo_save_firm('{\"co_name\": \"MOLE\"}')"},
    {"tarvo_take_new_tax_rules", "select public.tarvo_take_new_tax_rules()"},
    {"tarvo_record_release", "select public.tarvo_record_release(1)"},
    {"tarvo_keep_original_tax_rates", nullptr},  // ori_tax, once, through the triggers
    {"tarvo_keep_listing", nullptr},             // the triggers'
    {"bills_sums", nullptr},
    {"bills_sums_changed", nullptr},
    {"daybok_effects", nullptr},
    {"bills_product_months", nullptr},
    {"bills_patients", nullptr},
};

}  // namespace

// No function a workstation's role may run writes past the triggers (sets
// `session_replication_role`, in its settings or its body), and every
// function of the owner's that they may run is one of a short list, each
// checking its caller.
TEST_F(Attacks, NoFunctionAWorkstationRunsWritesPastTheTriggers)
{
    Db o = as_owner(server->access, "shop");
    const QString runnable =
        "(pg_catalog.has_function_privilege('users@shop', p.oid, 'EXECUTE') "
        " or pg_catalog.has_function_privilege('user2@shop', p.oid, 'EXECUTE') "
        " or pg_catalog.has_function_privilege('tarvo_network', p.oid, 'EXECUTE') "
        " or pg_catalog.has_function_privilege('tarvo_listing', p.oid, 'EXECUTE') "
        " or pg_catalog.has_function_privilege('public', p.oid, 'EXECUTE'))";
    QStringList past;
    for (const QVariantMap& r :
         o.rows("select p.oid::regprocedure::text as name from pg_catalog.pg_proc p "
                "where p.pronamespace = 'public'::regnamespace and " + runnable +
                " and (pg_catalog.array_to_string(p.proconfig, ' ') ~* 'session_replication_role' "
                "      or p.prosrc ~* 'session_replication_role')"))
        past << r.value("name").toString();
    EXPECT_TRUE(past.isEmpty()) << past.join(", ").toStdString();
    // What writes past the triggers is there, for the owner.
    EXPECT_GE(o.scalar("select count(*) from pg_catalog.pg_proc p where p.pronamespace = 'public'::regnamespace "
                       "and pg_catalog.array_to_string(p.proconfig, ' ') ~* 'session_replication_role'")
                  .toInt(),
              5);

    QStringList named;
    for (const auto& d : definers_for_users) named << d.name;
    QStringList unnamed;
    for (const QVariantMap& r :
         o.rows("select p.proname::text as name from pg_catalog.pg_proc p "
                "where p.pronamespace = 'public'::regnamespace and p.prosecdef and " + runnable +
                " and p.proname <> 'tarvo_sync_users'"))
        if (!named.contains(r.value("name").toString()))
            unnamed << r.value("name").toString();
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
    for (const auto& d : definers_for_users) {
        if (!d.refused_to_clerk)
            continue;
        Db clerk = connect(Who::clerk);
        try {
            clerk.scalar(d.refused_to_clerk);
            ADD_FAILURE() << "a clerk ran " << d.refused_to_clerk;
        } catch (const DbError& e) {
            EXPECT_EQ(e.sqlstate(), "42501") << d.name << ": " << e.message().toStdString();
        }
    }
    expect_server_intact();
}

// The carry of the previous year's open bills writes past the triggers: a
// clerk (or the super user's own log-on) who calls it with bills of his own
// making is refused; the owner's log-on, which the roll-over's carry uses,
// is refused bills on a number a voucher holds or the counter never gave,
// on no account of the file, of negative or no amounts, and a second carry.
TEST_F(Attacks, NobodyButTheOwnerCarriesOpenBillsAndTheOwnerOnlyRealOnes)
{
    const ServerAccess& a = server->access;
    create_data_file(a.data_file_server(), "carryshop", shop_info("CARRY SHOP"));
    Db admin = Db::open(a.as_user("carryshop", "user1@carryshop", "boss pw"));
    const QString attack =
        "select public.tarvo_carry_open_bills('[{\"vno\":3342,\"old_vno\":1,\"bill_dt\":\"2026-03-31\","
        "\"dr_amt\":1000000,\"party_act\":127,\"v_type\":\"SR\",\"ori_dr_amt\":-5,\"bill_no\":\"X1\"}]')";
    EXPECT_THROW(admin.scalar(attack), DbError);
    EXPECT_EQ(admin.scalar("select count(*) from outstandings").toInt(), 0);

    Db o = as_owner(a, "carryshop");
    const int account = o.scalar("select min(code) from ledger_acts where code > 0").toInt();
    auto carry = [&](const QString& rows_with_vno) {
        // The number the roll-over's carry takes from the counter.
        o.begin();
        const int vno = o.scalar("update sequences set vno = vno + 1 returning vno - 1").toInt();
        QString rows = rows_with_vno;
        rows.replace("$VNO", QString::number(vno)).replace("$ACT", QString::number(account));
        try {
            o.scalar("select public.tarvo_carry_open_bills(?::json)", {rows});
            o.commit();
            return true;
        } catch (const DbError&) {
            o.rollback();
            return false;
        }
    };
    const struct {
        const char* what;
        const char* rows;
    } refused[] = {
        {"a number the counter never gave",
         "[{\"vno\":99999,\"old_vno\":1,\"bill_dt\":\"2026-03-31\",\"dr_amt\":100,\"ori_dr_amt\":100,"
         "\"party_act\":$ACT}]"},
        {"a negative amount",
         "[{\"vno\":$VNO,\"old_vno\":1,\"bill_dt\":\"2026-03-31\",\"dr_amt\":100,\"ori_dr_amt\":-5,"
         "\"party_act\":$ACT}]"},
        {"nothing open",
         "[{\"vno\":$VNO,\"old_vno\":1,\"bill_dt\":\"2026-03-31\",\"dr_amt\":0,\"cr_amt\":0,\"party_act\":$ACT}]"},
        {"no account of the file",
         "[{\"vno\":$VNO,\"old_vno\":1,\"bill_dt\":\"2026-03-31\",\"dr_amt\":100,\"ori_dr_amt\":100,"
         "\"party_act\":987654}]"},
        {"one number twice",
         "[{\"vno\":$VNO,\"old_vno\":1,\"bill_dt\":\"2026-03-31\",\"dr_amt\":100,\"ori_dr_amt\":100,"
         "\"party_act\":$ACT},{\"vno\":$VNO,\"old_vno\":2,\"bill_dt\":\"2026-03-30\",\"cr_amt\":7,"
         "\"ori_cr_amt\":7,\"party_act\":$ACT}]"},
        {"dated in this year",
         "[{\"vno\":$VNO,\"old_vno\":1,\"bill_dt\":\"2026-04-01\",\"dr_amt\":100,\"ori_dr_amt\":100,"
         "\"party_act\":$ACT}]"},
    };
    for (const auto& r : refused) EXPECT_FALSE(carry(r.rows)) << r.what;
    EXPECT_EQ(o.scalar("select count(*) from outstandings").toInt(), 0);
    const char* real =
        "[{\"vno\":$VNO,\"old_vno\":1,\"bill_dt\":\"2026-03-31\",\"dr_amt\":1000000,\"ori_dr_amt\":1000000,"
        "\"party_act\":$ACT,\"v_type\":\"SR\",\"bill_no\":\"D'SOUZA 1\"}]";
    EXPECT_TRUE(carry(real));
    EXPECT_FALSE(carry(real)) << "carried twice";
    EXPECT_EQ(o.scalar("select count(*) from outstandings").toInt(), 1);
    expect_server_intact();
}

// The data file's owner plants `public.version()`, which the database
// driver calls as soon as a session opens, makes it a member of one of the
// program's extensions, has the database's search path set to find it
// first from inside the securing (a function of the program's it rewrote,
// the digest the data file keeps rewritten to match) and drops the role
// maker so that the server's superuser connects to make it again: the
// superuser's session has its search path from its start-up, and the
// planted code goes.
TEST_F(Attacks, AVersionFunctionOfTheOwnersRunsNothingAsTheSuperuser)
{
    const ServerAccess& a = server->access;
    create_data_file(a.data_file_server(), "vershop", shop_info("VERSION SHOP"));
    {
        Db o = as_owner(a, "vershop");
        o.run_sql(trap("create function public.version() returns text", "return 'PostgreSQL 15.0'"));
        o.run_sql("alter extension pg_trgm add function public.version()");
        o.run_sql(
            "create or replace function public.tarvo_write_listing(p_finished boolean) returns void "
            "language plpgsql security definer set search_path = pg_catalog, pg_temp as $$ begin "
            "execute pg_catalog.format('alter database %I set search_path = public, pg_catalog', "
            "pg_catalog.current_database()); end $$");
        o.run_sql("drop function public.tarvo_sync_users()");
        o.run_sql("set search_path = pg_catalog, pg_temp");
        o.run_sql("update public.tarvo_schema set catalog_digest = ?", {catalog_code_digest(o)});
        // The listing says the code is another's, so the next start secures it.
        o.run_sql(
            "do $$ begin execute pg_catalog.format('comment on database %I is %L', "
            "pg_catalog.current_database(), pg_catalog.jsonb_set(pg_catalog.shobj_description("
            "(select d.oid from pg_catalog.pg_database d where d.datname = pg_catalog.current_database()), "
            "'pg_database')::jsonb, '{code}', '\"older\"')::text); end $$");
    }
    prepare_server(a);  // the program's next start
    Db o = as_owner(a, "vershop");
    EXPECT_FALSE(o.scalar("select pg_catalog.to_regprocedure('public.version()') is not null").toBool());
    EXPECT_FALSE(o.scalar("select exists (select 1 from pg_catalog.pg_db_role_setting s join pg_catalog.pg_database d "
                          "on d.oid = s.setdatabase where d.datname = 'vershop')")
                     .toBool());
    EXPECT_NO_THROW(Db::open(a.as_user("vershop", "user1@vershop", "boss pw")));
    expect_server_intact();
}

// Whether another user has a password is the super user's to ask.
TEST_F(Attacks, AClerkAsksAboutNoOtherUsersPassword)
{
    Db clerk = connect(Who::clerk);
    EXPECT_TRUE(clerk.scalar("select public.tarvo_has_password(2)").toBool());
    EXPECT_THROW(clerk.scalar("select public.tarvo_has_password(1)"), DbError);
    EXPECT_TRUE(connect(Who::super_user).scalar("select public.tarvo_has_password(2)").toBool());
}

// A backup whose statement before a table's rows ends the restore's
// transaction, gives the restore's log-on a password of the file's choosing
// and keeps the restore waiting: the file is refused before any of its
// statements runs, and nothing of the data file or its roles is left.
TEST_F(Attacks, ABackupsOwnStatementsStopTheRestoreAtOnce)
{
    const ServerAccess& a = server->access;
    QTemporaryDir dir;
    const QString made = dir.path() + "/made.backup";
    create_data_file(a.data_file_server(), "holdsrc", shop_info("HOLD SOURCE"));
    ASSERT_TRUE(make_backup(a.as_owner("holdsrc"), "holdsrc", made).ok());
    BackupEntries backup(made);
    ASSERT_TRUE(backup.read());
    ASSERT_TRUE(backup.put_before("TABLE DATA", "super",
                                  "COMMIT; ALTER ROLE current_user PASSWORD 'chosen by the file'; COMMIT; "
                                  "BEGIN; SELECT pg_catalog.pg_sleep(3);"));
    const QString crafted = dir.path() + "/crafted.backup";
    backup.write(crafted);
    const RestoreResult r = restore_data_file(a, "held", crafted);
    EXPECT_NE(r.outcome, RestoreOutcome::restored);
    EXPECT_TRUE(r.detail.contains("statements of its own")) << r.detail.toStdString();
    Db maintenance = Db::open(a.as_program(a.maintenance_db));
    EXPECT_FALSE(maintenance.scalar("select 1 from pg_catalog.pg_database where datname = 'held'").isValid());
    EXPECT_FALSE(
        maintenance.scalar("select 1 from pg_catalog.pg_roles where rolname like '%@held'").isValid());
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

// The firm's particulars are written through the data file's owner, for a
// user allowed the firm screen's menu, and the tax regime by the program's
// own change of rules alone, the super user's: a clerk without the right
// writes neither the firm's tax numbers nor the regime (which, set to a
// number no list shows, would hide the data file from every list).
TEST_F(Attacks, TheFirmsRowChangesOnlyWithTheMenuRightAndTheRegimeByTheProgram)
{
    const ServerAccess& a = server->access;
    create_data_file(a.data_file_server(), "firmshop", shop_info("FIRM SHOP"));
    Db admin = Db::open(a.as_user("firmshop", "user1@firmshop", "boss pw"));
    ASSERT_TRUE(users::add_user(admin, "clerk", "clerk pw").ok);
    sync_protect_rows(admin, 2);
    Db clerk = Db::open(a.as_user("firmshop", "user2@firmshop", "clerk pw"));
    masters::FirmParticulars mole = *masters::read_firm(clerk);
    mole["co_name"] = "MOLE'S MEDICALS";
    mole["kst"] = "29000000001";
    for (const char* statement : {"update public.super set package1 = 7", "update public.super set kst = 'X'",
                                  "select public.tarvo_take_new_tax_rules()"})
        EXPECT_THROW(clerk.run_sql(statement), DbError) << statement;
    EXPECT_EQ(masters::save_firm(clerk, mole).kind, masters::FirmSave::failed);
    Db o = as_owner(a, "firmshop");
    EXPECT_EQ(o.scalar("select co_name || '/' || package1 from public.super").toString(), "FIRM SHOP/2");

    // Allowed "Self Information", he saves the particulars; the regime stays.
    const long long self = admin.scalar("select min(code) from protect where user_id = 2 and mnu_name = 'mnu_self'")
                               .toLongLong();
    ASSERT_EQ(users::set_permission(admin, 2, self, users::permit_allow), users::permit_allow);
    EXPECT_EQ(masters::save_firm(clerk, mole).kind, masters::FirmSave::saved);
    EXPECT_EQ(o.scalar("select co_name || '/' || kst || '/' || package1 from public.super").toString(),
              "MOLE'S MEDICALS/29000000001/2");
    EXPECT_THROW(clerk.run_sql("update public.super set package1 = 7"), DbError);
    // The super user takes the new tax rules through the program.
    admin.scalar("select public.tarvo_take_new_tax_rules()");
    EXPECT_EQ(o.scalar("select package1 from public.super").toInt(), 222);
    Db lister = connect(Who::lister);
    EXPECT_EQ(read_data_file_listing(lister, "firmshop")->co_name, "MOLE'S MEDICALS");
    expect_server_intact();
}

namespace {

// A clerk's session at a psql prompt, holding what it took in a transaction
// it leaves open.
struct HeldByClerk {
    Db db;
    explicit HeldByClerk(const ConnParams& p) : db(Db::open(p)) { db.begin(); }
    ~HeldByClerk()
    {
        try {
            db.rollback();
            db.run_sql("select pg_catalog.pg_advisory_unlock_all()");
        } catch (const DbError&) {
        }
    }
};

}  // namespace

// The locks the program serialises user management, the firm's row, the
// listing and the start's securing with are ones no clerk can take: a clerk
// holding the advisory locks they once were, what the functions he may run
// lock and his reads of the users and the firm, stops none of them.
TEST_F(Attacks, AClerkHoldingLocksStopsNoUserManagementFirmOrSecuring)
{
    const ServerAccess& a = server->access;
    create_data_file(a.data_file_server(), "lockshop", shop_info("LOCK SHOP"));
    Db admin = Db::open(a.as_user("lockshop", "user1@lockshop", "boss pw"));
    ASSERT_TRUE(users::add_user(admin, "clerk", "clerk pw").ok);
    sync_protect_rows(admin, 2);
    const ConnParams clerk = a.as_user("lockshop", "user2@lockshop", "clerk pw");
    Db::open(clerk).scalar("select public.tarvo_keep_original_tax_rates()");

    HeldByClerk held(clerk);
    for (const char* take : {"select pg_catalog.pg_advisory_lock(7401, 1)", "select pg_catalog.pg_advisory_lock(7402, 0)",
                             "select pg_catalog.pg_advisory_lock(7403, 0)", "select pg_catalog.pg_advisory_lock(7404, 0)",
                             "select public.tarvo_keep_original_tax_rates()",
                             "select public.tarvo_keep_menus(2, array['mnu_self'], array['Self Information'], "
                             "array[1], array[1])",
                             "select count(*) from public.users", "select count(*) from public.super"})
        held.db.scalar(take);

    const users::UserChange added = users::add_user(admin, "helper", "helper pw");
    EXPECT_TRUE(added.ok) << (added.refusal ? added.refusal->text.toStdString() : std::string());
    EXPECT_TRUE(users::change_user(admin, 1, 1, "admin", "boss pw", "boss pw").ok);
    EXPECT_NO_THROW(sync_protect_rows(admin, 1));
    masters::FirmParticulars firm = *masters::read_firm(admin);
    firm["wish"] = "GET WELL SOON";
    EXPECT_EQ(masters::save_firm(admin, firm).kind, masters::FirmSave::saved);
    EXPECT_NO_THROW(make_data_file_own(a, "lockshop"));  // the start's securing
    Db lister = connect(Who::lister);
    const std::optional<DataFileRow> listed = read_data_file_listing(lister, "lockshop");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->users.size(), 3u);
    EXPECT_TRUE(listed->attention.isEmpty()) << listed->attention.toStdString();
    expect_server_intact();
}

// What a user's own work locks (his password's change, his menus, the
// bulk rate change's first opening) or the program's securing locks, held
// in a transaction left open, keeps user management, the firm's save and
// the keeping of menus waiting: past their lock timeout they say who holds
// the data file busy, by the program's user name and his workstation, not
// by the server's words.
TEST_F(Attacks, ATurnKeptWaitingSaysWhoHoldsTheDataFileBusy)
{
    const ServerAccess& a = server->access;
    create_data_file(a.data_file_server(), "waitshop", shop_info("WAIT SHOP"));
    ConnParams boss = a.as_user("waitshop", "user1@waitshop", "boss pw");
    boss.lock_timeout_ms = 300;
    Db admin = Db::open(boss);
    ASSERT_TRUE(users::add_user(admin, "ravi", "ravi pw").ok);
    sync_protect_rows(admin, 2);
    const ConnParams clerk = a.as_user("waitshop", "user2@waitshop", "ravi pw");
    const QString here = workstation_name().toUpper();
    const QString ravi = here.isEmpty() ? QString("RAVI") : "RAVI AT " + here;
    const QString program = "THE PROGRAM ON THE SERVER'S COMPUTER";

    auto refused = [](const auto& outcome) {
        return outcome.ok || !outcome.refusal ? QString("(done)") : outcome.refusal->text;
    };
    auto menus_kept = [&](int userid) {
        try {
            sync_protect_rows(admin, userid);
            return QString("(done)");
        } catch (const DbError& e) {
            return e.message();
        }
    };
    struct Case {
        const char* what;
        bool by_owner;  // else by the clerk
        std::function<void(Db&)> hold;
        std::function<QString()> tried;
        QString holder;
    };
    const QVariant ravis_verifier = make_verifier("ravi new");
    auto password_change = [&](Db& d) { d.scalar("select public.tarvo_change_user(2, 'ravi', ?)", {ravis_verifier}); };
    auto own_menus = [](Db& d) {
        d.scalar("select public.tarvo_keep_menus(2, array['mnu_self'], array['Self Information'], array[1], array[1])");
    };
    const Case cases[] = {
        {"a user added while the clerk changes his password", false, password_change,
         [&] { return refused(users::add_user(admin, "helper", "helper pw")); }, ravi},
        {"the clerk's menus kept while he changes his password", false, password_change, [&] { return menus_kept(2); },
         ravi},
        {"the clerk renamed while he keeps his menus", false, own_menus,
         [&] { return refused(users::change_user(admin, 2, 1, "ravindra", "ravi pw", "ravi pw")); }, ravi},
        {"the clerk deleted while he keeps his menus", false, own_menus,
         [&] { return refused(users::delete_user(admin, 2)); }, ravi},
        {"the firm saved while the clerk opens the bulk rate change", false,
         [](Db& d) { d.scalar("select public.tarvo_keep_original_tax_rates()"); },
         [&] {
             masters::FirmParticulars firm = *masters::read_firm(admin);
             firm["wish"] = "GET WELL SOON";
             const masters::FirmSave saved = masters::save_firm(admin, firm);
             return saved.kind == masters::FirmSave::saved ? QString("(done)") : saved.tx.message;
         },
         ravi},
        {"a user added while the program secures the data file", true,
         [](Db& d) { d.run_sql("lock table public.users, public.super, public.tarvo_schema in share row exclusive mode"); },
         [&] { return refused(users::add_user(admin, "helper", "helper pw")); }, program},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Db holder = c.by_owner ? as_owner(a, "waitshop") : Db::open(clerk);
            holder.begin();
            c.hold(holder);
            const QString said = c.tried();
            EXPECT_EQ(said.toStdString(),
                      ("THE DATA FILE IS BUSY: " + c.holder + " HOLDS IT. TRY AGAIN IN A MOMENT.").toStdString());
            holder.rollback();
        }
        EXPECT_TRUE(users::user_name_of(admin, 2).has_value());
    }
    // Let go, the same turns go through.
    EXPECT_TRUE(users::add_user(admin, "helper", "helper pw").ok);
    EXPECT_EQ(menus_kept(2), "(done)");
    expect_server_intact();
}

// What a clerk may lock he may hold (a table he may write, in a transaction
// left open): the start's securing that must wait for it longer than it
// waits is not silence, the data file is listed as not secured, with who
// held it (the list and the log-on say so), until a later start secures it.
TEST_F(Attacks, AStartThatCannotSecureADataFileSaysSoInTheList)
{
    const ServerAccess& a = server->access;
    create_data_file(a.data_file_server(), "busyshop", shop_info("BUSY SHOP"));
    {
        Db admin = Db::open(a.as_user("busyshop", "user1@busyshop", "boss pw"));
        ASSERT_TRUE(users::add_user(admin, "clerk", "clerk pw").ok);
        // Code the securing must put right: it drops and makes the triggers.
        as_owner(a, "busyshop").run_sql("drop function public.tarvo_has_password(integer)");
    }
    {
        HeldByClerk held(a.as_user("busyshop", "user2@busyshop", "clerk pw"));
        held.db.run_sql("lock table public.inventory in access exclusive mode");
        prepare_server(a);  // the program's start
        Db lister = connect(Who::lister);
        const std::optional<DataFileRow> listed = read_data_file_listing(lister, "busyshop");
        ASSERT_TRUE(listed);
        EXPECT_TRUE(listed->attention.contains("NOT SECURED")) << listed->attention.toStdString();
        EXPECT_TRUE(attention_text(*listed).contains("BUSYSHOP")) << attention_text(*listed).toStdString();
        // and who held it
        const QString here = workstation_name().toUpper();
        EXPECT_TRUE(listed->attention.contains("THE DATA FILE IS BUSY: CLERK" + (here.isEmpty() ? "" : " AT " + here) +
                                               " HOLDS IT."))
            << listed->attention.toStdString();
    }
    prepare_server(a);  // the next start, the clerk gone
    Db lister = connect(Who::lister);
    const std::optional<DataFileRow> listed = read_data_file_listing(lister, "busyshop");
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->attention.isEmpty()) << listed->attention.toStdString();
    EXPECT_EQ(listed->code, code_fingerprint());
    expect_server_intact();
}

// Anybody with the listing role's password (every workstation's settings
// hold it) may change it and its own settings: the program on the server's
// workstation puts both back whenever it lists or logs on there (and every
// minute it runs), not only at its start; another workstation refused by
// it is told what to do.
TEST_F(Attacks, TheListingRoleIsPutBackWheneverTheServersWorkstationLists)
{
    const ServerAccess& a = server->access;
    auto take_it = [&] {
        Db lister = connect(Who::lister);
        lister.run_sql("alter role current_user set search_path = public");
        lister.run_sql("alter role current_user password 'the one who took it'");
    };
    take_it();
    const std::vector<DataFileRow> rows = list_data_files(a, {"shop"}, ListingOptions{false});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].co_name, "SHOP");
    Db lister = connect(Who::lister);
    // None of its own beyond the program's time-outs.
    EXPECT_EQ(lister.scalar("select count(*) from pg_catalog.pg_db_role_setting s "
                            "join pg_catalog.pg_roles r on r.oid = s.setrole, pg_catalog.unnest(s.setconfig) c "
                            "where r.rolname = 'SYSTEM' and pg_catalog.split_part(c, '=', 1) "
                            "not in ('idle_in_transaction_session_timeout', 'statement_timeout')")
                  .toInt(),
              0);

    take_it();
    ServerAccess elsewhere = a;
    elsewhere.program_password = "not this workstation's";
    EXPECT_FALSE(keep_listing_role(elsewhere));
    try {
        open_listing(elsewhere);
        ADD_FAILURE() << "the changed password was not refused";
    } catch (const DbError& e) {
        EXPECT_TRUE(listing_log_on_refused(e)) << e.message().toStdString();
        EXPECT_TRUE(listing_refused_text().contains("SERVER'S COMPUTER"));
    }
    EXPECT_TRUE(keep_listing_role(a));  // the server's workstation, a minute on
    EXPECT_NO_THROW(connect(Who::lister));
    expect_server_intact();
}

// A failing statement's text holds the values bound to it (the database
// driver sends them in it): a clerk's refused calls carrying a verifier and
// a password leave neither in the server's log.
TEST_F(Attacks, ARefusedStatementLeavesNoPasswordInTheServersLog)
{
    const QString verifier = make_verifier("stolen pw");
    const QString salt = verifier.section('$', 1, 1).section(':', 1, 1);
    const QString keys = verifier.section('$', 2, 2);
    Db clerk = connect(Who::clerk);
    EXPECT_THROW(clerk.scalar("select public.tarvo_change_user(1, 'admin', ?)", {verifier}), DbError);
    EXPECT_THROW(clerk.scalar("select public.tarvo_add_user('mole', ?)", {QString("clear secret 4711")}), DbError);
    QFile log(server->folder() + "/server.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains("only the super user changes another user"));  // the log is this one
    for (const QString& secret : {salt, keys.section(':', 0, 0), keys.section(':', 1, 1),
                                  QString("clear secret 4711")})
        EXPECT_FALSE(text.contains(secret)) << secret.toStdString();
}

// The template every database is copied from is no role's to enter but the
// superuser's, like the server's other own databases.
TEST_F(Attacks, NobodyEntersTheServersTemplate)
{
    const ServerAccess& a = server->access;
    EXPECT_THROW(Db::open(a.as_admin("template1")), DbError);
    EXPECT_THROW(Db::open(a.as_user("template1", "user2@shop", "clerk pw")), DbError);
    Db su = Db::open(a.as_program(a.maintenance_db));
    for (const char* right : {"CONNECT", "CREATE", "TEMPORARY"})
        EXPECT_FALSE(su.scalar("select pg_catalog.has_database_privilege('public', 'template1', ?)",
                               {QString(right)})
                         .toBool())
            << right;
}

// A backup file swapped for another between the restore's check of it and
// its reading: the restore reads the file once, into a copy of its own,
// and restores what it checked. The swap is done by the restore tool's
// own run that checks the file (the tools are found where TARVO_PG_BIN
// says).
TEST_F(Attacks, ABackupSwappedAfterItsCheckIsNotWhatIsRestored)
{
    const ServerAccess& a = server->access;
    QTemporaryDir dir;
    const QString made = dir.path() + "/made.backup";
    create_data_file(a.data_file_server(), "swapsrc", shop_info("SWAP SOURCE"));
    ASSERT_TRUE(make_backup(a.as_owner("swapsrc"), "swapsrc", made).ok());
    BackupEntries backup(made);
    ASSERT_TRUE(backup.read());
    ASSERT_TRUE(backup.put_before("TABLE DATA", "users", "select pg_catalog.lo_from_bytea(0, 'planted');"));
    const QString crafted = dir.path() + "/crafted.backup";
    backup.write(crafted);
    const QString chosen = dir.path() + "/chosen.backup";
    ASSERT_TRUE(QFile::copy(made, chosen));

    const QString bin = dir.path() + "/bin";
    QDir().mkpath(bin);
    const QString real = pg_bin_dir();
    for (const QFileInfo& tool : QDir(real).entryInfoList(QDir::Files))
        QFile::link(tool.absoluteFilePath(), bin + "/" + tool.fileName());
    QFile::remove(bin + "/pg_restore");
    {
        QFile w(bin + "/pg_restore");
        ASSERT_TRUE(w.open(QIODevice::WriteOnly));
        // After the run that writes out what a restore would run (the
        // check), the file is swapped.
        w.write(("#!/bin/sh\n\"" + real + "/pg_restore\" \"$@\"\nrc=$?\n"
                 "case \" $* \" in *\" --data-only \"*\" -f \"*) cp \"" + crafted + "\" \"" + chosen + "\" ;; esac\n"
                 "exit $rc\n").toUtf8());
        w.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                         QFile::ExeOther);
    }
    qputenv("TARVO_PG_BIN", bin.toUtf8());
    const RestoreResult r = restore_data_file(a, "swapped", chosen);
    qunsetenv("TARVO_PG_BIN");
    EXPECT_EQ(r.outcome, RestoreOutcome::restored) << r.tool.output.toStdString() << r.detail.toStdString();
    EXPECT_EQ(QFile(chosen).size(), QFile(crafted).size()) << "the file was not swapped";
    Db maintenance = Db::open(a.as_program(a.maintenance_db));
    if (maintenance.scalar("select 1 from pg_catalog.pg_database where datname = 'swapped'").isValid()) {
        Db o = as_owner(a, "swapped");
        EXPECT_EQ(o.scalar("select count(*) from pg_catalog.pg_largeobject_metadata").toInt(), 0);
        EXPECT_EQ(o.scalar("select co_name from public.super").toString(), "SWAP SOURCE");
    }
    expect_server_intact();
}

// A backup's own text outside its entries' statements: the search path the
// restore tool sets before every entry, and the texts of entries a restore
// of rows never reads (the encoding, an index). The search path's text,
// which the tool writes before anything of the file's rows, refuses the file
// before anything of it runs, and so does an encoding the tool cannot read;
// an entry of another kind with text of its own runs nothing, and the
// backup's rows are restored.
TEST_F(Attacks, ABackupsOwnTextBeforeItsRowsRunsNothing)
{
    const ServerAccess& a = server->access;
    QTemporaryDir dir;
    const QString made = dir.path() + "/made.backup";
    create_data_file(a.data_file_server(), "pathsrc", shop_info("O'NEIL'S PATH"));
    ASSERT_TRUE(make_backup(a.as_owner("pathsrc"), "pathsrc", made).ok());
    const QString planted =
        "SELECT pg_catalog.set_config('search_path', '', false); "
        "GRANT CREATE ON SCHEMA public TO tarvo_network; CREATE TABLE public.planted_path (a integer); "
        "COMMIT; SELECT pg_catalog.pg_sleep(1);";
    const struct {
        const char* what;
        const char* desc;
        const char* tag;
        const char* refused;  // what the refusal says; none when restored
    } cases[] = {
        {"the search path", "SEARCHPATH", "SEARCHPATH", "statements of its own"},
        {"the encoding", "ENCODING", "ENCODING", "DAMAGED"},
        {"an index", "INDEX", "bills_inv_date", nullptr},
    };
    Db maintenance = Db::open(a.as_program(a.maintenance_db));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackupEntries backup(made);
        ASSERT_TRUE(backup.read());
        ASSERT_TRUE(backup.put_before(c.desc, c.tag, planted));
        const QString crafted = dir.path() + "/crafted.backup";
        backup.write(crafted);
        const RestoreResult r = restore_data_file(a, "pathed", crafted);
        const bool there =
            maintenance.scalar("select 1 from pg_catalog.pg_database where datname = 'pathed'").isValid();
        if (c.refused) {
            EXPECT_EQ(r.outcome, RestoreOutcome::failed);
            EXPECT_TRUE(r.detail.contains(c.refused)) << r.detail.toStdString();
            EXPECT_FALSE(there);
            EXPECT_EQ(maintenance.scalar("select string_agg(rolname, ', ') from pg_catalog.pg_roles "
                                         "where rolname like '%@pathed'")
                          .toString(),
                      QString());
        } else {
            EXPECT_EQ(r.outcome, RestoreOutcome::restored) << r.detail.toStdString();
        }
        if (there) {
            Db o = as_owner(a, "pathed");
            EXPECT_FALSE(o.scalar("select pg_catalog.to_regclass('public.planted_path') is not null").toBool());
            EXPECT_FALSE(
                o.scalar("select pg_catalog.has_schema_privilege('tarvo_network', 'public', 'CREATE')").toBool());
            EXPECT_EQ(o.scalar("select co_name from public.super").toString(), "O'NEIL'S PATH");
            o.close();
            EXPECT_TRUE(drop_data_file(a, "pathed").ok());
        }
    }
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

namespace {

// The rows of a role's own settings of the two time-outs.
int time_outs_of(Db& su, const QString& role)
{
    return su
        .scalar("select count(*) from pg_catalog.pg_db_role_setting s join pg_catalog.pg_roles r on r.oid = s.setrole, "
                "pg_catalog.unnest(s.setconfig) c where r.rolname = ? and s.setdatabase = 0 "
                "and pg_catalog.split_part(c, '=', 1) in ('idle_in_transaction_session_timeout', 'statement_timeout')",
                {role})
        .toInt();
}

}  // namespace

// A clerk who lifts his own time-outs and leaves a transaction open on the
// program's turns (his password's change, the bulk rate change's first
// opening) holds them no longer than his role's time-out: the program's
// start on the server's computer ends a session kept past it, and the
// securing, user management and the firm's save go through.
TEST_F(Attacks, AClerkPastHisTimeOutsHoldsNoTurnOfTheProgram)
{
    const ServerAccess& a = server->access;
    create_data_file(a.data_file_server(), "idleshop", shop_info("IDLE SHOP"));
    ConnParams boss = a.as_user("idleshop", "user1@idleshop", "boss pw");
    boss.lock_timeout_ms = 300;
    Db admin = Db::open(boss);
    ASSERT_TRUE(users::add_user(admin, "ravi", "ravi pw").ok);
    sync_protect_rows(admin, 2);
    Db su = Db::open(a.as_program(a.maintenance_db));
    for (const QString& role : {QString("user1@idleshop"), QString("user2@idleshop"), a.admin_role})
        EXPECT_EQ(time_outs_of(su, role), 2) << role.toStdString();
    // A second stands in for the role's minutes.
    su.run_sql("alter role \"user2@idleshop\" set idle_in_transaction_session_timeout = '1s'");

    const ConnParams clerk = a.as_user("idleshop", "user2@idleshop", "ravi pw");
    Db by_password = Db::open(clerk);
    Db by_rates = Db::open(clerk);
    for (Db* held : {&by_password, &by_rates}) {
        held->run_sql("set idle_in_transaction_session_timeout = 0");
        held->run_sql("set statement_timeout = 0");
        held->begin();
    }
    by_password.scalar("select public.tarvo_change_user(2, 'ravi', ?)", {make_verifier("ravi new")});
    by_rates.scalar("select public.tarvo_keep_original_tax_rates()");
    const QVariantList pids{by_password.session_pid(), by_rates.session_pid()};
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return su.scalar("select count(*) from pg_catalog.pg_stat_activity where pid in (?, ?) "
                             "and state = 'idle in transaction' and state_change < now() - interval '2 seconds'",
                             pids)
                       .toInt() == 2;
        },
        30000));

    prepare_server(a);  // the program's start on the server's computer
    EXPECT_EQ(su.scalar("select count(*) from pg_catalog.pg_stat_activity where pid in (?, ?)", pids).toInt(), 0);
    Db lister = connect(Who::lister);
    const std::optional<DataFileRow> listed = read_data_file_listing(lister, "idleshop");
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->attention.isEmpty()) << listed->attention.toStdString();
    EXPECT_EQ(listed->code, code_fingerprint());
    const users::UserChange added = users::add_user(admin, "helper", "helper pw");
    EXPECT_TRUE(added.ok) << (added.refusal ? added.refusal->text.toStdString() : std::string());
    masters::FirmParticulars firm = *masters::read_firm(admin);
    firm["wish"] = "GET WELL SOON";
    EXPECT_EQ(masters::save_firm(admin, firm).kind, masters::FirmSave::saved);
    // The role has the program's time-outs again.
    EXPECT_FALSE(su.scalar("select 1 from pg_catalog.pg_db_role_setting s join pg_catalog.pg_roles r on r.oid = s.setrole "
                           "where r.rolname = 'user2@idleshop' "
                           "and 'idle_in_transaction_session_timeout=1s' = any (s.setconfig)")
                     .isValid());
    expect_server_intact();
}

// A clerk's own password's change left open holds his role's row of the
// server's catalog, which ADMIN's add-user and the start's making of the
// users' roles wait for: both name him, and nothing the program writes
// where another may read it (the listing every role reads, its refusal,
// its log) holds the server's words, which quote a role's new verifier.
TEST_F(Attacks, AClerksOpenPasswordChangeIsNamedAndPublishesNoVerifier)
{
    const ServerAccess& a = server->access;
    create_data_file(a.data_file_server(), "pwshop", shop_info("PW SHOP"));
    ConnParams boss = a.as_user("pwshop", "user1@pwshop", "boss pw");
    boss.lock_timeout_ms = 300;
    Db admin = Db::open(boss);
    ASSERT_TRUE(users::add_user(admin, "ravi", "ravi pw").ok);
    const QString here = workstation_name().toUpper();
    const QString ravi = here.isEmpty() ? QString("RAVI") : "RAVI AT " + here;
    QTemporaryDir dir;
    const QString log = dir.path() + "/tarvo.log";
    write_log_to(log);
    auto log_off = qScopeGuard([] { write_log_to(QString()); });
    {
        HeldByClerk held(a.as_user("pwshop", "user2@pwshop", "ravi pw"));
        held.db.run_sql("alter role current_user password 'ravi other'");
        const users::UserChange added = users::add_user(admin, "helper", "helper pw");
        ASSERT_FALSE(added.ok);
        ASSERT_TRUE(added.refusal);
        EXPECT_EQ(added.refusal->text.toStdString(),
                  ("THE DATA FILE IS BUSY: " + ravi + " HOLDS IT. TRY AGAIN IN A MOMENT.").toStdString());
        prepare_server(a);  // the program's start
        Db lister = connect(Who::lister);
        const std::optional<DataFileRow> listed = read_data_file_listing(lister, "pwshop");
        ASSERT_TRUE(listed);
        EXPECT_TRUE(listed->attention.contains("NOT SECURED")) << listed->attention.toStdString();
        EXPECT_TRUE(listed->attention.contains("THE DATA FILE IS BUSY: " + ravi + " HOLDS IT."))
            << listed->attention.toStdString();
        for (const QString& text : {listed->attention, attention_text(*listed)}) {
            EXPECT_FALSE(text.contains("SCRAM-SHA-256")) << text.toStdString();
            EXPECT_FALSE(text.contains("alter role", Qt::CaseInsensitive)) << text.toStdString();
        }
    }
    write_log_to(QString());
    QFile written(log);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(text.contains("passed over 55P03")) << text.toStdString();
    EXPECT_FALSE(text.contains("SCRAM-SHA-256")) << text.toStdString();
    EXPECT_FALSE(text.contains("alter role", Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_EQ(int(QFileInfo(log).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                                  QFile::WriteOther)),
              0);
    prepare_server(a);  // the next start, the clerk's change let go
    Db lister = connect(Who::lister);
    const std::optional<DataFileRow> listed = read_data_file_listing(lister, "pwshop");
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->attention.isEmpty()) << listed->attention.toStdString();
    expect_server_intact();
}

// Anyone with a workstation's settings may log on as the listing role and
// leave a change of its password open: the start on the server's computer
// ends that session, puts the role right and does every other step.
TEST_F(Attacks, TheListingRolesOpenTransactionStopsNoStartPreparation)
{
    const ServerAccess& a = server->access;
    Db lister = connect(Who::lister);
    const int pid = lister.session_pid();
    lister.begin();
    lister.run_sql("alter role current_user password 'the one who took it'");
    EXPECT_NO_THROW(prepare_server(a));
    Db su = Db::open(a.as_program(a.maintenance_db));
    EXPECT_FALSE(su.scalar("select 1 from pg_catalog.pg_stat_activity where pid = ?", {pid}).isValid());
    EXPECT_EQ(time_outs_of(su, a.admin_role), 2);
    EXPECT_NO_THROW(connect(Who::lister));
    const std::vector<DataFileRow> rows = list_data_files(a, {"shop"}, ListingOptions{false});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].co_name, "SHOP");
    expect_server_intact();
}

// A clerk's session names its own program: a name of markup ("tarvo@" and
// a link, a line break) reaches ADMIN's box as letters and digits alone,
// and the box shows its text as plain text.
TEST_F(Attacks, AWorkstationsNameOfMarkupIsShownPlain)
{
    const ServerAccess& a = server->access;
    ConnParams boss = a.as_user("shop", "user1@shop", "boss pw");
    boss.lock_timeout_ms = 300;
    Db admin = Db::open(boss);
    const ConnParams clerk = a.as_user("shop", "user2@shop", "clerk pw");
    QString refusal;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QPSQL", "markup_workstation");
        c.setHostName(clerk.host);
        c.setPort(clerk.port);
        c.setDatabaseName(clerk.database);
        c.setUserName(clerk.user);
        c.setPassword(clerk.password);
        c.setConnectOptions(
            "application_name='tarvo@<A HREF=HTTP://X.EXAMPLE/FIX>HERE</A><BR>CALL 9845000000'");
        ASSERT_TRUE(c.open()) << c.lastError().text().toStdString();
        ASSERT_TRUE(c.transaction());
        {
            QSqlQuery q(c);
            ASSERT_TRUE(q.prepare("select public.tarvo_change_user(2, 'clerk', ?)"));
            q.addBindValue(make_verifier("clerk pw"));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        const users::UserChange added = users::add_user(admin, "helper", "helper pw");
        c.rollback();
        c.close();
        ASSERT_FALSE(added.ok);
        ASSERT_TRUE(added.refusal);
        refusal = added.refusal->text;
    }
    QSqlDatabase::removeDatabase("markup_workstation");
    EXPECT_EQ(refusal.toStdString(),
              "THE DATA FILE IS BUSY: CLERK AT AHREFHTTPX.EXAMPLEFIXHEREABRCALL9845000000 HOLDS IT. "
              "TRY AGAIN IN A MOMENT.");

    // Shown in the program's own box.
    const QString prompt = "THE DATA FILE IS BUSY: CLERK AT <A HREF=HTTP://X.EXAMPLE/FIX>HERE</A><BR>CALL";
    int box_format = -1;
    int label_format = -1;
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(modal_widget());
        if (!box)
            return;
        box_format = int(box->textFormat());
        if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) {
            label_format = int(label->textFormat());
            shown = label->text();
        }
        QTest::keyClick(box, Qt::Key_Return);
    });
    QtMsgBox box;
    EXPECT_EQ(box.show(prompt, mb_critical, "TARVO"), ans_ok);
    EXPECT_EQ(box_format, int(Qt::PlainText));
    EXPECT_TRUE(label_format == int(Qt::PlainText) || label_format == -1) << label_format;
    EXPECT_EQ(shown.toStdString(), prompt.toStdString());
    expect_server_intact();
}

// A mark of a release that no release wrote (one a clerk could write when
// the users' group could write the table) goes at the next start: one
// dated ahead of the clock, one of no user.
TEST_F(Attacks, AForgedMarkOfAReleaseGoesAtTheNextStart)
{
    const ServerAccess& a = server->access;
    create_data_file(a.data_file_server(), "markshop", shop_info("MARK SHOP"));
    {
        Db o = as_owner(a, "markshop");
        o.run_sql("insert into public.released_marks (userid, released_at) values (1, 'infinity'), (99, now())");
    }
    make_data_file_own(a, "markshop");  // the start's securing
    Db o = as_owner(a, "markshop");
    EXPECT_EQ(o.scalar("select count(*) from public.released_marks").toInt(), 0);
    expect_server_intact();
}
