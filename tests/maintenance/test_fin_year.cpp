#include "year_end_fixture.h"

#include "core/datafile.h"
#include "maintenance/data_backup.h"
#include "maintenance/forms/fin_year.h"
#include "maintenance/forms/maintenance_menus.h"
#include "maintenance/year_end.h"
#include "screen_kit/desk.h"
#include "startup/datafile_list.h"
#include "startup/logon.h"
#include "startup/startup_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarvo;
using namespace tarvo::test;

namespace {

// The closing year logged on to, as the start form and the log-on leave the
// shared state, with a clerk who has a password of his own.
class FinYearTest : public ::testing::Test {
protected:
    YearFiles files;
    ProgramFolder folder;
    ScriptedMsgBox msg;
    SharedState state;
    QString clerk;

    void SetUp() override
    {
        {
            Db closing = Db::open(server_params(files.closing));
            clerk = TestUsers(closing, "ye").add(2, "clerk", "clerk pw");
            closing.run_sql("insert into medicines (mcode, mname, packing) values (1, 'PARACETAMOL', 10)");
            closing.run_sql(
                "insert into inventory (code, mcode, op, p_sqty, packing, p_rate) values (1, 1, 3, 2, 10, 50)");
            closing.run_sql(
                "insert into ledger_acts (code, name, type, opbal, op_dt) values (201, 'SUPPLIER', 23, -300, "
                "'2009-04-01')");
            closing.run_sql("update ledger_acts set opbal = 300 where code = 28");
            closing.run_sql(
                "insert into outstandings (vno, v_type, party_act, bill_no, bill_dt, cr_amt, ori_cr_amt, adj_no) "
                "values (5, 'PR', 201, 'P1', '2010-03-01', 300, 300, 0)");
        }
        folder.point(state, files.closing);
        state.msg = &msg;
        log_on_to(files.closing, "clerk pw");
    }
    void TearDown() override
    {
        state.conn.close();
        state.other_conn.close();
        expect_boxes_done(msg);
    }

    void log_on_to(const QString& datafile, const QString& password)
    {
        state.conn.close();
        state.sel_datafile = datafile;
        const GoResult r = log_on(state, harness_access(), datafile, clerk, password);
        ASSERT_EQ(r.outcome, GoOutcome::ok) << r.detail.toStdString();
    }
    bool listed(const QString& name)
    {
        return list_data_files(harness_access(), {name}, ListingOptions{false}).size() == 1;
    }
};

}  // namespace

TEST_F(FinYearTest, EnterOnTheCommandMakesTheNewFile)
{
    fin_year form(state);
    form.show();
    form.Command1->setFocus();
    msg.expect("THIS WILL CREATE NEW FILE FOR " + files.closing + ". NEW FILE NAME WILL BE " + files.next, ans_yes);
    msg.expect("NEW FILE CREATED. EXIT FROM SOFTWARE.");
    QTest::keyClick(form.Command1, Qt::Key_Return);
    ASSERT_GE(msg.shown().size(), 1u);
    EXPECT_EQ(msg.shown()[0].style, mb_yes_no + mb_information + mb_default2);
    EXPECT_EQ(msg.shown()[0].title, "Tarvo");
    EXPECT_EQ(form.Command2->text(), "NEW FILE " + files.next + " CREATED");
    EXPECT_TRUE(listed(files.next));
    EXPECT_TRUE(form.g1->item(0, 0) && form.g1->item(99, 2));  // the stages' columns
    EXPECT_FALSE(form.g1->item(0, 1));
}

TEST_F(FinYearTest, AnExistingFileIsDroppedOnlyAfterThreeYesAndABackupAndMadeAgain)
{
    // The backup before the drop goes to the home folder: the test's own.
    QTemporaryDir home;
    const QByteArray old_home = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    auto restore_home = qScopeGuard([&] { qputenv("HOME", old_home); });

    fin_year form(state);
    const QString first = "THIS WILL CREATE NEW FILE FOR " + files.closing + ". NEW FILE NAME WILL BE " + files.next;
    // The year found stands whole, and is said to.
    const QString found = "DATAFILE " + files.next + " IS A COMPLETE DATA FILE: KALMIR MEDICALS, 01/04/10 TO "
                          "31/03/11, WITH ITS USERS. AN EARLIER ROLL-OVER MAY HAVE CREATED IT.\n\n" +
                          files.next + "  ALREADRY FOUND. YOU WANT TO DELETE EXISTING  DATAFILE AND RECREATE AGAIN?";
    const QString once = "ONCE DELETED SAME CAN NOT BE RECALLED. CONTINUE?";
    const QString sure = "Database " + files.next + " will be permanently removed. Are you sure?";
    msg.expect(first, ans_yes);
    msg.expect("NEW FILE CREATED. EXIT FROM SOFTWARE.");
    form.Command1_Click();
    Db next = Db::open(server_params(files.next));
    next.run_sql("insert into city (name) values ('MADE IN THE NEW YEAR')");
    next.close();

    // No to any of the three questions: nothing happens, nothing is saved.
    msg.expect(first, ans_yes);
    msg.expect(found, ans_no);
    form.Command1_Click();
    msg.expect(first, ans_yes);
    msg.expect(found, ans_yes);
    msg.expect(once, ans_no);
    form.Command1_Click();
    const size_t before_third = msg.shown().size();
    msg.expect(first, ans_yes);
    msg.expect(found, ans_yes);
    msg.expect(once, ans_yes);
    msg.expect(sure, ans_no);
    form.Command1_Click();
    ASSERT_EQ(msg.shown().size(), before_third + 4);
    EXPECT_EQ(msg.shown().back().style, mb_yes_no + mb_question + mb_default2);  // No by default
    Db kept = Db::open(server_params(files.next));
    EXPECT_EQ(kept.scalar("select count(*) from city where name = 'MADE IN THE NEW YEAR'").toInt(), 1);
    EXPECT_TRUE(QDir(home.path()).entryList({"*.backup"}).isEmpty());

    // Someone is connected: the backup is made, the drop refused with the
    // server's words.
    msg.expect(first, ans_yes);
    msg.expect(found, ans_yes);
    msg.expect(once, ans_yes);
    msg.expect(sure, ans_yes);
    msg.expect("");
    msg.expect("");
    form.Command1_Click();
    EXPECT_TRUE(msg.shown()[msg.shown().size() - 2].prompt.startsWith("BACKUP DONE : " + home.path() + "/" +
                                                                        files.next));
    EXPECT_TRUE(msg.last_prompt().contains("DATAFILE " + files.next + " NOT DELETED.")) << msg.last_prompt().toStdString();
    EXPECT_TRUE(msg.last_prompt().contains("other session")) << msg.last_prompt().toStdString();
    EXPECT_EQ(kept.scalar("select count(*) from city where name = 'MADE IN THE NEW YEAR'").toInt(), 1);
    kept.close();
    for (const QString& f : QDir(home.path()).entryList({"*.backup"})) QFile::remove(home.filePath(f));

    // Nobody is: saved, dropped as "Delete Datafile" drops, and made again
    // without ending the program.
    msg.expect(first, ans_yes);
    msg.expect(found, ans_yes);
    msg.expect(once, ans_yes);
    msg.expect(sure, ans_yes);
    msg.expect("");
    msg.expect("NEW FILE CREATED. EXIT FROM SOFTWARE.");
    form.Command1_Click();
    Db remade = Db::open(server_params(files.next));
    EXPECT_EQ(remade.scalar("select count(*) from city where name = 'MADE IN THE NEW YEAR'").toInt(), 0);
    Db closing = Db::open(server_params(files.closing));
    const QStringList d = compare_years(closing, remade, year_stock | year_masters | year_sales);
    EXPECT_TRUE(d.isEmpty()) << d.join("\n").toStdString();

    // The backup holds the year as it was before the drop.
    const QStringList saved = QDir(home.path()).entryList({"*.backup"});
    ASSERT_EQ(saved.size(), 1);
    const QString copy = files.next + "bk";
    auto drop_copy = qScopeGuard([&] { drop_data_file(copy); });
    const RestoreResult r = restore_data_file(harness_access(), copy, home.filePath(saved[0]));
    ASSERT_EQ(r.outcome, RestoreOutcome::restored) << r.tool.output.toStdString() << r.detail.toStdString();
    Db restored = Db::open(server_params(copy));
    EXPECT_EQ(restored.scalar("select count(*) from city where name = 'MADE IN THE NEW YEAR'").toInt(), 1);
}

// The program cut off while it fills the new year (killed, or its
// connections lost): the half-made database is closed to everyone, and the
// next run drops it and makes the year.
TEST_F(FinYearTest, ARollOverCutOffLeavesNothingTheNextRunFinds)
{
    // A process of its own makes the new year and is ended while it fills
    // it, as a kill ends the program: nothing of its own clean-up runs.
    // While it is still at work, nobody may drop its database.
    const pid_t maker = fork();
    if (maker == 0) {
        int code = 3;
        try {
            Db admin = Db::open(server_params());
            DataFileInfo info;
            info.co_name = "Kalmir Medicals";
            info.dt1 = QDate(2010, 4, 1);
            info.dt2 = QDate(2011, 3, 31);
            create_data_file(harness_server(), files.next, info, [&](Db&) {
                Db other = Db::open(server_params());
                const bool kept = drop_unfinished_data_files(harness_server()) == 0 && data_file_exists(other, files.next);
                _exit(kept ? 0 : 2);
            });
        } catch (...) {
        }
        _exit(code);
    }
    ASSERT_GT(maker, 0);
    int status = -1;
    ASSERT_EQ(waitpid(maker, &status, 0), maker);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the database being made was dropped, or the maker failed";

    // The server ends the killed maker's sessions once it sees their
    // sockets shut, which takes it a moment; the next run comes after that.
    Db server = Db::open(server_params());
    for (int i = 0; i < 200; ++i) {
        server.run_sql("select pg_catalog.pg_stat_clear_snapshot()");
        if (server.scalar("select count(*) from pg_catalog.pg_stat_activity where datname = ?", {files.next}).toInt() == 0)
            break;
        QThread::msleep(50);
    }

    // What the kill left (unless another run on the server has dropped it
    // already, as every next run does) is closed to every role.
    if (data_file_exists(server, files.next)) {
        EXPECT_EQ(server
                  .scalar("select count(*) from pg_database d, "
                          "aclexplode(coalesce(d.datacl, acldefault('d', d.datdba))) a "
                          "where d.datname = ? and a.grantee = 0 and a.privilege_type = 'CONNECT'",
                          {files.next})
                      .toInt(),
                  0)
            << "every role may connect";
    }
    EXPECT_FALSE(list_data_files(harness_access(), {files.next}, ListingOptions{false}).size() == 1);

    fin_year form(state);
    msg.expect("THIS WILL CREATE NEW FILE FOR " + files.closing + ". NEW FILE NAME WILL BE " + files.next, ans_yes);
    msg.expect("NEW FILE CREATED. EXIT FROM SOFTWARE.");
    form.Command1_Click();
    EXPECT_TRUE(listed(files.next));
    // A finished data file is never taken for a leftover.
    drop_unfinished_data_files(harness_server());
    EXPECT_TRUE(listed(files.next));
    EXPECT_TRUE(listed(files.closing));
}

TEST_F(FinYearTest, ANameNoToolCanTakeIsRefusedFirst)
{
    state.datafile = "0910";
    fin_year form(state);
    msg.expect("NEW FILE NAME 1011 IS NOT ACCEPTABLE. NO FILE CREATED.");
    form.Command1_Click();
}

TEST_F(FinYearTest, LoggedOnToTheNewYearTheCarriesRunOnceEach)
{
    {
        fin_year form(state);
        msg.expect("", ans_yes);
        msg.expect("NEW FILE CREATED. EXIT FROM SOFTWARE.");
        form.Command1_Click();
    }
    // The clerk's password of the new year is his own: last year's is asked
    // for in a masked box.
    {
        Db next = Db::open(server_params(files.next));
        TestUsers(next, "ye").add(2, "clerk", "new pw");
    }
    log_on_to(files.next, "new pw");
    state.datafile_list = {files.closing, files.next, QString()};
    fin_year form(state);

    msg.expect("THIS WILL FILL OPENING BALANCES TO THIS FILE FROM PREVIOUS FINANCIAL YEAR. PROCEED?", ans_yes);
    msg.expect_input("wrong");
    msg.expect("PASSWORD NOT ACCEPTED BY " + files.closing + ". NOTHING CHANGED.");
    form.Command4_Click();

    msg.expect("THIS WILL FILL OPENING BALANCES TO THIS FILE FROM PREVIOUS FINANCIAL YEAR. PROCEED?", ans_yes);
    msg.expect_input("clerk pw");
    msg.expect("OPENING BALANCE UPDATED.");
    form.Command4_Click();
    EXPECT_EQ(state.conn.scalar("select opbal::text from ledger_acts where code = 201").toString(), "-300.00");

    msg.expect("THIS WILL TRANSFER PREVIOUS BALANCES TO THIS FILE. PROCEED?", ans_yes);
    msg.expect_input("clerk pw");
    msg.expect("PENDING BILLS TRANSFERRED.");
    form.Command3_Click();
    msg.expect("THIS WILL TRANSFER PREVIOUS BALANCES TO THIS FILE. PROCEED?", ans_yes);
    msg.expect("THIS OPERATION HAS BEEN CARRIED OUT EARLIER. SECOND TRANSFER IS DENIED.");
    form.Command3_Click();
    EXPECT_EQ(msg.shown().back().title, "TARVO CAN NOT PROCEED.");
    EXPECT_EQ(state.conn.scalar("select count(*) from outstandings").toInt(), 1);

    // Without the previous year on the list.
    state.datafile_list = {files.next};
    msg.expect("THIS WILL FILL OPENING BALANCES TO THIS FILE FROM PREVIOUS FINANCIAL YEAR. PROCEED?", ans_yes);
    msg.expect("PREVIOUS YEAR'S DATA FILE NOT FOUND.");
    form.Command4_Click();
}

// A copy of last year restored beside it ends the same day: the carries
// read the data file the year was made from, and with no such record two
// candidates are refused.
TEST_F(FinYearTest, TheCarriesReadTheYearThisOneWasMadeFrom)
{
    {
        fin_year form(state);
        msg.expect("", ans_yes);
        msg.expect("NEW FILE CREATED. EXIT FROM SOFTWARE.");
        form.Command1_Click();
    }
    const QString copy = "ye" + unique_letters() + "copy";
    auto drop_copy = qScopeGuard([&] { drop_data_file(copy); });
    {
        Db admin = Db::open(server_params());
        DataFileInfo info;
        info.co_name = "Kalmir Medicals";
        info.dt1 = QDate(2009, 4, 1);
        info.dt2 = QDate(2010, 3, 31);
        create_data_file(harness_server(), copy, info);
        Db c = Db::open(server_params(copy));
        TestUsers(c, "ye").add(2, "clerk", "clerk pw");
        c.run_sql("insert into ledger_acts (code, name, type, opbal, op_dt) values (201, 'SUPPLIER', 23, -999, "
                  "'2009-04-01')");
    }
    log_on_to(files.next, "clerk pw");
    state.datafile_list = {copy, files.closing, files.next, QString()};
    fin_year form(state);
    msg.expect("THIS WILL FILL OPENING BALANCES TO THIS FILE FROM PREVIOUS FINANCIAL YEAR. PROCEED?", ans_yes);
    msg.expect("OPENING BALANCE UPDATED.");
    form.Command4_Click();
    EXPECT_EQ(state.conn.scalar("select opbal::text from ledger_acts where code = 201").toString(), "-300.00");

    // A year made otherwise: which of the two is meant is not guessed.
    Db::open(server_params(files.next)).run_sql("update super set made_from = '-'");
    msg.expect("THIS WILL FILL OPENING BALANCES TO THIS FILE FROM PREVIOUS FINANCIAL YEAR. PROCEED?", ans_yes);
    msg.expect("MORE THAN ONE DATA FILE ENDS THE PREVIOUS YEAR: " + copy + ", " + files.closing +
               ". NOTHING CHANGED.");
    form.Command4_Click();
    EXPECT_EQ(state.conn.scalar("select opbal::text from ledger_acts where code = 201").toString(), "-300.00");
    // With only the copy left on the list, it is the previous year.
    state.datafile_list = {copy, files.next, QString()};
    msg.expect("THIS WILL FILL OPENING BALANCES TO THIS FILE FROM PREVIOUS FINANCIAL YEAR. PROCEED?", ans_yes);
    msg.expect("OPENING BALANCE UPDATED.");
    form.Command4_Click();
    EXPECT_EQ(state.conn.scalar("select opbal::text from ledger_acts where code = 201").toString(), "-999.00");
}

namespace {

// A desk of its own: the opener's rule is the subject, not the main window.
class RecordingDesk : public Desk {
public:
    explicit RecordingDesk(SharedState& s) : state_(s) {}
    QWidget* desk_widget() override { return nullptr; }
    QMdiArea* mdi() const override { return nullptr; }
    SharedState& state() override { return state_; }
    void show_child(QWidget* form) override { shown.push_back(form); }
    void set_menu_handler(const QString& name, std::function<void()> h) override { handlers[name] = std::move(h); }
    void set_form_opener(const QString& name, std::function<void()> o) override { openers[name] = std::move(o); }
    void open_form(const QString& name) override { openers.at(name)(); }
    bool menu_checked(const QString&) const override { return false; }
    bool has_right(const QString&) const override { return true; }
    bool locking() const override { return false; }

    std::vector<QWidget*> shown;
    std::map<QString, std::function<void()>> handlers, openers;

private:
    SharedState& state_;
};

}  // namespace

TEST_F(FinYearTest, RateChangeOpensByNameForTheSuperUserOnly)
{
    RecordingDesk desk(state);
    register_maintenance_menus(desk, state);
    ASSERT_TRUE(desk.handlers.count("mnu_next_yr"));
    desk.open_form("rate_change");  // the clerk
    EXPECT_TRUE(desk.shown.empty());
    state.cur_user_id = 1;
    desk.open_form("rate_change");
    ASSERT_EQ(desk.shown.size(), 1u);
    EXPECT_EQ(desk.shown[0]->objectName(), "rate_change");
    delete desk.shown[0];
}
