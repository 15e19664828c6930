#include "datafile.h"

#include "schema_upgrade.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <functional>
#include <mutex>
#include <vector>

// The schema files are resources of this static library; a reference to
// their initialiser keeps the linker from leaving them out of the program.
static void init_schema_resources()
{
    Q_INIT_RESOURCE(tarvo_sql);
}

namespace tarvo {

namespace {

// The schema files in the order they run: by name. The report work tables
// are not among them (see work_tables.h).
QStringList schema_files()
{
    static std::once_flag once;
    std::call_once(once, init_schema_resources);
    QStringList names = QDir(":/sql").entryList(QStringList{"*.sql"}, QDir::Files, QDir::Name);
    names.removeAll("work_tables.sql");
    return names;
}

QString read_resource(const QString& name)
{
    QFile f(":/sql/" + name);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError("58030", "schema file missing: " + name);
    return QString::fromUtf8(f.readAll());
}

struct AccountName {
    int code;
    const char* name;
};

// The chart is delivered with the names of tax regime 0 (4 % and 12.5 %). A
// new data file of another regime gets the names of its rates: for regime 1
// the purchase side as the log-on upgrade names it, for regime 2 the 14 %
// accounts as the year-end roll-over names them.
const std::vector<AccountName>& regime_names(int package1)
{
    static const std::vector<AccountName> regime1 = {
        {2, "VAT SALES 5%"},  {3, "VAT SALES 13.5%"}, {7, "DIS ON 5%"},      {8, "DIS ON 13.5%"},
        {12, "O/P VAT 5%"},   {13, "O/P VAT 13.5%"},  {16, "PURCHASES 5%"},  {17, "PURCHASES 13.5%"},
        {19, "PURCHASES 4%"}, {20, "I/P VAT 5%"},     {21, "I/P VAT 13.5%"}, {22, "I/P VAT 4 %"},
    };
    static const std::vector<AccountName> regime2 = {
        {2, "VAT SALES 5%"}, {3, "Vat Sales 14%"}, {7, "DIS ON 5%"},     {8, "DIS ON 14%"},
        {12, "O/P VAT 5%"},  {13, "O/P VAT 14%"},  {16, "PURCHASES 5%"}, {17, "Purcases 14%"},
        {20, "I/P VAT 5%"},  {21, "I/P VAT 14%"},
    };
    static const std::vector<AccountName> none;
    if (package1 == 22)
        return regime1;
    if (package1 == 222)
        return regime2;
    return none;
}

void name_accounts_for_regime(Db& db, int package1)
{
    for (const AccountName& a : regime_names(package1))
        db.run_sql("update ledger_acts set name = ? where code = ?", {QString::fromUtf8(a.name), a.code});
    // Under regime 1 account 22 is an input-VAT account.
    if (package1 == 22)
        db.run_sql("update ledger_acts set type = 21 where code = 22");
}

const char* const role_functions_file = "200_roles.sql";

// The role functions carry the digest of their file as the comment of
// tarvo_sync_users(): a data file whose functions differ from this
// program's gets them anew from a superuser.
QString role_functions_digest()
{
    return "tarvo roles " +
           QString::fromLatin1(
               QCryptographicHash::hash(read_resource(role_functions_file).toUtf8(), QCryptographicHash::Sha1)
                   .toHex()
                   .left(12));
}

void mark_role_functions(Db& db)
{
    db.scalar("select pg_catalog.set_config('tarvo.roles_digest', ?, true)", {role_functions_digest()});
    db.run_sql(
        "do $$ begin execute pg_catalog.format('comment on function public.tarvo_sync_users() is %L', "
        "pg_catalog.current_setting('tarvo.roles_digest')); end $$");
}

// Runs `body` in the caller's open transaction, or in one of its own that
// nothing of a failure outlives.
void in_a_transaction(Db& db, const std::function<void()>& body)
{
    if (db.in_transaction()) {
        body();
        return;
    }
    db.begin();
    try {
        body();
    } catch (...) {
        db.rollback();
        throw;
    }
    db.commit();
}

}  // namespace

QString schema_file_text(const QString& name)
{
    schema_files();  // the resources are there
    return read_resource(name);
}

void apply_schema(Db& db)
{
    in_a_transaction(db, [&] {
        for (const QString& name : schema_files()) {
            try {
                db.run_sql(read_resource(name));
            } catch (const DbError& e) {
                throw DbError(e.sqlstate(), name + ": " + e.message());
            }
        }
        mark_role_functions(db);
    });
}

QString schema_fingerprint()
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const QString& name : schema_files()) {
        h.addData(name.toUtf8());
        h.addData(read_resource(name).toUtf8());
    }
    return QString::fromLatin1(h.result().toHex().left(12));
}

QString data_file_role_name(const QString& part, const QString& database)
{
    const QByteArray p = part.toUtf8();
    const QByteArray d = database.toUtf8();
    if (p.size() + 1 + d.size() <= 63)
        return part + "@" + database;
    const QByteArray digest = QCryptographicHash::hash(d, QCryptographicHash::Md5).toHex().left(8);
    return part + "@" + QString::fromUtf8(d.left(53 - p.size())) + "~" + QString::fromLatin1(digest);
}

QString data_file_group_role(Db& db)
{
    return db.scalar("select public.tarvo_group_role()").toString();
}

QString quote_data_file_role(const QString& role)
{
    static const QRegularExpression re("^(users|owner|user[0-9]{1,9})@[a-z][a-z0-9_]*(~[0-9a-f]{8})?$");
    if (role.size() > 63 || !re.match(role).hasMatch())
        throw DbError("22023", "not a role of a data file: " + role);
    return '"' + role + '"';
}

RoleFunctions role_functions_state(Db& db)
{
    const auto r = db.rows(
        "select pg_catalog.to_regprocedure('public.tarvo_sync_users()') is not null as present, "
        "pg_catalog.obj_description(pg_catalog.to_regprocedure('public.tarvo_sync_users()'), 'pg_proc') "
        "as digest, pg_catalog.current_database()::text as db, "
        "(select o.rolname::text from pg_catalog.pg_class c join pg_catalog.pg_roles o on o.oid = c.relowner "
        " where c.oid = pg_catalog.to_regclass('public.users')) as users_owner");
    if (r.empty() || !r[0].value("present").toBool())
        return RoleFunctions::missing;
    // A copy of another data file (the blank one) still holds that file's
    // owner until it is made its own.
    const bool own = r[0].value("users_owner").toString() == data_file_role_name("owner", r[0].value("db").toString());
    return own && r[0].value("digest").toString() == role_functions_digest() ? RoleFunctions::current
                                                                              : RoleFunctions::outdated;
}

namespace {

// The server-wide roles every data file relies on.
const char* const network_role = "tarvo_network";
const char* const listing_role = "tarvo_listing";
const char* const roles_role = "tarvo_roles";

// The functions that make roles belong to `tarvo_roles`; no other
// function may be its.
const QStringList& role_making_functions()
{
    static const QStringList f{"public.tarvo_sync_users()"};
    return f;
}

// What the listing role runs and reads.
const QStringList& listing_functions()
{
    static const QStringList f{"public.tarvo_role_name(text)", "public.tarvo_user_role(integer)",
                               "public.tarvo_claim_super(text)", "public.tarvo_sync_users()"};
    return f;
}

// The owner's functions that make roles call and the tables it reads.
const QStringList& functions_for_role_making()
{
    static const QStringList f{"public.tarvo_role_name(text)", "public.tarvo_user_role(integer)",
                               "public.tarvo_group_role()", "public.tarvo_is_verifier(text)"};
    return f;
}

// A name read from the catalog, whatever it holds, quoted for a
// statement's text.
QString pg_quote_name(const QString& name)
{
    if (name.contains(QChar(0)))
        throw DbError("22023", "not a name: " + name);
    return '"' + QString(name).replace('"', "\"\"") + '"';
}

// A statement that may find its object made meanwhile by another
// workstation's set-up: that is as good as making it.
void run_unless_there(Db& su, const QString& sql)
{
    su.savepoint("tarvo_keep");
    try {
        su.run_sql(sql);
        su.release("tarvo_keep");
    } catch (const DbError& e) {
        su.rollback_to("tarvo_keep");
        su.release("tarvo_keep");
        if (e.sqlstate() != "42710" && e.sqlstate() != "23505")
            throw;
    }
}

QString quoted_role(const QString& name)
{
    if (name == network_role || name == listing_role || name == roles_role)
        return name;
    return quote_data_file_role(name);
}

// A role with exactly these attributes, made when missing; `members_of`:
// the only roles it is a member of.
void keep_role(Db& su, const QString& name, const QString& attributes, const QStringList& members_of)
{
    const QString q = quoted_role(name);
    const auto r = su.rows(
        "select r.rolcanlogin, r.rolsuper, r.rolcreatedb, r.rolcreaterole, r.rolreplication, r.rolbypassrls, "
        "r.rolinherit from pg_catalog.pg_roles r where r.rolname = ?",
        {name});
    if (r.empty()) {
        run_unless_there(su, "create role " + q + " " + attributes);
    } else {
        const QVariantMap& a = r[0];
        const bool createrole = attributes.contains(" CREATEROLE");
        if (a.value("rolcanlogin").toBool() || a.value("rolsuper").toBool() || a.value("rolcreatedb").toBool() ||
            a.value("rolcreaterole").toBool() != createrole || a.value("rolreplication").toBool() ||
            a.value("rolbypassrls").toBool() || a.value("rolinherit").toBool() != !attributes.contains("NOINHERIT"))
            su.run_sql("alter role " + q + " " + attributes);
    }
    for (const QVariantMap& m : su.rows(
             "select g.rolname::text as name from pg_catalog.pg_auth_members a "
             "join pg_catalog.pg_roles g on g.oid = a.roleid join pg_catalog.pg_roles u on u.oid = a.member "
             "where u.rolname = ?",
             {name})) {
        const QString g = m.value("name").toString();
        if (!members_of.contains(g))
            su.run_sql("revoke " + pg_quote_name(g) + " from " + q);
    }
    for (const QString& g : members_of)
        if (!su.scalar("select 1 from pg_catalog.pg_auth_members a join pg_catalog.pg_roles g on g.oid = a.roleid "
                       "join pg_catalog.pg_roles u on u.oid = a.member where u.rolname = ? and g.rolname = ?",
                       {name, g})
                 .isValid())
            run_unless_there(su, "grant " + quoted_role(g) + " to " + q);
}

// Nobody may act as the owner or the role maker.
void keep_without_members(Db& su, const QString& role)
{
    for (const QVariantMap& m : su.rows(
             "select u.rolname::text as name from pg_catalog.pg_auth_members a "
             "join pg_catalog.pg_roles g on g.oid = a.roleid join pg_catalog.pg_roles u on u.oid = a.member "
             "where g.rolname = ?",
             {role}))
        su.run_sql("revoke " + quoted_role(role) + " from " + pg_quote_name(m.value("name").toString()));
}

void keep_roles(Db& su, const QString& owner, const QString& group)
{
    const QString fixed = " NOSUPERUSER NOCREATEDB NOREPLICATION NOBYPASSRLS";
    keep_role(su, network_role, "NOLOGIN NOCREATEROLE" + fixed, {});
    keep_role(su, listing_role, "NOLOGIN NOCREATEROLE" + fixed, {network_role});
    keep_role(su, roles_role, "NOLOGIN NOINHERIT CREATEROLE" + fixed, {});
    keep_role(su, owner, "NOLOGIN NOINHERIT NOCREATEROLE" + fixed, {});
    keep_role(su, group, "NOLOGIN NOCREATEROLE" + fixed, {network_role});
    keep_without_members(su, owner);
    keep_without_members(su, roles_role);
}

// The database: the superuser's, connected to by the group and the listing
// role alone.
void keep_database(Db& su, const QString& database, const QString& owner, const QString& group)
{
    const QString db = quote_identifier(database);
    const auto d = su.rows(
        "select r.rolsuper from pg_catalog.pg_database d join pg_catalog.pg_roles r on r.oid = d.datdba "
        "where d.datname = ?",
        {database});
    if (d.empty() || !d[0].value("rolsuper").toBool())
        su.run_sql("alter database " + db + " owner to current_user");
    // Every right given to anybody but the group and the listing role goes,
    // and those two keep only theirs.
    const auto rights = su.rows(
        "select coalesce(g.rolname::text, 'PUBLIC') as grantee, x.privilege_type as right from "
        "pg_catalog.pg_database d, pg_catalog.aclexplode(coalesce(d.datacl, pg_catalog.acldefault('d', d.datdba))) x "
        "left join pg_catalog.pg_roles g on g.oid = x.grantee "
        "where d.datname = ? and x.grantee <> d.datdba",
        {database});
    QSet<QString> have;
    for (const QVariantMap& r : rights) {
        const QString who = r.value("grantee").toString();
        const QString right = r.value("right").toString();
        const bool wanted = (who == group && (right == "CONNECT" || right == "TEMPORARY")) ||
                            (who == owner && right == "TEMPORARY") || (who == listing_role && right == "CONNECT");
        if (wanted)
            have.insert(who + ":" + right);
        else
            su.run_sql("revoke " + right + " on database " + db + " from " +
                       (who == "PUBLIC" ? who : pg_quote_name(who)));
    }
    if (!have.contains(group + ":CONNECT") || !have.contains(group + ":TEMPORARY"))
        su.run_sql("grant connect, temporary on database " + db + " to " + quoted_role(group));
    if (!have.contains(QString(listing_role) + ":CONNECT"))
        su.run_sql("grant connect on database " + db + " to " + QString(listing_role));
    // The owner's own work (the demo's fill) may use work tables.
    if (!have.contains(owner + ":TEMPORARY"))
        su.run_sql("grant temporary on database " + db + " to " + quoted_role(owner));
}

// Roles whose objects are the program's: the server's superusers, the role
// maker and the data files' owners (a copy of the blank data file holds
// the blank one's owner's until it is given to its own).
const char* const trusted_owner_test =
    "(o.rolsuper or o.rolname = 'tarvo_roles' or (o.rolname ~ '^owner@' and not o.rolcanlogin))";

// Every table, view and sequence the owner's; a serial's sequence follows
// its table.
void give_relations_to_owner(Db& su, const QString& owner)
{
    for (const QVariantMap& r : su.rows(
             "select c.oid::regclass::text as name, c.relkind::text as kind from pg_catalog.pg_class c "
             "join pg_catalog.pg_roles o on o.oid = c.relowner "
             "where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'p', 'v', 'm', 'S', 'f') "
             "and o.rolname <> ? "
             "and not exists (select 1 from pg_catalog.pg_depend e where e.classid = 'pg_class'::regclass "
             "  and e.objid = c.oid and e.deptype in ('a', 'i', 'e')) "
             "order by c.relkind <> 'r', c.oid",
             {owner})) {
        const QString kind = r.value("kind").toString();
        const QString what = kind == "v" ? "view" : kind == "m" ? "materialized view" : kind == "S" ? "sequence"
                           : kind == "f" ? "foreign table" : "table";
        su.run_sql("alter " + what + " " + r.value("name").toString() + " owner to " + quoted_role(owner));
    }
}

// What nobody of the program made goes, with what uses it.
void strip_foreign_objects(Db& su, const QString& owner)
{
    // Tables, views and sequences keep their rows: they become the owner's.
    give_relations_to_owner(su, owner);
    // Everything else of another role goes (functions, types, operators and
    // whatever uses them: a trigger, a default, an index, a view).
    for (const QVariantMap& r : su.rows(
             "select distinct o.rolname::text as name from pg_catalog.pg_shdepend s "
             "join pg_catalog.pg_roles o on o.oid = s.refobjid "
             "where s.refclassid = 'pg_authid'::regclass and s.deptype = 'o' "
             "and s.dbid = (select d.oid from pg_catalog.pg_database d where d.datname = pg_catalog.current_database()) "
             "and not " +
             QString(trusted_owner_test)))
        su.run_sql("drop owned by " + pg_quote_name(r.value("name").toString()) + " cascade");
    // Rules and row policies on tables: the program makes none.
    for (const QVariantMap& r : su.rows(
             "select w.rulename::text as rule, c.oid::regclass::text as tbl from pg_catalog.pg_rewrite w "
             "join pg_catalog.pg_class c on c.oid = w.ev_class "
             "where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'p')"))
        su.run_sql("drop rule " + pg_quote_name(r.value("rule").toString()) + " on " + r.value("tbl").toString());
    for (const QVariantMap& r : su.rows(
             "select p.polname::text as policy, c.oid::regclass::text as tbl from pg_catalog.pg_policy p "
             "join pg_catalog.pg_class c on c.oid = p.polrelid where c.relnamespace = 'public'::regnamespace"))
        su.run_sql("drop policy " + pg_quote_name(r.value("policy").toString()) + " on " +
                   r.value("tbl").toString());
    for (const QVariantMap& r : su.rows(
             "select c.oid::regclass::text as tbl from pg_catalog.pg_class c "
             "where c.relnamespace = 'public'::regnamespace and (c.relrowsecurity or c.relforcerowsecurity)"))
        su.run_sql("alter table " + r.value("tbl").toString() +
                   " disable row level security, no force row level security");
    // The schema is the database's (the superuser's): nobody creates in it
    // but the owner.
    if (!su.scalar("select 1 from pg_catalog.pg_namespace n join pg_catalog.pg_roles o on o.oid = n.nspowner "
                   "where n.nspname = 'public' and (o.rolsuper or o.rolname = 'pg_database_owner')")
             .isValid())
        su.run_sql("alter schema public owner to pg_database_owner");
}

void install_role_functions(Db& su)
{
    su.run_sql("set local search_path = public, pg_catalog");
    // The functions name the data file's tables, which a database that is
    // no data file lacks; they are looked for when called.
    su.run_sql("set local check_function_bodies = off");
    su.run_sql(read_resource(role_functions_file));
    mark_role_functions(su);
    su.run_sql("set local check_function_bodies = on");
    su.run_sql("set local search_path = pg_catalog, pg_temp");
}

// Every object the owner's (the role maker's functions its own).
void give_objects_to_owner(Db& su, const QString& owner)
{
    give_relations_to_owner(su, owner);
    for (const QVariantMap& r : su.rows(
             "select p.oid::regprocedure::text as name, o.rolname::text as has from pg_catalog.pg_proc p "
             "join pg_catalog.pg_roles o on o.oid = p.proowner where p.pronamespace = 'public'::regnamespace "
             "and not exists (select 1 from pg_catalog.pg_depend e where e.classid = 'pg_proc'::regclass "
             "  and e.objid = p.oid and e.deptype = 'e')")) {
        const QString name = r.value("name").toString();
        const QString to = role_making_functions().contains(name) ? QString(roles_role) : owner;
        if (r.value("has").toString() != to)
            su.run_sql("alter routine " + name + " owner to " + quoted_role(to));
    }
}

// The rights, cut to what the program's statements need.
void grant_rights(Db& su, const QString& owner, const QString& group)
{
    const QString o = quoted_role(owner);
    const QString g = quoted_role(group);
    const QString l = listing_role;
    const QString m = roles_role;
    QStringList others;  // every other role given a right on an object of the schema
    for (const QVariantMap& r : su.rows(
             "select distinct coalesce(x.rolname::text, 'PUBLIC') as grantee from ("
             " select (pg_catalog.aclexplode(c.relacl)).grantee as g from pg_catalog.pg_class c "
             "  where c.relnamespace = 'public'::regnamespace"
             " union select (pg_catalog.aclexplode(p.proacl)).grantee from pg_catalog.pg_proc p "
             "  where p.pronamespace = 'public'::regnamespace"
             " union select (pg_catalog.aclexplode(a.attacl)).grantee from pg_catalog.pg_attribute a "
             "  join pg_catalog.pg_class c on c.oid = a.attrelid where c.relnamespace = 'public'::regnamespace"
             ") e left join pg_catalog.pg_roles x on x.oid = e.g "
             "where coalesce(x.rolname::text, 'PUBLIC') not in (?, ?, ?, ?, 'PUBLIC')",
             {owner, group, QString(roles_role), QString(listing_role)}))
        others << r.value("grantee").toString();
    QStringList from{"PUBLIC", g, l, m};
    for (const QString& who : others) from << pg_quote_name(who);
    const QString all = from.join(", ");
    su.run_sql("revoke all on all tables in schema public from " + all);
    su.run_sql("revoke all on all sequences in schema public from " + all);
    su.run_sql("revoke all on all routines in schema public from " + all);
    // Column rights outlive the table's revoke.
    for (const QVariantMap& r : su.rows(
             "select c.oid::regclass::text as tbl, a.attname::text as col from pg_catalog.pg_attribute a "
             "join pg_catalog.pg_class c on c.oid = a.attrelid "
             "where c.relnamespace = 'public'::regnamespace and a.attacl is not null and not a.attisdropped"))
        su.run_sql("revoke all (" + pg_quote_name(r.value("col").toString()) + ") on " +
                   r.value("tbl").toString() + " from " + all);

    su.run_sql("grant select, insert, update, delete on all tables in schema public to " + g);
    su.run_sql("revoke insert, update, delete on public.users, public.protect from " + g);
    su.run_sql("revoke all on public.user_verifiers from " + g);
    su.run_sql("grant usage, select, update on all sequences in schema public to " + g);
    su.run_sql("grant execute on all routines in schema public to " + g);

    su.run_sql("grant select on public.super to " + l);
    su.run_sql("grant select (userid, user1) on public.users to " + l);
    for (const QString& f : listing_functions()) su.run_sql("grant execute on function " + f + " to " + l);

    su.run_sql("grant select on public.users, public.user_verifiers to " + m);
    for (const QString& f : functions_for_role_making())
        su.run_sql("grant execute on function " + f + " to " + m);
    su.run_sql("grant execute on function public.tarvo_sync_users() to " + o);

    su.run_sql("revoke create on schema public from PUBLIC, " + g + ", " + l + ", " + m);
    su.run_sql("grant usage on schema public to " + g + ", " + l + ", " + m);
    su.run_sql("grant usage, create on schema public to " + o);

    // What the owner makes later (the log-on's upgrade) is the group's to use.
    su.run_sql("alter default privileges for role " + o + " revoke execute on routines from PUBLIC");
    su.run_sql("alter default privileges for role " + o + " in schema public grant select, insert, update, "
               "delete on tables to " + g);
    su.run_sql("alter default privileges for role " + o + " in schema public grant usage, select, update on "
               "sequences to " + g);
    su.run_sql("alter default privileges for role " + o + " in schema public grant execute on routines to " + g);
}

// An older data file kept its verifiers (or clear passwords) in
// `users.password`: they move to `user_verifiers`. (Run once the data
// file's functions are its owner's.)
void move_verifiers(Db& su, const Securing& how)
{
    su.run_sql("insert into public.user_verifiers (userid, verifier) "
               "select u.userid, u.password from public.users u where public.tarvo_is_verifier(u.password) "
               "on conflict (userid) do update set verifier = excluded.verifier");
    for (const QVariantMap& u : su.rows("select u.userid, u.password from public.users u "
                                        "where pg_catalog.btrim(u.password) <> '' and u.userid <> 0 "
                                        "and not public.tarvo_is_verifier(u.password)")) {
        if (how.make_verifier)
            su.run_sql("insert into public.user_verifiers (userid, verifier) values (?, ?) "
                       "on conflict (userid) do update set verifier = excluded.verifier",
                       {u.value("userid"), how.make_verifier(u.value("password").toString())});
    }
    su.run_sql("update public.users set password = '' where password <> ''");
}

// The tax regime the `super` row names, read only when `super` is a plain
// table of the program's (nothing of a user's runs when it is read).
int package_of(Db& su)
{
    const bool plain =
        su.scalar(
              "select c.relkind = 'r' and not c.relrowsecurity and not c.relhasrules and a.atttypid in "
              "('int2'::regtype, 'int4'::regtype) from pg_catalog.pg_class c join pg_catalog.pg_attribute a "
              "on a.attrelid = c.oid and a.attname = 'package1' and not a.attisdropped "
              "where c.oid = pg_catalog.to_regclass('public.super')")
            .toBool();
    if (!plain)
        return 0;
    return su.scalar("select s.package1 from public.super s limit 1").toInt();
}

}  // namespace

void make_data_file_roles(Db& superuser, const QString& database)
{
    in_a_transaction(superuser, [&] {
        keep_roles(superuser, data_file_role_name("owner", database), data_file_role_name("users", database));
    });
}

int secure_data_file(Db& su, const Securing& how)
{
    int made = 0;
    in_a_transaction(su, [&] {
        su.run_sql("set local search_path = pg_catalog, pg_temp");
        su.run_sql("set local lock_timeout = 2000");
        const auto me = su.rows(
            "select pg_catalog.current_database()::text as db, r.rolsuper from pg_catalog.pg_roles r "
            "where r.rolname = current_user");
        if (me.empty() || !me[0].value("rolsuper").toBool())
            throw DbError("42501", "a data file is made the program's own by the server's superuser");
        const QString database = me[0].value("db").toString();
        const QString owner = data_file_role_name("owner", database);
        const QString group = data_file_role_name("users", database);
        // Two workstations' set-ups of one data file take turns.
        su.scalar("select pg_catalog.pg_advisory_xact_lock(7403, 0)");

        keep_roles(su, owner, group);
        // Before the database's rights: dropping an older group's objects
        // takes its rights on the database too.
        strip_foreign_objects(su, owner);
        keep_database(su, database, owner, group);
        if (how.reinstall || role_functions_state(su) != RoleFunctions::current)
            install_role_functions(su);
        give_objects_to_owner(su, owner);
        grant_rights(su, owner, group);
        move_verifiers(su, how);
        made = su.scalar("select public.tarvo_sync_users()").toInt();

        // The log-on's upgrade of an older data file, as the owner of what
        // it changes.
        const int package1 = package_of(su);
        su.run_sql("set local role " + quoted_role(owner));
        su.run_sql("set local search_path = public, pg_catalog");
        upgrade_schema(su, QString(), package1 == 22 ? 1 : package1 == 222 ? 2 : 0);
        su.run_sql("reset role");
        su.run_sql("set local search_path = pg_catalog, pg_temp");
    });
    return made;
}

int sync_user_roles(Db& db)
{
    return db.scalar("select public.tarvo_sync_users()").toInt();
}

void with_user_triggers_off(Db& db, const QStringList& tables, const std::function<void()>& body)
{
    // A table with checks still waiting for the commit cannot be altered:
    // they are made now.
    db.run_sql("set constraints all immediate");
    for (const QString& t : tables) db.scalar("select public.tarvo_user_triggers(?, false)", {t});
    body();
    for (const QString& t : tables) db.scalar("select public.tarvo_user_triggers(?, true)", {t});
    db.run_sql("set constraints all deferred");
}

void set_data_file_info(Db& db, const DataFileInfo& info)
{
    const QVariantList values{info.co_name, info.dt1, info.dt2, info.package1};
    if (db.run_sql("update super set co_name = ?, dt1 = ?, dt2 = ?, package1 = ?", values) == 0)
        db.run_sql("insert into super (co_name, dt1, dt2, package1) values (?, ?, ?, ?)", values);
    // The delivered accounts open on the first day of the year.
    db.run_sql("update ledger_acts set op_dt = ? where op_dt is null", {info.dt1});
}

namespace {

// The comment a database carries from its creation until the transaction
// that fills it commits: a program killed in between leaves a database
// marked so, which drop_unfinished_data_files removes.
const char unfinished_mark[] = "tarvo: data file being made";

}  // namespace

int drop_unfinished_data_files(Db& admin)
{
    int dropped = 0;
    const QString mark = QString::fromLatin1(unfinished_mark);
    const char* const marked =
        "select d.datname::text as name from pg_catalog.pg_database d "
        "join pg_catalog.pg_shdescription s on s.objoid = d.oid "
        "and s.classoid = 'pg_catalog.pg_database'::pg_catalog.regclass "
        "where s.description = ? and not d.datistemplate";
    const auto rows = admin.rows(marked, {mark});
    for (const QVariantMap& r : rows) {
        const QString name = r.value("name").toString();
        if (!is_safe_identifier(name))
            continue;
        try {
            // Its maker connects before it sets the mark and takes the mark
            // off in the commit that finishes the file, before it leaves.
            // So a file seen marked, then with nobody connected, then still
            // marked has lost its maker for good. A maker still connected
            // may finish at any moment: a drop, which waits for the
            // sessions to leave, would then take the finished file.
            admin.run_sql("select pg_catalog.pg_stat_clear_snapshot()");
            const bool in_use =
                admin
                    .scalar("select count(*) from pg_catalog.pg_stat_activity a where a.datname = ?", {name})
                    .toInt() > 0;
            if (in_use)
                continue;
            const bool still_marked =
                admin.scalar(QString(marked) + " and d.datname = ?", {mark, name}).isValid();
            if (!still_marked)
                continue;
            // Only an empty one: whatever the mark says, a database holding
            // tables is a data file.
            ConnParams p = admin.params();
            p.database = name;
            Db look = Db::open(p);
            const bool empty =
                look.scalar("select count(*) from pg_catalog.pg_class c join pg_catalog.pg_namespace n "
                            "on n.oid = c.relnamespace where n.nspname = 'public'")
                    .toInt() == 0;
            look.close();
            if (!empty)
                continue;
            // Without force: another program looking at the same leftover
            // keeps it for that one to drop.
            admin.run_sql("drop database " + quote_identifier(name));
            ++dropped;
        } catch (const DbError&) {
        }
    }
    return dropped;
}

void create_data_file(Db& admin, const QString& name, const DataFileInfo& info,
                      const std::function<void(Db&)>& fill)
{
    const QString quoted = quote_identifier(name);  // refuses an unsafe name before anything is done
    admin.run_sql("create database " + quoted);
    try {
        // Until it is made nobody else connects. The mark says it is not
        // finished; it is set once its maker is connected (a marked
        // database with its maker still there is never dropped) and taken
        // off in the transaction that fills it.
        admin.run_sql("revoke all on database " + quoted + " from public");
        ConnParams p = admin.params();
        p.database = name;
        Db db = Db::open(p);
        db.run_sql("comment on database " + quoted + " is '" + QString::fromLatin1(unfinished_mark) + "'");
        db.begin();
        // A database just made holds nothing of anybody's: the schema and
        // the fill name the data file's objects as the program's users do.
        db.run_sql("set local search_path = public, pg_catalog");
        apply_schema(db);
        set_data_file_info(db, info);
        name_accounts_for_regime(db, info.package1);
        if (fill)
            fill(db);
        // Before the making its own, which hands the database to the superuser.
        db.run_sql("comment on database " + quoted + " is null");
        secure_data_file(db);
        db.commit();
    } catch (...) {
        // No half-made data file is left for the data-file list to find.
        try {
            admin.run_sql("drop database if exists " + quoted + " with (force)");
        } catch (...) {
        }
        throw;
    }
}

}  // namespace tarvo
