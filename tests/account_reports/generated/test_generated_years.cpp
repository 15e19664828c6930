// The books agree with each other and with the day book on small generated
// years (three seeds), for the year, a month, a day and a From after To:
// the trial balance balances; an account's opening plus its period's debits
// less its credits is its balance as on To, in the trial balance, the
// ledger zoom, ledger printing and (for cash) the cash book's last day.
#include "account_reports/ledger_table.h"
#include "account_reports/ledger_zoom.h"
#include "account_reports/trial_balance.h"
#include "core/dates.h"
#include "generator.h"
#include "support/print_values.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

namespace tarvo::account_reports {
namespace {

class GeneratedYears : public tarvo::test::DataFileTest, public ::testing::WithParamInterface<long long> {};

Money money(Db& db, const QString& sql, const QVariantList& values = {})
{
    return Money::from_variant(db.scalar(sql, values));
}

TEST_P(GeneratedYears, BooksAgreeWithTheDayBook)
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
    s.seed = GetParam();
    const gen::Summary sum = gen::generate_year(db(), s);
    state.fin_yr_start = sum.dt1;
    state.fin_yr_end = sum.dt2;

    const long accounts[] = {1, sum.first_supplier, sum.first_customer, 2, 20};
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
        t.selection = TrialSelection::all_accounts;
        ASSERT_FALSE(fill_trial_balance(state, t).busy);
        EXPECT_EQ(money(db(), "select sum(debit) from trial_bal"),
                  money(db(), "select sum(credit) from trial_bal"));
        for (long a : accounts) {
            SCOPED_TRACE(a);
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
            EXPECT_EQ(money(db(), "select coalesce(sum(opbal), 0) from ledger_op") +
                          money(db(), "select coalesce(sum(rec_amt - pay_amt), 0) from ledger_prt"),
                      as_on_to);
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

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedYears, ::testing::Values(1, 2, 3));

}  // namespace
}  // namespace tarvo::account_reports
