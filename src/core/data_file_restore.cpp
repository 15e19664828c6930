// The log-ons of their own that a restore writes rows with and a bringing
// in reads a database with, and what a restore cut off left behind.

#include "data_file_parts.h"
#include "datafile.h"
#include "program_log.h"
#include "settings.h"

namespace tarvo {

using namespace data_file_parts;

namespace {

// The advisory-lock class of the log-ons a restore or a bringing in uses,
// on the maintenance database; the second key is the hash of the log-on's
// name (a second name of the same hash waits or is left a while, no more).
constexpr int log_on_in_use_lock_class = 7405;
const char* const log_on_key = "pg_catalog.hashtext(?)";

// The lock of a log-on a start found not in use, taken by the start's own
// session while it drops what was left: no restore begins with that
// log-on meanwhile. Let go with the object.
class LeftOver {
public:
    LeftOver(Db& admin, const QString& role) : admin_(admin), role_(role)
    {
        taken_ = admin_
                     .scalar(QString("select pg_catalog.pg_try_advisory_lock(?, %1)").arg(log_on_key),
                             {log_on_in_use_lock_class, role_})
                     .toBool();
    }
    ~LeftOver()
    {
        if (!taken_)
            return;
        try {
            admin_.scalar(QString("select pg_catalog.pg_advisory_unlock(?, %1)").arg(log_on_key),
                          {log_on_in_use_lock_class, role_});
        } catch (const DbError& passed) {
            log_passed_over("letting a leftover log-on's lock go", passed);
            // it goes with the start's session
        }
    }
    LeftOver(const LeftOver&) = delete;
    LeftOver& operator=(const LeftOver&) = delete;
    // No restore or bringing in holds the log-on: what is left is a leftover.
    bool left_over() const { return taken_; }

private:
    Db& admin_;
    QString role_;
    bool taken_ = false;
};

// The restore's own log-on logs on once, at once: after a few minutes it
// logs on no more, whatever password it was given meanwhile (a role may
// change its own password, not its time), and no statement or wait of its
// sessions outlasts the restore's.
void limit_row_writer(Db& su, const QString& writer)
{
    su.scalar("select pg_catalog.set_config('tarvo.role_name', ?, true)", {writer});
    su.run_sql(
        "do $$ begin execute pg_catalog.format('alter role %I valid until %L', "
        "pg_catalog.current_setting('tarvo.role_name'), (pg_catalog.now() + interval '5 minutes')::text); "
        "end $$");
    const QString w = quoted_role(writer);
    su.run_sql("alter role " + w + " set statement_timeout = '5min'");
    su.run_sql("alter role " + w + " set idle_in_transaction_session_timeout = '1min'");
    su.run_sql("alter role " + w + " set idle_session_timeout = '1min'");
}

}  // namespace

LogOnInUse::LogOnInUse(const DataFileServer& server, const QString& part, const QString& database)
    : held_(Db::open(server.superuser))
{
    held_.run_sql("set lock_timeout = '30s'");
    held_.scalar(QString("select pg_catalog.pg_advisory_lock(?, %1)").arg(log_on_key),
                 {log_on_in_use_lock_class, data_file_role_name(part, database)});
}

ConnParams make_row_writer(const DataFileServer& server, const QString& database, const QStringList& tables,
                           const QStringList& sequences)
{
    const QString writer = data_file_role_name("restore", database);
    const QString w = quoted_role(writer);
    ConnParams p = server.owner(database);
    p.user = writer;
    p.password = Settings::random_secret();
    {
        Db su = Db::open(server.superuser);
        in_a_transaction(su, [&] {
            su.run_sql("set local search_path = pg_catalog, pg_temp");
            take_turn_with_other_set_ups(su);
            keep_role(su, writer, RoleAttributes{true, false, false}, {});
            keep_without_members(su, writer);
            set_role_password(su, writer, p.password);
            limit_row_writer(su, writer);
            su.run_sql("grant set on parameter session_replication_role to " + w);
            su.run_sql("grant connect on database " + quote_identifier(database) + " to " + w);
        });
    }
    Db o = Db::open(server.owner(database));
    in_a_transaction(o, [&] {
        o.run_sql("set local search_path = pg_catalog, pg_temp");
        o.run_sql("grant usage on schema public to " + w);
        for (const QString& t : tables) o.run_sql("grant insert on public." + quote_identifier(t) + " to " + w);
        for (const QString& s : sequences)
            o.run_sql("grant usage, update on sequence public." + quote_identifier(s) + " to " + w);
    });
    return p;
}

void drop_row_writer(const DataFileServer& server, const QString& database)
{
    const QString writer = data_file_role_name("restore", database);
    const QString w = quoted_role(writer);
    try {
        Db su = Db::open(server.superuser);
        if (!su.scalar("select 1 from pg_catalog.pg_roles r where r.rolname = ?", {writer}).isValid())
            return;
        su.run_sql("alter role " + w + " nologin password null");
        su.scalar(
            "select pg_catalog.count(pg_catalog.pg_terminate_backend(a.pid)) from pg_catalog.pg_stat_activity a "
            "where a.usename = ?",
            {writer});
        if (su.scalar("select 1 from pg_catalog.pg_database d where d.datname = ?", {database}).isValid()) {
            Db o = Db::open(server.owner(database));
            in_a_transaction(o, [&] {
                o.run_sql("set local search_path = pg_catalog, pg_temp");
                o.run_sql("revoke all on all tables in schema public from " + w);
                o.run_sql("revoke all on all sequences in schema public from " + w);
                o.run_sql("revoke all on schema public from " + w);
            });
        }
        in_a_transaction(su, [&] {
            su.run_sql("set local search_path = pg_catalog, pg_temp");
            take_turn_with_other_set_ups(su);
            // Its rights on the data file and on the server's parameter.
            su.run_sql("drop owned by " + w);
            su.run_sql("drop role " + w);
        });
    } catch (const DbError& passed) {
        log_passed_over("dropping a restore's log-on", passed);
        // left without log-on; a start or a later restore sets it right
    }
}

ConnParams make_reader(const DataFileServer& server, const QString& database)
{
    const QString reader = data_file_role_name("reader", database);
    const QString q = quoted_role(reader);
    ConnParams p = server.superuser;
    p.database = database;
    p.user = reader;
    p.password = Settings::random_secret();
    p.catalog_search_path = true;
    Db su = Db::open(server.superuser);
    in_a_transaction(su, [&] {
        su.run_sql("set local search_path = pg_catalog, pg_temp");
        take_turn_with_other_set_ups(su);
        keep_role(su, reader, RoleAttributes{true, true, false}, {});
        keep_without_members(su, reader);
        // Every row, whatever rights or row policies the database's own
        // roles gave or set: a dump that leaves rows out is no bringing in.
        su.run_sql("alter role " + q + " bypassrls");
        su.run_sql("grant pg_read_all_data to " + q);
        set_role_password(su, reader, p.password);
        limit_row_writer(su, reader);
        su.run_sql("grant connect on database " + quote_identifier(database) + " to " + q);
    });
    return p;
}

void drop_reader(const DataFileServer& server, const QString& database)
{
    const QString reader = data_file_role_name("reader", database);
    try {
        const QString q = quoted_role(reader);
        Db su = Db::open(server.superuser);
        if (!su.scalar("select 1 from pg_catalog.pg_roles r where r.rolname = ?", {reader}).isValid())
            return;
        su.run_sql("alter role " + q + " nologin password null");
        su.scalar(
            "select pg_catalog.count(pg_catalog.pg_terminate_backend(a.pid)) from pg_catalog.pg_stat_activity a "
            "where a.usename = ?",
            {reader});
        in_a_transaction(su, [&] {
            su.run_sql("set local search_path = pg_catalog, pg_temp");
            take_turn_with_other_set_ups(su);
            // Its right to connect (the database is the server's object, so
            // it goes from here) and its memberships.
            su.run_sql("drop owned by " + q);
            su.run_sql("drop role " + q);
        });
    } catch (const DbError& passed) {
        log_passed_over("dropping a reader's log-on", passed);
        // left without log-on; the next start drops it
    }
}

int drop_left_over_restores(const DataFileServer& server)
{
    int dropped = 0;
    Db admin = Db::open(server.superuser);
    admin.run_sql("set search_path = pg_catalog, pg_temp");
    const auto writers = admin.rows(
        "select r.rolname::text as name, r.rolcanlogin as login, "
        "coalesce(r.rolvaliduntil < pg_catalog.now(), true) as expired, "
        "exists (select 1 from pg_catalog.pg_stat_activity a where a.usename = r.rolname) as connected "
        "from pg_catalog.pg_roles r where r.rolname ~ '^restore@'");
    // A bringing in cut off leaves its reader: it reads no more.
    for (const QVariantMap& r : admin.rows(
             "select r.rolname::text as name from pg_catalog.pg_roles r where r.rolname ~ '^reader@' "
             "and not (r.rolcanlogin and coalesce(r.rolvaliduntil > pg_catalog.now(), false) "
             "         and exists (select 1 from pg_catalog.pg_stat_activity a where a.usename = r.rolname))")) {
        const QString reader = r.value("name").toString();
        try {
            const LeftOver left(admin, reader);
            if (!left.left_over())
                continue;  // a bringing in under way, its tool not yet connected
            const QString q = quote_data_file_role(reader);
            admin.run_sql("alter role " + q + " nologin password null");
            admin.scalar("select pg_catalog.count(pg_catalog.pg_terminate_backend(a.pid)) "
                         "from pg_catalog.pg_stat_activity a where a.usename = ?",
                         {reader});
            in_a_transaction(admin, [&] {
                take_turn_with_other_set_ups(admin);
                admin.run_sql("drop owned by " + q);
                admin.run_sql("drop role " + q);
            });
        } catch (const DbError& passed) {
            log_passed_over("dropping a bringing in's leftover reader", passed);
            // not a name the program makes, or still named elsewhere
        }
    }
    if (writers.empty())
        return 0;
    QStringList databases;
    for (const QVariantMap& d : admin.rows("select d.datname::text as name from pg_catalog.pg_database d "
                                           "where not d.datistemplate"))
        databases << d.value("name").toString();
    for (const QVariantMap& r : writers) {
        const QString writer = r.value("name").toString();
        try {
            quote_data_file_role(writer);
        } catch (const DbError& passed) {
            log_passed_over("leaving a role the program does not make", passed);
            continue;
        }
        // A restore still writing (its log-on connected and still valid)
        // is left to finish.
        if (r.value("connected").toBool() && !r.value("expired").toBool() && r.value("login").toBool())
            continue;
        QString database;
        for (const QString& d : databases)
            if (is_safe_identifier(d) && data_file_role_name("restore", d) == writer)
                database = d;
        try {
            const LeftOver left(admin, writer);
            if (!left.left_over())
                continue;  // a restore under way, its tool not yet connected
            admin.run_sql("alter role " + quote_data_file_role(writer) + " nologin password null");
            admin.scalar("select pg_catalog.count(pg_catalog.pg_terminate_backend(a.pid)) "
                         "from pg_catalog.pg_stat_activity a where a.usename = ?",
                         {writer});
            if (r.value("login").toBool() && !database.isEmpty()) {
                // Cut off before its rows were all written: the data file
                // it was filling is no data file.
                admin.run_sql("drop database if exists " + quote_identifier(database) + " with (force)");
                drop_data_file_roles(admin, database);
                ++dropped;
            } else if (!database.isEmpty()) {
                drop_row_writer(server, database);  // its rows were written; the log-on alone was left
            } else {
                in_a_transaction(admin, [&] {
                    take_turn_with_other_set_ups(admin);
                    admin.run_sql("drop owned by " + quote_data_file_role(writer));
                    admin.run_sql("drop role " + quote_data_file_role(writer));
                });
            }
        } catch (const DbError& passed) {
            log_passed_over("dropping a restore's leftover log-on", passed);
            // in use: the next start tries again; it can no longer log on
        }
    }
    return dropped;
}

}  // namespace tarvo
