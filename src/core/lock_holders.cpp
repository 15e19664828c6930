#include "lock_holders.h"

#include "datafile.h"
#include "program_log.h"

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <optional>

namespace tarvo {

namespace {

const char program_prefix[] = "tarvo@";

// A turn's lock that waited its time: run_in_turn's body stops there.
struct TurnTimedOut {};

// The sessions of `rows` (pid, role, app, superuser, holds, user_name):
// those that hold, where any does, else those that wait.
std::vector<LockHolder> holders_of(Db& db, const std::vector<QVariantMap>& rows);

QString holder_words(const LockHolder& h)
{
    if (h.ended)
        return h.program ? QStringLiteral("THE SESSION OF A PROGRAM ON THE SERVER'S COMPUTER THAT ENDED (THE SERVER "
                                          "IS FINISHING ITS LAST STATEMENT)")
                         : QStringLiteral("THE SESSION OF A PROGRAM THAT ENDED (THE SERVER IS FINISHING ITS LAST "
                                          "STATEMENT)");
    if (h.program)
        return QStringLiteral("THE PROGRAM ON THE SERVER'S COMPUTER");
    QString who = (h.user.isEmpty() ? h.role : h.user).trimmed().toUpper();
    if (!h.workstation.isEmpty())
        who += " AT " + h.workstation.toUpper();
    return who;
}

}  // namespace

bool lock_timed_out(const QString& sqlstate)
{
    return sqlstate == QLatin1String("55P03");
}

QString kept_workstation_name(const QString& given)
{
    QString name;
    for (const QChar c : given)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
            c == '_')
            name += c;
    // The server keeps 63 bytes of a session's program name.
    return name.left(63 - int(sizeof(program_prefix) - 1));
}

QString workstation_name()
{
    return kept_workstation_name(QSysInfo::machineHostName());
}

QString application_name_of_program()
{
    const QString name = workstation_name();
    return name.isEmpty() ? QStringLiteral("tarvo") : QString::fromLatin1(program_prefix) + name;
}

namespace {

// A reading of lock holders: the sessions of pg_locks `l` that meet
// `condition`, one row each (pid, role, app, superuser, holds, user_name)
// as holders_of takes them, by process number. `holds` is whether the
// session holds any of its locks read. A lock holder's user is read from
// the users' table for a role of a user's form (userN@file).
QString holders_query(const QString& condition)
{
    return "select a.pid, a.usename::text as role, coalesce(a.application_name, '') as app, "
           "coalesce(a.client_port, -1) as client_port, pg_catalog.inet_server_port() as server_port, "
           "coalesce(r.rolsuper, false) as superuser, pg_catalog.bool_or(l.granted) as holds, "
           "(select u.user1::text from public.users u "
           " where u.userid = pg_catalog.substring(a.usename::text, '^user([0-9]{1,9})@')::integer "
           " limit 1) as user_name "
           "from pg_catalog.pg_locks l "
           "join pg_catalog.pg_stat_activity a on a.pid = l.pid "
           "left join pg_catalog.pg_roles r on r.rolname = a.usename "
           "where l.pid <> pg_catalog.pg_backend_pid() and (" +
           condition +
           ") group by a.pid, a.usename, a.application_name, a.client_port, r.rolsuper "
           "order by a.pid";
}

// The data file's own database, as pg_locks names it.
const char this_database[] =
    "l.database = (select d.oid from pg_catalog.pg_database d where d.datname = "
    "pg_catalog.current_database())";

}  // namespace

std::vector<LockHolder> lock_holders(Db& db, const QStringList& tables, bool readers_too)
{
    // Every mode but a reader's (ACCESS SHARE), unless readers count too: a
    // writer of the table, a locker of its rows (ROW SHARE), a turn of the
    // program and more. Only the tables' locks are read; who locks a row
    // holds his table in ROW SHARE mode at least. The catalog alone is
    // read, and the users' names from their table: nothing of the data
    // file's code runs (the securing asks too, before it knows the code).
    // The name read for a role of a user's form is his only when the role
    // is this data file's (below).
    const std::vector<QVariantMap> rows = db.rows(
        holders_query(
            QString("l.locktype = 'relation' and ") + this_database +
            " and l.relation in (select c.oid from pg_catalog.pg_class c "
            "                    where c.relnamespace = 'public'::pg_catalog.regnamespace "
            "                    and (?::boolean or c.relname = any (pg_catalog.string_to_array(?, ',')))) "
            "and (?::boolean or l.mode <> 'AccessShareLock')"),
        {tables.isEmpty(), tables.join(','), readers_too});
    return holders_of(db, rows);
}

std::vector<LockHolder> open_writers(Db& db)
{
    // A write waits for the row another transaction wrote (a role's
    // password changed in the server's catalog among them): those are the
    // transactions holding an id of their own, each holding the lock of
    // its id, which every role may read (another role's session shows no
    // state and no id in the activity view).
    const std::vector<QVariantMap> rows = db.rows(
        holders_query(
            "l.locktype = 'transactionid' and l.granted and l.mode = 'ExclusiveLock' "
            "and a.usename is not null "
            "and (a.datname = pg_catalog.current_database() "
            "     or a.usename in (select m.rolname from pg_catalog.pg_auth_members x "
            "                                    join pg_catalog.pg_roles m on m.oid = x.member "
            "                                    where x.roleid = (select g.oid from pg_catalog.pg_roles g "
            "                                                      where g.rolname = ?)))"),
        {data_file_role_name("users", db.params().database)});
    return holders_of(db, rows);
}

std::vector<LockHolder> turn_holders(Db& db, int lock_class, int key)
{
    const std::vector<QVariantMap> rows = db.rows(
        holders_query("l.locktype = 'advisory' and l.classid = ?::integer::oid and l.objid = ?::integer::oid "
                      "and l.objsubid = 2 and " +
                      QString(this_database)),
        {lock_class, key});
    return holders_of(db, rows);
}

namespace {

// Has the client of the server's connection from `client_port` to
// `server_port` closed it? Read from the kernel's table of this computer's
// TCP connections: the server's end of it there, in any state but
// ESTABLISHED (CLOSE_WAIT: the client closed, the server not yet). False
// where the server is not on this computer or the connection not by TCP.
bool client_closed(int client_port, int server_port)
{
    if (client_port <= 0 || server_port <= 0)
        return false;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        f.readLine();  // the heading
        while (!f.atEnd()) {
            // "sl local_address rem_address st …", an address "hex:port" in hex
            const QList<QByteArray> fields = f.readLine().simplified().split(' ');
            if (fields.size() < 4)
                continue;
            const auto port_of = [](const QByteArray& address) {
                bool ok = false;
                const int port = address.mid(address.lastIndexOf(':') + 1).toInt(&ok, 16);
                return ok ? port : -1;
            };
            if (port_of(fields[1]) == server_port && port_of(fields[2]) == client_port)
                return fields[3] != "01";
        }
    }
    return false;
}

std::vector<LockHolder> holders_of(Db& db, const std::vector<QVariantMap>& rows)
{
    bool anyone_holds = false;
    for (const QVariantMap& r : rows) anyone_holds = anyone_holds || r.value("holds").toBool();
    const QString database = db.params().database;
    static const QRegularExpression user_role("^user([0-9]{1,9})@");
    std::vector<LockHolder> out;
    for (const QVariantMap& r : rows) {
        if (anyone_holds && !r.value("holds").toBool())
            continue;
        LockHolder h;
        h.pid = r.value("pid").toInt();
        h.role = r.value("role").toString();
        const QString app = r.value("app").toString();
        // The session's own word: any client may name itself so.
        if (app.startsWith(QLatin1String(program_prefix)))
            h.workstation = kept_workstation_name(app.mid(int(sizeof(program_prefix) - 1)));
        h.program = r.value("superuser").toBool() || h.role == data_file_role_name("owner", database);
        h.ended = client_closed(r.value("client_port").toInt(), r.value("server_port").toInt());
        const QRegularExpressionMatch m = user_role.match(h.role);
        if (m.hasMatch() && h.role == data_file_role_name("user" + m.captured(1), database))
            h.user = r.value("user_name").toString().trimmed();
        out.push_back(h);
    }
    return out;
}

}  // namespace

QString busy_text(const std::vector<LockHolder>& holders)
{
    QStringList who;
    for (const LockHolder& h : holders) {
        const QString w = holder_words(h);
        if (!who.contains(w))
            who << w;
    }
    if (who.isEmpty())
        return QString();
    QString names = who.last();
    if (who.size() > 1)
        names = QStringList(who.mid(0, who.size() - 1)).join(", ") + " AND " + who.last();
    return "THE DATA FILE IS BUSY: " + names + (who.size() > 1 ? " HOLD IT." : " HOLDS IT.") +
           " TRY AGAIN IN A MOMENT.";
}

QString busy_text(Db& db, const QStringList& tables, bool readers_too)
{
    try {
        return busy_text(lock_holders(db, tables, readers_too));
    } catch (const DbError& e) {
        if (e.connection_lost())
            throw;
        log_passed_over("reading who holds the data file busy", e);
        return QString();
    }
}

TxOutcome run_in_turn(Db& db, int retry_limit, const QStringList& tables, const std::function<void(Db&)>& body)
{
    std::optional<DbError> held;
    int tries = 0;
    try {
        return run_in_transaction(db, retry_limit, [&](Db& tx) {
            ++tries;
            try {
                body(tx);
            } catch (const DbError& e) {
                if (!lock_timed_out(e.sqlstate()))
                    throw;
                held = e;
                throw TurnTimedOut{};
            }
        });
    } catch (const TurnTimedOut&) {
        // Rolled back: the holders still hold what the turn waited for.
        TxOutcome out;
        out.tries = tries;
        out.sqlstate = held->sqlstate();
        out.message = busy_text(db, tables);
        if (out.message.isEmpty()) {
            try {
                out.message = busy_text(open_writers(db));
            } catch (const DbError& e) {
                if (e.connection_lost())
                    throw;
                log_passed_over("reading who holds the data file busy", e);
            }
        }
        if (out.message.isEmpty())
            out.message = QStringLiteral("NETWORK BUSY. TRY AGAIN LATER");  // let go meanwhile
        return out;
    }
}

}  // namespace tarvo
