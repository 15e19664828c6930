#include "startup/forms/form2.h"
#include "startup/forms/frmcreate.h"
#include "startup/forms/welcome.h"
#include "startup_fixture.h"
#include "support/focus.h"
#include "support/wait.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QKeySequence>
#include <QSet>
#include <QTest>

using tarvo::test::has_focus;

using namespace tarvo;
using namespace tarvo::test;

namespace {

class WelcomeTest : public DataFileTest {
protected:
    ProgramFolder folder;
    int ended = 0;
    StartupHooks hooks;

    void SetUp() override
    {
        folder.point(state, QString());
        state.conn.close();
        state.user_name.clear();
        hooks.end_program = [this] { ++ended; };
        hooks.open_main_window = [] {};
    }

    // A listed row, as "List Datafiles" leaves it.
    static void put_row(welcome& w, const QString& name, const QString& company, const QString& year)
    {
        const int r = w.g->rowCount();
        w.g->insertRow(r);
        w.g->setItem(r, 0, new QTableWidgetItem(name));
        w.g->setItem(r, 1, new QTableWidgetItem(company));
        w.g->setItem(r, 2, new QTableWidgetItem(year));
    }
};

}  // namespace

TEST_F(WelcomeTest, WithoutDataFolderOnlyServerButtonsAreOffered)
{
    welcome w(state, hooks);
    w.Form_Load();
    for (QPushButton* b : {w.Command2, w.Command3, w.Command4, w.Command6})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    for (QPushButton* b : {w.Command1, w.Command5, w.Command7, w.Command8, w.Command11, w.Command12})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    EXPECT_EQ(w.Text1->text(), state.db_server);
    EXPECT_EQ(w.g->rowCount(), 0);
    // Each row names its data file, so that two copies of one firm's year differ.
    EXPECT_FALSE(w.g->isColumnHidden(0));
    EXPECT_EQ(w.g->horizontalHeaderItem(0)->text(), "Data File Name");
    EXPECT_GT(w.g->columnWidth(0), 0);
}

TEST_F(WelcomeTest, TwoDataFoldersAskBeforeGoingOn)
{
    QDir(folder.path()).mkpath("tarvodata");
    QDir(folder.path()).mkpath("postgresplus");
    {
        msg.expect(
            "MORE THAN REQUIRED DATA FOLDERS FOUND. THIS MAY BE BECAUSE OF FOLDER CREATION BY YOU. PROCEED?.",
            ans_yes);
        welcome w(state, hooks);
        w.Form_Load();
        EXPECT_FALSE(w.program_ended());
        EXPECT_FALSE(w.Command5->isEnabled()) << "a data folder exists";
        EXPECT_TRUE(w.Command6->isEnabled());
    }
    msg.expect("", ans_no);
    welcome w(state, hooks);
    w.Form_Load();
    EXPECT_TRUE(w.program_ended());
    EXPECT_EQ(ended, 1);
}

TEST_F(WelcomeTest, ServerBoxAndSet)
{
    welcome w(state, hooks);
    w.Form_Load();
    const QString adrs = folder.path() + "/8.3R/adrs.txt";
    w.Text1->clear();
    w.Text1->setFocus();
    QTest::keyClicks(w.Text1, "l");
    EXPECT_EQ(w.Text1->text(), "localhost");

    w.Text1->setText("  otherhost ");
    msg.expect("INVALID PARAMETER MAY RESULT IN LOOSING CONNECTIVITY TO DATA. PROCEED?", ans_no);
    msg.expect("ERALIER VALUE RESTORED");
    w.Command12_Click();
    EXPECT_EQ(read_whole_file(adrs), state.db_server);
    EXPECT_EQ(w.Text1->text(), state.db_server);

    w.Text1->setText("  otherhost ");
    msg.expect("INVALID PARAMETER MAY RESULT IN LOOSING CONNECTIVITY TO DATA. PROCEED?", ans_yes);
    msg.expect("DONE");
    w.Command12_Click();
    EXPECT_EQ(msg.shown().back().title, "TARVO SYSTEM SETTINGS");
    EXPECT_EQ(read_whole_file(adrs), "otherhost");
    EXPECT_EQ(state.db_server, "otherhost");

    // A road that is not the network's, to this computer's data folder
    // (its socket), a list of servers or a connection string, is never
    // stored: the workstation keeps the server it had.
    for (const char* road : {"/var/lib/tarvo/tarvodata", "otherhost,/srv/tarvodata", "host=/tmp sslmode=disable",
                             "@/tmp", "otherhost/"}) {
        SCOPED_TRACE(road);
        w.Text1->setText(road);
        msg.expect("INVALID PARAMETER MAY RESULT IN LOOSING CONNECTIVITY TO DATA. PROCEED?", ans_yes);
        msg.expect("DATA CAN NOT BE UPDATED. TRY AGAIN.");
        w.Command12_Click();
        EXPECT_EQ(read_whole_file(adrs), "otherhost");
        EXPECT_EQ(state.db_server, "otherhost");
        EXPECT_EQ(w.Text1->text(), "otherhost");
    }
}

// A program folder whose port file went missing lists nothing from a
// server that may answer on the default port: the file is named, and
// stays missing.
TEST_F(WelcomeTest, AMissingPortFileIsNamedAndNoServerIsGuessed)
{
    const QString port_file = folder.path() + "/8.3R/port.txt";
    ASSERT_TRUE(QFile::remove(port_file));
    welcome w(state, hooks);
    w.Form_Load();
    const int sessions = Db::sessions_opened();
    msg.expect("THE PROGRAM FOLDER DOES NOT SAY WHERE THE DATA SERVER IS.\n\n" + port_file +
               " is missing: the program does not guess the data server's port. Write the port there, as the "
               "server's workstation's file holds it (tarvo-setup writes it there when it makes the data "
               "server).");
    w.Command1_Click();
    expect_boxes_done(msg);
    EXPECT_EQ(Db::sessions_opened(), sessions) << "a server was asked";
    EXPECT_EQ(w.g->rowCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(port_file));
    EXPECT_EQ(ended, 0);
}

TEST_F(WelcomeTest, HeadingRowIsNoDataFile)
{
    welcome w(state, hooks);
    w.Form_Load();
    msg.expect("INVALID SELECTION");
    QTest::keyClick(w.g, Qt::Key_Return);
    EXPECT_EQ(msg.shown().back().title, "TARVO ERROR");
    msg.expect("NO DATA FILE SELCTED");
    w.Command2_Click();
    msg.expect("NO DATA FILE SELCTED");
    w.Command8_Click();
    msg.expect("INVALID SELECTION");
    w.Command3_Click();
    EXPECT_EQ(w.login_form(), nullptr);
    EXPECT_EQ(ended, 0);
    QTest::keyClick(w.g, Qt::Key_Escape);
    EXPECT_EQ(ended, 1);
}

TEST_F(WelcomeTest, EnterOnADataFileOpensTheLogOnForm)
{
    TestUsers users(file.db(), file.name());
    const QString clerk = users.add(2, "clerk", "pw");
    welcome w(state, hooks);
    w.Form_Load();
    put_row(w, file.name(), "-", "");
    w.g->setCurrentCell(0, 1);
    QTest::keyClick(w.g, Qt::Key_Return);
    ASSERT_NE(w.login_form(), nullptr);
    EXPECT_TRUE(w.log_on_started);
    EXPECT_EQ(state.sel_datafile, file.name());
    EXPECT_EQ(w.login_form()->windowTitle(), "Tarvo Running for " + file.name());
    EXPECT_EQ(w.login_form()->List1->count(), 2);  // the delivered super user and the clerk
    w.login_form()->close();
    w.close();
    EXPECT_EQ(ended, 0) << "after a choice for log-on, closing the start form does not end the run";
}

// Log-on by keys alone: Enter on a focused button presses it; Enter on the
// data file opens the log-on box with the keyboard in it; an Enter pressed
// again while the box was being read (the first seemed to do nothing) was
// the start form's, and tries no empty password; the password and Enter
// log on.
TEST_F(WelcomeTest, LogOnByKeysAlone)
{
    // The program's own, as every data file the start form lists: its
    // users are read from what it keeps for the list.
    secure_data_file(harness_server(), file.name());
    TestUsers users(file.db(), file.name());
    int main_windows = 0;
    hooks.open_main_window = [&main_windows] { ++main_windows; };
    welcome w(state, hooks);
    w.Form_Load();
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, tarvo::test::state_wait_ms));
    put_row(w, file.name(), "-", "");
    w.g->setCurrentCell(0, 1);

    // Enter on "Log on Datafile" presses it (offered here without a data
    // folder of the test's own).
    w.Command6->setEnabled(true);
    w.Command6->setFocus();
    QTest::keyClick(w.Command6, Qt::Key_Return);
    ASSERT_NE(w.login_form(), nullptr) << "Enter on a button did nothing";
    w.login_form()->close();
    QApplication::processEvents();

    // The one user listed: Enter on the data file, and Enter again, typed
    // while the box was being read.
    QApplication::setActiveWindow(&w);
    w.g->setFocus();
    ASSERT_TRUE(has_focus(w.g));
    QMetaObject::invokeMethod(
        &w,
        [&w] {
            QWidget* f = QApplication::focusWidget();
            QTest::keyClick(f ? f : w.g, Qt::Key_Return);
        },
        Qt::QueuedConnection);
    QTest::keyClick(w.g, Qt::Key_Return);
    EXPECT_TRUE(tarvo::test::comes([&] { return w.login_form() != nullptr; }, "the log-on box",
                                   [] { return std::string("none"); }));
    frmLogin* login = w.login_form();
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->List1->count(), 1);
    EXPECT_TRUE(msg.shown().empty()) << msg.shown().front().prompt.toStdString();
    EXPECT_TRUE(has_focus(login->txtPassword)) << "the keyboard is not in the log-on box";
    login->close();
    QApplication::processEvents();

    // Two users: the keyboard in the list; the clerk chosen by the arrow
    // keys, the password typed, Enter.
    const QString clerk = users.add(2, "clerk", "pw");
    QApplication::setActiveWindow(&w);
    w.g->setFocus();
    QTest::keyClick(w.g, Qt::Key_Return);
    EXPECT_TRUE(tarvo::test::comes([&] { return w.login_form() != nullptr; }, "the log-on box",
                                   [] { return std::string("none"); }));
    login = w.login_form();
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->List1->count(), 2);
    ASSERT_TRUE(has_focus(login->List1));
    while (login->List1->currentItem()->text() != clerk.toUpper() &&
           login->List1->currentRow() + 1 < login->List1->count())
        QTest::keyClick(login->List1, Qt::Key_Down);
    ASSERT_EQ(login->List1->currentItem()->text(), clerk.toUpper());
    QTest::keyClick(login->List1, Qt::Key_Return);
    ASSERT_TRUE(has_focus(login->txtPassword));
    QTest::keyClicks(login->txtPassword, "pw");
    QTest::keyClick(login->txtPassword, Qt::Key_Return);
    EXPECT_EQ(main_windows, 1);
    EXPECT_TRUE(msg.shown().empty()) << msg.shown().front().prompt.toStdString();
}

// The start form by keys: Tab runs the server box, "Set", the list of data
// files and the buttons top to bottom, leaving the list in one press (it
// does not step through its cells); every button has a letter of its own.
TEST_F(WelcomeTest, TabAndAccessLettersReachEveryButton)
{
    welcome w(state, hooks);
    w.Form_Load();
    for (QPushButton* b : w.findChildren<QPushButton*>()) b->setEnabled(true);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, tarvo::test::state_wait_ms));
    put_row(w, file.name(), "-", "");
    put_row(w, "other", "-", "");
    w.g->setCurrentCell(0, 1);
    w.g->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.g->hasFocus(); }, tarvo::test::state_wait_ms));
    QTest::keyClick(w.g, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Command1->hasFocus(); }, tarvo::test::state_wait_ms)) << "Tab stayed in the list";

    const std::vector<QWidget*> order = {w.Text1,    w.Command12, w.g,        w.Command1, w.Command7, w.Command6,
                                         w.Command2, w.Command8,  w.Command3, w.Command4, w.Command5, w.Command11};
    for (size_t i = 0; i < order.size(); ++i) {
        QWidget* from = order[i];
        QWidget* to = order[(i + 1) % order.size()];
        from->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return from->hasFocus(); }, tarvo::test::state_wait_ms)) << from->objectName().toStdString();
        QTest::keyClick(from, Qt::Key_Tab);
        EXPECT_TRUE(QTest::qWaitFor([&] { return to->hasFocus(); }, tarvo::test::state_wait_ms))
            << "Tab from " << from->objectName().toStdString() << " did not reach " << to->objectName().toStdString();
    }

    QSet<QString> letters;
    for (QPushButton* b : w.findChildren<QPushButton*>()) {
        const QKeySequence letter = QKeySequence::mnemonic(b->text());
        EXPECT_FALSE(letter.isEmpty()) << b->objectName().toStdString() << " has no access letter";
        EXPECT_FALSE(letters.contains(letter.toString())) << b->text().toStdString();
        letters.insert(letter.toString());
    }
    // Alt with the server label's letter takes the keys to the server box.
    w.g->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.g->hasFocus(); }, tarvo::test::state_wait_ms));
    QTest::keyClick(w.g, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.Text1->hasFocus(); }, tarvo::test::state_wait_ms));
    EXPECT_FALSE(letters.contains(QKeySequence(Qt::ALT | Qt::Key_S).toString()));
}

TEST_F(WelcomeTest, CompactAndDeleteRunTheServerToolsAndReportTheirOutcome)
{
    TestDataFile doomed;
    // The program's own, as every data file the start form lists: the
    // compacting runs as its owner.
    secure_data_file(harness_server(), doomed.name());
    welcome w(state, hooks);
    w.Form_Load();
    put_row(w, doomed.name(), "DOOMED", "01/04/10 TO 31/03/11");
    w.g->setCurrentCell(0, 1);

    msg.expect("");
    w.Command8_Click();
    EXPECT_TRUE(msg.shown().back().prompt.startsWith("COMPACT AND REINDEX DONE : " + doomed.name()))
        << msg.shown().back().prompt.toStdString();

    const QString question = "ARE YOU SURE YOU WANT TO DELETE DATAFILE " + doomed.name() +
                             "\nCOMPANY NAME :DOOMED\nFIN YEAR :01/04/10 TO 31/03/11";
    // Every one of the three questions has No for its answer by default,
    // and a No at any of them drops nothing.
    const QString last_question = "Database " + doomed.name() + " will be permanently removed. Are you sure?";
    for (int refused = 0; refused < 3; ++refused) {
        msg.expect(question, refused == 0 ? ans_no : ans_yes);
        if (refused >= 1)
            msg.expect("ONCE DELETED SAME CAN NOT BE RECALLED. CONTINUE?", refused == 1 ? ans_no : ans_yes);
        if (refused >= 2)
            msg.expect(last_question, ans_no);
        w.Command2_Click();
        EXPECT_EQ(msg.shown().back().style, mb_yes_no + mb_question + mb_default2) << refused;
        EXPECT_EQ(ended, 0);
    }
    EXPECT_EQ(msg.shown().back().title, "TARVO");

    // Still in use by a workstation: the drop fails and says so.
    ASSERT_TRUE(doomed.db().is_open());
    msg.expect(question, ans_yes);
    msg.expect("ONCE DELETED SAME CAN NOT BE RECALLED. CONTINUE?", ans_yes);
    msg.expect(last_question, ans_yes);
    msg.expect("");
    w.Command2_Click();
    EXPECT_TRUE(msg.shown().back().prompt.startsWith("DATAFILE " + doomed.name() + " NOT DELETED."));
    EXPECT_EQ(ended, 1);

    doomed.db().close();
    msg.expect(question, ans_yes);
    msg.expect("ONCE DELETED SAME CAN NOT BE RECALLED. CONTINUE?", ans_yes);
    msg.expect(last_question, ans_yes);
    msg.expect("");
    w.Command2_Click();
    EXPECT_TRUE(msg.shown().back().prompt.startsWith("DATAFILE " + doomed.name() + " DELETED."))
        << msg.shown().back().prompt.toStdString();
    Db admin = Db::open(server_params());
    EXPECT_FALSE(admin.scalar("select 1 from pg_database where datname = ?", {doomed.name()}).isValid());
}

TEST_F(WelcomeTest, ScreensNothingOpensStillBehave)
{
    frmcreate create(state);
    create.Text1->setFocus();
    QTest::keyClicks(create.Text1, "Ab c1d");
    EXPECT_EQ(create.Text1->text(), "bcd");
    create.Text1->setText("edbshop");
    msg.expect("INVALID NAME. NAME STARTING WITH 'EDB' NOT PERMITTED.");
    create.Command1_Click();

    Form2 log_off(state, hooks);
    msg.expect("EXIT  TARVO ?", ans_no);
    log_off.Command2_Click();
    EXPECT_EQ(ended, 0);
    msg.expect("EXIT  TARVO ?", ans_yes);
    log_off.Command2_Click();
    EXPECT_EQ(msg.shown().back().title, "TARVO  :  LOG OFF");
    EXPECT_EQ(ended, 1);
}
