// Backup and restore of a data file: custom-format dumps of the server's
// dump tool, named after the data file and the time, and their restore into
// a new data file. The tools run from argument lists and are waited for;
// their output and exit status go back to the screen.
#pragma once

#include "core/dbserver.h"
#include "startup/server_place.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace tarvo {

// The name the backup screen proposes: the data file and the time as
// "yyyy-MM-dd hh-mm-ss" (shop0910 at 18:05:09 on 31 March 2010 gives
// "shop09102010-03-31 18-05-09"); the screen adds ".backup".
QString proposed_backup_name(const QString& datafile, const QDateTime& now);
// The automatic backup's file name: the data file, the time as
// "dd-MM-yyhh-mm-ss" and ".backup".
QString auto_backup_file_name(const QString& datafile, const QDateTime& now);

// Below 0.01 GB free (0.01 × 1024³ bytes) a backup is not started.
bool enough_space_for_backup(qint64 free_bytes);
// Free bytes of the disk holding `folder`; -1 when the folder cannot be used.
qint64 free_space_of(const QString& folder);

// `<folder>/<name>.backup`, or an empty text when the name is empty or
// would lead out of the folder.
QString backup_file_path(const QString& folder, const QString& name);

// Dumps `datafile` into `file` in the custom archive format, connecting
// with `who`. The dump is written beside `file` and renamed over it only
// when it succeeded: a failed dump leaves no file of its own behind, so the
// restore list never offers a broken one, and an earlier backup of the same
// name stays as it was.
// The file is readable by its owner alone. A dump made as a user of the
// data file holds no verifiers (no user reads them): its restore takes
// them from the roles of the data file it was made from when they are on
// this server; otherwise the users have no passwords, the super user gives
// himself one at his first log-on and the others theirs.
ToolResult make_backup(const ConnParams& who, const QString& datafile, const QString& file);
// May `who` read the users' verifiers of `datafile` (the server's superuser)?
bool reads_verifiers(const ConnParams& who, const QString& datafile);
// What a dump made as a user of the data file leaves out (pg_dump's arguments).
QStringList excluded_from_users_dumps();

struct BackupFile {
    QString name;
    QDateTime modified;
    qint64 size = 0;
};
// The ".backup" files of `folder`, newest first.
std::vector<BackupFile> list_backup_files(const QString& folder);
// Size in kilobytes with four decimals: 2048 bytes give "2.0000".
QString backup_size_text(qint64 bytes);

// The restore screen's name box takes only digits and lower-case letters.
QString filter_restore_name_key(const QString& typed);

enum class RestoreOutcome { restored, bad_name, exists, failed };

struct RestoreResult {
    RestoreOutcome outcome = RestoreOutcome::failed;
    ToolResult tool;  // the restore tool's run, when it ran
    QString detail;   // the server's words on a failure outside the tool
    // What a restore left out of the backup, not being the program's: its
    // tables ("loyalty_points") and the columns of its tables ("bills.note").
    QStringList left_out;
};

// A table of many rows is loaded by a restore in two shares side by side,
// each on a session of its own reading the table's rows whole from the
// backup and sending every other block of `block_rows` of them: a table
// whose rows take more than `bytes` of the backup. Tests set them lower.
struct RestoreShares {
    qint64 bytes = qint64(16) << 20;
    int block_rows = 1024;
};
extern RestoreShares restore_shares;

// Restores `file` into a new data file `name` on the workstation that holds
// the server. A name that is already a database of the server is refused
// (never restored into), as is a name the data-file list would not show. The
// data file is made as a new one is, from the program's own schema, and
// emptied; the file gives nothing but the rows of the program's tables and
// the values of its sequences, written by the new data file's owner (no
// other role runs anything of the file's) past the triggers. Then the data
// file is made the program's own with its server-side code installed anew
// (whatever the file's rows brought besides goes), its kept summaries
// written from its rows, and its users get roles of their own with the
// passwords the file keeps (or the roles of the data file it came from
// keep). A super user left without a password gets the one
// `ask_super_password` returns (an empty text: none yet). A failed restore
// leaves no database behind (one whose server was lost meanwhile is dropped
// at its next start). `status` is told what the restore does next, as
// a status line shows it ("CREATING DATABASE", "RESTORING INVENTORY").
RestoreResult restore_data_file(const ServerAccess& access, const QString& name, const QString& file,
                                const std::function<QString()>& ask_super_password = {},
                                const std::function<void(const QString&)>& status = {});

// Brings the data file of an earlier version that the database `database`
// holds (one data_files_out_of_sight names: no owner, no listing) in as the
// new data file `name`, by the program's own road: its rows dumped as a
// backup is, by a log-on that only reads (make_reader: the server's
// superuser never enters a database others could write), then that dump
// restored as restore_data_file restores a backup file (the same refusals,
// the same asking of a super user's password). The dump is deleted; the old
// database stays as it was, marked brought in (mark_brought_in), so the
// start names it no more while `name` is there. A name the restore would
// refuse is refused before anything is read.
// A folder of a restore's (or a bringing in's) own in the temp folder,
// which only this program's user may enter, for its private copy of the
// backup: held by a lock on a file in it for as long as the object lives,
// and removed with the object. A program killed meanwhile leaves the
// folder, and its lock goes with the program.
class RestoreCopyFolder {
public:
    // `kind` names the folder: "tarvo_restore", "tarvo_bring_in".
    explicit RestoreCopyFolder(const QString& kind);
    ~RestoreCopyFolder();
    RestoreCopyFolder(const RestoreCopyFolder&) = delete;
    RestoreCopyFolder& operator=(const RestoreCopyFolder&) = delete;
    bool is_valid() const;
    QString path() const;
    QString file_path(const QString& name) const;
    QString error_text() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// Removes from the temp folder (`folder`, the program's temp folder when
// empty) the folders of restores and bringings in that no live program
// holds: what a restore killed with its program left. A folder without its
// lock file (a program killed as it made one, or an earlier version's) is
// removed once it is an hour old; so is an earlier version's loose list of
// a restore. Returns how many were removed.
int remove_left_over_restore_copies(const QString& folder = {});

RestoreResult bring_in_earlier_data_file(const ServerAccess& access, const QString& database, const QString& name,
                                         const std::function<QString()>& ask_super_password = {});

}  // namespace tarvo
