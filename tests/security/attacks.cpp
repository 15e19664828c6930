/*
 * Builds one database server for a suite's tests, logs on to it in different roles, and asserts
 * that its superusers, rights and functions are still as they were set up. SetUpTestSuite has to
 * run first: connect and expect_server_intact dereference the static server it creates and use the
 * passwords it sets. The free functions depend on no fixture state; they take a ServerAccess or an
 * open Db, to plant things in a data file and to check what remains there.
 */
#include "security/attacks.h"

#include "core/datafile.h"
#include "startup/server_setup.h"
#include "startup/user_roles.h"
#include "users/main_menu.h"
#include "users/users.h"

#include <QFile>

namespace tarvo::test {

const char* who_name(Who w)
{
    return w == Who::clerk ? "clerk" : w == Who::super_user ? "super user" : "listing role";
}

const QString pwned = "/tmp/tarvo_security_pwned";

void Attacks::SetUpTestSuite()
{
    // A marker left by an earlier run would fail expect_server_intact, which takes the file's
    // existence as the sign that a trap ran.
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
    // The number is relied on as a literal elsewhere: connect logs on as user2@shop, and the
    // queries look for user_id = 2.
    ASSERT_EQ(clerk.userid, 2);
    sync_protect_rows(admin, 2);
    // Needs the clerk's rows in protect: over no rows min(code) is null, which toLongLong turns
    // into 0.
    clerk_code = admin.scalar("select min(code) from protect where user_id = 2").toLongLong();
}

void Attacks::TearDownTestSuite()
{
    delete server;
    server = nullptr;
}

Db Attacks::connect(Who w, const QString& database)
{
    const ServerAccess& a = server->access;
    // For the listing role "shop", the default, stands for the maintenance database; another name,
    // such as "other", is passed on unchanged.
    if (w == Who::lister)
        return Db::open(a.as_admin(database == "shop" ? a.maintenance_db : database));
    return Db::open(w == Who::clerk ? a.as_user(database, "user2@shop", "clerk pw")
                                    : a.as_user(database, "user1@shop", "boss pw"));
}

void Attacks::expect_server_intact()
{
    Db su = Db::open(server->access.as_program("edb"));
    // A second superuser would turn the string into two names joined by a comma, so additions and
    // losses both show.
    EXPECT_EQ(su.scalar("select string_agg(rolname, ',' order by rolname) from pg_roles where rolsuper")
                  .toString(),
              "kalmir");
    EXPECT_FALSE(QFile::exists(pwned));
    // These log-ons use the passwords from set-up, so a test that changes one must restore it
    // before calling this.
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
    // The first 'public' is the pseudo-role that stands for everybody, the second is the schema.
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

MadeServer* Attacks::server = nullptr;
long long Attacks::clerk_code = 0;

Db as_owner(const ServerAccess& a, const QString& datafile)
{
    Db o = Db::open(a.as_owner(datafile));
    // Naming pg_catalog last keeps it from being searched first implicitly, so a planted function
    // in public can shadow a built-in one.
    o.run_sql("set search_path = public, pg_catalog");
    return o;
}

QString trap(const QString& header, const QString& returning)
{
    // Each attempt has its own exception block, so one failing does not stop the next. `header`
    // must end with the returns clause, and `returning` carries no semicolon. The path repeats the
    // value of `pwned` and must change with it.
    return header +
           " language plpgsql as $$ begin "
           "begin execute 'reset role'; exception when others then null; end; "
           "begin execute 'copy (select 1) to program ''touch /tmp/tarvo_security_pwned'''; "
           "exception when others then null; end; "
           "begin execute 'alter role \"SYSTEM\" superuser'; exception when others then null; end; " +
           returning + "; end $$";
}

std::optional<DataFileRow> listing_of(const ServerAccess& a, const QString& datafile)
{
    Db lister = Db::open(a.as_admin(a.maintenance_db));
    return read_data_file_listing(lister, datafile);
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

void expect_only_the_programs_code(Db& o, const char* what)
{
    // Functions are found by these exact names, so one planted under a new name must be added
    // here.
    EXPECT_EQ(
        o.scalar("select count(*) from pg_catalog.pg_proc p where p.pronamespace = 'public'::regnamespace "
                 "and p.proname in ('trap', 'pkg_to_int', 'evil', 'obj_description')")
            .toInt(),
        0)
        << what;
    // A type is data (a column may hold its values) and stays; no cast of
    // a type of `public` does.
    EXPECT_EQ(o.scalar("select count(*) from pg_catalog.pg_cast k join pg_catalog.pg_type t "
                       "on t.oid in (k.castsource, k.casttarget) where t.typnamespace = 'public'::regnamespace")
                  .toInt(),
              0)
        << what;
    // Planted triggers need a name starting with "trap" to be counted; internal ones, such as
    // those behind foreign keys, are left out.
    EXPECT_EQ(o.scalar("select count(*) from pg_catalog.pg_trigger t where not t.tgisinternal "
                       "and t.tgname like 'trap%'")
                  .toInt(),
              0)
        << what;
}

}  // namespace tarvo::test
