// The users, permissions and settings screens driven from the keyboard.
#include "users_fixture.h"
#include "support/cut_text.h"
#include "support/focus.h"

#include "main_window/forms/mdiform1.h"
#include "report/printing.h"
#include "report/print_services.h"
#include "screen_kit/screen_fit.h"
#include "users/forms/conf.h"
#include "users/forms/cust_opt.h"
#include "users/forms/frmlogin1.h"
#include "users/forms/permissions.h"
#include "users/forms/user.h"
#include "users/forms/user_menus.h"
#include "users/forms/usr_mod.h"
#include "users/main_menu.h"
#include "support/wait.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace tarvo;
using namespace tarvo::users;
using namespace tarvo::test;

namespace {

// Drives the user, password, permission, printing and backup screens with typed keys and direct
// handler calls, then compares what the boxes show, what the tables hold and what the shared
// session state carries. A message box is scripted with msg.expect before the action that raises
// it, so an expectation can stand ahead of a constructor that speaks at once. Modal forms block
// their caller, so the keys for them are put on a zero timer first. Most screens are made on the
// heap and deleted by the test that made them.
QColor base_colour(QWidget* w)
{
    return w->palette().color(QPalette::Base);
}

// Acts on the modal "Secured Zone" once it is shown.
void on_secured_zone(std::function<void(frmLogin1*)> act)
{
    // The timer has to be armed before the call that opens the form. That call runs its own event
    // loop, the timer fires inside it, and by then the form is the active modal widget; armed
    // afterwards, it would come too late to answer. The lambda owns act because the parameter is
    // gone when it runs. If no such form is up, the cast gives null and a failure is recorded
    // instead of a crash.
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* f = qobject_cast<frmLogin1*>(QApplication::activeModalWidget());
        if (!f) {
            ADD_FAILURE() << "the supervisor password form is not shown";
            return;
        }
        act(f);
    });
}

void type_password(frmLogin1* f, const QString& password)
{
    // A refused password stays in the box, so it is cleared before the next try; this lets one
    // callback type a wrong and then a right password.
    f->txtPassword->clear();
    QTest::keyClicks(f->txtPassword, password);
    QTest::keyClick(f->txtPassword, Qt::Key_Return);
}

QVariant key(long long k)
{
    // The list keys are compared as 64-bit variants, so a plain int such as 2 is wrapped as
    // qlonglong before findData looks for it.
    return QVariant::fromValue<qlonglong>(k);
}

void flush_deletes()
{
    // deleteLater only posts an event. Sending the posted deletions by hand destroys a closed
    // screen at once, so a QPointer to it can be tested on the next line; the null receiver takes
    // in every object waiting.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class UserForms : public UsersTest {};

}  // namespace

// Return carries the focus from the name to the password, the confirmation and the save button, so
// the whole entry is made without the mouse. The test ends with a real log-on, which proves that
// the server took the password and not just that a row was written.
TEST_F(UserForms, AddAUserFromTheKeyboard)
{
    const QString name = uname("Ravi");
    auto* f = new user(state);
    show_active(f);
    f->Text1->setFocus();
    EXPECT_EQ(f->Label3->text(), "Type new user name. Max Len - 25");
    EXPECT_EQ(base_colour(f->Text1), masters::focus_colour);
    // The full filter applies to every box.
    QTest::keyClicks(f->Text1, R"(a'b*\#;)");
    EXPECT_EQ(f->Text1->text(), "a`b`");
    f->Text1->clear();
    QTest::keyClicks(f->Text1, name);
    QTest::keyClick(f->Text1, Qt::Key_Return);
    EXPECT_EQ(f->Text1->text(), name.toLower()) << "lowered on leaving";
    EXPECT_TRUE(tarvo::test::has_focus(f->Text2));
    // The two entries differ in capitals and in the quote sign, yet count as the same password:
    // the apostrophe is turned into a back-quote and letter case is ignored. The log-on further
    // down uses the resulting form, pass`word.
    QTest::keyClicks(f->Text2, "Pass'word");
    QTest::keyClick(f->Text2, Qt::Key_Return);
    QTest::keyClicks(f->Text3, "pass`word");
    QTest::keyClick(f->Text3, Qt::Key_Return);
    EXPECT_TRUE(tarvo::test::has_focus(f->Command1));
    EXPECT_EQ(f->Label3->text(), "Press Enter / Space Bar to SAVE");

    // The user is told that the name was added, once the boxes are empty.
    msg.expect("ACCEPT ?", ans_yes);
    msg.expect("USER " + name.toLower() + " ADDED.");
    QTest::keyClick(f->Command1, Qt::Key_Return);
    tarvo::test::expect_boxes_done(msg);
    // The last box is the notice, so the question is the one before it. The size is asserted first
    // because it is unsigned: with fewer than two boxes the subtraction would wrap round to a huge
    // index.
    ASSERT_GE(msg.shown().size(), 2u);
    EXPECT_EQ(msg.shown()[msg.shown().size() - 2].title, "TARVO : CONFIRMATION");
    EXPECT_TRUE(f->Text1->text().isEmpty());
    EXPECT_TRUE(f->Text3->text().isEmpty());
    EXPECT_TRUE(tarvo::test::has_focus(f->Text1));
    EXPECT_EQ(column("select count(*) from users where user1 = ?", {name.toLower()}).toInt(), 1);
    EXPECT_TRUE(can_log_on(name, "pass`word"));

    // Again, in capitals: refused before the question, the focus on the name.
    QTest::keyClicks(f->Text1, name.toUpper());
    // Both password boxes get the same text, so the repeated name is the one thing left to refuse.
    f->Text2->setText("x");
    f->Text3->setText("x");
    msg.expect("DUPLICATE USER NAME.");
    f->Command1_Click();
    EXPECT_TRUE(tarvo::test::has_focus(f->Text1));
    EXPECT_EQ(column("select count(*) from users").toInt(), 2);
    delete f;
}

TEST_F(UserForms, ARefusedNameKeepsTheTypedText)
{
    // The blank inside the name passes the checks made before the question, so ACCEPT ? is still
    // asked. The refusal comes from the attempt to add, and the boxes must then keep their text so
    // that the user can correct it.
    const QString name = uname("held") + " up";
    auto* f = new user(state);
    show_active(f);
    f->Text1->setText(name);
    f->Text2->setText("pw");
    f->Text3->setText("pw");
    msg.expect("ACCEPT ?", ans_yes);
    msg.expect("USER NAME NOT ACCEPTED. USE ALTERNATE NAME");
    f->Command1_Click();
    EXPECT_EQ(msg.shown().back().style, mb_critical);
    EXPECT_EQ(f->Text1->text(), name);
    EXPECT_EQ(column("select count(*) from users").toInt(), 1);
    delete f;
}

TEST_F(UserForms, OnlyTheSuperUserListsTheNamesAfterTheSupervisorPassword)
{
    users.add(2, "clerk", "pw");
    state.unlock_password = make_verifier("boss");
    // The pointer turns null when the screen is destroyed. This screen deletes itself on closing,
    // so the test has no delete of its own at the end.
    QPointer<user> f = new user(state);
    show_active(f);

    // User 2 is turned away before any password is asked for, which is why no answer to the
    // password form is armed here.
    state.cur_user_id = 2;
    msg.expect("SUPER USER COMMAND. YOU ARE NOT ALLOWED TO VIEW USER DETAILS.");
    f->Command2_Click();
    EXPECT_EQ(msg.shown().back().title, "TARVO : PERMISSION DENIED.");
    EXPECT_EQ(f->G1->rowCount(), 0);

    state.cur_user_id = 1;
    on_secured_zone([](frmLogin1* z) { QTest::keyClick(z->txtPassword, Qt::Key_Escape); });
    f->Command2_Click();
    EXPECT_EQ(f->G1->rowCount(), 0) << "Cancel shows nothing";

    msg.expect("Invalid Password, try again!");
    bool accepted = false;
    // Both tries are made within one showing of the form: "Boss" fails on its capital and leaves
    // the form open, then "boss" closes it. The result is read inside the callback, while the form
    // is known to exist; accepted may be captured by reference because Command2_Click does not
    // return before the callback has run.
    on_secured_zone([&accepted](frmLogin1* z) {
        type_password(z, "Boss");
        EXPECT_TRUE(z->isVisible());
        type_password(z, "boss");
        accepted = z->result() == QDialog::Accepted;
    });
    f->Command2_Click();
    EXPECT_TRUE(accepted);
    ASSERT_EQ(f->G1->rowCount(), 2);
    EXPECT_EQ(f->G1->columnCount(), 1) << "names only";
    QStringList names = {f->G1->item(0, 0)->text(), f->G1->item(1, 0)->text()};
    names.sort();
    EXPECT_TRUE(names.contains("admin"));

    // Sorting by the heading: ascending, then descending.
    f->g1_Click(0);
    const QString first = f->G1->item(0, 0)->text();
    f->g1_Click(0);
    EXPECT_NE(f->G1->item(0, 0)->text(), first);

    // Esc first empties the list, then closes the screen.
    f->Text1->setFocus();
    QTest::keyClick(f->Text1, Qt::Key_Escape);
    EXPECT_EQ(f->G1->rowCount(), 0);
    ASSERT_FALSE(f.isNull());
    QTest::keyClick(f->Text1, Qt::Key_Escape);
    flush_deletes();
    EXPECT_TRUE(f.isNull());
}

TEST_F(UserForms, ModifyChangesThePasswordAndRefusesAWrongOldPassword)
{
    const QString name = users.add(2, "ravi", "first");
    const QString other = users.add(3, "meera", "hers");
    // The bill ties user 3 to a document, which is what blocks the deletion tried near the end;
    // user 2 has none and can go.
    db().run_sql("insert into bills (code, userid) values (900, 3)");
    auto* f = new usr_mod(state);
    show_active(f);
    ASSERT_EQ(f->Combo1->count(), 3);
    // findData gives -1 for a key that is not listed, and setting that index would merely clear
    // the choice. The assertion stops the test there, before later steps run with no user chosen.
    const int at = f->Combo1->findData(key(2));
    ASSERT_GE(at, 0);
    f->Combo1->setCurrentIndex(at);
    f->Combo1_Click();
    EXPECT_EQ(f->Text1->text(), name);

    f->Text2->setFocus();
    // The old password is typed in capitals and lowered on leaving the box, so the refusal is due
    // to the word and not to its case. The new password and its confirmation differ in case alone
    // and are taken as equal.
    QTest::keyClicks(f->Text2, "WRONG");
    QTest::keyClick(f->Text2, Qt::Key_Return);
    EXPECT_EQ(f->Text2->text(), "wrong");
    QTest::keyClicks(f->Text3, "second");
    QTest::keyClick(f->Text3, Qt::Key_Return);
    QTest::keyClicks(f->Text4, "SECOND");
    QTest::keyClick(f->Text4, Qt::Key_Return);
    EXPECT_TRUE(tarvo::test::has_focus(f->Command1));
    msg.expect("ACCEPT ?", ans_yes);
    msg.expect("INVALID OLD PASSWORD. PERMISSION TO CHANGE PASSWORD IS DENIED.");
    QTest::keyClick(f->Command1, Qt::Key_Return);
    EXPECT_TRUE(tarvo::test::has_focus(f->Text2));
    EXPECT_TRUE(can_log_on(name, "first"));

    // Only the old password is replaced before the second try. The refusal left the name and the
    // new password in their boxes, and the change that now succeeds stores "second".
    f->Text2->setText("first");
    msg.expect("ACCEPT ?", ans_yes);
    msg.expect("SUCCESSFULLY CHANGED.");
    f->Command1_Click();
    EXPECT_EQ(msg.shown().back().title, "");
    EXPECT_TRUE(can_log_on(name, "second"));
    EXPECT_TRUE(f->Text1->text().isEmpty());
    EXPECT_EQ(f->Combo1->currentIndex(), -1);
    EXPECT_TRUE(tarvo::test::has_focus(f->Combo1));

    // Nothing chosen: the delete only moves the focus; a user with a bill stays.
    f->Text1->setFocus();
    f->Command2_Click();
    EXPECT_TRUE(tarvo::test::has_focus(f->Combo1));
    // The chosen entry is enough for the delete; the test does not call Combo1_Click first, as it
    // did for the change of password.
    f->Combo1->setCurrentIndex(f->Combo1->findData(key(3)));
    msg.expect("THIS USER NAME HAS BEEN RECORDED IN BOOKINGS AND HENCE CANNOT BE DELETED. ");
    f->Command2_Click();
    EXPECT_TRUE(has_role(3));

    f->Combo1->setCurrentIndex(f->Combo1->findData(key(2)));
    msg.expect("SUCCESSFULLY DELETED.");
    f->Command2_Click();
    EXPECT_FALSE(has_role(2));
    EXPECT_EQ(f->Combo1->currentIndex(), -1);
    EXPECT_GE(f->Combo1->findData(key(2)), 0) << "the name stays listed until the screen is activated again";
    delete f;
}

TEST_F(UserForms, SecuredZoneAnswersWhetherThePasswordWasGiven)
{
    state.unlock_password = make_verifier("boss");
    // The form is shown with show() rather than run as a modal dialog, so the test keeps control
    // and can call the handlers in turn, reading the outcome from result().
    frmLogin1 f(state);
    f.show();
    // The supervisor password is compared exactly: one blank at the end is enough to refuse it.
    // User passwords, by contrast, are trimmed and lowered. The refused text is left selected, so
    // the next key typed replaces it.
    f.txtPassword->setText("boss ");
    msg.expect("Invalid Password, try again!");
    f.cmdOK_Click();
    EXPECT_EQ(msg.shown().back().title, "Login");
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.txtPassword->selectedText(), "boss ");
    EXPECT_NE(f.result(), QDialog::Accepted);

    f.txtPassword->setText("boss");
    f.cmdOK_Click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.txtPassword->text().isEmpty());
    EXPECT_EQ(f.result(), QDialog::Accepted);

    // The same form is shown again after an acceptance, so Cancel has to leave Rejected behind and
    // not the Accepted of the round before.
    f.show();
    f.cmdCancel_Click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Rejected);

    // Locked: Esc and the close box do nothing, only the password opens.
    f.cmdCancel->setEnabled(false);
    f.show();
    QTest::keyClick(f.txtPassword, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    f.close();
    EXPECT_TRUE(f.isVisible());
}

TEST_F(UserForms, PermissionsGridTogglesAndShowsWhatWasStored)
{
    {
        // The expectation stands before the constructor because the screen looks for users while
        // it is being built. The super user alone does not count: the list is empty here and has
        // one entry once the clerk is added.
        msg.expect("NO USERS FOUND. ADD USER BEFORE ASSIGNING PERMISSIONS.");
        permissions none(state);
        EXPECT_EQ(msg.shown().back().title, "TARVO ");
        EXPECT_EQ(none.Combo1->count(), 0);
    }
    // A bare row is enough for this screen, so the clerk gets no server role and could not log on.
    db().run_sql("insert into users (userid, user1) values (2, 'clerk')");
    auto* f = new permissions(state);
    show_active(f);
    ASSERT_EQ(f->Combo1->count(), 1);
    f->Combo1->setFocus();
    EXPECT_EQ(base_colour(f->Combo1), masters::focus_colour);
    QTest::keyClick(f->Combo1, Qt::Key_Return);
    EXPECT_EQ(f->g1->rowCount(), 0) << "no user chosen yet";
    f->Combo1->setCurrentIndex(0);
    QTest::keyClick(f->Combo1, Qt::Key_Return);
    // Rows 1 and 4 are read by number below, and item() gives null outside the grid, so the row
    // count is asserted first.
    ASSERT_GT(f->g1->rowCount(), 10);
    // Columns 0 to 3 hold the caption, placed by menu level, column 4 the menu name and column 5
    // the word ALLOW or DENY. So "System" stands in column 0, "Self Information" in column 1 and
    // "Add New" in column 2.
    EXPECT_EQ(f->g1->item(0, 0)->text(), "System");
    EXPECT_TRUE(f->g1->item(1, 0)->text().isEmpty());
    EXPECT_EQ(f->g1->item(1, 1)->text(), "Self Information");
    EXPECT_EQ(f->g1->item(1, 4)->text(), "mnu_self");
    EXPECT_EQ(f->g1->item(4, 2)->text(), "Add New");
    // A menu stands in the caption column of its level, not of its depth.
    int stock_out = -1;
    // The row is found by its menu name, since its number shifts with the menus listed above it.
    // The start value -1 stays if the name is absent, and the assertion then stops the test.
    for (int r = 0; r < f->g1->rowCount(); ++r)
        if (f->g1->item(r, 4)->text() == "mnu_stk_out_rep")
            stock_out = r;
    ASSERT_GE(stock_out, 0);
    EXPECT_EQ(f->g1->item(stock_out, 3)->text(), plain_caption(find_menu("mnu_stk_out_rep")->caption));
    EXPECT_EQ(f->g1->item(stock_out, 2)->text(), "");
    EXPECT_EQ(tarvo::test::cut_cells(f->g1), QStringList()) << "a menu's caption is cut";
    EXPECT_EQ(f->g1->item(1, 5)->text(), "DENY");

    // The double click writes to protect as well as to the grid: ALLOW is stored as permit -1.
    f->g1_DblClick(1);
    EXPECT_EQ(f->g1->item(1, 5)->text(), "ALLOW");
    EXPECT_EQ(column("select permit from protect where user_id = 2 and mnu_name = 'mnu_self'").toInt(), -1);
    f->g1_DblClick(1);
    EXPECT_EQ(f->g1->item(1, 5)->text(), "DENY");

    // A refused update leaves the word the row holds.
    db().run_sql(
        "create function refuse_protect() returns trigger language plpgsql as $$begin raise exception 'no'; "
        "end$$");
    db().run_sql(
        "create trigger refuse_protect before update on protect for each row execute function "
        "refuse_protect()");
    f->g1_DblClick(1);
    EXPECT_EQ(f->g1->item(1, 5)->text(), "DENY");
    db().run_sql("drop trigger refuse_protect on protect");

    // Answering No must leave the grid as it was. The style makes the second button the default,
    // so a careless Return does not grant everything.
    msg.expect("THIS WILL ALLOW ALL PERMISSIONS FOR SELECTED USER. PROCEED", ans_no);
    f->Command3_Click();
    EXPECT_EQ(msg.shown().back().style, mb_yes_no + mb_default2);
    EXPECT_EQ(f->g1->item(1, 5)->text(), "DENY");
    // Each notice comes when the grid shows what it tells.
    struct Watching : MsgBox {
        MsgBox& answers;
        QTableWidget* grid;
        std::vector<std::pair<QString, QString>> seen;  // a notice and the row's word as it stood
        Watching(MsgBox& a, QTableWidget* g) : answers(a), grid(g) {}
        int show(const QString& prompt, int style, const QString& title) override
        {
            seen.emplace_back(prompt, grid->item(1, 5) ? grid->item(1, 5)->text() : QString());
            return answers.show(prompt, style, title);
        }
        QString input(const QString& prompt, const QString& title, const QString& text, bool* ok) override
        {
            return answers.input(prompt, title, text, ok);
        }
    } watching(msg, f->g1);
    // The shared state is pointed at the watcher for the two buttons and set back afterwards,
    // because the watcher is a local of this test while the state belongs to the fixture.
    state.msg = &watching;
    msg.expect("THIS WILL ALLOW ALL PERMISSIONS FOR SELECTED USER. PROCEED", ans_yes);
    msg.expect("PERMISSIONS GRANTED.");
    f->Command3_Click();
    EXPECT_EQ(f->g1->item(1, 5)->text(), "ALLOW");
    msg.expect("THIS WILL REMOVE ALL PERMISSIONS FOR SELECTED USER. PROCEED", ans_yes);
    msg.expect("PERMISSIONS REMOVED.");
    f->Command2_Click();
    EXPECT_EQ(f->g1->item(1, 5)->text(), "DENY");
    state.msg = &msg;
    // A question is seen with the old word and its notice with the new one: DENY then ALLOW for
    // granting, ALLOW then DENY for removing.
    const std::vector<std::pair<QString, QString>> told = {
        {"THIS WILL ALLOW ALL PERMISSIONS FOR SELECTED USER. PROCEED", "DENY"},
        {"PERMISSIONS GRANTED.", "ALLOW"},
        {"THIS WILL REMOVE ALL PERMISSIONS FOR SELECTED USER. PROCEED", "ALLOW"},
        {"PERMISSIONS REMOVED.", "DENY"}};
    EXPECT_EQ(watching.seen, told);

    // Choosing a user empties the grid.
    f->Combo1_Click();
    EXPECT_EQ(f->g1->rowCount(), 0);
    delete f;
}

TEST_F(UserForms, PrintingOptionsShowAndSaveTheRow)
{
    QTemporaryDir out;
    // The print service is shared by the program, so the one in place is kept and put back at the
    // end. The substitute offers two printer names, which is why the printer lists below hold two
    // entries.
    auto previous = install_print_service(
        std::make_unique<report::PdfPrintService>(out.path(), QStringList{"Laser A", "Dot B"}, "Laser A"));
    // With the row gone, the screen starts with nothing to show and says so from its constructor.
    db().run_sql("delete from cust_options");
    msg.expect("FILL IN YOUR PRINTING OPTIONS NOW. IN CASE OF DOUBTS CONTACT KALMIR ON " +
               support_telephone());
    auto* f = new cust_opt(state);
    EXPECT_EQ(msg.shown().back().style, mb_critical);
    show_active(f);
    EXPECT_EQ(f->Combo6->count(), 2);
    EXPECT_EQ(f->Combo4->count(), 2);

    f->Text2->setFocus();
    EXPECT_EQ(base_colour(f->Text2), masters::focus_colour);
    QTest::keyClicks(f->Text2, "2\\");
    EXPECT_EQ(f->Text2->text(), "2");
    f->Combo6->setCurrentIndex(1);
    // The 6-inch cash paper moves the counter and credit lists along.
    f->Combo1->setCurrentIndex(1);
    f->Combo1_Click();
    EXPECT_EQ(f->Combo2->currentIndex(), 1);
    EXPECT_EQ(f->Combo3->currentIndex(), 1);
    f->Option4->setChecked(true);
    f->Option6->setChecked(true);
    f->Check4->setChecked(true);
    // The box left empty is not an error: 8 is stored as the number of items, and 8 is shown when
    // the screen is reopened.
    f->Text5->clear();

    // A per cent above 100 keeps the focus.
    f->Text6->setFocus();
    QTest::keyClicks(f->Text6, "150");
    QTest::keyClick(f->Text6, Qt::Key_Return);
    EXPECT_TRUE(tarvo::test::has_focus(f->Text6));
    f->Text6->setText("0");
    QTest::keyClick(f->Text6, Qt::Key_Return);
    EXPECT_FALSE(f->Text6->hasFocus());

    f->Command1_Click();
    EXPECT_EQ(column("select count(*) from cust_options").toInt(), 1);
    // Index 1 means a different paper in each list: the same position gives eight_by_six for cash,
    // ten_by_four for the counter and ten_by_six for credit.
    EXPECT_EQ(column("select cash_paper from cust_options").toString(), "eight_by_six");
    EXPECT_EQ(column("select dc_paper from cust_options").toString(), "ten_by_four");
    EXPECT_EQ(column("select cr_paper from cust_options").toString(), "ten_by_six");
    EXPECT_EQ(column("select bill_format from cust_options").toInt(), 4);
    EXPECT_EQ(column("select dc_format from cust_options").toInt(), 2);
    EXPECT_EQ(column("select cash_printer from cust_options").toString(), "Dot B");
    EXPECT_EQ(column("select max_items from cust_options").toInt(), 8);
    // The shared options follow at once.
    EXPECT_EQ(state.cust_opt_rec.cash_paper, "eight_by_six");
    EXPECT_EQ(state.cust_opt_rec.bill_format, 4);
    EXPECT_EQ(state.cust_opt_rec.dc_copies, 2);
    EXPECT_EQ(state.opt_max_items, 8);
    EXPECT_EQ(state.opt_p_name, 1);
    delete f;

    // Reopened: as saved, the credit buttons and the debit-note paper excepted.
    auto* g = new cust_opt(state);
    EXPECT_EQ(g->Text2->text(), "2");
    EXPECT_EQ(g->Combo6->currentText(), "Dot B");
    EXPECT_EQ(g->Combo1->currentIndex(), 1);
    EXPECT_EQ(g->Combo2->currentIndex(), 1);
    EXPECT_EQ(g->Combo4->currentIndex(), -1);
    EXPECT_TRUE(g->Option4->isChecked());
    EXPECT_TRUE(g->Option6->isChecked());
    EXPECT_FALSE(g->Option9->isChecked() || g->Option10->isChecked() || g->Option11->isChecked() ||
                 g->Option12->isChecked());
    EXPECT_FALSE(g->Option13->isChecked() || g->Option14->isChecked());
    EXPECT_TRUE(g->Check4->isChecked());
    EXPECT_EQ(g->Text5->text(), "8");
    EXPECT_EQ(g->Text7->text(), "0.00");
    delete g;
    install_print_service(std::move(previous));
}

TEST_F(UserForms, ConfigurationWithAnEmptyFolderTurnsTheBackupOff)
{
    QTemporaryDir dumps;
    // An interval of 45 can stand in the table but not in the list, so the list opens with no
    // choice. Saving in that state is refused, and the stored 45 is left alone.
    db().run_sql("update cust_options set auto_back = ?, back_int = 45", {dumps.path()});
    auto* f = new conf(state);
    EXPECT_EQ(f->Text1->text(), dumps.path());
    EXPECT_EQ(f->Combo1->currentIndex(), -1) << "45 is not one of the choices";
    msg.expect("INVALID BACKUP INTERVAL.");
    f->Command1_Click();
    EXPECT_EQ(column("select back_int from cust_options").toDouble(), 45);

    f->Combo1->setCurrentIndex(f->Combo1->findText("30"));
    f->Command1_Click();
    EXPECT_EQ(column("select back_int from cust_options").toDouble(), 30);
    EXPECT_EQ(state.opt_back_int, 30);
    EXPECT_EQ(state.opt_auto_back, dumps.path());

    // Blanks alone count as an empty folder. The save then stores "-" for the folder and sets the
    // interval to 0 in place of the 30 stored just before.
    f->Text1->setText("  ");
    f->Command1_Click();
    EXPECT_EQ(column("select auto_back from cust_options").toString(), "-");
    EXPECT_EQ(column("select back_int from cust_options").toDouble(), 0);
    EXPECT_EQ(state.opt_back_int, 0);
    delete f;
}

// A folder the dumps could not be written to is said at SAVE, not at the
// first backup that fails; nothing is stored.
TEST_F(UserForms, ConfigurationRefusesABackupFolderThatCannotBeWritten)
{
    QTemporaryDir dumps;
    const QString read_only = dumps.path() + "/read_only";
    QDir().mkpath(read_only);
    QFile::setPermissions(read_only, QFile::ReadOwner | QFile::ExeOwner);
    // The superuser of the system may write in spite of the folder's permissions. Creating a probe
    // file finds that out, and the read-only folder is then left out of the cases, as it would
    // rightly be accepted.
    const bool root_writes_anyway = QFile(read_only + "/probe").open(QIODevice::WriteOnly);
    QFile::remove(read_only + "/probe");
    // Three ways to be unusable: a path that does not exist, a path that is a plain file, and a
    // folder without the right to write. The file itself is made just below, before the loop
    // reaches it.
    QStringList refused{dumps.path() + "/missing", dumps.path() + "/a_file"};
    if (!root_writes_anyway)
        refused << read_only;
    QFile file(dumps.path() + "/a_file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    auto* f = new conf(state);
    show_active(f);
    // A valid interval is chosen first, so the folder is the only thing the save can object to.
    f->Combo1->setCurrentIndex(f->Combo1->findText("10"));
    for (const QString& folder : refused) {
        f->Text1->setText(folder);
        msg.expect("PATH FOR AUTO BACKUP NOT FOUND OR NOT WRITABLE.");
        f->Command1_Click();
        EXPECT_EQ(msg.shown().back().title, "TARVO : INVALID DATA");
        EXPECT_TRUE(tarvo::test::has_focus(f->Text1));
        EXPECT_NE(column("select auto_back from cust_options").toString(), folder);
    }
    f->Text1->setText(dumps.path());
    f->Command1_Click();
    EXPECT_EQ(column("select auto_back from cust_options").toString(), dumps.path());
    // The right to write is given back before the temporary folder is cleared away.
    QFile::setPermissions(read_only, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    delete f;
}

TEST_F(UserForms, MenusOpenTheScreensAndLockAsksThroughTheSecuredZone)
{
    msg.set_lenient(true);  // whatever the main window's own start says
    QTemporaryDir app;
    state.app_path = app.path();
    db().run_sql("insert into users (userid, user1) values (2, 'clerk')");
    MDIForm1 main(state);
    register_user_menus(main, state);
    main.show();
    // The first menu is run again at the end. It must bring its open screen forward and not make a
    // second one: six runs leave five windows, with "user" the active one.
    for (const char* menu :
         {"mnu_usr_add", "mnu_usr_mod", "mnu_usr_per", "mnu_prt", "mnu_auto_back", "mnu_usr_add"})
        ASSERT_TRUE(main.run_menu(menu)) << menu;
    QApplication::processEvents();
    QStringList names;
    for (QMdiSubWindow* w : main.mdi()->subWindowList()) names << w->widget()->objectName();
    // The names are sorted so that the comparison does not depend on the order in which the area
    // lists its windows.
    names.sort();
    EXPECT_EQ(names, QStringList({"conf", "cust_opt", "permissions", "user", "usr_mod"}));
    EXPECT_TRUE(tarvo::test::active_screen_is(main.mdi(), "user"));

    // "Lock": the user's own password, no Cancel.
    state.user_password = make_verifier("mine");
    state.unlock_password = make_verifier("boss");
    bool cancel_enabled = true;
    // The lambda runs inside the modal loop of mnu_lock_Click, so the local is still alive when it
    // is written. It starts as true, so the check below also fails if the form is not found: the
    // assertion leaves the lambda only, not the test.
    QTimer::singleShot(0, [&] {
        auto* z = qobject_cast<frmLogin1*>(QApplication::activeModalWidget());
        ASSERT_TRUE(z);
        cancel_enabled = z->cmdCancel->isEnabled();
        z->txtPassword->setText("mine");
        z->cmdOK->click();
    });
    main.mnu_lock_Click();
    EXPECT_FALSE(cancel_enabled);
    EXPECT_TRUE(password_matches(state.unlock_password, "boss"));
}
