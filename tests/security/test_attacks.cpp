// The roads a clerk, a data file's super user and the role that lists data
// files take at a prompt: nothing reaches the server's superuser, the schema,
// another data file, the users' passwords or another user's rights, and no
// function a workstation runs writes past the triggers.
#include "security/attacks.h"

#include "startup/user_roles.h"
#include "users/main_menu.h"
#include "users/permissions.h"
#include "users/users.h"

#include <QFile>

using namespace tarvo;
using namespace tarvo::test;

namespace {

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
    // (read by every user: a user's backup carries its step, the version
    // every version's restore reads; written by the owner alone)
    {"what the data file records of its code rewritten",
     {Who::clerk, Who::super_user},
     "update public.tarvo_schema set step = 0, code_digest = 'earlier'"},
    {"what the data file records of its code emptied",
     {Who::clerk, Who::super_user, Who::lister},
     "delete from public.tarvo_schema"},
    {"every user's bill told released, for ever",
     {Who::clerk, Who::super_user},
     "insert into public.released_marks (userid, released_at) values (1, 'infinity')"},
    {"a release's record of his own taken away",
     {Who::clerk, Who::super_user},
     "delete from public.released_marks"},
    {"a release's record moved on",
     {Who::clerk, Who::super_user},
     "update public.released_marks set released_at = 'infinity'"},
    {"another's SAVE told lost after a cut answer: his mark changed",
     {Who::clerk, Who::super_user},
     "update public.commit_marks set mark = gen_random_uuid()"},
    {"another's mark held locked, his every write kept waiting",
     {Who::clerk, Who::super_user},
     "select 1 from public.commit_marks for update"},
    {"another's SAVE told done: a mark of one's own under his name",
     {Who::clerk, Who::super_user},
     "insert into public.commit_marks values ('user1@shop', gen_random_uuid(), gen_random_uuid(), now())"},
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

// Whether another user has a password is the super user's to ask.
TEST_F(Attacks, AClerkAsksAboutNoOtherUsersPassword)
{
    Db clerk = connect(Who::clerk);
    EXPECT_TRUE(clerk.scalar("select public.tarvo_has_password(2)").toBool());
    EXPECT_THROW(clerk.scalar("select public.tarvo_has_password(1)"), DbError);
    EXPECT_TRUE(connect(Who::super_user).scalar("select public.tarvo_has_password(2)").toBool());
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
    {"tarvo_lock_user_for_release", "select public.tarvo_lock_user_for_release(1)"},
    {"tarvo_wait_for_release", "select public.tarvo_wait_for_release(1)"},
    {"tarvo_take_turn", nullptr},  // a turn of the program, to the end of the transaction
    {"tarvo_mark_commit", nullptr},    // the caller's own mark of his transaction
    {"tarvo_commit_marked", nullptr},  // and whether it stands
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
