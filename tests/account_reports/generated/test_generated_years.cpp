// The books agree with each other and with the day book on small generated
// years (three seeds), for the year, a month, a day and a From after To:
// the trial balance balances; an account's opening plus its period's debits
// less its credits is its balance as on To, in the trial balance, the
// ledger zoom, ledger printing and (for cash) the cash book's last day.
#include "account_reports/final_accounts.h"
#include "account_reports/ledger_table.h"
#include "account_reports/ledger_zoom.h"
#include "account_reports/trial_balance.h"
#include "account_reports/vat_registers.h"
#include "core/dates.h"
#include "datagen/generator.h"
#include "support/print_values.h"
#include "support/test_db.h"

#include <gtest/gtest.h>
#include <map>

namespace tarvo::account_reports {
namespace {

// Builds a small generated year for each seed and checks the account reports against sums taken
// straight from the day book. Each test generates the year first, because the returned summary
// supplies the dates and the account codes, then fills a report and reads its work table or
// statement back. The first test also copies the year's limits into the shared state before
// filling anything. The VAT test adds returns of its own before the registers are filled.
class GeneratedYears : public tarvo::test::DataFileTest, public ::testing::WithParamInterface<long long> {};

gen::Sizes small_year(long long seed)
{
    gen::Sizes s;
    s.products = 200;
    s.manufacturers = 8;
    s.suppliers = 5;
    s.customers = 6;
    s.bills = 40;
    s.lines_per_bill = 4;
    s.credit_bills_per_customer = 6;
    s.sale_bills = 60;
    s.seed = seed;
    return s;
}

Money money(Db& db, const QString& sql, const QVariantList& values = {})
{
    return Money::from_variant(db.scalar(sql, values));
}

TEST_P(GeneratedYears, BooksAgreeWithTheDayBook)
{
    const gen::Summary sum = gen::generate_year(db(), small_year(GetParam()));
    state.fin_yr_start = sum.dt1;
    state.fin_yr_end = sum.dt2;

    // Cash, a supplier, a customer, then accounts 2 and 20, which the VAT test ties to the
    // registers' sal_4 and vat_4 columns.
    const long accounts[] = {1, sum.first_supplier, sum.first_customer, 2, 20};
    // For a year starting on 1 April the month is 1 to 30 June, and the reversed period runs from
    // 11 June to 1 June.
    const QDate month = sum.dt1.addMonths(2);
    const struct {
        const char* name;
        QDate from, to;
    } periods[] = {
        {"year", sum.dt1, sum.dt2},
        {"month", month, month.addMonths(1).addDays(-1)},
        {"day", sum.last_purchase_day, sum.last_purchase_day},
        {"from after to", month.addDays(10), month},
    };
    for (const auto& p : periods) {
        SCOPED_TRACE(p.name);
        const bool ordered = p.from <= p.to;
        TrialBalanceRequest t;
        t.from_text = fmt_short_date(p.from);
        t.to_text = fmt_short_date(p.to);
        // An account that does not move in the period must still have its row, since its closing
        // is read by code below.
        t.selection = TrialSelection::all_accounts;
        ASSERT_FALSE(fill_trial_balance(state, t).busy);
        EXPECT_EQ(money(db(), "select sum(debit) from trial_bal"),
                  money(db(), "select sum(credit) from trial_bal"));
        for (long a : accounts) {
            SCOPED_TRACE(a);
            // The reference figure: both opening columns plus all debits less all credits up to
            // To, whatever From is. An opening of 100 with debits of 50 and credits of 30 gives
            // 120. The account is bound five times, in the order of the marks, and To last.
            const Money as_on_to =
                money(db(),
                      "select coalesce((select opbal + un_opbal from ledger_acts where code = ?), 0) "
                      "+ coalesce((select sum(case when recact = ? then amount else 0 end) "
                      "- sum(case when payact = ? then amount else 0 end) from daybok "
                      "where (recact = ? or payact = ?) and vdate <= ?), 0)",
                      {qlonglong(a), qlonglong(a), qlonglong(a), qlonglong(a), qlonglong(a), p.to});
            const Money trial =
                money(db(), "select op_bal + debit - credit from trial_bal where code = ?", {qlonglong(a)});
            if (ordered) {
                EXPECT_EQ(trial, as_on_to);
            } else {
                // No day lies in a reversed period, so nothing may have moved. Its closing is not
                // compared with the balance as on To, because an opening taken before 11 June can
                // already hold rows later than 1 June.
                EXPECT_EQ(money(db(), "select debit + credit from trial_bal where code = ?", {qlonglong(a)}),
                          Money{});
            }

            const vouchers::LedgerView zoom =
                show_zoom(state, zoom_request(a, LedgerOption::all, p.from, p.to, "ALL"));
            ASSERT_TRUE(zoom.ok);
            // The totals carry the opening on its side.
            EXPECT_EQ(zoom.closing, zoom.debit_total - zoom.credit_total);
            if (ordered) {
                EXPECT_EQ(zoom.closing, as_on_to);
            }

            if (!ordered)
                continue;
            LedgerPrintRequest l;
            l.choice = LedgerChoice::single_account;
            l.account = AccountEntry{"-", a};
            l.from_text = t.from_text;
            l.to_text = t.to_text;
            l.option = LedgerOption::all;
            const BookFill printed = fill_ledger_print(state, l);
            ASSERT_FALSE(printed.busy);
            // The opening and the rows are kept in two tables, so the closing is their sum;
            // coalesce turns the null of a sum over no rows into zero for a period without
            // movement.
            EXPECT_EQ(money(db(), "select coalesce(sum(opbal), 0) from ledger_op") +
                          money(db(), "select coalesce(sum(rec_amt - pay_amt), 0) from ledger_prt"),
                      as_on_to);
            // Only cash goes through the cash book here. The last DT row by sl_no closes the last
            // day, so its bal_cf is the period's closing balance.
            if (a == 1) {
                CashBookRequest c;
                c.account = AccountEntry{"CASH", 1};
                c.from_text = t.from_text;
                c.to_text = t.to_text;
                c.option = LedgerOption::all;
                ASSERT_FALSE(fill_cash_book(state, c).busy);
                EXPECT_EQ(
                    money(db(),
                          "select bal_cf from daybok_prt where v_type = 'DT' order by sl_no desc limit 1"),
                    as_on_to);
            }
        }
    }
}

TEST_P(GeneratedYears, FinalAccountsBalance)
{
    const gen::Summary sum = gen::generate_year(db(), small_year(GetParam()));
    // Every account has a town in the generated year, so each statement
    // balances up to the rounding of its shown amounts.
    const Money cent = Money::from_text("0.01");
    for (const QDate& d : {sum.dt2, sum.dt1.addMonths(3).addDays(-1), sum.dt1}) {
        SCOPED_TRACE(d.toString("yyyy-MM-dd").toStdString());
        const Statement t = fill_trading(db(), d);
        const Statement b = fill_balance_sheet(db(), d);
        // The third footer line of a side is its total and the second the net result; an amount
        // that is absent on a side counts as zero.
        auto total = [](const StatementSide& side) { return side.footer[2].amount.value_or(Money{}); };
        // Within five hundredths either way: 1000.00 and 1000.05 pass, 1000.00 and 1000.06 do not.
        auto near = [&](Money a, Money c) { return (a - c <= cent * 5) && (c - a <= cent * 5); };
        EXPECT_TRUE(near(total(t.sides[0]), total(t.sides[1])));
        EXPECT_TRUE(near(total(t.sides[2]), total(t.sides[3])));
        EXPECT_TRUE(near(total(b.sides[0]), total(b.sides[1])));
        // One net result on both screens.
        const Money net_pl =
            t.sides[2].footer[1].amount.value_or(Money{}) - t.sides[3].footer[1].amount.value_or(Money{});
        // The subtraction gives the net result a sign by the side it stands on, so a profit on one
        // screen and a loss of the same amount on the other would differ.
        const Money net_bs =
            b.sides[0].footer[1].amount.value_or(Money{}) - b.sides[1].footer[1].amount.value_or(Money{});
        EXPECT_EQ(net_pl, net_bs);
        // Each account with a balance is listed once over both statements.
        std::map<long, int> listed;
        for (const Statement* st : {&t, &b})
            for (const StatementSide& side : st->sides)
                for (const StatementRow& r : side.rows)
                    if (r.is_account())
                        ++listed[r.code];
        for (const auto& [code, times] : listed) EXPECT_EQ(times, 1) << code;
        // The count taken from the day book shows that no account is left out. The left join keeps
        // accounts that have only an opening, and max is needed because the opening repeats on
        // every joined row: summed, 5000 over three rows would become 15000.
        EXPECT_EQ(
            qlonglong(listed.size()),
            db().scalar("select count(*) from (select a.code from ledger_acts a left join daybok d on "
                        "(d.recact = a.code or d.payact = a.code) and d.vdate <= ? group by a.code "
                        "having round(coalesce(max(a.opbal), 0) + coalesce(sum(case when d.recact = a.code "
                        "then d.amount else -d.amount end), 0), 2) <> 0) x",
                        {d})
                .toLongLong());
    }
}

// The VAT registers hold the day book's vouchers: per register and fixed
// account, the lines' amounts sum to the day book's rows of that type,
// account and side; each voucher is one line; the summary's figures are the
// registers' totals.
TEST_P(GeneratedYears, VatRegistersAgreeWithTheDayBook)
{
    const gen::Summary sum = gen::generate_year(db(), small_year(GetParam()));
    // Returns on both sides: some purchases and credit bills taken back.
    db().run_sql(
        "insert into daybok (vno, v_type, vdate, recact, payact, amount, dn_act, pur_bill_no) "
        "select vno + 500000, 'DN', vdate, payact, recact, round(amount / 4, 2), payact, pur_bill_no "
        "from daybok where v_type = 'PR' and recact in (16, 17, 20, 21) and vno % 7 = 0");
    // A third of each chosen row goes back with its two accounts swapped, so a sale of 300 that
    // credited account 2 gives a return of 100 that debits it. Adding 600000 keeps the return's
    // number apart from the sale's and from the purchase returns, which add 500000.
    db().run_sql(
        "insert into daybok (vno, v_type, vdate, recact, payact, amount, cn_act, bill_no) "
        "select vno + 600000, 'CN', vdate, payact, recact, round(amount / 3, 2), 99, bill_no "
        "from daybok where v_type = 'SR' and payact in (2, 3, 12, 13) and vno % 5 = 0");

    // Ties one register column to the day book: the column's sum in group grp must equal the
    // v_type rows that have the account in recact when debit is set, otherwise in payact.
    struct Column {
        int grp;
        const char* v_type;
        const char* column;
        int account;
        bool debit;
    };
    // Returns take the opposite side of their purchases or sales. They have no sal_0 entry, since
    // the returns inserted above touch only accounts 16, 17, 20, 21 and 2, 3, 12, 13.
    const Column columns[] = {
        {1, "PR", "sal_4", 16, true},  {1, "PR", "vat_4", 20, true},   {1, "PR", "sal_12", 17, true},
        {1, "PR", "vat_12", 21, true}, {1, "PR", "sal_0", 18, true},   {2, "DN", "sal_4", 16, false},
        {2, "DN", "vat_4", 20, false}, {2, "DN", "sal_12", 17, false}, {2, "DN", "vat_12", 21, false},
        {3, "SR", "sal_4", 2, false},  {3, "SR", "vat_4", 12, false},  {3, "SR", "sal_12", 3, false},
        {3, "SR", "vat_12", 13, false}, {3, "SR", "sal_0", 4, false},  {4, "CN", "sal_4", 2, true},
        {4, "CN", "vat_4", 12, true},  {4, "CN", "sal_12", 3, true},   {4, "CN", "vat_12", 13, true},
    };
    const QDate month = sum.dt1.addMonths(2);
    const struct {
        const char* name;
        QDate from, to;
    } periods[] = {{"year", sum.dt1, sum.dt2}, {"month", month, month.addMonths(1).addDays(-1)}};
    for (const auto& p : periods) {
        SCOPED_TRACE(p.name);
        // The end is exclusive, the day after To, so rows of To itself count whatever time they
        // carry.
        const QVariantList period{p.from, p.to.addDays(1)};
        ASSERT_TRUE(run_in_transaction(db(), retry_limit_once, [&](Db& d) {
                        fill_vat_registers(d, VatRegister::all, {p.from, p.to}, false);
                    }).ok);
        // Without lines both sides of the comparisons below could be zero and pass.
        EXPECT_GT(db().scalar("select count(*) from sal_reg").toLongLong(), 0);
        for (const Column& c : columns) {
            SCOPED_TRACE(std::string(c.v_type) + " " + c.column);
            const Money lines = money(db(),
                                      QString("select coalesce(sum(%1), 0) from sal_reg where main_grp = ?")
                                          .arg(c.column),
                                      {c.grp});
            const Money rows = money(db(),
                                     QString("select coalesce(sum(amount), 0) from daybok where v_type = ? "
                                             "and %1 = ? and unact = 0 and ca_sale = 0 "
                                             "and vdate >= ? and vdate < ?")
                                         .arg(c.debit ? "recact" : "payact"),
                                     {c.v_type, c.account, period[0], period[1]});
            EXPECT_EQ(lines, rows);
        }
        // The distinct is needed because one voucher can post several day-book rows, goods and VAT
        // for example, but takes a single register line.
        for (const auto& [grp, type] : {std::pair{1, "PR"}, {2, "DN"}, {3, "SR"}, {4, "CN"}}) {
            EXPECT_EQ(db().scalar("select count(*) from sal_reg where main_grp = ?", {grp}).toLongLong(),
                      db().scalar("select count(distinct vno) from daybok where v_type = ? and unact = 0 "
                                  "and ca_sale = 0 and vdate >= ? and vdate < ?",
                                  {type, period[0], period[1]})
                          .toLongLong())
                << type;
        }

        // Looking up a name the summary does not give yields zero, so a renamed figure shows as a
        // mismatch wherever the register total is not zero.
        std::map<QString, Money> f;
        for (const auto& [name, value] : vat_summary_figures(db(), {p.from, p.to}, false))
            f[name] = Money::from_text(value);
        auto total = [&](const char* column, int grp) {
            return money(db(), QString("select coalesce(sum(%1), 0) from sal_reg where main_grp = ?").arg(column),
                         {grp});
        };
        EXPECT_EQ(f["pur_4"], total("sal_4", 1));
        EXPECT_EQ(f["pur_vat_12"], total("vat_12", 1));
        EXPECT_EQ(f["pur_mrp_4"], total("mrp_4", 1));
        EXPECT_EQ(f["pur_r_4"], total("sal_4", 2));
        EXPECT_EQ(f["pur_r_12_vat"], total("vat_12", 2));
        EXPECT_EQ(f["sal_4_cash"] + f["sal_4_credit"], total("sal_4", 3));
        EXPECT_EQ(f["vat_12_cash"] + f["vat_12_credit"], total("vat_12", 3));
        EXPECT_EQ(f["sal_R_12"], total("sal_12", 4));
        EXPECT_EQ(f["vat_R_4"], total("vat_4", 4));
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedYears, ::testing::Values(1, 2, 3));

}  // namespace
}  // namespace tarvo::account_reports
