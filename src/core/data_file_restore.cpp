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

// A reader logs on for a few minutes alone, whatever password it was given
// meanwhile (a role may change its own password, not its time), and no
// statement or wait of its sessions outlasts the bringing in's.
void limit_reader(Db& su, const QString& reader)
{
    su.scalar("select pg_catalog.set_config('tarvo.role_name', ?, true)", {reader});
    su.run_sql(
        "do $$ begin execute pg_catalog.format('alter role %I valid until %L', "
        "pg_catalog.current_setting('tarvo.role_name'), (pg_catalog.now() + interval '5 minutes')::text); "
        "end $$");
    const QString w = quoted_role(reader);
    su.run_sql("alter role " + w + " set statement_timeout = '5min'");
    su.run_sql("alter role " + w + " set idle_in_transaction_session_timeout = '1min'");
    su.run_sql("alter role " + w + " set idle_session_timeout = '1min'");
}

// The comment of a restore's mark: a role of that name without it is an
// earlier version's row writer.
const char restore_mark_comment[] = "tarvo: restore under way";

}  // namespace

LogOnInUse::LogOnInUse(const DataFileServer& server, const QString& part, const QString& database)
    : held_(Db::open(server.superuser))
{
    held_.run_sql("set lock_timeout = '30s'");
    held_.scalar(QString("select pg_catalog.pg_advisory_lock(?, %1)").arg(log_on_key),
                 {log_on_in_use_lock_class, data_file_role_name(part, database)});
}

void mark_restore_under_way(const DataFileServer& server, const QString& database)
{
    const QString mark = data_file_role_name("restore", database);
    Db su = Db::open(server.superuser);
    in_a_transaction(su, [&] {
        su.run_sql("set local search_path = pg_catalog, pg_temp");
        take_turn_with_other_set_ups(su);
        keep_role(su, mark, RoleAttributes{false, false, false}, {});
        keep_without_members(su, mark);
        su.run_sql("alter role " + quoted_role(mark) + " password null valid until '-infinity'");
        su.run_sql("comment on role " + quoted_role(mark) + " is '" + QString::fromLatin1(restore_mark_comment) +
                   "'");
    });
}

void end_restore_mark(const DataFileServer& server, const QString& database)
{
    const QString mark = data_file_role_name("restore", database);
    Db su = Db::open(server.superuser);
    if (!su.scalar("select 1 from pg_catalog.pg_roles r where r.rolname = ?", {mark}).isValid())
        return;
    in_a_transaction(su, [&] {
        su.run_sql("set local search_path = pg_catalog, pg_temp");
        take_turn_with_other_set_ups(su);
        su.run_sql("drop owned by " + quoted_role(mark));
        su.run_sql("drop role " + quoted_role(mark));
    });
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
        limit_reader(su, reader);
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
    // A log-on of a restore or a bringing in is used only while its
    // LogOnInUse is held: whatever its time says, one not held is a leftover.
    const auto left = admin.rows(
        "select r.rolname::text as name, r.rolcanlogin as login, "
        "pg_catalog.shobj_description(r.oid, 'pg_authid') is not distinct from ? as marked "
        "from pg_catalog.pg_roles r where r.rolname ~ '^(restore|reader)@' order by r.rolname",
        {QString::fromLatin1(restore_mark_comment)});
    if (left.empty())
        return 0;
    QStringList databases;
    for (const QVariantMap& d : admin.rows("select d.datname::text as name from pg_catalog.pg_database d "
                                           "where not d.datistemplate"))
        databases << d.value("name").toString();
    for (const QVariantMap& r : left) {
        const QString role = r.value("name").toString();
        const bool reader = role.startsWith("reader@");
        QString quoted;
        try {
            quoted = quote_data_file_role(role);
        } catch (const DbError& passed) {
            log_passed_over("leaving a role the program does not make", passed);
            continue;
        }
        try {
            const LeftOver held(admin, role);
            if (!held.left_over())
                continue;  // a restore or bringing in under way
            admin.run_sql("alter role " + quoted + " nologin password null");
            admin.scalar("select pg_catalog.count(pg_catalog.pg_terminate_backend(a.pid)) "
                         "from pg_catalog.pg_stat_activity a where a.usename = ?",
                         {role});
            // The data file a restore was making: that of the database of
            // the mark's name, or, when its database is gone or never made,
            // the name the mark carries.
            QString database;
            for (const QString& d : databases)
                if (is_safe_identifier(d) && data_file_role_name("restore", d) == role)
                    database = d;
            const QString named = role.mid(QString("restore@").size());
            const bool made_name = !reader && database.isEmpty() && is_safe_identifier(named) &&
                                   data_file_role_name("restore", named) == role;
            // A restore's mark is set before anything of its data file is
            // made and taken off once the data file is whole; an earlier
            // version's row writer still able to log on was cut off before
            // its rows were all written.
            const bool unfinished = !reader && (r.value("marked").toBool() || r.value("login").toBool());
            if (unfinished && !database.isEmpty()) {
                admin.run_sql("drop database if exists " + quote_identifier(database) + " with (force)");
                drop_data_file_roles(admin, database);
                ++dropped;
            } else if (unfinished && made_name) {
                drop_data_file_roles(admin, named);
            }
            if (admin.scalar("select 1 from pg_catalog.pg_roles r where r.rolname = ?", {role}).isValid()) {
                if (!reader && !database.isEmpty()) {
                    Db o = Db::open(server.owner(database));
                    in_a_transaction(o, [&] {
                        o.run_sql("set local search_path = pg_catalog, pg_temp");
                        o.run_sql("revoke all on all tables in schema public from " + quoted);
                        o.run_sql("revoke all on all sequences in schema public from " + quoted);
                        o.run_sql("revoke all on schema public from " + quoted);
                    });
                }
                in_a_transaction(admin, [&] {
                    take_turn_with_other_set_ups(admin);
                    admin.run_sql("drop owned by " + quoted);
                    admin.run_sql("drop role " + quoted);
                });
            }
        } catch (const DbError& passed) {
            log_passed_over(reader ? "dropping a bringing in's leftover reader" : "dropping a restore's leftover",
                            passed);
            // in use: the next start tries again; it can no longer log on
        }
    }
    return dropped;
}

}  // namespace tarvo
