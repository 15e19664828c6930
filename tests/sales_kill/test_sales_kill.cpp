// A workstation killed (SIGKILL) in the middle of its SAVEs, round after
// round: a cash bill with its returns, a credit bill with its day-book rows
// and open row, a customer credit note. Each kill lands a few milliseconds
// after the SAVE began, or while the SAVE waits for the `sequences` row the
// test holds. Once the server has dropped the killed session, the document
// is either whole or absent, the data file passes its checker, and the
// restarted workstation reloads what it left as drafts and saves it.
#include "billing/billing_fixture.h"
#include "startup/startup_fixture.h"
#include "data_check/data_file_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <set>
#include <thread>

namespace tarvo {
namespace {

using namespace tarvo::test;

constexpr int clerk_id = 2;
const char* const clerk_password = "clerk pw";

int kill_rounds()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("TARVO_KILL_ROUNDS", &ok);
    return ok && n > 0 ? n : 30;
}

// The counters a SAVE takes its numbers from.
struct Counters {
    long cash = 0, credit = 0, cr_note = 0, vno = 0;
    bool operator==(const Counters&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Counters& c)
{
    return os << "cash " << c.cash << ", credit " << c.credit << ", cr_note " << c.cr_note << ", vno "
              << c.vno;
}

std::vector<long> codes_of(const QString& text)
{
    std::vector<long> codes;
    if (text != "-")
        for (const QString& c : text.split(',')) codes.push_back(c.toLong());
    return codes;
}

// The codes as a bound array value.
QString array_of(const std::vector<long>& codes)
{
    QStringList parts;
    for (long c : codes) parts << QString::number(c);
    return "{" + parts.join(',') + "}";
}

// One SAVE the workstation announced, and what it said when it ended.
struct Announced {
    QString kind;  // cash, credit, note
    std::vector<long> lines, returns;
    bool ended = false;
};

// What one run of the workstation printed.
struct RunOutput {
    std::vector<Announced> saves;
    std::set<long> reloaded;
    bool opened = false;  // every form opened and saved its drafts
    QStringList failures;
    QStringList output;

    void read(const QString& line)
    {
        output << line;
        const QStringList w = line.split(' ');
        if (w[0] == "SAVE" && w.size() == 8)
            saves.push_back({w[1], codes_of(w[5]), codes_of(w[7])});
        else if (w[0] == "SAVED" && !saves.empty())
            saves.back().ended = true;
        else if (w[0] == "RELOADED" && w.size() == 6)
            for (const QString& list : {w[3], w[5]})
                for (long c : codes_of(list)) reloaded.insert(c);
        else if (w[0] == "OPENED")
            opened = true;
        else if (w[0] == "FAILED")
            failures << line;
    }
};

class SalesKill : public DataFileTest {
protected:
    void SetUp() override
    {
        const QDate today = QDate::currentDate();
        DataFileInfo info;
        info.co_name = "KILL TEST MEDICALS";
        info.dt1 = today.addMonths(-6);
        info.dt2 = today.addMonths(6);
        as_program_data_file(db(), info);
        clerk = users.add(clerk_id, "clerk", clerk_password);
        role = users.role(clerk_id);
        folder.point(state, file.name());

        db().run_sql("insert into city (code, name) values (4, 'KOCHI')");
        db().run_sql("select setval('city_code_seq', 4)");  // the key written by hand, its sequence past it
        db().run_sql(
            "insert into reg_cust (code, name, addr1, addr2, phone, city) values "
            "(501, 'ABRAHAM JOSE', 'MG ROAD', 'NEAR PARK', '98470', 4)");
        billing::test::add_group_products(db());
        const QDate expiry(today.year() + 2, today.month(), 1);
        billing::test::add_batch(
            db(), {.code = 1, .mcode = 7, .exp_dt = expiry, .units = 100000, .vdate = info.dt1});
        billing::test::add_batch(
            db(),
            {.code = 2, .mcode = 8, .batch = "C1", .exp_dt = expiry, .units = 100000, .vdate = info.dt1});
        db().run_sql("update sequences set inv_code = 100");
    }

    Counters counters()
    {
        const QVariantMap s = db().rows("select * from sequences").front();
        return {long(s["cash_bill_no"].toLongLong()), long(s["credit_bill_no"].toLongLong()),
                long(s["cr_note_no"].toLongLong()), long(s["vno"].toLongLong())};
    }

    // The workstation started and logged on; it prints as it goes.
    void start(QProcess& p, unsigned seed, int saves, bool pause)
    {
        QStringList args = {"--app-path",          folder.path(),  "--datafile",
                            file.name(),           "--user",       clerk,
                            "--scratch",           scratch.path(), "--seed",
                            QString::number(seed), "--saves",      QString::number(saves)};
        if (pause)
            args << "--pause-before-save";
        p.setProgram(QDir(QCoreApplication::applicationDirPath()).filePath(TARVO_KILL_WORKSTATION));
        p.setArguments(args);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start();
        ASSERT_TRUE(p.waitForStarted(10000));
        p.write(QByteArray(clerk_password) + "\n");
    }

    // The next line the workstation prints; an empty text once it has ended.
    static QString next_line(QProcess& p, RunOutput& run)
    {
        while (!p.canReadLine()) {
            if (p.state() == QProcess::NotRunning && !p.canReadLine())
                return {};
            p.waitForReadyRead(100);
        }
        const QString line = QString::fromUtf8(p.readLine()).trimmed();
        run.read(line);
        return line;
    }

    int backend_pid(const RunOutput& run)
    {
        for (const QString& line : run.output)
            if (line.startsWith("PID "))
                return line.mid(4).toInt();
        return 0;
    }

    // The server has dropped every session of the clerk.
    void wait_until_sessions_gone()
    {
        for (int i = 0; i < 2000; ++i) {
            if (db().scalar("select count(*) from pg_stat_activity where usename = ? and datname = ?",
                            {role, file.name()})
                    .toInt() == 0)
                return;
            QThread::msleep(5);
        }
        FAIL() << "the killed workstation's session stays on the server";
    }

    // A SAVE that ended, or was killed after its commit: every line under
    // the numbers the counters gave, the returns on its credit note, the
    // credit bill's day-book rows and open row there; the counters raised.
    void expect_whole(const Announced& a, Counters& c)
    {
        SCOPED_TRACE(("whole " + a.kind).toStdString());
        const QVariantList lines = {array_of(a.lines)};
        if (a.kind == "note") {
            EXPECT_EQ(
                db().scalar("select count(*) from inventory where code = any(?::int[]) and cr_note_no = ? "
                            "and vno = ? and modify = 0 and supcode = 99",
                            {lines[0], qlonglong(c.cr_note), qlonglong(c.vno)})
                    .toInt(),
                int(a.lines.size()));
            ++c.cr_note;
            ++c.vno;
            return;
        }
        const bool cash = a.kind == "cash";
        long& number = cash ? c.cash : c.credit;
        EXPECT_EQ(db().scalar(QString("select count(*) from bills where code = any(?::int[]) and %1 = ? and "
                                      "vno = ? and modify = 0")
                                  .arg(cash ? "cash_no" : "credit_no"),
                              {lines[0], qlonglong(number), qlonglong(c.vno)})
                      .toInt(),
                  int(a.lines.size()));
        if (!a.returns.empty()) {
            EXPECT_EQ(
                db().scalar("select count(*) from inventory where code = any(?::int[]) and cr_note_no = ? "
                            "and vno = ? and bills_code = ? and modify = 0",
                            {array_of(a.returns), qlonglong(c.cr_note), qlonglong(c.vno + 1),
                             qlonglong(c.vno + 1)})
                    .toInt(),
                int(a.returns.size()));
        }
        if (!cash) {
            EXPECT_GT(
                db().scalar("select count(*) from daybok where vno = ? and v_type = 'SR'", {qlonglong(c.vno)})
                    .toInt(),
                0);
            EXPECT_EQ(db().scalar("select count(*) from outstandings where vno = ? and adj_no = 0 and "
                                  "party_act = 501",
                                  {qlonglong(c.vno)})
                          .toInt(),
                      1);
        }
        ++number;
        c.vno += a.returns.empty() ? 1 : 2;
        c.cr_note += a.returns.empty() ? 0 : 1;
    }

    // A SAVE killed before its commit: its lines and returns still the
    // clerk's drafts, nothing numbered, nothing in the day book.
    void expect_absent(const Announced& a, const Counters& c)
    {
        SCOPED_TRACE(("absent " + a.kind).toStdString());
        const QString table = a.kind == "note" ? "inventory" : "bills";
        const QString number = a.kind == "note" ? "cr_note_no" : a.kind == "cash" ? "cash_no" : "credit_no";
        EXPECT_EQ(
            db().scalar(QString("select count(*) from %1 where code = any(?::int[]) and %2 = 0 and vno = 0 "
                                "and modify = ?")
                            .arg(table, number),
                        {array_of(a.lines), clerk_id})
                .toInt(),
            int(a.lines.size()));
        EXPECT_EQ(
            db().scalar("select count(*) from inventory where code = any(?::int[]) and cr_note_no = 0 and "
                        "vno = 0 and unsaved = 2 and modify = ?",
                        {array_of(a.returns), clerk_id})
                .toInt(),
            int(a.returns.size()));
        EXPECT_EQ(db().scalar("select count(*) from daybok where vno >= ?", {qlonglong(c.vno)}).toInt(), 0);
        EXPECT_EQ(db().scalar("select count(*) from outstandings where vno >= ?", {qlonglong(c.vno)}).toInt(),
                  0);
    }

    // The row a SAVE must take, locked by `holder`'s transaction: the
    // counters, or the document's last return or line.
    static void hold_row_of(Db& holder, const Announced& a, bool own_row)
    {
        if (!own_row)
            holder.scalar("select vno from sequences for update");
        else if (!a.returns.empty() || a.kind == "note")
            holder.scalar("select code from inventory where code = ? for update",
                          {qlonglong(a.returns.empty() ? a.lines.back() : a.returns.back())});
        else
            holder.scalar("select code from bills where code = ? for update", {qlonglong(a.lines.back())});
    }

    // Has the session `pid` come to wait for a lock?
    bool wait_for_lock_wait(int pid)
    {
        for (int i = 0; i < 2000; ++i) {
            if (db().scalar("select count(*) from pg_locks where pid = ? and not granted", {pid}).toInt() > 0)
                return true;
            QThread::msleep(2);
        }
        return false;
    }

    // Is the SAVE's first line numbered?
    bool numbered(const Announced& a)
    {
        const QString sql = a.kind == "note"   ? "select cr_note_no from inventory where code = ?"
                            : a.kind == "cash" ? "select cash_no from bills where code = ?"
                                               : "select credit_no from bills where code = ?";
        return db().scalar(sql, {qlonglong(a.lines.front())}).toLongLong() != 0;
    }

    void expect_checker_passes()
    {
        const std::vector<check::Problem> problems = check::check_data_file(db());
        EXPECT_TRUE(problems.empty()) << check::describe(problems).toStdString();
    }

    TestUsers users{db(), file.name()};
    ProgramFolder folder;
    QTemporaryDir scratch;
    QString clerk, role;
};

TEST_F(SalesKill, AWorkstationKilledInItsSaveLeavesEachDocumentWholeOrAbsent)
{
    const int rounds = kill_rounds();
    std::mt19937 rng(20240613u);
    Counters model = counters();
    std::set<long> pending;  // lines and returns a killed SAVE left as drafts
    // Rounds whose last SAVE ended whole or absent; of the whole ones, those
    // killed after the commit but before the workstation heard of it.
    int whole = 0, absent = 0, committed_unannounced = 0, waited = 0;

    for (int round = 0; round <= rounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool last = round == rounds;  // the drafts saved, no kill
        // Every fourth round the SAVE is killed waiting for a row the test
        // holds: the counters' row, which it takes first, or alternately a
        // row of its own document, which it reaches with its numbers taken.
        const bool hold_row = !last && round % 4 == 3;
        const bool own_row = round % 8 == 7;
        const int kill_in = 1 + int(rng() % 3u);  // the SAVE of this run killed
        // A SAVE takes a few milliseconds: the kill lands before, in or after its commit.
        const auto delay = std::chrono::microseconds(rng() % 8000u);

        RunOutput run;
        QProcess p;
        start(p, 100u + unsigned(round), last ? 0 : -1, hold_row);
        int announced = 0;
        bool killed = false;
        for (QString line = next_line(p, run); !line.isEmpty() && !killed; line = next_line(p, run)) {
            if (!line.startsWith("SAVE "))
                continue;
            ++announced;
            if (last || announced < kill_in) {
                if (hold_row)
                    p.write("\n");
                continue;
            }
            if (hold_row) {
                // The SAVE goes on only once the test holds a row it must
                // take; it is killed while it waits for that row.
                Db holder = file.open_another();
                holder.begin();
                hold_row_of(holder, run.saves.back(), own_row);
                p.write("\n");
                p.waitForBytesWritten(1000);
                const bool waiting = wait_for_lock_wait(backend_pid(run));
                EXPECT_TRUE(waiting) << "the SAVE never waited for the held row";
                p.kill();
                p.waitForFinished(10000);
                // The server sees the workstation gone once its statement can go on.
                holder.rollback();
                waited += waiting ? 1 : 0;
            } else {
                std::this_thread::sleep_for(delay);
                p.kill();
                p.waitForFinished(10000);
            }
            killed = true;
        }
        if (!killed)
            p.waitForFinished(30000);
        while (!next_line(p, run).isEmpty()) {
        }
        wait_until_sessions_gone();
        if (!run.failures.isEmpty() || (last && p.exitCode() != 0)) {
            ADD_FAILURE() << run.output.join("\n").toStdString();
            break;
        }

        const std::set<long> left = pending;  // the drafts earlier runs left
        for (const Announced& a : run.saves) {
            std::vector<long> codes = a.lines;
            codes.insert(codes.end(), a.returns.begin(), a.returns.end());
            // Only the last SAVE of a run can have been cut short.
            if (a.ended || numbered(a)) {
                expect_whole(a, model);
                for (long code : codes) pending.erase(code);
            } else {
                expect_absent(a, model);
                pending.insert(codes.begin(), codes.end());
            }
        }
        // Once every form had opened, the drafts left came back and were saved.
        if (run.opened)
            for (long code : left) {
                EXPECT_TRUE(run.reloaded.count(code)) << "draft " << code << " not reloaded";
                EXPECT_FALSE(pending.count(code)) << "draft " << code << " not saved";
            }
        if (!last && !run.saves.empty()) {
            const Announced& cut = run.saves.back();
            const bool kept = cut.ended || numbered(cut);
            (kept ? whole : absent) += 1;
            committed_unannounced += kept && !cut.ended ? 1 : 0;
        }
        EXPECT_EQ(counters(), model) << run.output.join("\n").toStdString();
        expect_checker_passes();
    }

    // The last run saved every draft: nothing of the clerk is held any more.
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(db().scalar("select count(*) from bills where modify <> 0").toInt(), 0);
    EXPECT_EQ(db().scalar("select count(*) from inventory where modify <> 0").toInt(), 0);
    EXPECT_GT(model.cash + model.credit + model.cr_note, 0);
    std::cout << "kill rounds " << rounds << ": whole " << whole << " (committed unannounced "
              << committed_unannounced << "), absent " << absent << " (killed waiting for a held row "
              << waited << ")" << std::endl;
    if (!HasFailure()) {
        EXPECT_EQ(whole + absent, rounds);
    }
    RecordProperty("whole", whole);
    RecordProperty("absent", absent);
}

}  // namespace
}  // namespace tarvo
