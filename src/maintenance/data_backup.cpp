#include "data_backup.h"

#include "core/datafile.h"
#include "core/dbserver.h"
#include "core/program_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <filesystem>

namespace tarvo {

QString proposed_backup_name(const QString& datafile, const QDateTime& now)
{
    return datafile + now.toString("yyyy-MM-dd hh-mm-ss");
}

QString auto_backup_file_name(const QString& datafile, const QDateTime& now)
{
    return datafile + now.toString("dd-MM-yyhh-mm-ss") + ".backup";
}

bool enough_space_for_backup(qint64 free_bytes)
{
    return double(free_bytes) / 1024.0 / 1024.0 / 1024.0 >= 0.01;
}

qint64 free_space_of(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return -1;
    const QStorageInfo s(folder);
    if (!s.isValid() || !s.isReady())
        return -1;
    return s.bytesAvailable();
}

QString backup_file_path(const QString& folder, const QString& name)
{
    if (name.trimmed().isEmpty() || name.contains('/') || name.contains(QChar(0)) || name == "." ||
        name == "..")
        return {};
    return QDir(folder).absoluteFilePath(name + ".backup");
}

namespace {

// What a dump of the data file needs to know of it first, read as the
// dumper: whether the dumper reads the users' verifiers, and the tables of
// the data file that are not the program's (anybody's table of his own).
struct DumpLook {
    bool reads_verifiers = false;
    QStringList strays;   // of `public`, by name
    QStringList schemas;  // of the shop's own (shop_schema_names)
    QStringList named;    // both, as the listing names them
};

DumpLook look_before_dump(const ConnParams& who, const QString& datafile)
{
    DumpLook look;
    try {
        ConnParams p = who;
        p.database = datafile;
        Db db = Db::open(p);
        look.reads_verifiers =
            db.scalar(
                  "select pg_catalog.to_regclass('public.user_verifiers') is not null and "
                  "pg_catalog.has_table_privilege('public.user_verifiers', 'SELECT')")
                .toBool();
        const QStringList strays = stray_table_names(db);
        const QStringList schemas = shop_schema_names(db);
        const QStringList named = tables_not_the_programs(db);
        // Only a data file's (its firm and its users there) are told apart.
        if (db.scalar("select pg_catalog.to_regclass('public.super') is not null and "
                      "pg_catalog.to_regclass('public.users') is not null")
                .toBool()) {
            look.strays = strays;
            look.schemas = schemas;
            look.named = named;
        }
    } catch (const DbError& passed) {
        log_passed_over("a backup's look-up", passed);
    }
    return look;
}

// A folder any other user of the computer may write in, without the sticky
// bit that keeps each user's files his own: another user could put his own
// file or link in the backup's place.
bool others_may_replace_in(const QString& folder)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return false;
    return (st.st_mode & (S_IWOTH | S_IWGRP)) != 0 && (st.st_mode & S_ISVTX) == 0;
}

}  // namespace

bool reads_verifiers(const ConnParams& who, const QString& datafile)
{
    return look_before_dump(who, datafile).reads_verifiers;
}

QStringList excluded_from_users_dumps()
{
    // What only the data file's owner reads: the verifiers. What the data
    // file records of its own schema (`tarvo_schema`) every user reads, and
    // every backup carries it: its step is where every version of the
    // program reads which version made the backup, and refuses a newer
    // one's.
    return {"--exclude-table=public.user_verifiers"};
}

ToolResult make_backup(const ConnParams& who, const QString& datafile, const QString& file)
{
    ToolResult r;
    if (!is_safe_identifier(datafile)) {
        r.output = "Not an acceptable data file name: " + datafile;
        return r;
    }
    if (file.isEmpty()) {
        r.output = "No backup file named.";
        return r;
    }
    const QFileInfo target(file);
    if (others_may_replace_in(target.absolutePath())) {
        r.output = "THE FOLDER " + target.absolutePath() +
                   " MAY BE WRITTEN BY OTHER USERS OF THIS COMPUTER, WHO COULD PUT THEIR OWN FILE IN THE "
                   "BACKUP'S PLACE. NO BACKUP MADE. CHOOSE A FOLDER OF YOUR OWN.";
        return r;
    }
    // The dump is written into a folder of its own beside the backup, which
    // only this program's user may enter (nobody else can put a file or a
    // link in its way), and takes the backup's name only when it succeeded:
    // a failed dump leaves an earlier backup of that name as it was.
    QTemporaryDir own(target.absolutePath() + "/." + target.fileName() + ".XXXXXX");
    if (!own.isValid()) {
        r.output = "The backup cannot be written in " + target.absolutePath() + ": " + own.errorString();
        return r;
    }
    // Made here, empty, its owner's alone, before the dump tool writes it.
    const QString part = own.filePath("part");
    const int made = ::open(QFile::encodeName(part).constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW, 0600);
    if (made < 0) {
        r.output = "The backup cannot be written in " + target.absolutePath() + ": " + QString::fromLocal8Bit(std::strerror(errno));
        return r;
    }
    ::close(made);
    // The backup is its owner's alone: it holds the firm's books, and a
    // dump made by the server's superuser the users' verifiers. Large
    // objects are left out: the program keeps none, any role may make one,
    // and one its maker alone may read would stop every other role's dump.
    QStringList args{"-f", part, "-F", "c", "--no-blobs", "--use-set-session-authorization"};
    const DumpLook look = look_before_dump(who, datafile);
    if (!look.reads_verifiers)
        args << excluded_from_users_dumps();
    // A table that is not the program's is left out: the backup holds what
    // its restore takes.
    args << dump_arguments_leaving_out(look.strays, look.schemas);
    ConnParams to = who;
    to.database = datafile;
    r = run_pg_client("pg_dump", to, args);
    if (!r.ok())
        return r;
    // rename(2) replaces the old file (or whatever stood in its place) in
    // one step.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(file).toStdString(), error);
    if (error) {
        r.exit_code = -1;
        r.output +=
            "\nThe backup could not take the name " + file + ": " + QString::fromStdString(error.message());
        return r;
    }
    if (!look.named.isEmpty())
        r.output += "\nLEFT OUT OF THE BACKUP, NOT BEING TABLES OF THE PROGRAM: " + look.named.join(", ") + ".";
    return r;
}

std::vector<BackupFile> list_backup_files(const QString& folder)
{
    std::vector<BackupFile> out;
    const QFileInfoList files =
        QDir(folder).entryInfoList(QStringList{"*.backup"}, QDir::Files | QDir::Readable, QDir::NoSort);
    for (const QFileInfo& f : files) out.push_back({f.fileName(), f.lastModified(), f.size()});
    std::stable_sort(out.begin(), out.end(),
                     [](const BackupFile& a, const BackupFile& b) { return a.modified > b.modified; });
    return out;
}

QString backup_size_text(qint64 bytes)
{
    return QString::number(double(bytes) / 1024.0, 'f', 4);
}

}  // namespace tarvo
