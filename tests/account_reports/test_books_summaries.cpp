// The summary rows of the cash book and of ledger printing, and the accounts
// ledger printing keeps, against the day book read voucher by voucher: each
// summarised voucher moves its account by the sum of its rows of the period
// that touch the account (whatever their option: the opening holds those
// dated before the period, the next period those after it), its balance runs
// on from the opening, and an account is left out only when it opens at 0
// and nothing moves it. The year has a shop's amounts: 12 crore of cash
// sales on the year's first day, a purchase of 1,00,000.75 on its last, two
// suppliers of one name with an apostrophe, one of them opening at
// 1,00,000, and a purchase whose rows straddle the first of May. The ledger
// zoom's lines and work table are set beside its earlier statement's.
#include "account_reports/ledger_table.h"
#include "account_reports/ledger_zoom.h"
#include "books_fixture.h"
#include "core/work_tables.h"
#include "vouchers/voucher_data.h"
#include "vouchers/voucher_ledger.h"
#include "vouchers/voucher_lines.h"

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
        // An unaccounted row of the straddling purchase, and a row of the
        // year's first sales debiting and crediting the sales account alike,
        // as a data file made before the day book refused such rows may hold.
        post(d, 12, "2009-05-01", "PR", 16, souza_a, "0.45", {{"pur_act", souza_a}, {"unact", 1}});
        d.run_sql("alter table daybok drop constraint daybok_two_accounts");
        post(d, 10, "2009-04-01", "SR", 2, 2, "99.99", {{"p_act", 99}, {"bill_no", "110"}});
        d.run_sql("update sequences set vno = 15");
    }

    struct Expected {
        std::map<std::pair<long, long>, Money> effects;  // (account, voucher) -> its effect
        std::map<long, Money> moved;                     // per account, by its detail rows
        std::set<long> touched;                          // accounts some row of the period moves
    };

    // The day book's rows of the period read one by one, and each voucher
    // of the summarised types summed over its rows of the period.
    Expected expected(const std::vector<long>& accounts, const QDate& from, const QDate& to,
                      const QStringList& summarised, LedgerOption option)
    {
        Expected e;
        const std::set<long> wanted(accounts.begin(), accounts.end());
        for (const QVariantMap& row :
             db().rows("select vno, v_type, recact, payact, amount from daybok "
                       "where vdate between ? and ? and (? < 0 or unact = ?) order by code",
                       {from, to, vouchers::unact_filter(option), vouchers::unact_filter(option)})) {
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
                     db().rows("select recact, payact, amount from daybok where vno = ? and vdate between ? and ?",
                               {qlonglong(vno), from, to})) {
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
    LedgerOption option = LedgerOption::accounted;
};

TEST_F(BookSummaries, EachSummarisedVoucherMovesItsAccountByItsRowsOfThePeriod)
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
        {"every ledger of the year, all entries", "01/04/09", "31/03/10", SummaryCase::every_ledger, 0,
         LedgerOption::all},
        {"every ledger from May, unaccounted entries", "01/05/09", "31/03/10", SummaryCase::every_ledger, 0,
         LedgerOption::unaccounted},
        {"ledger of the straddling purchase from May, all entries", "01/05/09", "31/03/10",
         SummaryCase::one_ledger, souza_a, LedgerOption::all},
        {"cash book of the year, all entries", "01/04/09", "31/03/10", SummaryCase::cash_book, cash,
         LedgerOption::all},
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
            r.option = c.option;
            fill = fill_cash_book(state, r);
            accounts = {cash};
        } else {
            LedgerPrintRequest r;
            r.from_text = c.from;
            r.to_text = c.to;
            r.option = c.option;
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

        const std::map<long, Money> openings = vouchers::opening_balances(db(), accounts, from, c.option);
        const Expected e = expected(accounts, from, to, summarised, c.option);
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
            if (c.option == LedgerOption::accounted) {
                EXPECT_TRUE(kept.count(souza_a) && kept.count(souza_b)) << "two suppliers of one name";
            }
            EXPECT_EQ(db().scalar("select count(*) from ledger_prt where act not in (select act from ledger_op)")
                          .toLongLong(),
                      0);
        }
    }
}

// The summary rows' statement as it was before it summed a voucher's rows in
// one grouping, in paise: the period's values kept as a row, a voucher's
// summarised rows grouped in decimals and its other rows of the period in a
// second grouping (a voucher's rows outside the period left out, as the
// opening holds them). Every work-table row it wrote, every column, and the
// accounts it returned are the fill's.
const char* const summary_in_two_groupings_sql = R"sql(
with o as (select u.act, u.opening
        from unnest(?::integer[], ?::numeric[]) as u(act, opening)),
p as (select ?::date as d0, ?::date as d1, ?::integer as opt, ?::text[] as types, ?::text[] as untypes,
             ?::integer as first_sl, ?::boolean as after_details, ?::integer as bill_rule),
b as (
    select o.act, o.opening, true as debit, d.code, d.vdate, d.v_type, d.vno, d.amount, d.recact, d.payact,
           d.pur_bill_no, d.bill_no, d.chqno, d.narration, d.rec_no
      from o join daybok d on d.recact = o.act, p
     where d.vdate >= p.d0 and d.vdate < p.d1 and (p.opt < 0 or d.unact = p.opt)
    union all
    select o.act, o.opening, false, d.code, d.vdate, d.v_type, d.vno, d.amount, d.recact, d.payact,
           d.pur_bill_no, d.bill_no, d.chqno, d.narration, d.rec_no
      from o join daybok d on d.payact = o.act and d.recact <> o.act, p
     where d.vdate >= p.d0 and d.vdate < p.d1 and (p.opt < 0 or d.unact = p.opt)
),
det as (
    select b.act,
           count(*) + sum(case when b.narration is not null and b.narration <> '-' then 1 else 0 end) as slots,
           sum(case when b.debit then b.amount else -b.amount end) as moved
      from b, p
     where b.v_type = any(p.types)
     group by b.act
),
g as (
    select b.act, b.vno, min(b.opening) as opening, max(b.vdate) as vd, max(b.bill_no) as bn,
           max(b.pur_bill_no) as pb, max(b.v_type) as vt,
           sum(case when b.debit then b.amount else -b.amount end
               - case when b.debit and b.payact = b.act then b.amount else 0 end) as moved
      from b, p
     where b.v_type = any(p.untypes)
     group by b.act, b.vno
),
y as (
    select g.act, g.vno,
           sum(case when b.debit then b.amount else -b.amount end
               - case when b.debit and b.payact = b.act then b.amount else 0 end) as moved
      from b join g on g.act = b.act and g.vno = b.vno, p
     where (b.v_type = any(p.untypes)) is not true
     group by g.act, g.vno
),
out as materialized (
    select d.code, d.vno, d.recact, d.payact, d.amount
      from o join daybok d on d.recact = o.act, p
     where p.opt >= 0 and d.vdate >= p.d0 and d.vdate < p.d1 and d.unact is distinct from p.opt
    union
    select d.code, d.vno, d.recact, d.payact, d.amount
      from o join daybok d on d.payact = o.act, p
     where p.opt >= 0 and d.vdate >= p.d0 and d.vdate < p.d1 and d.unact is distinct from p.opt
),
x as (
    select g.act, g.vno,
           sum(case when d.recact = g.act then d.amount else 0 end
               - case when d.payact = g.act then d.amount else 0 end) as moved
      from out d join g on g.vno = d.vno and (d.recact = g.act or d.payact = g.act)
     group by g.act, g.vno
),
v as (
    select g.act, g.vno, g.opening, g.vd, g.bn, g.pb, g.vt,
           g.moved + coalesce(y.moved, 0) + coalesce(x.moved, 0) as eff
      from g left join y on y.act = g.act and y.vno = g.vno left join x on x.act = g.act and x.vno = g.vno
),
s as (
    select v.*,
           p.first_sl + coalesce(det.slots, 0) - 1
             + row_number() over (partition by v.act order by v.vd, v.vno) as sl,
           v.opening + case when p.after_details then coalesce(det.moved, 0) else 0 end
             + sum(v.eff) over (partition by v.act order by v.vd, v.vno rows unbounded preceding) as run,
           case when p.bill_rule = 0 then case when v.vt = 'SR' then coalesce(v.bn, '-') else '0' end
                when v.vt in ('CN', 'SR') then coalesce(v.bn, '-')
                when v.vt = 'PR' then coalesce(v.pb, '-')
                else '-' end as bill
      from v left join det on det.act = v.act, p
),
ins as (
    insert into ledger_prt (sl_no, vdate, v_type, vno, rec_amt, pay_amt, run_total, bill_no, chqno, is_sum %1)
    select s.sl, s.vd, s.vt, s.vno, case when s.eff >= 0 then s.eff else 0 end,
           case when s.eff >= 0 then 0 else -s.eff end, s.run, left(s.bill, 25), '-', 1 %2
      from s
)
select distinct %3 from g
)sql";

struct EarlierCase {
    const char* name;
    bool printing;  // ledger printing, else the cash book
    std::vector<long> accounts;
    const char* from;
    const char* to;
    LedgerOption option;
    std::vector<bool> ticked;  // empty: the boxes as they open
};

TEST_F(BookSummaries, TheSummaryRowsAreTheEarlierStatementsRowForRow)
{
    // A contra of 1,00,000 that is summarised when contras are unticked, a
    // voucher whose receipt (ticked) and debit note (unticked) share its
    // number, and a credit note of 0.05 on the year's last day.
    post(db(), 15, "2010-03-31", "CE", 120, 1, "100000", {{"sl_no", 1}});
    post(db(), 13, "2009-05-02", "RV", 1, souza_a, "0.50", {{"sl_no", 2}, {"narration", "D'SOUZA'S DN"}});
    post(db(), 16, "2010-03-31", "CN", 1, customer, "0.05", {{"bill_no", "CN'1"}});
    // A credit note of two bills (the greater number as the server orders
    // texts is the summary's), a purchase of 1,00,000.05 whose supplier's
    // bill of 29 characters (some of two bytes, one a backslash) is cut to
    // 25, and a debit note of no number.
    post(db(), 18, "2009-09-01", "CN", 2, customer, "10.01", {{"bill_no", "CN'10"}});
    post(db(), 18, "2009-09-01", "CN", 12, customer, "0.40", {{"bill_no", "CN'9"}});
    const QVariantMap long_bill{
        {"pur_act", souza_a},
        {"pur_bill_no", "D\\'SOUZA \u015aR\u012a \u00c9\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9-2009/10"}};
    post(db(), 19, "2009-10-01", "PR", 16, souza_a, "100000.05", long_bill);
    db().run_sql("insert into daybok (vno, vdate, v_type, recact, payact, amount, dn_act) "
                 "values (null, '2009-08-01', 'DN', ?, 16, 7.50, ?)",
                 {souza_a, souza_a});
    // Rows changed and taken out after they were posted, which the kept
    // effects of the vouchers follow: a purchase row moved to the other
    // supplier of the name and to the day before May, a payment made
    // unaccounted, a sales row moved to another voucher and a row deleted.
    db().run_sql("update daybok set payact = ?, vdate = '2009-04-30' where vno = 11 and recact = 20",
                 {souza_a});
    db().run_sql("update daybok set unact = 1 where vno = 14");
    db().run_sql("update daybok set vno = 17, bill_no = '111' where vno = 10 and recact = 2");
    db().run_sql("delete from daybok where vno = 12 and recact = 20");
    std::vector<long> every;
    for (const AccountEntry& a : ledger_print_accounts(db())) every.push_back(a.code);
    const std::vector<bool> contras_summarised{true, true, true, false, false, false, false, false, false};
    const std::vector<bool> receipts_summarised{false, true, true, true, false, false, false, false, true};
    const EarlierCase cases[] = {
        {"cash book of the year", false, {cash}, "2009-04-01", "2010-03-31", LedgerOption::accounted, {}},
        {"cash book from May, all entries", false, {cash}, "2009-05-01", "2010-03-31", LedgerOption::all, {}},
        {"cash book, contras summarised", false, {cash}, "2009-04-01", "2010-03-31", LedgerOption::all,
         contras_summarised},
        {"bank book of the last day", false, {bank}, "2010-03-31", "2010-03-31", LedgerOption::accounted, {}},
        {"every ledger of the year", true, every, "2009-04-01", "2010-03-31", LedgerOption::accounted, {}},
        {"every ledger from May, unaccounted", true, every, "2009-05-01", "2010-03-31",
         LedgerOption::unaccounted, {}},
        {"every ledger, receipts summarised", true, every, "2009-04-01", "2010-03-31", LedgerOption::all,
         receipts_summarised},
        {"the straddling purchase's supplier from May", true, {souza_a}, "2009-05-01", "2010-03-31",
         LedgerOption::all, receipts_summarised},
        {"the supplier opening at 1,00,000", true, {souza_b, souza_a}, "2009-04-01", "2010-03-31",
         LedgerOption::accounted, {}},
        {"every ledger, every type summarised", true, every, "2009-04-01", "2010-03-31", LedgerOption::all,
         std::vector<bool>(9, false)},
        {"cash book from May, every type summarised", false, {cash}, "2009-05-01", "2010-03-31",
         LedgerOption::accounted, std::vector<bool>(9, false)},
    };
    const QString rows_sql =
        "select * from ledger_prt where is_sum = 1 order by act, sl_no, vno, vdate, v_type, rec_amt, pay_amt";
    int summary_rows = 0, unnumbered = 0, cut = 0;
    for (const EarlierCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LedgerTableMember& m = c.printing ? ledger_print_member() : cash_book_member();
        LedgerTableRequest r;
        r.accounts = c.accounts;
        r.from = QDate::fromString(c.from, Qt::ISODate);
        r.to = QDate::fromString(c.to, Qt::ISODate);
        r.option = c.option;
        r.ticked = c.ticked;

        db().begin();
        // The fill's join setting is its own: the caller's comes back.
        const QString merging = (&c - cases) % 2 ? "off" : "on";
        db().scalar("select set_config('enable_mergejoin', ?, true)", {merging});
        const LedgerTableResult filled = fill_ledger_table(db(), m, r);
        EXPECT_EQ(db().scalar("select current_setting('enable_mergejoin')").toString(), merging);
        const std::vector<QVariantMap> rows = db().rows(rows_sql);

        const std::vector<VoucherBox>& boxes = c.printing ? ledger_print_boxes() : cash_book_boxes();
        QStringList ticked, unticked;
        for (int i = 0; i < m.boxes_read; ++i) {
            const bool on = i < int(c.ticked.size()) ? c.ticked[size_t(i)] : boxes[size_t(i)].ticked;
            (on ? ticked : unticked) << boxes[size_t(i)].v_type;
        }
        QStringList codes, openings;
        for (long a : c.accounts) {
            codes << QString::number(a);
            openings << filled.openings.at(a).to_variant().toString();
        }
        recreate_work_table(db(), "ledger_prt", m.layout);
        const std::vector<QVariantMap> summarised =
            db().rows(QString(summary_in_two_groupings_sql)
                          .arg(m.writes_act ? ", act" : "", m.writes_act ? ", s.act" : "",
                               m.writes_act ? "act" : "1 as act"),
                      {"{" + codes.join(',') + "}", "{" + openings.join(',') + "}", r.from, r.to.addDays(1),
                       vouchers::unact_filter(c.option), "{" + ticked.join(',') + "}",
                       "{" + unticked.join(',') + "}", m.first_detail_sl_no, m.summary_after_details,
                       m.summary_bill == SummaryBill::sales_bill_else_zero ? 0 : 1});
        const std::vector<QVariantMap> earlier = db().rows(rows_sql);
        db().rollback();

        EXPECT_EQ(rows, earlier);
        for (const QVariantMap& row : rows) {
            unnumbered += row["vno"].isNull();
            cut += row["bill_no"].toString().startsWith("D\\'SOUZA");
        }
        std::set<long> without(c.accounts.begin(), c.accounts.end());
        for (const QVariantMap& a : summarised)
            without.erase(m.writes_act ? long(a["act"].toLongLong()) : c.accounts.front());
        EXPECT_EQ(filled.without_summary, without);
        summary_rows += int(rows.size());
    }
    EXPECT_GE(summary_rows, 40) << "the cases summarise vouchers";
    EXPECT_GT(unnumbered, 0) << "a voucher of no number is summarised";
    EXPECT_GT(cut, 0) << "a supplier's bill is cut";
}

// The connection keeps a statement it runs often, and the server plans a kept
// statement once for any values after its fifth run. The fills' statements
// read the period's rows with the period's days in view: planned for any
// period, every account's rows were read once per account by both of its
// indexes (12 s for every ledger of the generated year, from the sixth
// print of a session on).
TEST_F(BookSummaries, TheFillsArePlannedForTheirPeriodEveryTime)
{
    for (int run = 0; run < 8; ++run) {
        LedgerPrintRequest r;
        r.choice = run % 2 ? LedgerChoice::all_accounts : LedgerChoice::single_account;
        r.account = AccountEntry{"D'SOUZA DRUGS", souza_a};
        r.listed = ledger_print_accounts(db());
        r.from_text = "01/04/09";
        r.to_text = "31/03/10";
        const BookFill fill = fill_ledger_print(state, r);
        ASSERT_FALSE(fill.refusal || fill.busy) << fill.failure.toStdString();
        CashBookRequest c;
        c.account = AccountEntry{"CASH", cash};
        c.from_text = "01/05/09";
        c.to_text = "31/03/10";
        ASSERT_FALSE(fill_cash_book(state, c).busy);
    }
    const QVariantMap plans =
        db().rows("select coalesce(sum(generic_plans), 0) as generic, coalesce(sum(custom_plans), 0) as custom "
                  "from pg_prepared_statements where statement ilike '%insert into ledger_prt%from w%'")
            .at(0);
    EXPECT_GE(plans["custom"].toLongLong(), 16) << "the detail rows' statement is kept and run";
    EXPECT_EQ(plans["generic"].toLongLong(), 0);
}

// The ledger zoom's statement as it read the vouchers before it read the
// account's rows once (each voucher of the period looked up by its number
// in a second reading, its net over the voucher's rows of the period): the
// zoom's lines and its work table are exactly what it gave.
const char* const zoom_by_voucher_sql = R"sql(
with p as (
    select ?::integer as act, ?::date as d0, ?::date as d1, ?::integer as opt, ?::text as op_type,
           ?::boolean as by_type, ?::numeric as opening, nullif(?::text, '') as vt
),
op as (select p.opening as amount from p),
v as (
    select d.vno,
           max(d.vdate) filter (where d.shown) as vd,
           max(d.bill_no) filter (where d.shown) as bn,
           max(d.chqno) filter (where d.shown) as chn,
           max(d.v_type) filter (where d.shown) as vt,
           coalesce(max(d.narration) filter (where d.shown), '-') as vnar,
           max(d.rec_no) filter (where d.shown) as recno,
           max(d.pur_bill_no) filter (where d.shown) as p_bill,
           sum(d.dr - d.cr) as net
      from (select d.vno, d.vdate, d.bill_no, d.chqno, d.v_type, d.narration, d.rec_no, d.pur_bill_no,
                   case when d.recact = p.act then d.amount else 0 end as dr,
                   case when d.payact = p.act then d.amount else 0 end as cr,
                   d.vdate >= p.d0 and (p.d1 is null or d.vdate <= p.d1)
                   and (p.opt < 0 or d.unact = p.opt) and (p.vt is null or d.v_type = p.vt) as shown
              from daybok d, p
             where (d.recact = p.act or d.payact = p.act)
               and d.vdate >= p.d0 and (p.d1 is null or d.vdate <= p.d1)
               and d.vno in (select x.vno from daybok x, p
                              where (x.recact = p.act or x.payact = p.act)
                                and x.vdate >= p.d0 and (p.d1 is null or x.vdate <= p.d1))) d
     group by d.vno
    having bool_or(d.shown)
),
r as (
    select v.*,
           (select amount from op)
             + sum(v.net) over (order by case when (select by_type from p) then v.vt end, v.vd, v.vno) as run
      from v
),
ins as (
    insert into ledger_prt (vdate, v_type, vno, rec_amt, pay_amt, run_total, bill_no, chqno, narration)
    select p.d0::text, p.op_type, 0, case when op.amount > 0 then op.amount else 0 end,
           case when op.amount > 0 then 0 else op.amount end, 0, '-', '-', '-'
      from p, op
    union all
    select r.vd::text, r.vt, r.vno, case when r.net >= 0 then r.net else 0 end,
           case when r.net >= 0 then 0 else r.net end, r.run, coalesce(r.bn, '-'), coalesce(r.chn, '-'), '-'
      from r
    union all
    select '-', 'n', r.vno, 0, 0, 0, '-', '-', r.vnar
      from r where r.vnar <> '-'
)
select op.amount as opening, r.vno, r.vd, r.bn, r.chn, r.vt, r.vnar, r.recno, r.p_bill, r.net, r.run
  from op left join r on true
 order by case when (select by_type from p) then r.vt end, r.vd, r.vno
)sql";

struct ZoomCase {
    long account;
    vouchers::LedgerOption option;
    const char* from;
    const char* until;  // empty: no last day
    const char* v_type;
};

TEST_F(BookSummaries, TheZoomReadsEachVoucherAsWhenItLookedThemUpOneByOne)
{
    using vouchers::LedgerOption;
    // An unaccounted payment of 1,00,000 to the straddling supplier, and a
    // receipt of 0.75 with a narration, on the year's last day.
    post(db(), 15, "2010-03-31", "PV", souza_a, 1, "100000", {{"sl_no", 1}, {"unact", 1}});
    post(db(), 16, "2010-03-31", "RV", 1, 150, "0.75",
         {{"sl_no", 1}, {"rec_no", "78"}, {"narration", "D'SOUZA'S CHANGE"}});
    const ZoomCase cases[] = {
        {souza_a, LedgerOption::all, "2009-04-01", "2010-03-31", "ALL"},
        {souza_a, LedgerOption::accounted, "2009-05-01", "2010-03-31", "ALL"},
        {souza_a, LedgerOption::unaccounted, "2009-05-01", "2010-03-31", "PV"},
        {souza_a, LedgerOption::all, "2009-04-01", "2009-04-30", "PR"},
        {souza_b, LedgerOption::accounted, "2009-04-01", "2010-03-31", "ALL"},
        {souza_b, LedgerOption::all, "2010-03-31", "2010-03-31", "ALL"},
        {cash, LedgerOption::all, "2009-04-01", "2010-03-31", "ALL"},
        {cash, LedgerOption::accounted, "2009-05-01", "", "ALL"},
        {cash, LedgerOption::all, "2009-04-01", "2010-03-31", "RV"},
        {2, LedgerOption::all, "2009-04-01", "2010-03-31", "ALL"},
        {16, LedgerOption::accounted, "2009-05-01", "2010-03-31", "ALL"},
        {20, LedgerOption::all, "2009-04-01", "", "PR"},
        {customer, LedgerOption::all, "2009-04-01", "2010-03-31", "ALL"},
        {supplier, LedgerOption::accounted, "2009-04-01", "2009-04-01", "ALL"},
    };
    int lines = 0;
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.account) + " " + c.from + " " + c.until + " " + c.v_type + " " +
                     std::to_string(int(c.option)));
        const QDate from = QDate::fromString(c.from, Qt::ISODate);
        vouchers::LedgerRequest r =
            zoom_request(c.account, c.option, from, QDate::fromString(c.until, Qt::ISODate), c.v_type);
        if (!r.until.isValid())
            r.totals_date = state.fin_yr_end;
        const vouchers::LedgerView v = show_zoom(state, r);
        ASSERT_TRUE(v.ok);
        const QString table_sql =
            "select vdate, v_type, vno, rec_amt, pay_amt, run_total, bill_no, chqno, narration from ledger_prt "
            "order by vno, v_type, vdate";
        const std::vector<QVariantMap> table = db().rows(table_sql);

        const Money opening = vouchers::opening_balance(db(), c.account, from, c.option);
        std::vector<QVariantMap> earlier, earlier_table;
        db().begin();
        recreate_work_table(db(), "ledger_prt", LedgerPrtLayout::screen);
        earlier = db().rows(zoom_by_voucher_sql,
                            {qlonglong(c.account), from,
                             r.until.isValid() ? QVariant(r.until) : QVariant(QMetaType(QMetaType::QDate)),
                             vouchers::unact_filter(c.option), r.table_opening, r.by_type, opening.to_variant(),
                             r.v_type});
        earlier_table = db().rows(table_sql);
        db().rollback();
        EXPECT_EQ(table, earlier_table);

        // The screen's lines are the earlier statement's vouchers, in its
        // order, with its amounts, balances and bill numbers.
        ASSERT_GE(earlier.size(), 1u);
        std::vector<QStringList> expected;
        for (const QVariantMap& e : earlier) {
            if (e["vno"].isNull())
                continue;
            const Money net = Money::from_variant(e["net"]);
            const QString type = e["vt"].toString();
            expected.push_back({e["vd"].toDate().toString("dd/MM/yy"), type,
                                net > Money{} ? net.fmt2() : QString(), net > Money{} ? QString() : (-net).fmt2(),
                                Money::from_variant(e["run"]).fmt2(),
                                type == "RV"   ? e["recno"].toString()
                                : type == "PR" ? e["p_bill"].toString()
                                               : e["bn"].toString(),
                                e["chn"].toString(), e["vno"].toString(), e["vnar"].toString()});
        }
        std::vector<QStringList> shown;
        for (const vouchers::LedgerLine& l : v.lines)
            if (l.kind == vouchers::LedgerLineKind::voucher)
                shown.push_back(l.cells.mid(0, 9));
        EXPECT_EQ(shown, expected);
        lines += int(shown.size());
    }
    EXPECT_GE(lines, 30) << "the cases list vouchers";
}

struct KeptCase {
    const char* name;
    std::vector<bool> ticked;  // empty: the boxes as they open
    LedgerOption option;
    long single_account;  // 0: every account
    // Per account: its rows in the work table, or -1 when it is left out.
    std::map<long, int> rows;
};

// An account is left out of ledger printing when it opens at 0 and its rows
// of the period move nothing: a payment of 0 (which the payment posts) and a
// journal that debits and credits the account alike, once summarised, move
// nothing; the journal's two rows shown one by one move it both ways. An
// account that opens, with no row of the period, keeps a row holding only
// the account for each kind of row asked for.
TEST_F(BookSummaries, AnAccountIsLeftOutOnlyWhenItOpensAtZeroAndItsRowsMoveNothing)
{
    using vouchers::Category;
    constexpr long nil_payee = 170, contra_party = 171, capital = 28;
    db().run_sql("insert into ledger_acts (code, name, type, city) values (170, 'NIL''S PAYEE', 23, 0)");
    db().run_sql("insert into ledger_acts (code, name, type, city) values (171, 'D''SOUZA DRUGS', 24, 0)");
    auto line = [](const vouchers::VoucherMember& m, long account, long second, bool credited, const char* amount,
                   QDate day) {
        vouchers::VoucherLine l;
        l.vdate = day;
        l.account = account;
        l.cash = second;
        l.account_credited = credited;
        l.category = Category::on_account;
        l.bill_text = m.categories.value(int(Category::on_account));
        l.amount = rs(amount);
        return l;
    };
    ASSERT_EQ(vouchers::add_voucher_line(db(), vouchers::payment_member(), 0, 1,
                                         line(vouchers::payment_member(), nil_payee, cash, false, "0",
                                              QDate(2009, 8, 1)))
                  .result,
              vouchers::AddResult::added);
    const vouchers::AddOutcome first = vouchers::add_voucher_line(
        db(), vouchers::journal_member(), 0, 1,
        line(vouchers::journal_member(), contra_party, 33, false, "100000", QDate(2009, 8, 2)));
    ASSERT_EQ(first.result, vouchers::AddResult::added);
    ASSERT_EQ(vouchers::add_voucher_line(db(), vouchers::journal_member(), first.vno, 2,
                                         line(vouchers::journal_member(), contra_party, 33, true, "100000",
                                              QDate(2009, 8, 2)))
                  .result,
              vouchers::AddResult::added);

    const std::vector<bool> every(9, true), none(9, false);
    const std::vector<bool> payments_and_journals_summarised{true, false, false, true, false,
                                                             false, false, false, false};
    const KeptCase cases[] = {
        {"the boxes as they open", {}, LedgerOption::accounted, 0,
         {{nil_payee, -1}, {contra_party, 3}, {capital, 2}}},
        {"every box ticked", every, LedgerOption::all, 0, {{nil_payee, -1}, {contra_party, 2}, {capital, 1}}},
        {"every type summarised", none, LedgerOption::accounted, 0,
         {{nil_payee, -1}, {contra_party, -1}, {capital, 1}}},
        {"payments and journals summarised", payments_and_journals_summarised, LedgerOption::accounted, 0,
         {{nil_payee, -1}, {contra_party, -1}, {capital, 2}}},
        {"unaccounted: the capital opens at 0", {}, LedgerOption::unaccounted, 0,
         {{nil_payee, -1}, {contra_party, -1}, {capital, -1}}},
        {"the payment of 0 alone", {}, LedgerOption::accounted, nil_payee, {{nil_payee, -1}}},
        {"the capital alone, every type summarised", none, LedgerOption::accounted, capital, {{capital, 0}}},
    };
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.name);
        LedgerPrintRequest r;
        r.from_text = "01/04/09";
        r.to_text = "31/03/10";
        r.option = c.option;
        r.ticked = c.ticked;
        if (c.single_account) {
            r.choice = LedgerChoice::single_account;
            r.account = AccountEntry{"ONE", c.single_account};
        } else {
            r.choice = LedgerChoice::all_accounts;
            r.listed = ledger_print_accounts(db());
        }
        const BookFill fill = fill_ledger_print(state, r);
        ASSERT_FALSE(fill.refusal || fill.busy) << fill.failure.toStdString();
        for (const auto& [account, rows] : c.rows) {
            const bool kept =
                db().scalar("select count(*) from ledger_op where act = ?", {qlonglong(account)}).toInt() == 1;
            const int written =
                db().scalar("select count(*) from ledger_prt where act = ?", {qlonglong(account)}).toInt();
            EXPECT_EQ(kept ? written : -1, rows) << "account " << account;
            EXPECT_TRUE(kept || written == 0) << "account " << account;
        }
        EXPECT_EQ(db().scalar("select count(*) from ledger_prt where act not in (select act from ledger_op)")
                      .toLongLong(),
                  0);
    }
}

}  // namespace
}  // namespace tarvo::account_reports
