#include "data_backup.h"

#include "core/datafile.h"
#include "core/kept_summaries.h"
#include "core/program_log.h"
#include "core/settings.h"
#include "core/work_tables.h"
#include "startup/datafile_list.h"
#include "startup/user_roles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>
#include <filesystem>
#include <optional>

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
            .scalar(
                "select pg_catalog.to_regclass('public.user_verifiers') is not null and "
                "pg_catalog.has_table_privilege('public.user_verifiers', 'SELECT')")
            .toBool();
    } catch (const DbError& passed) {
        log_passed_over("a backup's look-up", passed);
        return false;
    }
}

QStringList excluded_from_users_dumps()
{
    // What only the data file's owner reads: the verifiers, and what the
    // data file records of its own schema (a restore keeps its own).
    return {"--exclude-table=public.user_verifiers", "--exclude-table=public.tarvo_schema"};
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
    // superuser the users' verifiers. Large objects are left out: the
    // program keeps none, any role may make one, and one its maker alone
    // may read would stop every other role's dump.
    QStringList args{"-f",
                     part.fileName(),
                     "-F",
                     "c",
                     "--no-blobs",
                     "--use-set-session-authorization",
                     "-w",
                     "-h",
                     who.host,
                     "-p",
                     QString::number(who.port),
                     "-U",
                     who.user,
                     "-d",
                     datafile};
    if (!reads_verifiers(who, datafile))
        args << excluded_from_users_dumps();
    r = run_pg_tool("pg_dump", args, false, who.password);
    if (!r.ok())
        return r;
    // rename(2) replaces the old file in one step.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(part.fileName()).toStdString(),
                            QFile::encodeName(file).toStdString(), error);
    if (error) {
        r.exit_code = -1;
        r.output +=
            "\nThe backup could not take the name " + file + ": " + QString::fromStdString(error.message());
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

namespace {

QString dumped_database(const QString& file)
{
    // A list reads the file alone: the tool is given no password.
    const ToolResult listed = run_pg_tool("pg_restore", {"-l", file}, false, {});
    static const QRegularExpression dbname(
        "^;\\s+dbname:\\s+(\\S+)\\s*$",
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = dbname.match(listed.output);
    return listed.ok() && m.hasMatch() ? m.captured(1) : QString();
}

// The users the restored file keeps no verifier for take the verifiers of
// their roles of the data file the backup was made from, when those roles
// are on this server: the server's superuser reads them from the catalog,
// the owner writes them.
void take_verifiers_of_source(const ServerAccess& access, Db& owner, const QString& file)
{
    const auto without = owner.rows(
        "select u.userid from public.users u where u.userid > 0 "
        "and not exists (select 1 from public.user_verifiers v where v.userid = u.userid)");
    if (without.empty())
        return;
    const QString source = dumped_database(file);
    if (!is_safe_identifier(source))
        return;
    Db catalog = Db::open(access.as_program(access.maintenance_db));
    for (const QVariantMap& u : without) {
        const int userid = u.value("userid").toInt();
        const QVariant verifier =
            catalog.scalar("select a.rolpassword from pg_catalog.pg_authid a where a.rolname = ?",
                           {data_file_role_name("user" + QString::number(userid), source)});
        if (verifier.isValid() && !verifier.isNull() && is_verifier(verifier.toString()))
            owner.run_sql(
                "insert into public.user_verifiers (userid, verifier) values (?, ?) "
                "on conflict (userid) do nothing",
                {userid, verifier});
    }
}

// The backup's entries to restore: the rows of the program's own tables and
// the values of its sequences, nothing else of the file. The summaries the
// data file keeps are written anew from the rows, and what the data file
// records of its own schema stays the program's.
QStringList rows_to_restore(const ToolResult& listed, const QSet<QString>& tables,
                            const QSet<QString>& sequences)
{
    static const QRegularExpression entry("^\\d+; \\d+ \\d+ (TABLE DATA|SEQUENCE SET) public (\\S+) ");
    QStringList chosen;
    for (const QString& line : listed.output.split('\n')) {
        const QRegularExpressionMatch m = entry.match(line);
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(2);
        if (m.captured(1) == "TABLE DATA" ? tables.contains(name) : sequences.contains(name))
            chosen << line;
    }
    return chosen;
}

// The tables whose rows the backup holds, as "schema.table".
QStringList tables_with_rows(const ToolResult& listed)
{
    static const QRegularExpression entry("^\\d+; \\d+ \\d+ TABLE DATA (\\S+) (\\S+) ");
    QStringList out;
    for (const QString& line : listed.output.split('\n')) {
        const QRegularExpressionMatch m = entry.match(line);
        if (m.hasMatch())
            out << m.captured(1) + "." + m.captured(2);
    }
    return out;
}

// The server's restore tool stopped reading the file itself (rather than
// the server refusing a statement): the file is damaged.
bool file_unreadable(const ToolResult& tool)
{
    if (tool.ok() || tool.output.contains("ERROR:"))
        return false;
    static const QRegularExpression damage(
        "out of memory|could not uncompress|unexpected end of file|could not read|corrupt|"
        "did not find magic string|unsupported version|invalid|unrecognized|could not find block|"
        "bad dumpId|not a valid archive|input file does not appear|input file is too short",
        QRegularExpression::CaseInsensitiveOption);
    return damage.match(tool.output).hasMatch();
}

QString damaged_text(const QString& file)
{
    return "THE BACKUP FILE " + QFileInfo(file).fileName() +
           " IS DAMAGED: IT CANNOT BE READ WHOLE. NOTHING RESTORED. RESTORE AN EARLIER BACKUP.";
}

// Does the backup carry, for the entries of `list`, nothing but their
// rows: each table's rows after its plain "COPY … FROM stdin;", each
// sequence's value in its plain "SELECT pg_catalog.setval(…);"? A file made
// by hand may carry any statement beside an entry's rows; such a file is
// refused before any of it runs. The tool writes what a restore would run,
// without running it, and that is read line by line: everything before the
// first entry is the tool's own, inside an entry only the entry's
// statement, its rows and the tool's own lines may stand.
bool backup_holds_only_rows(const QString& file, const QString& list)
{
    QTemporaryFile script(QDir::tempPath() + "/tarvo_restore_XXXXXX.sql");
    if (!script.open())
        return false;
    script.close();
    const ToolResult written =
        run_pg_tool("pg_restore", {"--data-only", "-L", list, "-f", script.fileName(), file}, false, {});
    if (!written.ok() || !script.open())
        return false;
    static const QRegularExpression entry_head(R"(^-- (Data for )?Name: )");
    static const QRegularExpression copy(
        R"(^COPY public\.[a-z_][a-z0-9_]* \(("(?:[^"]|"")*"|[a-z_][a-z0-9_$]*)(, ("(?:[^"]|"")*"|[a-z_][a-z0-9_$]*))*\) FROM stdin;$)");
    static const QRegularExpression setval(
        R"(^SELECT pg_catalog\.setval\('public\.[a-z_][a-z0-9_]*', -?[0-9]+, (true|false)\);$)");
    static const QRegularExpression tool_line(
        R"(^(--.*|SET (search_path|default_tablespace|default_table_access_method) = [^;]*;|\\(un)?restrict [A-Za-z0-9]+|)$)");
    bool in_entries = false;
    bool in_rows = false;
    while (!script.atEnd()) {
        QByteArray bytes = script.readLine();
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        if (in_rows) {
            if (bytes == "\\.")
                in_rows = false;
            continue;
        }
        const QString line = QString::fromUtf8(bytes);
        if (entry_head.match(line).hasMatch())
            in_entries = true;
        if (!in_entries)
            continue;
        if (copy.match(line).hasMatch()) {
            in_rows = true;
            continue;
        }
        if (!setval.match(line).hasMatch() && !tool_line.match(line).hasMatch())
            return false;
    }
    return !in_rows;
}

}  // namespace

RestoreResult restore_data_file(const ServerAccess& access, const QString& name, const QString& named_file,
                                const std::function<QString()>& ask_super_password)
{
    RestoreResult r;
    const QString& shown = named_file;  // what messages name
    if (!is_listed_database_name(name) || filter_restore_name_key(name) != name) {
        r.outcome = RestoreOutcome::bad_name;
        return r;
    }
    const DataFileServer server = access.data_file_server();
    // The restore's log-on is in use from here to the end (whatever is
    // dropped on the way): a start elsewhere leaves it and the data file it
    // fills, also while the tool is still to connect.
    std::optional<LogOnInUse> in_use;
    Db maintenance;
    try {
        in_use.emplace(server, "restore", name);
        maintenance = Db::open(access.as_program(access.maintenance_db));
        if (maintenance.scalar("select 1 from pg_catalog.pg_database where datname = ?", {name}).isValid()) {
            r.outcome = RestoreOutcome::exists;
            return r;
        }
    } catch (const DbError& e) {
        r.detail = e.message();
        return r;
    }
    // A restore refused leaves nothing of the data file it began: neither
    // the database nor its roles (its owner's log-on among them).
    auto drop_new = [&] {
        try {
            maintenance.run_sql("drop database if exists " + quote_identifier(name) + " with (force)");
        } catch (const DbError& e) {
            log_passed_over("dropping a refused restore's data file", e);
        }
        drop_row_writer(server, name);
        try {
            drop_data_file_roles(maintenance, name);
        } catch (const DbError& e) {
            log_passed_over("dropping a refused restore's roles", e);
        }
    };

    // The file is read once, into a copy of the restore's own that nobody
    // else may write: what is checked below is what is restored, whatever
    // happens to the file meanwhile (a file swapped after its check).
    QTemporaryDir own(QDir::tempPath() + "/tarvo_restore_XXXXXX");
    const QString file = own.filePath("restored.backup");
    if (!own.isValid() || !QFile::copy(named_file, file)) {
        r.detail = damaged_text(shown);
        return r;
    }
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);

    // The schema is the program's own, built from its files as a new data
    // file is, and emptied; the backup gives only rows, written past the
    // triggers as they stand in the file. A backup file carries a statement
    // for each entry (a table's rows come after a "COPY", a sequence's value
    // is a "SELECT setval"), and one made by hand may carry any statement
    // there: they run as a role that may write those rows and nothing else
    // (make_row_writer), so nothing of the file's is planted in the data
    // file, nor runs as its owner or anybody else.
    const ToolResult listed = run_pg_tool("pg_restore", {"-l", file}, false, {});
    if (!listed.ok()) {
        r.tool = listed;
        if (file_unreadable(listed))
            r.detail = damaged_text(shown);
        return r;
    }
    // The whole file read once, by the tool alone (its statements written
    // nowhere): a file the tool cannot read whole is damaged, and nothing is
    // made for it.
    const ToolResult read_whole = run_pg_tool("pg_restore", {"-f", "/dev/null", file}, false, {});
    if (!read_whole.ok()) {
        r.tool = read_whole;
        r.detail = damaged_text(shown);
        return r;
    }
    // A data file's backup holds its firm and its users: any other (of
    // another database, of the server's own) is no data file.
    const QStringList with_rows = tables_with_rows(listed);
    if (!with_rows.contains("public.super") || !with_rows.contains("public.users")) {
        r.detail = "THE BACKUP HOLDS NO DATA FILE: NO FIRM AND NO USERS ARE IN IT (A BACKUP OF ANOTHER "
                   "DATABASE?). NOTHING RESTORED.";
        return r;
    }
    QSet<QString> tables;
    QSet<QString> sequences;
    try {
        create_data_file(server, name, DataFileInfo{}, [&](Db& o) {
            QStringList all;
            QSet<QString> known;
            for (const QVariantMap& t :
                 o.rows("select c.relname::text as name, c.relkind::text as kind from pg_catalog.pg_class c "
                        "where c.relnamespace = 'public'::pg_catalog.regnamespace and c.relkind in ('r', "
                        "'S')")) {
                const QString n = t.value("name").toString();
                if (t.value("kind").toString() == "S") {
                    sequences.insert(n);
                } else {
                    known.insert("public." + n);
                    if (n != "tarvo_schema" && !is_kept_summary(n)) {
                        tables.insert(n);
                        all << "public." + quote_identifier(n);
                    }
                }
            }
            // The rows of a table this version does not know would be left
            // out without a word (a newer version's backup): refused. The
            // reports' work tables are scratch, whatever an older data file
            // kept of them.
            for (const QString& w : work_table_names()) known.insert("public." + w);
            QStringList unknown;
            for (const QString& t : with_rows)
                if (!known.contains(t))
                    unknown << t.mid(t.startsWith("public.") ? 7 : 0);
            if (!unknown.isEmpty())
                throw DbError("0A000", "THE BACKUP HOLDS TABLES THIS VERSION OF THE PROGRAM DOES NOT KNOW: " +
                                           unknown.join(", ") +
                                           ". IT MAY BE A NEWER VERSION'S BACKUP: RESTORE IT WITH THAT "
                                           "VERSION. NOTHING RESTORED.");
            o.run_sql("truncate " + all.join(", "));
        });
    } catch (const DbError& e) {
        r.detail = e.message();
        return r;
    }
    QTemporaryFile list(QDir::tempPath() + "/tarvo_restore_XXXXXX.list");
    if (!list.open()) {
        r.detail = "The restore's list cannot be written: " + list.errorString();
        drop_new();
        return r;
    }
    list.write(rows_to_restore(listed, tables, sequences).join('\n').toUtf8() + "\n");
    list.close();
    if (!backup_holds_only_rows(file, list.fileName())) {
        r.detail = "The backup holds statements of its own beside its rows.";
        drop_new();
        return r;
    }
    const ConnParams owner = server.owner(name);
    ConnParams writer;
    try {
        writer = make_row_writer(server, name, QStringList(tables.begin(), tables.end()),
                                 QStringList(sequences.begin(), sequences.end()));
    } catch (const DbError& e) {
        r.detail = e.message();
        drop_new();
        return r;
    }
    const QStringList args{"-h",
                           access.host,
                           "-p",
                           QString::number(access.port),
                           "-U",
                           writer.user,
                           "-w",
                           "-d",
                           "dbname=" + name + " options='-c session_replication_role=replica'",
                           "--data-only",
                           "-L",
                           list.fileName(),
                           "--single-transaction",
                           file};
    r.tool = run_pg_tool("pg_restore", args, false, writer.password);
    if (!r.tool.ok()) {
        if (file_unreadable(r.tool))
            r.detail = damaged_text(shown);
        drop_new();
        return r;
    }
    try {
        // The only thing of its own the row writer could leave is a large
        // object: a backup whose statements made one is none of the
        // program's.
        {
            Db o = Db::open(owner);
            if (o.scalar("select count(*) from pg_catalog.pg_largeobject_metadata").toInt() > 0)
                throw DbError("42501", "The backup holds statements of its own beside its rows.");
            if (!o.scalar("select exists (select 1 from public.super) and exists (select 1 from public.users)")
                     .toBool())
                throw DbError("02000", "THE BACKUP HOLDS NO DATA FILE: NO FIRM OR NO USERS ARE IN IT. "
                                       "NOTHING RESTORED.");
        }
        drop_row_writer(server, name);
        Securing how;
        how.reinstall = true;
        {
            Db o = Db::open(owner);
            take_verifiers_of_source(access, o, file);
            // A backup of an earlier version kept the rates of the bulk
            // rate change without saying so.
            o.run_sql(
                "update public.super set ori_tax_kept = 1 where coalesce(ori_tax_kept, 0) = 0 "
                "and exists (select 1 from public.inventory i where i.ori_tax is not null)");
            // A super user without a password is given one by whoever
            // restored the file, now: nobody else may give him one first.
            const bool unclaimed = o.scalar(
                                        "select exists (select 1 from public.users u where u.userid = 1) "
                                        "and not exists (select 1 from public.user_verifiers v "
                                        "                where v.userid = 1) "
                                        "and not exists (select 1 from public.users u where u.userid = 1 "
                                        "                and public.tarvo_is_verifier(u.password))")
                                       .toBool();
            if (unclaimed && ask_super_password) {
                const QString typed = ask_super_password();
                if (!typed.isEmpty())
                    how.super_verifier = make_verifier(normalized_password(typed));
            }
        }
        make_data_file_own(access, name, how);
        Db o = Db::open(owner);
        QStringList refills;
        for (const KeptSummary& k : kept_summaries) refills << QString("public.%1()").arg(k.refill);
        o.scalar("select " + refills.join(", "));
        // A backup of an earlier version holds no values of the row keys'
        // sequences: they go on past its rows.
        raise_row_keys(o);
    } catch (const DbError& e) {
        r.detail = e.message();
        drop_new();
        return r;
    }
    r.outcome = RestoreOutcome::restored;
    return r;
}

RestoreResult bring_in_earlier_data_file(const ServerAccess& access, const QString& database, const QString& name,
                                         const std::function<QString()>& ask_super_password)
{
    RestoreResult r;
    if (!is_listed_database_name(name) || filter_restore_name_key(name) != name) {
        r.outcome = RestoreOutcome::bad_name;
        return r;
    }
    try {
        Db maintenance = Db::open(access.as_program(access.maintenance_db));
        if (maintenance.scalar("select 1 from pg_catalog.pg_database where datname = ?", {name}).isValid()) {
            r.outcome = RestoreOutcome::exists;
            return r;
        }
    } catch (const DbError& e) {
        r.detail = e.message();
        return r;
    }
    if (!data_files_out_of_sight(access, {database}).contains(database)) {
        r.detail = "THE DATABASE " + database + " HOLDS NO DATA FILE OF AN EARLIER VERSION. NOTHING BROUGHT IN.";
        return r;
    }
    // The dump is the bringing in's alone: in a folder only this program's
    // user may enter, gone with it.
    QTemporaryDir folder(QDir::tempPath() + "/tarvo_bring_in_XXXXXX");
    if (!folder.isValid()) {
        r.detail = "The database's rows cannot be written down: " + folder.errorString();
        return r;
    }
    const QString file = folder.filePath(database + ".backup");
    const DataFileServer server = access.data_file_server();
    {
        // The reader is in use from before it is made until it is dropped.
        std::optional<LogOnInUse> in_use;
        try {
            in_use.emplace(server, "reader", database);
            const ConnParams reader = make_reader(server, database);
            r.tool = make_backup(reader, database, file);
        } catch (const DbError& e) {
            r.detail = e.message();
        }
        if (in_use)
            drop_reader(server, database);  // not another bringing in's
    }
    if (!r.tool.ok()) {
        if (r.detail.isEmpty())
            r.detail = "THE DATABASE " + database + " COULD NOT BE READ WHOLE. NOTHING BROUGHT IN.";
        return r;
    }
    r = restore_data_file(access, name, file, ask_super_password);
    if (r.outcome == RestoreOutcome::restored) {
        try {
            mark_brought_in(access, database, name);
        } catch (const DbError& e) {
            log_passed_over("marking a database brought in", e);
        }
    }
    return r;
}

}  // namespace tarvo
