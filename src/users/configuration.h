// The automatic backup's settings in `cust_options`: the folder the dumps
// go to and the minutes between them. The main window's timer reads the
// shared copies (`opt_auto_back`, `opt_back_int`) at every tick.
#pragma once

#include "core/db.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tarvo {
struct SharedState;
}

namespace tarvo::users {

namespace configuration_text {
inline const QString invalid_interval = "INVALID BACKUP INTERVAL.";
inline const QString unusable_folder = "PATH FOR AUTO BACKUP NOT FOUND OR NOT WRITABLE.";
inline const QString title_invalid_data = "TARVO : INVALID DATA";
}  // namespace configuration_text

struct BackupSettings {
    QString auto_back = "-";  // "-" for no folder
    double back_int = 0;      // minutes; 0 turns the automatic backup off
};

// The interval list's choices, in minutes.
const QStringList& backup_interval_choices();
// The list position of a stored interval, -1 when it is not a choice.
int backup_interval_position(double back_int);

// What SAVE stores for the typed folder and the chosen interval: no folder
// (or "-", the row's word for none) turns the backup off; a dump into a
// folder named "-" every minute would help nobody.
// Nothing when a folder is given without an interval.
std::optional<BackupSettings> backup_settings_from(const QString& folder, int interval_position);

// Can this workstation write backups into `folder`? It exists, is a folder,
// and a file can be made in it (tried, since rights alone do not tell).
bool backup_folder_usable(const QString& folder);

// The stored settings; nothing when the data file has no options row.
std::optional<BackupSettings> read_backup_settings(Db& db);

// Writes the two columns (adding the options row when there is none) and
// the shared copies the main window's timer reads. Throws DbError; the
// shared copies change only when the row was written.
void save_backup_settings(SharedState& state, const BackupSettings& s);

}  // namespace tarvo::users
