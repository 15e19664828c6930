// The debit and credit notes: the journal with the side fixed. A debit
// note debits the party and settles its open credit rows naming it as the
// note's supplier; a credit note credits it and settles its open debit
// rows. The debit note opens only plain notes, by number or handed over.
#include "report_test_support.h"
#include "vouchers/forms/notes.h"
#include "vouchers_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace tarvo::vouchers {
namespace {

using namespace tarvo::vouchers::test;
using tarvo::test::CatchPreviews;
using tarvo::test::PrintToFiles;

// Checks debit and credit notes from the stored rows up to their screens. The first tests build a
// line with `note`, store it through `add` with the debit or credit member, and read the day book
// row, the settlement row and the bill's remaining balance. The listing and loading tests ask the
// same members which accounts, bills and vouchers they admit. The last two store notes first and
// then open a screen on them, since a screen can show only what is already written.
constexpr long returns_account = 110;  // under "Other Cash Accounts" (30)

class Notes : public VoucherTest {
protected:
    // Leaves one open bill on each side: 2000 owed to the supplier on voucher 800 and 1000 owed by
    // the customer on voucher 500. The balances expected below are counted down from these.
    void SetUp() override
    {
        VoucherTest::SetUp();
        state.app_path = tarvo::test::source_dir();
        add_account(supplier, "MEDI DISTRIBUTORS", 23);
        add_account(returns_account, "RETURNS ADJUSTMENT", 30);
        purchase(800, "P-9", QDate(2009, 5, 1), "2000");
        credit_bill(500, "17", QDate(2009, 5, 1), "1000");
    }

    // A line of `party` against the returns account on 01/06/09.
    static VoucherLine note(long party, Category c, const char* amount, long bill_vno = 0,
                            const QString& bill_text = {})
    {
        VoucherLine l = line(c, amount, bill_vno, bill_text);
        l.account = party;
        l.cash = returns_account;
        // Keeps the line's flag in step with the note it is meant for: the customer is credited,
        // any other party debited.
        l.account_credited = party == customer;
        return l;
    }
};

// The party is debited, so it stands in `recact` with the returns account in `payact`. Settling
// 500 of the 2000 bill leaves 1500 open.
TEST_F(Notes, DebitNoteDebitsThePartyAndSettlesItsBillAsItsSupplier)
{
    const AddOutcome out =
        add(note(supplier, Category::against_ref, "500", 800, "P-9"), 0, 1, debit_member());
    ASSERT_EQ(out.result, AddResult::added);
    const QVariantMap d = db().rows("select * from daybok where vno = ?", {qlonglong(out.vno)}).at(0);
    EXPECT_EQ(d.value("v_type").toString(), "DN");
    EXPECT_EQ(d.value("recact").toLongLong(), supplier);
    EXPECT_EQ(d.value("payact").toLongLong(), returns_account);
    EXPECT_EQ(d.value("vat_dn").toInt(), 0);
    EXPECT_EQ(d.value("sl_no").toInt(), 1);
    EXPECT_EQ(d.value("jv_cr").toInt(), 0) << "the side is the member's, not the line's";
    // The filter on `adj_no` picks the settlement row, the one that points at a bill.
    const QVariantMap s =
        db().rows("select * from outstandings where vno = ? and adj_no <> 0", {qlonglong(out.vno)}).at(0);
    EXPECT_EQ(Money::from_variant(s.value("dr_amt")), rs("500"));
    EXPECT_EQ(Money::from_variant(s.value("ori_dr_amt")), rs("500"));
    EXPECT_EQ(s.value("adj_no").toLongLong(), 800);
    EXPECT_EQ(s.value("dn_act").toLongLong(), supplier);
    EXPECT_EQ(open_of(800), rs("1500"));
}

// The mirror of the debit note: the customer moves to `payact`, the settlement is held in
// `cr_amt`, and 1000 - 300 leaves 700 open. `dn_act` stays 0, as it names a supplier for debit
// notes only.
TEST_F(Notes, CreditNoteCreditsThePartyAndSettlesItsDebitRow)
{
    const AddOutcome out =
        add(note(customer, Category::against_ref, "300", 500, "17"), 0, 1, credit_member());
    ASSERT_EQ(out.result, AddResult::added);
    const QVariantMap d = db().rows("select * from daybok where vno = ?", {qlonglong(out.vno)}).at(0);
    EXPECT_EQ(d.value("v_type").toString(), "CN");
    EXPECT_EQ(d.value("recact").toLongLong(), returns_account);
    EXPECT_EQ(d.value("payact").toLongLong(), customer);
    const QVariantMap s =
        db().rows("select * from outstandings where vno = ? and adj_no <> 0", {qlonglong(out.vno)}).at(0);
    EXPECT_EQ(Money::from_variant(s.value("cr_amt")), rs("300"));
    EXPECT_EQ(s.value("dn_act").toLongLong(), 0);
    EXPECT_EQ(open_of(500), rs("700"));
}

// Each member carries two list definitions, one for parties and one for the account opposite, and
// an account offered in one need not appear in the other.
TEST_F(Notes, ListsOfferPartiesAndTheOtherCashAccountsAndBillsFromTheirSide)
{
    const std::vector<ListEntry> parties = list_accounts(db(), debit_member().party_list);
    const std::vector<ListEntry> accounts = list_accounts(db(), debit_member().cash_list);
    auto has = [](const std::vector<ListEntry>& l, long code) {
        return std::any_of(l.begin(), l.end(), [code](const ListEntry& e) { return e.code == code; });
    };
    EXPECT_TRUE(has(parties, supplier));
    EXPECT_FALSE(has(parties, cash));
    EXPECT_TRUE(has(accounts, returns_account));
    EXPECT_FALSE(has(accounts, cash)) << "cash and bank are the receipt's";
    EXPECT_FALSE(has(accounts, supplier));

    // The bill falls due on 1 May, so it is listed on that very day and missing the day before.
    // The flag passed is the party's side: false for the debited supplier, true for the credited
    // customer.
    const auto dn = list_open_bills(db(), debit_member(), false, supplier, QDate(2009, 5, 1));
    ASSERT_EQ(dn.size(), 1u);
    EXPECT_EQ(dn[0].bill_no, "P-9");
    EXPECT_TRUE(list_open_bills(db(), debit_member(), false, supplier, QDate(2009, 4, 30)).empty())
        << "not yet due";
    const auto cn = list_open_bills(db(), credit_member(), true, customer, QDate(2009, 6, 1));
    ASSERT_EQ(cn.size(), 1u);
    EXPECT_EQ(cn[0].bill_no, "17");
}

// Two conditions are told apart here: the voucher type, which both members check, and the VAT
// flag, which bars a voucher from the debit note alone.
TEST_F(Notes, DebitNoteOpensOnlyPlainNotesAndTheCreditNoteAnyOfItsType)
{
    const long plain = add(note(supplier, Category::on_account, "40"), 0, 1, debit_member()).vno;
    // Written by SQL because a debit note added through `add` gets `vat_dn` 0, as the first test
    // shows.
    db().run_sql(
        "insert into daybok (vno, v_type, vdate, recact, payact, amount, vat_dn, dn_act) "
        "values (900, 'DN', '2009-06-01', ?, 16, 100, 1, ?)",
        {qlonglong(supplier), qlonglong(supplier)});
    EXPECT_TRUE(load_voucher(db(), debit_member(), plain));
    EXPECT_FALSE(load_voucher(db(), debit_member(), 900)) << "a VAT debit note opens on its own screen";
    const long cn = add(note(customer, Category::on_account, "25"), 0, 1, credit_member()).vno;
    // With the flag set the credit note must still open, which shows that the flag isn't tested
    // for this member.
    db().run_sql("update daybok set vat_dn = 1 where vno = ?", {qlonglong(cn)});
    EXPECT_TRUE(load_voucher(db(), credit_member(), cn));
    // This voucher is a plain DN, so its type alone keeps it out.
    EXPECT_FALSE(load_voucher(db(), credit_member(), plain));
}

// The voucher gets two lines, the second added under the number the first returned, so the grid
// must show two rows.
TEST_F(Notes, DebitNoteHandedOverShowsThePartyAndEndsTheHandOver)
{
    const long v = add(note(supplier, Category::against_ref, "500", 800, "P-9"), 0, 1, debit_member()).vno;
    add(note(supplier, Category::on_account, "20"), v, 2, debit_member());
    auto f = open_voucher_screen<Debit>(state);
    EXPECT_EQ(f->windowTitle(), "DEBIT NOTE");
    // The number has to be handed over before the box is filled: setting the text is what loads
    // the voucher here, with no Return pressed, and it also ends the waiting state.
    f->handed_voucher.give(v);
    f->txt_vno->setText(QString::number(v));
    EXPECT_FALSE(f->handed_voucher.waiting());
    ASSERT_EQ(f->g1->rowCount(), 2);
    // The grid names the account opposite, while the party is shown once, in the combo above.
    EXPECT_EQ(f->g1->item(0, col_accounts)->text(), "RETURNS ADJUSTMENT");
    EXPECT_EQ(f->combo_accounts->currentData().toLongLong(), supplier);
    EXPECT_EQ(f->cur_vno, v);

    // Del and ADD again: the same sides under the next serial.
    f->g1->setCurrentCell(1, 0);
    f->g1->setFocus();
    press(f->g1, Qt::Key_Delete);
    // Deleting the line brings its opposite account back into the entry fields; of the two stored
    // lines one is left.
    EXPECT_EQ(f->line_entry().combo_cash->currentData().toLongLong(), returns_account);
    EXPECT_EQ(db().scalar("select count(*) from daybok where vno = ?", {qlonglong(v)}).toInt(), 1);
}

// The second note is written later, so the number on screen differs from the latest one and
// `cur_vno` shows which of them the screen holds.
TEST_F(Notes, CreditNotePrintsTheNoteOnScreenOnItsPaper)
{
    const long first = add(note(customer, Category::on_account, "25"), 0, 1, credit_member()).vno;
    add(note(customer, Category::on_account, "30"), 0, 1, credit_member());
    auto f = open_voucher_screen<Credit>(state);
    EXPECT_EQ(f->windowTitle(), "CREDIT NOTE");
    f->txt_vno->setText(QString::number(first));
    f->txt_vno->setFocus();
    press(f->txt_vno, Qt::Key_Return);
    EXPECT_EQ(f->cur_vno, first) << "PRINT follows the note on screen";
    // Both helpers must exist before the click and outlive it, as the print goes to them and the
    // preview request is read back afterwards.
    PrintToFiles printers;
    CatchPreviews previews;
    f->cmd_print_Click();
    ASSERT_EQ(previews.requests().size(), 1u);
    EXPECT_EQ(previews.requests()[0].zoom, 120);
    EXPECT_EQ(previews.requests()[0].window, QRect(0, 0, 1024, 740));
    // The height is in millimetres, 152.4 being 6 inches of 25.4; half a millimetre is allowed for
    // rounding.
    EXPECT_NEAR(previews.requests()[0].page_mm.height(), 152.4, 0.5);
}

}  // namespace
}  // namespace tarvo::vouchers
