// How a data file is made the program's own: the superuser's part on the
// maintenance database, the owner's part in one transaction of its own
// log-on, and the listing of a data file that could not be secured.

#include "data_file_parts.h"
#include "datafile.h"
#include "kept_summaries.h"
#include "key_sequences.h"
#include "lock_holders.h"
#include "program_log.h"
#include "schema_upgrade.h"
#include "vat_classes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <vector>

namespace tarvo {

using namespace data_file_parts;

namespace {

// The server's superuser's session in a data file, its search path the
// catalog's, given with its start-up packet.
Db superuser_session_in(const DataFileServer& server, const QString& database)
{
    ConnParams in_file = server.superuser;
    in_file.database = database;
    in_file.catalog_search_path = true;
    return Db::open(in_file);
}

// The server's superuser's session in a data file, for the few catalog
// statements only it may run there (hand_over, make_role_maker). The
// database's settings, which the owner may have set again in its
// transaction, are cleared first, and the session is refused when any came
// with it all the same.
Db superuser_in_data_file(const DataFileServer& server, const QString& database)
{
    {
        Db su = Db::open(server.superuser);
        su.run_sql("set search_path = pg_catalog, pg_temp");
        clear_database_settings(su, database);
    }
    Db su = superuser_session_in(server, database);
    const bool clean =
        su.scalar("select pg_catalog.replace(pg_catalog.current_setting('search_path'), ' ', '') = "
                  "'pg_catalog,pg_temp' "
                  "and not exists (select 1 from pg_catalog.pg_db_role_setting s "
                  "  where s.setdatabase = (select d.oid from pg_catalog.pg_database d "
                  "                          where d.datname = pg_catalog.current_database()) "
                  "  and s.setrole in (0, (select r.oid from pg_catalog.pg_roles r where r.rolname = session_user)))")
            .toBool();
    if (!clean)
        throw DbError("42501", "the data file " + database + " was given settings of its own while it was made "
                               "the program's own");
    return su;
}

}  // namespace

namespace data_file_parts {

// The superuser's part of making a data file the program's own, on the
// maintenance database: roles, the owner's log-on and right to write past
// the triggers, the database's owner, settings and rights. Catalog
// statements alone: nothing of the data file runs.
void take_over(Db& su, const QString& database, const QString& owner_secret)
{
    const QString db = quote_identifier(database);
    const QString owner = data_file_role_name("owner", database);
    const QString group = data_file_role_name("users", database);
    in_a_transaction(su, [&] {
        su.run_sql("set local search_path = pg_catalog, pg_temp");
        take_turn_with_other_set_ups(su);
        if (!su.scalar("select 1 from pg_catalog.pg_database d where d.datname = ?", {database}).isValid())
            throw DbError("3D000", "no data file " + database);
        keep_role(su, network_role, {}, {});
        keep_role(su, listing_role, {}, {network_role});
        keep_role(su, roles_role, RoleAttributes{false, false, true}, {});
        keep_role(su, owner, RoleAttributes{true, true, false}, {});
        keep_role(su, group, {}, {network_role});
        keep_without_members(su, owner);
        keep_without_members(su, roles_role);
        set_role_password(su, owner, data_file_owner_password(owner_secret, database));
        // The owner alone of the data file's roles writes past its triggers.
        if (!su.scalar("select pg_catalog.has_parameter_privilege(?, 'session_replication_role', 'SET')",
                       {owner})
                 .toBool())
            su.run_sql("grant set on parameter session_replication_role to " + quoted_role(owner));

        // The database: the owner's, with no settings of anybody's, connected
        // to by the owner and the group alone.
        if (su.scalar("select r.rolname::text from pg_catalog.pg_database d join pg_catalog.pg_roles r "
                      "on r.oid = d.datdba where d.datname = ?",
                      {database})
                .toString() != owner)
            su.run_sql("alter database " + db + " owner to " + quoted_role(owner));
        clear_database_settings(su, database);
        QSet<QString> have;
        for (const QVariantMap& r :
             su.rows("select coalesce(g.rolname::text, 'PUBLIC') as grantee, x.privilege_type as right from "
                     "pg_catalog.pg_database d, "
                     "pg_catalog.aclexplode(coalesce(d.datacl, pg_catalog.acldefault('d', d.datdba))) x "
                     "left join pg_catalog.pg_roles g on g.oid = x.grantee "
                     "where d.datname = ? and x.grantee <> d.datdba",
                     {database})) {
            const QString who = r.value("grantee").toString();
            const QString right = r.value("right").toString();
            if (who == group && (right == "CONNECT" || right == "TEMPORARY"))
                have.insert(right);
            else
                su.run_sql("revoke " + right + " on database " + db + " from " +
                           (who == "PUBLIC" ? who : pg_quote_name(who)));
        }
        if (have.size() < 2)
            su.run_sql("grant connect, temporary on database " + db + " to " + quoted_role(group));
    });
    // A database is open to every role from its making until now: whoever
    // came in meanwhile and may not connect any more is shown out, once no
    // new session can come in so.
    su.scalar(
        "select pg_catalog.count(pg_catalog.pg_terminate_backend(a.pid)) from pg_catalog.pg_stat_activity a "
        "where a.datname = ? and a.usesysid is not null "
        "and not pg_catalog.has_database_privilege(a.usesysid, a.datid, 'CONNECT')",
        {database});
}

}  // namespace data_file_parts

namespace {

// What the owner may not set right itself, done by the server's superuser
// connected to the data file (`su`), by statements that run nothing of the
// data file's: every table and sequence of the schema, and every other
// schema, given to the owner (who keeps their rows and drops the rest of
// what is not the program's); the schema `public` the database owner's.
void hand_over(Db& su, const QString& owner, int wait_ms)
{
    in_a_transaction(su, [&] {
        su.run_sql("set local search_path = pg_catalog, pg_temp");
        su.run_sql("set local lock_timeout = " + QString::number(wait_ms));
        for (const QVariantMap& r : su.rows("select c.oid::pg_catalog.regclass::text as name, "
                                            "c.relkind::text as kind from pg_catalog.pg_class c "
                                            "where c.relnamespace = 'public'::pg_catalog.regnamespace and "
                                            "c.relkind in ('r', 'p', 'S', 'v', 'm', 'f') "
                                            "and pg_catalog.pg_get_userbyid(c.relowner) <> ? "
                                            "and not exists (select 1 from pg_catalog.pg_depend e where "
                                            "e.classid = 'pg_catalog.pg_class'::pg_catalog.regclass "
                                            "  and e.objid = c.oid and e.deptype in ('a', 'i', 'e')) "
                                            "order by c.relkind <> 'r', c.oid",
                                            {owner})) {
            const QString kind = r.value("kind").toString();
            const QString what = kind == "v"   ? "view"
                                 : kind == "m" ? "materialized view"
                                 : kind == "S" ? "sequence"
                                 : kind == "f" ? "foreign table"
                                               : "table";
            su.run_sql("alter " + what + " " + r.value("name").toString() + " owner to " +
                       quoted_role(owner));
        }
        for (const QVariantMap& r :
             su.rows("select k.nspname::text as name from pg_catalog.pg_namespace k "
                     "where k.nspname not in ('public', 'pg_catalog', 'information_schema', 'pg_toast') "
                     "and k.nspname !~ '^pg_(toast_)?temp_[0-9]+$' and "
                     "pg_catalog.pg_get_userbyid(k.nspowner) <> ?",
                     {owner}))
            su.run_sql("alter schema " + pg_quote_name(r.value("name").toString()) + " owner to " +
                       quoted_role(owner));
        if (!su.scalar("select 1 from pg_catalog.pg_namespace n where n.nspname = 'public' "
                       "and pg_catalog.pg_get_userbyid(n.nspowner) = 'pg_database_owner'")
                 .isValid())
            su.run_sql("alter schema public owner to pg_database_owner");
    });
}

// Is anything in the data file that the owner cannot set right itself
// (see hand_over)?
bool needs_hand_over(Db& o)
{
    return o
        .scalar(
            "select exists (select 1 from pg_catalog.pg_class c "
            "  where c.relnamespace = 'public'::pg_catalog.regnamespace and c.relkind in ('r', 'p', 'S', "
            "'v', 'm', 'f') "
            "  and c.relowner <> (select r.oid from pg_catalog.pg_roles r where r.rolname = current_user) "
            "  and not exists (select 1 from pg_catalog.pg_depend e "
            "    where e.classid = 'pg_catalog.pg_class'::pg_catalog.regclass and e.objid = c.oid "
            "    and e.deptype in ('a', 'i', 'e'))) "
            "or exists (select 1 from pg_catalog.pg_namespace k "
            "  where k.nspname not in ('public', 'pg_catalog', 'information_schema', 'pg_toast') "
            "  and k.nspname !~ '^pg_(toast_)?temp_[0-9]+$' "
            "  and k.nspowner <> (select r.oid from pg_catalog.pg_roles r where r.rolname = current_user)) "
            "or not exists (select 1 from pg_catalog.pg_namespace n where n.nspname = 'public' "
            "  and pg_catalog.pg_get_userbyid(n.nspowner) = 'pg_database_owner')")
        .toBool();
}

}  // namespace

namespace data_file_parts {

// The rights, cut to what the program's statements need (run as the owner).
void grant_rights(Db& o, const QString& owner, const QString& group)
{
    const QString g = quoted_role(group);
    const QString m = roles_role;
    QStringList others;  // every other role given a right on an object of the schema
    for (const QVariantMap& r :
         o.rows("select distinct coalesce(x.rolname::text, 'PUBLIC') as grantee from ("
                " select (pg_catalog.aclexplode(c.relacl)).grantee as g from pg_catalog.pg_class c "
                "  where c.relnamespace = 'public'::pg_catalog.regnamespace"
                " union select (pg_catalog.aclexplode(p.proacl)).grantee from pg_catalog.pg_proc p "
                "  where p.pronamespace = 'public'::pg_catalog.regnamespace"
                " union select (pg_catalog.aclexplode(a.attacl)).grantee from pg_catalog.pg_attribute a "
                "  join pg_catalog.pg_class c on c.oid = a.attrelid "
                "  where c.relnamespace = 'public'::pg_catalog.regnamespace"
                " union select (pg_catalog.aclexplode(n.nspacl)).grantee from pg_catalog.pg_namespace n "
                "  where n.nspname = 'public'"
                ") e left join pg_catalog.pg_roles x on x.oid = e.g "
                "where coalesce(x.rolname::text, 'PUBLIC') not in (?, ?, ?, ?, 'PUBLIC', 'pg_database_owner')",
                {owner, group, QString(roles_role), QString(listing_role)}))
        others << r.value("grantee").toString();
    QStringList from{"PUBLIC", g, listing_role, m};
    for (const QString& who : others) from << pg_quote_name(who);
    const QString all = from.join(", ");
    // A right given with grant option may have been passed on: what was
    // passed on goes with it (cascade).
    o.run_sql("revoke all on all tables in schema public from " + all + " cascade");
    o.run_sql("revoke all on all sequences in schema public from " + all + " cascade");
    // The role maker is not the owner's: its rights are the superuser's to give.
    for (const QVariantMap& r :
         o.rows("select p.oid::pg_catalog.regprocedure::text as name from pg_catalog.pg_proc p "
                "where p.pronamespace = 'public'::pg_catalog.regnamespace "
                "and p.proowner = (select r.oid from pg_catalog.pg_roles r "
                "                  where r.rolname = current_user)"))
        o.run_sql("revoke all on routine " + r.value("name").toString() + " from " + all + " cascade");
    // Column rights outlive the table's revoke.
    for (const QVariantMap& r : o.rows("select c.oid::pg_catalog.regclass::text as tbl, a.attname::text as "
                                       "col from pg_catalog.pg_attribute a "
                                       "join pg_catalog.pg_class c on c.oid = a.attrelid "
                                       "where c.relnamespace = 'public'::pg_catalog.regnamespace and "
                                       "a.attacl is not null and not a.attisdropped"))
        o.run_sql("revoke all (" + pg_quote_name(r.value("col").toString()) + ") on " +
                  r.value("tbl").toString() + " from " + all + " cascade");

    // The users read and write the rows the screens write; the users and
    // rights, the kept summaries and the firm's year only through the
    // owner's functions and triggers.
    o.run_sql("grant select, insert, update, delete on all tables in schema public to " + g);
    // A view, a materialized view or a foreign table of the shop's own in
    // `public` is its owner's alone: a view reads as its owner.
    for (const QVariantMap& r :
         o.rows("select c.oid::pg_catalog.regclass::text as name from pg_catalog.pg_class c "
                "where c.relnamespace = 'public'::pg_catalog.regnamespace and c.relkind in ('v', 'm', 'f') "
                "and not (c.relkind = 'v' and c.relname = any (pg_catalog.string_to_array(?, ',')))",
                {program_view_names().join(',')}))
        o.run_sql("revoke all on " + r.value("name").toString() + " from " + g);
    QStringList owners_to_write{"public.users", "public.protect"};
    for (const KeptSummary& k : kept_summaries) owners_to_write << QString("public.") + k.table;
    // The firm's row: its particulars through the owner's function that
    // checks the user's menu right, its tax regime by the program alone.
    owners_to_write << "public.super";
    // The record of a release ("YOUR BILL WAS RELEASED"): the release's
    // own function writes it.
    owners_to_write << "public.released_marks";
    // A transaction's mark: each role writes its own through the mark's
    // function, so no one can hold or change another's.
    owners_to_write << "public.commit_marks";
    o.run_sql("revoke insert, update, delete, truncate on " + owners_to_write.join(", ") + " from " + g);
    o.run_sql("revoke all on public.user_verifiers, public.tarvo_schema from " + g);
    // What the data file records of its own schema every user reads: a
    // user's backup carries its step, which every version's restore reads
    // to refuse a newer version's backup.
    o.run_sql("grant select on public.tarvo_schema to " + g);
    // A key is taken by nextval (USAGE), and a user's backup reads where
    // each sequence stands (SELECT); nobody but the owner sets a key
    // sequence, which one setval at its maximum would stop every SAVE.
    o.run_sql("grant usage, select on all sequences in schema public to " + g);
    // A function that writes past the triggers is the owner's alone, and
    // so is the writing of the listing (its triggers call it as the owner):
    // its lock held in a user's open transaction would stop the others.
    for (const QVariantMap& r :
         o.rows("select p.oid::pg_catalog.regprocedure::text as name from pg_catalog.pg_proc p "
                "where p.pronamespace = 'public'::pg_catalog.regnamespace "
                "and p.proowner = (select r.oid from pg_catalog.pg_roles r "
                "                  where r.rolname = current_user) "
                "and p.proname <> 'tarvo_write_listing' "
                "and not exists (select 1 from pg_catalog.unnest(p.proconfig) c "
                "                where pg_catalog.split_part(c, '=', 1) = 'session_replication_role')"))
        o.run_sql("grant execute on routine " + r.value("name").toString() + " to " + g);

    // The role maker reads the users and their verifiers.
    o.run_sql("grant select on public.users, public.user_verifiers to " + m);

    // The schema: the group and the role maker use it, nobody else (but
    // its owner, the database's) has any right on it.
    o.run_sql("revoke all on schema public from " + all + " cascade");
    o.run_sql("grant usage on schema public to " + g + ", " + m);

    // What the owner makes later (a structure step) is the group's to use.
    const QString o_q = quoted_role(owner);
    o.run_sql("alter default privileges for role " + o_q + " revoke execute on routines from PUBLIC");
    o.run_sql("alter default privileges for role " + o_q +
              " in schema public grant select, insert, update, "
              "delete on tables to " +
              g);
    o.run_sql("alter default privileges for role " + o_q + " in schema public revoke update on sequences from " + g);
    o.run_sql("alter default privileges for role " + o_q + " in schema public grant usage, select on sequences to " +
              g);
    o.run_sql("alter default privileges for role " + o_q + " in schema public grant execute on routines to " +
              g);
}

}  // namespace data_file_parts

namespace {

// An older data file kept its verifiers (or clear passwords) in
// `users.password`: they move to `user_verifiers`.
void move_verifiers(Db& o, const Securing& how)
{
    o.run_sql(
        "insert into public.user_verifiers (userid, verifier) "
        "select u.userid, u.password from public.users u where public.tarvo_is_verifier(u.password) "
        "on conflict (userid) do update set verifier = excluded.verifier");
    for (const QVariantMap& u : o.rows("select u.userid, u.password from public.users u "
                                       "where pg_catalog.btrim(u.password) <> '' and u.userid <> 0 "
                                       "and not public.tarvo_is_verifier(u.password)")) {
        if (how.make_verifier)
            o.run_sql(
                "insert into public.user_verifiers (userid, verifier) values (?, ?) "
                "on conflict (userid) do update set verifier = excluded.verifier",
                {u.value("userid"), how.make_verifier(u.value("password").toString())});
    }
    o.run_sql("update public.users set password = '' where password <> ''");
}

// Code found in place of this version's (another version's, put back by
// that version's start, or anybody's) kept the summaries by its own rule
// while it was in, and let whoever it gave the right write what only this
// version's functions write. Once this version's code is in, every kept
// summary not written whole just now is checked against its rows and
// written anew where they differ, as a restore does, and every record of
// a release goes: none made meanwhile can be told from a true one.
void make_kept_figures_this_versions(Db& o, const std::vector<const KeptSummary*>& written, QStringList& upgraded)
{
    o.run_sql("set local search_path = pg_catalog, public");
    for (const KeptSummary& k : kept_summaries) {
        if (std::find(written.begin(), written.end(), &k) != written.end())
            continue;
        const long long differ = o.scalar(kept_summary_drift_count(k)).toLongLong();
        if (differ == 0)
            continue;
        o.scalar(QString("select public.%1()").arg(k.refill));
        upgraded << QString("kept summary %1 written anew (%2 of its rows differed from the rows they sum)")
                        .arg(k.table)
                        .arg(differ);
    }
    o.run_sql("set local search_path = pg_catalog, pg_temp");
    const int marks = o.run_sql("delete from public.released_marks");
    if (marks > 0)
        upgraded << QString("%1 records of a release made under the code found removed").arg(marks);
}

struct OwnersPart {
    bool hand_over = false;   // the superuser must hand objects over first
    bool role_maker = false;  // the superuser must make the role maker
    bool advisory_locks = false;  // the superuser must keep the advisory locks to the owner
    QString code_digest;      // the catalog's code as installed, to be recorded
    QStringList upgraded;     // what the upgrade changed, for the program's log
};

// The owner's part of making its data file the program's own, in one
// transaction of the owner's log-on `o` (see secure_data_file).
OwnersPart secure_as_owner(Db& o, const Securing& how, int wait_ms, bool kept_figures_current)
{
    OwnersPart out;
    in_a_transaction(o, [&] {
        o.run_sql("set local search_path = pg_catalog, pg_temp");
        o.run_sql("set local lock_timeout = " + QString::number(wait_ms));
        const QString database = o.scalar("select pg_catalog.current_database()::text").toString();
        const QString owner = data_file_role_name("owner", database);
        const QString group = data_file_role_name("users", database);
        if (o.scalar("select current_user::text").toString() != owner)
            throw DbError("42501", "a data file is made the program's own by its owner's log-on");
        if (needs_hand_over(o)) {
            out.hand_over = true;
            return;
        }
        // Two securings of a data file take turns, and writers of the users,
        // the firm's row and the listing wait for this one, in the order
        // they lock those tables themselves (the users' turn, the firm's
        // row, the listing): locks only a writer of those tables may take,
        // so no user of the data file can hold them to stop the securing.
        o.run_sql("lock table public.users, public.super in share row exclusive mode");
        if (o.scalar("select pg_catalog.to_regclass('public.tarvo_schema') is not null").toBool())
            o.run_sql("lock table public.tarvo_schema in share row exclusive mode");

        // The structure of an older data file brought up to this version,
        // and the kept summaries it lacked made (filled once the code is in).
        if (!o.scalar("select pg_catalog.to_regclass('public.tarvo_schema') is not null").toBool()) {
            o.run_sql("set local search_path = public, pg_catalog");
            o.run_sql(read_resource("005_schema_state.sql"));
            o.run_sql("set local search_path = pg_catalog, pg_temp");
        }
        const int package1 = o.scalar("select s.package1 from public.super s limit 1").toInt();
        const int regime = vat_scheme_of_package(package1);
        const std::vector<const KeptSummary*> made = upgrade_structure(o, regime, &out.upgraded);
        o.run_sql("set local search_path = pg_catalog, pg_temp");

        const bool role_maker_ok = role_maker_current(o);
        const bool code_was_current = code_current(o);
        const bool reinstall = how.reinstall || !made.empty() || !code_was_current;
        QJsonArray removed;
        if (reinstall) {
            // Nothing of the shop's data goes with the code; what goes
            // that is not the program's (another version's code, or
            // anybody's that could reach the program's guards) is named in
            // the log before the commit that removes it, and in the listing.
            keep_shop_data_from_drop_code(o, role_maker_ok);
            // (the role maker, the program's own, is the superuser's to make
            // again when it is not as the program writes it)
            const QStringList found = code_to_remove(o, true);
            drop_code(o, role_maker_ok);
            install_code(o);
            const QStringList put_back = code_to_remove(o, true);
            for (const QString& what : found)
                if (!put_back.contains(what)) {
                    removed.append(what);
                    log_upgrade(database, "removing, not the program's: " + what);
                }
            out.code_digest = o.scalar("select t.catalog_digest from public.tarvo_schema t limit 1").toString();
            out.upgraded << "code installed";
        }
        out.role_maker = !role_maker_ok;
        out.advisory_locks = !advisory_locks_kept(o);
        if (out.role_maker)
            o.run_sql("drop function if exists public.tarvo_sync_users()");
        for (const KeptSummary* k : made) o.scalar(QString("select public.%1()").arg(k->refill));
        if (!code_was_current && !kept_figures_current)
            make_kept_figures_this_versions(o, made, out.upgraded);

        grant_rights(o, owner, group);
        put_key_sequences_right(o);
        // A record of a release is for the program that comes back within
        // moments: one of no user, dated ahead of the clock, or a day old
        // tells nobody anything true.
        o.run_sql("delete from public.released_marks m where m.released_at > pg_catalog.clock_timestamp() "
                  "or m.released_at < pg_catalog.clock_timestamp() - interval '1 day' "
                  "or not exists (select 1 from public.users u where u.userid = m.userid)");
        // A mark is asked after within moments of its COMMIT: a week-old one
        // is of a connection long gone.
        o.run_sql("delete from public.commit_marks where made < pg_catalog.clock_timestamp() - interval '7 days'");
        move_verifiers(o, how);
        if (!how.super_verifier.isEmpty())
            o.run_sql(
                "insert into public.user_verifiers (userid, verifier) select 1, ? "
                "where exists (select 1 from public.users u where u.userid = 1) "
                "on conflict (userid) do nothing",
                {how.super_verifier});
        // Anybody's table of his own, in `public` or in a schema of the
        // shop's own, is named in the listing the day it is found: backups
        // leave it out.
        QJsonArray strays;
        for (const QString& t : shop_data_not_the_programs(o)) strays.append(t);
        // Secured: nobody held it (`held` goes). What the code's
        // installing removed is listed until the next installing.
        o.scalar("select pg_catalog.set_config('tarvo.strays', ?, true), "
                 "pg_catalog.set_config('tarvo.held', '\"\"', true), "
                 "pg_catalog.set_config('tarvo.removed', ?, true)",
                 {QString::fromUtf8(QJsonDocument(strays).toJson(QJsonDocument::Compact)),
                  reinstall ? QString::fromUtf8(QJsonDocument(removed).toJson(QJsonDocument::Compact)) : QString()});
        o.scalar("select public.tarvo_write_listing(true)");
    });
    return out;
}

// The data file's listing written with `attention`: why the program could
// not make it its own (its upgrade stopped). Read from its rows by the
// owner's log-on `o` in a transaction of its own, by statements that run
// nothing of the data file's (its code may be an earlier version's); the
// listing written by the file's own code, once the securing succeeds,
// holds no such word.
void list_with_attention(Db& o, const QString& why)
{
    in_a_transaction(o, [&] {
        o.run_sql("set local search_path = pg_catalog, pg_temp");
        o.scalar("select pg_catalog.set_config('tarvo.attention', ?, true)", {why});
        o.run_sql(R"sql(
do $do$
declare
    listing text;
begin
    if pg_catalog.to_regclass('public.tarvo_schema') is not null then
        lock table public.tarvo_schema in share row exclusive mode;
    end if;
    select pg_catalog.json_build_object(
               'tarvo', 1,
               'co_name', (select s.co_name from public.super s limit 1),
               'dt1', (select s.dt1 from public.super s limit 1),
               'dt2', (select s.dt2 from public.super s limit 1),
               'package1', (select s.package1 from public.super s limit 1),
               'code', '',
               'users', (select coalesce(pg_catalog.json_agg(pg_catalog.json_build_array(u.userid, u.user1)
                                                             order by u.userid), '[]'::json)
                           from public.users u),
               'attention', pg_catalog.current_setting('tarvo.attention'))::text
      into listing;
    execute pg_catalog.format('comment on database %I is %L', pg_catalog.current_database(), listing);
end
$do$)sql");
    });
}

}  // namespace

NewerDataFile::NewerDataFile(const QString& database, int step)
    : DbError("0A000", QString("the data file %1 records structure step %2; this version of the program knows "
                               "steps up to %3")
                           .arg(database)
                           .arg(step)
                           .arg(latest_structure_step()))
{
}

int recorded_structure_step(const DataFileServer& server, const QString& database)
{
    // Read alone: a newer version's data file keeps its settings too.
    Db su = superuser_session_in(server, database);
    const bool plain =
        su.scalar("select 1 from pg_catalog.pg_class c join pg_catalog.pg_attribute a on a.attrelid = c.oid "
                  "where c.oid = pg_catalog.to_regclass('public.tarvo_schema') and c.relkind = 'r' "
                  "and a.attname = 'step' and a.atttypid = 'pg_catalog.int4'::pg_catalog.regtype "
                  "and not a.attisdropped")
            .isValid();
    if (!plain)
        return 0;
    return su.scalar("select pg_catalog.max(t.step) from public.tarvo_schema t").toInt();
}

namespace {

// Is `database`, a copy the server made of the data file `source`, still as
// it was copied, the code in it this version's as that file's owner
// installed it (code_current over that owner, which owns everything the
// copy holds until it is taken over)? The copy is given to that owner, as
// its source is, and read over that owner's log-on, in a transaction that
// writes nothing; the taking over gives it to its own.
bool copy_of_current_file(const DataFileServer& server, const QString& database, const QString& source)
{
    bool current = false;
    try {
        const QString source_owner = quote_data_file_role(data_file_role_name("owner", source));
        {
            Db su = Db::open(server.superuser);
            su.run_sql("alter database " + quote_identifier(database) + " owner to " + source_owner);
        }
        ConnParams as_source_owner = server.owner(source);
        as_source_owner.database = database;
        Db o = Db::open(as_source_owner);
        in_a_transaction(o, [&] {
            o.run_sql("set transaction read only");
            current = code_current(o);
        });
    } catch (const DbError& passed) {
        // its kept figures are checked
        log_passed_over("reading the code of a copied data file", passed);
    }
    return current;
}

}  // namespace

int secure_data_file(const DataFileServer& server, const QString& database, const Securing& how)
{
    // A newer version's data file: its structure, code, rights and roles
    // are that version's to keep.
    const int recorded = recorded_structure_step(server, database);
    if (recorded > latest_structure_step())
        throw NewerDataFile(database, recorded);
    const bool kept_figures_current =
        !how.copy_of.isEmpty() && copy_of_current_file(server, database, how.copy_of);
    {
        Db su = Db::open(server.superuser);
        take_over(su, database, server.owner_secret);
    }
    for (int round = 0;; ++round) {
        Db o = Db::open(server.owner(database));
        OwnersPart part;
        try {
            part = secure_as_owner(o, how, server.securing_wait_ms, kept_figures_current);
        } catch (const UpgradeStopped& e) {
            log_upgrade(database, e.message());
            try {
                list_with_attention(o, e.message());
            } catch (const DbError& listing) {
                // listed as it was; the next start tries again all the same
                log_passed_over("listing a data file whose upgrade stopped", listing);
            }
            throw;
        } catch (const DbError& e) {
            // A table the securing must change, held past its wait: every
            // lock on the data file's tables keeps it waiting, a reader's
            // too. Who holds them is what the listing then says.
            if (!lock_timed_out(e.sqlstate()))
                throw;
            const QString who = busy_text(o, {}, true);
            throw DbError(e.sqlstate(), who.isEmpty() ? QStringLiteral("THE DATA FILE IS IN USE") : who);
        }
        for (const QString& what : part.upgraded) log_upgrade(database, what);
        if (!part.code_digest.isEmpty()) {
            Db su = Db::open(server.superuser);
            record_code_digest(su, database, part.code_digest);
        }
        if (part.hand_over || part.role_maker || part.advisory_locks) {
            if (round >= 2)
                throw DbError("42501", "the data file " + database + " cannot be made the program's own");
            Db su = superuser_in_data_file(server, database);
            if (part.hand_over) {
                hand_over(su, data_file_role_name("owner", database), server.securing_wait_ms);
                continue;
            }
            if (part.role_maker)
                make_role_maker(su);
            if (part.advisory_locks)
                keep_advisory_locks_to_owner(su);
        }
        try {
            return sync_user_roles(o);
        } catch (const DbError& e) {
            // A user's role that a transaction left open changed (his own
            // password): who holds it, not the server's words, which quote
            // the role's new verifier.
            if (!lock_timed_out(e.sqlstate()) && e.sqlstate() != "57014")
                throw;
            QString who;
            try {
                who = busy_text(open_writers(o));
            } catch (const DbError& passed) {
                log_passed_over("reading who holds the users' roles", passed);
            }
            throw DbError(e.sqlstate(), who.isEmpty() ? QStringLiteral("THE USERS' LOG-ONS ARE IN USE") : who);
        }
    }
}

void list_as_not_secured(const DataFileServer& server, const QString& database, const DbError& why)
{
    // The program's own words only: the server's may quote a statement,
    // and the listing is every role's to read.
    const QString own = program_words(why);
    const QString words = (own.isEmpty() ? QStringLiteral("THE SERVER REFUSED IT") : own) +
                          (why.sqlstate().isEmpty() ? QString() : " [" + why.sqlstate() + "]");
    // The words go into `held`, which the upkeep on the server's computer
    // reads to secure the file again and every writer of the listing keeps
    // until then. A file whose listing was this version's and whose code is
    // still as this version installed it (secured at an earlier start)
    // stays open to log-ons meanwhile; any other is marked for attention
    // too, and refused. When the owner's log-on itself failed (the server
    // had no session left, say), nothing was learnt of its code: its
    // listing is kept as the last start that secured it wrote it, and says
    // no upgrade is due where none was.
    bool code_intact = false;
    bool code_known = false;
    try {
        ConnParams p = server.owner(database);
        p.catalog_search_path = true;
        Db o = Db::open(p);
        code_known = true;  // what cannot be read of it now counts as changed
        code_intact = code_current(o);
    } catch (const DbError& e) {
        log_passed_over("reading whether a data file's code is this version's", e);
    }
    // The listing's comment is written by whoever changes the users or
    // the firm's row, in his transaction: a session holding it open holds
    // it from this mark too. The mark is written in a short transaction of
    // its own; a session still holding the comment past its wait is ended
    // (the server's superuser may), and the mark written then.
    for (int round = 0; round < 2; ++round) {
        try {
            Db su = Db::open(server.superuser);
            in_a_transaction(su, [&] {
                su.run_sql("set local search_path = pg_catalog, pg_temp");
                su.run_sql("set local lock_timeout = 2000");
                su.scalar("select pg_catalog.set_config('tarvo.listing_of', ?, true), "
                          "pg_catalog.set_config('tarvo.attention', ?, true), "
                          "pg_catalog.set_config('tarvo.code', ?, true), "
                          "pg_catalog.set_config('tarvo.step', ?, true), "
                          "pg_catalog.set_config('tarvo.held', ?, true), "
                          "pg_catalog.set_config('tarvo.code_known', ?, true)",
                          {database, "NOT SECURED AT THE PROGRAM'S LAST START ON THE SERVER'S COMPUTER (" + words + ")",
                           code_intact ? code_fingerprint() : QString(), QString::number(latest_structure_step()),
                           words, code_known ? "yes" : "no"});
                su.run_sql(R"sql(
do $do$
declare
    listing text;
    listed jsonb;
begin
    select pg_catalog.shobj_description(d.oid, 'pg_database') into listing
      from pg_catalog.pg_database d where d.datname = pg_catalog.current_setting('tarvo.listing_of');
    if listing is null or listing !~ '^\s*\{' or pg_catalog.jsonb_typeof(listing::jsonb) <> 'object'
       or (listing::jsonb ->> 'tarvo') is distinct from '1' then
        return;
    end if;
    listed := pg_catalog.jsonb_set(listing::jsonb, '{held}',
                                   pg_catalog.to_jsonb(pg_catalog.current_setting('tarvo.held')));
    if (pg_catalog.current_setting('tarvo.code_known') = 'yes'
        and ((listed ->> 'code') is distinct from pg_catalog.current_setting('tarvo.code')
             or (listed ->> 'step') is distinct from pg_catalog.current_setting('tarvo.step')))
       or coalesce(listed ->> 'attention', '') <> '' then
        listed := pg_catalog.jsonb_set(listed, '{attention}',
                                       pg_catalog.to_jsonb(pg_catalog.current_setting('tarvo.attention')));
    end if;
    execute pg_catalog.format('comment on database %I is %L', pg_catalog.current_setting('tarvo.listing_of'),
                              listed::text);
end
$do$)sql");
            });
            return;
        } catch (const DbError& e) {
            log_passed_over("listing a data file the start could not secure", e);
            if (round > 0 || !lock_timed_out(e.sqlstate()))
                return;
        }
        try {
            Db su = Db::open(server.superuser);
            su.scalar("select pg_catalog.count(pg_catalog.pg_terminate_backend(l.pid)) from pg_catalog.pg_locks l "
                      "join pg_catalog.pg_database d on d.oid = l.objid "
                      "where l.locktype = 'object' and l.granted and l.pid <> pg_catalog.pg_backend_pid() "
                      "and l.classid = 'pg_catalog.pg_database'::pg_catalog.regclass and d.datname = ?",
                      {database});
        } catch (const DbError& e) {
            log_passed_over("ending who holds a data file's listing", e);
            return;
        }
    }
}

}  // namespace tarvo
