// The journal screen: the side box and the caption over the second account,
// every account in both lists, the settlement choice only for a party,
// what ADD leaves for the next line, and Esc that never closes it.
#include "report_test_support.h"
#include "support/focus.h"
#include "vouchers/forms/journal.h"
#include "vouchers/forms/receipts.h"
#include "vouchers_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using tarvo::test::has_focus;

namespace tarvo::vouchers {
namespace {

using namespace tarvo::vouchers::test;

// Drives the Journal screen by keys and choices and checks where the focus, the settlement list
// and the posted line end up. SetUp puts a bill of 300 on the customer, voucher 500 with bill
// number 9, so that the settlement choice has something to find. The side box gives the two
// account lists their meaning: combo_accounts is the account on the side it names, combo_cash the
// one opposite. The last tests hand a voucher number to a screen, which takes it up when txt_vno
// is written.
class JournalForm : public VoucherTest {
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        state.app_path = tarvo::test::source_dir();
        credit_bill(500, "9", QDate(2009, 4, 20), "300");
    }

    std::unique_ptr<Journal> open_form()
    {
        return open_voucher_screen<Journal>(state);
    }

    static void choose(QComboBox* c, long code)
    {
        c->setCurrentIndex(c->findData(QVariant::fromValue<qlonglong>(code)));
    }
};

TEST_F(JournalForm, OtherAccountPostsOnAccountAndIsChosenAnewAPartyStays)
{
    auto f = open_form();
    EXPECT_EQ(f->windowTitle(), "Journal");
    EXPECT_GE(f->combo_accounts->findData(QVariant::fromValue<qlonglong>(40)), 0) << "every account";
    EXPECT_GE(f->line_entry().combo_cash->findData(QVariant::fromValue<qlonglong>(customer)), 0)
        << "in both lists";
    EXPECT_FALSE(f->lbl_total->isVisible());
    EXPECT_FALSE(f->ledger().g2->isVisible()) << "no ledger of the account";

    QTest::keyClicks(f->tex, "010509");
    press(f->tex, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->combo_cr_dr));
    EXPECT_EQ(f->combo_cr_dr->currentText(), "CREDIT A/C");
    EXPECT_EQ(f->line_entry().Label14->text(), "DEBIT ACCOUNT");
    // Down moves the side box from index 0, credit, to index 1, debit, and the caption of the
    // second list turns to the opposite side.
    press(f->combo_cr_dr, Qt::Key_Down);
    EXPECT_EQ(f->combo_cr_dr->currentText(), "DEBIT A/C");
    EXPECT_EQ(f->line_entry().Label14->text(), "CREDIT ACCOUNT");
    press(f->combo_cr_dr, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->combo_accounts));
    choose(f->combo_accounts, 40);
    EXPECT_FALSE(f->settlement().lis_cat->isEnabled());
    EXPECT_EQ(f->settlement().combo_bills->currentText(), "ON ACCOUNT");
    choose(f->line_entry().combo_cash, cash);
    EXPECT_FALSE(f->line_entry().txt_chq_no->isVisible());
    EXPECT_FALSE(f->line_entry().txt_rec_no->isVisible());
    f->line_entry().txt_rec_amt->setText("250");
    f->cmd_save->setFocus();
    press(f->cmd_save, Qt::Key_Return);
    ASSERT_EQ(f->g1->rowCount(), 1);
    EXPECT_EQ(f->g1->item(0, col_accounts)->text(), "CASH");
    const QVariantMap d = db().rows("select * from daybok where v_type = 'JV'").at(0);
    // With the debit side chosen, account 40 from the first list is debited and cash credited, and
    // jv_cr is 0.
    EXPECT_EQ(d.value("recact").toInt(), 40);
    EXPECT_EQ(d.value("payact").toInt(), cash);
    EXPECT_EQ(d.value("jv_cr").toInt(), 0);
    // Account 40 is not a party, so its box empties and takes the focus, and the next line has to
    // choose an account afresh.
    EXPECT_EQ(f->combo_accounts->currentIndex(), -1);
    EXPECT_TRUE(has_focus(f->combo_accounts));
    EXPECT_EQ(f->combo_cr_dr->currentText(), "DEBIT A/C") << "the side stays";

    // A party credited against its bill: the account stays for the next line.
    f->combo_cr_dr->setCurrentIndex(0);
    choose(f->combo_accounts, customer);
    EXPECT_TRUE(f->settlement().lis_cat->isEnabled());
    f->settlement().lis_cat->setFocus();
    f->settlement().lis_cat->setCurrentRow(int(Category::against_ref));
    // Enter on the list fetches the party's open bills; bill 9 is the one found, and its open
    // 300.00 goes into the amount box.
    press(f->settlement().lis_cat, Qt::Key_Return);
    ASSERT_EQ(f->settlement().combo_bills->count(), 1);
    EXPECT_EQ(f->settlement().combo_bills->currentText(), "9");
    EXPECT_EQ(f->line_entry().txt_rec_amt->text(), "300.00");
    // The same account on both sides is refused and the focus goes to the second list. Account 40
    // chosen there lets the same line through.
    choose(f->line_entry().combo_cash, customer);
    f->cmd_save->setFocus();
    press(f->cmd_save, Qt::Key_Return);
    EXPECT_TRUE(has_focus(f->line_entry().combo_cash)) << "the second account must differ";
    choose(f->line_entry().combo_cash, 40);
    f->cmd_save->setFocus();
    press(f->cmd_save, Qt::Key_Return);
    ASSERT_EQ(f->g1->rowCount(), 2);
    EXPECT_EQ(f->combo_accounts->currentText(), "RAVI MEDICALS");
    EXPECT_TRUE(has_focus(f->settlement().lis_cat));
    EXPECT_EQ(open_of(500), rs("0"));

    // Esc only hides the calendar.
    f->combo_accounts->setFocus();
    press(f->combo_accounts, Qt::Key_Escape);
    EXPECT_TRUE(f->isVisible());
}

TEST_F(JournalForm, PartyWithNothingDueReturnsToTheChoice)
{
    auto f = open_form();
    f->tex->setText("01/05/09");
    f->combo_cr_dr->setCurrentIndex(1);  // debited: the customer's credit rows, none
    choose(f->combo_accounts, customer);
    f->combo_accounts->setFocus();
    press(f->combo_accounts, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->settlement().lis_cat));
    EXPECT_EQ(f->settlement().lis_cat->currentItem()->text(), "ADVANCE") << "entering the choice";
    f->settlement().lis_cat->setCurrentRow(int(Category::against_ref));
    // The message is announced before the key is pressed, since it comes up while that key is
    // being handled.
    msg.expect("NO REFERENCES FOUND.");
    press(f->settlement().lis_cat, Qt::Key_Return);
    EXPECT_EQ(f->settlement().combo_bills->count(), 0);
    EXPECT_TRUE(has_focus(f->settlement().lis_cat));
}

TEST_F(JournalForm, HandOverOpensTheVoucherAndEndsEvenWhenNoneIsFound)
{
    VoucherLine l = line(Category::on_account, "75");
    l.cash = 40;
    const long v = add(l, 0, 1, journal_member()).vno;
    auto f = open_form();
    // The order matters: give leaves the number waiting, and writing txt_vno makes the form look
    // for it. No voucher 9999 is found, yet the number is used up, so it cannot linger into the
    // next hand-over.
    f->handed_voucher.give(9999);
    msg.expect("NO VOUCHER FOUND");
    f->txt_vno->setText("9999");
    EXPECT_FALSE(f->handed_voucher.waiting());
    f->handed_voucher.give(v);
    f->txt_vno->setText(QString::number(v));
    EXPECT_FALSE(f->handed_voucher.waiting());
    ASSERT_EQ(f->g1->rowCount(), 1);
    // The grid shows the account put in the line's cash field, while the party goes to the account
    // box, which is disabled once the voucher is loaded.
    EXPECT_EQ(f->g1->item(0, col_accounts)->text(), "GENERAL EXPENSES");
    EXPECT_EQ(f->combo_accounts->currentText(), "RAVI MEDICALS");
    EXPECT_FALSE(f->combo_accounts->isEnabled());
}

// A voucher handed to one screen waits on that screen alone: the journal's
// box, written meanwhile, only shows what was typed.
TEST_F(JournalForm, AHandOverIsTheScreensItWasGivenTo)
{
    VoucherLine l = line(Category::on_account, "75");
    l.cash = 40;
    const long v = add(l, 0, 1, journal_member()).vno;
    auto receipts = open_voucher_screen<Receipts>(state);
    auto f = open_form();
    // v is a journal voucher that exists, so the journal's grid stays empty because nothing was
    // handed to that screen, and not because the voucher is missing.
    receipts->handed_voucher.give(v);
    f->txt_vno->setText(QString::number(v));
    EXPECT_EQ(f->g1->rowCount(), 0);
    EXPECT_TRUE(receipts->handed_voucher.waiting());
}

}  // namespace
}  // namespace tarvo::vouchers
