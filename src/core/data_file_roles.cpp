// The server roles of a data file: their names, the owner's password, the
// roles kept with fixed attributes, the role maker and the drop of a data
// file's roles.

#include "data_file_parts.h"
#include "datafile.h"
#include "program_log.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <libpq-fe.h>

namespace tarvo {

using namespace data_file_parts;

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
    static const QRegularExpression re(
        "^(users|owner|restore|reader|user[0-9]{1,9})@[a-z][a-z0-9_]*(~[0-9a-f]{8})?$");
    if (role.size() > 63 || !re.match(role).hasMatch())
        throw DbError("22023", "not a role of a data file: " + role);
    return '"' + role + '"';
}

QString data_file_owner_password(const QString& owner_secret, const QString& database)
{
    return QString::fromLatin1(QMessageAuthenticationCode::hash(("owner@" + database).toUtf8(),
                                                                owner_secret.toUtf8(),
                                                                QCryptographicHash::Sha256)
                                   .toHex()
                                   .left(40));
}

ConnParams DataFileServer::owner(const QString& database) const
{
    ConnParams p = superuser;
    p.database = database;
    p.user = data_file_role_name("owner", database);
    p.password = data_file_owner_password(owner_secret, database);
    p.catalog_search_path = true;
    return p;
}

namespace {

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

}  // namespace

namespace data_file_parts {

QString quoted_role(const QString& name)
{
    if (name == network_role || name == listing_role || name == roles_role)
        return name;
    return quote_data_file_role(name);
}

// A role with exactly these attributes, made when missing; `members_of`:
// the only roles it is a member of. Whatever settings of its own it was
// given go.
void keep_role(Db& su, const QString& name, const RoleAttributes& want, const QStringList& members_of)
{
    const QString q = quoted_role(name);
    const auto r = su.rows(
        "select r.rolcanlogin, r.rolsuper, r.rolcreatedb, r.rolcreaterole, r.rolreplication, r.rolbypassrls, "
        "r.rolinherit from pg_catalog.pg_roles r where r.rolname = ?",
        {name});
    if (r.empty()) {
        run_unless_there(su, "create role " + q + want.text());
    } else {
        const QVariantMap& a = r[0];
        if (a.value("rolcanlogin").toBool() != want.login || a.value("rolsuper").toBool() ||
            a.value("rolcreatedb").toBool() || a.value("rolcreaterole").toBool() != want.createrole ||
            a.value("rolreplication").toBool() || a.value("rolbypassrls").toBool() ||
            a.value("rolinherit").toBool() != want.inherit)
            su.run_sql("alter role " + q + want.text());
    }
    if (su.scalar(
              "select 1 from pg_catalog.pg_db_role_setting s join pg_catalog.pg_roles r on r.oid = s.setrole "
              "where r.rolname = ? limit 1",
              {name})
            .isValid())
        for (const QVariantMap& d :
             su.rows("select d.datname::text as db from pg_catalog.pg_db_role_setting s "
                     "join pg_catalog.pg_roles r on r.oid = s.setrole "
                     "left join pg_catalog.pg_database d on d.oid = s.setdatabase where r.rolname = ?",
                     {name}))
            su.run_sql("alter role " + q +
                       (d.value("db").isNull() ? QString()
                                               : " in database " + pg_quote_name(d.value("db").toString())) +
                       " reset all");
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
        if (!su.scalar("select 1 from pg_catalog.pg_auth_members a join pg_catalog.pg_roles g on g.oid = "
                       "a.roleid "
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

}  // namespace data_file_parts

namespace {

// A role's password: a role statement takes no parameters, so the name and
// the secret reach the server as bound values of session settings and the
// server quotes them itself (format's %I and %L). The settings go with the
// transaction.
// The password leaves this workstation only as its SCRAM verifier, worked
// out here (libpq's own way, with the server's iteration count): no
// statement's text, which a failing statement's log line would show,
// holds the password itself.
QString scram_verifier(Db& su, const QString& role, const QString& password)
{
    su.ensure_connection();
    const QSqlDatabase c = QSqlDatabase::database(su.connection_name(), false);
    const QVariant h = c.isValid() && c.driver() ? c.driver()->handle() : QVariant();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        throw DbError("08003", "no connection");
    PGconn* conn = *static_cast<PGconn* const*>(h.constData());
    char* v = conn ? PQencryptPasswordConn(conn, password.toUtf8().constData(), role.toUtf8().constData(),
                                           "scram-sha-256")
                   : nullptr;
    if (!v)
        throw DbError("08003", "the password's verifier could not be made");
    const QString out = QString::fromLatin1(v);
    PQfreemem(v);
    return out;
}

}  // namespace

namespace data_file_parts {

void set_role_password(Db& su, const QString& role, const QString& password)
{
    su.scalar(
        "select pg_catalog.set_config('tarvo.role_name', ?, true), "
        "pg_catalog.set_config('tarvo.role_secret', ?, true)",
        {role, scram_verifier(su, role, password)});
    su.run_sql(
        "do $$ begin execute pg_catalog.format('alter role %I password %L', "
        "pg_catalog.current_setting('tarvo.role_name'), pg_catalog.current_setting('tarvo.role_secret')); "
        "end $$");
    su.scalar("select pg_catalog.set_config('tarvo.role_secret', '', true)");
}

// Set-ups and drops of data files take turns, on whichever database they
// are made: the shared roles and the one row of rights on
// `session_replication_role` are the server's, not a database's, and two
// transactions changing that row at once fail ("tuple concurrently
// updated"). A lock on the catalog of parameter rights is the server's too
// (an advisory lock is a database's); held to the end of the transaction.
void take_turn_with_other_set_ups(Db& su)
{
    su.run_sql("lock table pg_catalog.pg_parameter_acl in share row exclusive mode");
}

// The database's own settings (every session of it starts with them, the
// superuser's too) go: its owner may set them.
void clear_database_settings(Db& su, const QString& database)
{
    if (su.scalar("select 1 from pg_catalog.pg_db_role_setting s join pg_catalog.pg_database d "
                  "on d.oid = s.setdatabase where d.datname = ? and s.setrole = 0",
                  {database})
            .isValid())
        su.run_sql("alter database " + quote_identifier(database) + " reset all");
}

}  // namespace data_file_parts

void make_role_maker(Db& su)
{
    in_a_transaction(su, [&] {
        su.run_sql("set local search_path = pg_catalog, pg_temp");
        const QString database = su.scalar("select pg_catalog.current_database()::text").toString();
        keep_role(su, roles_role, RoleAttributes{false, false, true}, {});
        su.run_sql("drop function if exists public.tarvo_sync_users()");
        su.run_sql(read_resource(role_maker_file));
        su.run_sql("alter function public.tarvo_sync_users() owner to " + QString(roles_role));
        su.run_sql("revoke all on function public.tarvo_sync_users() from public");
        QStringList to;
        for (const char* part : {"owner", "users"}) {
            const QString role = data_file_role_name(part, database);
            if (su.scalar("select 1 from pg_catalog.pg_roles r where r.rolname = ?", {role}).isValid())
                to << quoted_role(role);
        }
        if (!to.isEmpty())
            su.run_sql("grant execute on function public.tarvo_sync_users() to " + to.join(", "));
    });
}

namespace {

// The server's advisory-lock functions, of a session and of a transaction.
const char* const advisory_functions =
    "select p.oid::pg_catalog.regprocedure::text as name, p.proname ~ '_xact_' as of_transaction "
    "from pg_catalog.pg_proc p where p.pronamespace = 'pg_catalog'::pg_catalog.regnamespace "
    "and p.proname ~ '^pg_(try_)?advisory_'";

}  // namespace

bool data_file_parts::advisory_locks_kept(Db& o)
{
    const QString database = o.scalar("select pg_catalog.current_database()::text").toString();
    return !o.scalar(QString("select pg_catalog.bool_or(pg_catalog.has_function_privilege(?, f.name::pg_catalog.regprocedure, "
                             "'EXECUTE') or (f.of_transaction and not pg_catalog.has_function_privilege(?, "
                             "f.name::pg_catalog.regprocedure, 'EXECUTE'))) from (%1) f")
                         .arg(advisory_functions),
                     {data_file_role_name("users", database), data_file_role_name("owner", database)})
                 .toBool();
}

void keep_advisory_locks_to_owner(Db& su)
{
    in_a_transaction(su, [&] {
        su.run_sql("set local search_path = pg_catalog, pg_temp");
        const QString database = su.scalar("select pg_catalog.current_database()::text").toString();
        const QString owner = quoted_role(data_file_role_name("owner", database));
        for (const QVariantMap& f : su.rows(advisory_functions)) {
            const QString name = f.value("name").toString();
            su.run_sql("revoke execute on function " + name + " from public");
            if (f.value("of_transaction").toBool())
                su.run_sql("grant execute on function " + name + " to " + owner);
        }
    });
}

int sync_user_roles(Db& db)
{
    return db.scalar("select public.tarvo_sync_users()").toInt();
}

void write_past_triggers(Db& owner, const std::function<void()>& body)
{
    owner.run_sql("set local session_replication_role = replica");
    body();
    owner.run_sql("set local session_replication_role = origin");
}

void drop_data_file_roles(Db& su, const QString& database)
{
    QStringList roles;
    const QString group = data_file_role_name("users", database);
    for (const QVariantMap& r : su.rows("select u.rolname::text as name from pg_catalog.pg_auth_members m "
                                        "join pg_catalog.pg_roles g on g.oid = m.roleid "
                                        "join pg_catalog.pg_roles u on u.oid = m.member where g.rolname = ? "
                                        "and u.rolname ~ '^user[0-9]{1,9}@'",
                                        {group}))
        roles << r.value("name").toString();
    roles << group << data_file_role_name("owner", database) << data_file_role_name("restore", database);
    for (const QString& role : roles) {
        if (!su.scalar("select 1 from pg_catalog.pg_roles r where r.rolname = ?", {role}).isValid())
            continue;
        try {
            in_a_transaction(su, [&] {
                take_turn_with_other_set_ups(su);
                // Its rights (the owner's on the server's parameter) go with it.
                su.run_sql("drop owned by " + quote_data_file_role(role));
                su.run_sql("drop role " + quote_data_file_role(role));
            });
        } catch (const DbError& passed) {
            log_passed_over("dropping a data file's role", passed);
            // still named elsewhere: left, without the data file it served
        }
    }
}

}  // namespace tarvo
