// Data access: one class per connection to a data file (or to the server's
// maintenance database). Every value reaches the server as a bound parameter;
// table and column names that cannot be bound come from fixed lists in code.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QDate>
#include <QSqlRecord>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

class QSqlError;
class QSqlQuery;

namespace tarvo {

// A failed database call. `sqlstate` is the server's five-character code
// (empty when the server was never reached, e.g. a refused log-in).
class DbError : public std::runtime_error {
public:
    DbError(QString sqlstate, QString message);
    const QString& sqlstate() const { return sqlstate_; }
    const QString& message() const { return message_; }
    // Serialization failure, deadlock, lock timeout, unique-key collision
    // of a highest-plus-one key, or a dropped connection: a second try of
    // the same transaction can succeed.
    bool transient() const;
    // The connection to the server is gone: the server stopped, restarted
    // or ended the session, or the network failed (class 08, and the
    // server's own words as it ends a session: 57P01, 57P02, 57P03).
    bool connection_lost() const;
    // A word of the program's own about a reconnection, shown to the user as
    // it is and never tried again: a SAVE whose end could not be learnt
    // (`commit_unknown_state`), or the user's marks released while his
    // connection was away (`marks_released_state`).
    bool for_the_user() const;

private:
    QString sqlstate_;
    QString message_;
};

// The server could not be reached at a connect (refused, gone, not
// answering), for which libpq gives no code: a lost connection
// (sqlclient_unable_to_establish_sqlconnection).
inline constexpr const char* connect_failed_state = "08001";
// The server took a COMMIT whose answer was lost, and what became of it
// could not be learnt (the standard code of an unknown transaction
// resolution).
inline constexpr const char* commit_unknown_state = "08007";
// The connection opened again, and "Release Locked Data" had freed the
// user's marks while it was away.
inline constexpr const char* marks_released_state = "08R01";

struct ConnParams {
    QString host = "127.0.0.1";
    int port = 5432;
    QString database;
    QString user;
    QString password;
    bool read_only = false;
    int lock_timeout_ms = 10000;  // a row held by another workstation is waited for this long
    // The server's superuser runs nothing a data file's user could write:
    // its sessions find names in the catalog alone, and name a data file's
    // objects by their schema.
    bool catalog_search_path = false;
};

// The rows of one query, read forward. `eof()` is true before reading when
// nothing matched, as every screen tests before it reads a field.
class Db;

class Recordset {
public:
    // Rows of `q`, run on `db`: a row that cannot be read (the connection
    // lost midway, the statement failed at a later row) throws as the
    // statement would have, never ends the rows.
    Recordset(std::unique_ptr<QSqlQuery> q, Db& db);
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;
    ~Recordset();

    bool eof() const { return eof_; }
    void move_next();
    QVariant value(const QString& column) const;
    QVariant value(int index) const;
    QVariant operator[](const QString& column) const { return value(column); }
    QString text(const QString& column) const { return value(column).toString(); }
    long long integer(const QString& column) const { return value(column).toLongLong(); }
    int columns() const;
    QString column_name(int index) const;
    // Rows a statement without a result changed (a query's own rows are
    // counted by reading them).
    int rows_affected() const;

private:
    // Moves to the next row; throws what stopped the reading.
    void fetch();

    std::unique_ptr<QSqlQuery> q_;
    Db* db_ = nullptr;
    // The result's columns, read once: the query's own record() holds the
    // current row's values and converts every one of them on each call.
    QSqlRecord fields_;
    bool eof_ = true;
};

// What a connection does when it finds its server gone. Without one (the
// default) it stays gone: every call throws a DbError whose
// connection_lost() is true. With one (the log-on's connection) it opens
// again with the same log-on before its next statement outside a
// transaction: `before` first (it starts this workstation's server when it
// is not running), then the connection, then `after` on it before anything
// else runs there. Either may throw DbError. A session of the lost
// connection that the server still keeps (it has not seen the connection
// go) is ended first, after the new one stands: it is this program's own,
// not another workstation's.
struct Reconnection {
    std::function<void()> before;
    std::function<void(Db&)> after;
    // After a failed try, no other is made for this long: a screen's every
    // key would otherwise wait out a server that is not there.
    qint64 pause_ms = 1000;
};

// How a program waits while its connection opens again or the end of a
// COMMIT is asked after (a server being started takes seconds): runs `work`
// and returns or throws as it does. The program's window shows a wait
// cursor and a line meanwhile and takes no keys or clicks made during it.
using ServerWait = std::function<void(const std::function<void()>& work)>;

class Db {
public:
    // Opens a new connection; throws DbError when it cannot.
    static Db open(const ConnParams& p);
    // How many sessions this process has opened with the server (a
    // reconnection counts as one): what a log-on costs in connections is
    // told by the difference.
    static int sessions_opened();
    Db();
    Db(Db&&) noexcept;
    Db& operator=(Db&&) noexcept;
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    ~Db();

    bool is_open() const;
    void close();
    const ConnParams& params() const { return params_; }
    // The connected role's password changed: the tools started for this
    // connection's user (the dumps) log in with the new one.
    void set_password(const QString& password) { params_.password = password; }
    QString connection_name() const { return name_; }

    // Query into a recordset (`open_query`), statement without one (`run_sql`,
    // returns the rows affected), and a single value (null when no row).
    Recordset open_query(const QString& sql, const QVariantList& params = {});
    int run_sql(const QString& sql, const QVariantList& params = {});
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // All rows as column->value maps (small results only).
    std::vector<QVariantMap> rows(const QString& sql, const QVariantList& params = {});

    void begin();
    void commit();
    void rollback() noexcept;  // errors ignored
    bool in_transaction() const { return in_tx_; }

    // Savepoints, for statements whose failure is to be ignored inside a transaction.
    void savepoint(const QString& name);
    void release(const QString& name);
    void rollback_to(const QString& name) noexcept;

    // The server process id of this connection (for tests that cut a workstation off).
    int backend_pid();

    void reconnect_when_lost(Reconnection r);
    // The program's wait while this connection opens again (none: the work
    // runs as it is); kept across reconnections.
    void wait_with(ServerWait wait) { wait_ = std::move(wait); }
    // Runs `work` within the program's wait (once: a wait within it runs
    // its work as it is).
    void waiting(const std::function<void()>& work);
    // When this connection's session began, by the server's clock (known on
    // a connection with a way back), and on a connection opened again, when
    // the lost one's began: what happened to the user's rows since then
    // happened while this program was at work.
    const QString& session_start() const { return session_start_; }
    int session_pid() const { return session_pid_; }
    const QString& lost_session_start() const { return lost_session_start_; }

    // What the transaction now running writes, for the user ("THE LAST CASH
    // BILL", "CASH BILL 6" for a saved one changed): the one message when its
    // COMMIT's end cannot be learnt names it, a new document never by a
    // number, which the next one takes when this one was lost. Cleared at
    // begin().
    void note_written(const QString& what) { written_ = what; }
    const QString& written() const { return written_; }

    // The mark a transaction that wrote leaves in the data file
    // (`commit_marks`): a COMMIT whose answer was lost is asked after by it.
    // `mark_commit_call()` is the call that writes it, for a statement of
    // the transaction's own (a SAVE's, one round trip fewer), its values
    // from `take_commit_mark()`, which notes the mark as written; without
    // one, run_in_transaction writes it before the COMMIT. A data file
    // without the marks (one being made, the maintenance database) and a
    // read-only connection get `true` and no values. The mark stays noted
    // after the COMMIT, for a flush after it (flush_lost_commit), until the
    // next begin().
    QString mark_commit_call() const;
    QVariantList take_commit_mark();
    // Writes the mark when the running transaction wrote and has none yet;
    // false when it wrote nothing.
    bool mark_commit();
    struct CommitMark {
        QString conn, mark;  // both empty: no mark
        int lost_pid = 0;    // the session that wrote it, and when it began
        QString lost_start;
    };
    const CommitMark& commit_mark() const { return mark_; }
    bool reconnects() const { return reconnection_ != nullptr; }
    bool lost() const { return lost_; }
    // A lost connection with a way back opens again now (outside a
    // transaction); throws DbError while the server cannot be reached,
    // without asking it again within a second of a failed try. Nothing to
    // do on a connection that stands.
    void restore();
    // Before every statement (and a reading in pieces of a cursor): a lost
    // connection opens again when it may, else the loss is thrown; a word
    // for the user kept back (`keep_for_user`) is thrown first.
    void ensure_connection();
    // A word of the connection opened again (`for_the_user`) that could not
    // be thrown where it came (a COMMIT whose answer was lost turned out
    // done: the work stands and is told as done): the next statement outside
    // a transaction throws it, before it writes on rows no longer the user's.
    void keep_for_user(const DbError& e) { untold_ = e; }

private:
    friend class Recordset;
    // A row of `q` could not be read: the error, after the query is done
    // with (`kept`: one of the kept statements).
    DbError reading_failure(QSqlQuery& q, bool kept);
    // The first row's first value of `q` (null for none), its other rows
    // read to their end.
    QVariant first_value(QSqlQuery& q, bool kept);

    // Reads the session's process id and start (after a connection opens),
    // setting on the way the settings given (`set_config` calls, each
    // followed by a comma).
    void learn_session(const QString& settings);

    // A failed call's error; a connection found gone is marked lost.
    DbError failure(const QSqlError& e);
    DbError lost_error() const;

    std::unique_ptr<QSqlQuery> prepare_and_run(const QString& sql, const QVariantList& params);
    // A statement with bound values, prepared once per connection and kept:
    // run again, it costs one round trip instead of three (prepare, execute,
    // deallocate). The caller finishes the query after reading it.
    // `prepared_afresh`: the second try after a kept statement went stale;
    // a statement that fails so again is not tried a third time.
    QSqlQuery& run_prepared(const QString& sql, const QVariantList& params, bool prepared_afresh = false);
    void drop_statements();
    // Finishes a kept statement and takes what is left of its result.
    void finish_kept(QSqlQuery& q);

    QString name_;
    ConnParams params_;
    bool in_tx_ = false;
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> statements_;
    bool lost_ = false;
    QString lost_state_, lost_words_;  // how the connection was lost, or the last try to open it again failed
    qint64 restore_failed_at_ = 0;      // ms since the epoch of the last failed try
    std::shared_ptr<Reconnection> reconnection_;
    int session_pid_ = 0;
    QString session_start_, lost_session_start_;
    QString written_;
    // This connection's key among the marks, kept when it opens again, and
    // whether its data file keeps marks.
    QString conn_key_;
    bool keeps_marks_ = false;
    CommitMark mark_;
    std::optional<DbError> untold_;
    ServerWait wait_;
    bool waiting_ = false;
};

// A name that goes into SQL as an identifier (database, role): lower-case
// letters, digits and underscore, starting with a letter, at most 63 long.
bool is_safe_identifier(const QString& name);
// The identifier in double quotes; throws DbError("22023") when it is not safe.
QString quote_identifier(const QString& name);

// ---- Transaction-and-retry convention ----

// Named limits: how many failed tries are tolerated before the failure is
// reported (so a limit of 75 means at most 76 tries in all).
constexpr int retry_limit_bill_edit = 10;
constexpr int retry_limit_line_add = 50;
constexpr int retry_limit_stock_add = 75;
constexpr int retry_limit_stock_modify = 100;
constexpr int retry_limit_bill_save = 20;  // a bill's SAVE repeats its transaction at most this often
constexpr int retry_limit_voucher_line = 20;  // a voucher line's ADD or Del repeats its transaction
constexpr int retry_limit_once = 0;        // voucher saves: one try

struct TxOutcome {
    bool ok = false;
    int tries = 0;
    QString sqlstate;  // of the last failure
    QString message;   // of the last failure
};

// Runs `body` in one transaction on `db`. A transient failure rolls back and
// tries again while the failed tries do not exceed `retry_limit`; any other
// database failure rolls back and stops at once (a second try could not
// succeed). Nothing of a failed try is left behind. Exceptions that are not
// DbError roll back and propagate. A lost connection is tried again only
// where it opens again (`Reconnection`); while its server cannot be reached
// the DbError saying so propagates, for the screen's one message.
//
// A transaction is done at most once. Before its COMMIT a transaction that
// wrote writes its mark (`Db::mark_commit`); when the connection goes while
// the COMMIT is on its way or its answer is, the server is asked (on the
// connection opened again, or on one opened for the question alone, once
// the lost session is gone) whether the mark stands, by a statement that
// commits with the flush: it does, the outcome is a success, on disk, and
// what the body left behind is what was saved; it does not, the transaction
// is tried again as any lost connection. When no answer comes in
// `commit_fate_wait_ms`, or the data file keeps no marks, a DbError of
// `commit_unknown_state` says "THE LAST SAVE MAY HAVE BEEN DONE: CHECK …"
// with what the body noted (`Db::note_written`), and nothing is tried again.
TxOutcome run_in_transaction(Db& db, int retry_limit, const std::function<void(Db&)>& body);

// A transaction that committed without waiting for the disk's flush (its
// `synchronous_commit` off) is put on disk by the next statement that
// commits with the flush. When that statement's answer is lost, the
// connection opened again (or, without a way back, one opened for the
// question) writes to the server's log once more, committing with the
// flush, and asks whether the mark of the last transaction of `db`
// (run_in_transaction's) stands: true when it does, and so is now on disk;
// false when the server lost it (it stopped before the transaction reached
// the disk). When no answer comes in `commit_fate_wait_ms`, or that
// transaction left no mark, the DbError of `commit_unknown_state` as
// run_in_transaction's; a word for the user met on the way is kept for the
// next command.
bool flush_lost_commit(Db& db);

// The statement that puts on disk every transaction committed before it
// without the flush: it writes to the server's log (a message no one
// reads) and commits with the session's flush.
inline constexpr const char* flush_commits_sql = "select pg_catalog.pg_logical_emit_message(true, 'tarvo', '')";
// Puts on disk as flush_commits_sql does and, in the same statement, asks
// whether `mark` (a transaction's, Db::commit_mark) stands: a mark found is
// then on disk. `asker` may be another session of the same log-on. Throws
// DbError.
bool flushed_mark_stands(Db& asker, const Db::CommitMark& mark);

// What a SAVE that failed with the server's `sqlstate` tells the user: the
// plain "DATA CAN NOT BE UPDATED. TRY AGAIN.", or, when the server's disk
// is full (53100), that cause and what to do, since trying again cannot help.
QString cannot_update_text(const QString& sqlstate);
// What a SAVE meets while the data file holds another version's code.
inline constexpr const char* another_versions_code_text =
    "DATA CAN NOT BE UPDATED: THE DATA FILE HOLDS THE SERVER CODE OF ANOTHER VERSION OF THE PROGRAM, PUT BACK BY "
    "THAT VERSION'S START ON THE SERVER'S COMPUTER. START THIS VERSION ON THE SERVER'S COMPUTER: IT PUTS ITS OWN "
    "CODE BACK. THEN SAVE AGAIN.";

// How long the end of a COMMIT whose answer was lost is asked after while
// the server cannot be reached (a restart of the server takes some seconds).
constexpr int commit_fate_wait_ms = 30000;

// A server setting for the rest of the caller's transaction (`set_config`
// local), in one round trip; returns what it was, for the caller to put
// back once its statements are done with it.
QString set_for_transaction(Db& db, const QString& setting, const QString& value);

// ---- Running numbers of `sequences` (call inside the saving transaction) ----

// Row keys (`bills_code`, `inv_code`): the next value of the key's own
// sequence (not of the counters' row, which only says how far the keys
// must be past): unique, taken without waiting, not gapless.
long long take_row_key(Db& db, const QString& counter);
// The sequence that gives a row key (`public.bills_code_seq`, …), and the
// last key it gave.
QString row_key_sequence(const QString& counter);
long long last_row_key(Db& db, const QString& counter);
// Raises the row keys' sequences past the counters' row and the keys the
// tables hold: after rows came in past the triggers.
void raise_row_keys(Db& db);
// Document numbers (`cash_bill_no`, `counter_bill_no`, `credit_bill_no`,
// `debit_note_no`, `cr_note_no`, `vno`): the value read is used, then raised.
long long take_doc_number(Db& db, const QString& counter);

}  // namespace tarvo
