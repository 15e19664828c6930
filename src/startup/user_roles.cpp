#include "user_roles.h"

#include "core/datafile.h"
#include "core/program_log.h"
#include "core/schema_upgrade.h"
#include "datafile_list.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace tarvo {

namespace {

const char* const scram_prefix = "SCRAM-SHA-256$";

// The listing role's sessions: a list is read in a moment.
const char* const listing_idle_timeout = "30s";
const char* const listing_statement_timeout = "1min";

// The sessions a role may hold at once. The server takes 300: no users'
// role, nor the listing role whose password every workstation holds, takes
// so many that the others, the owners at the start and the listing find
// none left. A user's log-on opens a session or two (its connection, one
// beside it, the automatic backup's dump): ten leave room for more than
// one workstation of his. The listing role's sessions last a listing each:
// one left idle ends past a minute (its setting, and the upkeep's
// end_listing_writers where a session set it otherwise).
// (sql/server/role_maker.sql gives the users' roles the same figure.)
constexpr int users_role_connections = 10;
constexpr int listing_role_connections = 20;
const char* const listing_idle_session = "1min";

// Sessions of the listing role `role` that hold a write of their own (a
// transaction with an id: nothing the program does as that role writes),
// sit in a transaction left open past its time-out, or sit idle past a
// minute (the program's own listing closes its session when it has read
// the list): its sessions are kept for the workstations' listings.
void end_listing_writers(Db& su, const QString& role)
{
    const int ended = su.scalar("select pg_catalog.count(pg_catalog.pg_terminate_backend(a.pid)) "
                                "from pg_catalog.pg_stat_activity a "
                                "where a.usename = ? and a.pid <> pg_catalog.pg_backend_pid() "
                                "and (a.backend_xid is not null or (a.state like 'idle in transaction%' "
                                "     and a.state_change < pg_catalog.now() - ?::interval) "
                                "  or (a.state = 'idle' and a.state_change < pg_catalog.now() - ?::interval))",
                                {role, QString(listing_idle_timeout), QString(listing_idle_session)})
                          .toInt();
    if (ended > 0)
        qCInfo(log_area()).noquote() << "sessions of the listing role holding its settings ended:" << ended;
}

// The client side of SCRAM prepares a password with SASLprep before hashing;
// libpq does the same when it logs on, so a verifier made here must see the
// same bytes. For plain ASCII (what the key filter of the user screens lets
// through) the preparation changes nothing.
QByteArray prepared_password(const QString& password)
{
    bool ascii = true;
    for (QChar c : password)
        if (c.unicode() > 0x7f)
            ascii = false;
    if (ascii)
        return password.toUtf8();
    QString mapped;
    for (QChar c : password) {
        const ushort u = c.unicode();
        const bool to_nothing = u == 0x00ad || u == 0x034f || u == 0x1806 || (u >= 0x180b && u <= 0x180d) ||
                                (u >= 0x200b && u <= 0x200d) || u == 0x2060 || (u >= 0xfe00 && u <= 0xfe0f) ||
                                u == 0xfeff;
        const bool space = u == 0x00a0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200a) || u == 0x202f ||
                           u == 0x205f || u == 0x3000;
        if (to_nothing)
            continue;
        mapped += space ? QChar(' ') : c;
    }
    return mapped.normalized(QString::NormalizationForm_KC).toUtf8();
}

QByteArray hmac(const QByteArray& key, const QByteArray& data)
{
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

// PBKDF2-HMAC-SHA-256 with one output block: the length SCRAM needs.
QByteArray salted_password(const QByteArray& password, const QByteArray& salt, int iterations)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt + QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray out = u;
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int k = 0; k < out.size(); ++k) out[k] = char(out[k] ^ u[k]);
    }
    return out;
}

struct Verifier {
    int iterations = 0;
    QByteArray salt;
    QByteArray stored_key;
    QByteArray server_key;
};

bool parse_verifier(const QString& text, Verifier& v)
{
    static const QRegularExpression re(
        "^SCRAM-SHA-256\\$([0-9]{1,7}):([A-Za-z0-9+/=]+)\\$([A-Za-z0-9+/=]+):([A-Za-z0-9+/=]+)$");
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    v.iterations = m.captured(1).toInt();
    v.salt = QByteArray::fromBase64(m.captured(2).toLatin1());
    v.stored_key = QByteArray::fromBase64(m.captured(3).toLatin1());
    v.server_key = QByteArray::fromBase64(m.captured(4).toLatin1());
    return v.iterations > 0 && !v.salt.isEmpty() && v.stored_key.size() == 32 && v.server_key.size() == 32;
}

bool same_bytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// A role statement needs the name and the secret inside its text, and
// utility statements take no parameters: both reach the server as bound
// values of session settings, and the server quotes them itself (format's
// %I and %L). The settings are emptied again at once.
void run_role_statement(Db& db, const QString& role, const QString& secret, const QString& do_block)
{
    db.scalar("select set_config('tarvo.role_name', ?, false), set_config('tarvo.role_secret', ?, false)",
              {role, secret});
    auto clear = [&] {
        try {
            db.scalar(
                "select set_config('tarvo.role_name', '', false), set_config('tarvo.role_secret', '', "
                "false)");
        } catch (const DbError& passed) {
            log_passed_over("a setting of the user roles' transaction", passed);
            // an aborted transaction drops the settings with it
        }
    };
    try {
        db.run_sql(do_block);
    } catch (...) {
        clear();
        throw;
    }
    clear();
}

}  // namespace

bool acceptable_user_name(const QString& user1)
{
    return is_safe_identifier(normalized_user_name(user1));
}

QString normalized_user_name(const QString& typed)
{
    return typed.trimmed().toLower();
}
QString normalized_password(const QString& typed)
{
    return typed.trimmed().toLower();
}

bool is_verifier(const QString& stored)
{
    Verifier v;
    return parse_verifier(stored, v);
}

QString make_verifier(const QString& password, int iterations)
{
    QByteArray salt(16, '\0');
    QRandomGenerator* rng = QRandomGenerator::system();
    for (int i = 0; i < salt.size(); ++i) salt[i] = char(rng->bounded(256));
    const QByteArray salted = salted_password(prepared_password(password), salt, iterations);
    const QByteArray stored_key =
        QCryptographicHash::hash(hmac(salted, "Client Key"), QCryptographicHash::Sha256);
    const QByteArray server_key = hmac(salted, "Server Key");
    return QString(scram_prefix) + QString::number(iterations) + ":" + QString::fromLatin1(salt.toBase64()) +
           "$" + QString::fromLatin1(stored_key.toBase64()) + ":" +
           QString::fromLatin1(server_key.toBase64());
}

bool password_matches(const QString& stored, const QString& password)
{
    if (stored.isEmpty())
        return false;
    Verifier v;
    if (!parse_verifier(stored, v))
        return stored == password;
    const QByteArray salted = salted_password(prepared_password(password), v.salt, v.iterations);
    const QByteArray stored_key =
        QCryptographicHash::hash(hmac(salted, "Client Key"), QCryptographicHash::Sha256);
    return same_bytes(stored_key, v.stored_key) && same_bytes(hmac(salted, "Server Key"), v.server_key);
}

bool role_exists(Db& db, const QString& role)
{
    return db.scalar("select 1 from pg_roles where rolname = ?", {role}).isValid();
}

QString user_role_of(Db& db, int userid)
{
    return db.scalar("select public.tarvo_user_role(?)", {userid}).toString();
}

void prepare_listing_role(Db& superuser, const QString& role, const QString& password)
{
    static const QRegularExpression re("^[A-Za-z][A-Za-z0-9_]{0,62}$");
    if (!re.match(role).hasMatch())
        throw DbError("22023", "not an acceptable role name: " + role);
    // It reads no server file, runs no program and makes no role and no
    // database: a role with CREATEROLE could give itself those rights, and a
    // database of its own would hold what it planted for the program's
    // start to meet. Every role may change its own password and the
    // settings of its own sessions, and every workstation logs on as this
    // one: the password of the settings and the program's settings alone
    // (time-outs of a transaction left open and of a statement) and its
    // limit of sessions are given back to it at every start. A session of it that holds a write of its
    // own (its password changed in a transaction left open) holds what
    // this needs: it is ended first.
    end_listing_writers(superuser, role);
    const QVariant stored =
        superuser.scalar("select a.rolpassword from pg_catalog.pg_authid a where a.rolname = ?", {role});
    const bool password_kept = stored.isValid() && !stored.isNull() && password_matches(stored.toString(), password);
    run_role_statement(
        superuser, role, password_kept ? QString() : make_verifier(password),
        "DO $$DECLARE r text := current_setting('tarvo.role_name'); m text; d oid; BEGIN "
        "IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) THEN "
        "  EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L', r, current_setting('tarvo.role_secret')); "
        "ELSIF current_setting('tarvo.role_secret') <> '' THEN "
        "  EXECUTE format('ALTER ROLE %I PASSWORD %L', r, current_setting('tarvo.role_secret')); "
        "END IF; "
        "FOR d IN SELECT s.setdatabase FROM pg_catalog.pg_db_role_setting s "
        "          JOIN pg_catalog.pg_roles u ON u.oid = s.setrole WHERE u.rolname = r LOOP "
        "  IF d = 0 THEN EXECUTE format('ALTER ROLE %I RESET ALL', r); "
        "  ELSE EXECUTE format('ALTER ROLE %I IN DATABASE %I RESET ALL', r, "
        "                      (SELECT k.datname FROM pg_catalog.pg_database k WHERE k.oid = d)); "
        "  END IF; "
        "END LOOP; "
        "EXECUTE format('ALTER ROLE %I SET idle_in_transaction_session_timeout = %L', r, '"
        + QString(listing_idle_timeout) + "'); "
        "EXECUTE format('ALTER ROLE %I SET statement_timeout = %L', r, '" + QString(listing_statement_timeout) + "'); "
        "EXECUTE format('ALTER ROLE %I SET idle_session_timeout = %L', r, '" + QString(listing_idle_session) + "'); "
        "EXECUTE format('ALTER ROLE %I LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION "
        "               NOBYPASSRLS CONNECTION LIMIT " + QString::number(listing_role_connections) + "', r); "
        "FOR m IN SELECT g.rolname FROM pg_auth_members a JOIN pg_roles g ON g.oid = a.roleid "
        "          JOIN pg_roles u ON u.oid = a.member "
        "          WHERE u.rolname = r AND g.rolname <> 'tarvo_listing' LOOP "
        "  EXECUTE format('REVOKE %I FROM %I', m, r); "
        "END LOOP; "
        "IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'tarvo_network') THEN "
        "  CREATE ROLE tarvo_network NOLOGIN; END IF; "
        "IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'tarvo_listing') THEN "
        "  CREATE ROLE tarvo_listing NOLOGIN; END IF; "
        "IF NOT pg_has_role(r, 'tarvo_listing', 'MEMBER') THEN "
        "  EXECUTE format('GRANT tarvo_listing TO %I', r); END IF; "
        "IF NOT EXISTS (SELECT 1 FROM pg_auth_members a WHERE a.roleid = 'tarvo_network'::regrole "
        "               AND a.member = 'tarvo_listing'::regrole) THEN "
        "  GRANT tarvo_network TO tarvo_listing; END IF; "
        "END$$");
}

namespace {

// A lock on a whole table beyond writing its rows (ROW EXCLUSIVE): what
// the program's turns on a table take, and what nobody else's writes of
// rows take.
const char* const whole_table_modes =
    "('ShareUpdateExclusiveLock', 'ShareLock', 'ShareRowExclusiveLock', 'ExclusiveLock', 'AccessExclusiveLock')";

// The locks on rows or more.
const char* const row_modes = "('RowShareLock', 'RowExclusiveLock')";

// The tables of the data files that users' sessions hold rows of or hold
// or ask whole, as the data file's own catalog names them (over its
// owner's log-on, which the server's workstation has): "<database
// oid>:<table oid>" of those a users' role may lock itself (it may write or
// empty them: the server lets it LOCK TABLE in any mode), and of the
// program's own turns (a table of the data file no user writes but through
// the owner's functions: `users`, the kept summaries). A table outside the
// data file's schema (a session's temporary table: a report's work table)
// is neither. A data file that cannot be looked into now has its tables
// counted the program's turns: held past the bound they are ended, never
// at once.
struct HeldTables {
    QStringList own;
    QStringList turns;
};

HeldTables tables_held(Db& su, const ServerAccess& access)
{
    HeldTables out;
    QHash<QString, QStringList> asked;  // data file -> "<database oid>:<table oid>"
    for (const QVariantMap& r :
         su.rows(QString("select distinct a.datname::text as datname, l.database::text || ':' || l.relation::text as "
                         "relation from pg_catalog.pg_locks l "
                         "join pg_catalog.pg_stat_activity a on a.pid = l.pid "
                         "join pg_catalog.pg_roles r on r.rolname = a.usename "
                         "join pg_catalog.pg_database d on d.datname = a.datname and d.oid = l.database "
                         "where not r.rolsuper and r.rolname ~ '^user[0-9]{1,9}@' and l.locktype = 'relation' "
                         "and (l.mode in %1 or (l.granted and l.mode in %2))")
                     .arg(whole_table_modes, row_modes)))
        asked[r.value("datname").toString()] << r.value("relation").toString();
    for (auto it = asked.cbegin(); it != asked.cend(); ++it) {
        const QString& datafile = it.key();
        try {
            ConnParams p = access.data_file_server().owner(datafile);
            p.catalog_search_path = true;
            Db o = Db::open(p);
            QStringList oids;
            for (const QString& key : it.value()) oids << key.section(':', 1);
            const QString database = it.value().first().section(':', 0, 0);
            for (const QVariantMap& r :
                 o.rows("select c.oid::text as oid, pg_catalog.has_table_privilege(?, c.oid, "
                        "'UPDATE, DELETE, TRUNCATE') as own from pg_catalog.pg_class c "
                        "where c.oid = any (?::pg_catalog.oid[]) and c.relnamespace = 'public'::pg_catalog.regnamespace",
                        {data_file_role_name("users", datafile), "{" + oids.join(',') + "}"})) {
                const QString key = database + ":" + r.value("oid").toString();
                (r.value("own").toBool() ? out.own : out.turns) << key;
            }
        } catch (const DbError& passed) {
            log_passed_over("reading which tables of a data file its users hold", passed);
            out.turns << it.value();
        }
    }
    return out;
}

// The upkeep's memory of the users' roles it saw holding something (a
// turn, rows, a table whole) at its checks: since when in one run, however
// the user cut it into transactions, passed it between sessions of his or
// logged on anew. A check that finds nothing held may fall between a
// commit and the next take: the run ends at the second such check in a
// row, and every run ends where the upkeep did not look for two of its
// periods; a run is ended only at a check whose check before saw it held. Kept per server (address and port), for the roles seen holding
// at its last checks; the server's workstation's upkeep alone fills it.
struct HoldRun {
    double since = 0;     // the server's clock, in seconds
    int missed = 0;       // checks in a row that found nothing held
    bool waited = false;  // another session waited for what it held at a check of the run
};
struct HoldRuns {
    double last_check = 0;
    std::map<QString, HoldRun> of_role;
};
std::mutex hold_runs_mutex;
std::map<QString, HoldRuns> hold_runs;  // server -> its users' roles' runs

}  // namespace

int end_sessions_past_their_time_outs(Db& su, const ServerAccess& access)
{
    const int hold_limit_s = access.hold_limit_s;
    const HeldTables tables = tables_held(su, access);
    const auto as_array = [](const QStringList& keys) { return "{" + keys.join(',') + "}"; };
    // The users' roles alone: the program's own (the superuser, the owners)
    // and the listing role (end_listing_writers) are not judged here. What
    // a session holds is read from the locks of the whole server: a table
    // of the data file locked for its rows (rows written or locked, or the
    // table's rows taken by LOCK TABLE alone, which writes none and keeps
    // the program's own lock of the table out as well; not a report's work
    // table of its own),
    // an advisory lock (the program's turns, taken through the data file's
    // functions), a table of the data file locked whole. It is waited for
    // when it holds one of those or a table's rows, and another session
    // waits for it for what the program takes: a turn, a row, a table's
    // rows, the program's own lock of a table; never for a table a users'
    // role asked whole itself. A session that only reads holds nothing the
    // program's turns wait for.
    const QString sql = QString(R"sql(
with locks as materialized (
    select l.pid, l.locktype, l.mode, l.granted, l.database::text || ':' || l.relation::text as relation
      from pg_catalog.pg_locks l
), waits as materialized (
    select w.*, pg_catalog.pg_blocking_pids(w.pid) as blockers from locks w where not w.granted
), s as (
    select a.pid, a.usename::text as role, a.backend_start, a.state, a.state_change, a.query_start, a.xact_start, a.backend_xid
      from pg_catalog.pg_stat_activity a join pg_catalog.pg_roles r on r.rolname = a.usename
     where not r.rolsuper and r.rolname ~ '^user[0-9]{1,9}@' and a.pid <> pg_catalog.pg_backend_pid()
), judged as (
    select s.*,
           exists (select 1 from locks l where l.pid = s.pid and l.granted
                   and (l.locktype = 'advisory'
                        or (l.locktype = 'relation' and l.relation = any (?::text[])
                            and (l.mode in %1 or l.mode in %2))))
               as holding,
           exists (select 1 from locks l where l.pid = s.pid and l.granted
                   and (l.locktype = 'advisory'
                        or (l.locktype = 'relation' and l.relation = any (?::text[]) and l.mode <> 'AccessShareLock')))
           and exists (select 1 from waits w
                        where w.pid <> s.pid and s.pid = any (w.blockers)
                          and not (w.locktype = 'relation' and w.mode in %1
                                   and exists (select 1 from s k where k.pid = w.pid)
                                   and not w.relation = any (?::text[])))
               as waited,
           exists (select 1 from locks l where l.pid = s.pid and l.locktype = 'relation'
                   and l.mode in %1 and l.relation = any (?::text[]))
               as own_whole_table,
           exists (select 1 from waits w where w.pid = s.pid) as waiting
      from s
)
select j.pid, j.role, j.backend_start::text as started, j.holding, j.waited, j.waiting,
       (j.own_whole_table
        or (j.state like 'idle in transaction%'
            and j.state_change < pg_catalog.now() - pg_catalog.make_interval(secs => ?))
        or (j.state = 'active' and j.query_start < pg_catalog.now() - pg_catalog.make_interval(secs => ?))
        or (j.xact_start < pg_catalog.now() - pg_catalog.make_interval(secs => ?) and (j.holding or j.waited)))
           as past
  from judged j
)sql")
                            .arg(whole_table_modes, row_modes);
    const QString of_data_file = as_array(tables.own + tables.turns);
    const std::vector<QVariantMap> sessions =
        su.rows(sql, {of_data_file, of_data_file, as_array(tables.turns), as_array(tables.own), hold_limit_s,
                      statement_limit_s, hold_limit_s});

    // A hold cut into transactions or passed between sessions: a users'
    // role seen holding at every check (but one between a commit and the
    // next take) for longer than the bound, while another session waited
    // for it at one of them. Its sessions that hold or wait for a lock now
    // are ended.
    std::map<QString, HoldRun> now_seen;  // role -> what this check saw: held, waited
    const double now = su.scalar("select pg_catalog.date_part('epoch', pg_catalog.clock_timestamp())").toDouble();
    for (const QVariantMap& s : sessions) {
        if (s.value("holding").toBool()) {
            HoldRun& r = now_seen[s.value("role").toString()];
            r.waited = r.waited || s.value("waited").toBool();
        }
    }
    std::set<QString> past_bound;
    {
        std::lock_guard lock(hold_runs_mutex);
        HoldRuns& server_runs = hold_runs[access.host + ":" + QString::number(access.port)];
        if (now - server_runs.last_check > 2.0 * access.upkeep_period_s)
            server_runs.of_role.clear();
        server_runs.last_check = now;
        std::map<QString, HoldRun>& runs = server_runs.of_role;
        for (auto it = runs.begin(); it != runs.end();) {
            if (!now_seen.count(it->first) && ++it->second.missed >= 2)
                it = runs.erase(it);
            else
                ++it;
        }
        for (const auto& [role, seen] : now_seen) {
            HoldRun& run = runs.try_emplace(role, HoldRun{now, 0, false}).first->second;
            // Ended only where the check before saw it held too: short
            // transactions of one user's at several counters, seen now and
            // again across a check that found nothing, are no hold.
            const bool held_at_the_check_before = run.missed == 0;
            run.missed = 0;
            run.waited = run.waited || seen.waited;
            if (run.waited && held_at_the_check_before && now - run.since > hold_limit_s)
                past_bound.insert(role);
        }
    }
    QJsonArray to_end;
    for (const QVariantMap& s : sessions)
        if (s.value("past").toBool() || (past_bound.count(s.value("role").toString()) &&
                                         (s.value("holding").toBool() || s.value("waiting").toBool())))
            to_end.append(QJsonObject{{"pid", s.value("pid").toInt()}, {"started", s.value("started").toString()}});
    if (to_end.isEmpty())
        return 0;
    const int ended = su.scalar("select pg_catalog.count(pg_catalog.pg_terminate_backend(a.pid)) "
                                "from pg_catalog.json_to_recordset(?::json) as e(pid integer, started text) "
                                "join pg_catalog.pg_stat_activity a on a.pid = e.pid and a.backend_start::text = e.started",
                                {QString::fromUtf8(QJsonDocument(to_end).toJson(QJsonDocument::Compact))})
                          .toInt();
    if (ended > 0)
        qCInfo(log_area()).noquote() << "sessions held past the program's bounds ended:" << ended;
    return ended;
}

namespace {

// A users' role whose settings are not the program's alone: the two
// time-outs for every database (as the role maker gives them), nothing for
// one database.
const QString user_role_set_otherwise =
    "u.rolname ~ '^user[0-9]{1,9}@' and not u.rolsuper "
    "and (u.rolconnlimit <> " + QString::number(users_role_connections) + " or exists (select 1 from pg_catalog.pg_db_role_setting s where s.setrole = u.oid and s.setdatabase <> 0) "
    "     or not exists (select 1 from pg_catalog.pg_db_role_setting s where s.setrole = u.oid "
    "                    and s.setdatabase = 0 and (select pg_catalog.array_agg(c order by c) "
    "                                               from pg_catalog.unnest(s.setconfig) c) "
    "                    = array['idle_in_transaction_session_timeout=120s', 'statement_timeout=30min']))";

}  // namespace

int keep_user_roles_settings(Db& su)
{
    const int set_otherwise =
        su.scalar(QString("select pg_catalog.count(*) from pg_catalog.pg_roles u where %1").arg(user_role_set_otherwise))
            .toInt();
    if (set_otherwise == 0)
        return 0;
    su.run_sql(QString(R"sql(
do $$
declare
    r record;
    d text;
begin
    for r in select u.rolname, u.oid from pg_catalog.pg_roles u where %1 loop
        for d in select k.datname from pg_catalog.pg_db_role_setting s
                  join pg_catalog.pg_database k on k.oid = s.setdatabase
                  where s.setrole = r.oid and s.setdatabase <> 0 loop
            execute pg_catalog.format('alter role %I in database %I reset all', r.rolname, d);
        end loop;
        execute pg_catalog.format('alter role %I reset all', r.rolname);
        execute pg_catalog.format('alter role %I set idle_in_transaction_session_timeout = %L', r.rolname, '120s');
        execute pg_catalog.format('alter role %I set statement_timeout = %L', r.rolname, '30min');
        execute pg_catalog.format('alter role %I connection limit %s', r.rolname, %2);
    end loop;
end
$$)sql")
                   .arg(user_role_set_otherwise)
                   .arg(users_role_connections));
    qCInfo(log_area()).noquote() << "users' roles given back the program's settings:" << set_otherwise;
    return set_otherwise;
}

bool keep_listing_role(const ServerAccess& access)
{
    if (access.admin_role == access.program_role || !is_this_workstation(access.host))
        return false;
    Db su;
    try {
        su = Db::open(access.as_program("postgres"));
    } catch (const DbError& passed) {
        log_passed_over("reaching the server as its superuser for the listing role", passed);
        return false;  // the server's superuser is not this workstation's
    }
    try {
        end_sessions_past_their_time_outs(su, access);
    } catch (const DbError& passed) {
        log_passed_over("ending sessions kept past their time-outs", passed);
    }
    try {
        keep_user_roles_settings(su);
    } catch (const DbError& passed) {
        log_passed_over("giving the users' roles back their settings", passed);
    }
    prepare_listing_role(su, access.admin_role, access.admin_password);
    return true;
}

namespace {

// The listing role's session finds the role as the program gave it: no
// setting that its sessions here take but the program's (the every-minute
// upkeep gives them back where they went), no membership
// of its own beyond `tarvo_listing`, and its limit of sessions (a server
// whose listing is its superuser's, as a test's is, has none). (A changed
// password is found by the log-on it refuses.)
bool listing_role_as_given(Db& lister)
{
    return lister
        .scalar("select not exists (select 1 from pg_catalog.pg_db_role_setting s "
                "where s.setrole = (select oid from pg_catalog.pg_roles where rolname = current_user) "
                "and s.setdatabase in (0, (select oid from pg_catalog.pg_database "
                "where datname = current_database())) "
                "and (s.setdatabase <> 0 or (select pg_catalog.array_agg(c order by c) "
                "                            from pg_catalog.unnest(s.setconfig) c) <> ?::text[])) "
                "and not exists (select 1 from pg_catalog.pg_auth_members a "
                "join pg_catalog.pg_roles g on g.oid = a.roleid "
                "where a.member = (select oid from pg_catalog.pg_roles where rolname = current_user) "
                "and g.rolname <> 'tarvo_listing') "
                "and (select r.rolconnlimit = ? or r.rolsuper from pg_catalog.pg_roles r "
                "     where r.rolname = current_user)",
                {QString("{idle_in_transaction_session_timeout=%1,idle_session_timeout=%2,statement_timeout=%3}")
                     .arg(listing_idle_timeout, listing_idle_session, listing_statement_timeout),
                 listing_role_connections})
        .toBool();
}

}  // namespace

Db open_listing(const ServerAccess& access)
{
    // One session when the role is as given; the superuser's, to put it
    // right, only when it is not (or its log-on was refused).
    try {
        Db lister = Db::open(access.as_admin(access.maintenance_db));
        if (listing_role_as_given(lister))
            return lister;
    } catch (const DbError& e) {
        if (!listing_log_on_refused(e))
            throw;
    }
    try {
        keep_listing_role(access);
    } catch (const DbError& e) {
        log_passed_over("putting the listing role right", e);
    }
    return Db::open(access.as_admin(access.maintenance_db));
}

bool listing_log_on_refused(const DbError& e)
{
    return e.sqlstate() == "28P01" || e.message().contains("password authentication failed");
}

QString listing_refused_text()
{
    return "THE SERVER REFUSED THIS COMPUTER'S LOG-ON FOR THE LIST OF DATA FILES (ITS PASSWORD WAS CHANGED "
           "ON THE SERVER). START THE PROGRAM ON THE SERVER'S COMPUTER, OR LIST THE DATA FILES THERE: IT "
           "PUTS THE LOG-ON RIGHT. THEN TRY AGAIN HERE.";
}

int make_data_file_own(const ServerAccess& access, const QString& datafile, Securing how)
{
    if (!how.make_verifier)
        how.make_verifier = [](const QString& clear) { return make_verifier(clear); };
    return secure_data_file(access.data_file_server(), datafile, how);
}

std::vector<DatabaseInCatalog> databases_in_catalog(Db& catalog, const QStringList& names)
{
    // The names and the role names the program gives their data files, as
    // one bound list.
    QJsonArray asked;
    for (int i = 0; i < names.size(); ++i)
        asked.append(QJsonObject{{"ord", i},
                                 {"name", names[i]},
                                 {"owner", data_file_role_name("owner", names[i])},
                                 {"grp", data_file_role_name("users", names[i])}});
    std::vector<DatabaseInCatalog> out;
    if (names.isEmpty())
        return out;
    Recordset rs = catalog.open_query(
        "select n.name, pg_catalog.shobj_description(d.oid, 'pg_database') as comment, "
        "d.datistemplate as is_template, d.datallowconn as takes_connections, "
        "o.oid is not null as has_owner, g.oid is not null as has_group, "
        "coalesce(k.rolsuper or k.oid = o.oid, false) as dba_ours "
        "from pg_catalog.json_to_recordset(?::json) as n(ord integer, name text, owner text, grp text) "
        "join pg_catalog.pg_database d on d.datname = n.name "
        "join pg_catalog.pg_roles k on k.oid = d.datdba "
        "left join pg_catalog.pg_roles o on o.rolname = n.owner "
        "left join pg_catalog.pg_roles g on g.rolname = n.grp "
        "order by n.ord",
        {QString::fromUtf8(QJsonDocument(asked).toJson(QJsonDocument::Compact))});
    for (; !rs.eof(); rs.move_next()) {
        DatabaseInCatalog d;
        d.name = rs.text("name");
        d.comment = rs.text("comment");
        d.is_template = rs.value("is_template").toBool();
        d.takes_connections = rs.value("takes_connections").toBool();
        d.has_owner = rs.value("has_owner").toBool();
        d.has_group = rs.value("has_group").toBool();
        d.dba_ours = rs.value("dba_ours").toBool();
        out.push_back(d);
    }
    return out;
}

bool made_by_program(const DatabaseInCatalog& d)
{
    return data_file_listing(d.name, d.comment) ||
           (d.has_owner && d.dba_ours && d.comment != QLatin1String("tarvo: data file being made"));
}

QStringList data_files_to_bring_up(Db& catalog, const QStringList& names)
{
    QStringList out;
    for (const DatabaseInCatalog& d : databases_in_catalog(catalog, names)) {
        if (d.is_template || !made_by_program(d))
            continue;
        const std::optional<DataFileRow> listed = data_file_listing(d.name, d.comment);
        if (listed && made_by_newer_version(*listed))
            continue;  // a newer version's to keep
        if (!(listed && listing_current(*listed)))
            out << d.name;
    }
    return out;
}

namespace {

// Each of `names` made the program's own; one that cannot be now is passed
// over, its listing saying why.
void secure_each(const ServerAccess& access, const QStringList& names)
{
    for (const QString& name : names) {
        try {
            make_data_file_own(access, name);
        } catch (const UpgradeStopped&) {
            // its listing says why
        } catch (const NewerDataFile& passed) {
            log_passed_over("making a database the program's own", passed);  // left as it is
        } catch (const DbError& passed) {
            // in use: the listing says it was not secured
            log_passed_over("making a database the program's own", passed);
            list_as_not_secured(access.data_file_server(), name, passed);
        }
    }
}

}  // namespace

void bring_data_files_up_to_date(const ServerAccess& access, const QStringList& names)
{
    // Another workstation has nothing to bring up: the server's does it.
    if (access.owner_secret.isEmpty() || !is_this_workstation(access.host))
        return;
    Db su;
    QStringList stale;
    try {
        su = Db::open(access.as_program(access.maintenance_db));
        stale = data_files_to_bring_up(su, names);
    } catch (const DbError& passed) {
        log_passed_over("bringing the data files up to date", passed);
        return;  // not the server's workstation
    }
    secure_each(access, stale);
}

namespace {

// The comment a database of an earlier version is given once its data file
// was brought in as a data file of this version.
const char brought_in_mark[] = "tarvo: brought in as ";

}  // namespace

void bring_stale_data_files_up_to_date(const ServerAccess& access, Db& catalog, const QStringList& names)
{
    const QStringList stale = data_files_to_bring_up(catalog, names);
    if (!stale.isEmpty())
        bring_data_files_up_to_date(access, stale);
}

void secure_held_data_files(const ServerAccess& access)
{
    if (access.owner_secret.isEmpty() || !is_this_workstation(access.host))
        return;
    QStringList held;
    try {
        Db su = Db::open(access.as_program(access.maintenance_db));
        for (const DatabaseInCatalog& d : databases_in_catalog(su, catalog_candidates(su))) {
            const std::optional<DataFileRow> listed = data_file_listing(d.name, d.comment);
            if (!d.is_template && listed && !listed->held.isEmpty() && !made_by_newer_version(*listed))
                held << d.name;
        }
    } catch (const DbError& passed) {
        log_passed_over("looking for data files the start could not secure", passed);
        return;  // looked for again at the next upkeep
    }
    secure_each(access, held);
}

namespace {

// A current data file's tables not the program's, as its owner's log-on
// shows them; empty where it could not be looked into (`passed`).
struct StrayLook {
    QString name;
    QStringList found;
    std::optional<DbError> passed;
};

// The current data files among `databases` (listed by this version, with
// an owner): the others are brought up by the securing, which names their
// tables. Each with what its listing names.
std::vector<std::pair<QString, QStringList>> current_data_files(const std::vector<DatabaseInCatalog>& databases)
{
    std::vector<std::pair<QString, QStringList>> out;
    for (const DatabaseInCatalog& d : databases) {
        if (d.is_template || !d.has_owner)
            continue;
        const std::optional<DataFileRow> listed = data_file_listing(d.name, d.comment);
        if (listed && listing_current(*listed))
            out.emplace_back(d.name, listed->strays);
    }
    return out;
}

// Each of `names` looked into over its owner's log-on, all at once, not one
// after another: a shop adds a data file every year.
std::vector<StrayLook> look_for_stray_tables(const DataFileServer& server, const QStringList& names)
{
    std::vector<StrayLook> looks;
    for (const QString& name : names) looks.push_back({name, {}, std::nullopt});
    std::vector<std::thread> lookers;
    for (StrayLook& look : looks)
        lookers.emplace_back([&server, &look] {
            try {
                ConnParams p = server.owner(look.name);
                p.catalog_search_path = true;
                Db o = Db::open(p);
                look.found = shop_data_not_the_programs(o);
            } catch (const DbError& e) {
                look.passed = e;
            }
        });
    for (std::thread& t : lookers) t.join();
    return looks;
}

bool same_server(const ServerAccess& a, const ServerAccess& b)
{
    return a.host == b.host && a.port == b.port && a.maintenance_db == b.maintenance_db &&
           a.admin_role == b.admin_role && a.owner_secret == b.owner_secret;
}

}  // namespace

QHash<QString, DataFileSessions> data_file_sessions(Db& catalog, const QStringList& names)
{
    QHash<QString, DataFileSessions> out;  // what cannot be read is left out
    if (names.isEmpty())
        return out;
    QStringList groups;
    for (const QString& name : names) groups << data_file_role_name("users", name);
    try {
        // Names of the list are identifiers: no comma in them.
        for (const QVariantMap& r : catalog.rows(
                 "with a as materialized (select x.datname::text as datname, x.usesysid "
                 "from pg_catalog.pg_stat_activity x where x.usesysid is not null), "
                 "s as materialized (select x.datname::text as datname, x.sessions "
                 "from pg_catalog.pg_stat_database x) "
                 "select f.name, coalesce((select s.sessions from s where s.datname = f.name), 0) as "
                 "counted, "
                 "exists (select 1 from a where a.datname = f.name and not exists (select 1 "
                 "from pg_catalog.pg_auth_members m join pg_catalog.pg_roles g on g.oid = m.roleid "
                 "where m.member = a.usesysid and g.rolname = f.grp)) as others "
                 "from unnest(pg_catalog.string_to_array(?, ','), pg_catalog.string_to_array(?, ',')) "
                 "as f(name, grp)",
                 {names.join(','), groups.join(',')}))
            out.insert(r.value("name").toString(),
                       {r.value("counted").toLongLong(), r.value("others").toBool()});
    } catch (const DbError& passed) {
        log_passed_over("reading who has been in the data files", passed);
    }
    return out;
}

namespace {

// The sessions a file will have counted once a look's one session into it
// ended, where nobody else was in it as it was looked into.
std::optional<qint64> sessions_after_look(const DataFileSessions& before)
{
    return before.others ? std::nullopt : std::optional<qint64>(before.counted + 1);
}

}  // namespace

StrayTableLook::StrayTableLook(const ServerAccess& access) : access_(access)
{
    if (access.owner_secret.isEmpty())
        return;  // not the server's workstation: nothing to look at
    found_ = std::async(std::launch::async, [access] {
        QHash<QString, Found> found;
        try {
            Db catalog = Db::open(access.as_admin(access.maintenance_db));
            QStringList names;
            for (const auto& [name, listed] :
                 current_data_files(databases_in_catalog(catalog, catalog_candidates(catalog))))
                names << name;
            const QHash<QString, DataFileSessions> before = data_file_sessions(catalog, names);
            catalog.close();
            for (const StrayLook& look : look_for_stray_tables(access.data_file_server(), names))
                if (!look.passed)
                    found.insert(look.name, {look.found, sessions_after_look(before.value(look.name)), true});
        } catch (const DbError& e) {
            // the list looks for itself
            log_passed_over("looking for tables of no program in the data files", e);
        }
        return found;
    });
}

StrayTableLook::~StrayTableLook()
{
    if (found_.valid())
        found_.wait();
}

void StrayTableLook::wait_for_look()
{
    if (found_.valid())
        got_ = found_.get();
}

std::optional<QStringList> StrayTableLook::tables_of(const ServerAccess& access, const QString& name)
{
    wait_for_look();
    if (!same_server(access, access_) || !got_.contains(name))
        return std::nullopt;
    return got_.value(name).tables;
}

std::optional<QStringList> StrayTableLook::found_for_list(const ServerAccess& access, const QString& name,
                                                          const DataFileSessions& now)
{
    wait_for_look();
    if (!same_server(access, access_) || !got_.contains(name))
        return std::nullopt;
    Found& f = got_[name];
    if (f.fresh) {
        f.fresh = false;
        return f.tables;
    }
    if (!f.sessions_after || now.others || now.counted != *f.sessions_after)
        return std::nullopt;
    return f.tables;
}

void StrayTableLook::keep(const ServerAccess& access, const QString& name, const QStringList& found,
                          const DataFileSessions& before)
{
    wait_for_look();
    if (same_server(access, access_))
        got_.insert(name, {found, sessions_after_look(before), false});
}

void StrayTableLook::forget(const QString& name)
{
    wait_for_look();
    got_.remove(name);
}

void name_stray_tables(const ServerAccess& access, Db& catalog, const QStringList& names, StrayTableLook* ahead)
{
    if (access.owner_secret.isEmpty())
        return;  // not the server's workstation
    QStringList changed;
    QStringList to_look;
    QHash<QString, QStringList> listed_of;
    const std::vector<std::pair<QString, QStringList>> current =
        current_data_files(databases_in_catalog(catalog, names));
    // Who has been in them: what the look found serves while only their
    // users have.
    QHash<QString, DataFileSessions> sessions;
    if (ahead) {
        QStringList all;
        for (const auto& [name, listed] : current) all << name;
        sessions = data_file_sessions(catalog, all);
    }
    for (const auto& [name, listed] : current) {
        const std::optional<QStringList> found =
            ahead ? ahead->found_for_list(access, name, sessions.value(name)) : std::nullopt;
        if (!found) {
            to_look << name;
            listed_of.insert(name, listed);
        } else if (*found != listed) {
            changed << name;
        }
    }
    for (const StrayLook& look : look_for_stray_tables(access.data_file_server(), to_look)) {
        if (look.passed) {
            log_passed_over("looking for tables not the program's", *look.passed);
            continue;
        }
        if (ahead)
            ahead->keep(access, look.name, look.found, sessions.value(look.name));
        if (look.found != listed_of.value(look.name))
            changed << look.name;
    }
    // A current data file secured again only to name its tables: one that
    // cannot be now (a table held) stays listed as it was, open to log-ons,
    // and the next list tries again.
    for (const QString& name : changed) {
        if (ahead)
            ahead->forget(name);
        try {
            make_data_file_own(access, name);
        } catch (const UpgradeStopped&) {
            // its listing says why
        } catch (const DbError& passed) {
            log_passed_over("naming the tables not the program's", passed);
        }
    }
}

QStringList data_files_out_of_sight(const ServerAccess& access, const QStringList& names)
{
    QStringList out;
    Db su;
    QStringList asked;
    for (const QString& name : names)
        if (name != access.maintenance_db && name != "postgres" && is_listed_database_name(name))
            asked << name;
    std::vector<DatabaseInCatalog> databases;
    bool lister_super = false;
    try {
        su = Db::open(access.as_program(access.maintenance_db));
    } catch (const DbError& passed) {
        log_passed_over("listing the databases to look at", passed);
        return out;  // not the server's workstation
    }
    try {
        databases = databases_in_catalog(su, asked);
        lister_super = su.scalar("select k.rolsuper from pg_catalog.pg_roles k where k.rolname = ?", {access.admin_role})
                           .toBool();
    } catch (const DbError& passed) {
        log_passed_over("looking at the databases", passed);
        return out;  // looked at by the next start
    }
    for (const DatabaseInCatalog& d : databases) {
        if (d.is_template || !d.takes_connections || d.has_owner)
            continue;
        const QString& name = d.name;
        try {
            if (data_file_listing(name, d.comment))
                continue;
            if (d.comment.startsWith(QLatin1String(brought_in_mark)) &&
                su.scalar("select 1 from pg_catalog.pg_database d where d.datname = ?",
                          {d.comment.mid(int(qstrlen(brought_in_mark)))})
                    .isValid())
                continue;  // its rows are in the data file named there
            // Whoever may write the database is not known: the server's
            // superuser stays out of it. The listing role, which has no
            // right of the server's, looks at its catalog; where it may not
            // enter, the group role an earlier version made for the data
            // file says what it is.
            bool holds_data_file = d.has_group;
            if (!holds_data_file && !lister_super) {
                try {
                    ConnParams in_file = access.as_admin(name);
                    in_file.catalog_search_path = true;
                    Db look = Db::open(in_file);
                    holds_data_file =
                        look.scalar("select pg_catalog.count(*) from pg_catalog.pg_class c "
                                    "where c.relnamespace = 'public'::pg_catalog.regnamespace and c.relkind = 'r' "
                                    "and c.relname in ('super', 'users')")
                            .toInt() == 2;
                } catch (const DbError& passed) {
                    log_passed_over("entering a database as the listing role", passed);
                    // not to be entered by the listing role
                }
            }
            if (holds_data_file)
                out << name;
        } catch (const DbError& passed) {
            log_passed_over("looking at a database", passed);
            // not to be looked at now: looked at by the next start
        }
    }
    return out;
}

void mark_brought_in(const ServerAccess& access, const QString& database, const QString& data_file)
{
    Db su = Db::open(access.as_program(access.maintenance_db));
    su.begin();
    su.scalar("select pg_catalog.set_config('tarvo.database', ?, true), pg_catalog.set_config('tarvo.mark', ?, true)",
              {database, QString::fromLatin1(brought_in_mark) + data_file});
    su.run_sql(
        "do $$ begin execute pg_catalog.format('comment on database %I is %L', "
        "pg_catalog.current_setting('tarvo.database'), pg_catalog.current_setting('tarvo.mark')); end $$");
    su.commit();
}

QString bring_in_question(const QString& database)
{
    return "THE DATABASE " + database +
           " HOLDS A DATA FILE OF AN EARLIER VERSION THAT THIS VERSION CANNOT LIST.\n\nBRING IT IN NOW AS A NEW "
           "DATA FILE OF THIS VERSION? ITS ROWS, USERS AND PASSWORDS ARE TAKEN AS A RESTORE TAKES THEM; THE OLD "
           "DATABASE STAYS AS IT IS UNTIL YOU DROP IT. (NO: THE NEXT START ASKS AGAIN.)";
}

QString out_of_sight_text(const QStringList& databases, const ServerAccess& access)
{
    QStringList lines;
    lines << "THESE DATABASES HOLD DATA FILES OF AN EARLIER VERSION THAT THIS VERSION CANNOT LIST: " +
                 databases.join(", ") + ".";
    lines << QString("TO BRING ONE IN: BACK IT UP ON THIS COMPUTER (pg_dump -F c -h localhost -p %1 -U %2 "
                     "-d NAME -f NAME.backup, WITH THE PASSWORD server/program_password OF 8.3R/server.conf), "
                     "THEN RESTORE THAT FILE UNDER A NEW NAME WITH \"Restore from Backup file\": ITS ROWS, "
                     "USERS AND PASSWORDS COME IN AS A DATA FILE OF THIS VERSION. THE OLD DATABASE STAYS AS "
                     "IT IS UNTIL YOU DROP IT.")
                 .arg(access.port)
                 .arg(access.program_role);
    return lines.join("\n\n");
}

bool make_user_roles(const ServerAccess& access, const QString& datafile)
{
    try {
        Db owner = Db::open(access.as_owner(datafile));
        sync_user_roles(owner);
        return true;
    } catch (const DbError& passed) {
        log_passed_over("making the user roles", passed);
        return false;
    }
}

Db open_data_file_as_owner(const ServerAccess& access, const QString& datafile)
{
    Db owner = Db::open(access.as_owner(datafile));
    owner.run_sql("set search_path = public, pg_catalog");
    return owner;
}

bool claim_super_user(const ServerAccess& access, const QString& datafile, const QString& verifier)
{
    if (!is_verifier(verifier))
        return false;
    try {
        Db owner = Db::open(access.as_owner(datafile));
        owner.begin();
        const int kept = owner.run_sql(
            "insert into public.user_verifiers (userid, verifier) select 1, ? "
            "where exists (select 1 from public.users u where u.userid = 1) "
            "and not exists (select 1 from public.user_verifiers v where v.userid = 1) "
            "and not (select d.datistemplate from pg_catalog.pg_database d "
            "         where d.datname = pg_catalog.current_database())",
            {verifier});
        owner.commit();
        if (kept == 1)
            sync_user_roles(owner);
        return kept == 1;
    } catch (const DbError& passed) {
        log_passed_over("claiming the super user", passed);
        return false;
    }
}

}  // namespace tarvo
