// The trading and profit and loss account and the balance sheet on the
// fixture's year: the sides, their footers and the brought-forward figures,
// an opening difference, a group hidden before PRINT, and two workstations
// printing at once.
#include "account_reports/final_accounts.h"
#include "account_reports/forms/account_report_menus.h"
#include "account_reports/forms/final_forms.h"
#include "books_fixture.h"
#include "report/document.h"
#include "main_window/forms/mdiform1.h"
#include "report_test_support.h"
#include "support/wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvo::account_reports {
namespace {

using namespace tarvo::account_reports::test;
using tarvo::test::CatchPreviews;

// "NAME amount" of every row with an amount, and of the footer rows.
QStringList shown(const StatementSide& s)
{
    QStringList out;
    for (const StatementRow& r : s.rows)
        if (r.amount && r.marker != "*")
            out << r.name + " " + r.amount->fmt2();
    return out;
}

QStringList footer(const StatementSide& s)
{
    QStringList out;
    for (const StatementRow& r : s.footer) out << (r.amount ? r.name + " " + r.amount->fmt2() : QString());
    return out;
}

class FinalAccounts : public BooksTest {
protected:
    void SetUp() override
    {
        BooksTest::SetUp();
        state.app_path = tarvo::test::source_dir();
    }
};

TEST_F(FinalAccounts, TradingAndProfitAndLossAtTheYearEnd)
{
    const Statement s = fill_trading(db(), QDate(2010, 3, 31));
    ASSERT_EQ(s.sides.size(), 4u);
    EXPECT_EQ(shown(s.sides[0]), (QStringList{"PURCHASES 12.5% 200.00", "PURCHASES 4% 900.00",
                                              "TOTAL EXPENSE ( DIRECT ) 1100.00"}));
    EXPECT_EQ(footer(s.sides[0]), (QStringList{"", "GROSS PROFIT 285.00", "TOTAL ( DIRECT ) 1385.00"}));
    EXPECT_EQ(shown(s.sides[1]), (QStringList{"TAX FREE SALES 80.00", "VAT SALES 12.5% 480.00",
                                              "VAT SALES 4% 825.00", "TOTAL INCOME ( DIRECT ) 1385.00"}));
    EXPECT_EQ(footer(s.sides[1]).last(), "TOTAL ( DIRECT ) 1385.00");
    EXPECT_EQ(shown(s.sides[2]), (QStringList{"RENT 300.00", "TOTAL EXPENSE ( INDIRECT ) 300.00"}));
    EXPECT_EQ(footer(s.sides[2]), (QStringList{"", "NET PROFIT 35.40", "TOTAL 1720.40"}));
    EXPECT_EQ(shown(s.sides[3]),
              (QStringList{"GROSS PROFIT BROUGHT FORWARD 285.00", "DISCOUNT RECEIVED 50.00",
                           "ROUND OFF PURCHASE 0.40", "TOTAL INCOME ( INDIRECT ) 335.40"}));
    EXPECT_EQ(footer(s.sides[3]).last(), "TOTAL 1720.40");
}

TEST_F(FinalAccounts, AGrossLossEarlyInTheYearIsCarriedToTheLossSide)
{
    const Statement s = fill_trading(db(), QDate(2009, 4, 14));
    EXPECT_EQ(footer(s.sides[1]), (QStringList{"", "GROSS LOSS 1100.00", "TOTAL ( DIRECT ) 1100.00"}));
    ASSERT_FALSE(s.sides[2].rows.empty());
    EXPECT_EQ(s.sides[2].rows.front().name, "GROSS LOSS BROUGHT FORWARD");
    EXPECT_EQ(footer(s.sides[3]), (QStringList{"", "NET LOSS 1099.60", "TOTAL 2200.00"}));
    EXPECT_EQ(footer(s.sides[2]).last(), "TOTAL 2200.00");
}

TEST_F(FinalAccounts, IncomeThatNetsToADebitDeepensTheLoss)
{
    // Returns above the sales: the direct income nets to a debit of 50.
    post(db(), 20, "2009-04-12", "CN", 2, 1, "50");
    const Statement s = fill_trading(db(), QDate(2009, 4, 14));
    EXPECT_EQ(footer(s.sides[1]), (QStringList{"", "GROSS LOSS 1150.00", "TOTAL ( DIRECT ) 1150.00"}));
    EXPECT_EQ(footer(s.sides[0]).last(), "TOTAL ( DIRECT ) 1150.00") << "both sides agree";
}

// The stock no account holds: the opening stock on the trading account's
// debit side, the closing stock (as on the date, at landed cost) on its
// credit side and among the assets; the results include them.
TEST_F(FinalAccounts, OpeningAndClosingStockStandInTheTradingAccountAndTheBalanceSheet)
{
    // 100 units of opening stock at 10.25, 30 of them sold in June; a
    // purchase of 2 packs of 10 at 120 a pack (12 a unit), 5 units sold
    // after the year.
    db().run_sql("insert into medicines (mcode, mname, packing) values (1, 'PARACETAMOL', 10)");
    db().run_sql(
        "insert into inventory (code, mcode, op, vdate, p_sqty, p_fqty, packing, p_rate, batch) values "
        "(1, 1, 1, '2009-04-01', 100, 0, 10, 10.25, 'OP1'), (2, 1, 3, '2009-05-01', 2, 0, 10, 120, 'B2')");
    db().run_sql(
        "insert into bills (code, mcode, sqty, invt_ref, op, cash_no, inv_date) values "
        "(1, 1, 30, 1, 2, 1, '2009-06-01'), (2, 1, 5, 2, 2, 2, '2010-04-05')");
    // The capital takes the opening stock in: the openings agree.
    db().run_sql("update ledger_acts set opbal = -16025 where code = 28");

    const Statement t = fill_trading(db(), QDate(2010, 3, 31));
    EXPECT_EQ(shown(t.sides[0]), (QStringList{"OPENING STOCK 1025.00", "PURCHASES 12.5% 200.00",
                                              "PURCHASES 4% 900.00", "TOTAL EXPENSE ( DIRECT ) 2125.00"}));
    EXPECT_EQ(footer(t.sides[0]), (QStringList{"", "GROSS PROFIT 217.50", "TOTAL ( DIRECT ) 2342.50"}));
    EXPECT_EQ(shown(t.sides[1]),
              (QStringList{"TAX FREE SALES 80.00", "VAT SALES 12.5% 480.00", "VAT SALES 4% 825.00",
                           "CLOSING STOCK 957.50", "TOTAL INCOME ( DIRECT ) 2342.50"}));
    EXPECT_EQ(footer(t.sides[1]).last(), "TOTAL ( DIRECT ) 2342.50");
    EXPECT_EQ(footer(t.sides[3]), (QStringList{"", "NET LOSS 32.10", "TOTAL 2642.50"}));
    EXPECT_EQ(footer(t.sides[2]).last(), "TOTAL 2642.50");

    const Statement b = fill_balance_sheet(db(), QDate(2010, 3, 31));
    EXPECT_EQ(b.opening_difference, Money{});
    const QStringList assets = shown(b.sides[1]);
    ASSERT_GE(assets.size(), 2);
    EXPECT_EQ(assets[assets.size() - 2], "CLOSING STOCK 957.50");
    EXPECT_EQ(footer(b.sides[1])[1], "NET LOSS 32.10");
    EXPECT_EQ(footer(b.sides[0]).last(), footer(b.sides[1]).last());

    // Early in the year the stock as on that day: the June sale not yet made.
    const Statement april = fill_trading(db(), QDate(2009, 4, 30));
    EXPECT_TRUE(shown(april.sides[1]).contains("CLOSING STOCK 1025.00"));
}

// The closing stock as saved, of the stock in hand: a cash bill held open
// for modification (a unit more on its saved line, a line of 2 added, as
// the screen leaves its drafts) has taken their units from the batches but
// sold nothing; an expired batch is stock no more.
TEST_F(FinalAccounts, ClosingStockCountsSavedLinesOfStockInHand)
{
    db().run_sql("insert into medicines (mcode, mname, packing) values (1, 'O''NEIL''S SYRUP', 10)");
    db().run_sql(
        "insert into inventory (code, mcode, op, vdate, p_sqty, p_fqty, packing, p_rate, batch, stk_status) values "
        "(1, 1, 1, '2009-04-01', 100, 0, 10, 10.25, 'OP1', 1), (2, 1, 3, '2009-05-01', 2, 0, 10, 120, 'B2', 1)");
    db().run_sql(
        "insert into bills (code, mcode, sqty, invt_ref, op, cash_no, vno, inv_date, cust_name) values "
        "(1, 1, 30, 1, 2, 1, 7, '2009-06-01', '-')");
    db().run_sql("update ledger_acts set opbal = -16025 where code = 28");
    const auto closing = [&](const QDate& day) {
        QStringList out;
        for (const QString& s : shown(fill_trading(db(), day).sides[1]))
            if (s.startsWith("CLOSING STOCK"))
                out << s;
        const QStringList assets = shown(fill_balance_sheet(db(), day).sides[1]);
        for (const QString& s : assets)
            if (s.startsWith("CLOSING STOCK"))
                out << s;
        return out;
    };
    // 70 units at 10.25 and 20 at 12.
    const QStringList saved = {"CLOSING STOCK 957.50", "CLOSING STOCK 957.50"};
    ASSERT_EQ(closing(QDate(2010, 3, 31)), saved);

    // Bill 1 held by user 5 in slot 1: its saved line as saved, its draft
    // copy one unit more, an added draft line of 2 from the purchase.
    db().run_sql("update bills set modify = 5, instance = 1 where cash_no = 1");
    db().run_sql(
        "insert into bills (code, mcode, sqty, invt_ref, op, cash_no, vno, inv_date, modify, instance, "
        "saved_bill, saved_units, cust_name) values "
        "(2, 1, 31, 1, 2, 0, 0, '2009-06-01', 5, 1, 1, 30, '-'), (3, 1, 2, 2, 2, 0, 0, '2009-06-01', 5, 1, 1, 0, '-')");
    ASSERT_EQ(db().scalar("select a_sqty from inventory where code = 1").toInt(), 69);
    ASSERT_EQ(db().scalar("select a_sqty from inventory where code = 2").toInt(), 18);
    EXPECT_EQ(closing(QDate(2010, 3, 31)), saved);
    EXPECT_EQ(closing(QDate(2009, 6, 1)), saved);
    EXPECT_EQ(closing(QDate(2009, 5, 31)), (QStringList{"CLOSING STOCK 1265.00", "CLOSING STOCK 1265.00"}));

    // The purchase's batch expired (stock type 8): the 20 units are out.
    db().run_sql("update inventory set stk_status = 8 where code = 2");
    EXPECT_EQ(closing(QDate(2010, 3, 31)), (QStringList{"CLOSING STOCK 717.50", "CLOSING STOCK 717.50"}));
    // So is an expired opening batch out of the opening stock.
    db().run_sql("update inventory set stk_status = 8 where code = 1");
    const QStringList debit = shown(fill_trading(db(), QDate(2010, 3, 31)).sides[0]);
    EXPECT_FALSE(debit.join('|').contains("OPENING STOCK")) << debit.join('|').toStdString();
    EXPECT_EQ(closing(QDate(2010, 3, 31)), QStringList{});
}

TEST_F(FinalAccounts, BalanceSheetBalancesWithTheNetProfitAndAnOpeningDifference)
{
    Statement s = fill_balance_sheet(db(), QDate(2010, 3, 31));
    EXPECT_EQ(s.opening_difference, Money{});
    EXPECT_EQ(shown(s.sides[0]),
              (QStringList{"CAPITAL ACCOUNT 15000.00", "O/P VAT 12.5% 60.00", "O/P VAT 4% 33.00",
                           "ASHA DRUGS 110.60", "TOTAL LIABILITIES 15203.60"}));
    const auto creditor = std::find_if(s.sides[0].rows.begin(), s.sides[0].rows.end(),
                                       [](const StatementRow& r) { return r.code == supplier; });
    ASSERT_NE(creditor, s.sides[0].rows.end());
    EXPECT_TRUE(creditor->town.isEmpty()) << "listed with a blank town";
    EXPECT_EQ(footer(s.sides[0]), (QStringList{"", "NET PROFIT 35.40", "TOTAL 15239.00"}));
    EXPECT_EQ(s.sides[1].rows.front().name, "INPUT VAT") << "liability groups come first";
    EXPECT_EQ(footer(s.sides[1]).last(), "TOTAL 15239.00");

    db().run_sql("update ledger_acts set opbal = 10100 where code = 1");
    s = fill_balance_sheet(db(), QDate(2010, 3, 31));
    EXPECT_EQ(wrong_opening_text(s.opening_difference),
              "INCORRECT OPENING BALANCE. VERIFY OPENING BALANCES OF ACCOUNTS. DIFF :=100.00");
    EXPECT_EQ(footer(s.sides[0]).first(), "DIFF IN OPENING BALANCE 100.00");
    EXPECT_EQ(footer(s.sides[0]).last(), "TOTAL 15339.00");
    EXPECT_EQ(footer(s.sides[1]).last(), "TOTAL 15339.00");

    // A hidden group prints its total line alone, its number negated.
    CatchPreviews previews;
    int creditors = -1;
    for (int r = 0; r < int(s.sides[0].rows.size()); ++r)
        if (s.sides[0].rows[size_t(r)].name == "SUNDRY CREDITORS")
            creditors = r;
    ASSERT_GE(creditors, 0);
    toggle_group(s.sides[0], creditors);
    const StatementPrint printed = print_statement(state, s, true, "31/03/10");
    ASSERT_TRUE(printed.result.ok) << printed.result.error.toStdString();
    EXPECT_EQ(db().scalar("select count(*) from bal_sheet where left_name = 'SUNDRY CREDITORS'").toInt(), 0);
    EXPECT_LT(
        db().scalar("select left_grp from bal_sheet where left_name = 'TOTAL FOR SUNDRY CREDITORS'").toInt(),
        0);
    EXPECT_EQ(db().scalar("select count(*) from bal_sheet where grid_id = 1").toInt(), 3);
    EXPECT_NEAR(previews.requests().back().page_mm.width(), 355.3, 0.5);
    EXPECT_TRUE(printed.result.document->plain_text().contains("15339.00"));
}

TEST_F(FinalAccounts, TwoWorkstationsPrintTheirOwnStatement)
{
    CatchPreviews previews;
    SharedState other;
    other.conn = file.open_another();
    other.msg = state.msg;
    other.fin_yr_start = state.fin_yr_start;
    other.app_path = state.app_path;
    const Statement april = fill_trading(db(), QDate(2009, 4, 30));
    const Statement year = fill_trading(other.conn, QDate(2010, 3, 31));
    ASSERT_FALSE(print_statement(state, april, false, "30/04/09").busy);
    ASSERT_FALSE(print_statement(other, year, false, "31/03/10").busy);
    EXPECT_EQ(db().scalar("select count(*) from trading where left_name = 'RENT'").toInt(), 0);
    EXPECT_EQ(other.conn.scalar("select count(*) from trading where left_name = 'RENT'").toInt(), 1);
    const auto lines = other.conn.rows("select sl_no from trading order by sl_no");
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i]["sl_no"].toInt(), int(i + 1));
}

TEST_F(FinalAccounts, BalanceSheetByKeysFoldsAGroupAndPrints)
{
    CatchPreviews previews;
    msg.set_lenient(true);  // whatever the main window's own start says
    MDIForm1 main(state);
    register_account_report_menus(main, state);
    main.show();
    ASSERT_TRUE(main.run_menu("mnu_bal_sht"));
    bal_sheet* f = tarvo::test::wait_for_child<bal_sheet>(&main);
    ASSERT_TRUE(f);
    msg.set_lenient(false);
    f->tex->setFocus();
    QTest::keyClicks(f->tex, "310310");
    QTest::keyClick(f->tex, Qt::Key_S, Qt::AltModifier);
    QTableWidget* g1 = f->grids[0];
    ASSERT_GT(g1->rowCount(), 2);
    EXPECT_EQ(f->grids[2]->item(2, 3)->text(), "15239.00");
    EXPECT_EQ(f->grids[3]->item(2, 3)->text(), "15239.00");
    int creditors = -1;
    for (int r = 0; r < g1->rowCount(); ++r)
        if (g1->item(r, 1)->text() == "SUNDRY CREDITORS")
            creditors = r;
    ASSERT_GE(creditors, 0);
    QTest::mouseClick(g1->viewport(), Qt::LeftButton, {},
                      g1->visualItemRect(g1->item(creditors, 0)).center());
    EXPECT_EQ(g1->item(creditors, 0)->text(), "-");
    EXPECT_TRUE(g1->isRowHidden(creditors + 1));
    QTest::keyClick(f->tex, Qt::Key_P, Qt::AltModifier);
    ASSERT_EQ(previews.requests().size(), 1u);
    EXPECT_TRUE(f->last_result().template_path.endsWith("annual_rpts/balance.rpt"));
    EXPECT_NEAR(previews.requests()[0].page_mm.width(), 355.3, 0.5);
    EXPECT_NEAR(previews.requests()[0].page_mm.height(), 304.8, 0.5);
    EXPECT_FALSE(f->last_result().document->plain_text().contains("ASHA DRUGS")) << "folded";
}

}  // namespace
}  // namespace tarvo::account_reports
