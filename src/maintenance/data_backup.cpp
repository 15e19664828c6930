#include "data_backup.h"

#include "core/datafile.h"
#include "core/settings.h"
#include "startup/datafile_list.h"
#include "startup/user_roles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <algorithm>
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

bool reads_verifiers(const ConnParams& who, const QString& datafile)
{
    try {
        ConnParams p = who;
        p.database = datafile;
        Db db = Db::open(p);
        return db
            .scalar("select pg_catalog.to_regclass('public.user_verifiers') is not null and "
                    "pg_catalog.has_table_privilege('public.user_verifiers', 'SELECT')")
            .toBool();
    } catch (const DbError&) {
        return false;
    }
}

QStringList excluded_from_users_dumps()
{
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
    // The dump goes to a file of its own beside the backup (not named
    // ".backup", so no list offers it half written) and takes the backup's
    // name only when it succeeded: a failed dump leaves an earlier backup of
    // that name as it was.
    const QFileInfo target(file);
    QTemporaryFile part(target.absolutePath() + "/." + target.fileName() + ".XXXXXX.part");
    if (!part.open()) {
        r.output = "The backup cannot be written in " + target.absolutePath() + ": " + part.errorString();
        return r;
    }
    part.close();
    // The temporary file is its owner's alone, and so is the backup it
    // becomes: it holds the firm's books, and a dump made by the server's
    // superuser the users' verifiers.
    QStringList args{"-f", part.fileName(), "-F",     "c",     "--use-set-session-authorization",
                     "-w", "-h",            who.host, "-p",    QString::number(who.port),
                     "-U", who.user,        "-d",     datafile};
    if (!reads_verifiers(who, datafile))
        args << excluded_from_users_dumps();
    r = run_pg_tool("pg_dump", args, false, who.password);
    if (!r.ok())
        return r;
    // rename(2) replaces the old file in one step.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(part.fileName()).toStdString(), QFile::encodeName(file).toStdString(),
                            error);
    if (error) {
        r.exit_code = -1;
        r.output += "\nThe backup could not take the name " + file + ": " + QString::fromStdString(error.message());
        return r;
    }
    part.setAutoRemove(false);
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

QString filter_restore_name_key(const QString& typed)
{
    QString out;
    for (QChar c : typed)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out += c;
    return out;
}

QString dumped_database(const ServerAccess& access, const QString& file)
{
    const ToolResult listed = run_pg_tool("pg_restore", {"-l", file}, false, access.program_password);
    static const QRegularExpression dbname("^;\\s+Dbname:\\s+(\\S+)\\s*$", QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = dbname.match(listed.output);
    return listed.ok() && m.hasMatch() ? m.captured(1) : QString();
}

void take_verifiers_of_source(const ServerAccess& access, Db& restored, const QString& file)
{
    const auto without = restored.rows(
        "select u.userid from public.users u where u.userid > 0 "
        "and not exists (select 1 from public.user_verifiers v where v.userid = u.userid)");
    if (without.empty())
        return;
    const QString source = dumped_database(access, file);
    if (!is_safe_identifier(source))
        return;
    int taken = 0;
    for (const QVariantMap& u : without) {
        const int userid = u.value("userid").toInt();
        const QVariant verifier =
            restored.scalar("select a.rolpassword from pg_catalog.pg_authid a where a.rolname = ?",
                            {data_file_role_name("user" + QString::number(userid), source)});
        if (verifier.isValid() && !verifier.isNull()) {
            restored.run_sql("insert into public.user_verifiers (userid, verifier) values (?, ?) "
                             "on conflict (userid) do nothing",
                             {userid, verifier});
            ++taken;
        }
    }
    if (taken)
        sync_user_roles(restored);
}

RestoreResult restore_data_file(const ServerAccess& access, const QString& name, const QString& file)
{
    RestoreResult r;
    if (!is_listed_database_name(name) || filter_restore_name_key(name) != name) {
        r.outcome = RestoreOutcome::bad_name;
        return r;
    }
    Db maintenance;
    try {
        maintenance = Db::open(access.as_program(access.maintenance_db));
        if (maintenance.scalar("select 1 from pg_database where datname = ?", {name}).isValid()) {
            r.outcome = RestoreOutcome::exists;
            return r;
        }
        maintenance.run_sql("create database " + quote_identifier(name));
    } catch (const DbError& e) {
        r.detail = e.message();
        return r;
    }

    auto drop_new = [&] {
        try {
            maintenance.run_sql("drop database if exists " + quote_identifier(name) + " with (force)");
        } catch (const DbError&) {
        }
    };

    // One transaction: a damaged file leaves nothing half restored. Owners
    // and rights recorded in the file are not taken over (they name roles
    // of the data file it was made from, or of another server). The file
    // may come from anywhere: it is written by a role made for this restore
    // alone, which may do nothing but act as the new data file's owner, so
    // nothing in it runs as the server's superuser. The data file is then
    // made the program's own, its users' roles made from the verifiers its
    // rows keep.
    const QString owner = data_file_role_name("owner", name);
    const QString restorer = "tarvo_restore_" + Settings::random_secret().toLower().left(12);
    const QString secret = Settings::random_secret();
    // What the restoring role made as itself (a file's statement that left
    // the owner's role) and its rights go with it.
    auto drop_restorer = [&] {
        try {
            Db db = Db::open(access.as_program(name));
            db.run_sql("drop owned by " + restorer + " cascade");
        } catch (const DbError&) {
        }
        try {
            maintenance.run_sql("revoke create on database " + quote_identifier(name) + " from " +
                                quote_data_file_role(owner));
        } catch (const DbError&) {
        }
        try {
            maintenance.run_sql("drop role if exists " + restorer);
        } catch (const DbError&) {
        }
    };
    try {
        make_data_file_roles(maintenance, name);
        maintenance.run_sql("create role " + restorer + " login noinherit password '" + secret + "'");
        maintenance.run_sql("grant " + quote_data_file_role(owner) + " to " + restorer);
        maintenance.run_sql("revoke all on database " + quote_identifier(name) + " from public");
        maintenance.run_sql("grant connect on database " + quote_identifier(name) + " to " + restorer);
        maintenance.run_sql("grant create on database " + quote_identifier(name) + " to " +
                            quote_data_file_role(owner));
        Db db = Db::open(access.as_program(name));
        db.run_sql("grant usage, create on schema public to " + quote_data_file_role(owner));
    } catch (const DbError& e) {
        r.detail = e.message();
        drop_restorer();
        drop_new();
        return r;
    }
    const QStringList args{"-h", access.host, "-p", QString::number(access.port), "-U", restorer, "-w",
                           "--role=" + owner, "-d", name, "-O", "-x", "--single-transaction", file};
    r.tool = run_pg_tool("pg_restore", args, false, secret);
    drop_restorer();
    if (!r.tool.ok()) {
        drop_new();
        return r;
    }
    try {
        Db db = Db::open(access.as_program(name));
        // The file's own copies of the role functions are replaced by ours.
        adopt_as_superuser(db, true);
        take_verifiers_of_source(access, db, file);
    } catch (const DbError& e) {
        r.detail = e.message();
        drop_new();
        return r;
    }
    r.outcome = RestoreOutcome::restored;
    return r;
}

}  // namespace tarvo
