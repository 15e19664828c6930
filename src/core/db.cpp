#include "db.h"

#include "dbserver.h"
#include "lock_holders.h"
#include "program_log.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QDateTime>
#include <libpq-fe.h>
#include <map>
#include <poll.h>
#include <QElapsedTimer>
#include <QThread>
#include <QUuid>
#include <optional>
#include <set>

namespace tarvo {

namespace {

QAtomicInt next_connection_id{0};
QAtomicInt opened_sessions{0};

// Numeric values arrive as the server's own text (the queries ask for high
// precision), never through a double, which would print 100000 as "1e+05"
// and lose digits past the fifteenth. Trailing fractional zeros go, so a
// whole figure reads as a whole number ("100000.00" -> "100000") and the
// text converts to an integer as well as to Money.
QVariant exact_value(const QVariant& v, const QSqlField& field)
{
    if (field.metaType().id() != QMetaType::Double || v.metaType().id() != QMetaType::QString)
        return v;
    QString t = v.toString();
    if (t.contains('.') && !t.contains('e') && !t.contains('E')) {
        qsizetype n = t.size();
        while (n > 0 && t[n - 1] == '0') --n;
        if (n > 0 && t[n - 1] == '.')
            --n;
        t.truncate(n);
        if (t == "-0")
            t = "0";
    }
    return t;
}

void ask_exact_numbers(QSqlQuery& q)
{
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
}

DbError error_of(const QSqlError& e)
{
    QString msg = e.databaseText().trimmed();
    if (msg.isEmpty())
        msg = e.text().trimmed();
    return DbError(e.nativeErrorCode(), msg);
}

// A failed connect comes without a code (the driver reads none before a
// session stands). A server that was never reached (refused, gone, not
// answering, its name unknown) said no words of its own: that is a lost
// connection, told as one wherever the program asks. A server starting up
// or shutting down is one too (its code, 57P03). Whatever else the server
// said (a password refused, no such database) keeps its words.
DbError connect_error(const DbError& found)
{
    if (!found.sqlstate().isEmpty())
        return found;
    const QString& words = found.message();
    if (!words.contains("FATAL:"))
        return DbError(connect_failed_state, words);
    // The server ending the session as it let it in: a stop (57P01), or a
    // restart after another of its processes crashed (57P02).
    if (words.contains("terminating connection due to administrator command"))
        return DbError("57P01", words);
    if (words.contains("terminating connection because of crash of another server process"))
        return DbError("57P02", words);
    if (words.contains("the database system is starting up") ||
        words.contains("the database system is shutting down") ||
        words.contains("the database system is not yet accepting connections") ||
        words.contains("the database system is in recovery mode"))
        return DbError("57P03", words);
    return found;
}

// The libpq connection under Qt's driver, or null.
PGconn* libpq_of(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    const QSqlDatabase c = QSqlDatabase::database(name, false);
    if (!c.isValid() || !c.isOpen() || !c.driver())
        return nullptr;
    const QVariant h = c.driver()->handle();
    // Qt names the handle's type by libpq's own name of the structure.
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(h.constData());
}

// An idle connection that the server ended meanwhile (a restart, the
// session ended). Nothing comes unasked to an idle connection of the
// program (it listens for no notifications) but the server's last words
// before it closes the session, and the close itself: either means the
// session is over, even before the close has arrived.
bool ended_while_idle(PGconn* conn)
{
    if (PQstatus(conn) == CONNECTION_BAD)
        return true;
    if (PQtransactionStatus(conn) != PQTRANS_IDLE)
        return false;
    pollfd p{PQsocket(conn), POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    PQconsumeInput(conn);
    return true;
}

}  // namespace

// The session of process `pid` that began at `start` (by the server's clock)
// ended, when it still stands and is of the connected role: a session of
// this program the server has not yet seen lost. Waits up to five seconds
// for it to go.
void end_lost_session(Db& on, int pid, const QString& start)
{
    if (pid == 0 || start.isEmpty() || pid == on.session_pid())
        return;
    on.scalar("select pg_catalog.pg_terminate_backend(a.pid, 5000) from pg_catalog.pg_stat_activity a "
              "where a.pid = ? and a.backend_start = ?::timestamptz and a.usename = current_user",
              {pid, start});
}

DbError::DbError(QString sqlstate, QString message)
    : std::runtime_error((sqlstate.isEmpty() ? message : sqlstate + ": " + message).toStdString()),
      sqlstate_(std::move(sqlstate)), message_(std::move(message))
{
}

bool DbError::transient() const
{
    static const std::set<QString> codes = {
        "40001",  // serialization failure
        "40P01",  // deadlock
        "55P03",  // lock not available (lock timeout)
        "23505",  // a highest-plus-one key taken by another workstation meanwhile
        "57014",  // statement cancelled (statement timeout)
    };
    return codes.count(sqlstate_) > 0 || connection_lost();
}

bool DbError::for_the_user() const
{
    return sqlstate_ == commit_unknown_state || sqlstate_ == marks_released_state;
}

bool DbError::connection_lost() const
{
    return sqlstate_.startsWith("08") || sqlstate_ == "57P01" || sqlstate_ == "57P02" || sqlstate_ == "57P03";
}

// ---- Recordset ----

Recordset::Recordset(std::unique_ptr<QSqlQuery> q, Db& db) : q_(std::move(q)), db_(&db), fields_(q_->record())
{
    fetch();
}

void Recordset::fetch()
{
    eof_ = !q_->next();
    // The driver reads the rows as the server sends them: a false next()
    // is the end of the rows only when nothing stopped them.
    if (eof_ && q_->lastError().isValid())
        throw db_->reading_failure(*q_, false);
}
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;
Recordset::~Recordset() = default;

void Recordset::move_next()
{
    if (!eof_)
        fetch();
}

QVariant Recordset::value(const QString& column) const
{
    if (eof_)
        throw DbError("24000", "no current row (end of file) reading " + column);
    const int i = fields_.indexOf(column);
    if (i < 0)
        throw DbError("42703", "no column " + column + " in the result");
    return exact_value(q_->value(i), fields_.field(i));
}

QVariant Recordset::value(int index) const
{
    if (eof_)
        throw DbError("24000", "no current row (end of file)");
    return exact_value(q_->value(index), fields_.field(index));
}

int Recordset::columns() const { return fields_.count(); }
QString Recordset::column_name(int index) const { return fields_.fieldName(index); }
int Recordset::rows_affected() const { return q_->numRowsAffected(); }

// ---- Db ----

// A folder (a server's socket) or a list of servers is no name of this
// computer: a road by either is taken only as one to another computer.
bool host_on_this_computer(const QString& given)
{
    const QString host = given.trimmed().toLower();
    if (host.contains('/') || host.contains(','))
        return false;
    return host.isEmpty() || host == "localhost" || host == "::1" || host.startsWith("127.");
}

Db Db::open(const ConnParams& p)
{
    Db db;
    db.name_ = QString("tarvo_conn_%1").arg(next_connection_id.fetchAndAddRelaxed(1));
    db.params_ = p;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QPSQL", db.name_);
        c.setHostName(p.host);
        c.setPort(p.port);
        c.setDatabaseName(p.database);
        c.setUserName(p.user);
        c.setPassword(p.password);
        // A catalog-only session has its search path from its start-up
        // packet: the driver's own first statement already runs under it,
        // whatever the database's or the role's settings say.
        // The session's program name says which workstation it is
        // ("tarvo@COUNTER2"): who holds the data file busy is told by it.
        db.conn_key_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QString options = "connect_timeout=10;application_name=" + application_name_of_program();
        for (const auto& [key, value] : connection_safety(p.host)) options += ";" + key + "=" + conninfo_value(value);
        c.setConnectOptions(p.catalog_search_path ? options + ";options='-c search_path=pg_catalog,pg_temp'"
                                                  : options);
        if (!c.open()) {
            const DbError e = connect_error(error_of(c.lastError()));
            c = QSqlDatabase();
            QSqlDatabase::removeDatabase(db.name_);
            db.name_.clear();
            throw e;
        }
    }
    // The session's settings and its start in one round trip: a new
    // session's every statement pays the server's first look at what it
    // names, and the activity view joins the catalog's roles and databases.
    QStringList settings{"pg_catalog.set_config('lock_timeout', '" + QString::number(p.lock_timeout_ms) + "', false)",
                         "pg_catalog.set_config('datestyle', 'ISO, YMD', false)",
                         "pg_catalog.set_config('client_min_messages', 'warning', false)",
                         // The row keys come from the key sequences: the
                         // data file's code moves only an older
                         // workstation's key taking onto them.
                         "pg_catalog.set_config('tarvo.row_keys', 'sequences', false)"};
    if (p.catalog_search_path)
        settings.prepend("pg_catalog.set_config('search_path', 'pg_catalog, pg_temp', false)");
    if (p.read_only)
        settings << "pg_catalog.set_config('default_transaction_read_only', 'on', false)";
    db.learn_session(settings.join(", ") + ", ");
    opened_sessions.fetchAndAddRelaxed(1);
    return db;
}

int Db::sessions_opened()
{
    return opened_sessions.loadRelaxed();
}

void Db::learn_session(const QString& settings)
{
    if (PGconn* conn = libpq_of(name_))
        session_pid_ = PQbackendPID(conn);
    const auto r = rows("select " + settings +
                        "backend_start::text as session_start, "
                        // Looked up without naming the schema, which a
                        // role without its use could not name.
                        "exists (select 1 from pg_catalog.pg_proc p join pg_catalog.pg_namespace n "
                        "on n.oid = p.pronamespace where n.nspname = 'public' and p.proname = "
                        "'tarvo_mark_commit' and pg_catalog.has_schema_privilege(n.oid, 'usage') "
                        "and pg_catalog.has_function_privilege(p.oid, 'execute')) as keeps_marks "
                        "from pg_catalog.pg_stat_get_activity(pg_catalog.pg_backend_pid())");
    session_start_ = r.empty() ? QString() : r[0].value("session_start").toString();
    keeps_marks_ = !r.empty() && r[0].value("keeps_marks").toBool();
}

Db::Db(Db&& o) noexcept
    : name_(std::move(o.name_)), params_(std::move(o.params_)), in_tx_(o.in_tx_),
      statements_(std::move(o.statements_)), lost_(o.lost_), lost_state_(std::move(o.lost_state_)),
      lost_words_(std::move(o.lost_words_)), restore_failed_at_(o.restore_failed_at_),
      reconnection_(std::move(o.reconnection_)), session_pid_(o.session_pid_),
      session_start_(std::move(o.session_start_)), lost_session_start_(std::move(o.lost_session_start_)),
      written_(std::move(o.written_)), conn_key_(std::move(o.conn_key_)), keeps_marks_(o.keeps_marks_),
      mark_(std::move(o.mark_)), untold_(std::move(o.untold_)), wait_(std::move(o.wait_)),
      waiting_(o.waiting_)
{
    o.name_.clear();
    o.in_tx_ = false;
    o.lost_ = false;
}

Db& Db::operator=(Db&& o) noexcept
{
    if (this != &o) {
        close();
        name_ = std::move(o.name_);
        params_ = std::move(o.params_);
        in_tx_ = o.in_tx_;
        statements_ = std::move(o.statements_);
        lost_ = o.lost_;
        lost_state_ = std::move(o.lost_state_);
        lost_words_ = std::move(o.lost_words_);
        restore_failed_at_ = o.restore_failed_at_;
        reconnection_ = std::move(o.reconnection_);
        session_pid_ = o.session_pid_;
        session_start_ = std::move(o.session_start_);
        lost_session_start_ = std::move(o.lost_session_start_);
        written_ = std::move(o.written_);
        conn_key_ = std::move(o.conn_key_);
        keeps_marks_ = o.keeps_marks_;
        mark_ = std::move(o.mark_);
        untold_ = std::move(o.untold_);
        wait_ = std::move(o.wait_);
        waiting_ = o.waiting_;
        o.name_.clear();
        o.in_tx_ = false;
        o.lost_ = false;
    }
    return *this;
}

Db::Db() = default;
Db::~Db() { close(); }

bool Db::is_open() const
{
    return !name_.isEmpty() && QSqlDatabase::database(name_, false).isOpen();
}

void Db::close()
{
    if (name_.isEmpty())
        return;
    drop_statements();
    {
        QSqlDatabase c = QSqlDatabase::database(name_, false);
        if (c.isOpen())
            c.close();
    }
    QSqlDatabase::removeDatabase(name_);
    name_.clear();
    in_tx_ = false;
    lost_ = false;
    reconnection_.reset();
}

void Db::reconnect_when_lost(Reconnection r)
{
    reconnection_ = std::make_shared<Reconnection>(std::move(r));
}

DbError Db::lost_error() const
{
    return DbError(lost_state_, lost_words_);
}

DbError Db::failure(const QSqlError& e)
{
    DbError d = error_of(e);
    if (lost_)
        return lost_error();
    PGconn* conn = libpq_of(name_);
    if (!d.connection_lost() && conn && PQstatus(conn) != CONNECTION_BAD)
        return d;
    // The server's words when it said any (a restart: 57P01), else the
    // driver's ("no connection to the server").
    lost_ = true;
    lost_state_ = d.connection_lost() ? d.sqlstate() : QStringLiteral("08006");
    lost_words_ = d.message();
    return lost_error();
}

void Db::ensure_connection()
{
    if (name_.isEmpty())
        throw DbError("08003", "no connection");
    if (untold_ && !in_tx_) {
        const DbError e = *untold_;
        untold_.reset();
        throw e;
    }
    if (!lost_ && reconnection_ && !in_tx_) {
        if (PGconn* conn = libpq_of(name_); conn && ended_while_idle(conn)) {
            lost_ = true;
            lost_state_ = "08006";
            lost_words_ = QString::fromUtf8(PQerrorMessage(conn)).simplified();
            if (lost_words_.isEmpty())
                lost_words_ = "the data server ended the session";
        }
    }
    if (!lost_)
        return;
    if (!reconnection_ || in_tx_)
        throw lost_error();
    restore();
}

void Db::restore()
{
    if (!lost_ || name_.isEmpty())
        return;
    if (!reconnection_ || in_tx_)
        throw lost_error();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (restore_failed_at_ > 0 && now - restore_failed_at_ < reconnection_->pause_ms)
        throw lost_error();
    const std::shared_ptr<Reconnection> way = reconnection_;
    std::optional<DbError> notice;
    waiting([&] {
        try {
            if (way->before)
                way->before();
            Db fresh = open(params_);
            // The lost session may still stand, the server not yet aware
            // that its connection went: it is ours, and goes before anything
            // asks who else is logged on as this user.
            end_lost_session(fresh, session_pid_, session_start_);
            fresh.lost_session_start_ = session_start_;
            // The marks of this connection's transactions go on under its
            // key, the last one's among them.
            fresh.conn_key_ = conn_key_;
            fresh.mark_ = mark_;
            if (way->after) {
                try {
                    way->after(fresh);
                } catch (const DbError& e) {
                    if (!e.for_the_user())
                        throw;
                    notice = e;  // the connection stands; the user is told
                }
            }
            fresh.reconnection_ = way;
            fresh.wait_ = wait_;
            fresh.waiting_ = waiting_;
            *this = std::move(fresh);
        } catch (const DbError& e) {
            lost_state_ = e.sqlstate();
            lost_words_ = e.message();
            restore_failed_at_ = QDateTime::currentMSecsSinceEpoch();
            throw lost_error();
        }
    });
    if (notice)
        throw *notice;
}

void Db::waiting(const std::function<void()>& work)
{
    if (!wait_ || waiting_) {
        work();
        return;
    }
    const ServerWait wait = wait_;  // the connection may be opened anew within
    waiting_ = true;
    try {
        wait(work);
    } catch (...) {
        waiting_ = false;
        throw;
    }
    waiting_ = false;
}

std::unique_ptr<QSqlQuery> Db::prepare_and_run(const QString& sql, const QVariantList& params)
{
    ensure_connection();
    auto q = std::make_unique<QSqlQuery>(QSqlDatabase::database(name_, false));
    q->setForwardOnly(true);
    ask_exact_numbers(*q);
    bool ok;
    if (params.isEmpty()) {
        ok = q->exec(sql);
    } else {
        if (!q->prepare(sql))
            throw failure(q->lastError());
        for (const QVariant& v : params)
            q->addBindValue(v);
        ok = q->exec();
    }
    if (!ok)
        throw failure(q->lastError());
    return q;
}

// Statements are kept by their text; texts are the program's own, with the
// values bound, so their number stays small. Past this many the kept ones are
// let go and the count starts again.
constexpr std::size_t kept_statements_limit = 500;

QSqlQuery& Db::run_prepared(const QString& sql, const QVariantList& params, bool prepared_afresh)
{
    ensure_connection();
    auto at = statements_.find(sql);
    if (at == statements_.end()) {
        if (statements_.size() >= kept_statements_limit)
            drop_statements();
        auto q = std::make_unique<QSqlQuery>(QSqlDatabase::database(name_, false));
        q->setForwardOnly(true);
        ask_exact_numbers(*q);
        if (!q->prepare(sql))
            throw failure(q->lastError());  // not kept: it would fail again
        at = statements_.emplace(sql, std::move(q)).first;
    }
    QSqlQuery& q = *at->second;
    for (int i = 0; i < params.size(); ++i) q.bindValue(i, params[i]);
    if (!q.exec()) {
        const DbError e = failure(q.lastError());
        if (lost_)
            throw e;  // the kept statements go with the connection
        finish_kept(q);
        // A table changed under a kept query ("cached plan must not change
        // result type"): the statement goes, and outside a transaction it is
        // prepared afresh at once; inside one the next try does that.
        if (e.sqlstate() == "0A000") {
            statements_.erase(at);
            if (!in_tx_ && !prepared_afresh)
                return run_prepared(sql, params, true);
        }
        throw e;
    }
    return q;
}

void Db::finish_kept(QSqlQuery& q)
{
    q.finish();
    // A kept statement read row by row leaves the end of its result with the
    // connection when it is finished, which the next statement through the
    // data access takes; a reading in pieces of a cursor, which goes to the
    // connection itself, would find it still busy. It is taken here.
    PGconn* conn = libpq_of(name_);
    while (conn && PQtransactionStatus(conn) == PQTRANS_ACTIVE) {
        PGresult* r = PQgetResult(conn);
        if (!r)
            break;
        PQclear(r);
    }
}

void Db::drop_statements()
{
    // Each query deallocates its statement on the server as it goes.
    statements_.clear();
}

Recordset Db::open_query(const QString& sql, const QVariantList& params)
{
    return Recordset(prepare_and_run(sql, params), *this);
}

QVariant Db::first_value(QSqlQuery& q, bool kept)
{
    const QVariant v = q.next() ? exact_value(q.value(0), q.record().field(0)) : QVariant();
    // The rows after the first are read too: a statement that failed at a
    // later one did not stand, whatever its first row said.
    while (q.isActive() && q.next()) {
    }
    if (q.lastError().isValid())
        throw reading_failure(q, kept);
    return v;
}

DbError Db::reading_failure(QSqlQuery& q, bool kept)
{
    const DbError e = failure(q.lastError());
    if (kept && !lost_)
        finish_kept(q);
    return e;
}

int Db::run_sql(const QString& sql, const QVariantList& params)
{
    if (params.isEmpty())
        return prepare_and_run(sql, params)->numRowsAffected();
    QSqlQuery& q = run_prepared(sql, params);
    const int n = q.numRowsAffected();
    finish_kept(q);
    return n;
}

QVariant Db::scalar(const QString& sql, const QVariantList& params)
{
    if (params.isEmpty()) {
        auto q = prepare_and_run(sql, params);
        return first_value(*q, false);
    }
    QSqlQuery& q = run_prepared(sql, params);
    const QVariant v = first_value(q, true);
    finish_kept(q);
    return v;
}

std::vector<QVariantMap> Db::rows(const QString& sql, const QVariantList& params)
{
    std::unique_ptr<QSqlQuery> own;
    QSqlQuery* q = nullptr;
    if (params.isEmpty()) {
        own = prepare_and_run(sql, params);
        q = own.get();
    } else {
        q = &run_prepared(sql, params);
    }
    std::vector<QVariantMap> out;
    // The columns once: the query's record() copies every value of the row.
    const QSqlRecord r = q->record();
    while (q->next()) {
        QVariantMap m;
        for (int i = 0; i < r.count(); ++i) m.insert(r.fieldName(i), exact_value(q->value(i), r.field(i)));
        out.push_back(std::move(m));
    }
    if (q->lastError().isValid())
        throw reading_failure(*q, !own);
    if (own)
        q->finish();
    else
        finish_kept(*q);
    return out;
}

void Db::begin()
{
    run_sql("begin");
    in_tx_ = true;
    written_.clear();
    mark_ = CommitMark{};
}

QString Db::mark_commit_call() const
{
    return keeps_marks_ && !params_.read_only ? QStringLiteral("public.tarvo_mark_commit(?::uuid, ?::uuid)")
                                              : QStringLiteral("true");
}

QVariantList Db::take_commit_mark()
{
    if (!keeps_marks_ || params_.read_only)
        return {};
    mark_.conn = conn_key_;
    mark_.mark = QUuid::createUuid().toString(QUuid::WithoutBraces);
    mark_.lost_pid = session_pid_;
    mark_.lost_start = session_start_;
    return {mark_.conn, mark_.mark};
}

bool Db::mark_commit()
{
    if (!mark_.mark.isEmpty())
        return true;
    const QVariantList values = take_commit_mark();
    // A transaction that wrote has an id; one that did not has nothing to
    // ask after, and writes no mark.
    const bool wrote = scalar("select case when pg_catalog.pg_current_xact_id_if_assigned() is null then false "
                              "else " + mark_commit_call() + " end",
                              values)
                           .toBool();
    if (!wrote)
        mark_ = CommitMark{};
    return wrote;
}

void Db::commit()
{
    // A COMMIT that fails ends the transaction all the same: nothing is
    // left to roll back.
    in_tx_ = false;
    run_sql("commit");
}

void Db::rollback() noexcept
{
    try {
        // A lost connection took its transaction with it; a failed COMMIT
        // ended it.
        if (!name_.isEmpty() && !lost_ && in_tx_)
            run_sql("rollback");
    } catch (const DbError& e) {
        log_passed_over("rollback", e);
    }
    in_tx_ = false;
}

void Db::savepoint(const QString& name) { run_sql("savepoint " + quote_identifier(name)); }
void Db::release(const QString& name) { run_sql("release savepoint " + quote_identifier(name)); }
void Db::rollback_to(const QString& name) noexcept
{
    try {
        if (!lost_)
            run_sql("rollback to savepoint " + quote_identifier(name));
    } catch (const DbError& e) {
        log_passed_over("rollback to savepoint", e);
    }
}

int Db::backend_pid() { return scalar("select pg_backend_pid()").toInt(); }

bool is_safe_identifier(const QString& name)
{
    static const QRegularExpression re("^[a-z][a-z0-9_]{0,62}$");
    return re.match(name).hasMatch();
}

QString quote_identifier(const QString& name)
{
    if (!is_safe_identifier(name))
        throw DbError("22023", "not an acceptable name: " + name);
    return '"' + name + '"';
}

// ---- Transaction and retry ----

namespace {

enum class CommitFate { committed, not_committed, unknown };

// What became of the transaction that wrote `mark` on `db`, whose COMMIT's
// answer `db` lost: asked on `db` opened again, or where it has no way back
// on a connection opened for the question, while the server cannot be
// reached for at most `commit_fate_wait_ms`. A word for the user met while
// `db` opened again (its marks released meanwhile) is kept in `notice`.
//
// The lost session may still stand, its COMMIT under way (the server has
// not yet seen its connection go): it is ended, and the mark is looked for
// only once it is gone, by a statement of its own, whose snapshot then
// holds whatever that session committed. The statement writes to the
// server's log and commits with the flush, which puts the transaction on
// disk if it is there (flush_lost_commit). A mark is the transaction's own
// (a key no other connection writes, a value made for it alone): a server
// that stopped before the transaction reached its disk may hand out its id
// again, never its mark.
CommitFate learn_commit_fate(Db& db, const Db::CommitMark& mark, std::optional<DbError>& notice)
{
    if (mark.mark.isEmpty())
        return CommitFate::unknown;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            Db side;
            if (db.reconnects()) {
                try {
                    db.restore();
                } catch (const DbError& e) {
                    if (!e.for_the_user())
                        throw;
                    notice = e;
                }
            } else {
                side = Db::open(db.params());
                end_lost_session(side, mark.lost_pid, mark.lost_start);
            }
            Db& asker = db.reconnects() ? db : side;
            const bool lost_session_stands =
                mark.lost_pid != 0 && !mark.lost_start.isEmpty() &&
                asker
                    .scalar("select exists (select 1 from pg_catalog.pg_stat_activity a "
                            "where a.pid = ? and a.backend_start = ?::timestamptz)",
                            {mark.lost_pid, mark.lost_start})
                    .toBool();
            if (!lost_session_stands)
                return flushed_mark_stands(asker, mark) ? CommitFate::committed : CommitFate::not_committed;
        } catch (const DbError& e) {
            if (!e.connection_lost())
                return CommitFate::unknown;
        }
        if (waited.elapsed() > commit_fate_wait_ms)
            return CommitFate::unknown;
        QThread::msleep(200);
    }
}

DbError commit_unknown(const Db& db)
{
    return DbError(commit_unknown_state, "THE LAST SAVE MAY HAVE BEEN DONE: CHECK " +
                                             (db.written().isEmpty() ? QStringLiteral("IT") : db.written()) +
                                             " BEFORE DOING IT AGAIN");
}

}  // namespace

bool flushed_mark_stands(Db& asker, const Db::CommitMark& mark)
{
    return asker
        .scalar(QString("select public.tarvo_commit_marked(?::uuid, ?::uuid) from (%1) f")
                    .arg(QLatin1String(flush_commits_sql)),
                {mark.conn, mark.mark})
        .toBool();
}

bool flush_lost_commit(Db& db)
{
    const Db::CommitMark mark = db.commit_mark();
    std::optional<DbError> notice;
    CommitFate fate = CommitFate::unknown;
    db.waiting([&] { fate = learn_commit_fate(db, mark, notice); });
    if (fate == CommitFate::unknown)
        throw commit_unknown(db);
    if (notice)
        db.keep_for_user(*notice);
    return fate == CommitFate::committed;
}

TxOutcome run_in_transaction(Db& db, int retry_limit, const std::function<void(Db&)>& body)
{
    TxOutcome out;
    int failed = 0;
    for (;;) {
        ++out.tries;
        bool wrote = false;  // the transaction wrote (and left its mark where the data file keeps them)
        bool commit_sent = false;
        try {
            db.begin();
            body(db);
            wrote = db.mark_commit();
            commit_sent = true;
            db.commit();
            out.ok = true;
            return out;
        } catch (const DbError& e) {
            db.rollback();
            if (e.for_the_user())
                throw;
            out.sqlstate = e.sqlstate();
            out.message = e.message();
            ++failed;
            if (e.connection_lost() && commit_sent && wrote) {
                // The COMMIT went out and its answer did not come back: the
                // server may have committed. Done is done; only a
                // transaction that did not commit is tried again.
                const Db::CommitMark mark = db.commit_mark();
                std::optional<DbError> notice;
                CommitFate fate = CommitFate::unknown;
                db.waiting([&] { fate = learn_commit_fate(db, mark, notice); });
                if (fate == CommitFate::committed) {
                    // Done, and told as done; a release met meanwhile is
                    // told at the next command, before it writes.
                    if (notice)
                        db.keep_for_user(*notice);
                    out.ok = true;
                    out.sqlstate.clear();
                    out.message.clear();
                    return out;
                }
                if (fate == CommitFate::unknown)
                    throw commit_unknown(db);
                if (notice)
                    throw *notice;
                if (!db.reconnects())
                    return out;
            } else if (e.connection_lost()) {
                // Nothing more is tried on a connection that is gone; one
                // with a way back opens again first, or says that the
                // server cannot be reached.
                if (!db.reconnects())
                    return out;
                db.restore();
            }
            if (!e.transient() || failed > retry_limit)
                return out;
        } catch (...) {
            db.rollback();
            throw;
        }
    }
}

// ---- sequences ----

namespace {
// The counters' row's figure of each row key and the sequence that gives
// the keys (sql/010_masters.sql).
const std::map<QString, QString> row_key_sequences = {{"bills_code", "public.bills_code_seq"},
                                                      {"inv_code", "public.inventory_code_seq"}};
const std::set<QString> doc_counters = {"cash_bill_no", "counter_bill_no", "credit_bill_no",
                                        "debit_note_no", "cr_note_no", "vno"};
}  // namespace

QString row_key_sequence(const QString& counter)
{
    const auto s = row_key_sequences.find(counter);
    if (s == row_key_sequences.end())
        throw DbError("42703", "not a row-key counter: " + counter);
    return s->second;
}

QString set_for_transaction(Db& db, const QString& setting, const QString& value)
{
    return db
        .scalar("select w.was, pg_catalog.set_config(?, ?, true) "
                "from (select pg_catalog.current_setting(?) as was offset 0) w",
                {setting, value, setting})
        .toString();
}

long long take_row_key(Db& db, const QString& counter)
{
    // From the key's sequence: no workstation waits for another's commit,
    // and a rolled-back write's key is not given again.
    return db.scalar("select nextval(?::regclass)", {row_key_sequence(counter)}).toLongLong();
}

QString cannot_update_text(const QString& sqlstate)
{
    if (sqlstate == QLatin1String("53100"))
        return "DATA CAN NOT BE UPDATED: THE DATA SERVER'S DISK IS FULL. MAKE ROOM ON THE SERVER'S COMPUTER "
               "(OR ASK WHO KEEPS IT TO), THEN TRY AGAIN.";
    // The data file's code names a key its structure does not hold: code
    // another version of the program put back (a version mix), which
    // refuses every SAVE until this version's is back.
    if (sqlstate == QLatin1String("42P10"))
        return another_versions_code_text;
    return "DATA CAN NOT BE UPDATED. TRY AGAIN.";
}

long long last_row_key(Db& db, const QString& counter)
{
    return db.scalar(QString("select case when is_called then last_value else last_value - 1 end from %1")
                         .arg(row_key_sequence(counter)))
        .toLongLong();
}

void raise_row_keys(Db& db)
{
    db.scalar("select public.tarvo_raise_row_keys()");
}

long long take_doc_number(Db& db, const QString& counter)
{
    if (!doc_counters.count(counter))
        throw DbError("42703", "not a document counter: " + counter);
    const QVariant v = db.scalar(QString("update sequences set %1 = %1 + 1 returning %1 - 1").arg(counter));
    if (!v.isValid())
        throw DbError("02000", "the sequences row is missing");
    return v.toLongLong();
}

}  // namespace tarvo
