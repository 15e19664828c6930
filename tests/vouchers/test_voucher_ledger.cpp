// The ledger the receipt screen shows of its account: opening, one line per
// voucher with the running balance, totals, closing balance, and the same
// lines in the work table `ledger_prt`.
#include "vouchers/voucher_data.h"
#include "vouchers/voucher_ledger.h"
#include "vouchers_fixture.h"

#include <gtest/gtest.h>
#include <map>

namespace tarvo::vouchers {
namespace {

using namespace tarvo::vouchers::test;

class VoucherLedger : public VoucherTest {
protected:
    LedgerView fill(long account, LedgerOption option = LedgerOption::accounted)
    {
        LedgerRequest r;
        r.account = account;
        r.option = option;
        r.from = state.fin_yr_start;
        r.totals_date = state.fin_yr_end;
        return fill_voucher_ledger(db(), r);
    }
    static QStringList row(const LedgerView& v, int i, int columns = 5)
    {
        return v.lines.at(size_t(i)).cells.mid(0, columns);
    }
    void post(long vno, long recact, long payact, const char* amount, int unact = 0,
              const QString& narration = "-")
    {
        db().run_sql(
            "insert into daybok (vno, sl_no, vdate, v_type, recact, payact, amount, unact, narration) "
            "values (?, 1, '2009-07-01', 'JV', ?, ?, ?, ?, ?)",
            {qlonglong(vno), qlonglong(recact), qlonglong(payact), rs(amount).to_variant(), unact,
             narration});
    }
};

// The party panel's closing balance is the day book's: the opening balance
// and every row since, as the ledger of all lines closes.
TEST_F(VoucherLedger, ThePartyPanelClosesWithTheLedger)
{
    db().run_sql("update ledger_acts set opbal = 250 where code = ?", {qlonglong(customer)});
    credit_bill(500, "17", QDate(2009, 5, 1), "1000");
    ASSERT_EQ(add_voucher_line(db(), receipt_member(), 0, 1, line(Category::against_ref, "600", 500, "17")).result,
              AddResult::added);
    VoucherLine unaccounted = line(Category::on_account, "1250.50");
    unaccounted.unaccounted = true;
    ASSERT_EQ(add_voucher_line(db(), receipt_member(), 0, 1, unaccounted).result, AddResult::added);

    const PartyPanel p = read_party_panel(db(), customer);
    ASSERT_TRUE(p.readable);
    EXPECT_TRUE(p.rows.join('|').contains("Closing Balance = Cr: -600.50")) << p.rows.join('|').toStdString();
    EXPECT_EQ(fill(customer, LedgerOption::all).closing_text, "Closing Balance : 600.50  Cr.");
}

// The panel has no option: it closes where the ledger of all lines does,
// both openings counted with the rows of both kinds.
TEST_F(VoucherLedger, ThePartyPanelClosesWithTheLedgerOfAllLinesOverBothOpenings)
{
    db().run_sql("update ledger_acts set opbal = 1000, un_opbal = 500 where code = ?", {qlonglong(customer)});
    ASSERT_EQ(add_voucher_line(db(), receipt_member(), 0, 1, line(Category::on_account, "200")).result,
              AddResult::added);
    VoucherLine unaccounted = line(Category::on_account, "100");
    unaccounted.unaccounted = true;
    ASSERT_EQ(add_voucher_line(db(), receipt_member(), 0, 1, unaccounted).result, AddResult::added);

    const PartyPanel p = read_party_panel(db(), customer);
    ASSERT_TRUE(p.readable);
    EXPECT_TRUE(p.rows.join('|').contains("Closing Balance = Dr: 1200.00")) << p.rows.join('|').toStdString();
    EXPECT_EQ(fill(customer, LedgerOption::all).closing_text, "Closing Balance : 1200.00  Dr.");
    EXPECT_EQ(fill(customer, LedgerOption::accounted).closing_text, "Closing Balance : 800.00  Dr.");
    EXPECT_EQ(fill(customer, LedgerOption::unaccounted).closing_text, "Closing Balance : 400.00  Dr.");
}

TEST_F(VoucherLedger, CreditBillAndItsReceiptRunToTheClosingBalance)
{
    credit_bill(500, "17", QDate(2009, 5, 1), "1000");
    VoucherLine receipt = line(Category::against_ref, "600", 500, "17");
    receipt.narration = "PART PAYMENT";
    const long rv = add_voucher_line(db(), receipt_member(), 0, 1, receipt).vno;

    const LedgerView v = fill(customer);
    ASSERT_TRUE(v.ok);
    ASSERT_EQ(v.lines.size(), 5u);
    EXPECT_EQ(row(v, 0), (QStringList{"01/04/09", "Op Bal", "", "0.00", ""}));
    EXPECT_EQ(row(v, 1), (QStringList{"01/05/09", "SR", "1000.00", "", "1000.00"}));
    EXPECT_EQ(row(v, 2, 9), (QStringList{"01/06/09", "RV", "", "600.00", "400.00", "-", "-",
                                         QString::number(rv), "PART PAYMENT"}));
    EXPECT_EQ(v.lines[3].kind, LedgerLineKind::blank);
    EXPECT_EQ(row(v, 4), (QStringList{"31/03/10", "Totals", "1000.00", "600.00", "400.00"}));
    EXPECT_EQ(v.closing_text, "Closing Balance : 400.00  Dr.");

    // The work table holds the same lines, its dates as the server writes them.
    std::map<QString, QVariantMap> prt;
    for (const QVariantMap& r : db().rows("select * from ledger_prt")) prt[r.value("v_type").toString()] = r;
    ASSERT_EQ(prt.size(), 4u);
    EXPECT_EQ(prt["Op Bal"].value("vdate").toString(), "2009-04-01");
    EXPECT_EQ(Money::from_variant(prt["RV"].value("pay_amt")), rs("-600"));
    EXPECT_EQ(Money::from_variant(prt["RV"].value("run_total")), rs("400"));
    EXPECT_EQ(prt["SR"].value("vdate").toString(), "2009-05-01");
    EXPECT_EQ(Money::from_variant(prt["SR"].value("rec_amt")), rs("1000"));
    EXPECT_EQ(prt["n"].value("narration").toString(), "PART PAYMENT");
    EXPECT_EQ(prt["n"].value("vno").toLongLong(), rv);
}

TEST_F(VoucherLedger, CreditOpeningWithoutVouchers)
{
    add_account(160, "SUNDRY SUPPLIER", 23, "-500");
    const LedgerView v = fill(160);
    ASSERT_TRUE(v.ok);
    ASSERT_EQ(v.lines.size(), 3u);
    EXPECT_EQ(row(v, 0), (QStringList{"01/04/09", "Op Bal", "", "500.00", ""}));
    EXPECT_EQ(row(v, 2), (QStringList{"31/03/10", "Totals", "0.00", "500.00", "-500.00"}));
    EXPECT_EQ(v.closing_text, "Closing Balance : 500.00  Cr.");
}

TEST_F(VoucherLedger, OptionChoosesTheVouchersListedAndEachCountsAllItsLines)
{
    post(900, customer, 40, "100", 0);  // an accounted line of voucher 900
    db().run_sql(
        "insert into daybok (vno, sl_no, vdate, v_type, recact, payact, amount, unact) "
        "values (900, 2, '2009-07-01', 'JV', 150, 40, 50, 1)");
    post(901, customer, 40, "70", 1);     // an unaccounted voucher
    // A row debiting and crediting the account alike, as a data file made
    // before the day book refused such rows may still hold.
    db().run_sql("alter table daybok drop constraint daybok_two_accounts");
    post(902, customer, customer, "25");

    const LedgerView accounted = fill(customer, LedgerOption::accounted);
    ASSERT_TRUE(accounted.ok);
    ASSERT_EQ(accounted.lines.size(), 5u);
    EXPECT_EQ(row(accounted, 1, 8).mid(2), (QStringList{"150.00", "", "150.00", "-", "-", "900"}));
    EXPECT_EQ(row(accounted, 2, 8).mid(2), (QStringList{"", "0.00", "150.00", "-", "-", "902"}));

    const LedgerView unaccounted = fill(customer, LedgerOption::unaccounted);
    ASSERT_EQ(unaccounted.lines.size(), 5u);
    EXPECT_EQ(unaccounted.lines[1].cells[lcol_vno], "900");
    EXPECT_EQ(unaccounted.lines[2].cells[lcol_vno], "901");
    EXPECT_EQ(fill(customer, LedgerOption::all).lines.size(), 6u);
}

// An account of an older data file without an unaccounted opening (null):
// "All" opens with the accounted one, as the trial balance does.
TEST_F(VoucherLedger, AllOpensWithTheAccountedOpeningWhenTheUnaccountedIsMissing)
{
    add_account(160, "D'SOUZA AGENCIES", 23, "-100000");
    db().run_sql("update ledger_acts set un_opbal = null where code = 160");
    const struct {
        LedgerOption option;
        const char* credit;
    } cases[] = {{LedgerOption::all, "100000.00"}, {LedgerOption::accounted, "100000.00"},
                 {LedgerOption::unaccounted, "0.00"}};
    for (const auto& c : cases) {
        const LedgerView v = fill(160, c.option);
        ASSERT_TRUE(v.ok);
        EXPECT_EQ(row(v, 0), (QStringList{"01/04/09", "Op Bal", "", c.credit, ""})) << int(c.option);
    }
}

// A voucher listed in a period counts its rows of the period, whatever
// their option; a row dated after the period counts in the next one, whose
// opening holds what came before it.
TEST_F(VoucherLedger, AVoucherInThePeriodCountsItsRowsOfThePeriod)
{
    post(903, customer, 40, "100");
    db().run_sql(
        "insert into daybok (vno, sl_no, vdate, v_type, recact, payact, amount, unact) "
        "values (903, 2, '2009-08-05', 'JV', ?, 40, 30.5, 0), (903, 3, '2009-07-01', 'JV', ?, 40, 1.25, 1)",
        {qlonglong(customer), qlonglong(customer)});
    LedgerRequest july;
    july.account = customer;
    july.option = LedgerOption::accounted;
    july.from = QDate(2009, 7, 1);
    july.until = QDate(2009, 7, 31);
    july.totals_date = july.until;
    const LedgerView v = fill_voucher_ledger(db(), july);
    ASSERT_TRUE(v.ok);
    ASSERT_GE(v.lines.size(), 2u);
    EXPECT_EQ(row(v, 1, 8).mid(2), (QStringList{"101.25", "", "101.25", "-", "-", "903"}));
    EXPECT_EQ(v.closing_text, "Closing Balance : 101.25  Dr.");

    LedgerRequest august = july;
    august.option = LedgerOption::all;
    august.from = QDate(2009, 8, 1);
    august.until = QDate(2009, 8, 31);
    august.totals_date = august.until;
    const LedgerView next = fill_voucher_ledger(db(), august);
    ASSERT_TRUE(next.ok);
    EXPECT_EQ(row(next, 0, 3).mid(2), (QStringList{"101.25"}));
    EXPECT_EQ(row(next, 1, 8).mid(2), (QStringList{"30.50", "", "131.75", "-", "-", "903"}));
    EXPECT_EQ(next.closing_text, "Closing Balance : 131.75  Dr.");
}

TEST_F(VoucherLedger, EachWorkstationFillsItsOwnWorkTableAndAFailedFillShowsNothing)
{
    credit_bill(500, "17", QDate(2009, 5, 1), "1000");
    ASSERT_TRUE(fill(customer).ok);
    // Another workstation fills the ledger of another account: neither
    // sees the other's rows.
    Db other = file.open_another();
    LedgerRequest r;
    r.account = cash;
    r.from = state.fin_yr_start;
    r.totals_date = state.fin_yr_end;
    ASSERT_TRUE(fill_voucher_ledger(other, r).ok);
    EXPECT_EQ(other.scalar("select count(*) from ledger_prt where vno = 500").toInt(), 0);
    EXPECT_EQ(db().scalar("select count(*) from ledger_prt where vno = 500").toInt(), 1);
    EXPECT_TRUE(fill(customer).ok) << "nothing of the other's table stands in the way";

    // A work table that cannot be made: nothing shown, no figure as 0.
    db().run_sql("set default_transaction_read_only = on");
    const LedgerView v = fill(customer);
    db().run_sql("set default_transaction_read_only = off");
    EXPECT_FALSE(v.ok);
    EXPECT_TRUE(v.lines.empty());
    EXPECT_TRUE(v.closing_text.isEmpty());
}

TEST(LedgerTexts, ClosingBalanceAndPeriod)
{
    EXPECT_EQ(closing_balance_text(Money{}), "Closing Balance : 0.00");
    EXPECT_EQ(closing_balance_text(rs("-12.5")), "Closing Balance : 12.50  Cr.");
    EXPECT_EQ(ledger_period_from(QDate(2009, 4, 1)), "2009,04,01");
    EXPECT_EQ(ledger_period_to(QDate(2010, 3, 31)), "2010,04,01");
}

}  // namespace
}  // namespace tarvo::vouchers
