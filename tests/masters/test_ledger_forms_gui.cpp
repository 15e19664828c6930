/*
 * Drives the ledger group and ledger account screens through their widgets, sending real key
 * presses where key handling is being checked, and compares the result with what the database then
 * holds. Groups are handled first, then the accounts that hang under them, and finally the menus
 * that open these screens. The screens and the checks work on one database and one application
 * state from the fixture, so starting rows are added before the screen that lists them is built.
 * An expected message box is queued before the click, or the construction, that raises it.
 */
#include "masters_fixture.h"

#include "main_window/forms/mdiform1.h"
#include "masters/chart_of_accounts.h"
#include "masters/forms/led_act.h"
#include "masters/forms/led_act_mod.h"
#include "masters/forms/led_grps_add.h"
#include "masters/forms/led_grps_mod.h"
#include "masters/forms/master_menus.h"
#include "masters/ledger_accounts.h"
#include "support/focus.h"
#include "support/wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>

using tarvo::test::has_focus;

using namespace tarvo;
using namespace tarvo::masters;
using namespace tarvo::test;

namespace {

// Entries are found by the row key they carry as item data, not by their text, so a renamed row is
// still found. The result is -1 when no entry has the key, which the delete checks use to show
// that an entry has gone from the list.
int ledger_index_of_key(QComboBox* c, long long key)
{
    return c->findData(QVariant::fromValue<qlonglong>(key));
}

// Follows QLabel's buddy link, searching everything below the widget's parent, so the widget must
// have a parent. An empty string means that no label there points to it.
QString label_of(QWidget* w)
{
    for (QLabel* l : w->parentWidget()->findChildren<QLabel*>())
        if (l->buddy() == w)
            return l->text();
    return QString();
}

// Starting rows go in through the save functions rather than plain SQL, so key, type and branch
// root are worked out as for a real entry. A refusal is recorded with EXPECT, because ASSERT
// cannot be used in a function that returns a value; the test then goes on with whatever key the
// result holds.
class LedgerFormsGui : public MastersTest {
protected:
    // The place is given by the name of the group above, not by its key, so that group must be
    // saved first.
    long long add_group(const QString& name, const QString& under)
    {
        const SaveResult r = add_ledger_group(db(), {name, under, false});
        EXPECT_TRUE(r.ok()) << r.refusal.text.toStdString();
        return r.key;
    }
    // Here type is the key of the account's group. The balance is passed as text, as on the
    // screen, and credit puts it on the CR side; left alone, the account opens at zero.
    long long add_account(const QString& name, long long type, const QString& opbal = "0", bool credit = true)
    {
        AccountInput in;
        in.name = name;
        in.type = type;
        in.opbal = opbal;
        in.opbal_credit = credit;
        const SaveResult r = add_ledger_account(db(), in);
        EXPECT_TRUE(r.ok()) << r.refusal.text.toStdString();
        return r.key;
    }
};

}  // namespace

// "sundry expenses" typed in lower case under Expense with the trading tick.
TEST_F(LedgerFormsGui, GroupAddFromTheKeyboard)
{
    auto* f = new led_grps_add(state);
    show_active(f);
    // isHidden reports the widget's own state whether or not its window is on screen. With no
    // place chosen yet there is no income or expense type, so the gross profit tick is not
    // offered.
    EXPECT_TRUE(f->Check1->isHidden());
    f->Text1->setFocus();
    EXPECT_EQ(f->Label5->text(), "Type New Group Name. Capslock Need Not Be Used. Max Len - 50");
    // The apostrophe, star, hash and backslash are swallowed as they are typed, and each word gets
    // a capital, which turns this input into "Sundry Expenses".
    QTest::keyClicks(f->Text1, "sundry' expen*ses#\\");
    EXPECT_EQ(f->Text1->text(), "Sundry Expenses");

    QTest::keyClick(f->Text1, Qt::Key_Return);
    EXPECT_TRUE(tarvo::test::has_focus(f->Combo1));
    // Setting the index from code is enough to make this screen react; no handler has to be called
    // as on the modify screen.
    f->Combo1->setCurrentIndex(f->Combo1->findText("Expense"));
    EXPECT_FALSE(f->Check1->isHidden());
    EXPECT_EQ(f->Label4->text(), "Affects gross profit : No");
    f->Check1->setFocus();
    EXPECT_EQ(f->Label5->text(), "PRESS SPACE BAR TO CHECK / UNCHECK.");
    QTest::keyClick(f->Check1, Qt::Key_Space);
    EXPECT_TRUE(f->Check1->isChecked());
    f->Command1->setFocus();
    QTest::keyClick(f->Command1, Qt::Key_Return);

    // The delivered chart ends at 100, so the first group added gets 101. Its d_type is the name
    // of the entry directly above, while parent is the code of the branch root, 3 for Expense.
    const auto row = db().rows("select * from ledger_grps where code = 101").at(0);
    EXPECT_EQ(row.value("name").toString(), "Sundry Expenses");
    EXPECT_EQ(row.value("d_type").toString(), "Expense");
    EXPECT_EQ(row.value("p_type").toString(), "Expense");
    EXPECT_EQ(row.value("parent").toInt(), 3);
    EXPECT_EQ(row.value("eff_pl_act").toInt(), 1);
    // A successful save resets the screen. The box is unticked as well as hidden, since a tick
    // left on a hidden box could carry over into the next group.
    EXPECT_TRUE(f->Text1->text().isEmpty());
    EXPECT_EQ(f->Combo1->currentIndex(), -1);
    EXPECT_TRUE(f->Check1->isHidden());
    EXPECT_FALSE(f->Check1->isChecked());
    EXPECT_TRUE(f->Label3->text().isEmpty());
    EXPECT_TRUE(tarvo::test::has_focus(f->Text1));
    // The list of places is refilled too, so another group can be put under the new one at once.
    EXPECT_GE(f->Combo1->findText("Sundry Expenses"), 0);

    // Queued first because the message comes up during the click. A valid place is chosen below,
    // which leaves the name as the only thing to refuse.
    msg.expect("DUPLICATE GROUP NAME.");
    QTest::keyClicks(f->Text1, "SUNDRY EXPENSES");
    f->Combo1->setCurrentIndex(f->Combo1->findText("Asset"));
    f->Command1->click();
    EXPECT_EQ(msg.shown().back().title, "TARVO : INVALID DATA");
    EXPECT_TRUE(tarvo::test::has_focus(f->Text1));
    // Comparing in capitals counts the name in whatever case it was stored; the 1 is the row saved
    // above.
    EXPECT_EQ(column("select count(*) from ledger_grps where upper(name) = 'SUNDRY EXPENSES'").toInt(), 1);
    f->close();
}

// Takes one branch, Local Suppliers with Town Suppliers below it, through a refused move, a rename
// with a move, and a delete. The order matters: later steps look for the names and roots that
// earlier ones saved.
TEST_F(LedgerFormsGui, GroupModifyMovesRefusesItsOwnBranchAndDeletes)
{
    // Code 95 lies between two limits: above 90, so the screen offers it for change, but not above
    // 100, so it may not be deleted. It goes in by SQL because the save function hands out keys
    // after 100.
    db().run_sql(
        "insert into ledger_grps (code, name, d_type, p_type, parent) "
        "values (95, 'Old Group', 'Asset', 'Asset', 1)");
    const long long local = add_group("Local Suppliers", "Sundry Creditors");
    const long long town = add_group("Town Suppliers", "Local Suppliers");
    auto* f = new led_grps_mod(state);
    show_active(f);
    EXPECT_TRUE(tarvo::test::has_focus(f->Combo2));
    EXPECT_EQ(f->Combo2->count(), 4);  // 95, 100 and the two new ones

    f->Combo2->setCurrentIndex(ledger_index_of_key(f->Combo2, local));
    // QComboBox emits activated only for a user's own choice, so after setting the index the test
    // calls the handler itself to load the group.
    f->Combo2_Click();
    EXPECT_EQ(f->Text1->text(), "Local Suppliers");
    EXPECT_EQ(f->Combo1->currentText(), "Sundry Creditors");
    EXPECT_TRUE(f->Check1->isHidden());

    // Town Suppliers stands below Local Suppliers. Putting the upper group under it would close
    // the branch into a loop cut off from its root, so the move is refused and the focus goes to
    // the place box.
    msg.expect("INVALID DATA");
    f->Combo1->setCurrentIndex(f->Combo1->findText("Town Suppliers"));
    f->Command1->click();
    EXPECT_TRUE(tarvo::test::has_focus(f->Combo1));
    // The stored name of the group above is unchanged, so the refusal came before anything was
    // written.
    EXPECT_EQ(column("select d_type from ledger_grps where code = ?", {local}).toString(),
              "Sundry Creditors");

    f->Combo1->setCurrentIndex(f->Combo1->findText("Indirect Expenses"));
    EXPECT_FALSE(f->Check1->isHidden());
    f->Text1->setText("Local Agents");
    f->Command1->click();
    // One save both renames and moves. The root becomes 34, Indirect Expenses, for the group and
    // for the sub-group below it, and the sub-group's d_type takes the new name because groups are
    // linked to the one above by name.
    EXPECT_EQ(column("select parent from ledger_grps where code = ?", {local}).toInt(), 34);
    EXPECT_EQ(column("select parent from ledger_grps where code = ?", {town}).toInt(), 34);
    EXPECT_EQ(column("select d_type from ledger_grps where code = ?", {town}).toString(), "Local Agents");
    EXPECT_TRUE(tarvo::test::has_focus(f->Combo2));
    EXPECT_EQ(f->Combo2->currentIndex(), -1);
    EXPECT_GE(f->Combo2->findText("Local Agents"), 0);

    // A sub-group starts with its own flag and shows it back.
    db().run_sql("update ledger_grps set eff_pl_act = 1 where code = ?", {town});
    f->Combo2->setCurrentIndex(ledger_index_of_key(f->Combo2, town));
    f->Combo2_Click();
    EXPECT_TRUE(f->Check1->isChecked());
    EXPECT_FALSE(f->Check1->isHidden());
    // Saving without touching the tick must leave the flag at 1. It would be lost if loading the
    // group filled the box from the place it stands under instead of from its own row.
    f->Command1->click();
    EXPECT_EQ(column("select eff_pl_act from ledger_grps where code = ?", {town}).toInt(), 1);

    msg.expect("DEFAULT GROUP. DELETION NOT PERMITTED");
    f->Combo2->setCurrentIndex(ledger_index_of_key(f->Combo2, 95));
    f->Combo2_Click();
    f->Command2->click();
    EXPECT_EQ(msg.shown().back().title, "TARVO : PERMISSION DENIED");
    EXPECT_EQ(msg.shown().back().style, mb_critical);
    EXPECT_TRUE(tarvo::test::has_focus(f->Combo2));

    // Town Suppliers has neither accounts nor sub-groups, so the only message left is the
    // question, answered here with yes.
    msg.expect("DELETE THIS LEDGER GROUP ?", ans_yes);
    f->Combo2->setCurrentIndex(ledger_index_of_key(f->Combo2, town));
    f->Combo2_Click();
    f->Command2->click();
    // The last message shown is still the question, so a completed delete brings up no message of
    // its own.
    EXPECT_EQ(msg.shown().back().style, mb_yes_no + mb_question);
    EXPECT_FALSE(load_group(db(), town).has_value());
    EXPECT_EQ(ledger_index_of_key(f->Combo2, town), -1);
    EXPECT_TRUE(f->Text1->text().isEmpty());
    f->close();
}

TEST_F(LedgerFormsGui, GroupModifyWithNothingToModify)
{
    // Of the delivered chart only code 100 lies above 90, so this leaves the modify list empty.
    db().run_sql("delete from ledger_grps where code > 90");
    // The message is raised while the form is being constructed, before it is shown, so it has to
    // be expected ahead of the new.
    msg.expect("NO MODIFIABLE GRUOPS FOUND");
    auto* f = new led_grps_mod(state);
    EXPECT_EQ(msg.shown().back().title, QString());
    EXPECT_EQ(msg.shown().back().style, mb_ok);
    EXPECT_EQ(f->Combo2->count(), 0);
    f->close();
}

// The group chosen gives the boxes their layout: a bank's account number,
// a party's every detail, nothing for other accounts.
TEST_F(LedgerFormsGui, AccountAddLayoutFollowsTheGroup)
{
    auto* f = new led_act(state);
    show_active(f);
    EXPECT_EQ(f->Combo2->currentText(), "CR");
    EXPECT_EQ(f->Combo6->currentText(), "CR");
    EXPECT_EQ(f->Combo1->currentIndex(), -1);

    // One box serves two purposes: Text2 is captioned as the account number for a bank and as the
    // T. I. N. for a party. The address stays visible for a bank, while credit days and other
    // party details are hidden.
    f->Combo1->setCurrentIndex(ledger_index_of_key(f->Combo1, group_bank));
    EXPECT_EQ(label_of(f->Text2), "A/c No.");
    EXPECT_TRUE(f->Text3->isHidden());
    EXPECT_TRUE(f->Text16->isHidden());
    EXPECT_TRUE(f->Text7->isHidden());
    EXPECT_FALSE(f->Text5->isHidden());
    EXPECT_FALSE(f->Combo5->isHidden());
    EXPECT_FALSE(f->Text19->isHidden());
    f->Text2->setFocus();
    EXPECT_EQ(f->Labhlp->text(), "Type bank account no. Max len - 25");

    f->Combo1->setCurrentIndex(ledger_index_of_key(f->Combo1, group_bank_occ));
    EXPECT_EQ(label_of(f->Text2), "A/c No.");
    // Text2 still has the focus from the bank check, and setting it again would send no focus
    // event. Leaving the box and coming back makes the help text refresh for the newly chosen
    // group.
    f->Text1->setFocus();
    f->Text2->setFocus();
    EXPECT_EQ(f->Labhlp->text(), "Type Taxpayer Identification No. ( TIN ) of firm. Max len - 10.");

    // Group 34 is an expense, neither bank nor party, so the detail boxes go away. The description
    // joins the two label texts with two spaces.
    f->Combo1->setCurrentIndex(ledger_index_of_key(f->Combo1, 34));
    EXPECT_EQ(f->Label15->text(), "Under Primary type Expense.  Affects gross profit : No");
    for (QWidget* w : std::initializer_list<QWidget*>{f->Text2, f->Text5, f->Combo5, f->Combo3, f->Text15})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();

    f->Combo1->setCurrentIndex(ledger_index_of_key(f->Combo1, group_suppliers));
    EXPECT_EQ(label_of(f->Text2), "T. I. N.");
    EXPECT_EQ(f->Label15->text(), "Under Primary type Liabilities");
    // Goes through the forms' own table of detail boxes, so a box added there is checked here as
    // well.
    for (const AccountBox& b : account_boxes())
        EXPECT_FALSE(f->detail(b.column)->isHidden()) << b.column.toStdString();
    f->close();
}

// Enters a supplier account the way a user would, following the focus from box to box, then checks
// the stored row and what the screen keeps for the next account.
TEST_F(LedgerFormsGui, AccountAddFromTheKeyboard)
{
    add_account("ABCD PHARMA", group_suppliers);
    auto* f = new led_act(state);
    show_active(f);
    f->Text1->setFocus();
    // An apostrophe is dropped and a double quote becomes a backtick, so five keys leave the four
    // characters xy`z.
    QTest::keyClicks(f->Text1, "x'y\"z");
    EXPECT_EQ(f->Text1->text(), "xy`z");
    f->Text1->clear();
    // Three letters bring up no similar names; the fourth does. "abcd" then finds ABCD PHARMA
    // whatever the case, and column 2 of the grid shows that account's group.
    QTest::keyClicks(f->Text1, "abc");
    f->Text1_Change();
    EXPECT_EQ(f->g1->rowCount(), 0);
    QTest::keyClicks(f->Text1, "d");
    f->Text1_Change();
    ASSERT_EQ(f->g1->rowCount(), 1);
    EXPECT_EQ(f->g1->item(0, 2)->text(), "Sundry Creditors");
    f->Text1->setText("Abc Traders");

    QTest::keyClick(f->Text1, Qt::Key_Return);
    EXPECT_TRUE(tarvo::test::has_focus(f->Combo1));
    QTest::keyClick(f->Combo1, Qt::Key_Return);  // no group chosen: refused
    EXPECT_TRUE(tarvo::test::has_focus(f->Combo1));
    EXPECT_EQ(f->Labhlp->text(), "INVALID DATA");
    f->Combo1->setCurrentIndex(ledger_index_of_key(f->Combo1, group_suppliers));
    QTest::keyClick(f->Combo1, Qt::Key_Return);
    EXPECT_TRUE(tarvo::test::has_focus(f->Text4));

    // Digits and one point; the second decimal moves on to "CR" / "DR".
    QTest::keyClicks(f->Text4, "1a2.3.4");
    // In 1a2.3.4 the letter and the second point are ignored. The 4 is the second decimal, so it
    // completes the amount and moves the focus without Enter.
    EXPECT_EQ(f->Text4->text(), "12.34");
    EXPECT_TRUE(tarvo::test::has_focus(f->Combo2));
    QTest::keyClick(f->Combo2, Qt::Key_D);
    EXPECT_EQ(f->Combo2->currentText(), "DR");
    QTest::keyClick(f->Combo2, Qt::Key_Return);
    EXPECT_TRUE(tarvo::test::has_focus(f->Text8));
    QTest::keyClick(f->Text8, Qt::Key_Return);
    EXPECT_TRUE(tarvo::test::has_focus(f->Combo6));
    QTest::keyClick(f->Combo6, Qt::Key_Return);
    EXPECT_TRUE(tarvo::test::has_focus(f->Text5));
    QTest::keyClicks(f->Text5, "MAIN road");
    EXPECT_EQ(f->Text5->text(), "Main Road");
    f->Text14->setFocus();
    QTest::keyClicks(f->Text14, "2500");
    f->Text15->setFocus();
    // The amount is put into two decimals when the box loses the focus, not while it is being
    // typed: 2500 becomes 2500.00.
    EXPECT_EQ(f->Text14->text(), "2500.00");
    QTest::keyClicks(f->Text15, "2.5");
    f->Command2->click();

    const long long code = column("select code from ledger_acts where name = 'Abc Traders'").toLongLong();
    // Stops here if no new account was found, since the checks below look the row up by this code.
    ASSERT_GT(code, 101);
    // Formatting both sides to two decimals keeps the comparison independent of how the database
    // returns the number.
    EXPECT_EQ(Money::from_variant(column("select opbal from ledger_acts where code = ?", {code})).fmt2(),
              "12.34");
    EXPECT_EQ(column("select addr1 from ledger_acts where code = ?", {code}).toString(), "Main Road");
    // Ready for the next account of the same kind.
    EXPECT_TRUE(f->Text1->text().isEmpty());
    EXPECT_TRUE(tarvo::test::has_focus(f->Text1));
    EXPECT_EQ(f->Text4->text(), "0.00");
    EXPECT_EQ(f->Text15->text(), "0.00");
    // The group and the DR side stay for the next account while the name and the amounts are
    // reset.
    EXPECT_EQ(MasterForm::chosen_key(f->Combo1), group_suppliers);
    EXPECT_EQ(f->Combo2->currentText(), "DR");

    // A zero balance has no side: its "CR" / "DR" is passed over.
    f->Text4->setText("0.00");
    f->Combo2->setFocus();
    // Lets a focus move that is still waiting in the event queue happen before the check.
    QApplication::processEvents();
    EXPECT_TRUE(tarvo::test::has_focus(f->Text8));

    msg.expect("THIS ACCOUNT EXISTS.");
    // The group is still chosen from the account before, so a name that differs only in case is
    // enough to reach the duplicate check.
    f->Text1->setText("abc TRADERS");
    f->Command2->click();
    EXPECT_TRUE(tarvo::test::has_focus(f->Text1));
    f->close();
}

// Sets up three accounts with different fates: one to change, one held by an inventory row, and
// one that nothing refers to and that can therefore be deleted.
TEST_F(LedgerFormsGui, AccountModifyAndDelete)
{
    const long long abc = add_account("Abc Traders", group_suppliers, "300", true);
    const long long used = add_account("Used Supplier", group_suppliers);
    // The stock row names the account as its supplier, which is what later blocks the deletion.
    db().run_sql("insert into inventory (code, supcode, op, mcode) values (1, ?, 3, 0)", {used});
    const long long spare = add_account("Spare Account", 34);
    auto* f = new led_act_mod(state);
    show_active(f);

    msg.expect("INVALID SELECTION");
    f->Command5->click();
    EXPECT_TRUE(tarvo::test::has_focus(f->Combo4));

    // The cash account is built in: it can be loaded, but its name and group are locked. Choosing
    // an ordinary account next must unlock them again.
    f->Combo4->setCurrentIndex(ledger_index_of_key(f->Combo4, act_cash));
    f->Combo4_Click();
    EXPECT_EQ(f->Text1->text(), "CASH");
    EXPECT_FALSE(f->Text1->isEnabled());
    EXPECT_FALSE(f->Combo1->isEnabled());
    EXPECT_EQ(MasterForm::chosen_key(f->Combo1), group_cash);
    EXPECT_TRUE(f->Text2->isHidden());

    f->Combo4->setCurrentIndex(ledger_index_of_key(f->Combo4, abc));
    f->Combo4_Click();
    EXPECT_TRUE(f->Text1->isEnabled());
    EXPECT_EQ(f->Text4->text(), "300.00");
    EXPECT_EQ(f->Combo2->currentText(), "CR");
    EXPECT_FALSE(f->Check2->isHidden());
    EXPECT_FALSE(f->Text20->isHidden());
    // Only the side changes, from 300 CR to 300 DR. A debit is stored as a positive amount, and as
    // the account has no movements the closing balance comes to the same 300.00.
    f->Text4->setText("300");
    f->Combo2->setCurrentText("DR");
    f->Check2->setChecked(true);
    f->Command5->click();
    const auto row = db().rows("select * from ledger_acts where code = ?", {abc}).at(0);
    EXPECT_EQ(Money::from_variant(row.value("opbal")).fmt2(), "300.00");
    EXPECT_EQ(Money::from_variant(row.value("clos_bal")).fmt2(), "300.00");
    // This screen stores the name in capitals, whereas the add screen keeps it as typed, so a
    // search by exact name has to allow for both.
    EXPECT_EQ(row.value("name").toString(), "ABC TRADERS");
    EXPECT_EQ(row.value("stop_billing").toInt(), 1);
    EXPECT_TRUE(tarvo::test::has_focus(f->Combo4));
    EXPECT_EQ(f->Combo4->currentIndex(), -1);
    EXPECT_EQ(f->Text4->text(), "0.00");
    EXPECT_FALSE(f->Check2->isChecked());

    msg.expect("DEFAULT ACCOUNT. DELETION NOT PERMITTED.");
    f->Combo4->setCurrentIndex(ledger_index_of_key(f->Combo4, 100));
    f->Combo4_Click();
    f->Command4->click();
    EXPECT_EQ(msg.shown().back().title, "TARVO : REGRET REQUESTED OPERATION.");
    EXPECT_TRUE(tarvo::test::has_focus(f->Combo4));

    msg.expect("TRANSACTIONS BELONGING TO THIS PARTY EXIST IN RECORDS. THIS A/C CANNOT BE DELETED.");
    f->Combo4->setCurrentIndex(ledger_index_of_key(f->Combo4, used));
    f->Combo4_Click();
    f->Command4->click();
    EXPECT_EQ(msg.shown().back().title, " TARVO : REGRET");
    EXPECT_TRUE(load_account(db(), used).has_value());

    // The two answers are used in order. After the no, the account stays chosen, so the second
    // click asks again without a new selection.
    msg.expect("THIS A/C WILL BE DELETED. PROCEED ?", ans_no);
    msg.expect("THIS A/C WILL BE DELETED. PROCEED ?", ans_yes);
    f->Combo4->setCurrentIndex(ledger_index_of_key(f->Combo4, spare));
    f->Combo4_Click();
    f->Command4->click();
    EXPECT_TRUE(load_account(db(), spare).has_value());
    EXPECT_EQ(msg.shown().back().title, " TARVO : CONFIRAMTION");
    // The second button is the default, so pressing Enter by habit answers no.
    EXPECT_EQ(msg.shown().back().style, mb_yes_no + mb_question + mb_default2);
    f->Command4->click();
    EXPECT_FALSE(load_account(db(), spare).has_value());
    EXPECT_EQ(ledger_index_of_key(f->Combo4, spare), -1);
    EXPECT_TRUE(f->Text1->text().isEmpty());
    EXPECT_TRUE(tarvo::test::has_focus(f->Combo4));

    // Coming back to the screen, the account must be chosen again.
    f->Combo4->setCurrentIndex(ledger_index_of_key(f->Combo4, abc));
    f->Combo4_Click();
    // Calls the two handlers directly, as if the user had gone to another screen and come back.
    // The choice is dropped because the loaded data may be out of date by then.
    f->Form_Deactivate();
    f->Form_Activate();
    EXPECT_EQ(f->Combo4->currentIndex(), -1);
    EXPECT_TRUE(f->Text1->text().isEmpty());
    f->close();
}

// On both account screens Enter goes down the address column, phone to
// e-mail, before the party's column; Shift+Tab steps back over a zero
// balance's "CR" / "DR" instead of being sent forward again.
TEST_F(LedgerFormsGui, AccountScreensKeyOrder)
{
    const long long abc = add_account("Abc Traders", group_suppliers);
    auto* add = new led_act(state);
    auto* mod = new led_act_mod(state);
    for (AccountForm* f : std::initializer_list<AccountForm*>{add, mod}) {
        const std::string form = f->objectName().toStdString();
        show_active(f);
        // The boxes used below belong to a party and cannot take the focus while hidden. The
        // modify screen shows them once a supplier account is loaded, the add screen once the
        // supplier group is chosen.
        if (f == mod) {
            mod->Combo4->setCurrentIndex(ledger_index_of_key(mod->Combo4, abc));
            mod->Combo4_Click();
        } else {
            f->Combo1->setCurrentIndex(ledger_index_of_key(f->Combo1, group_suppliers));
        }
        f->detail("ph")->setFocus();
        QTest::keyClick(f->detail("ph"), Qt::Key_Return);
        EXPECT_TRUE(has_focus(f->detail("e_mail"))) << form;
        QTest::keyClick(f->detail("e_mail"), Qt::Key_Return);
        EXPECT_TRUE(has_focus(f->detail("fax"))) << form;

        f->Text4->setText("0.00");
        f->Text8->setFocus();
        // Qt delivers Shift+Tab as Key_Backtab. The side box lies between the two amounts; with a
        // zero balance it must pass the focus on in the direction it came from, back to Text4 here
        // and on to Text8 for the Tab below.
        QTest::keyClick(f->Text8, Qt::Key_Backtab, Qt::ShiftModifier);
        QApplication::processEvents();
        EXPECT_TRUE(has_focus(f->Text4)) << form;
        QTest::keyClick(f->Text4, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_TRUE(has_focus(f->Text8)) << form;
        f->close();
    }
}

// The add screen keeps the group and the sides of the balances for the next
// account, but not the last party's credit days.
TEST_F(LedgerFormsGui, AccountAddStartsTheNextAccountWithoutTheCreditDays)
{
    auto* f = new led_act(state);
    show_active(f);
    f->Combo1->setCurrentIndex(ledger_index_of_key(f->Combo1, group_suppliers));
    f->Text1->setText("Abc Traders");
    f->Text7->setText("30");
    f->Command2->click();
    EXPECT_EQ(
        Money::from_variant(column("select credit_lmt_days from ledger_acts where name = 'Abc Traders'"))
            .fmt2(),
        "30.00");
    // The credit days become empty, not 0.00 like the balances, so one party's 30 days cannot slip
    // into the next account.
    EXPECT_TRUE(f->Text7->text().isEmpty());
    EXPECT_EQ(MasterForm::chosen_key(f->Combo1), group_suppliers);
    f->close();
}

// The main window's ledger menus open their forms, one of each.
TEST_F(LedgerFormsGui, MenusOpenTheLedgerForms)
{
    msg.set_lenient(true);
    state.app_path = QDir::tempPath();
    MDIForm1 main(state);
    register_master_menus(main, state);
    main.show();
    const QStringList menus{"mnu_led_grp_add", "mnu_led_grp_mod", "mnu_led_act_add",
                            "mnu_led_act_mod", "mnu_led_act_lst", "mnu_opbal"};
    for (const QString& m : menus) ASSERT_TRUE(main.run_menu(m)) << m.toStdString();
    // Running the same menu again must bring the open form forward instead of making a second one:
    // seven runs leave six windows, and led_act is the active one.
    ASSERT_TRUE(main.run_menu("mnu_led_act_add"));
    QApplication::processEvents();
    QStringList names;
    for (QMdiSubWindow* w : main.mdi()->subWindowList()) names << w->widget()->objectName();
    // Sorted because the windows come in the order they were opened, while the expected list is
    // alphabetical.
    names.sort();
    EXPECT_EQ(names, QStringList({"led_act", "led_act_mod", "led_grps_add", "led_grps_mod", "led_list",
                                  "opbal_list"}));
    EXPECT_TRUE(tarvo::test::active_screen_is(main.mdi(), "led_act"));
}
