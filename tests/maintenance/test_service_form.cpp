/*
 * Drives the service tools window as a user does: some tests open it from the desk's menu with a
 * code, others build it straight on the shared state, then they click its buttons and compare the
 * message boxes and the rows left in the data file. A test queues its answers and the words it
 * expects in msg before the click that raises the boxes, in the order they appear, since a tool
 * runs inside the click. What the window reads from state while it is built, such as the list of
 * data files, has to be set before that.
 */
#include "service_fixture.h"

#include "main_window/forms/mdiform1.h"
#include "maintenance/forms/maintenance_menus.h"
#include "maintenance/forms/service.h"
#include "startup/startup_fixture.h"
#include "support/focus.h"
#include "startup/user_roles.h"
#include "support/wait.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using tarvo::test::has_focus;
using tarvo::test::key_in;
using tarvo::test::key_to;

using namespace tarvo;
using namespace tarvo::test;

namespace {

class ServiceFormTest : public ServiceTest {
protected:
    QTemporaryDir app;

    void SetUp() override { as_super_user_at(app.path()); }
    void TearDown() override { expect_boxes_done(msg); }

    std::unique_ptr<MDIForm1> open_desk()
    {
        auto w = std::make_unique<MDIForm1>(state);
        // Stopped before the window is shown, so that no tick of it runs in the middle of a test.
        w->Timer2->stop();
        register_maintenance_menus(*w, state);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Finds the tools window among the desk's subwindows by its type, not its title. Null means it
    // is not open, which the checks on a refused code rely on.
    static service* shown_tools(MDIForm1& w)
    {
        for (QMdiSubWindow* sw : w.mdi()->subWindowList())
            if (auto* s = qobject_cast<service*>(sw->widget()))
                return s;
        return nullptr;
    }
};

}  // namespace

TEST_F(ServiceFormTest, TheWindowOpensForTheSuperUserWithTheCodeOnly)
{
    auto w = open_desk();
    msg.expect_input("pelqovu-");
    w->mnu_tools_Click();
    EXPECT_EQ(shown_tools(*w), nullptr) << "a wrong code";
    // The user is changed with the desk already open, so the right code is refused only if the
    // menu looks at the user at the time of the click.
    state.cur_user_id = 2;  // a clerk who knows the code
    msg.expect_input("pelqovu");
    w->mnu_tools_Click();
    EXPECT_EQ(shown_tools(*w), nullptr);
    for (const ShownBox& b : msg.shown()) EXPECT_EQ(b.prompt, "PASSWORD") << "nothing is said";

    state.cur_user_id = 1;
    msg.expect_input("pelqovu");
    w->mnu_tools_Click();
    service* tools = shown_tools(*w);
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->windowTitle(), "Service Tools");
    // Inside a 1366 x 768 desk's room.
    EXPECT_LE(tools->width(), 1340);
    EXPECT_LE(tools->height(), 640);
    // ASSERT stops the test at a missing button, since Command[26] is used through its pointer
    // next.
    for (int i = 1; i <= 32; ++i) ASSERT_NE(tools->Command[i], nullptr) << i;
    EXPECT_EQ(tools->Command[26]->text(), "execute");
    EXPECT_EQ(tools->Text5->text(), "'");
    EXPECT_EQ(tools->Text6->text(), "`");
    EXPECT_EQ(tools->Combo1->findText("inventory") >= 0, true);
    EXPECT_EQ(tools->cbo_target->findText(file.name()), -1) << "never the data file in use";

    // "Change Rates and Tax" opens the bulk rate change beside it.
    msg.set_lenient(true);  // its own notices of an empty data file
    tools->cmd_rates->click();
    bool rates = false;
    // rates stays true once the window has been seen, and qWaitFor calls this again until then or
    // until the time is up, so a window that opens after the click has returned still counts.
    const auto beside = [&] {
        for (QMdiSubWindow* sw : w->mdi()->subWindowList())
            rates = rates || sw->widget()->objectName() == "rate_change";
        return rates;
    };
    EXPECT_TRUE(QTest::qWaitFor(beside, tarvo::test::state_wait_ms))
        << "the bulk rate change did not open beside it in " << tarvo::test::state_wait_ms << " ms";
}

TEST_F(ServiceFormTest, KeysTypeAStatementAndExecuteIt)
{
    auto w = open_desk();
    msg.expect_input("pelqovu");
    ASSERT_TRUE(w->run_menu("mnu_tools"));
    service* tools = shown_tools(*w);
    ASSERT_NE(tools, nullptr);
    // Keyboard focus needs an active window, so the desk is made active before the focus is set
    // and keys are sent.
    QApplication::setActiveWindow(w.get());
    tools->Text1->setFocus();
    key_to(tools->Text1, Qt::Key_Return);
    key_in(tools, Qt::Key_Tab);
    ASSERT_TRUE(has_focus(tools->Text3));
    QTest::keyClicks(tools->Text3, "select 1");
    QTest::keyClick(tools->Text3, Qt::Key_Escape);
    EXPECT_TRUE(tools->isVisible()) << "Esc does not close the window";
    tools->Command[26]->setFocus();
    msg.expect("EXECUTED\n\n1 ROW");
    QTest::keyClick(tools->Command[26], Qt::Key_Return);
    EXPECT_EQ(msg.shown().back().title, "");

    tools->Text3->setText("select nothing from nowhere");
    msg.expect("");
    tools->Command[26]->click();
    // The heading is fixed and checked as it stands; the rest is the server's own text, so only
    // the table's name is looked for in it.
    EXPECT_TRUE(msg.last_prompt().startsWith("ERROR\n\n")) << msg.last_prompt().toStdString();
    EXPECT_TRUE(msg.last_prompt().contains("nowhere")) << msg.last_prompt().toStdString();
}

TEST_F(ServiceFormTest, ToolsCloseWithTheirWordsAndWhatTheyChanged)
{
    product(1, 10, "*DOLO");
    service tools(state);
    msg.expect("END\n\nMEDICINES: 1 ROW");
    tools.Command[25]->click();
    // The first run took the star off, so the same tool now finds nothing and says so.
    msg.expect("END\n\nNOTHING CHANGED.");
    tools.Command[25]->click();

    // "Replace" in the table chosen in "TBL".
    tools.Combo1->setCurrentText("medicines");
    tools.Text4->setText("mname");
    tools.Text5->setText("DOLO");
    tools.Text6->setText("D'OLO");
    // The name is DOLO by now, its star having gone above. The quote in the new text has to reach
    // the row as text, not end a string in the statement.
    msg.expect("END\n\nMEDICINES: 1 ROW");
    tools.Command[13]->click();
    EXPECT_EQ(text("select mname from medicines"), "D'OLO");

    // The renumbering asks first and ends the program after. It writes past
    // the triggers, over the data file's owner's log-on: on the server's
    // workstation alone.
    stock(1, 1, 3, 1, 10);
    msg.expect("CONTINUE", ans_yes);
    msg.expect("THIS TOOL IS RUN ON THE WORKSTATION THAT HOLDS THE DATA SERVER. NO DATA CHANGED.");
    tools.Command[30]->click();
    EXPECT_EQ(text("select code from inventory"), "1");
    ProgramFolder folder;
    folder.point(state, file.name());
    make_data_file_own(harness_access(), file.name());
    int ended = 0;
    // A counter stands in for the end of the program, which would end the test run too. It is at 1
    // after a no and a yes, so the no did not call it.
    tools.end_program = [&] { ++ended; };
    msg.expect("CONTINUE", ans_no);
    tools.Command[30]->click();
    EXPECT_EQ(text("select code from inventory"), "1");
    // The new codes start 100 past the number typed here: 500 gives the one stock row code 600.
    tools.Text3->setText("500");
    msg.expect("CONTINUE", ans_yes);
    msg.expect("CORRECTIONS DONE\n\nINVENTORY: 1 ROW\nSEQUENCES: 1 ROW");
    tools.Command[30]->click();
    EXPECT_EQ(text("select code from inventory"), "600");
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(msg.shown().back().style, int(mb_ok));

    // A failing tool says so and changes nothing.
    db().run_sql("insert into ledger_acts (code, name, type) values (201, 'RAVI', 24), (202, 'RAVI', 23)");
    db().run_sql("insert into reg_cust (name, code) values ('KEPT', 300)");
    // The constraint refuses RAVI, so filling reg_cust from account 201 fails. KEPT still standing
    // shows that the old rows are not lost with the failed fill.
    db().run_sql("alter table reg_cust add constraint no_ravi check (name <> 'RAVI')");
    msg.expect("");
    tools.Command[5]->click();
    EXPECT_TRUE(msg.last_prompt().startsWith("NOTHING CHANGED.\n\n")) << msg.last_prompt().toStdString();
    EXPECT_EQ(text("select name from reg_cust"), "KEPT");

    msg.expect("NOTHING DONE. THE CREDIT BILLS' POSTING IS NOT AVAILABLE HERE YET.");
    tools.Command[23]->click();
}

TEST_F(ServiceFormTest, TheDayBookAccountCheckStopsAtEachMissingAccount)
{
    db().run_sql("insert into daybok (vno, recact, payact, amount) values (1, 160, 150, 10)");
    service tools(state);
    // The credited account, 150, is told before the debited one, 160. Only 150 is then made, hence
    // 1 row although two boxes name an account.
    msg.expect("PAY_ACT FOUND IN DAYBOK ABSENT IN LEDGER : ACT CODE: 150");
    msg.expect("REC_ACT FOUND IN DAYBOK ABSENT IN LEDGER : ACT CODE: 160");
    msg.expect("OVER\n\nLEDGER_ACTS: 1 ROW");
    tools.Command[19]->click();
    ASSERT_EQ(msg.shown().size(), 3u);
    EXPECT_EQ(msg.shown()[0].title, " TARVO");
    EXPECT_EQ(msg.shown()[0].style, int(mb_critical));

    msg.expect("0");
    msg.expect("CHECK A_SQTY OF INVENTORY WITH RESPECT TO BILLS", ans_yes);
    msg.expect("0");
    tools.Command[2]->click();
    EXPECT_EQ(msg.shown().back().title, "");
}

TEST_F(ServiceFormTest, CopyInventoryTableAsksThePasswordOfTheTarget)
{
    OtherDataFile other;
    ProgramFolder folder;
    folder.point(state, file.name());
    state.user_name = other.boss;
    // Besides the data files, the server's own database and an empty
    // leftover of a database: the list offers only the data file.
    const QString leftover = other.name() + "left";
    Db admin = Db::open(server_params());
    admin.run_sql("create database " + quote_identifier(leftover));
    // Declared after admin, so it runs first on leaving the test, while that connection is still
    // open, and also when an ASSERT leaves early. The force option drops the database even with
    // sessions still connected to it.
    auto drop_leftover = qScopeGuard(
        [&] { admin.run_sql("drop database if exists " + quote_identifier(leftover) + " with (force)"); });
    // The file in use and the empty name have to be left out as well, so these five names give a
    // count of 1.
    state.datafile_list = {file.name(), "postgres", leftover, other.name(), ""};
    product(1, 10);
    stock(1, 1, 3, 2, 10);

    service tools(state);
    ASSERT_EQ(tools.cbo_target->count(), 1);
    EXPECT_EQ(tools.cbo_target->itemText(0), other.name());
    msg.expect("CHOOSE THE DATA FILE TO COPY INTO.");
    tools.Command[11]->click();
    tools.cbo_target->setCurrentIndex(0);
    msg.expect_input("wrong");
    msg.expect("PASSWORD NOT ACCEPTED BY " + other.name() + ". NOTHING COPIED.");
    tools.Command[11]->click();
    msg.expect_input("boss pw");
    msg.expect("COPIED INTO " + other.name() + "\n\nINVENTORY: 1 ROW");
    tools.Command[11]->click();
    // The 2 packs of 10 bought here arrive as 20 units in the other file.
    EXPECT_EQ(other.db().scalar("select a_sqty from inventory where code = 1").toInt(), 20);
    // The target holds stock code 1 by now, so copying it again fails, and its one row must be
    // neither doubled nor lost.
    msg.expect_input("boss pw");
    msg.expect("");
    tools.Command[11]->click();
    EXPECT_TRUE(msg.last_prompt().startsWith("NOTHING COPIED INTO " + other.name() + ".\n\nINVENTORY: "))
        << msg.last_prompt().toStdString();
    EXPECT_EQ(other.db().scalar("select count(*) from inventory").toInt(), 1);
}
