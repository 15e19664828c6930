// What the main window does besides showing screens: its Load steps, the
// commands that act by themselves, the automatic backup and the look-ahead
// of the regular customers expected in the next days. No widgets here.
#pragma once

#include "core/db.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QThread;

namespace tarvo {

class Db;
struct SharedState;

// ---- Load ----

// "TARVO Running For <company> Fin Yr From : <dd/MM/yy> To: <dd/MM/yy>.  Datafile name: <file> USER : <USER>"
QString main_window_caption(const SharedState& state);

struct ScriptFailure {
    QString file;    // "3r.txt"
    QString reason;  // "missing", "cannot be read" or the server's message
};

// Runs `<app_path>/8.3R/1r.txt` … `9r.txt` in order, each file's whole text
// as one statement on `db`. Every script is tried even after one has failed,
// so a broken script cannot keep the rest of the start-up from running.
std::vector<ScriptFailure> run_startup_scripts(Db& db, const QString& app_path);

// The scratch folder's name for a user: ASCII letters, digits and "-" stay,
// every other character (the underscore too, so that two names never meet)
// becomes "_" followed by its code in hex; no user name can then name a
// folder outside the scratch root, nor "." or "..".
QString scratch_folder_name(const QString& user_name);
// Creates `<root>/<scratch_folder_name(data_file)>/<scratch_folder_name(user)>`
// (and the folders above it), each readable by this system user alone
// (mode 700), so that the users of one name on two data files never share
// slot files and no other local user reads them. `data_file` names the data
// file with its server (see `scratch_data_file_key`). Returns the path, or
// an empty text when it cannot be made or a level belongs to someone else.
QString make_scratch_folder(const QString& root, const QString& data_file, const QString& user_name);
// The data file as the scratch folder tells it from others: server, port
// and data file name.
QString scratch_data_file_key(const QString& server, const QString& port, const QString& data_file);

// ---- Commands ----

// Clears the marks (`modify` of inventory, bills and daybok back to 0) that
// users with no session on the data file left on saved documents, each
// table and user in a transaction of its own; true when all succeeded. A
// user's marks go only while he has no session at that moment (his log-on
// waits for them, `core/user_sessions.h`); the marks of a user still
// connected stay, and so do drafts: they are their user's. A saved bill or
// entry under modification goes back as saved, the drafts beside it
// dropped. A user whose marks were freed is recorded so (`released_marks`),
// for his program should it still run. A server out of reach is its
// DbError, not a failure of the release.
//
// `engines`: the subsystems' releases of their tables (the stock-in's of
// `inventory`, the sale bills' of `bills`), which the program hands over;
// the vouchers' marks are the window's own.
struct MarksRelease {
    // The table whose `modify` names the holders.
    QString table;
    // Frees the marks of one holder on the table and drops his drafts of
    // saved documents there, in the release's transaction; the rows freed.
    std::function<int(Db&, int holder)> release;
};
// What a release did, for its user to read: the users whose marks it freed
// and those it left because they are logged on, each by name (the user's
// number where the data file has no name for it), in the order of their
// numbers.
struct ReleaseReport {
    QStringList released;
    QStringList left_logged_on;
};
bool release_locked_data(Db& db, const std::vector<MarksRelease>& engines, ReleaseReport* report = nullptr);
// The release's first question: what it will do.
inline const QString release_question =
    "THIS ACTION WILL RELEASE THE DATA LOCKED BY USERS WHO ARE NOT LOGGED ON (A BILL OR ENTRY LEFT UNDER "
    "MODIFICATION WHEN THEIR SOFTWARE CLOSED). DATA HELD BY A USER WHO IS LOGGED ON STAYS LOCKED.  PROCEED?";
// The words of the release's end: whose data it released and whose it left.
QString release_words(const ReleaseReport& report);

// Moves every batch at 4 % VAT with an inclusive MRP and a packing to 5 %
// and works out its unit rate before tax again (mrp_in / (1.05 × packing)),
// in one transaction; false when it failed (nothing changed then).
bool change_tax_4_to_5(Db& db);

// ---- Automatic backup ----

// Whether a backup starts at second `seconds` of the window's life with an
// interval of `interval_minutes`: at second 1 and then at every multiple of
// the interval in whole seconds. An interval of 0 (or below) means never; an
// interval that rounds to 0 seconds backs up at second 1 only.
bool backup_due(long long seconds, double interval_minutes);

// The backup file's name: the data file's name, the moment as
// "dd-MM-yyhh-mm-ss" and ".backup" (pharma12-03-1114-30-05.backup).
QString backup_file_name(const QString& datafile, const QDateTime& when);

struct BackupJob {
    QString file;      // full path of the dump
    QStringList args;  // pg_dump's arguments, its connection apart
    ConnParams to;     // its connection, built as the log-on's (run_pg_client)
    QString error;     // set when no dump can be made (the job must not run)
};

// The custom-format dump of `datafile` into `folder` as `role`. A folder of
// "-" or empty means no backup folder was set.
// pg_dump's arguments that leave out of the user's dump of the data file
// `db` is connected to what is not the program's (its stray tables, the
// shop's own schemas, which no user may enter); none when they cannot be
// read.
QStringList auto_backup_left_out(Db& db);
BackupJob make_backup_job(const QString& folder, const QString& datafile, const QString& host, int port,
                          const QString& role, const QString& password, const QDateTime& when);

// Runs dumps beside the user interface: each in a thread of its own that
// waits for the server's dump tool, the outcome reported by `finished` in
// the thread that owns the runner. The destructor waits for dumps still
// running, so a backup is never cut off half written.
class DumpRunner : public QObject {
    Q_OBJECT
public:
    explicit DumpRunner(QObject* parent = nullptr);
    ~DumpRunner() override;
    void start(const BackupJob& job);
    int running() const { return int(threads_.size()); }

signals:
    void finished(const QString& file, bool ok, const QString& output);

private:
    QList<QThread*> threads_;
};

// ---- Regular customers expected in the next days ----

// The days of the month looked ahead from `today`: from its day d up to, not
// including, d + 3 while d is 28 or less; from the 29th, the days below 3 of
// the next month.
struct LookAhead {
    bool next_month = false;  // true: day < to alone
    int from = 0;             // day >= from
    int to = 0;               // day < to
};
LookAhead look_ahead(const QDate& today);

struct ExpectedCustomer {
    QString name;  // in capitals
    QString phone;
    long long code = 0;
};
// The regular customers whose monthly day falls in the look-ahead; codes
// without a `reg_cust` row are left out.
std::vector<ExpectedCustomer> expected_customers(Db& db, const QDate& today);

struct CustomerProduct {
    QString name;  // in capitals
    long long qty = 0;
    long long stock = 0;  // units of batches expiring this month or later
};
// One regular customer's products with the stock in hand that has not
// expired before `today`'s month.
std::vector<CustomerProduct> customer_products(Db& db, long long customer_code, const QDate& today);

struct Shortage {
    QString product;
    long long qty = 0;    // what the expected customers take
    long long stock = 0;  // units in stock over all batches
};
// The products whose stock is below what the expected customers take.
std::vector<Shortage> regular_shortages(Db& db, const QDate& today);

}  // namespace tarvo
