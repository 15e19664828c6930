// The books on a year of round amounts (lakhs and crores, which a double
// prints as "1e+05"): every figure reaches the screen and the page as it is
// in the day book, the books foot and balance to the paisa, and a year's
// sales of twelve crore fit the work tables.
#include "account_reports/final_accounts.h"
#include "account_reports/ledger_table.h"
#include "account_reports/ledger_zoom.h"
#include "account_reports/outstanding_lists.h"
#include "account_reports/trial_balance.h"
#include "books_fixture.h"
#include "core/work_tables.h"
#include "report/document.h"
#include "report_test_support.h"

#include <gtest/gtest.h>

namespace tarvo::account_reports {
namespace {

using namespace tarvo::account_reports::test;
using tarvo::test::CatchPreviews;

// Runs the ledger zoom, trial balance, balance sheet, ledger printing, cash book and payables on
// books of whole lakhs and crores and compares the figures as exact text. A request is filled or
// planned first and printed afterwards, and the page's plain text is searched for the amounts.
// Fills that report busy have nothing to print, so that flag is checked before printing. The last
// test forces a fill to fail and follows its error code to the message shown.
constexpr long drawings = 29;

// SetUp does not call BooksTest::SetUp() but sets the year and posts the round year itself, so the
// amounts expected below are those of make_round_year().
class RoundAmounts : public BooksTest {
protected:
    void SetUp() override
    {
        set_year();
        make_round_year(db());
        state.app_path = tarvo::test::source_dir();
    }
    CatchPreviews previews;
};

// The Totals row, whose columns count the opening too, foots: debits -
// credits = the closing running balance.
TEST_F(RoundAmounts, LedgerZoomShowsEachLakhAndItsTotalsFoot)
{
    // What one account's zoom should show. voucher_cells is flat, four cells to a voucher, so the
    // eight cells for cash are two vouchers.
    struct Case {
        long account;
        QStringList voucher_cells;  // Type, Debit, Credit, Running of the lines after the opening
        QStringList totals;         // Debit, Credit, Running of the Totals row
        const char* closing;
    };
    // Cash opens at 150000: the sale brings it to 120150000, and the 100000 paid into the bank
    // brings it down to 120050000. The supplier's running balance is negative because it is a
    // credit, which the closing text shows as Cr. without a sign.
    const Case cases[] = {
        {cash,
         {"SR", "120000000.00", "", "120150000.00", "CE", "", "100000.00", "120050000.00"},
         {"120150000.00", "100000.00", "120050000.00"},
         "120050000.00  Dr."},
        {bank, {"CE", "100000.00", "", "300000.00"}, {"300000.00", "0.00", "300000.00"}, "300000.00  Dr."},
        {supplier,
         {"PR", "", "100000.00", "-100000.00"},
         {"0.00", "100000.00", "-100000.00"},
         "0000100000.00  Cr."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        const vouchers::LedgerView v = show_zoom(
            state,
            zoom_request(c.account, LedgerOption::accounted, state.fin_yr_start, state.fin_yr_end, "ALL"));
        ASSERT_TRUE(v.ok);
        QStringList shown;
        Money debits, credits, running;
        for (const vouchers::LedgerLine& l : v.lines) {
            // Takes Type, Debit, Credit and Running in one slice, which relies on these four
            // columns standing side by side in that order.
            if (l.kind == vouchers::LedgerLineKind::voucher)
                shown << l.cells.mid(vouchers::lcol_type, 4);
            if (l.kind == vouchers::LedgerLineKind::totals) {
                EXPECT_EQ(l.cells.mid(vouchers::lcol_debit, 3), c.totals);
                debits = Money::from_text(l.cells[vouchers::lcol_debit]);
                credits = Money::from_text(l.cells[vouchers::lcol_credit]);
                running = Money::from_text(l.cells[vouchers::lcol_running]);
            }
        }
        EXPECT_EQ(shown, c.voucher_cells);
        EXPECT_EQ(debits - credits, running);
        EXPECT_EQ(zoom_closing_text(v.closing), c.closing);
    }
}

TEST_F(RoundAmounts, TrialBalancePrintoutAndBalanceSheetBalanceToThePaisa)
{
    TrialBalanceRequest r;
    r.from_text = "01/04/09";
    r.to_text = "31/03/10";
    const TrialFill trial = fill_trial_balance(state, r);
    ASSERT_FALSE(trial.busy);
    const ReportResult printed = run_report(state, trial.run);
    ASSERT_TRUE(printed.ok) << printed.error.toStdString();
    const QString page = printed.document->plain_text();
    for (const char* figure : {"120050000.00", "300000.00", "100000.00", "450000.00", "120000000.00"})
        EXPECT_TRUE(page.contains(figure)) << figure << "\n" << page.toStdString();
    // The credits are sales 120000000, openings 450000 and the supplier's 100000, together
    // 120550000. The debits reach the same sum with cash 120050000, bank 300000 and two accounts
    // of 100000.
    EXPECT_GE(page.count("120550000.00"), 2) << "both columns total the same\n" << page.toStdString();

    const Statement s = fill_balance_sheet(db(), QDate(2010, 3, 31));
    EXPECT_EQ(s.opening_difference, Money{});
    ASSERT_GE(s.sides.size(), 2u);
    ASSERT_TRUE(s.sides[0].footer.back().amount);
    ASSERT_TRUE(s.sides[1].footer.back().amount);
    // This is 100000 less than the trial balance's total, because the purchases are set against
    // the sales in the profit and no longer stand on a side of their own.
    EXPECT_EQ(s.sides[0].footer.back().amount->fmt2(), "120450000.00");
    EXPECT_EQ(s.sides[1].footer.back().amount->fmt2(), "120450000.00");
    const StatementPrint sheet = print_statement(state, s, true, "31/03/10");
    ASSERT_FALSE(sheet.busy);
    ASSERT_TRUE(sheet.result.ok) << sheet.result.error.toStdString();
    EXPECT_GE(sheet.result.document->plain_text().count("120450000.00"), 2);
    // The apostrophe in the name has to come through the work table and onto the page unchanged.
    EXPECT_TRUE(sheet.result.document->plain_text().contains("D'SOUZA DRUGS"));
}

TEST_F(RoundAmounts, LedgerPrintingKeepsAnAccountWhoseOnlyFigureIsALakhOpening)
{
    LedgerPrintRequest r;
    r.choice = LedgerChoice::all_accounts;
    r.from_text = "01/04/09";
    r.to_text = "31/03/10";
    // The accounts to print are handed over in the request, as the screen's list would hold them.
    r.listed = ledger_print_accounts(db());
    const BookFill all = fill_ledger_print(state, r);
    ASSERT_FALSE(all.busy);
    // DRAWINGS has no voucher in the year, so its rows here come from the opening alone. The cast
    // is needed because QVariant has no constructor for long.
    EXPECT_GT(db().scalar("select count(*) from ledger_prt where act = ?", {qlonglong(drawings)}).toInt(), 0);
    EXPECT_EQ(
        Money::from_variant(db().scalar("select opbal from ledger_op where act = ?", {qlonglong(drawings)})),
        Money::whole(100000));
    const ReportResult printed = print_book(state, all);
    ASSERT_TRUE(printed.ok) << printed.error.toStdString();
    EXPECT_TRUE(printed.document->plain_text().contains("DRAWINGS"));
}

TEST_F(RoundAmounts, CashBookOfTwelveCroreSalesPrints)
{
    CashBookRequest r;
    r.account = AccountEntry{"CASH", cash};
    r.from_text = "01/04/09";
    r.to_text = "31/03/10";
    const BookFill fill = fill_cash_book(state, r);
    ASSERT_FALSE(fill.refusal);
    ASSERT_FALSE(fill.busy) << "the work tables hold a year's sales above ten crore";
    // The opening is the first step of the sum the page must show: 150000 + 120000000 - 100000 =
    // 120050000.
    EXPECT_EQ(fill.opening, Money::whole(150000));
    const ReportResult printed = print_book(state, fill);
    ASSERT_TRUE(printed.ok) << printed.error.toStdString();
    const QString page = printed.document->plain_text();
    for (const char* figure : {"150000.00", "120000000.00", "100000.00", "120050000.00"})
        EXPECT_TRUE(page.contains(figure)) << figure << "\n" << page.toStdString();
}

TEST_F(RoundAmounts, APayableOfALakhPrintsWholeWithItsTotal)
{
    PayablesRequest r;
    r.due_text = "31/03/10";
    const ListPlan plan = plan_payables(state, r);
    ASSERT_FALSE(plan.refusal);
    const ReportResult printed = print_outstanding_list(state, plan);
    ASSERT_TRUE(printed.ok) << printed.error.toStdString();
    EXPECT_EQ(printed.records, 1);
    // With a single bill listed, the amount's second appearance has to be the total.
    EXPECT_GE(printed.document->plain_text().count("100000.00"), 2)
        << "the bill and the grand total\n"
        << printed.document->plain_text().toStdString();
}

// A figure too large for a work table's column is told as what it is.
TEST_F(RoundAmounts, AnAmountTooLargeForTheWorkTableIsNoBusyNetwork)
{
    // Thirteen digits before the point: the day book accepts the amount, but the cash book's work
    // table cannot hold it.
    post(db(), 4, "2009-05-01", "SR", 1, 2, "9999999999999");
    CashBookRequest r;
    r.account = AccountEntry{"CASH", cash};
    r.from_text = "01/04/09";
    r.to_text = "31/03/10";
    const BookFill fill = fill_cash_book(state, r);
    // busy is set for this failure as well as for a held lock, so it is the code in failure that
    // tells the two apart.
    ASSERT_TRUE(fill.busy);
    // PostgreSQL's code for a numeric value out of range.
    EXPECT_EQ(fill.failure, "22003");
    EXPECT_EQ(work_table_failure_text(fill.failure, network_busy_text), amount_too_large_text);
    // 40P01 is PostgreSQL's code for a deadlock. Trying again can cure that, so it keeps the busy
    // text passed in as the fallback.
    EXPECT_EQ(work_table_failure_text("40P01", network_busy_text), network_busy_text);
}

}  // namespace
}  // namespace tarvo::account_reports
