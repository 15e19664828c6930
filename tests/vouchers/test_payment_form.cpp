// The payment screen driven by keys: the receipt's screen with the sides
// swapped, bills listed by due date, its total caption, NEW VOUCHER keeping
// the line counter (the total goes with the voucher), Del putting back only
// the cash account.
#include "report_test_support.h"
#include "support/focus.h"
#include "vouchers/forms/payments.h"
#include "vouchers_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using tarvo::test::has_focus;

namespace tarvo::vouchers {
namespace {

using namespace tarvo::vouchers::test;

// Drives the payment screen through its widgets and checks each step against both the screen and
// the stored rows. Every test opens its own screen with `open_form`; `list_bills` then brings it
// to the point where the supplier's due bills are offered, and a save writes a line whose effect
// is read with `payments` and `open_of`. The key order matters, because Return in one field
// prepares and focuses the next. The first test walks the whole chain, and the others set fields
// directly and press only the keys they are about.
class PaymentForm : public VoucherTest {
protected:
    // The two bills fall due one day apart, so the voucher date alone decides what is offered:
    // nothing on 30 April, only P-9 on 1 May.
    void SetUp() override
    {
        VoucherTest::SetUp();
        state.app_path = tarvo::test::source_dir();
        add_account(supplier, "MEDI DISTRIBUTORS", 23);
        purchase(800, "P-9", QDate(2009, 5, 1), "1049.70");
        purchase(801, "P-10", QDate(2009, 5, 2), "300");
    }

    // The test owns the screen, which is therefore destroyed at the end of the test body, before
    // the fixture is torn down.
    std::unique_ptr<Payments> open_form()
    {
        return open_voucher_screen<Payments>(state);
    }

    // The supplier chosen on `date`, the settlement choice entered and left
    // by keys.
    static void list_bills(Payments& f, const QString& date = "01/05/09")
    {
        f.tex->setText(date);
        // `QVariant` has no constructor for `long`, hence the explicit `qlonglong`. A code that
        // isn't in the list gives index -1, which clears the choice.
        f.combo_accounts->setCurrentIndex(f.combo_accounts->findData(QVariant::fromValue<qlonglong>(supplier)));
        f.combo_accounts->setFocus(Qt::TabFocusReason);
        press(f.combo_accounts, Qt::Key_Return);
        // The settlement list opens on AGST REF, so Return without moving the selection asks for
        // the bills.
        press(f.settlement().lis_cat, Qt::Key_Return);
    }

    // Counts lines, not vouchers: a payment of two lines adds 2.
    long payments() { return db().scalar("select count(*) from daybok where v_type = 'PV'").toLongLong(); }
};

TEST_F(PaymentForm, KeysAloneTakeALineAndNewVoucherKeepsTheLineCounter)
{
    auto f = open_form();
    EXPECT_EQ(f->windowTitle(), "PAYMENT");
    ASSERT_TRUE(has_focus(f->tex));
    // Only the digits are typed, without the slashes.
    QTest::keyClicks(f->tex, "010509");
    press(f->tex, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->combo_accounts));
    // One letter is enough, as the combo jumps to an entry that begins with it.
    QTest::keyClicks(f->combo_accounts, "M");
    EXPECT_EQ(f->combo_accounts->currentText(), "MEDI DISTRIBUTORS");
    press(f->combo_accounts, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->settlement().lis_cat));
    EXPECT_EQ(f->settlement().lis_cat->currentItem()->text(), "AGST REF");
    press(f->settlement().lis_cat, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->settlement().combo_bills));
    ASSERT_EQ(f->settlement().combo_bills->count(), 1) << "P-10 falls due the day after";
    EXPECT_EQ(f->settlement().combo_bills->currentText(), "P-9");
    EXPECT_EQ(f->settlement().lbl_bal_amt->text(), "1049.70");
    EXPECT_EQ(f->settlement().tot_due->text(), "1049.70");
    // With a single bill due, its balance, the total due and the amount offered are all 1049.70.
    EXPECT_EQ(f->line_entry().txt_rec_amt->text(), "1049.70");
    press(f->settlement().combo_bills, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->line_entry().combo_cash));
    EXPECT_EQ(f->line_entry().combo_cash->currentText(), "CASH");
    press(f->line_entry().combo_cash, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->line_entry().txt_rec_amt));
    // Selecting the offered amount first makes the typed 1000 replace it instead of running into
    // it.
    f->line_entry().txt_rec_amt->selectAll();
    QTest::keyClicks(f->line_entry().txt_rec_amt, "1000");
    press(f->line_entry().txt_rec_amt, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->line_entry().txt_rec_no));
    press(f->line_entry().txt_rec_no, Qt::Key_Return);
    press(f->line_entry().opt_cur, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->line_entry().txt_narration));
    EXPECT_EQ(f->line_entry().txt_narration->toPlainText(), "CASH PAID");
    press(f->line_entry().txt_narration, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->cmd_save));
    press(f->cmd_save, Qt::Key_Return);

    ASSERT_EQ(f->g1->rowCount(), 1);
    // The credited account comes first: a payment credits cash and debits the supplier.
    EXPECT_EQ(f->g1->item(0, col_accounts)->text(), "Cr - CASH\nDr - MEDI DISTRIBUTORS");
    EXPECT_EQ(f->lbl_total->text(), "TOTAL PAYMENTS : 1000.00");
    EXPECT_EQ(payments(), 1);
    // Paying 1000 of 1049.70 leaves 49.70 open.
    EXPECT_EQ(open_of(800), rs("49.70"));

    f->cmd_new->click();
    EXPECT_EQ(f->g1->rowCount(), 0);
    // The caption is emptied altogether, unlike the 0.00 shown for a voucher whose lines add up to
    // nothing.
    EXPECT_EQ(f->lbl_total->text(), "");
    EXPECT_EQ(f->line_counter, 1);
    EXPECT_TRUE(has_focus(f->combo_accounts));
}

struct FormAmountCase {
    const char* text;
    // Also serves as the step added to the expected count of payments: 1 if the line is stored, 0
    // if refused.
    bool saved;
};

// All cases run on one screen, so every field is set anew each round. The expected count stays 0
// through the three refusals and reaches 1 with the amount of zero.
TEST_F(PaymentForm, AmountMustReadAsANumberNotBelowZero)
{
    const FormAmountCase cases[] = {{"-5", false}, {"12abc", false}, {"", false}, {"0", true}};
    auto f = open_form();
    long expected = 0;
    for (const FormAmountCase& c : cases) {
        f->tex->setText("01/05/09");
        f->combo_accounts->setCurrentIndex(f->combo_accounts->findData(QVariant::fromValue<qlonglong>(supplier)));
        // On account needs no bill, which leaves the amount as the only thing that can stop the
        // save.
        f->settlement().lis_cat->setCurrentRow(int(Category::on_account));
        f->line_entry().combo_cash->setCurrentIndex(
            f->line_entry().combo_cash->findData(QVariant::fromValue<qlonglong>(cash)));
        f->line_entry().txt_rec_amt->setText(c.text);
        f->cmd_save->setFocus();
        press(f->cmd_save, Qt::Key_Return);
        expected += c.saved;
        EXPECT_EQ(payments(), expected) << c.text;
        if (!c.saved) {
            EXPECT_TRUE(has_focus(f->line_entry().txt_rec_amt)) << c.text;
        }
    }
    EXPECT_EQ(f->lbl_total->text(), "TOTAL PAYMENTS : 0.00");
}

TEST_F(PaymentForm, EnteringTheNumberBoxSelectsItsText)
{
    auto f = open_form();
    f->txt_vno->setText("9999");
    // Clears any selection first, so that the one found below can come only from entering the box.
    // The screen opens with the focus on the date, which makes this a real change of focus.
    f->txt_vno->deselect();
    f->txt_vno->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(f->txt_vno->selectedText(), "9999");
}

TEST_F(PaymentForm, SupplierWithNothingDueIsToldSo)
{
    auto f = open_form();
    // The message has to be announced before the keys that raise it.
    msg.expect("NO REFERENCES FOUND.");
    list_bills(*f, "30/04/09");
    EXPECT_EQ(msg.shown().back().title, "TARVO");
    EXPECT_EQ(f->settlement().combo_bills->count(), 0);
    // With no bills to choose from, the party stays open to change and the focus returns to it.
    EXPECT_TRUE(f->combo_accounts->isEnabled());
    EXPECT_TRUE(has_focus(f->combo_accounts));
}

// Two lines are taken from the same bill: 1049.70 - 600 - 100 = 349.70. Deleting the first gives
// its 600 back, so 949.70 is open and the total falls to 100.
TEST_F(PaymentForm, DelPutsBackOnlyTheCashAccount)
{
    auto f = open_form();
    list_bills(*f);
    f->line_entry().txt_rec_amt->setText("600");
    f->cmd_save->click();
    list_bills(*f);
    f->line_entry().txt_rec_amt->setText("100");
    f->cmd_save->click();
    ASSERT_EQ(f->g1->rowCount(), 2);
    EXPECT_EQ(open_of(800), rs("349.70"));

    // Cash is cleared and another party chosen, so that what Del restores can be told from what it
    // leaves alone: the cash account and the amount return, the customer stays selected.
    f->line_entry().combo_cash->setCurrentIndex(-1);
    f->combo_accounts->setCurrentIndex(f->combo_accounts->findData(QVariant::fromValue<qlonglong>(customer)));
    f->g1->setFocus();
    f->g1->setCurrentCell(0, 0);
    press(f->g1, Qt::Key_Delete);
    ASSERT_EQ(f->g1->rowCount(), 1);
    EXPECT_EQ(f->line_entry().txt_rec_amt->text(), "600.00");
    EXPECT_EQ(f->line_entry().combo_cash->currentText(), "CASH");
    EXPECT_EQ(f->combo_accounts->currentText(), "RAVI MEDICALS");
    EXPECT_EQ(f->lbl_total->text(), "TOTAL PAYMENTS : 100.00");
    EXPECT_EQ(open_of(800), rs("949.70"));
    EXPECT_TRUE(has_focus(f->g1));
}

}  // namespace
}  // namespace tarvo::vouchers
