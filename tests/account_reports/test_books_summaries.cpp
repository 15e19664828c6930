// The summary rows of the cash book and of ledger printing, and the accounts
// ledger printing keeps, against the day book read voucher by voucher: each
// summarised voucher moves its account by the sum of all of its rows that
// touch the account (those dated outside the period too), its balance runs
// on from the opening, and an account is left out only when it opens at 0
// and nothing moves it. The year has a shop's amounts: 12 crore of cash
// sales on the year's first day, a purchase of 1,00,000.75 on its last, two
// suppliers of one name with an apostrophe, one of them opening at
// 1,00,000, and a purchase whose rows straddle the first of May.
#include "account_reports/ledger_table.h"
#include "books_fixture.h"
#include "vouchers/voucher_data.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace tarvo::account_reports {
namespace {

using namespace tarvo::account_reports::test;

constexpr int souza_a = 161;
constexpr int souza_b = 162;

class BookSummaries : public BooksTest {
protected:
    void SetUp() override
    {
        BooksTest::SetUp();
        Db& d = db();
        d.run_sql("insert into ledger_acts (code, name, type, city) values (161, 'D''SOUZA DRUGS', 23, 0)");
        d.run_sql(
            "insert into ledger_acts (code, name, type, city, opbal) values (162, 'D''SOUZA DRUGS', 23, 0, "
            "-100000)");
        post(d, 10, "2009-04-01", "SR", 1, 2, "120000000", {{"p_act", 99}, {"bill_no", "110"}});
        const QVariantMap last{{"pur_act", souza_b}, {"pur_bill_no", "D'S-31"}, {"bill_dt", QDate(2010, 3, 31)}};
        post(d, 11, "2010-03-31", "PR", 16, souza_b, "95238.10", last);
        post(d, 11, "2010-03-31", "PR", 20, souza_b, "4762.65", last);
        const QVariantMap straddling{{"pur_act", souza_a}, {"pur_bill_no", "D'S-7"}};
        post(d, 12, "2009-04-30", "PR", 16, souza_a, "500", straddling);
        post(d, 12, "2009-05-01", "PR", 20, souza_a, "20.05", straddling);
        post(d, 13, "2009-05-02", "DN", souza_a, 16, "100.50", {{"dn_act", souza_a}});
        post(d, 14, "2009-07-01", "PV", souza_b, 1, "100000", {{"sl_no", 1}});
        d.run_sql("update sequences set vno = 15");
    }

    struct Expected {
        std::map<std::pair<long, long>, Money> effects;  // (account, voucher) -> its effect
        std::map<long, Money> moved;                     // per account, by its detail rows
        std::set<long> touched;                          // accounts some row of the period moves
    };

    // The day book's rows of the period read one by one, and each voucher
    // of the summarised types summed over all of its rows.
    Expected expected(const std::vector<long>& accounts, const QDate& from, const QDate& to,
                      const QStringList& summarised)
    {
        Expected e;
        const std::set<long> wanted(accounts.begin(), accounts.end());
        for (const QVariantMap& row :
             db().rows("select vno, v_type, recact, payact, amount from daybok "
                       "where vdate between ? and ? and unact = 0 order by code",
                       {from, to})) {
            const long vno = row["vno"].toLongLong();
            for (const long act : {row["recact"].toLongLong(), row["payact"].toLongLong()}) {
                if (!wanted.count(act))
                    continue;
                const Money amount = Money::from_variant(row["amount"]);
                if (!amount.is_zero())
                    e.touched.insert(act);
                if (!summarised.contains(row["v_type"].toString())) {
                    e.moved[act] += act == row["recact"].toLongLong() ? amount : -amount;
                    continue;
                }
                if (e.effects.count({act, vno}))
                    continue;
                Money effect;
                for (const QVariantMap& all :
                     db().rows("select recact, payact, amount from daybok where vno = ?", {qlonglong(vno)})) {
                    if (all["recact"].toLongLong() == act)
                        effect += Money::from_variant(all["amount"]);
                    if (all["payact"].toLongLong() == act)
                        effect -= Money::from_variant(all["amount"]);
                }
                e.effects[{act, vno}] = effect;
            }
        }
        return e;
    }

    // The summary rows as filled: (account, voucher) -> (effect, balance).
    std::map<std::pair<long, long>, std::pair<Money, Money>> summary_rows(long single_account)
    {
        std::map<std::pair<long, long>, std::pair<Money, Money>> out;
        const bool by_act = single_account == 0;
        for (const QVariantMap& row :
             db().rows(QString("select %1 as act, vno, rec_amt, pay_amt, run_total from ledger_prt "
                               "where is_sum = 1")
                           .arg(by_act ? "act" : "0"))) {
            const long act = by_act ? row["act"].toLongLong() : single_account;
            out[{act, row["vno"].toLongLong()}] = {
                Money::from_variant(row["rec_amt"]) - Money::from_variant(row["pay_amt"]),
                Money::from_variant(row["run_total"])};
        }
        return out;
    }
};

struct SummaryCase {
    const char* name;
    const char* from;
    const char* to;
    enum { cash_book, one_ledger, every_ledger } book;
    long account;
};

TEST_F(BookSummaries, EachSummarisedVoucherMovesItsAccountByAllItsRows)
{
    const SummaryCase cases[] = {
        {"cash book of the year", "01/04/09", "31/03/10", SummaryCase::cash_book, cash},
        {"cash book from May", "01/05/09", "31/03/10", SummaryCase::cash_book, cash},
        {"ledger of the supplier opening at 1,00,000", "01/04/09", "31/03/10", SummaryCase::one_ledger,
         souza_b},
        {"ledger of the straddling purchase from May", "01/05/09", "31/03/10", SummaryCase::one_ledger,
         souza_a},
        {"every ledger of the year", "01/04/09", "31/03/10", SummaryCase::every_ledger, 0},
        {"every ledger from May", "01/05/09", "31/03/10", SummaryCase::every_ledger, 0},
        {"every ledger of the last day", "31/03/10", "31/03/10", SummaryCase::every_ledger, 0},
    };
    for (const SummaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QDate from = QDate::fromString(c.from, "dd/MM/yy").addYears(100);
        const QDate to = QDate::fromString(c.to, "dd/MM/yy").addYears(100);
        std::vector<long> accounts;
        BookFill fill;
        QStringList summarised{"DN", "CN", "PR", "SR"};
        if (c.book == SummaryCase::cash_book) {
            CashBookRequest r;
            r.account = AccountEntry{"CASH", cash};
            r.from_text = c.from;
            r.to_text = c.to;
            fill = fill_cash_book(state, r);
            accounts = {cash};
        } else {
            LedgerPrintRequest r;
            r.from_text = c.from;
            r.to_text = c.to;
            if (c.book == SummaryCase::one_ledger) {
                r.choice = LedgerChoice::single_account;
                r.account = AccountEntry{"D'SOUZA DRUGS", c.account};
                accounts = {c.account};
            } else {
                r.choice = LedgerChoice::all_accounts;
                r.listed = ledger_print_accounts(db());
                for (const AccountEntry& a : r.listed) accounts.push_back(a.code);
            }
            fill = fill_ledger_print(state, r);
            summarised << "YE";
        }
        ASSERT_FALSE(fill.refusal);
        ASSERT_FALSE(fill.busy) << fill.failure.toStdString();

        const std::map<long, Money> openings =
            vouchers::opening_balances(db(), accounts, from, LedgerOption::accounted);
        const Expected e = expected(accounts, from, to, summarised);
        const auto filled = summary_rows(c.book == SummaryCase::every_ledger ? 0 : accounts.front());

        std::map<std::pair<long, long>, Money> effects;
        for (const auto& [key, row] : filled) effects[key] = row.first;
        EXPECT_EQ(effects, e.effects);

        // The balance runs on from the opening (after the account's detail
        // rows in the book) voucher by voucher, in the order of their days.
        std::map<long, Money> running;
        for (const QVariantMap& row :
             db().rows(QString("select %1 as act, vno from ledger_prt where is_sum = 1 order by 1, sl_no")
                           .arg(c.book == SummaryCase::every_ledger ? "act" : "0"))) {
            const long act = c.book == SummaryCase::every_ledger ? row["act"].toLongLong() : accounts.front();
            const long vno = row["vno"].toLongLong();
            if (!running.count(act))
                running[act] = openings.at(act) +
                               (c.book == SummaryCase::cash_book && e.moved.count(act) ? e.moved.at(act) : Money{});
            running[act] += e.effects.at({act, vno});
            EXPECT_EQ(filled.at({act, vno}).second, running[act]) << "account " << act << " voucher " << vno;
        }

        if (c.book == SummaryCase::every_ledger) {
            // Left out: the accounts opening at 0 that nothing moves.
            std::set<long> kept;
            for (const QVariantMap& row : db().rows("select act from ledger_op")) kept.insert(row["act"].toLongLong());
            std::set<long> expected_kept;
            for (long a : accounts)
                if (!openings.at(a).is_zero() || e.touched.count(a))
                    expected_kept.insert(a);
            EXPECT_EQ(kept, expected_kept);
            EXPECT_TRUE(kept.count(souza_a) && kept.count(souza_b)) << "two suppliers of one name";
            EXPECT_EQ(db().scalar("select count(*) from ledger_prt where act not in (select act from ledger_op)")
                          .toLongLong(),
                      0);
        }
    }
}

}  // namespace
}  // namespace tarvo::account_reports
