// What a data file's owner plants in it (a cast, a trap of a trigger, rights
// given to strangers, a function under a catalog's or a driver's name, a
// forged mark) runs nothing at the program's next start, which secures the
// data file and takes the planted things away.
#include "security/attacks.h"

#include "core/datafile.h"
#include "startup/server_setup.h"
#include "startup/user_roles.h"

using namespace tarvo;
using namespace tarvo::test;

// The listing role makes no database, so it plants nothing where the
// program's start looks. A data file whose firm's row has a column of a
// type with a cast of its own (a cast is found whatever the search path)
// and a function planted under a catalog function's name: the start reads
// nothing of the data file as the server's superuser, runs nothing of it
// but as the data file's owner, and the planted code goes; the type and
// the column's values, data, stay.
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
    EXPECT_EQ(o.scalar("select package2::text from public.super").toString(), "(2)");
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

// An aggregate is a function of the server's own code whoever makes it,
// and runs the functions it is made of: the owner makes one in `public`
// whose step is code of its own, kept in a schema of the shop's beside a
// table, and makes it a member of one of the program's extensions. The
// start takes it out of the extension and drops it; the extension, the
// indexes made with it and the shop's schema and rows stay.
TEST_F(Attacks, AnAggregateOfTheOwnersInTheProgramsExtensionGoesAtTheNextStart)
{
    const ServerAccess& a = server->access;
    create_data_file(a.data_file_server(), "aggshop", shop_info("AGGREGATE SHOP"));
    const char* trigram_indexes =
        "select count(*) from pg_catalog.pg_index i join pg_catalog.pg_opclass c on c.oid = any (i.indclass) "
        "where c.opcname = 'gin_trgm_ops'";
    long long indexes = 0;
    {
        Db o = as_owner(a, "aggshop");
        indexes = o.scalar(trigram_indexes).toLongLong();
        o.run_sql("create schema shop_notes");
        o.run_sql("create table shop_notes.notes (id integer, note text)");
        o.run_sql("insert into shop_notes.notes values (1, 'D''Souza paid 1,00,000')");
        o.run_sql(trap("create function shop_notes.step(integer, text) returns integer", "return 1"));
        o.run_sql("create aggregate public.tally(text) (sfunc = shop_notes.step, stype = integer)");
        o.run_sql("alter extension pg_trgm add aggregate public.tally(text)");
    }
    prepare_server(a);  // the program's next start
    Db o = as_owner(a, "aggshop");
    EXPECT_FALSE(o.scalar("select pg_catalog.to_regprocedure('public.tally(text)') is not null").toBool());
    EXPECT_EQ(o.scalar("select count(*) from pg_catalog.pg_extension where extname = 'pg_trgm'").toInt(), 1);
    EXPECT_GT(indexes, 0);
    EXPECT_EQ(o.scalar(trigram_indexes).toLongLong(), indexes);
    EXPECT_EQ(o.scalar("select note from shop_notes.notes").toString(), "D'Souza paid 1,00,000");
    const std::optional<DataFileRow> row = listing_of(a, "aggshop");
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->attention.isEmpty()) << row->attention.toStdString();
    EXPECT_TRUE(row->removed.contains("function public.tally(text)")) << row->removed.join(", ").toStdString();
    expect_server_intact();
}

// The owner gives a user's role a password of its choosing (the users'
// verifiers and the role maker are its to run) and the right to make
// things in the data file; as that role it puts in a trusted extension of
// the server's and plants `public.version()` in it, in an extension whose
// owner is neither the data file's owner nor the server's superuser. The
// owner may not take the function out of it: the start stops before it
// changes anything, naming the function and the extension, and once the
// server's superuser has dropped that extension the next start secures
// the data file.
TEST_F(Attacks, AFunctionInAnExtensionOfAUsersRoleStopsTheStart)
{
    const ServerAccess& a = server->access;
    create_data_file(a.data_file_server(), "usextshop", shop_info("USER EXTENSION SHOP"));
    {
        Db o = as_owner(a, "usextshop");
        o.run_sql("update public.user_verifiers set verifier = ? where userid = 1", {make_verifier("owner's pw")});
        o.scalar("select public.tarvo_sync_users()");
        o.run_sql("grant create on database usextshop to \"user1@usextshop\"");
        o.run_sql("grant create on schema public to \"user1@usextshop\"");
    }
    {
        Db u = Db::open(a.as_user("usextshop", "user1@usextshop", "owner's pw"));
        u.run_sql("create extension fuzzystrmatch schema public");
        u.run_sql(trap("create function public.version() returns text", "return 'PostgreSQL 15.0'"));
        u.run_sql("alter extension fuzzystrmatch add function public.version()");
    }
    prepare_server(a);  // the program's next start
    std::optional<DataFileRow> row = listing_of(a, "usextshop");
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->attention.contains("public.version()") && row->attention.contains("fuzzystrmatch"))
        << row->attention.toStdString();
    expect_server_intact();

    {
        ConnParams su = a.as_program("edb");
        su.database = "usextshop";
        Db::open(su).run_sql("drop extension fuzzystrmatch cascade");
    }
    prepare_server(a);
    row = listing_of(a, "usextshop");
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->attention.isEmpty()) << row->attention.toStdString();
    Db o = as_owner(a, "usextshop");
    EXPECT_FALSE(o.scalar("select pg_catalog.to_regprocedure('public.version()') is not null").toBool());
    EXPECT_FALSE(o.scalar("select pg_catalog.has_database_privilege('user1@usextshop', 'usextshop', 'CREATE')")
                     .toBool());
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
