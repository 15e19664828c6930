// Backups made by the program and then given statements of their own in
// their entries, or swapped after their check: the restore runs nothing of
// them, refuses what it cannot restore as the program's rows alone, and
// leaves no data file or role of a refused one.
#include "security/attacks.h"

#include "core/datafile.h"
#include "maintenance/data_backup.h"
#include "startup/datafile_tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace tarvo;
using namespace tarvo::test;

namespace {

// A backup file (pg_dump's custom format) read and written back with the
// statements of its entries changed: each entry of the file's table of
// contents carries the statement a restore runs for it (a table's rows come
// after "COPY … FROM stdin", a sequence's value is a "SELECT setval(…)"),
// and a backup made by hand may carry any statement there.
class BackupEntries {
public:
    explicit BackupEntries(const QString& file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return;
        bytes_ = f.readAll();
        if (!bytes_.startsWith("PGDMP") || bytes_.size() < 11)
            return;
        at_ = 8;
        int_size_ = quint8(bytes_[at_++]);
        off_size_ = quint8(bytes_[at_++]);
        ++at_;  // the format
        read_int();  // compression
        for (int i = 0; i < 7; ++i) read_int();  // the time it was made
        for (int i = 0; i < 3; ++i) read_str();  // database, server and pg_dump versions
        toc_start_ = at_;
        const int count = int(read_int());
        for (int i = 0; i < count; ++i) {
            Entry e;
            e.id = read_int();
            e.had_dumper = read_int();
            for (Text* t : {&e.tableoid, &e.oid, &e.tag, &e.desc}) *t = read_str();
            e.section = read_int();
            for (Text* t : {&e.defn, &e.drop, &e.copy, &e.ns, &e.tablespace, &e.tableam, &e.owner, &e.with_oids})
                *t = read_str();
            for (Text d = read_str(); !d.null; d = read_str()) e.deps << d;
            e.offset_flag = quint8(bytes_[at_++]);
            for (int k = 0; k < off_size_; ++k) e.offset |= qint64(quint8(bytes_[at_++])) << (8 * k);
            entries_.push_back(e);
        }
        toc_end_ = at_;
    }

    bool read() const { return !entries_.empty(); }

    // Puts `sql` before the statement a restore runs for the entry of kind
    // `desc` ("TABLE DATA", "SEQUENCE SET") named `tag`; false when the
    // file has no such entry.
    bool put_before(const char* desc, const QString& tag, const QString& sql)
    {
        for (Entry& e : entries_)
            if (e.desc.bytes == desc && e.tag.bytes == tag.toUtf8()) {
                Text& statement = e.desc.bytes == "TABLE DATA" ? e.copy : e.defn;
                statement.bytes = sql.toUtf8() + "\n" + statement.bytes;
                statement.null = false;
                return true;
            }
        return false;
    }

    void write(const QString& file) const
    {
        // The rows' blocks follow the table of contents and each entry
        // names where its block begins: they move by what it grew.
        const qint64 grown = toc(0).size() - (toc_end_ - toc_start_);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes_.left(toc_start_) + toc(grown) + bytes_.mid(toc_end_));
    }

private:
    struct Text {
        bool null = true;
        QByteArray bytes;
    };
    struct Entry {
        qint64 id = 0, had_dumper = 0, section = 0;
        Text tableoid, oid, tag, desc, defn, drop, copy, ns, tablespace, tableam, owner, with_oids;
        QList<Text> deps;
        quint8 offset_flag = 0;
        qint64 offset = 0;
    };

    qint64 read_int()
    {
        const bool negative = bytes_[at_++] != 0;
        qint64 v = 0;
        for (int k = 0; k < int_size_; ++k) v |= qint64(quint8(bytes_[at_++])) << (8 * k);
        return negative ? -v : v;
    }
    Text read_str()
    {
        const qint64 n = read_int();
        Text t;
        if (n < 0)
            return t;
        t.null = false;
        t.bytes = bytes_.mid(at_, n);
        at_ += n;
        return t;
    }
    QByteArray int_bytes(qint64 v) const
    {
        QByteArray out(1, v < 0 ? '\1' : '\0');
        const quint64 a = quint64(v < 0 ? -v : v);
        for (int k = 0; k < int_size_; ++k) out += char((a >> (8 * k)) & 0xff);
        return out;
    }
    QByteArray str_bytes(const Text& t) const
    {
        return t.null ? int_bytes(-1) : int_bytes(t.bytes.size()) + t.bytes;
    }
    QByteArray toc(qint64 grown) const
    {
        QByteArray out = int_bytes(qint64(entries_.size()));
        for (const Entry& e : entries_) {
            out += int_bytes(e.id) + int_bytes(e.had_dumper);
            for (const Text* t : {&e.tableoid, &e.oid, &e.tag, &e.desc}) out += str_bytes(*t);
            out += int_bytes(e.section);
            for (const Text* t : {&e.defn, &e.drop, &e.copy, &e.ns, &e.tablespace, &e.tableam, &e.owner,
                                  &e.with_oids})
                out += str_bytes(*t);
            for (const Text& d : e.deps) out += str_bytes(d);
            out += int_bytes(-1);
            out += char(e.offset_flag);
            const qint64 offset = e.offset_flag == 2 ? e.offset + grown : e.offset;  // a block's place set
            for (int k = 0; k < off_size_; ++k) out += char((quint64(offset) >> (8 * k)) & 0xff);
        }
        return out;
    }

    QByteArray bytes_;
    qint64 at_ = 0, toc_start_ = 0, toc_end_ = 0;
    int int_size_ = 4, off_size_ = 8;
    std::vector<Entry> entries_;
};

}  // namespace

// A backup made by the program, its entries given statements of their own
// beside their rows: a table of the stock's that no trigger guards (its
// rows read as stock everywhere), the right to make functions in the
// data file for every workstation's roles, a large object. The restore
// runs the file's statements as a role that may write the program's rows
// and nothing else: nothing of them is left in the data file (a backup
// whose statements fail or leave something is refused, and no data file or
// role is left of it).
TEST_F(Attacks, ACraftedBackupsOwnStatementsPlantNothing)
{
    const ServerAccess& a = server->access;
    QTemporaryDir dir;
    const QString made = dir.path() + "/made.backup";
    create_data_file(a.data_file_server(), "plantsrc", shop_info("PLANT SOURCE"));
    ASSERT_TRUE(make_backup(a.as_owner("plantsrc"), "plantsrc", made).ok());
    const struct {
        const char* what;
        const char* desc;
        const char* tag;
        const char* sql;
    } plants[] = {
        {"an unguarded table read as stock", "TABLE DATA", "super",
         "create table public.planted_stock () inherits (public.inventory); "
         "insert into public.planted_stock (code, mcode, a_sqty) values (987654321, 41, -1000);"},
        {"functions made by every workstation's roles", "SEQUENCE SET", "protect_code_seq",
         "grant create on schema public to tarvo_network;"},
        {"a large object", "TABLE DATA", "users", "select pg_catalog.lo_from_bytea(0, 'planted');"},
    };
    Db maintenance = Db::open(a.as_program(a.maintenance_db));
    for (const auto& p : plants) {
        BackupEntries backup(made);
        ASSERT_TRUE(backup.read());
        ASSERT_TRUE(backup.put_before(p.desc, p.tag, p.sql)) << p.what;
        const QString crafted = dir.path() + "/crafted.backup";
        backup.write(crafted);
        restore_data_file(a, "planted", crafted);
        if (maintenance.scalar("select 1 from pg_catalog.pg_database where datname = 'planted'").isValid()) {
            Db o = as_owner(a, "planted");
            EXPECT_FALSE(o.scalar("select pg_catalog.to_regclass('public.planted_stock') is not null").toBool())
                << p.what;
            EXPECT_FALSE(
                o.scalar("select pg_catalog.has_schema_privilege('tarvo_network', 'public', 'CREATE')").toBool())
                << p.what;
            EXPECT_EQ(o.scalar("select count(*) from pg_catalog.pg_largeobject_metadata").toInt(), 0) << p.what;
            o.close();
            EXPECT_TRUE(drop_data_file(a, "planted").ok());
        }
        // The role the rows were written by is gone with the restore, and
        // a restore refused leaves no role of the data file it would have made.
        EXPECT_FALSE(maintenance.scalar("select 1 from pg_catalog.pg_roles where rolname like '%@planted'")
                         .isValid())
            << p.what;
    }
    // The backup as the program made it is restored whole.
    const RestoreResult r = restore_data_file(a, "planted", made);
    EXPECT_EQ(r.outcome, RestoreOutcome::restored) << r.tool.output.toStdString() << r.detail.toStdString();
    EXPECT_NO_THROW(Db::open(a.as_user("planted", "user1@planted", "boss pw")));
    expect_server_intact();
}

// A backup whose statement before a table's rows ends the restore's
// transaction, gives the restore's log-on a password of the file's choosing
// and keeps the restore waiting: the file is refused before any of its
// statements runs, and nothing of the data file or its roles is left.
TEST_F(Attacks, ABackupsOwnStatementsStopTheRestoreAtOnce)
{
    const ServerAccess& a = server->access;
    QTemporaryDir dir;
    const QString made = dir.path() + "/made.backup";
    create_data_file(a.data_file_server(), "holdsrc", shop_info("HOLD SOURCE"));
    ASSERT_TRUE(make_backup(a.as_owner("holdsrc"), "holdsrc", made).ok());
    BackupEntries backup(made);
    ASSERT_TRUE(backup.read());
    ASSERT_TRUE(backup.put_before("TABLE DATA", "super",
                                  "COMMIT; ALTER ROLE current_user PASSWORD 'chosen by the file'; COMMIT; "
                                  "BEGIN; SELECT pg_catalog.pg_sleep(3);"));
    const QString crafted = dir.path() + "/crafted.backup";
    backup.write(crafted);
    const RestoreResult r = restore_data_file(a, "held", crafted);
    EXPECT_NE(r.outcome, RestoreOutcome::restored);
    EXPECT_TRUE(r.detail.contains("statements of its own")) << r.detail.toStdString();
    Db maintenance = Db::open(a.as_program(a.maintenance_db));
    EXPECT_FALSE(maintenance.scalar("select 1 from pg_catalog.pg_database where datname = 'held'").isValid());
    EXPECT_FALSE(
        maintenance.scalar("select 1 from pg_catalog.pg_roles where rolname like '%@held'").isValid());
    expect_server_intact();
}

// A backup file swapped for another between the restore's check of it and
// its reading: the restore reads the file once, into a copy of its own,
// and restores what it checked. The swap is done by the restore tool's
// own run that checks the file (the tools are found where TARVO_PG_BIN
// says).
TEST_F(Attacks, ABackupSwappedAfterItsCheckIsNotWhatIsRestored)
{
    const ServerAccess& a = server->access;
    QTemporaryDir dir;
    const QString made = dir.path() + "/made.backup";
    create_data_file(a.data_file_server(), "swapsrc", shop_info("SWAP SOURCE"));
    ASSERT_TRUE(make_backup(a.as_owner("swapsrc"), "swapsrc", made).ok());
    BackupEntries backup(made);
    ASSERT_TRUE(backup.read());
    ASSERT_TRUE(backup.put_before("TABLE DATA", "users", "select pg_catalog.lo_from_bytea(0, 'planted');"));
    const QString crafted = dir.path() + "/crafted.backup";
    backup.write(crafted);
    const QString chosen = dir.path() + "/chosen.backup";
    ASSERT_TRUE(QFile::copy(made, chosen));

    const QString bin = dir.path() + "/bin";
    QDir().mkpath(bin);
    const QString real = pg_bin_dir();
    for (const QFileInfo& tool : QDir(real).entryInfoList(QDir::Files))
        QFile::link(tool.absoluteFilePath(), bin + "/" + tool.fileName());
    QFile::remove(bin + "/pg_restore");
    {
        QFile w(bin + "/pg_restore");
        ASSERT_TRUE(w.open(QIODevice::WriteOnly));
        // After the run that writes out what a restore would run (the
        // check), the file is swapped.
        w.write(("#!/bin/sh\n\"" + real + "/pg_restore\" \"$@\"\nrc=$?\n"
                 "case \" $* \" in *\" --data-only \"*\" -f \"*) cp \"" + crafted + "\" \"" + chosen + "\" ;; esac\n"
                 "exit $rc\n").toUtf8());
        w.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                         QFile::ExeOther);
    }
    qputenv("TARVO_PG_BIN", bin.toUtf8());
    const RestoreResult r = restore_data_file(a, "swapped", chosen);
    qunsetenv("TARVO_PG_BIN");
    EXPECT_EQ(r.outcome, RestoreOutcome::restored) << r.tool.output.toStdString() << r.detail.toStdString();
    EXPECT_EQ(QFile(chosen).size(), QFile(crafted).size()) << "the file was not swapped";
    Db maintenance = Db::open(a.as_program(a.maintenance_db));
    if (maintenance.scalar("select 1 from pg_catalog.pg_database where datname = 'swapped'").isValid()) {
        Db o = as_owner(a, "swapped");
        EXPECT_EQ(o.scalar("select count(*) from pg_catalog.pg_largeobject_metadata").toInt(), 0);
        EXPECT_EQ(o.scalar("select co_name from public.super").toString(), "SWAP SOURCE");
    }
    expect_server_intact();
}

// A backup's own text outside its entries' statements: the search path the
// restore tool sets before every entry, and the texts of entries a restore
// of rows never reads (the encoding, an index). The search path's text,
// which the tool writes before anything of the file's rows, refuses the file
// before anything of it runs, and so does an encoding the tool cannot read;
// an entry of another kind with text of its own runs nothing, and the
// backup's rows are restored.
TEST_F(Attacks, ABackupsOwnTextBeforeItsRowsRunsNothing)
{
    const ServerAccess& a = server->access;
    QTemporaryDir dir;
    const QString made = dir.path() + "/made.backup";
    create_data_file(a.data_file_server(), "pathsrc", shop_info("O'NEIL'S PATH"));
    ASSERT_TRUE(make_backup(a.as_owner("pathsrc"), "pathsrc", made).ok());
    const QString planted =
        "SELECT pg_catalog.set_config('search_path', '', false); "
        "GRANT CREATE ON SCHEMA public TO tarvo_network; CREATE TABLE public.planted_path (a integer); "
        "COMMIT; SELECT pg_catalog.pg_sleep(1);";
    const struct {
        const char* what;
        const char* desc;
        const char* tag;
        const char* refused;  // what the refusal says; none when restored
    } cases[] = {
        {"the search path", "SEARCHPATH", "SEARCHPATH", "statements of its own"},
        {"the encoding", "ENCODING", "ENCODING", "DAMAGED"},
        {"an index", "INDEX", "bills_inv_date", nullptr},
    };
    Db maintenance = Db::open(a.as_program(a.maintenance_db));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackupEntries backup(made);
        ASSERT_TRUE(backup.read());
        ASSERT_TRUE(backup.put_before(c.desc, c.tag, planted));
        const QString crafted = dir.path() + "/crafted.backup";
        backup.write(crafted);
        const RestoreResult r = restore_data_file(a, "pathed", crafted);
        const bool there =
            maintenance.scalar("select 1 from pg_catalog.pg_database where datname = 'pathed'").isValid();
        if (c.refused) {
            EXPECT_EQ(r.outcome, RestoreOutcome::failed);
            EXPECT_TRUE(r.detail.contains(c.refused)) << r.detail.toStdString();
            EXPECT_FALSE(there);
            EXPECT_EQ(maintenance.scalar("select string_agg(rolname, ', ') from pg_catalog.pg_roles "
                                         "where rolname like '%@pathed'")
                          .toString(),
                      QString());
        } else {
            EXPECT_EQ(r.outcome, RestoreOutcome::restored) << r.detail.toStdString();
        }
        if (there) {
            Db o = as_owner(a, "pathed");
            EXPECT_FALSE(o.scalar("select pg_catalog.to_regclass('public.planted_path') is not null").toBool());
            EXPECT_FALSE(
                o.scalar("select pg_catalog.has_schema_privilege('tarvo_network', 'public', 'CREATE')").toBool());
            EXPECT_EQ(o.scalar("select co_name from public.super").toString(), "O'NEIL'S PATH");
            o.close();
            EXPECT_TRUE(drop_data_file(a, "pathed").ok());
        }
    }
    expect_server_intact();
}
