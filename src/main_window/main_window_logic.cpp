#include "main_window_logic.h"

#include "core/datafile.h"
#include "core/dates.h"
#include "core/db.h"
#include "core/dbserver.h"
#include "core/program_log.h"
#include "core/shared_state.h"
#include "core/user_sessions.h"
#include "core/vat_classes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tarvo {

QString main_window_caption(const SharedState& state)
{
    return "TARVO Running For " + state.company_name +
           " Fin Yr From : " + fmt_short_date(state.fin_yr_start) +
           " To: " + fmt_short_date(state.fin_yr_end) + ".  Datafile name: " + state.datafile +
           " USER : " + state.user_name.toUpper();
}

std::vector<ScriptFailure> run_startup_scripts(Db& db, const QString& app_path)
{
    std::vector<ScriptFailure> failures;
    for (int n = 1; n <= 9; ++n) {
        const QString name = QString::number(n) + "r.txt";
        QFile f(QDir(app_path).filePath("8.3R/" + name));
        if (!f.exists()) {
            failures.push_back({name, "missing"});
            continue;
        }
        if (!f.open(QIODevice::ReadOnly)) {
            failures.push_back({name, "cannot be read"});
            continue;
        }
        const QString text = QString::fromUtf8(f.readAll());
        if (text.trimmed().isEmpty()) {
            failures.push_back({name, "empty"});
            continue;
        }
        try {
            db.run_sql(text);
        } catch (const DbError& e) {
            failures.push_back({name, e.message()});
        }
    }
    return failures;
}

QString scratch_folder_name(const QString& user_name)
{
    QString out;
    for (const QChar c : user_name) {
        const char16_t u = c.unicode();
        const bool plain =
            (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-';
        if (plain)
            out += c;
        else
            out += "_" + QString::number(u, 16).rightJustified(2, '0');
    }
    // An empty name still gets a folder of its own inside the root.
    return out.isEmpty() ? QStringLiteral("_") : out;
}

QString scratch_data_file_key(const QString& server, const QString& port, const QString& data_file)
{
    return server + ":" + port + "/" + data_file;
}

QString make_scratch_folder(const QString& root, const QString& data_file, const QString& user_name)
{
    const QString file_level = QDir(root).filePath(scratch_folder_name(data_file));
    const QString path = QDir(file_level).filePath(scratch_folder_name(user_name));
    if (!QDir().mkpath(path))
        return QString();
    // A folder made before (by an older start, under a wider umask) is
    // closed too; one this user does not own is not used.
    const auto owner_only = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    for (const QString& level : {root, file_level, path}) {
#ifdef Q_OS_UNIX
        if (QFileInfo(level).ownerId() != ::getuid())
            return QString();
#endif
        if (!QFile::setPermissions(level, owner_only))
            return QString();
    }
    return path;
}

bool release_locked_data(Db& db, const std::vector<MarksRelease>& engines, ReleaseReport* report)
{
    std::set<int> released, left;
    // Only rows of saved documents go back: a draft keeps its user, who
    // finds it again at his next log-on, so that no line is left in
    // progress on no bill with its units out of stock. Which rows are saved
    // and which drafts go with them is the engines' own (each hands its
    // release); a voucher has no drafts, its marks simply go.
    std::vector<MarksRelease> tables = engines;
    tables.push_back({"daybok", [](Db& d, int holder) {
                          return d.run_sql("update daybok set modify = 0 where modify = ?", {holder});
                      }});
    bool all_ok = true;
    for (const MarksRelease& t : tables) {
        std::vector<int> holders;
        try {
            for (const QVariantMap& r :
                 db.rows("select distinct modify from " + t.table + " where modify <> 0"))
                holders.push_back(r.value("modify").toInt());
        } catch (const DbError& e) {
            if (e.connection_lost())
                throw;  // the application's one message
            log_passed_over("release_locked_data: holders", e);
            all_ok = false;
            continue;
        }
        // Each holder in a transaction of his own, under his session lock,
        // which a log-on takes too: the sessions are read after it, so a
        // user who logs on meanwhile is either seen here or waits until his
        // marks are freed. A row another transaction gives to someone else
        // meanwhile is read again by the statement and left alone.
        for (const int holder : holders) {
            const auto free_marks = [&](Db& d) {
                lock_user_for_release(d, holder);
                // Counted as the log-on counts them, the program's own dumps aside.
                const bool at_work =
                    d.scalar("select 1 from pg_stat_activity a where a.datname = current_database() and "
                             "a.usename = tarvo_user_role(?) and coalesce(a.application_name, '') <> 'pg_dump' "
                             "limit 1",
                             {holder})
                        .isValid();
                if (at_work) {
                    left.insert(holder);
                } else if (t.release(d, holder) > 0) {
                    record_release_of(d, holder);
                    released.insert(holder);
                }
            };
            // Dropping a modification's drafts gives their stock back, which
            // may meet a SAVE elsewhere in the other order: a deadlock is
            // tried again (a row held by a live transaction is waited for
            // once, as long as the lock timeout).
            for (int tries = 1;; ++tries) {
                const TxOutcome tx = run_in_transaction(db, retry_limit_once, free_marks);
                if (tx.ok)
                    break;
                // So is a connection that went meanwhile and opened again.
                const bool again = tx.sqlstate == "40P01" || DbError(tx.sqlstate, {}).connection_lost();
                if (!again || tries == retry_limit_bill_edit) {
                    log_passed_over("release_locked_data: release", DbError(tx.sqlstate, tx.message));
                    all_ok = false;
                    break;
                }
            }
        }
    }
    if (report) {
        // A user seen at work on one table and freed on another (he left
        // meanwhile) was released.
        for (const int u : released) left.erase(u);
        const auto names = [&db](const std::set<int>& users) {
            QStringList out;
            for (const int u : users) {
                QString name;
                try {
                    name = db.scalar("select user1 from users where userid = ?", {u}).toString().trimmed();
                } catch (const DbError& e) {
                    if (e.connection_lost())
                        throw;
                    log_passed_over("release_locked_data: user name", e);
                }
                out << (name.isEmpty() ? "USER " + QString::number(u) : name.toUpper());
            }
            return out;
        };
        report->released = names(released);
        report->left_logged_on = names(left);
    }
    return all_ok;
}

QString release_words(const ReleaseReport& report)
{
    QStringList lines;
    lines << (report.released.isEmpty() ? QString("NO LOCKED DATA WAS RELEASED.")
                                        : "RELEASED THE DATA LOCKED BY " + report.released.join(", ") + ".");
    if (!report.left_logged_on.isEmpty())
        lines << "LEFT LOCKED, AS THE USER IS LOGGED ON: " + report.left_logged_on.join(", ") + ".";
    return lines.join("\n");
}

bool change_tax_4_to_5(Db& db)
{
    // The low class's rate of regime 0 goes to regime 1's.
    const Money from = regime_rate(VatClass::low, 0);
    const Money to = regime_rate(VatClass::low, 1);
    const QString factor = (Money::whole(1) + Money::whole(1).percent(to)).fmt2();
    return run_in_transaction(db, retry_limit_bill_edit,
                              [&](Db& tx) {
                                  tx.run_sql("update inventory set tax_rate = ?, rate = mrp_in / (?::numeric * packing) "
                                             "where tax_rate = ? and mrp_in > 0 and packing > 0",
                                             {to.to_variant(), factor, from.to_variant()});
                              })
        .ok;
}

bool backup_due(long long seconds, double interval_minutes)
{
    if (!(interval_minutes > 0) || seconds < 1)
        return false;
    if (seconds == 1)
        return true;
    const long long p = std::llround(interval_minutes * 60.0);
    return p > 0 && seconds % p == 0;
}

QString backup_file_name(const QString& datafile, const QDateTime& when)
{
    return datafile + when.toString("dd-MM-yyhh-mm-ss") + ".backup";
}

QStringList auto_backup_left_out(Db& db)
{
    try {
        return dump_arguments_leaving_out(stray_table_names(db), shop_schema_names(db));
    } catch (const DbError& passed) {
        log_passed_over("reading what a backup leaves out", passed);
        return {};
    }
}

BackupJob make_backup_job(const QString& folder, const QString& datafile, const QString& host, int port,
                          const QString& role, const QString& password, const QDateTime& when)
{
    BackupJob job;
    const QString dir = folder.trimmed();
    if (dir.isEmpty() || dir == "-") {
        job.error = "no backup folder is set";
        return job;
    }
    if (!is_safe_identifier(datafile)) {
        job.error = "not a data file name: " + datafile;
        return job;
    }
    job.file = QDir(dir).filePath(backup_file_name(datafile, when));
    job.to.host = host;
    job.to.port = port;
    job.to.user = role;
    job.to.password = password;
    job.to.database = datafile;
    // Every value in the option's own argument, so that no name can pass for an option.
    job.args = QStringList{"--file=" + job.file, "--format=c", "--use-set-session-authorization",
                           // made as the user's role, which reads no verifier; what
                           // the data file records of its own schema it carries,
                           // the version every version's restore reads
                           "--exclude-table=public.user_verifiers"};
    return job;
}

DumpRunner::DumpRunner(QObject* parent) : QObject(parent) {}

DumpRunner::~DumpRunner()
{
    for (QThread* t : std::as_const(threads_)) {
        t->disconnect(this);
        t->wait();
        delete t;
    }
    threads_.clear();
}

void DumpRunner::start(const BackupJob& job)
{
    if (!job.error.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this, job] { emit finished(job.file, false, job.error); }, Qt::QueuedConnection);
        return;
    }
    // The outcome is told once the thread is done, so that whoever hears it
    // sees the dump no longer running.
    auto result = std::make_shared<ToolResult>();
    QThread* t = QThread::create([job, result] {
        // Only the backup's owner reads it; the file is made so, new, before
        // the dump writes into it: never through a link another user of
        // this computer put in the folder, never over a file already there.
        const int made = ::open(QFile::encodeName(job.file).constData(),
                                O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (made < 0) {
            result->output = "cannot write " + job.file + ": " + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        ::close(made);
        *result = run_pg_client("pg_dump", job.to, job.args);
        if (!result->ok())
            QFile::remove(job.file);
    });
    threads_.append(t);
    connect(t, &QThread::finished, this, [this, t, file = job.file, result] {
        threads_.removeOne(t);
        t->deleteLater();
        emit finished(file, result->ok(), result->output);
    });
    t->start();
}

LookAhead look_ahead(const QDate& today)
{
    const int d = today.day();
    if (d <= 28)
        return LookAhead{false, d, d + 3};
    return LookAhead{true, 0, 3};
}

namespace {

// The look-ahead's condition on `cust_med.day` with its bound values.
QString day_condition(const LookAhead& w, QVariantList& params)
{
    if (w.next_month) {
        params << w.to;
        return "day < ?";
    }
    params << w.from << w.to;
    return "day >= ? and day < ?";
}

}  // namespace

std::vector<ExpectedCustomer> expected_customers(Db& db, const QDate& today)
{
    QVariantList params;
    const QString cond = day_condition(look_ahead(today), params);
    std::vector<ExpectedCustomer> out;
    Recordset rs = db.open_query(
        "select r.code, r.name, r.phone from reg_cust r "
        "where r.code in (select reg_cust_code from cust_med where " +
            cond + ") order by upper(r.name), r.code",
        params);
    for (; !rs.eof(); rs.move_next())
        out.push_back({rs.text("name").toUpper(), rs.text("phone"), rs.integer("code")});
    return out;
}

std::vector<CustomerProduct> customer_products(Db& db, long long customer_code, const QDate& today)
{
    const QDate month_start(today.year(), today.month(), 1);
    std::vector<CustomerProduct> out;
    Recordset rs = db.open_query(
        "select coalesce(m.mname, '') as mname, cm.qty, "
        "       (select coalesce(sum(i.a_sqty), 0) from inventory i "
        "         where i.mcode = cm.mcode and i.exp_dt >= ?) as stock "
        "from cust_med cm left join medicines m on m.mcode = cm.mcode "
        "where cm.reg_cust_code = ? order by cm.code",
        {month_start, customer_code});
    for (; !rs.eof(); rs.move_next())
        out.push_back({rs.text("mname").toUpper(), rs.integer("qty"), rs.integer("stock")});
    return out;
}

std::vector<Shortage> regular_shortages(Db& db, const QDate& today)
{
    QVariantList params;
    const QString cond = day_condition(look_ahead(today), params);
    std::vector<Shortage> out;
    Recordset rs = db.open_query(
        "select m.mname, c.qty, c.stock from ("
        "  select e.mcode, e.qty, "
        "         (select coalesce(sum(i.a_sqty), 0) from inventory i where i.mcode = e.mcode) as stock "
        "  from (select mcode, sum(qty) as qty from cust_med where " +
            cond +
            " group by mcode) e) c "
            "join medicines m on m.mcode = c.mcode "
            "where c.qty > c.stock order by m.mname, c.mcode",
        params);
    for (; !rs.eof(); rs.move_next())
        out.push_back({rs.text("mname"), rs.integer("qty"), rs.integer("stock")});
    return out;
}

}  // namespace tarvo
