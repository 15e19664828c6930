// The contra screen: cash and bank on both sides, every line on account,
// the two accounts differing, the cheque boxes unless cash is credited, and
// a line typed by keys alone landing in the grid and the day book.
#include "report_test_support.h"
#include "screen_kit/click_label.h"
#include "support/focus.h"
#include "vouchers/forms/contra.h"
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
#include "vouchers/voucher_ledger.h"

using tarvo::test::has_focus;

namespace tarvo::vouchers {
namespace {

using namespace tarvo::vouchers::test;

// Tests contra vouchers at three levels: lines added straight to the data file, lines entered
// through the Contra screen by keys and clicks, and the ledger views that result. Both fixtures
// open account 120 with 5000 Dr., and the expected ledger balances follow from that figure, a 2000
// deposit and a 500 withdrawal. Postings are read back from daybok, where recact holds the debited
// account and payact the credited one.
constexpr long bank = 120;

class ContraTest : public VoucherTest {
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        state.app_path = tarvo::test::source_dir();
        add_account(bank, "UNION BANK", 26, "5000");
    }

    // A contra line: `debited` receives from `credited`.
    static VoucherLine contra(long debited, long credited, const QDate& d, const char* amount)
    {
        VoucherLine l = line(Category::on_account, amount);
        l.vdate = d;
        // In a contra line the cash field holds the debited account even when that is the bank,
        // and account holds the credited one; contra(bank, cash, ...) is therefore a deposit and
        // posts 120 as recact.
        l.cash = debited;
        l.account = credited;
        l.account_credited = true;
        return l;
    }

    // The test owns the screen through the pointer, so the screen is gone before the fixture whose
    // state it was opened on.
    std::unique_ptr<Contra> open_form()
    {
        return open_voucher_screen<Contra>(state);
    }

    // Selects by the account code stored with each entry and not by its text. A code the list
    // lacks gives index -1, which clears the choice without failing here.
    static void choose(QComboBox* c, long code)
    {
        c->setCurrentIndex(c->findData(QVariant::fromValue<qlonglong>(code)));
    }
};

TEST_F(ContraTest, LinesAreOnAccountAndTakeTheNextSerialAfterADel)
{
    // Voucher number 0 asks for a new number; the later lines pass v to join the same voucher.
    const AddOutcome deposit = add(contra(bank, cash, QDate(2009, 4, 10), "2000"), 0, 1, contra_member());
    ASSERT_EQ(deposit.result, AddResult::added);
    const long v = deposit.vno;
    ASSERT_EQ(add(contra(cash, bank, QDate(2009, 4, 10), "500"), v, 2, contra_member()).sl_no, 2);
    ASSERT_EQ(add(contra(cash, bank, QDate(2009, 4, 10), "10"), v, 3, contra_member()).sl_no, 3);
    const QVariantMap d = db().rows("select * from daybok where vno = ? and sl_no = 1", {qlonglong(v)}).at(0);
    EXPECT_EQ(d.value("v_type").toString(), "CE");
    EXPECT_EQ(d.value("recact").toLongLong(), bank);
    EXPECT_EQ(d.value("payact").toLongLong(), cash);
    EXPECT_EQ(delete_voucher_line(db(), v, 2), DeleteResult::deleted);
    // Serials 1 and 3 remain after the delete and the new line takes 4: the gap at 2 is not filled
    // again.
    EXPECT_EQ(add(contra(cash, bank, QDate(2009, 4, 10), "5"), v, 4, contra_member()).sl_no, 4);
    EXPECT_EQ(db().scalar("select count(*) from outstandings where vno = ?", {qlonglong(v)}).toInt(), 0);

    const std::optional<LoadedVoucher> loaded = load_voucher(db(), contra_member(), v);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->rows[0][col_accounts], "UNION BANK") << "the debited account alone";
    EXPECT_EQ(loaded->rows[1][col_accounts], "CASH");
}

TEST_F(ContraTest, BothListsOfferCashAndBankAndTheAccountsMustDiffer)
{
    auto f = open_form();
    for (QComboBox* c : {f->combo_accounts, f->line_entry().combo_cash}) {
        EXPECT_GE(c->findData(QVariant::fromValue<qlonglong>(bank)), 0);
        // findData answers -1 for a code that is not in the list, so the customer can be chosen on
        // neither side.
        EXPECT_EQ(c->findData(QVariant::fromValue<qlonglong>(customer)), -1);
    }
    f->tex->setText("10/04/09");
    choose(f->combo_accounts, bank);
    EXPECT_FALSE(f->settlement().lis_cat->isEnabled());
    EXPECT_EQ(f->settlement().combo_bills->currentText(), "ON ACCOUNT");
    // isVisibleTo looks at what is hidden between the box and the form, and not at whether the
    // form itself is on the screen.
    EXPECT_TRUE(f->line_entry().tex_chq->isVisibleTo(f.get()));
    // The bank now stands on both sides. Amount, cheque number and cheque date are filled below so
    // that the equal accounts are what stops the save.
    choose(f->line_entry().combo_cash, bank);
    f->line_entry().txt_rec_amt->setText("100");
    f->line_entry().txt_chq_no->setText("11");
    f->line_entry().tex_chq->setText("10/04/09");
    // Focus is put on SAVE first, so finding it on the account box afterwards shows that the form
    // moved it there.
    f->cmd_save->setFocus();
    press(f->cmd_save, Qt::Key_Return);
    EXPECT_TRUE(has_focus(f->combo_accounts));
    EXPECT_EQ(db().scalar("select count(*) from daybok where v_type = 'CE'").toInt(), 0);

    choose(f->combo_accounts, cash);
    EXPECT_FALSE(f->line_entry().tex_chq->isVisibleTo(f.get())) << "cash credited: no cheque";
    EXPECT_FALSE(f->line_entry().txt_chq_no->isVisibleTo(f.get()));
    EXPECT_TRUE(f->line_entry().txt_rec_no->isVisibleTo(f.get()));

    // A click on a cheque caption shows or hides its box.
    for (auto [caption, box] :
         {std::pair<QLabel*, QWidget*>{f->line_entry().lbl_chq_no, f->line_entry().txt_chq_no},
          std::pair<QLabel*, QWidget*>{f->line_entry().lbl_chq_dt, f->line_entry().tex_chq}}) {
        // Cash is still credited, so both boxes start hidden: the first click shows the box and
        // the second hides it again.
        QTest::mouseClick(caption, Qt::LeftButton);
        EXPECT_TRUE(box->isVisibleTo(f.get()));
        QTest::mouseClick(caption, Qt::LeftButton);
        EXPECT_FALSE(box->isVisibleTo(f.get()));
    }
}

// The party panel is for parties: a bank account shows none, so that
// nothing stands over the captions below the account box.
TEST_F(ContraTest, NoPartyPanelForABankAndEscClosesFromAnyField)
{
    auto f = open_form();
    f->combo_accounts->setFocus();
    choose(f->combo_accounts, bank);
    EXPECT_FALSE(f->account_panel().g->isVisible());
    f->line_entry().txt_rec_amt->setFocus();
    press(f->line_entry().txt_rec_amt, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
}

// The focus checks between the keys fix the order in which Enter walks the form: date, credited
// account, debited account, amount, txt_rec_no, cheque number, cheque date. A field added or moved
// in the form shows up here first.
TEST_F(ContraTest, KeysAloneAddALine)
{
    auto f = open_form();
    ASSERT_TRUE(has_focus(f->tex));
    QTest::keyClicks(f->tex, "030509");
    press(f->tex, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->combo_accounts));
    // A single letter goes to the combo box's keyboard search, which picks the entry without
    // opening the list.
    QTest::keyClicks(f->combo_accounts, "U");
    EXPECT_EQ(f->combo_accounts->currentText(), "UNION BANK");
    press(f->combo_accounts, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->line_entry().combo_cash)) << "the settlement choice is fixed";
    QTest::keyClicks(f->line_entry().combo_cash, "C");
    EXPECT_EQ(f->line_entry().combo_cash->currentText(), "CASH");
    press(f->line_entry().combo_cash, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->line_entry().txt_rec_amt));
    QTest::keyClicks(f->line_entry().txt_rec_amt, "500");
    press(f->line_entry().txt_rec_amt, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->line_entry().txt_rec_no));
    press(f->line_entry().txt_rec_no, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->line_entry().txt_chq_no));
    QTest::keyClicks(f->line_entry().txt_chq_no, "445");
    press(f->line_entry().txt_chq_no, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->line_entry().tex_chq));
    QTest::keyClicks(f->line_entry().tex_chq, "030509");
    // Enter through whatever fields the line shows, to SAVE.
    for (int i = 0; i < 20 && !f->cmd_save->hasFocus(); ++i) tarvo::test::key_in(f.get(), Qt::Key_Return);
    // The loop gives up after 20 Enters, so a focus that never reaches SAVE fails here instead of
    // hanging the test.
    ASSERT_TRUE(has_focus(f->cmd_save));
    press(f->cmd_save, Qt::Key_Return);

    ASSERT_EQ(f->g1->rowCount(), 1);
    // The grid names the debited side, so cash appears although the bank was the account chosen
    // first.
    EXPECT_EQ(f->g1->item(0, col_accounts)->text(), "CASH");
    EXPECT_EQ(f->g1->item(0, col_amount)->text(), "500.00");
    const auto rows = db().rows("select recact, payact, amount, chqno from daybok where v_type = 'CE'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value("recact").toLongLong(), cash);
    EXPECT_EQ(rows[0].value("payact").toLongLong(), bank);
    EXPECT_EQ(Money::from_variant(rows[0].value("amount")), rs("500"));
    EXPECT_EQ(rows[0].value("chqno").toString(), "445");
    EXPECT_TRUE(f->line_entry().txt_chq_no->text().isEmpty()) << "the cheque is the line's own";
}

// Two lines by keys alone, the second the reverse of the first: neither
// cash nor the bank takes bills, so no line writes an open row, and the
// settlement list stays shut on "ON ACCOUNT".
TEST_F(ContraTest, KeysAloneAddTwoLinesAndNeitherOpensABill)
{
    auto f = open_form();
    QTest::keyClicks(f->tex, "030509");
    press(f->tex, Qt::Key_Return);
    // An ASSERT that fails in here returns from the lambda alone and the test would go on. They
    // stand before SAVE is pressed, so a line broken off leaves no row, and the row count checked
    // after the call ends the test.
    const auto add_line = [&](const char* credited, const char* debited, const char* amount) {
        ASSERT_TRUE(has_focus(f->combo_accounts));
        QTest::keyClicks(f->combo_accounts, credited);
        press(f->combo_accounts, Qt::Key_Return);
        EXPECT_FALSE(f->settlement().lis_cat->isEnabled());
        // The rows of the list stand in the order of the Category values, so the enum value serves
        // as the row number.
        EXPECT_EQ(f->settlement().lis_cat->currentRow(), int(Category::on_account));
        if (!f->line_entry().combo_cash->hasFocus())
            ADD_FAILURE() << "Enter went to " << tarvo::test::focus_now();
        // Runs even when Enter went elsewhere: that failure is recorded, the focus is put right,
        // and the remaining steps still get their turn.
        f->line_entry().combo_cash->setFocus();
        QTest::keyClicks(f->line_entry().combo_cash, debited);
        press(f->line_entry().combo_cash, Qt::Key_Return);
        ASSERT_TRUE(has_focus(f->line_entry().txt_rec_amt));
        QTest::keyClicks(f->line_entry().txt_rec_amt, amount);
        // The fields Enter visits depend on the credited account. The first line credits the bank
        // and passes the cheque boxes; the second credits cash, which hides them, so they are
        // filled only when the focus gets there.
        for (int i = 0; i < 20 && !f->cmd_save->hasFocus(); ++i) {
            if (f->line_entry().txt_chq_no->hasFocus())
                QTest::keyClicks(f->line_entry().txt_chq_no, "445");
            if (f->line_entry().tex_chq->hasFocus())
                QTest::keyClicks(f->line_entry().tex_chq, "030509");
            tarvo::test::key_in(f.get(), Qt::Key_Return);
        }
        ASSERT_TRUE(has_focus(f->cmd_save));
        press(f->cmd_save, Qt::Key_Return);
    };
    add_line("U", "C", "500");
    ASSERT_EQ(f->g1->rowCount(), 1);
    add_line("C", "U", "200");
    ASSERT_EQ(f->g1->rowCount(), 2);
    EXPECT_EQ(db().scalar("select count(*) from daybok where v_type = 'CE'").toInt(), 2);
    // The table is counted whole: no bill is entered in this test, so a row could only come from
    // the contra lines.
    EXPECT_EQ(db().scalar("select count(*) from outstandings").toInt(), 0);
    EXPECT_EQ(db().scalar("select count(*) from daybok where v_type = 'CE' and pur_bill_no <> 'ON ACCOUNT'").toInt(),
              0);
}

TEST_F(ContraTest, LeavingTheCreditedAccountShowsItsDayAndTheMonthsAndKeysPageThrough)
{
    ASSERT_EQ(add(contra(bank, cash, QDate(2009, 4, 10), "2000"), 0, 1, contra_member()).result, AddResult::added);
    ASSERT_EQ(add(contra(cash, bank, QDate(2009, 5, 3), "500"), 0, 1, contra_member()).result, AddResult::added);
    auto f = open_form();
    EXPECT_FALSE(f->ledger().Command1->isVisibleTo(f.get()));
    f->tex->setText("03/05/09");
    f->combo_accounts->setFocus();
    choose(f->combo_accounts, bank);
    // Tab takes the focus off the account box, and it is this leaving that fills the day view for
    // the date in tex.
    press(f->combo_accounts, Qt::Key_Tab);
    EXPECT_EQ(f->ledger().tex3->text(), "03/05/09");
    // A cell without an item reads as an empty string, so the expected rows need not tell a
    // missing item from a blank one.
    auto cells = [&f](int r) {
        QStringList out;
        for (int c = 0; c < 5; ++c)
            out << (f->ledger().g2->item(r, c) ? f->ledger().g2->item(r, c)->text() : QString());
        return out;
    };
    ASSERT_EQ(f->ledger().g2->rowCount(), 3) << "no blank row in the day view";
    // The debit total includes the opening balance: 5000 + 2000 = 7000 is brought forward, and the
    // day's 500 leaves 6500.
    EXPECT_EQ(cells(2), (QStringList{"03/05/09", "Totals", "7000.00", "500.00", "6500.00"}));

    f->ledger().tex3->setFocus();
    press(f->ledger().tex3, Qt::Key_Plus);
    EXPECT_EQ(f->ledger().tex3->text(), "04/05/09");
    ASSERT_EQ(f->ledger().g2->rowCount(), 2);
    // No voucher falls on this day, so only the opening and the totals are listed and 6500 carries
    // over unchanged.
    EXPECT_EQ(cells(1), (QStringList{"04/05/09", "Totals", "6500.00", "0.00", "6500.00"}));
    press(f->ledger().tex3, Qt::Key_Minus);
    EXPECT_EQ(f->ledger().tex3->text(), "03/05/09");
    f->ledger().tex3->setText("99/99/99");
    // A text that is no date empties the grid instead of leaving the last day on view.
    EXPECT_EQ(f->ledger().g2->rowCount(), 0);

    // Element 1 is April, the first month of a year that starts on 01/04/09. The month view comes
    // up although the date box held no valid date at the click.
    QTest::mouseClick(static_cast<QWidget*>(f->ledger().Label18[1]), Qt::LeftButton);
    // One voucher makes four rows here and three in the day view, because a month view puts a
    // blank row above its totals.
    ASSERT_EQ(f->ledger().g2->rowCount(), 4);
    EXPECT_EQ(cells(0), (QStringList{"01/04/09", "A Op Bal", "5000.00", "", ""}));
    EXPECT_EQ(cells(3), (QStringList{"30/04/09", "Totals", "7000.00", "0.00", "7000.00"}));
    EXPECT_EQ(f->ledger().lbl_cls->text(), "Closing Balance : 7000.00  Dr.");
}

}  // namespace
}  // namespace tarvo::vouchers

namespace tarvo::vouchers {
namespace {

using namespace tarvo::vouchers::test;

// The views of the bank 120 credited: a deposit on 10/04/09 and a
// withdrawal on 03/05/09 over its opening 5000 Dr.
class ContraViews : public VoucherTest {
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        add_account(120, "UNION BANK", 26, "5000");
        VoucherLine deposit = line(Category::on_account, "2000");
        deposit.vdate = QDate(2009, 4, 10);
        deposit.cash = 120;
        deposit.account = cash;
        VoucherLine withdrawal = line(Category::on_account, "500");
        withdrawal.vdate = QDate(2009, 5, 3);
        withdrawal.cash = cash;
        withdrawal.account = 120;
        // A failed ASSERT in SetUp keeps GoogleTest from running the test body, so no view is
        // compared against half the vouchers.
        ASSERT_EQ(add(deposit, 0, 1, contra_member()).result, AddResult::added);
        ASSERT_EQ(add(withdrawal, 0, 1, contra_member()).result, AddResult::added);
    }

    // Cuts a ledger line to its first five cells, the columns the expected rows spell out; any
    // cells after them are not compared.
    static QStringList row(const LedgerView& v, size_t i)
    {
        return v.lines.at(i).cells.mid(0, 5);
    }
};

// A case holds a function and not a finished request, because the table is built before a fixture
// exists and the start of the year comes from the fixture's state. The lambdas must stay without
// captures to convert to this pointer type.
struct ViewCase {
    const char* name;
    LedgerRequest (*request)(const QDate& year_start);
    std::vector<QStringList> rows;
    const char* closing;
};

void PrintTo(const ViewCase& c, std::ostream* os)
{
    *os << c.name;
}

// Months count from the start of the year: 1 is April, 2 is May and 0 the March before it. May
// opens with 5000 + 2000 = 7000 and closes with 7000 - 500 = 6500. March has no voucher, so its
// opening and its totals both show 5000.
const ViewCase view_cases[] = {
    {"april",
     [](const QDate& y) { return month_ledger_request(120, LedgerOption::accounted, y, 1); },
     {{"01/04/09", "A Op Bal", "5000.00", "", ""},
      {"10/04/09", "CE", "2000.00", "", "7000.00"},
      {" ", "", "", "", ""},
      {"30/04/09", "Totals", "7000.00", "0.00", "7000.00"}},
     "Closing Balance : 7000.00  Dr."},
    {"may",
     [](const QDate& y) { return month_ledger_request(120, LedgerOption::accounted, y, 2); },
     {{"01/05/09", "A Op Bal", "7000.00", "", ""},
      {"03/05/09", "CE", "", "500.00", "6500.00"},
      {" ", "", "", "", ""},
      {"31/05/09", "Totals", "7000.00", "500.00", "6500.00"}},
     "Closing Balance : 6500.00  Dr."},
    {"month_before_the_year",
     [](const QDate& y) { return month_ledger_request(120, LedgerOption::accounted, y, 0); },
     {{"01/03/09", "A Op Bal", "5000.00", "", ""},
      {" ", "", "", "", ""},
      {"31/03/09", "Totals", "5000.00", "0.00", "5000.00"}},
     "Closing Balance : 5000.00  Dr."},
    {"day_of_the_withdrawal",
     [](const QDate&) { return day_ledger_request(120, LedgerOption::accounted, QDate(2009, 5, 3)); },
     {{"03/05/09", "A Op Bal", "7000.00", "", ""},
      {"03/05/09", "CE", "", "500.00", "6500.00"},
      {"03/05/09", "Totals", "7000.00", "500.00", "6500.00"}},
     "Closing Balance : 6500.00  Dr."},
    {"day_after",
     [](const QDate&) { return day_ledger_request(120, LedgerOption::accounted, QDate(2009, 5, 4)); },
     {{"04/05/09", "A Op Bal", "6500.00", "", ""}, {"04/05/09", "Totals", "6500.00", "0.00", "6500.00"}},
     "Closing Balance : 6500.00  Dr."},
};

class ContraViewCases : public ContraViews, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ContraViewCases, PeriodShowsItsOpeningVouchersAndTotals)
{
    const LedgerView v = fill_voucher_ledger(db(), GetParam().request(state.fin_yr_start));
    ASSERT_TRUE(v.ok);
    // An ASSERT, since the loop below uses the positions of v.lines to index the expected rows.
    ASSERT_EQ(v.lines.size(), GetParam().rows.size());
    for (size_t i = 0; i < v.lines.size(); ++i) EXPECT_EQ(row(v, i), GetParam().rows[i]) << i;
    EXPECT_EQ(v.closing_text, GetParam().closing);
    // The work table keeps its own opening type.
    EXPECT_EQ(db().scalar("select count(*) from ledger_prt where v_type = 'Op Bal'").toInt(), 1);
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Contra, ContraViewCases, ::testing::ValuesIn(view_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::vouchers
