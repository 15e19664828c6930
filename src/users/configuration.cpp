/*
 * Turns a typed folder and a picked list position into backup settings, probes the folder, and
 * moves the settings between the options row and the shared state. Positions and minutes convert
 * both ways through one list of choices. The folder probe stands apart, so settings can be built
 * for a folder that cannot be written.
 */
#include "configuration.h"

#include "core/shared_state.h"
#include "users/options.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace tarvo::users {

const QStringList& backup_interval_choices()
{
    static const QStringList choices = {"1", "10", "20", "30", "60", "90", "120"};
    return choices;
}

int backup_interval_position(double back_int)
{
    const QStringList& c = backup_interval_choices();
    // Compared as numbers: a stored 30 matches "30" at position 3, while 0, the off value, matches
    // no choice and gives -1.
    for (int i = 0; i < c.size(); ++i)
        if (c[i].toDouble() == back_int)
            return i;
    return -1;
}

std::optional<BackupSettings> backup_settings_from(const QString& folder, int interval_position)
{
    BackupSettings s;
    const QString f = folder.trimmed();
    // "-" is how the row says "no folder".
    if (f.isEmpty() || f == "-")
        return s;
    const QStringList& c = backup_interval_choices();
    if (interval_position < 0 || interval_position >= c.size())
        return std::nullopt;
    s.auto_back = f;
    s.back_int = c[interval_position].toDouble();
    return s;
}

bool backup_folder_usable(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    // The temporary file deletes itself when it goes out of scope, so the probe leaves nothing in
    // the folder.
    QTemporaryFile probe(QDir(folder).filePath("tarvo_backup_probe_XXXXXX"));
    return probe.open();
}

std::optional<BackupSettings> read_backup_settings(Db& db)
{
    const auto rows = db.rows("select auto_back, back_int from cust_options limit 1");
    if (rows.empty())
        return std::nullopt;
    BackupSettings s;
    s.auto_back = rows[0].value("auto_back").toString();
    s.back_int = rows[0].value("back_int").toDouble();
    return s;
}

void save_backup_settings(SharedState& state, const BackupSettings& s)
{
    const TxOutcome tx = run_in_transaction(state.conn, retry_limit_bill_edit, [&](Db& t) {
        // A row's ctid changes when the row is updated, so it is taken inside the transaction that
        // uses it.
        const QVariant row = take_options_row(t);
        t.run_sql("update cust_options set auto_back = ?, back_int = ? where ctid = ?::tid",
                  {s.auto_back, s.back_int, row});
    });
    if (!tx.ok)
        throw DbError(tx.sqlstate, tx.message);
    state.opt_auto_back = s.auto_back;
    state.opt_back_int = s.back_int;
}

}  // namespace tarvo::users
