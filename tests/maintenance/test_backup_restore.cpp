#include "core/program_log.h"
#include "core/schema_upgrade.h"
#include "startup/datafile_list.h"
#include "startup/server_place.h"
#include "startup/startup_fixture.h"
#include "maintenance/data_backup.h"
#include "maintenance/forms/backup.h"
#include "maintenance/forms/restore.h"
#include "main_window/forms/mdiform1.h"
#include "main_window/main_window_logic.h"
#include "startup/logon.h"
#include "data_check/data_file_check.h"
#include "support/source_dir.h"
#include "users/forms/usr_mod.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QScopeGuard>
#include <QDir>
#include <QApplication>
#include <QFile>
#include <QtEndian>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

using namespace tarvo;
using namespace tarvo::test;

namespace {

QByteArray read_file_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every table of a data file, each as a digest of its rows in a fixed order
// (but what each data file records of its own schema, its owner among it).
std::map<QString, QString> table_digests(Db& db)
{
    std::map<QString, QString> out;
    const auto tables = db.rows(
        "select table_name::text as t from information_schema.tables "
        "where table_schema = 'public' and table_type = 'BASE TABLE' and table_name <> 'tarvo_schema'");
    for (const QVariantMap& r : tables) {
        const QString t = r.value("t").toString();
        out[t] =
            db.scalar(
                  "select count(*)::text || ':' || md5(coalesce(string_agg(x::text, '|' order by x::text), "
                  "'')) from " +
                  quote_identifier(t) + " x")
                .toString();
    }
    return out;
}

// Every key and index of a data file's tables, as the server writes it,
// with the key it makes (its kind and name).
QStringList keys_and_indexes(Db& db)
{
    QStringList out;
    for (const QVariantMap& r :
         db.rows("select c.relname::text || ': ' || pg_catalog.pg_get_indexdef(i.indexrelid) || "
                 "coalesce(' ' || k.contype::text || ' ' || k.conname::text, '') as d "
                 "from pg_catalog.pg_index i join pg_catalog.pg_class c on c.oid = i.indrelid "
                 "left join pg_catalog.pg_constraint k on k.conindid = i.indexrelid and k.contype in ('p', 'u') "
                 "where c.relnamespace = 'public'::pg_catalog.regnamespace order by 1"))
        out << r.value("d").toString();
    return out;
}

class BackupRestoreTest : public DataFileTest {
protected:
    TestUsers users{file.db(), file.name()};
    QTemporaryDir dir;
    QStringList restored;  // databases to drop at the end

    void SetUp() override
    {
        DataFileInfo info;
        info.co_name = "Kalmir Medicals";
        info.dt1 = QDate(2010, 4, 1);
        info.dt2 = QDate(2011, 3, 31);
        as_program_data_file(file.db(), info);
        users.add(2, "clerk", "clerk pw");
        db().run_sql("insert into random_tbl (name, city, doctor) values (?, ?, ?), (?, ?, ?)",
                     {"O'BRIEN", "KOCHI", "DR. \"X\"", QString::fromUtf8("ŚRĪ ñame"), "TRICHUR", "-"});
        db().run_sql("update sequences set vno = 41, cash_bill_no = 7");
    }
    void TearDown() override
    {
        Db admin = Db::open(server_params());
        for (const QString& n : restored) {
            admin.run_sql("drop database if exists " + quote_identifier(n) + " with (force)");
            drop_data_file_roles(admin, n);
        }
    }

    // The data file dumped by the server's own tool as its owner, in the
    // format `format` ("p" a text of statements, "c" the custom archive).
    bool dumped_by_pg_dump(const QString& format, const QString& path)
    {
        ConnParams p = file.params();
        p.database = file.name();
        return run_pg_client("pg_dump", p, {"-F", format, "-f", path}).ok();
    }

    // A restore name of digits and lower-case letters only, unique to the test.
    QString restore_name(const char* suffix)
    {
        const QString n = QString(file.name()).remove('_') + suffix;
        restored << n;
        return n;
    }

    QString backup_now()
    {
        const QString path =
            backup_file_path(dir.path(), proposed_backup_name(file.name(), QDateTime::currentDateTime()));
        const ToolResult r = make_backup(file.params(), file.name(), path);
        EXPECT_TRUE(r.ok()) << r.output.toStdString();
        return path;
    }
};

}  // namespace

TEST(BackupNames, AsTheScreensProposeThem)
{
    const QDateTime t(QDate(2010, 3, 31), QTime(18, 5, 9));
    EXPECT_EQ(proposed_backup_name("shop0910", t), "shop09102010-03-31 18-05-09");
    EXPECT_EQ(auto_backup_file_name("shop0910", t), "shop091031-03-1018-05-09.backup");
    EXPECT_FALSE(enough_space_for_backup(10'000'000));
    EXPECT_TRUE(enough_space_for_backup(20'000'000));
    EXPECT_EQ(backup_size_text(2048), "2.0000");
    EXPECT_EQ(backup_size_text(1000), "0.9766");
    EXPECT_EQ(filter_restore_name_key("Shop 1"), "hop1");
    EXPECT_EQ(backup_file_path("/b", "my shop"), "/b/my shop.backup");
    for (const char* bad : {"", "  ", "../x", "a/b", ".."})
        EXPECT_TRUE(backup_file_path("/b", bad).isEmpty()) << bad;
}

TEST(BackupNames, RestoreListShowsBackupFilesNewestFirst)
{
    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTime();
    const struct {
        const char* name;
        int bytes;
        int days_ago;
    } files[] = {{"old.backup", 2048, 3}, {"new.backup", 10, 0}, {"notes.txt", 5, 1}, {"mid.backup", 0, 1}};
    for (const auto& f : files) {
        QFile file(dir.path() + "/" + f.name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(f.bytes, 'x'));
        file.flush();
        file.setFileTime(now.addDays(-f.days_ago), QFileDevice::FileModificationTime);
    }
    const std::vector<BackupFile> list = list_backup_files(dir.path());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "new.backup");
    EXPECT_EQ(list[1].name, "mid.backup");
    EXPECT_EQ(list[2].name, "old.backup");
    EXPECT_EQ(list[2].size, 2048);
    EXPECT_TRUE(list_backup_files(dir.path() + "/missing").empty());
}

// Restored with each table's rows in one COPY, and with every table of
// rows loaded in two shares of a row's blocks (as a table of many rows is).
TEST_F(BackupRestoreTest, RestoreUnderANewNameGivesTheSameRowsInEveryTable)
{
    const QString file_path = backup_now();
    const auto before = table_digests(db());
    EXPECT_GT(before.size(), 20u);
    const QStringList indexes = keys_and_indexes(db());
    EXPECT_GT(indexes.size(), 60);
    const RestoreShares whole = restore_shares;
    auto put_back = qScopeGuard([&] { restore_shares = whole; });
    restore_shares = {1, 1};
    {
        const QString name = restore_name("shares");
        const RestoreResult r = restore_data_file(harness_access(), name, file_path);
        ASSERT_EQ(r.outcome, RestoreOutcome::restored) << r.detail.toStdString();
        Db copy = Db::open(server_params(name));
        EXPECT_EQ(table_digests(copy), before);
        EXPECT_EQ(keys_and_indexes(copy), indexes);
    }
    restore_shares = whole;
    const QString name = restore_name("r");
    const RestoreResult r = restore_data_file(harness_access(), name, file_path);
    ASSERT_EQ(r.outcome, RestoreOutcome::restored) << r.tool.output.toStdString() << r.detail.toStdString();

    Db copy = Db::open(server_params(name));
    EXPECT_EQ(table_digests(copy), before);
    // Its keys and indexes, which the restore drops for the rows and makes
    // again after them, all stand as they stood.
    EXPECT_EQ(keys_and_indexes(copy), indexes);

    // The restored data file works like any other: its user logs on with
    // the same password and works in its tables.
    Db clerk = Db::open(harness_access().as_user(name, user_role_of(copy, 2), "clerk pw"));
    EXPECT_EQ(clerk.scalar("select co_name from super").toString(), "Kalmir Medicals");
    clerk.run_sql("insert into random_tbl (name) values ('NEW')");

    // Restoring again under the same name is refused and changes nothing.
    const auto after_use = table_digests(copy);
    const RestoreResult again = restore_data_file(harness_access(), name, file_path);
    EXPECT_EQ(again.outcome, RestoreOutcome::exists);
    EXPECT_EQ(table_digests(copy), after_use);
}

TEST_F(BackupRestoreTest, FailuresLeaveNothingBehind)
{
    // A dump refused by the server leaves no file for the restore list.
    ConnParams wrong = file.params();
    wrong.password = "not the password";
    const QString path = backup_file_path(dir.path(), "refused");
    const ToolResult dump = make_backup(wrong, file.name(), path);
    EXPECT_FALSE(dump.ok());
    EXPECT_FALSE(dump.output.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(make_backup(file.params(), "bad name", path).ok());

    // A damaged file: no half-restored data file.
    const QString damaged = dir.path() + "/damaged.backup";
    write_text_file(damaged, "PGDMP but not really");
    const QString name = restore_name("d");
    const RestoreResult r = restore_data_file(harness_access(), name, damaged);
    EXPECT_EQ(r.outcome, RestoreOutcome::failed);
    EXPECT_FALSE(r.tool.ok());
    Db admin = Db::open(server_params());
    EXPECT_FALSE(admin.scalar("select 1 from pg_database where datname = ?", {name}).isValid());

    // Names the data-file list would not show, or that are not plain.
    for (const char* bad : {"edb", "mytemplate", "Shop", "a_b", "", "1shop"})
        EXPECT_EQ(restore_data_file(harness_access(), bad, damaged).outcome, RestoreOutcome::bad_name) << bad;
}

// A restore says what it restored or refuses, and a refused one leaves
// neither the database nor any role of the data file it began, whatever
// stopped it.
TEST_F(BackupRestoreTest, RefusedRestoresSayWhyAndLeaveNothingBehind)
{
    Db admin = Db::open(server_params());
    const ConnParams server = server_params();

    // A backup of another database: tables of its own, no firm, no users.
    const QString other = QString(file.name()).remove('_') + "notes";
    restored << other;
    admin.run_sql("create database " + quote_identifier(other));
    {
        ConnParams p = server;
        p.database = other;
        Db o = Db::open(p);
        o.run_sql("create table t (a integer)");
        o.run_sql("create table shop_notes (note text)");
        o.run_sql("insert into shop_notes values ('D''SOUZA CALLED')");
    }
    const QString other_backup = backup_file_path(dir.path(), "other");
    ASSERT_TRUE(make_backup(server, other, other_backup).ok());
    const QString maintenance_backup = backup_file_path(dir.path(), "maintenance");
    ASSERT_TRUE(make_backup(server, "postgres", maintenance_backup).ok());

    // A newer version's backup: its data file a structure step past this
    // version's. Named apart from the good one below, which a name by the
    // second would overwrite when both are made within one second.
    Db super = Db::open(file.params());
    super.run_sql("update tarvo_schema set step = step + 5");
    const QString newer_backup = backup_file_path(dir.path(), "newer");
    ASSERT_TRUE(make_backup(file.params(), file.name(), newer_backup).ok());
    super.run_sql("update tarvo_schema set step = step - 5");

    // Files that are no backup of the program's: a zip, a text, the
    // server's plain text of a data file's statements; and a backup whose
    // header is damaged.
    const QString zip = dir.path() + "/shop.zip";
    {
        QFile f(zip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10) + QByteArray(300, 'z'));
    }
    const QString text = dir.path() + "/notes.backup";
    write_text_file(text, "O'NEIL 1,00,000 PAID\nD'SOUZA 12 CRORE DUE\n");
    const QString plain = dir.path() + "/plain.backup";
    ASSERT_TRUE(dumped_by_pg_dump("p", plain));
    const QString bad_header = dir.path() + "/header.backup";
    {
        QByteArray bytes = read_file_bytes(backup_now());
        for (qsizetype i = 5; i < 8; ++i) bytes[i] = char(0x7f);
        QFile f(bad_header);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A header whose count of entries was changed: the restore tool lists
    // the first three entries alone, and no firm and no users.
    const QString cut_count = dir.path() + "/count.backup";
    {
        QByteArray bytes = read_file_bytes(backup_now());
        ASSERT_EQ(bytes[8], 4) << "an integer of four bytes";
        // After the version, the sizes, the format, the compression and
        // the time (each number a sign byte and four bytes), three texts.
        qsizetype at = 11 + 5 + 7 * 5;
        for (int i = 0; i < 3; ++i) at += 5 + qFromLittleEndian<qint32>(bytes.constData() + at + 1);
        ASSERT_GT(qFromLittleEndian<qint32>(bytes.constData() + at + 1), 3);
        qToLittleEndian<qint32>(3, bytes.data() + at + 1);
        QFile f(cut_count);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A damaged backup: bytes flipped in the middle of its rows (a year's
    // worth of rows, so that the middle of the file is rows).
    const QString damaged_backup = backup_file_path(dir.path(), "damaged");
    {
        db().run_sql("insert into random_tbl (name, city) select left(md5(i::text), 40), left(md5((i * 7)::text), 25) "
                     "from generate_series(1, 20000) i");
        ASSERT_TRUE(make_backup(file.params(), file.name(), damaged_backup).ok());
        QByteArray bytes = read_file_bytes(damaged_backup);
        for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) bytes[i] = char(~bytes[i]);
        QFile f(damaged_backup);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        db().run_sql("delete from random_tbl where length(name) = 32");
    }

    // A good backup, met by a server whose connections for the new data
    // file's owner are full.
    const QString good_backup = backup_now();

    struct Case {
        const char* label;
        QString backup;
        const char* says;  // in the detail
        bool connections_full = false;
    };
    const Case cases[] = {
        {"another database", other_backup, "NO DATA FILE"},
        {"the maintenance database", maintenance_backup, "NO DATA FILE"},
        {"a newer version's", newer_backup, "MADE BY A NEWER VERSION"},
        {"damaged", damaged_backup, "DAMAGED"},
        {"a zip", zip, "IS NOT A BACKUP OF A DATA FILE"},
        {"a text", text, "IS NOT A BACKUP OF A DATA FILE"},
        {"the server's plain text", plain, "NOT A BACKUP MADE BY THIS PROGRAM"},
        {"a damaged header", bad_header, "DAMAGED"},
        {"a header's count of entries changed", cut_count, "IS DAMAGED: IT CANNOT BE READ WHOLE"},
        {"connections full", good_backup, "TOOK NO MORE LOG-ONS WHILE CREATING DATABASE", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString name = restore_name(QString("x%1").arg(n++).toLatin1().constData());
        if (c.connections_full)
            admin.run_sql("create role \"" + data_file_role_name("owner", name) + "\" login connection limit 0");
        const RestoreResult r = restore_data_file(harness_access(), name, c.backup);
        EXPECT_EQ(r.outcome, RestoreOutcome::failed);
        EXPECT_TRUE(r.detail.toUpper().contains(QString(c.says).toUpper()))
            << r.detail.toStdString() << "\n" << r.tool.output.toStdString();
        // The program's own words, never the server tool's.
        EXPECT_FALSE(r.tool.output.contains("psql") || r.detail.contains("psql")) << r.tool.output.toStdString();
        EXPECT_FALSE(admin.scalar("select 1 from pg_database where datname = ?", {name}).isValid());
        EXPECT_EQ(admin.scalar("select string_agg(rolname, ', ') from pg_roles where rolname like ?",
                               {"%@" + name})
                      .toString(),
                  QString());
    }
}

TEST_F(BackupRestoreTest, AFailedDumpKeepsTheEarlierBackupByteForByte)
{
    const QString path = backup_file_path(dir.path(), "shop's last");
    ASSERT_TRUE(make_backup(file.params(), file.name(), path).ok());
    const QByteArray good = read_file_bytes(path);
    ASSERT_FALSE(good.isEmpty());
    db().run_sql("insert into random_tbl (name, city, doctor) values ('AFTER THE BACKUP', 'KOCHI', '-')");

    // The server refuses the log-on; the dump tool fails on a data file
    // that is not there.
    ConnParams wrong = file.params();
    wrong.password = "not the password";
    EXPECT_FALSE(make_backup(wrong, file.name(), path).ok());
    EXPECT_EQ(read_file_bytes(path), good);
    const ToolResult missing = make_backup(file.params(), file.name() + "gone", path);
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(missing.output.isEmpty());
    EXPECT_EQ(read_file_bytes(path), good);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"shop's last.backup"});

    // A dump that succeeds replaces it, and leaves nothing else.
    ASSERT_TRUE(make_backup(file.params(), file.name(), path).ok());
    EXPECT_NE(read_file_bytes(path), good);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"shop's last.backup"});
}

TEST_F(BackupRestoreTest, BackupScreenSavesIntoTheChosenFolder)
{
    ProgramFolder folder;
    folder.point(state, file.name());
    backup form(state);
    EXPECT_TRUE(form.Text1->text().startsWith(file.name() + QDate::currentDate().toString("yyyy-MM-dd")));
    form.set_dir_path(dir.path());
    form.Text1->setText("shop with blanks");
    msg.expect("");
    form.Command1_Click();
    EXPECT_EQ(msg.shown().back().style & 0x70, int(mb_information))
        << msg.shown().back().prompt.toStdString();
    EXPECT_TRUE(QFile::exists(dir.path() + "/shop with blanks.backup"));
    ASSERT_EQ(form.File1->count(), 1);
    EXPECT_EQ(form.File1->item(0)->text(), "shop with blanks.backup");

    // The same name again: asked first, No by default; No keeps the file.
    const QByteArray first = read_file_bytes(dir.path() + "/shop with blanks.backup");
    const QString replace = "FILE " + dir.path() + "/shop with blanks.backup ALREADY EXISTS. REPLACE IT?";
    msg.expect(replace, ans_no);
    form.Command1_Click();
    EXPECT_EQ(msg.shown().back().style, mb_yes_no + mb_question + mb_default2);
    EXPECT_EQ(read_file_bytes(dir.path() + "/shop with blanks.backup"), first);
    db().run_sql("insert into random_tbl (name, city, doctor) values ('AFTER THE BACKUP', 'KOCHI', '-')");
    msg.expect(replace, ans_yes);
    msg.expect("");
    form.Command1_Click();
    EXPECT_EQ(msg.shown().back().style & 0x70, int(mb_information)) << msg.shown().back().prompt.toStdString();
    EXPECT_NE(read_file_bytes(dir.path() + "/shop with blanks.backup"), first);
    EXPECT_EQ(form.File1->count(), 1);

    // The box over the window may leave the window behind it active (the
    // main window): after the box the window in front has the keys again,
    // and its list is the folder's as it is whenever it comes to the front.
    QWidget other;
    other.show();
    struct LeavingAnotherActive : MsgBox {
        MsgBox& answers;
        QWidget& behind;
        LeavingAnotherActive(MsgBox& a, QWidget& b) : answers(a), behind(b) {}
        int show(const QString& prompt, int style, const QString& title) override
        {
            QApplication::setActiveWindow(&behind);
            return answers.show(prompt, style, title);
        }
        QString input(const QString& prompt, const QString& title, const QString& text, bool* ok) override
        {
            return answers.input(prompt, title, text, ok);
        }
    } boxes(msg, other);
    state.msg = &boxes;
    form.show();
    msg.expect("");
    form.Command1_Click();
    state.msg = &msg;
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isAncestorOf(QApplication::focusWidget()); }, 5000));
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QFile::remove(dir.path() + "/shop with blanks.backup"));
    QApplication::setActiveWindow(&form);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.File1->count() == 0; }, 5000)) << "the deleted backup still listed";
    form.hide();

    form.set_dir_path(dir.path() + "/missing");
    msg.expect("SELECT PROPER DRIVE");
    form.Command1_Click();
}

TEST_F(BackupRestoreTest, RestoreScreenListsRestoresAndRefusesAnExistingName)
{
    ProgramFolder folder;
    folder.point(state, QString());
    const QString file_path = backup_now();
    const QString name = restore_name("s");

    restore form(state);
    form.set_dir_path(dir.path());
    ASSERT_EQ(form.g->rowCount(), 1);
    EXPECT_EQ(form.g->item(0, 1)->text(), QFileInfo(file_path).fileName());
    EXPECT_EQ(form.g->item(0, 4)->text(), " K B");

    form.Text1->setFocus();
    QTest::keyClicks(form.Text1, "Shop 1");
    EXPECT_EQ(form.Text1->text(), "hop1");
    form.Text1->setText(name);
    form.Command1_Click();  // no file chosen yet: the first one is put under the cursor
    EXPECT_EQ(form.g->currentRow(), 0);

    // The backup keeps no password of its super user: whoever restores it
    // gives him one (typed twice; a slip is asked again), nobody else.
    msg.expect_input("Restorer PW");
    msg.expect_input("restorer pv");
    msg.expect("THE PASSWORDS DIFFER.");
    msg.expect_input("Restorer PW");
    msg.expect_input("Restorer PW");
    msg.expect("");
    form.Command1_Click();
    EXPECT_TRUE(msg.shown().back().prompt.startsWith("RESTORE DONE. DATAFILE : " + name))
        << msg.shown().back().prompt.toStdString();
    EXPECT_NO_THROW(Db::open(harness_access().as_user(name, data_file_role_name("user1", name), "restorer pw")));
    EXPECT_NO_THROW(Db::open(harness_access().as_user(name, data_file_role_name("user2", name), "clerk pw")));

    form.Text1->setText(name);
    msg.expect("DATAFILE " + name + " EXISTS ALREADY. RESTORE UNDER A NEW NAME.");
    form.Command1_Click();
}

// A user who changed his own name and password in this run still backs up:
// the session's dumps (Ctrl+B and the automatic backup) log in as his role
// with the password it has now.
TEST_F(BackupRestoreTest, TheSessionsBackupsFollowTheUsersNewPasswordAndName)
{
    ProgramFolder folder;
    folder.point(state, file.name());
    state.conn.close();
    const GoResult r = log_on(state, harness_access(), file.name(), users.name("clerk"), "clerk pw");
    ASSERT_EQ(r.outcome, GoOutcome::ok) << r.detail.toStdString();

    users::usr_mod changes(state);
    changes.Combo1->setCurrentIndex(changes.Combo1->findData(QVariant::fromValue<qlonglong>(2)));
    changes.Combo1_Click();
    changes.Text1->setText(users.name("renamed"));
    changes.Text2->setText("clerk pw");
    changes.Text3->setText("new pw");
    changes.Text4->setText("new pw");
    msg.expect("ACCEPT ?", ans_yes);
    msg.expect("SUCCESSFULLY CHANGED.");
    changes.Command1_Click();
    ASSERT_EQ(state.user_name, users.name("renamed"));

    backup form(state);
    form.set_dir_path(dir.path());
    form.Text1->setText("after the change");
    msg.expect("");
    form.Command1_Click();
    EXPECT_EQ(msg.shown().back().style & 0x70, int(mb_information))
        << msg.shown().back().prompt.toStdString();
    EXPECT_TRUE(QFile::exists(dir.path() + "/after the change.backup"));

    // The automatic backup of the main window, one second after it opened.
    state.opt_auto_back = dir.path();
    state.opt_back_int = 10;
    MDIForm1 window(state);
    window.Timer2->stop();
    std::vector<BackupJob> jobs;
    window.set_backup_starter([&](const BackupJob& j) { jobs.push_back(j); });
    window.Timer2_Timer();
    ASSERT_EQ(jobs.size(), 1u);
    const ToolResult dump = run_pg_client("pg_dump", jobs[0].to, jobs[0].args);
    EXPECT_TRUE(dump.ok()) << dump.output.toStdString();
    EXPECT_TRUE(QFile::exists(jobs[0].file));
}

// A backup made from the start form by the version before the data files'
// owners logged on (fixtures/dsouza_made_before_owner_log_ons.backup, made
// on another server: a small generated year of "D'SOUZA MEDICALS", its
// super user "admin" with the password "shop boss 1", "clerk" with
// "counter clerk" and "d_souza" with "night shift"): restored here, each
// user logs on with his own password and nobody with another's, and the
// data file keeps every promise the checker knows.
TEST(BackupOfTheVersionBefore, RestoredItsUsersLogOnWithTheirOwnPasswords)
{
    const QString name = QString("dsouza%1").arg(QCoreApplication::applicationPid());
    auto drop = qScopeGuard([&] {
        Db admin = Db::open(server_params());
        admin.run_sql("drop database if exists " + quote_identifier(name) + " with (force)");
        drop_data_file_roles(admin, name);
    });
    const RestoreResult r = restore_data_file(
        harness_access(), name, source_dir() + "/tests/maintenance/fixtures/dsouza_made_before_owner_log_ons.backup",
        [] { return QString("not asked: the backup keeps the super user's password"); });
    ASSERT_EQ(r.outcome, RestoreOutcome::restored) << r.tool.output.toStdString() << r.detail.toStdString();
    const struct {
        int userid;
        const char* password;
    } users[] = {{1, "shop boss 1"}, {2, "counter clerk"}, {3, "night shift"}};
    for (const auto& u : users) {
        const QString role = data_file_role_name("user" + QString::number(u.userid), name);
        EXPECT_NO_THROW(Db::open(harness_access().as_user(name, role, u.password))) << role.toStdString();
        EXPECT_THROW(Db::open(harness_access().as_user(name, role, "night shift " + QString(u.password))), DbError);
    }
    Db clerk = Db::open(harness_access().as_user(name, data_file_role_name("user2", name), "counter clerk"));
    EXPECT_EQ(clerk.scalar("select co_name from super").toString(), "D'SOUZA MEDICALS");
    EXPECT_GT(clerk.scalar("select count(*) from bills").toInt(), 200);
    Db o = Db::open(harness_server().owner(name));
    o.run_sql("set search_path = public, pg_catalog");
    const std::vector<check::Problem> problems = check::check_data_file(o);
    EXPECT_TRUE(problems.empty()) << check::describe(problems).toStdString();
}

// A table somebody made in a data file is left out of the program's backup,
// which says so; a backup that holds one (made before, or by the server's
// own tool) restores the program's tables and names what it left out, as
// it names a column somebody added to a table of the program's: with each
// table's rows in one COPY, and in two shares of a row each.
TEST_F(BackupRestoreTest, AStrayTableIsLeftOutOfTheBackupAndOfItsRestore)
{
    Db super = Db::open(file.params());
    super.run_sql("create table loyalty_points (cust integer, points integer)");
    super.run_sql("insert into loyalty_points values (200, 1500)");
    super.run_sql("alter table random_tbl add column note text");
    super.run_sql("update random_tbl set note = 'REGULAR'");
    // The start's list names it the day it appears.
    const std::vector<DataFileRow> listed =
        list_data_files(harness_access(), {file.name()}, ListingOptions{});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].strays, QStringList{"loyalty_points"});
    const QString path = backup_file_path(dir.path(), "stray");
    const ToolResult made = make_backup(file.params(), file.name(), path);
    ASSERT_TRUE(made.ok()) << made.output.toStdString();
    EXPECT_TRUE(made.output.contains("loyalty_points")) << made.output.toStdString();
    const QString whole = dir.path() + "/whole.backup";
    ASSERT_TRUE(dumped_by_pg_dump("c", whole));
    int n = 0;
    const RestoreShares one_copy = restore_shares;
    auto put_back = qScopeGuard([&] { restore_shares = one_copy; });
    for (const RestoreShares shares : {one_copy, RestoreShares{1, 1}})
        for (const QString& backup : {path, whole}) {
            SCOPED_TRACE(backup.toStdString() + (shares.bytes == 1 ? " in shares" : ""));
            restore_shares = shares;
            const QString name = restore_name(QString("s%1").arg(n++).toLatin1().constData());
            const RestoreResult r = restore_data_file(harness_access(), name, backup);
            ASSERT_EQ(r.outcome, RestoreOutcome::restored) << r.detail.toStdString();
            const QStringList left_out = backup == whole ? QStringList{"loyalty_points", "random_tbl.note"}
                                                         : QStringList{"random_tbl.note"};
            EXPECT_EQ(r.left_out, left_out);
            ConnParams p = server_params(name);
            Db copy = Db::open(p);
            EXPECT_FALSE(copy.scalar("select to_regclass('public.loyalty_points') is not null").toBool());
            EXPECT_EQ(copy.scalar("select string_agg(name, ',' order by name) from random_tbl").toString(),
                      QString::fromUtf8("O'BRIEN,ŚRĪ ñame"));
            Db admin = Db::open(server_params());
            const std::optional<DataFileRow> listing = read_data_file_listing(admin, name);
            ASSERT_TRUE(listing.has_value());
            EXPECT_EQ(listing->strays, QStringList{});
        }
}

// A backup of a data file an earlier version kept: the structure step it
// had taken, and the monthly sales counting a draft's units as that version
// counted them. Restored, it is what the upgrade of that data file gives:
// the month counts the saved line alone, and every key and index stands as
// in a data file of this version, those of the kept summaries written anew
// too.
TEST_F(BackupRestoreTest, AnEarlierVersionsBackupIsBroughtUpAsItsUpgradeWould)
{
    const QStringList indexes = keys_and_indexes(db());
    Db super = Db::open(file.params());
    super.begin();
    super.run_sql("set local session_replication_role = replica");
    super.run_sql("insert into medicines (mcode, mname) values (901, 'PARA 500')");
    // Bill 5's saved line of 3, and a new bill's draft of 2.
    super.run_sql("insert into bills (code, mcode, invt_ref, sqty, rate, op, inv_date, cash_no, saved_bill, "
                  "saved_units) values (9001, 901, 1, 3, 12, 1, '2010-05-09', 5, 0, 0), "
                  "(9002, 901, 1, 2, 12, 1, '2010-05-10', 0, 0, 0)");
    super.run_sql("insert into avg_sale (month_year, p_qty, s_qty, mcode) values (52010, 0, 5, 901)");
    super.run_sql("update tarvo_schema set step = 1");
    super.commit();
    const QString backup = backup_now();
    const QString name = restore_name("old");
    const RestoreResult r = restore_data_file(harness_access(), name, backup);
    ASSERT_EQ(r.outcome, RestoreOutcome::restored) << r.detail.toStdString();
    Db copy = Db::open(server_params(name));
    EXPECT_EQ(copy.scalar("select s_qty from avg_sale where mcode = 901 and month_year = 52010").toInt(), 3);
    EXPECT_EQ(copy.scalar("select coalesce(sum(sqty), 0) from product_month_sums where mcode = 901").toInt(), 3);
    EXPECT_EQ(keys_and_indexes(copy), indexes);
}

// A backup of a data file of step 11, whose lines carry no share of their
// bill's VAT: restored, they carry what the upgrade of that data file gives
// them (UpgradeTest.AnOlderDataFilesLinesTakeTheirShareOfTheirBillsVat),
// and the bill's kept sale value is its print's, 93.69 less 3.70.
TEST_F(BackupRestoreTest, AnEarlierVersionsLinesTakeTheirShareOfTheirBillsVatAtTheRestore)
{
    Db super = Db::open(file.params());
    super.begin();
    super.run_sql("set local session_replication_role = replica");
    super.run_sql("insert into medicines (mcode, mname) values (904, 'O''NEIL''S SYRUP')");
    super.run_sql("insert into bills (code, mcode, invt_ref, sqty, rate, tax_rate, sale4_amt, vat4_amt, row_amt, op, "
                  "inv_date, cash_no) values (9201, 904, 1, 1, 30, 4, 30, 1.2345, 31.23, 2, '2010-05-09', 6), "
                  "(9202, 904, 1, 1, 30, 4, 30, 1.2345, 31.23, 2, '2010-05-09', 6), "
                  "(9203, 904, 1, 1, 30, 4, 30, 1.2345, 31.23, 2, '2010-05-09', 6)");
    // The data file's code of that step named no share.
    super.run_sql("drop trigger bills_to_product_months_change on bills");
    super.run_sql("drop trigger bills_before_change on bills");
    super.run_sql("alter table bills drop column vat_share");
    super.run_sql("update tarvo_schema set step = 11");
    super.commit();
    const QString backup = backup_now();
    const QString name = restore_name("shares");
    const RestoreResult r = restore_data_file(harness_access(), name, backup);
    ASSERT_EQ(r.outcome, RestoreOutcome::restored) << r.detail.toStdString();
    Db copy = Db::open(server_params(name));
    EXPECT_EQ(copy.scalar("select string_agg(code || ':' || vat_share, ' ' order by code) from bills "
                          "where mcode = 904")
                  .toString(),
              "9201:1.23 9202:1.23 9203:1.24");
    EXPECT_EQ(copy.scalar("select sale::text from bill_sums where cash_no = 6 and inv_date = '2010-05-09'")
                  .toString(),
              "89.9900");
}

// A backup this version made, by the clerk's log-on (which reads nothing of
// what the data file records of its own schema) and by the server's
// superuser's: restored, the data file takes no structure step, and the
// kept summaries the backup gave are checked against their rows and kept,
// not written anew. The program's log says what the securing changed.
TEST_F(BackupRestoreTest, ThisVersionsBackupTakesNoStructureStepAtItsRestore)
{
    const struct {
        const char* maker;
        ConnParams who;
    } makers[] = {
        {"clerk", harness_access().as_user(file.name(), user_role_of(db(), 2), "clerk pw")},
        {"admin", file.params()},
    };
    auto no_log = qScopeGuard([] { write_log_to({}); });
    for (const auto& m : makers) {
        SCOPED_TRACE(m.maker);
        const QString backup = backup_file_path(dir.path(), m.maker);
        const ToolResult made = make_backup(m.who, file.name(), backup);
        ASSERT_TRUE(made.ok()) << made.output.toStdString();
        const QString name = restore_name(m.maker);
        QTemporaryDir log_dir;
        const QString log = log_dir.filePath("tarvo.log");
        write_log_to(log);
        const RestoreResult r = restore_data_file(harness_access(), name, backup);
        write_log_to({});
        ASSERT_EQ(r.outcome, RestoreOutcome::restored) << r.detail.toStdString();
        const QString logged = QString::fromUtf8(read_file_bytes(log));
        // The securing's own line: the code installed anew in the file.
        EXPECT_TRUE(logged.contains("upgrade of " + name + " code installed")) << qPrintable(logged);
        EXPECT_FALSE(logged.contains("structure step")) << qPrintable(logged);
        EXPECT_FALSE(logged.contains("written anew")) << qPrintable(logged);
    }
}

// A user's backup carries the data file's `tarvo_schema` whole, where
// every version of the program reads which version made a backup (an
// earlier one reads nothing else of this version's: neither the listing
// nor the marks of steps it does not know). Made as the clerk from a data
// file a newer version keeps (its step five past this version's, its
// listing this version's), it is refused by this version's restore as that
// newer version's, in its own words, as an earlier version refuses this
// version's.
TEST_F(BackupRestoreTest, AUsersBackupCarriesItsVersionWhereEveryVersionReadsIt)
{
    const ConnParams clerk = harness_access().as_user(file.name(), user_role_of(db(), 2), "clerk pw");
    const QString backup = backup_file_path(dir.path(), "clerk");
    Db super = Db::open(file.params());
    super.run_sql("update tarvo_schema set step = step + 5");
    const ToolResult made = make_backup(clerk, file.name(), backup);
    super.run_sql("update tarvo_schema set step = step - 5");
    ASSERT_TRUE(made.ok()) << made.output.toStdString();
    const ToolResult listed = run_pg_tool("pg_restore", {"-l", backup}, false, {});
    ASSERT_TRUE(listed.ok());
    EXPECT_TRUE(listed.output.contains(" TABLE DATA public tarvo_schema ")) << listed.output.toStdString();
    EXPECT_FALSE(listed.output.contains("user_verifiers")) << listed.output.toStdString();
    const QString name = restore_name("newer");
    const RestoreResult r = restore_data_file(harness_access(), name, backup);
    EXPECT_EQ(r.outcome, RestoreOutcome::failed);
    EXPECT_EQ(r.detail, QString("THE BACKUP WAS MADE BY A NEWER VERSION OF THE PROGRAM (STRUCTURE %1; THIS VERSION "
                                "KNOWS UP TO %2). RESTORE IT WITH THAT VERSION. NOTHING RESTORED.")
                            .arg(latest_structure_step() + 5)
                            .arg(latest_structure_step()));
    Db admin = Db::open(server_params());
    EXPECT_FALSE(admin.scalar("select 1 from pg_database where datname = ?", {name}).isValid());
}

// The automatic backup, made as the logged-on user, of a data file that
// holds the shop's own schemas (one with a table, one with only a sequence)
// and a table of its own in `public`: the user may enter none of those
// schemas, and the dump leaves them out as every backup does, so it is
// made.
TEST_F(BackupRestoreTest, AUsersAutomaticBackupLeavesOutTheShopsOwnSchemas)
{
    Db super = Db::open(file.params());
    super.run_sql("create schema extra");
    super.run_sql("create table extra.notes (id integer, note text)");
    super.run_sql("insert into extra.notes values (1, 'D''SOUZA PAID 1,00,000')");
    super.run_sql("create schema counters");
    super.run_sql("create sequence counters.next_card start 1001");
    super.run_sql("create table loyalty_points (cust integer, points integer)");
    list_data_files(harness_access(), {file.name()}, ListingOptions{});  // the start's securing
    const ConnParams clerk = harness_access().as_user(file.name(), user_role_of(db(), 2), "clerk pw");
    Db session = Db::open(clerk);
    BackupJob job = make_backup_job(dir.path(), file.name(), clerk.host, clerk.port, clerk.user, clerk.password,
                                    QDateTime::currentDateTime());
    job.args << auto_backup_left_out(session);
    const ToolResult r = run_pg_client("pg_dump", job.to, job.args);
    ASSERT_TRUE(r.ok()) << r.output.toStdString();
    const ToolResult listed = run_pg_tool("pg_restore", {"-l", job.file}, false, {});
    EXPECT_FALSE(listed.output.contains("extra")) << listed.output.toStdString();
    EXPECT_FALSE(listed.output.contains("loyalty_points")) << listed.output.toStdString();
    EXPECT_TRUE(listed.output.contains(" TABLE DATA public tarvo_schema ")) << listed.output.toStdString();
}

// A backup whose kept figures do not agree with its rows (rows written past
// the data file's triggers, and a figure of no bill at all): the restored
// data file's figures are its rows'.
TEST_F(BackupRestoreTest, KeptFiguresTamperedWithInTheBackupAreRightAfterItsRestore)
{
    Db super = Db::open(file.params());
    super.begin();
    super.run_sql("set local session_replication_role = replica");
    super.run_sql("insert into medicines (mcode, mname) values (902, 'COUGH SYRUP'), (903, 'O''NEIL''S BALM')");
    super.run_sql("insert into bills (code, mcode, invt_ref, sqty, rate, op, inv_date, cash_no, cust_name, "
                  "eff_sal_price_no_tax, l_cost_no_tax) values "
                  "(9101, 902, 1, 4, 25, 1, '2010-06-01', 8, 'O''NEIL', 25, 20), "
                  "(9102, 903, 1, 1, 100000, 1, '2010-06-02', 9, '-', 100000, 90000)");
    super.run_sql("insert into bill_sums (inv_date, op, cash_no, credit_no, counter_no, lines, sqty, sqty_lines, "
                  "sale, sale_lines, cost, cost_lines) values ('2010-06-03', 1, 77, 0, 0, 1, 500, 1, 5, 1, 5, 1)");
    super.run_sql("insert into product_month_sums (month, mcode, op, cash, credit, counter, lines, sqty, "
                  "sqty_lines, sale, sale_lines) values ('2010-06-01', 902, 1, true, false, false, 1, 400, 1, "
                  "10000, 1)");
    super.commit();
    const QString backup = backup_now();
    const QString name = restore_name("kept");
    const RestoreResult r = restore_data_file(harness_access(), name, backup);
    ASSERT_EQ(r.outcome, RestoreOutcome::restored) << r.detail.toStdString();
    Db copy = Db::open(server_params(name));
    const char* const saved = "(cash_no > 0 or credit_no > 0 or counter_no > 0)";
    EXPECT_EQ(copy.scalar("select coalesce(sum(sqty), 0) from bill_sums").toLongLong(),
              copy.scalar(QString("select coalesce(sum(b.sqty), 0) from bills b join medicines m on m.mcode = "
                                  "b.mcode where ") + saved)
                  .toLongLong());
    EXPECT_EQ(copy.scalar("select sqty from bill_sums where cash_no = 9").toInt(), 1);
    EXPECT_FALSE(copy.scalar("select 1 from bill_sums where cash_no = 77").isValid());
    EXPECT_EQ(copy.scalar("select string_agg(mcode || ':' || sqty, ',' order by mcode) from product_month_sums "
                          "where month = '2010-06-01'")
                  .toString(),
              "902:4,903:1");
    EXPECT_EQ(copy.scalar("select count(*) from bill_patients where cust_name in ('O''NEIL', '-')").toInt(), 2);
}

// A backup whose rows an index of the program's refuses (two rows of one
// product's month of sales, written where that index was dropped): its
// refusal fails the restore by its table's name before the file is
// committed, leaving nothing of it.
TEST_F(BackupRestoreTest, AnIndexTheRowsRefuseFailsTheRestoreByItsTableAndLeavesNothing)
{
    Db super = Db::open(file.params());
    super.run_sql("drop index avg_sale_product");
    super.run_sql("insert into avg_sale (month_year, p_qty, s_qty, mcode) values (52010, 0, 5, 901), "
                  "(52010, 0, 2, 901)");
    const QString backup = backup_now();
    const QString name = restore_name("twice");
    QStringList told;
    const RestoreResult r =
        restore_data_file(harness_access(), name, backup, {}, [&](const QString& text) { told << text; });
    EXPECT_EQ(r.outcome, RestoreOutcome::failed);
    EXPECT_TRUE(r.detail.startsWith("THE DATA SERVER REFUSED THE RESTORE WHILE RESTORING AVG_SALE (BACKUP FILE " +
                                    QFileInfo(backup).fileName() + ") [23505]. NOTHING RESTORED."))
        << r.detail.toStdString();
    EXPECT_FALSE(told.contains("SECURING NEW FILE")) << told.join(", ").toStdString();
    Db admin = Db::open(server_params());
    EXPECT_FALSE(admin.scalar("select 1 from pg_database where datname = ?", {name}).isValid());
    EXPECT_EQ(admin.scalar("select string_agg(rolname, ', ') from pg_roles where rolname like ?", {"%@" + name})
                  .toString(),
              QString());
}

// The session loading the bills ends (the server stays up) while other
// sessions have begun tables after it: the restore fails as a lost server
// does, naming the bills, whose rows were lost, not the table told last.
// The bills' keys wait on a lock the test holds, so their session is still
// at work when it is ended.
TEST_F(BackupRestoreTest, ASessionLostWhileTheServerStaysNamesItsTable)
{
    const QString backup = backup_now();
    const QString name = restore_name("lost");
    std::mutex m;
    std::condition_variable changed;
    QStringList told;
    bool held = false;
    QString ended;  // what the test's session saw, or why it could not
    std::thread ender;
    const RestoreResult r = restore_data_file(harness_access(), name, backup, {}, [&](const QString& text) {
        std::unique_lock<std::mutex> lock(m);
        told << text;
        changed.notify_all();
        if (text != "RESTORING BILLS" || ender.joinable())
            return;
        ender = std::thread([&] {
            const auto tell = [&](const QString& what) {
                std::lock_guard<std::mutex> lock(m);
                ended = what;
                held = true;
                changed.notify_all();
            };
            try {
                Db s = Db::open(server_params(name));
                s.begin();
                s.run_sql("lock table public.bills in access share mode");
                {
                    std::lock_guard<std::mutex> lock(m);
                    held = true;
                    changed.notify_all();
                }
                // The bills' session waiting on the lock, a table begun after them.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                QVariant pid;
                for (;;) {
                    QString last;
                    {
                        std::lock_guard<std::mutex> lock(m);
                        last = told.last();
                    }
                    if (last != "RESTORING BILLS" && last.startsWith("RESTORING "))
                        pid = s.scalar("select pid from pg_stat_activity where datname = ? and "
                                       "wait_event_type = 'Lock' and query ilike 'alter table public.bills %'",
                                       {name});
                    if (pid.isValid() || std::chrono::steady_clock::now() > deadline)
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                if (!pid.isValid())
                    return tell("no session of the bills waited on the lock after another table was begun");
                s.scalar("select pg_terminate_backend(?)", {pid});
                s.rollback();
                tell("ended");
            } catch (const DbError& e) {
                tell(e.message());
            }
        });
        changed.wait(lock, [&] { return held; });
    });
    if (ender.joinable())
        ender.join();
    EXPECT_EQ(ended, "ended") << told.join(", ").toStdString();
    EXPECT_EQ(r.outcome, RestoreOutcome::failed);
    EXPECT_TRUE(r.detail.startsWith("THE DATA SERVER WAS LOST WHILE RESTORING BILLS (BACKUP FILE " +
                                    QFileInfo(backup).fileName() + ")"))
        << r.detail.toStdString() << "\n" << told.join(", ").toStdString();
    Db admin = Db::open(server_params());
    EXPECT_FALSE(admin.scalar("select 1 from pg_database where datname = ?", {name}).isValid());
}
