// The restore of a backup into a new data file, and the bringing in of an
// earlier version's database by the same road. The backup itself is made
// in data_backup.cpp.
#include "data_backup.h"

#include "core/copy_in.h"
#include "core/datafile.h"
#include "core/dbserver.h"
#include "core/schema_upgrade.h"
#include "core/kept_summaries.h"
#include "core/program_log.h"
#include "core/settings.h"
#include "core/work_tables.h"
#include "startup/datafile_list.h"
#include "startup/user_roles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

namespace tarvo {

namespace {

// The file in a restore's folder whose lock says a live program holds it.
const char held_file_name[] = "held";

// The folder's lock, taken without waiting: -1 when a live program holds
// it (or the file is not there or not a plain file of this user's).
int take_folder_lock(const QString& folder, int flags)
{
    const int fd = ::open(QFile::encodeName(folder + "/" + held_file_name).constData(),
                          flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

struct RestoreCopyFolder::Parts {
    explicit Parts(const QString& kind) : dir(QDir::tempPath() + "/" + kind + "_XXXXXX") {}
    QTemporaryDir dir;
    int held = -1;
};

RestoreShares restore_shares;

RestoreCopyFolder::RestoreCopyFolder(const QString& kind) : parts_(std::make_unique<Parts>(kind))
{
    if (parts_->dir.isValid())
        parts_->held = take_folder_lock(parts_->dir.path(), O_CREAT | O_EXCL | O_RDWR);
}

RestoreCopyFolder::~RestoreCopyFolder()
{
    // The folder goes first, then its lock: a start never finds it free
    // while it stands for this program.
    parts_->dir.remove();
    if (parts_->held >= 0)
        ::close(parts_->held);
}

bool RestoreCopyFolder::is_valid() const
{
    return parts_->dir.isValid() && parts_->held >= 0;
}
QString RestoreCopyFolder::path() const
{
    return parts_->dir.path();
}
QString RestoreCopyFolder::file_path(const QString& name) const
{
    return parts_->dir.filePath(name);
}
QString RestoreCopyFolder::error_text() const
{
    return parts_->dir.isValid() ? QString::fromLocal8Bit(std::strerror(errno)) : parts_->dir.errorString();
}

int remove_left_over_restore_copies(const QString& folder)
{
    const QDir temp(folder.isEmpty() ? QDir::tempPath() : folder);
    const QDateTime hour_ago = QDateTime::currentDateTime().addSecs(-3600);
    int removed = 0;
    for (const QFileInfo& f :
         temp.entryInfoList({"tarvo_restore_*", "tarvo_bring_in_*"},
                            QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // This user's own alone, never a link another put there.
        if (f.isSymLink() || f.ownerId() != ::getuid())
            continue;
        if (f.isFile()) {
            // An earlier version's list of a restore, beside its folder.
            if (f.fileName().endsWith(".list") && f.lastModified() < hour_ago && QFile::remove(f.filePath()))
                ++removed;
            continue;
        }
        const QString path = f.absoluteFilePath();
        if (!QFileInfo::exists(path + "/" + held_file_name)) {
            if (f.lastModified() < hour_ago && QDir(path).removeRecursively())
                ++removed;
            continue;
        }
        const int lock = take_folder_lock(path, O_RDONLY);
        if (lock < 0)
            continue;  // a live restore's
        if (QDir(path).removeRecursively())
            ++removed;
        ::close(lock);
    }
    return removed;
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

// What a backup's table of contents (the restore tool's list of it) holds:
// its entries of rows and sequence values in the program's schema, and the
// marks of the structure steps the data file it was made from had taken.
struct BackupContents {
    struct Entry {
        qint64 id = 0;  // the entry's number in the backup
        QString line;   // the list's line, which the tool takes back to restore that entry alone
        QString kind;  // "TABLE DATA" or "SEQUENCE SET"
        QString name;
    };
    std::vector<Entry> entries;
    QSet<QString> tables;       // "schema.table" of each TABLE entry
    QStringList rows_of;        // "schema.table" of each TABLE DATA entry
    QSet<QString> objects;      // "KIND name" of each entry in public
    QString database_comment;   // the list's line of the database's comment (the data file's listing)
};

BackupContents read_contents(const QString& listing)
{
    static const QRegularExpression entry(R"(^(\d+); \d+ \d+ (.+?) (\S+) (\S+) (\S+)\s*$)");
    static const QRegularExpression database_comment(R"(^\d+; 0 0 COMMENT - DATABASE \S+ \S+\s*$)");
    BackupContents c;
    for (const QString& line : listing.split('\n')) {
        if (line.startsWith(';'))
            continue;
        if (database_comment.match(line).hasMatch()) {
            c.database_comment = line;
            continue;
        }
        const QRegularExpressionMatch m = entry.match(line);
        if (!m.hasMatch())
            continue;
        const QString kind = m.captured(2);
        const QString schema = m.captured(3);
        const QString name = m.captured(4);
        if (kind == "TABLE")
            c.tables.insert(schema + "." + name);
        if (kind == "TABLE DATA")
            c.rows_of << schema + "." + name;
        if (schema != "public")
            continue;
        c.objects.insert(kind + " " + name);
        if (kind == "TABLE DATA" || kind == "SEQUENCE SET")
            c.entries.push_back({m.captured(1).toLongLong(), line, kind, name});
    }
    return c;
}

// The structure step of the data file a backup was made from, when the
// backup carries neither its `tarvo_schema` (a dump by a user of an earlier
// version, who did not read it) nor a listing that names it (an earlier
// version's): the last
// step whose mark the backup holds. A step that leaves no
// mark of its own is counted taken when a later one's is there.
int step_by_marks(const BackupContents& c)
{
    static const struct {
        int step;
        const char* object;
    } marks[] = {
        {3, "TABLE released_marks"},          {4, "SEQUENCE bills_code_seq"},
        {6, "TABLE bill_patients"},           {7, "INDEX inventory_opening_day"},
        {8, "INDEX bills_day_units"},         {9, "INDEX bills_saved_patient"},
        {13, "INDEX daybok_recact_day"},      {14, "INDEX bills_drafts"},
        {16, "TABLE commit_marks"},
    };
    int step = 0;
    for (const auto& m : marks)
        if (c.objects.contains(QString::fromLatin1(m.object)))
            step = std::max(step, m.step);
    return step;
}

// The restore tool run on the backup without a server, writing to its
// standard output what a restore of the entries of `list` would send (with
// `options`: the entries' rows alone unless told otherwise):
// `each_line` gets every line (without its end), the rows of a table among
// them; false stops the reading.
struct ToolReading {
    bool finished = false;  // the tool read the file whole and ended well
    QString errors;         // what it said on its error output
};

ToolReading read_with_tool(const QString& file, const QString& list,
                           const std::function<bool(const char*, qsizetype)>& each_line,
                           const QStringList& options = {"--data-only"})
{
    ToolReading out;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    env.remove("PGPASSWORD");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(pg_bin_dir() + "/pg_restore", options + QStringList{"-L", list, "-f", "-", file});
    if (!p.waitForStarted(30000)) {
        out.errors = "cannot start pg_restore";
        return out;
    }
    QByteArray buffer;
    bool stopped = false;
    // Hands every whole line of what came to `each_line`; false once it stopped.
    auto take = [&] {
        buffer += p.readAllStandardOutput();
        qsizetype at = 0;
        for (;;) {
            const char* start = buffer.constData() + at;
            const void* nl = std::memchr(start, '\n', size_t(buffer.size() - at));
            if (!nl)
                break;
            const qsizetype length = static_cast<const char*>(nl) - start;
            if (!each_line(start, length)) {
                stopped = true;
                break;
            }
            at += length + 1;
        }
        buffer.remove(0, at);
        return !stopped;
    };
    while (p.state() != QProcess::NotRunning || p.bytesAvailable() > 0) {
        if (p.bytesAvailable() == 0 && !p.waitForReadyRead(600000) && p.state() != QProcess::NotRunning &&
            p.bytesAvailable() == 0) {
            out.errors = "pg_restore gave nothing for ten minutes";
            stopped = true;
            break;
        }
        if (!take())
            break;
    }
    if (!stopped) {
        p.waitForFinished(600000);
        take();
    }
    if (!stopped && !buffer.isEmpty() && !each_line(buffer.constData(), buffer.size()))
        stopped = true;
    if (stopped) {
        p.kill();
        p.waitForFinished(30000);
        out.errors += QString::fromLocal8Bit(p.readAllStandardError());
        return out;
    }
    out.errors += QString::fromLocal8Bit(p.readAllStandardError());
    out.finished = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return out;
}

QString damaged_text(const QString& file)
{
    return "THE BACKUP FILE " + QFileInfo(file).fileName() +
           " IS DAMAGED: IT CANNOT BE READ WHOLE. NOTHING RESTORED. RESTORE AN EARLIER BACKUP.";
}

// The words for a file the restore tool could not list: a file that is
// no backup at all, a plain text of statements, or a damaged backup.
QString unlisted_text(const QString& file, const ToolResult& listed)
{
    const QString name = QFileInfo(file).fileName();
    if (listed.output.contains("text format dump", Qt::CaseInsensitive))
        return "THE FILE " + name +
               " IS A DATABASE WRITTEN OUT AS STATEMENTS, NOT A BACKUP MADE BY THIS PROGRAM. A RESTORE TAKES "
               "ONLY THE PROGRAM'S OWN BACKUPS. NOTHING RESTORED.";
    QFile f(file);
    QByteArray head;
    if (f.open(QIODevice::ReadOnly))
        head = f.read(5);
    if (head != "PGDMP")
        return "THE FILE " + name + " IS NOT A BACKUP OF A DATA FILE. NOTHING RESTORED.";
    return damaged_text(file);
}

// A column name of a backup, whatever it holds, quoted for a statement's text.
QString quoted_column(QString name)
{
    return '"' + name.replace('"', "\"\"") + '"';
}

const char own_statements_text[] = "The backup holds statements of its own beside its rows.";

// A backup's column names, as the restore tool writes them in a COPY.
QStringList copy_columns(const QString& list)
{
    static const QRegularExpression column(R"re((?:"((?:[^"]|"")*)"|([a-z_][a-z0-9_$]*))(?:, |$))re");
    QStringList out;
    qsizetype at = 0;
    while (at < list.size()) {
        const QRegularExpressionMatch m = column.match(list, at, QRegularExpression::NormalMatch,
                                                       QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            return {};
        out << (m.captured(0).startsWith('"') ? m.captured(1).replace("\"\"", "\"") : m.captured(2));
        at = m.capturedEnd(0);
    }
    return out;
}

// What the reading of a backup's rows found besides them.
struct RowsRead {
    QStringList left_out_columns;  // "table.column" the program's tables do not have
};

// Reads the rows of the entries of `list` from the backup and writes them
// with statements of the program's own on the owner's connection `o`, in its
// transaction: each table's COPY is written anew from the program's table
// and the backup's column names (a column the table does not have takes its
// rows' values into a column of its own, dropped after), each sequence's
// value set by a bound call. The text the tool writes before the entries
// (its settings, the backup's search path, encoding and the like) and every
// entry's statement are the file's: nothing of them runs. A text there that
// is not the tool's own plain form refuses the file. `tables` names the
// tables whose rows are taken (a TABLE DATA entry of any other is refused),
// `sequences` the sequences; `columns_of` holds the columns of the program's
// tables. `status` is told of each table as its rows begin, `began` once
// the server took its COPY (a share's also before it waits to add a column
// of the backup's own: it is told twice then); the reading stops, refused,
// where `stop` is set. Of a table's rows, every row is read, and only the
// blocks of `restore_shares.block_rows` whose number gives `share` over
// `shares` are checked and sent.
RowsRead write_rows(Db& o, const QString& file, const QString& list, const QSet<QString>& tables,
                    const QSet<QString>& sequences, QHash<QString, QSet<QString>> columns_of,
                    const std::function<void(const QString&)>& status, const std::function<void()>& began,
                    const std::atomic<bool>& stop, int share = 0, int shares = 1)
{
    static const QRegularExpression entry_head(R"(^-- (Data for )?Name: )");
    static const QRegularExpression copy_head(R"(^COPY public\.([a-z_][a-z0-9_]*) \((.*)\) FROM stdin;$)");
    static const QRegularExpression setval(
        R"(^SELECT pg_catalog\.setval\('public\.([a-z_][a-z0-9_]*)', (-?[0-9]{1,19}), (true|false)\);$)");
    // The tool's own lines before the entries and between them.
    static const QRegularExpression tool_line(
        R"(^(--.*|SET (statement_timeout|lock_timeout|idle_in_transaction_session_timeout|)"
        R"(standard_conforming_strings|check_function_bodies|xmloption|client_min_messages|row_security|)"
        R"(default_tablespace|default_table_access_method) = [A-Za-z0-9_']*;|)"
        R"(SET client_encoding = 'UTF8';|SELECT pg_catalog\.set_config\('search_path', '', false\);|)"
        R"(SET search_path = ''?;|\\(un)?restrict [A-Za-z0-9]+|)$)");
    RowsRead read;
    std::optional<CopyIn> copying;
    QStringList dropped_after;  // "table"."column" of columns made for a backup's own
    QString refused;
    QByteArray pending;  // rows read, not yet sent
    qint64 rows_read = 0;  // of the table being copied
    qint64 rows_sent = 0;  // of them
    const qint64 block_rows = std::max(1, restore_shares.block_rows);
    QSet<QString> copied;  // the tables whose rows came
    bool damaged = false;
    auto flush = [&] {
        if (!pending.isEmpty() && copying)
            copying->put(pending.constData(), pending.size());
        pending.clear();
    };
    const ToolReading tool = read_with_tool(file, list, [&](const char* data, qsizetype size) {
        if (stop.load(std::memory_order_relaxed))
            return false;
        if (copying) {
            if (size == 2 && data[0] == '\\' && data[1] == '.') {
                flush();
                // The server took every row read, or the file is damaged.
                if (copying->end() != rows_sent)
                    damaged = true;
                copying.reset();
                return !damaged;
            }
            // The other share's blocks are its to check and send.
            if ((rows_read++ / block_rows) % shares != share)
                return true;
            // A backslash and a dot that no backslash escapes end a COPY's
            // rows where they stand: the server would take the rows before
            // them and drop the rest without a word. The tool writes a dot
            // of the data plain, so only a damaged or crafted file has one.
            for (const char* at = data; (at = static_cast<const char*>(std::memchr(at, '\\', size_t(data + size - at))));
                 at += 2)
                if (at + 1 < data + size && at[1] == '.') {
                    damaged = true;
                    return false;
                }
            ++rows_sent;
            pending.append(data, size);
            pending.append('\n');
            if (pending.size() >= (1 << 20))
                flush();
            return true;
        }
        const QString line = QString::fromUtf8(data, size);
        if (entry_head.match(line).hasMatch() || tool_line.match(line).hasMatch())
            return true;
        if (const QRegularExpressionMatch m = copy_head.match(line); m.hasMatch()) {
            const QString table = m.captured(1);
            const QStringList columns = copy_columns(m.captured(2));
            if (!tables.contains(table) || columns.isEmpty()) {
                refused = own_statements_text;
                return false;
            }
            // Each table's rows come once.
            if (copied.contains(table)) {
                damaged = true;
                return false;
            }
            copied.insert(table);
            rows_read = rows_sent = 0;
            if (status)
                status("RESTORING " + table.toUpper());
            QStringList quoted;
            for (const QString& c : columns) {
                if (!columns_of.value(table).contains(c)) {
                    // Kept as text while the rows come in, dropped after.
                    // The table's other share waits for this one's commit,
                    // whose column is gone by then, however long its rows:
                    // other tables are begun meanwhile.
                    if (shares > 1) {
                        if (began)
                            began();
                        o.run_sql("set local lock_timeout = 0");
                    }
                    o.run_sql("alter table public." + quote_identifier(table) + " add column " +
                              quoted_column(c) + " text");
                    columns_of[table].insert(c);
                    dropped_after << "public." + quote_identifier(table) + " drop column " + quoted_column(c);
                    read.left_out_columns << table + "." + c;
                }
                quoted << quoted_column(c);
            }
            copying.emplace(o, "COPY public." + quote_identifier(table) + " (" + quoted.join(", ") +
                                   ") FROM STDIN");
            if (began)
                began();
            return true;
        }
        if (const QRegularExpressionMatch m = setval.match(line); m.hasMatch()) {
            if (!sequences.contains(m.captured(1))) {
                refused = own_statements_text;
                return false;
            }
            o.scalar("select pg_catalog.setval(?::pg_catalog.regclass, ?::bigint, ?::boolean)",
                     {"public." + quote_identifier(m.captured(1)), m.captured(2), m.captured(3) == "true"});
            return true;
        }
        refused = own_statements_text;
        return false;
    });
    if (!refused.isEmpty())
        throw DbError("42501", refused);
    if (damaged)
        throw DbError("XX001", "the backup's rows are not whole");
    if (copying || !tool.finished)
        throw DbError("XX001", "the backup could not be read whole: " + tool.errors.trimmed());
    for (const QString& d : dropped_after) o.run_sql("alter table " + d);
    return read;
}

// The backup's tarvo_schema step, read alone from its rows; none when the
// backup does not carry them.
std::optional<int> backup_step(const QString& file, const BackupContents& c)
{
    // Beside the restore's copy, in its own folder.
    QTemporaryFile list(QFileInfo(file).absolutePath() + "/step_XXXXXX.list");
    std::optional<int> step;
    for (const BackupContents::Entry& e : c.entries)
        if (e.kind == "TABLE DATA" && e.name == "tarvo_schema" && list.open()) {
            list.write(e.line.toUtf8() + "\n");
            list.close();
        }
    if (list.fileName().isEmpty())
        return step;
    static const QRegularExpression copy_head(R"(^COPY public\.tarvo_schema \((.*)\) FROM stdin;$)");
    std::optional<int> column;
    read_with_tool(file, list.fileName(), [&](const char* data, qsizetype size) {
        const QString line = QString::fromUtf8(data, size);
        if (column) {
            if (line != "\\.") {
                const QStringList fields = line.split('\t');
                bool ok = false;
                const int v = *column < fields.size() ? fields[*column].toInt(&ok) : 0;
                if (ok)
                    step = v;
            }
            return false;
        }
        if (const QRegularExpressionMatch m = copy_head.match(line); m.hasMatch()) {
            const QStringList columns = copy_columns(m.captured(1));
            if (!columns.contains("step"))
                return false;
            column = int(columns.indexOf("step"));
        }
        return true;
    });
    return step;
}

// The structure step the backup's database comment names: the data
// file's listing (sql/code/210_owner_writes.sql), which every securing
// writes with the step it recorded and which a dump by any log-on carries
// (the users' dumps of earlier versions left `tarvo_schema` out). None when the backup holds
// no listing, or one without a step (the listing of a data file whose
// upgrade stopped).
std::optional<int> listed_step(const QString& file, const BackupContents& c)
{
    std::optional<int> step;
    if (c.database_comment.isEmpty())
        return step;
    QTemporaryFile list(QFileInfo(file).absolutePath() + "/listing_XXXXXX.list");
    if (!list.open())
        return step;
    list.write(c.database_comment.toUtf8() + "\n");
    list.close();
    // The tool writes the comment as the statement that would make it, its
    // text one literal of standard strings: quotes doubled, nothing else
    // escaped.
    static const QRegularExpression comment(R"(^COMMENT ON DATABASE \S+ IS '((?:[^']|'')*)';$)");
    read_with_tool(
        file, list.fileName(),
        [&](const char* data, qsizetype size) {
            const QRegularExpressionMatch m = comment.match(QString::fromUtf8(data, size));
            if (!m.hasMatch())
                return true;
            const QJsonObject listing =
                QJsonDocument::fromJson(m.captured(1).replace("''", "'").toUtf8()).object();
            const QJsonValue v = listing.value("step");
            if (listing.value("tarvo").toInt() == 1 && v.isDouble() && v.toDouble() == double(v.toInt()) &&
                v.toInt() >= 0)
                step = v.toInt();
            return false;
        },
        {"--create"});
    return step;
}

// What of the program's tables a COPY would keep up row by row, dropped
// before the rows go in and made once after them, each by one sort: the
// keys (`keys`, statements that make them again, each in the transaction
// that writes its table's rows) and the indexes no key stands on
// (`indexes`, built once the rows are committed).
struct DroppedIndex {
    QString table;
    QString definition;
};

struct Dropped {
    std::vector<DroppedIndex> keys;
    std::vector<DroppedIndex> indexes;
};

Dropped drop_keys_and_indexes(Db& o)
{
    Dropped dropped;
    for (const QVariantMap& i :
         o.rows("select pg_catalog.pg_get_indexdef(i.indexrelid) as def, t.relname::text as t, "
                "pg_catalog.quote_ident(x.relname) as name from pg_catalog.pg_index i "
                "join pg_catalog.pg_class x on x.oid = i.indexrelid "
                "join pg_catalog.pg_class t on t.oid = i.indrelid "
                "where t.relnamespace = 'public'::pg_catalog.regnamespace and t.relkind = 'r' "
                "and not exists (select 1 from pg_catalog.pg_constraint k where k.conindid = i.indexrelid)")) {
        dropped.indexes.push_back({i.value("t").toString(), i.value("def").toString()});
        o.run_sql("drop index public." + i.value("name").toString());
    }
    for (const QVariantMap& k :
         o.rows("select pg_catalog.quote_ident(t.relname) as t, t.relname::text as table_name, "
                "pg_catalog.quote_ident(k.conname) as name, "
                "pg_catalog.pg_get_constraintdef(k.oid) as def from pg_catalog.pg_constraint k "
                "join pg_catalog.pg_class t on t.oid = k.conrelid "
                "where t.relnamespace = 'public'::pg_catalog.regnamespace and t.relkind = 'r' "
                "and k.contype in ('p', 'u') order by t.relname, k.conname")) {
        const QString table = "alter table public." + k.value("t").toString();
        dropped.keys.push_back({k.value("table_name").toString(), table + " add constraint " +
                                                                      k.value("name").toString() + " " +
                                                                      k.value("def").toString()});
        o.run_sql(table + " drop constraint " + k.value("name").toString());
    }
    return dropped;
}

// The sessions of the owner's log-on that a restore's last work runs on
// side by side: the rows' COPYs, the index builds and the kept summaries'
// checks take each a core of the server, and a table's index builds share
// what the system caches of it.
constexpr int restore_sessions = 4;

// Whether the table of contents of a backup in the server tool's own
// format ends where its data begins: at the end of the file, or at a block
// of the rows of an entry it lists. A header whose count of entries was
// changed lists fewer than the file holds, and the tool's list alone looks
// whole (a backup of another database, say). Empty where the file is of a
// format version this reading does not know. `sizes` gets the bytes of
// each entry's rows in the file by its number, where the file says where
// they are.
std::optional<bool> contents_end_at_the_rows(const QString& file, QHash<qint64, qint64>& sizes)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bool ok = true;
    const auto bytes = [&](qint64 n) {
        const QByteArray b = f.read(n);
        ok = ok && b.size() == n;
        return b;
    };
    const QByteArray head = bytes(11);
    if (!ok || !head.startsWith("PGDMP"))
        return false;
    const int major = quint8(head[5]), minor = quint8(head[6]);
    const int int_size = quint8(head[8]), offset_size = quint8(head[9]);
    if (major != 1 || minor < 12 || minor > 15 || int_size < 1 || int_size > 8 || offset_size < 1 ||
        offset_size > 8 || head[10] != 1)
        return std::nullopt;
    const auto read_int = [&]() -> qint64 {
        const QByteArray b = bytes(1 + int_size);
        if (!ok)
            return 0;
        quint64 v = 0;
        for (int i = int_size; i >= 1; --i) v = (v << 8) | quint8(b[i]);
        const qint64 n = qint64(v & 0x7fffffffffffffffULL);
        return b[0] ? -n : n;
    };
    const auto skip_text = [&]() {
        const qint64 length = read_int();
        if (length < 0)
            return false;  // none
        ok = ok && length <= f.size() - f.pos() && f.seek(f.pos() + length);
        return true;
    };
    if (minor >= 15)
        bytes(1);  // the compression's kind
    else
        read_int();  // its level
    for (int i = 0; i < 7; ++i) read_int();  // when it was made
    for (int i = 0; i < 3; ++i) skip_text();  // the database, the server's and the tool's versions
    const qint64 entries = read_int();
    if (!ok || entries < 0 || entries > f.size())
        return false;
    QSet<qint64> ids;
    std::vector<std::pair<qint64, qint64>> at;  // where each entry's rows begin, and its number
    for (qint64 e = 0; e < entries && ok; ++e) {
        const qint64 id = read_int();
        ids.insert(id);
        read_int();  // whether it has rows
        for (int i = 0; i < 4; ++i) skip_text();  // catalog ids, its name, its kind
        read_int();  // its section
        // Its statements, schema, table space, table kind (from 1.14 on),
        // owner and the like.
        for (int i = minor >= 14 ? 8 : 7; i > 0; --i) skip_text();
        while (ok && skip_text()) {
        }  // what it depends on
        // Where its rows are, when the file says so.
        const QByteArray where = bytes(1 + offset_size);
        if (ok && where[0] == 2) {
            quint64 offset = 0;
            for (int i = offset_size; i >= 1; --i) offset = (offset << 8) | quint8(where[i]);
            if (offset < quint64(f.size()))
                at.push_back({qint64(offset), id});
        }
    }
    if (!ok)
        return false;
    std::sort(at.begin(), at.end());
    for (size_t i = 0; i < at.size(); ++i)
        sizes.insert(at[i].second, (i + 1 < at.size() ? at[i + 1].first : f.size()) - at[i].first);
    if (f.atEnd())
        return true;
    const QByteArray block = bytes(1);
    if (!ok || (block[0] != 1 && block[0] != 3))
        return false;
    const qint64 first = read_int();
    return ok && ids.contains(first);
}

// The file read once, into a copy of the restore's own in `own` that nobody
// else may write: what is checked is what is restored, whatever happens to
// the file meanwhile (a file swapped after its check). Then its contents
// and the structure step it was made at. Empty words when it may be
// restored; else why not.
struct BackupRead {
    QString file;  // the restore's own copy
    BackupContents contents;
    QHash<qint64, qint64> sizes;  // the bytes of each entry's rows, by its number, where the file says
    int step = 0;
};

QString read_backup(const QString& named_file, const RestoreCopyFolder& own, BackupRead& read)
{
    const QString& shown = named_file;  // what messages name
    read.file = own.file_path("restored.backup");
    if (!own.is_valid() || !QFile::copy(named_file, read.file))
        return damaged_text(shown);
    QFile::setPermissions(read.file, QFile::ReadOwner | QFile::WriteOwner);

    // Listed as a restore that makes the database would take it: the
    // database's comment among the entries.
    const ToolResult listed = run_pg_tool("pg_restore", {"-l", "--create", read.file}, false, {});
    if (!listed.ok())
        return unlisted_text(shown, listed);
    // A list cut short by a damaged header is no list of another database.
    if (contents_end_at_the_rows(read.file, read.sizes) == false)
        return damaged_text(shown);
    read.contents = read_contents(listed.output);
    // A data file's backup holds its firm and its users: one of another
    // database holds neither; a backup whose list holds those tables
    // without their rows is damaged.
    if (!read.contents.tables.contains("public.super") && !read.contents.tables.contains("public.users"))
        return "THE BACKUP HOLDS NO DATA FILE: NO FIRM AND NO USERS ARE IN IT (A BACKUP OF ANOTHER "
               "DATABASE?). NOTHING RESTORED.";
    if (!read.contents.rows_of.contains("public.super") || !read.contents.rows_of.contains("public.users"))
        return damaged_text(shown);
    // The version of the program the backup was made by: a newer one's is
    // refused, an older one's brought up by the steps of an upgrade.
    std::optional<int> carried = backup_step(read.file, read.contents);
    if (!carried)
        carried = listed_step(read.file, read.contents);
    read.step = carried ? *carried : step_by_marks(read.contents);
    if (read.step > latest_structure_step())
        return QString("THE BACKUP WAS MADE BY A NEWER VERSION OF THE PROGRAM (STRUCTURE %1; THIS VERSION "
                       "KNOWS UP TO %2). RESTORE IT WITH THAT VERSION. NOTHING RESTORED.")
            .arg(read.step)
            .arg(latest_structure_step());
    return {};
}

// What the restore takes of a backup: the rows of the program's own tables
// and the values of its sequences, as its schema makes them. The reports'
// work tables are scratch; what the data file records of its own schema
// stays the program's; the kept summaries are taken from a backup of this
// version's structure (and checked once committed), written anew from the
// rows for an older one.
struct RestorePlan {
    QSet<QString> sequences;
    std::vector<BackupContents::Entry> entries;  // the entries taken
    QStringList left_out;    // tables of the backup not the program's
    QSet<QString> summaries_taken;
};

RestorePlan plan_restore(const BackupRead& read)
{
    QSet<QString> known;
    for (const QString& t : program_table_names()) known.insert(t);
    QSet<QString> work;
    for (const QString& w : work_table_names()) work.insert(w);
    RestorePlan plan;
    for (const BackupContents::Entry& e : read.contents.entries) {
        if (e.kind == "SEQUENCE SET") {
            plan.sequences.insert(e.name);
            plan.entries.push_back(e);
            continue;
        }
        if (work.contains(e.name) || e.name == "tarvo_schema")
            continue;
        if (!known.contains(e.name)) {
            plan.left_out << e.name;
            continue;
        }
        if (is_kept_summary(e.name)) {
            if (read.step != latest_structure_step())
                continue;
            plan.summaries_taken.insert(e.name);
        }
        plan.entries.push_back(e);
    }
    for (const QString& t : read.contents.rows_of)
        if (!t.startsWith("public."))
            plan.left_out << t;
    return plan;
}

// The words a reading of the backup that failed is thrown with, turned into
// the damaged backup's words by the restore.
const char reading_failed[] = "reading failed";

// The backup's rows as the restore loads them: each table's entries (a
// table's rows come once, whatever entries they are in) or the values of
// the sequences, with the restore tool's list of them (a file in the
// restore's folder) and the bytes of their rows in the backup.
struct LoadPart {
    QString table;  // none: the sequences
    QString list;
    qint64 size = 0;
    RowsRead read;
    int share = 0;   // which of the table's shares of rows (write_rows)
    int shares = 1;  // more than one: its keys are made once all are in
};

// The parts of the entries `plan` takes, in the backup's order, their lists
// written into `own`. Empty words when they are written; else why not.
QString plan_parts(const BackupRead& read, const RestorePlan& plan, const RestoreCopyFolder& own,
                   std::vector<LoadPart>& parts)
{
    QHash<QString, size_t> part_of;
    QStringList lines;
    for (const BackupContents::Entry& e : plan.entries) {
        const QString table = e.kind == "TABLE DATA" ? e.name : QString();
        auto at = part_of.find(table);
        if (at == part_of.end()) {
            at = part_of.insert(table, parts.size());
            parts.push_back({table, {}, 0, {}, 0, 1});
            lines << QString();
        }
        parts[*at].size += read.sizes.value(e.id);
        lines[qsizetype(*at)] += e.line + "\n";
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        QFile list(own.file_path(QString("rows_%1.list").arg(i)));
        if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            list.write(lines[qsizetype(i)].toUtf8()) != lines[qsizetype(i)].toUtf8().size())
            return "The restore's list cannot be written: " + list.errorString();
        parts[i].list = list.fileName();
    }
    // A table of many rows in two shares, each half its bytes.
    std::vector<LoadPart> shared;
    for (const LoadPart& p : parts) {
        const int n = !p.table.isEmpty() && p.size > restore_shares.bytes ? 2 : 1;
        for (int k = 0; k < n; ++k) {
            shared.push_back(p);
            shared.back().size = p.size / n;
            shared.back().share = k;
            shared.back().shares = n;
        }
    }
    parts = std::move(shared);
    return {};
}

// Whether the session `o` still answers: a session of the same server lost
// while it does was ended alone, not with its server.
bool still_answers(Db& o)
{
    try {
        o.scalar("select 1");
        return true;
    } catch (const DbError&) {
        return false;  // gone with the server: the failure thrown says so
    }
}

// What the loading of the rows leaves for the restore's transaction.
struct Loaded {
    std::vector<DroppedIndex> keys;  // of tables without rows, not made again yet
    QStringList left_out_columns;
};

// A piece of the loading's work, done on one session: a part of the rows,
// an index built, a kept summary made what its rows give, or the keys of a
// table loaded in shares made once its shares are in.
struct LoadWork {
    enum class Kind { rows, index, summary, keys } kind = Kind::rows;
    size_t part = 0;                        // rows: in the parts
    DroppedIndex index;                     // index
    const KeptSummary* summary = nullptr;  // summary
    qint64 size = 0;                        // of the table it reads, in bytes
    QString table;                          // keys: of a table loaded in shares
};

// The data file made ready for the backup's rows, on `o` in a transaction
// of its own: the rows of the schema's own making taken out (the program's
// tables hold the backup's rows alone) and the keys and indexes dropped.
// Returns what was dropped, and the columns of each table as they stand.
struct EmptiedFile {
    Dropped dropped;
    QHash<QString, QSet<QString>> columns_of;
};

EmptiedFile empty_for_rows(Db& o)
{
    EmptiedFile emptied;
    o.begin();
    QStringList all;
    for (const QString& t : program_table_names())
        if (t != "tarvo_schema" &&
            o.scalar("select pg_catalog.to_regclass(?) is not null", {"public." + quote_identifier(t)}).toBool())
            all << "public." + quote_identifier(t);
    if (!all.isEmpty())
        o.run_sql("truncate " + all.join(", "));
    emptied.dropped = drop_keys_and_indexes(o);
    for (const QVariantMap& c : o.rows("select c.relname::text as t, a.attname::text as col "
                                       "from pg_catalog.pg_attribute a join pg_catalog.pg_class c "
                                       "on c.oid = a.attrelid where c.relnamespace = "
                                       "'public'::pg_catalog.regnamespace and c.relkind = 'r' "
                                       "and a.attnum > 0 and not a.attisdropped"))
        emptied.columns_of[c.value("t").toString()].insert(c.value("col").toString());
    o.commit();
    return emptied;
}

// A session's word for the caller (the table it begins), told before it
// goes on; throws Stopped where the loading stopped meanwhile.
struct Stopped {};
using TellWord = std::function<void(const QString&)>;

// The rows of `part` on `s`, in a transaction of their own, past the
// triggers, checked as `write_rows` checks them; a table of one share gets
// its keys (`keys`) in the same transaction. `tell` tells the table begun,
// `began` once the server took its COPY.
void load_rows(Db& s, const QString& file, LoadPart& part, const RestorePlan& plan,
               const QHash<QString, QSet<QString>>& columns_of, const QStringList& keys, const TellWord& tell,
               const std::function<void()>& began, const std::atomic<bool>& stop)
{
    s.begin();
    write_past_triggers(s, [&] {
        try {
            part.read = write_rows(s, file, part.list,
                                   part.table.isEmpty() ? QSet<QString>{} : QSet<QString>{part.table},
                                   part.table.isEmpty() ? plan.sequences : QSet<QString>{}, columns_of, tell,
                                   began, stop, part.share, part.shares);
        } catch (const DbError& e) {
            if (e.sqlstate() == "XX001")
                throw DbError("XX001", reading_failed);
            throw;
        }
    });
    if (part.shares == 1)
        for (const QString& k : keys) s.run_sql(k);
    s.commit();
}

// The keys of a table loaded in shares, made once every share is in.
void make_keys(Db& s, const QStringList& keys)
{
    s.begin();
    for (const QString& k : keys) s.run_sql(k);
    s.commit();
}

// A kept summary made what the rows give: one the backup gave (`taken`)
// compared with the rows due and written anew only where it differs, any
// other written anew, with its keys (`keys`).
void make_summary(Db& s, const KeptSummary& k, bool taken, const QStringList& keys)
{
    s.begin();
    if (!taken || s.scalar(kept_summary_drift_count(k)).toLongLong() != 0)
        s.scalar(QString("select public.%1()").arg(k.refill));
    if (!taken)
        for (const QString& key : keys) s.run_sql(key);
    s.commit();
}

// The weight of work made ready: the heaviest is begun first.
auto work_weight(const LoadWork& w)
{
    return std::tuple(w.kind == LoadWork::Kind::keys      ? 2
                      : w.kind == LoadWork::Kind::summary ? 1
                                                          : 0,
                      w.size, w.index.definition.contains(" USING gin ") ? 1 : 0, w.index.definition.size());
}

// The order of the loading's work, shared by its sessions: each part of
// the rows, the largest first; then, of the work made ready as the rows
// come in, the keys of a table loaded in shares once every share is in,
// the summaries once every table's rows are in (a grouping of a whole
// table takes longer than any index build), then the indexes of the
// largest tables, the trigram ones of a table first, then the widest. A
// table's indexes are ready once its rows and keys are in; those of a
// table without rows at once; those of a summary written anew once it is
// written. The sessions' words wait here to be told on the caller's
// thread, one table begun at a time; the first failure stops every
// session at the end of the work it has under way.
class LoadSchedule {
public:
    LoadSchedule(const std::vector<LoadPart>& parts, const Dropped& dropped, const RestorePlan& plan,
                 std::vector<DroppedIndex>& keys_left)
        : parts_(parts)
    {
        order_.resize(parts.size());
        for (size_t i = 0; i < order_.size(); ++i) order_[i] = i;
        std::stable_sort(order_.begin(), order_.end(),
                         [&](size_t a, size_t b) { return parts[a].size > parts[b].size; });
        QSet<QString> tables;
        for (const LoadPart& part : parts) {
            tables.insert(part.table);
            if (!part.table.isEmpty())
                size_of_[part.table] += part.size;
            if (part.shares > 1)
                ++shares_left_[part.table];
        }
        // A kept summary the backup did not give is written anew into its
        // table without keys or indexes, its keys made in the same
        // transaction.
        for (const KeptSummary& k : kept_summaries)
            if (!plan.summaries_taken.contains(k.table))
                written_anew_.insert(k.table);
        for (const DroppedIndex& k : dropped.keys) {
            if (tables.contains(k.table) || written_anew_.contains(k.table))
                keys_of_[k.table] << k.definition;
            else
                keys_left.push_back(k);
        }
        for (const DroppedIndex& i : dropped.indexes) held_[i.table].push_back(i);
        parts_left_ = parts.size() + size_t(shares_left_.size());
        QStringList empty;
        for (auto at = held_.cbegin(); at != held_.cend(); ++at)
            if (!tables.contains(at.key()) && !written_anew_.contains(at.key()))
                empty << at.key();
        for (const QString& t : empty) release_indexes(t);
        if (parts_left_ == 0)
            release_summaries();
    }

    QStringList keys_of(const QString& table) const { return keys_of_.value(table); }
    const std::atomic<bool>& stopped() const { return stop_; }

    // The next work for a session, waiting until some is ready; none once
    // all is done or the loading stopped.
    std::optional<LoadWork> take()
    {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return stop_ || next_ < order_.size() || !ready_.empty() || under_way_ == 0; });
        if (stop_ || (next_ == order_.size() && ready_.empty()))
            return std::nullopt;
        LoadWork w;
        if (next_ < order_.size()) {
            w.part = order_[next_++];
        } else {
            const auto best = std::max_element(ready_.begin(), ready_.end(), [](const LoadWork& a, const LoadWork& b) {
                return work_weight(a) < work_weight(b);
            });
            w = *best;
            ready_.erase(best);
        }
        ++under_way_;
        return w;
    }

    // `w` ended, done or not: what its end makes ready.
    void ended(const LoadWork& w, bool done)
    {
        std::lock_guard<std::mutex> lock(m_);
        --under_way_;
        if (done) {
            const QString table = table_of(w);
            const bool in_rows = w.kind == LoadWork::Kind::rows || w.kind == LoadWork::Kind::keys;
            const bool a_share = w.kind == LoadWork::Kind::rows && parts_[w.part].shares > 1;
            if (a_share && --shares_left_[table] == 0)
                ready_.push_back({LoadWork::Kind::keys, 0, {}, nullptr, 0, table});
            else if (in_rows && !a_share && !written_anew_.contains(table))
                release_indexes(table);
            if (in_rows && --parts_left_ == 0)
                release_summaries();
            if (w.kind == LoadWork::Kind::summary)
                release_indexes(QString::fromLatin1(w.summary->table));
        }
        cv_.notify_all();
    }

    // The table a failure of `w` names; none for a kept summary, whose
    // failure is the checking's, told as its step.
    QString table_of(const LoadWork& w) const
    {
        return w.kind == LoadWork::Kind::rows    ? parts_[w.part].table
               : w.kind == LoadWork::Kind::index ? w.index.table
                                                 : w.table;
    }

    // A session's word, told on the caller's thread before the session goes
    // on; `begun` is taken first, and held while the table is being begun.
    void tell(const QString& text, std::unique_lock<std::mutex>& begun)
    {
        begun.lock();
        std::unique_lock<std::mutex> lock(m_);
        if (stop_)
            throw Stopped{};
        word_ = text;
        cv_.notify_all();
        cv_.wait(lock, [&] { return !word_ || stop_; });
        if (stop_)
            throw Stopped{};
    }
    std::unique_lock<std::mutex> beginning() { return std::unique_lock<std::mutex>(beginning_, std::defer_lock); }

    // The first failure is kept (`e`, or the exception being handled), with
    // the table of the work it ended; every session stops.
    void failed(const std::optional<DbError>& e, const QString& table)
    {
        std::lock_guard<std::mutex> lock(m_);
        if (!failure_ && !other_failure_) {
            if (e)
                failure_ = e;
            else
                other_failure_ = std::current_exception();
            failed_table_ = table;
        }
        stop_ = true;
        cv_.notify_all();
    }

    void session_began()
    {
        std::lock_guard<std::mutex> lock(m_);
        ++running_;
    }
    void session_ended()
    {
        std::lock_guard<std::mutex> lock(m_);
        --running_;
        cv_.notify_all();
    }

    // On the caller's thread: the sessions' words told by `status` until
    // every session ended.
    void tell_words(const std::function<void(const QString&)>& status)
    {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            cv_.wait(lock, [&] { return word_ || running_ == 0; });
            if (!word_)
                break;
            if (!stop_ && status) {
                const QString text = *word_;
                lock.unlock();
                try {
                    status(text);
                } catch (...) {
                    lock.lock();
                    word_.reset();
                    lock.unlock();
                    failed(std::nullopt, {});
                }
                lock.lock();
            }
            word_.reset();
            cv_.notify_all();
        }
    }

    // Once every session ended.
    const std::optional<DbError>& failure() const { return failure_; }
    std::exception_ptr other_failure() const { return other_failure_; }
    const QString& failed_table() const { return failed_table_; }

private:
    // With `m_` held: the indexes of `table` made ready.
    void release_indexes(const QString& table)
    {
        for (const DroppedIndex& i : held_.take(table))
            ready_.push_back({LoadWork::Kind::index, 0, i, nullptr, size_of_.value(table), {}});
    }
    // With `m_` held: every table's rows are in, and the checking begins.
    void release_summaries()
    {
        for (const KeptSummary& k : kept_summaries)
            ready_.push_back({LoadWork::Kind::summary, 0, {}, &k, size_of_.value(k.rows), {}});
        word_ = QStringLiteral("CHECKING NEW FILE");
    }

    const std::vector<LoadPart>& parts_;
    std::vector<size_t> order_;
    QHash<QString, qint64> size_of_;
    QSet<QString> written_anew_;
    QHash<QString, QStringList> keys_of_;

    std::mutex m_;                // guards what follows
    std::condition_variable cv_;  // any of it changed
    size_t next_ = 0;             // in `order_`
    QHash<QString, int> shares_left_;  // of each table in shares, not yet committed
    size_t parts_left_ = 0;            // parts, and keys of tables in shares, not yet committed
    QHash<QString, std::vector<DroppedIndex>> held_;  // indexes not ready yet, by table
    std::vector<LoadWork> ready_;  // keys, indexes and summaries that may be begun
    size_t under_way_ = 0;         // work begun, not ended
    size_t running_ = 0;           // sessions
    std::optional<QString> word_;  // a session's word, not yet told
    std::optional<DbError> failure_;
    std::exception_ptr other_failure_;
    QString failed_table_;  // the work's whose failure was the first
    std::atomic<bool> stop_ = false;
    std::mutex beginning_;  // held by the session whose table is being begun
};

// One session of the loading, opened on its own thread with the owner's
// log-on: it takes work from `schedule` until none is left or the loading
// stopped.
void load_on_session(LoadSchedule& schedule, const ConnParams& owner, const QString& file,
                     std::vector<LoadPart>& parts, const RestorePlan& plan,
                     const QHash<QString, QSet<QString>>& columns_of)
{
    std::optional<Db> session;
    try {
        session = Db::open(owner);
        // The data file's schema is the program's, made by the restore.
        session->run_sql("set search_path = public, pg_catalog");
    } catch (const DbError& e) {
        schedule.failed(e, {});
    } catch (...) {
        schedule.failed(std::nullopt, {});
    }
    while (session) {
        const std::optional<LoadWork> work = schedule.take();
        if (!work)
            break;
        const LoadWork& w = *work;
        Db& s = *session;
        const QString table = schedule.table_of(w);
        bool done = false;
        // Released once the table's COPY was taken or refused, and the
        // refusal recorded.
        std::unique_lock<std::mutex> begun = schedule.beginning();
        try {
            if (w.kind == LoadWork::Kind::rows) {
                load_rows(
                    s, file, parts[w.part], plan, columns_of, schedule.keys_of(table),
                    [&](const QString& text) { schedule.tell(text, begun); },
                    [&] {
                        if (begun.owns_lock())
                            begun.unlock();
                    },
                    schedule.stopped());
            } else if (w.kind == LoadWork::Kind::index) {
                s.run_sql(w.index.definition);
            } else if (w.kind == LoadWork::Kind::keys) {
                make_keys(s, schedule.keys_of(table));
            } else {
                const QString summary = QString::fromLatin1(w.summary->table);
                make_summary(s, *w.summary, plan.summaries_taken.contains(summary), schedule.keys_of(summary));
            }
            done = true;
        } catch (const Stopped&) {
        } catch (const DbError& e) {
            schedule.failed(e, table);
        } catch (...) {
            schedule.failed(std::nullopt, table);
        }
        if (begun.owns_lock())
            begun.unlock();
        schedule.ended(w, done);
        if (!done)
            break;
    }
    schedule.session_ended();
}

// The data file whose schema is committed, still marked unfinished and the
// restore's, loaded on sessions of the owner's log-on (`owner`) side by
// side, as many as `restore_sessions`: emptied on `o` (`empty_for_rows`);
// then each part of the rows on the next session free, in a transaction of
// its own, with its table's keys made again after them: the keys stand
// when its rows are committed. A table loaded in shares (`plan_parts`) has
// its shares on sessions side by side, each in a transaction of its own,
// and its keys made in one more once every share is committed. A table's
// indexes are built as soon as its rows are committed, beside the rows of
// the tables still loading; once every part is committed each kept summary
// is made what the rows give (`make_summary`) before its indexes are
// built; the order is `LoadSchedule`'s. The sessions' words are told by
// `status` on the caller's thread, one table begun at a time: a table's
// word is told before its COPY is begun, and the next once the server took
// it or refused it. The first failure stops every session at the end of
// the work it has under way; it is thrown once all of them ended.
Loaded load_restored_rows(Db& o, const ConnParams& owner, const QString& file, const RestorePlan& plan,
                          std::vector<LoadPart>& parts, const std::function<void(const QString&)>& status)
{
    const EmptiedFile emptied = empty_for_rows(o);
    Loaded loaded;
    LoadSchedule schedule(parts, emptied.dropped, plan, loaded.keys);
    std::vector<std::thread> loaders;
    for (int i = 0; i < restore_sessions; ++i) {
        try {
            schedule.session_began();
            loaders.emplace_back(load_on_session, std::ref(schedule), std::cref(owner), std::cref(file),
                                 std::ref(parts), std::cref(plan), std::cref(emptied.columns_of));
        } catch (...) {
            // No thread to be had: the sessions begun stop, and the
            // restore fails.
            schedule.session_ended();
            schedule.failed(std::nullopt, {});
            break;
        }
    }
    schedule.tell_words(status);
    for (std::thread& t : loaders) t.join();
    const std::optional<DbError>& failure = schedule.failure();
    // A refusal names the table it met, whatever other sessions began
    // since (a row the server refused is told at its COPY's end, a key
    // twice when the key is made, an index when it is built); so does a
    // session lost while the server stays (ended by somebody): its table's
    // rows were lost. A server lost, met by every session, the step told
    // last.
    if (failure && status && !schedule.failed_table().isEmpty() &&
        failure->message() != QLatin1String(reading_failed) && (!failure->connection_lost() || still_answers(o)))
        status("RESTORING " + schedule.failed_table().toUpper());
    if (failure)
        throw *failure;
    if (schedule.other_failure())
        std::rethrow_exception(schedule.other_failure());
    for (const LoadPart& part : parts) loaded.left_out_columns << part.read.left_out_columns;
    loaded.left_out_columns.removeDuplicates();
    return loaded;
}

// The new data file's last transaction, on its owner's connection `o`,
// once its rows are loaded (`loaded`): the keys of the tables without rows
// made again; then the firm and users checked, the verifiers of the data
// file it was made from taken, the super user's password asked for where
// he has none (into `how`), and an older structure's step set for the
// upgrade the securing takes.
void fill_restored_file(Db& o, const ServerAccess& access, const BackupRead& read, Loaded& loaded,
                          const std::function<QString()>& ask_super_password, Securing& how)
{
    // The keys stand when the rows are committed.
    for (const DroppedIndex& k : loaded.keys) o.run_sql(k.definition);
    if (!o.scalar("select exists (select 1 from public.super) and exists (select 1 from public.users)").toBool())
        throw DbError("02000", "THE BACKUP HOLDS NO DATA FILE: NO FIRM OR NO USERS ARE IN IT. "
                               "NOTHING RESTORED.");
    // A data file is one firm's.
    if (const qint64 firms = o.scalar("select count(*) from public.super").toLongLong(); firms != 1)
        throw DbError("22000", QString("THE BACKUP HOLDS %1 FIRMS WHERE A DATA FILE HOLDS ONE: IT IS NO BACKUP OF "
                                       "THIS PROGRAM'S. NOTHING RESTORED.")
                                   .arg(firms));
    // A key sequence at its last value would refuse every new row.
    const QVariant spent = o.scalar(
        "select pg_catalog.string_agg(s.sequencename::text, ', ' order by s.sequencename) "
        "from pg_catalog.pg_sequences s where s.schemaname = 'public' and s.last_value >= s.max_value");
    if (!spent.isNull() && !spent.toString().isEmpty())
        throw DbError("22000", "THE BACKUP SETS THE KEY SEQUENCE " + spent.toString().toUpper() +
                                   " AT ITS LAST VALUE: NO NEW ROW COULD BE SAVED. IT IS DAMAGED OR NO BACKUP "
                                   "OF THIS PROGRAM'S. NOTHING RESTORED.");
    take_verifiers_of_source(access, o, read.file);
    // A backup of an earlier version kept the rates of the bulk rate
    // change without saying so.
    o.run_sql(
        "update public.super set ori_tax_kept = 1 where coalesce(ori_tax_kept, 0) = 0 "
        "and exists (select 1 from public.inventory i where i.ori_tax is not null)");
    // A super user without a password is given one by whoever restored the
    // file, now: nobody else may give him one first. A password the backup
    // kept in the clear is no verifier: the securing drops it (a user whose
    // roles on this server gave him his own, above, keeps that).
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
    // The steps of an upgrade from the backup's structure on are taken when
    // the data file is made the program's own, on a data file with its
    // indexes (a step may make one of them), which the loading built.
    if (read.step < latest_structure_step())
        o.run_sql("update public.tarvo_schema set step = ?", {read.step});
}

// The committed data file, still the restore's (its mark stands until the
// end), finished on the owner's log-on: a backup of an earlier version
// holds no values of the row keys' sequences, which go on past its rows.
void finish_restored_file(const ConnParams& owner)
{
    Db o = Db::open(owner);
    o.run_sql("set search_path = public, pg_catalog");
    raise_row_keys(o);
}

// Whatever a failed restore made dropped, its roles and its mark with it;
// false when the server could not be reached (the next start drops it).
bool drop_restored_file(const ServerAccess& access, const QString& name)
{
    try {
        Db admin = Db::open(access.as_program(access.maintenance_db));
        admin.run_sql("drop database if exists " + quote_identifier(name) + " with (force)");
        drop_data_file_roles(admin, name);
        return !admin.scalar("select 1 from pg_catalog.pg_roles r where r.rolname = ?",
                             {data_file_role_name("restore", name)})
                    .isValid();
    } catch (const DbError& e) {
        log_passed_over("dropping a refused restore's data file", e);
        return false;
    }
}

// A failure of the server's in the words of the program: the step of the
// restore it met (`where`: which step, of which backup file), and what the
// user may do. The program's own words (in capitals, but for the new data
// file's name `database`) are kept; the server's may quote a statement:
// the log keeps their code alone.
QString restore_failure(const DbError& e, const QString& where, const QString& database)
{
    if (e.connection_lost())
        return "THE DATA SERVER WAS LOST WHILE " + where +
               ". NOTHING RESTORED. START THE PROGRAM AGAIN AND RESTORE AGAIN.";
    if (e.for_the_user() || e.message() == QLatin1String(own_statements_text) ||
        !program_words(DbError(e.sqlstate(), QString(e.message()).remove(database))).isEmpty())
        return e.message();
    log_passed_over("a restore's step", e);
    // A log-on the server refused for its connections being full comes
    // with no code of the server's.
    if (e.sqlstate() == "53300" || e.message().contains("too many connections"))
        return "THE DATA SERVER TOOK NO MORE LOG-ONS WHILE " + where +
               ". NOTHING RESTORED. CLOSE THE PROGRAM ON ANOTHER WORKSTATION AND RESTORE AGAIN.";
    const QString code = e.sqlstate().isEmpty() ? QString() : " [" + e.sqlstate() + "]";
    return "THE DATA SERVER REFUSED THE RESTORE WHILE " + where + code +
           ". NOTHING RESTORED. RESTORE AGAIN; WHERE IT IS REFUSED AGAIN, RESTORE AN EARLIER BACKUP.";
}

}  // namespace

RestoreResult restore_data_file(const ServerAccess& access, const QString& name, const QString& named_file,
                                const std::function<QString()>& ask_super_password,
                                const std::function<void(const QString&)>& status)
{
    // The step under way, as its status line names it: a failure names it.
    QString step = "BEGINNING THE RESTORE";
    const auto tell = [&](const QString& text) {
        step = text;
        if (status)
            status(text);
    };
    const auto step_of = [&](const QString& file) {
        return step + " (BACKUP FILE " + QFileInfo(file).fileName() + ")";
    };
    RestoreResult r;
    if (!is_listed_database_name(name) || filter_restore_name_key(name) != name) {
        r.outcome = RestoreOutcome::bad_name;
        return r;
    }
    const DataFileServer server = access.data_file_server();
    // The restore's mark is in use from here to the end (whatever is
    // dropped on the way): a start elsewhere leaves it and the data file it
    // fills.
    std::optional<LogOnInUse> in_use;
    try {
        in_use.emplace(server, "restore", name);
        Db maintenance = Db::open(access.as_program(access.maintenance_db));
        if (maintenance.scalar("select 1 from pg_catalog.pg_database where datname = ?", {name}).isValid()) {
            r.outcome = RestoreOutcome::exists;
            return r;
        }
    } catch (const DbError& e) {
        r.detail = restore_failure(e, step_of(named_file), name);
        return r;
    }

    const RestoreCopyFolder own("tarvo_restore");
    BackupRead read;
    r.detail = read_backup(named_file, own, read);
    if (!r.detail.isEmpty())
        return r;
    const RestorePlan plan = plan_restore(read);
    QStringList left_out = plan.left_out;
    std::vector<LoadPart> parts;
    r.detail = plan_parts(read, plan, own, parts);
    if (!r.detail.isEmpty())
        return r;

    // From the mark on, whatever the restore made is dropped when it fails:
    // at once, or at the next start when the server cannot be reached now.
    auto failed = [&](const QString& why) {
        r.detail = why;
        if (!drop_restored_file(access, name))
            r.detail += "\n\nTHE DATA SERVER COULD NOT BE REACHED TO TAKE AWAY WHAT THE RESTORE BEGAN: " + name +
                        " IS NOT A DATA FILE, AND THE NEXT START OF THE PROGRAM ON THIS COMPUTER DROPS IT.";
        return r;
    };
    tell("MARKING THE RESTORE");
    try {
        mark_restore_under_way(server, name);
    } catch (const DbError& e) {
        return failed(restore_failure(e, step_of(named_file), name));
    }
    // How the committed data file is made the program's own, once: its
    // code installed anew (the rows were written by a file of anybody's
    // making) and the super user's password given, when the restore asked
    // for it.
    Securing how;
    how.reinstall = true;
    Loaded loaded;
    tell("CREATING DATABASE");
    try {
        create_data_file(
            server, name, DataFileInfo{},
            [&](Db& o) { fill_restored_file(o, access, read, loaded, ask_super_password, how); },
            [&] { tell("SECURING NEW FILE"); }, &how,
            [&](Db& o) {
                tell("EMPTYING NEW FILE");
                loaded = load_restored_rows(o, server.owner(name), read.file, plan, parts, tell);
            });
    } catch (const DbError& e) {
        return failed(e.message() == reading_failed ? damaged_text(named_file)
                                                    : restore_failure(e, step_of(named_file), name));
    }
    left_out << loaded.left_out_columns;
    try {
        tell("FINISHING NEW FILE");
        finish_restored_file(server.owner(name));
        end_restore_mark(server, name);
    } catch (const DbError& e) {
        return failed(restore_failure(e, step_of(named_file), name));
    }
    in_use.reset();
    r.tool.exit_code = 0;  // the restore tool read the file whole
    r.left_out = left_out;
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
        r.detail = restore_failure(e, "BEGINNING TO BRING IN THE DATABASE " + database, name);
        return r;
    }
    if (!data_files_out_of_sight(access, {database}).contains(database)) {
        r.detail = "THE DATABASE " + database + " HOLDS NO DATA FILE OF AN EARLIER VERSION. NOTHING BROUGHT IN.";
        return r;
    }
    // The dump is the bringing in's alone: in a folder only this program's
    // user may enter, gone with it.
    const RestoreCopyFolder folder("tarvo_bring_in");
    if (!folder.is_valid()) {
        r.detail = "The database's rows cannot be written down: " + folder.error_text();
        return r;
    }
    const QString file = folder.file_path(database + ".backup");
    const DataFileServer server = access.data_file_server();
    {
        // The reader is in use from before it is made until it is dropped.
        std::optional<LogOnInUse> in_use;
        try {
            in_use.emplace(server, "reader", database);
            const ConnParams reader = make_reader(server, database);
            r.tool = make_backup(reader, database, file);
        } catch (const DbError& e) {
            r.detail = restore_failure(e, "READING THE DATABASE " + database, name);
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
