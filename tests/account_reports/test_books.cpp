// The books on the fixture's year: the trial balance's work table, the
// cash book's two tables, ledger printing's tables and pruning, the ledger
// zoom's lines, and every workstation's own work tables.
#include "account_reports/ledger_table.h"
#include "account_reports/ledger_zoom.h"
#include "account_reports/trial_balance.h"
#include "books_fixture.h"
#include "report/document.h"
#include "report_test_support.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <map>

namespace tarvo::account_reports {
namespace {

using namespace tarvo::account_reports::test;
using tarvo::test::CatchPreviews;
using tarvo::test::PrintToFiles;

// Fills and prints the trial balance, cash book, ledgers and ledger zoom on the fixture's year and
// compares work tables, template formulas and printed text with figures worked out from its rows.
// A print reads the work tables its fill left behind, so it has to come before another fill on the
// same connection replaces the rows. The helpers build the requests that several tests share and
// turn a query's accounts into one comparable text. Two tests open a second connection, one as
// another workstation and one to hold a lock.
class Books : public BooksTest {
protected:
    void SetUp() override
    {
        BooksTest::SetUp();
        state.app_path = tarvo::test::source_dir();
    }

    TrialFill trial(const char* from, const char* to, TrialSelection s = TrialSelection::relevant,
                    SharedState* on = nullptr)
    {
        TrialBalanceRequest r;
        r.from_text = from;
        r.to_text = to;
        r.selection = s;
        return fill_trial_balance(on ? *on : state, r);
    }

    // A year's ledger of ASHA DRUGS alone or of the group's accounts.
    static LedgerPrintRequest year_ledger(LedgerChoice choice, const AccountEntry& group, bool per_page, Display d)
    {
        // Both the account and the group are filled in; the choice decides which of them the fill
        // goes by, so one request serves both kinds.
        LedgerPrintRequest l;
        l.choice = choice;
        l.account = AccountEntry{"ASHA DRUGS", supplier};
        l.group = group;
        l.one_per_page = per_page;
        l.from_text = "01/04/09";
        l.to_text = "31/03/10";
        l.display = d;
        return l;
    }

    QString codes(const QString& sql)
    {
        // The inner query must name its column code. Accounts come out in number order, 2 before
        // 12, and a query without rows gives an empty text, since string_agg is then null.
        return db()
            .scalar("select string_agg(code::text, ',' order by code) from (" + sql + ") x")
            .toString();
    }
};

TEST_F(Books, TrialBalanceBalancesAndOpensAtTheBalanceBeforeFrom)
{
    ASSERT_FALSE(trial("01/04/09", "31/03/10").busy);
    // The sum of every row the fixture posts: 1369.40 of purchase and returns, 1000 and 400 of
    // sales, 26 of cash returns, then 600, 1000, 350, 2000 and the unaccounted 104.
    EXPECT_EQ(rs(db().scalar("select sum(debit) from trial_bal").toString().toUtf8()), rs("6849.40"));
    EXPECT_EQ(rs(db().scalar("select sum(credit) from trial_bal").toString().toUtf8()), rs("6849.40"));
    // The supplier is absent because it closes on the credit side, at -110.60, while the customer
    // closes at 1000 - 600 + 104 = 504.
    EXPECT_EQ(codes("select code from trial_bal where op_bal + debit - credit > 0"),
              "1,16,17,20,21,33,120,150");
    EXPECT_EQ(db().scalar("select type from trial_bal where code = 150").toInt(), 24) << "own group";

    const TrialFill may = trial("01/05/09", "31/05/09");
    ASSERT_FALSE(may.refusal);
    // Cash opens May at 10000 + 400 of cash bills - 26 of returns = 10374, then takes in receipt 5
    // and pays the rent of journal 7.
    const auto one = db().rows("select op_bal, debit, credit from trial_bal where code = 1");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(Money::from_variant(one[0]["op_bal"]), rs("10374"));
    EXPECT_EQ(Money::from_variant(one[0]["debit"]), rs("600"));
    EXPECT_EQ(Money::from_variant(one[0]["credit"]), rs("300"));
    EXPECT_EQ(Money::from_variant(db().scalar("select sum(debit) from trial_bal")), rs("1950"));
    EXPECT_EQ(may.title,
              "Trial Balance For The Period 01/05/09 - 31/05/09, For  ALL Accounts With Transactions In The "
              "Specified Period.");
    EXPECT_EQ(may.run.base_name, "trialbal");
    EXPECT_EQ(may.run.zoom, 114);

    TrialBalanceRequest parent;
    parent.from_text = "01/04/09";
    parent.to_text = "31/03/10";
    parent.format = TrialFormat::parent_groupwise;
    fill_trial_balance(state, parent);
    EXPECT_EQ(db().scalar("select type from trial_bal where code = 20").toInt(), 19) << "parent group";

    // The dates are checked before anything is built.
    EXPECT_EQ(trial("31/03/09", "31/03/10").refusal->text, outside_year_text);
    // An unreadable To is refused with the name of its field, tex2, so that the caller can put the
    // focus there.
    EXPECT_EQ(trial("01/04/09", "3x/03/10").refusal->focus, "tex2");
}

// A busy shop's cash account takes in more than a crore a year: the
// figures of a year must fit the trial balance's columns.
TEST_F(Books, TrialBalanceHoldsAYearsTurnoverAboveTenCrore)
{
    const auto cash_debit = [this] {
        return Money::from_variant(db().scalar("select debit from trial_bal where code = 1"));
    };
    ASSERT_FALSE(trial("01/04/09", "31/03/10").busy);
    const Money before = cash_debit();
    // Each amount stays just below ten crore and only their sum passes it: with the 1000 cash took
    // in before, its debits reach 200000999.98. So it is the work table's column that has to hold
    // more than any single row does.
    db().run_sql("insert into daybok (vno, v_type, vdate, recact, payact, amount) values "
                 "(90001, 'RV', '2009-06-01', 1, 2, 99999999.99), (90002, 'RV', '2009-07-01', 1, 2, 99999999.99)");
    ASSERT_FALSE(trial("01/04/09", "31/03/10").busy);
    EXPECT_EQ(cash_debit(), before + rs("199999999.98"));
}

TEST_F(Books, TwoWorkstationsFillAndPrintTheirOwnTrialBalanceInterleaved)
{
    CatchPreviews previews;
    tarvo::test::TestDataFile* f = &file;
    // A second workstation on the same data file: it has its own connection, with msg, the year
    // and app_path copied from the first.
    SharedState other;
    other.conn = f->open_another();
    other.msg = state.msg;
    other.fin_yr_start = state.fin_yr_start;
    other.fin_yr_end = state.fin_yr_end;
    other.app_path = state.app_path;

    // Both fills come before both prints. If the workstations shared one table, April's print
    // would show May's figures: cash debits are 400.00 in April and 600.00 in May.
    const TrialFill april = trial("01/04/09", "30/04/09");
    const TrialFill may = trial("01/05/09", "31/05/09", TrialSelection::relevant, &other);
    ASSERT_FALSE(april.busy);
    ASSERT_FALSE(may.busy);
    const ReportResult a = run_report(state, april.run);
    const ReportResult b = run_report(other, may.run);
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    ASSERT_TRUE(b.ok) << b.error.toStdString();
    EXPECT_TRUE(a.document->plain_text().contains("400.00"));
    EXPECT_FALSE(a.document->plain_text().contains("600.00"));
    EXPECT_TRUE(b.document->plain_text().contains("600.00"));
    EXPECT_NEAR(previews.requests().back().page_mm.width(), 253.7, 0.5);
}

TEST_F(Books, CashBookCarriesEachDaysBalanceForward)
{
    CashBookRequest r;
    r.account = AccountEntry{"CASH", cash};
    r.from_text = "01/04/09";
    r.to_text = "30/06/09";
    const BookFill fill = fill_cash_book(state, r);
    ASSERT_FALSE(fill.refusal);
    ASSERT_FALSE(fill.busy);
    EXPECT_EQ(fill.opening, rs("10000"));
    EXPECT_FALSE(fill.no_summary);
    const auto days = db().rows(
        "select vdate, day_tot_dr, day_tot_cr, bal_cf from daybok_prt where v_type = 'DT' order by sl_no");
    // Date, debits, credits and balance carried forward. The debit total includes the balance
    // brought in, so 20/04 has 10400 against 26 and leaves 10374, which with the receipt of 600
    // makes the 10974 of 01/05. The first day has a row for the opening alone; the later days
    // listed are those on which cash moved.
    const char* expected[][4] = {
        {"2009-04-01", "10000", "0", "10000"},   {"2009-04-15", "10400", "0", "10400"},
        {"2009-04-20", "10400", "26", "10374"},  {"2009-05-01", "10974", "0", "10974"},
        {"2009-05-31", "10974", "300", "10674"}, {"2009-06-10", "10674", "2000", "8674"}};
    ASSERT_EQ(days.size(), std::size(expected));
    for (size_t i = 0; i < days.size(); ++i) {
        EXPECT_EQ(days[i]["vdate"].toDate().toString("yyyy-MM-dd"), expected[i][0]);
        EXPECT_EQ(Money::from_variant(days[i]["day_tot_dr"]), rs(expected[i][1])) << i;
        EXPECT_EQ(Money::from_variant(days[i]["day_tot_cr"]), rs(expected[i][2])) << i;
        EXPECT_EQ(Money::from_variant(days[i]["bal_cf"]), rs(expected[i][3])) << i;
    }
    // The cash sales are one summary row carrying the first bill number.
    const auto sales =
        db().rows("select rec_amt, bill_no, is_sum, run_total from ledger_prt where v_type = 'SR'");
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales[0]["bill_no"].toString(), "101");
    EXPECT_EQ(sales[0]["is_sum"].toInt(), 1);
    // 250 + 10 + 80 + 10 + 50, the five credited accounts of voucher 3.
    EXPECT_EQ(Money::from_variant(sales[0]["rec_amt"]), rs("400"));
    // Detail rows first (the journal's narration takes a number), then the summaries.
    EXPECT_EQ(codes("select sl_no as code from ledger_prt where is_sum = 0 and v_type <> 'OP'"), "3,4,6");
    EXPECT_EQ(db().scalar("select narration from ledger_prt where v_type = 'JV'").toString(), "RENT FOR MAY");
    // The closing DT row has a running total of zero; the balance, 8674, stands on the last row
    // before it.
    EXPECT_EQ(
        Money::from_variant(db().scalar("select run_total from daybok_prt order by sl_no desc limit 1")),
        rs("0"));
    EXPECT_EQ(Money::from_variant(db().scalar(
                  "select run_total from daybok_prt where v_type <> 'DT' order by sl_no desc limit 1")),
              rs("8674"));
    // The state keeps the day after To, 30/06/09, so this end date is exclusive.
    EXPECT_EQ(state.rpt_date_to, "2009,07,01");

    ASSERT_GE(fill.run.formulas.size(), 2u);
    // The opening is passed as opbal_dr because it is a debit; a credit opening goes as opbal_cr,
    // as the next test shows.
    EXPECT_EQ(fill.run.formulas[1], (std::pair<QString, QString>{"opbal_dr", "10000"}));
    CatchPreviews previews;
    const ReportResult printed = print_book(state, fill);
    ASSERT_TRUE(printed.ok) << printed.error.toStdString();
    ASSERT_EQ(previews.requests().size(), 1u);
    EXPECT_EQ(previews.requests()[0].zoom, 109);
    EXPECT_TRUE(printed.document->plain_text().contains("8674.00"));
}

TEST_F(Books, CashBookOfACreditOpeningAndItsRefusals)
{
    db().run_sql("update ledger_acts set opbal = -500 where code = 120");
    CashBookRequest r;
    // No account is chosen yet, and the valid dates do not save the request from being refused.
    r.from_text = "01/04/09";
    r.to_text = "04/04/09";
    EXPECT_EQ(fill_cash_book(state, r).refusal->text, "INVALID SELECTION");
    r.account = AccountEntry{"STATE BANK", bank};
    r.to_text = "4/4";
    EXPECT_EQ(fill_cash_book(state, r).refusal->focus, "tex2");
    r.to_text = "04/04/09";
    r.ticked = std::vector<bool>(8, false);
    const BookFill fill = fill_cash_book(state, r);
    EXPECT_TRUE(fill.no_summary);
    // A credit opening of 500 takes three forms: 500 under opbal_cr for the template, -500 as
    // pay_amt in ledger_prt, and 500 with a running total of -500 in daybok_prt.
    EXPECT_EQ(fill.run.formulas[1], (std::pair<QString, QString>{"opbal_cr", "500"}));
    EXPECT_EQ(Money::from_variant(db().scalar("select pay_amt from ledger_prt where v_type = 'OP'")),
              rs("-500"));
    const auto op = db().rows("select pay_amt, run_total from daybok_prt where v_type = 'OP'");
    EXPECT_EQ(Money::from_variant(op[0]["pay_amt"]), rs("500"));
    EXPECT_EQ(Money::from_variant(op[0]["run_total"]), rs("-500"));
    // The credit opening counts among the first day's credits, as a debit opening does among its
    // debits.
    EXPECT_EQ(Money::from_variant(db().scalar("select day_tot_cr from daybok_prt where v_type = 'DT'")),
              rs("500"));

    // A name with a quote stays a name in the heading.
    r.account = AccountEntry{"ST. JOHN'S BANK", bank};
    CatchPreviews previews;
    const ReportResult printed = print_book(state, fill_cash_book(state, r));
    ASSERT_TRUE(printed.ok) << printed.error.toStdString();
    EXPECT_TRUE(
        printed.document->plain_text().contains("Daybook Of ST. JOHN'S BANK From 01/04/09 To 04/04/09"));
}

TEST_F(Books, WorkTableThatCannotBeMadeStopsTheBookWithNothingPrinted)
{
    Db other = file.open_another();
    other.begin();
    // An access exclusive lock keeps even plain reads of daybok waiting, so the fill cannot gather
    // its rows.
    other.run_sql("lock table daybok in access exclusive mode");
    // The limit is in milliseconds. Without one the fill would wait for a lock that this same
    // thread gives back only after the fill returns, and the test would hang.
    db().run_sql("set lock_timeout = 200");
    CashBookRequest r;
    r.account = AccountEntry{"CASH", cash};
    r.from_text = "01/04/09";
    r.to_text = "30/06/09";
    const BookFill fill = fill_cash_book(state, r);
    other.rollback();
    EXPECT_TRUE(fill.busy);
    EXPECT_TRUE(fill.run.base_name.isEmpty()) << "nothing to print";
}

TEST_F(Books, LedgerPrintingOfAllAccountsButOneAndOfOneAccount)
{
    LedgerPrintRequest r;
    r.choice = LedgerChoice::all_accounts;
    r.from_text = "01/04/09";
    r.to_text = "31/03/10";
    // Takes every account offered for ledger printing except the supplier, to show that an account
    // not listed is not built.
    for (const AccountEntry& a : ledger_print_accounts(db()))
        if (a.code != supplier)
            r.listed.push_back(a);
    // Account 100 stands in the list twice, yet it must leave neither an opening nor a row in the
    // tables checked below.
    ASSERT_EQ(
        std::count_if(r.listed.begin(), r.listed.end(), [](const AccountEntry& a) { return a.code == 100; }),
        2);
    const BookFill all = fill_ledger_print(state, r);
    ASSERT_FALSE(all.busy);
    // Cash 1 and the bank 120 moved but get no ledger here, and 160 is missing because it was not
    // listed.
    EXPECT_EQ(codes("select act as code from ledger_op"), "2,3,4,12,13,16,17,20,21,23,28,33,47,150");
    EXPECT_EQ(db().scalar("select count(*) from ledger_prt where act = 100").toInt(), 0) << "pruned";
    EXPECT_EQ(all.run.base_name, "ledger_prt_standard_grp_cont");
    EXPECT_EQ(all.run.formulas.back(), (std::pair<QString, QString>{"to_dt", "Date(2010,03,31)"}));
    // 28 moved nothing but opened: its two rows hold only the account.
    EXPECT_EQ(db().scalar("select count(*) from ledger_prt where act = 28 and vno = 0").toInt(), 2);

    r.choice = LedgerChoice::single_account;
    r.account = AccountEntry{"ASHA DRUGS", supplier};
    const BookFill one = fill_ledger_print(state, r);
    EXPECT_FALSE(one.no_summary);
    const auto rows = db().rows(
        "select v_type, sl_no, rec_amt, pay_amt, bill_no, is_sum, run_total from ledger_prt order by sl_no");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["v_type"].toString(), "PV");
    EXPECT_EQ(rows[0]["sl_no"].toInt(), 1);
    EXPECT_EQ(Money::from_variant(rows[0]["rec_amt"]), rs("1000"));
    EXPECT_EQ(rows[1]["v_type"].toString(), "JV");
    EXPECT_EQ(rows[1]["sl_no"].toInt(), 2);
    EXPECT_EQ(rows[2]["is_sum"].toInt(), 1);
    // The purchase's five rows and its two returns net to one line: 1000 + 40 + 200 + 25 - 0.40 =
    // 1264.60, less 104.
    EXPECT_EQ(Money::from_variant(rows[2]["pay_amt"]), rs("1160.60"));
    EXPECT_EQ(rows[2]["bill_no"].toString(), "P-9");
    // Counted from the opening of 0 and not from the 1050 of the two detail rows, which would give
    // -110.60.
    EXPECT_EQ(Money::from_variant(rows[2]["run_total"]), rs("-1160.60")) << "summaries run from the opening";
    EXPECT_EQ(one.run.base_name, "ledger_prt_standard");
    EXPECT_EQ(one.run.formulas.back(), (std::pair<QString, QString>{"opbal_0", "0.00"}));

    CatchPreviews previews;
    const ReportResult printed = print_book(state, one);
    ASSERT_TRUE(printed.ok) << printed.error.toStdString();
    EXPECT_TRUE(printed.document->plain_text().contains("1160.60"));
    // The single-account fill replaced the rows in ledger_prt, so the work tables are built again
    // for all accounts before the earlier result is printed; r still holds the list.
    fill_ledger_print(state, [&] {
        LedgerPrintRequest a = r;
        a.choice = LedgerChoice::all_accounts;
        return a;
    }());
    const ReportResult group = print_book(state, all);
    ASSERT_TRUE(group.ok) << group.error.toStdString();
    EXPECT_TRUE(group.document->plain_text().contains("CAPITAL ACCOUNT"));
}

// A ledger is read in the order its rows were written, day by day, and
// its running balance is the opening and every row before: each printed
// balance, in its printed order, is what the rows give in theirs, and the
// account's closing balance follows them. A template sorted otherwise (the
// newest day first) prints other balances and fails here.
TEST_F(Books, TheLedgerPrintsItsRowsInOrderWithTheirRunningBalance)
{
    // A debit is written with Dr, a credit without its minus and with Cr, so -1160.60 becomes
    // 1160.60 Cr. Zero counts as a debit.
    const auto dr_cr = [](const Money& m) {
        return (m < Money{} ? -m : m).fmt2() + (m < Money{} ? " Cr" : " Dr");
    };
    // The whole line must be an amount with its side, so plain amounts from the other columns are
    // not picked up.
    static const QRegularExpression balance(R"(^[0-9]+\.[0-9]{2} (Dr|Cr)$)");
    for (const Display d : {Display::draft_preview, Display::screen})
        for (const LedgerChoice choice : {LedgerChoice::single_account, LedgerChoice::single_group})
            for (const bool per_page : {false, true}) {
                // A single account is tried without the page option only, which leaves three
                // layouts for each display, six in all.
                if (choice == LedgerChoice::single_account && per_page)
                    continue;
                const BookFill fill = fill_ledger_print(
                    state, year_ledger(choice, AccountEntry{"Sundry Creditors", 23}, per_page, d));
                SCOPED_TRACE(template_relative_path(fill.run).toStdString());
                // The balances the rows give, account by account, each
                // account's closing after its rows.
                QStringList expected;
                std::map<QString, QString> formulas(fill.run.formulas.begin(), fill.run.formulas.end());
                // The single ledger's opening comes from the template's formulas, a group's from
                // ledger_op, looked up for each account.
                const Money single_opening = Money::from_text(formulas["opbal_dr"]) -
                                             Money::from_text(formulas["opbal_cr"]);
                const QString opening_sql = choice == LedgerChoice::single_account
                                                ? QString("null::numeric")
                                                : QString("(select o.opbal from ledger_op o where o.act = p.act)");
                // No account has begun yet, so the first close adds nothing. In a single ledger
                // each row counts as account 0, which makes the whole ledger one run.
                long last_act = -1;
                Money running;
                const auto close = [&] {
                    if (last_act >= 0)
                        expected << dr_cr(running);
                };
                // Group ledgers sort by account as a number, since text would put 150 before 20;
                // within an account the day and then sl_no decide. Summaries are numbered after
                // the detail rows, so sl_no alone would not follow the days.
                for (const QVariantMap& r :
                     db().rows("select p.act::text as act, p.rec_amt, p.pay_amt, p.vno, " + opening_sql +
                               " as opening from ledger_prt p order by " +
                               (choice == LedgerChoice::single_account ? "" : "p.act::integer, ") +
                               "p.vdate, p.sl_no")) {
                    const long act = choice == LedgerChoice::single_account ? 0 : r["act"].toString().toLong();
                    if (act != last_act) {
                        close();
                        last_act = act;
                        running = choice == LedgerChoice::single_account ? single_opening
                                                                         : Money::from_variant(r["opening"]);
                    }
                    const Money rec = Money::from_variant(r["rec_amt"]), pay = Money::from_variant(r["pay_amt"]);
                    running = running + rec - pay;
                    // Rows with voucher 0 and no amounts only hold the account's place, so they
                    // print no balance, yet they open the account and lead to its closing line.
                    if (r["vno"].toInt() != 0 || !rec.is_zero() || !pay.is_zero())
                        expected << dr_cr(running);
                }
                close();
                // For 160 the rows give 1160.60 Cr, 160.60 Cr and 110.60 Cr, and the closing
                // repeats 110.60 Cr: four balances. The check also keeps two empty lists from
                // passing as equal.
                ASSERT_GT(expected.size(), 3);

                CatchPreviews previews;
                const ReportResult printed = print_book(state, fill);
                ASSERT_TRUE(printed.ok) << printed.error.toStdString();
                QStringList balances;
                for (const QString& line : printed.document->plain_text().split('\n'))
                    if (balance.match(line.trimmed()).hasMatch())
                        balances << line.trimmed();
                EXPECT_EQ(balances, expected);
            }
}

TEST_F(Books, LedgerPrintingRefusesBeforeBuildingAnything)
{
    LedgerPrintRequest r;
    r.from_text = "01/04/09";
    // One day past the year's end, yet the missing group is reported first; the date is refused
    // only once a group is chosen.
    r.to_text = "01/04/10";
    r.choice = LedgerChoice::single_group;
    EXPECT_EQ(fill_ledger_print(state, r).refusal->text, "INVALID SELECTION.");
    r.group = AccountEntry{"Capital Account", 12};
    EXPECT_EQ(fill_ledger_print(state, r).refusal->text, outside_year_text);
    r.to_text = "31/03/10";
    r.group = AccountEntry{"Branch / Divisions", 45};
    EXPECT_EQ(fill_ledger_print(state, r).refusal->text, no_group_accounts_text);
    r.group = AccountEntry{"Sundry Creditors", 23};
    r.one_per_page = true;
    r.display = Display::screen;
    const BookFill group = fill_ledger_print(state, r);
    EXPECT_EQ(template_relative_path(group.run), "acc_rpts/ledger_prt_standard_grp_s.rpt");
    EXPECT_EQ(codes("select act as code from ledger_op"), "160");
}

// A journal with a row dated the day before the period and rows of its
// first day, and one with rows of the period's last day and of the day
// after it: the zoom counts a voucher's rows of the period only (the
// opening holds those before it), so for every account and period its
// closing is the trial balance's.
TEST_F(Books, TheZoomClosesAtTheTrialBalanceForVouchersStraddlingThePeriod)
{
    // For a period from 01/10/09 this row belongs to the opening. Counting it again as movement
    // would put cash out by 1234.56 against the trial balance.
    post(db(), 10, "2009-09-30", "JV", 33, 1, "1234.56", {{"sl_no", 1}, {"narration", "D'SOUZA'S RENT"}});
    post(db(), 10, "2009-10-01", "JV", 1, 120, "2000", {{"sl_no", 2}});
    post(db(), 10, "2009-10-01", "JV", 160, 1, "100000.75", {{"sl_no", 3}});
    post(db(), 11, "2009-12-31", "JV", 120, 1, "500.25", {{"sl_no", 1}});
    post(db(), 11, "2010-01-01", "JV", 1, 28, "12000000", {{"sl_no", 2}});
    db().run_sql("update sequences set vno = 12");
    const std::vector<std::pair<const char*, const char*>> periods = {
        {"01/10/09", "31/03/10"}, {"01/10/09", "31/12/09"}, {"01/04/09", "30/09/09"}, {"01/01/10", "31/03/10"}};
    int compared = 0;
    for (const auto& [from, to] : periods) {
        SCOPED_TRACE(std::string(from) + " - " + to);
        ASSERT_FALSE(trial(from, to, TrialSelection::all_accounts).busy);
        // Qt reads a two-digit year as 19yy, so 09 becomes 1909 and needs a hundred years added.
        const QDate d0 = QDate::fromString(from, "dd/MM/yy").addYears(100);
        const QDate d1 = QDate::fromString(to, "dd/MM/yy").addYears(100);
        std::map<long, Money> closing;
        for (const QVariantMap& r : db().rows("select code, op_bal + debit - credit as closing from trial_bal"))
            closing[long(r["code"].toLongLong())] = Money::from_variant(r["closing"]);
        ASSERT_FALSE(closing.empty());
        for (const auto& [account, balance] : closing) {
            const vouchers::LedgerView v =
                show_zoom(state, zoom_request(account, LedgerOption::all, d0, d1, "ALL"));
            ASSERT_TRUE(v.ok);
            EXPECT_EQ(v.closing, balance) << "account " << account;
            ++compared;
        }
    }
    // Four periods with five accounts each on average; an almost empty trial balance would
    // otherwise pass after very few comparisons.
    EXPECT_GE(compared, 20);
}

TEST_F(Books, LedgerZoomNetsEachVoucherAndShowsTheClosingBalance)
{
    using vouchers::LedgerView;
    const LedgerView v = show_zoom(
        state, zoom_request(supplier, LedgerOption::accounted, state.fin_yr_start, state.fin_yr_end, "ALL"));
    ASSERT_TRUE(v.ok);
    ASSERT_EQ(v.lines.size(), 6u);  // opening, three vouchers, blank, totals
    // Skips the first cell and takes the next seven: type, debit, credit, balance, bill, cheque
    // and voucher number.
    auto cells = [&](size_t i) { return v.lines[i].cells.mid(1, 7); };
    EXPECT_EQ(cells(1), (QStringList{"PR", "", "1160.60", "-1160.60", "P-9", "-", "1"}));
    // The balance runs on from line to line: -1160.60 plus the payment of 1000 is -160.60, and the
    // journal's 50 makes it -110.60.
    EXPECT_EQ(cells(2), (QStringList{"PV", "1000.00", "", "-160.60", "-", "C-1", "6"}));
    EXPECT_EQ(cells(3).mid(0, 3), (QStringList{"JV", "50.00", ""}));
    EXPECT_EQ(cells(5).mid(0, 4), (QStringList{"Totals", "1050.00", "1160.60", "-110.60"}));
    // A credit closing is padded with zeros to ten places before the point, a debit is not, and
    // zero shows no side.
    EXPECT_EQ(zoom_closing_text(v.closing), "0000000110.60  Cr.");

    const LedgerView all = show_zoom(
        state, zoom_request(customer, LedgerOption::all, state.fin_yr_start, state.fin_yr_end, "ALL"));
    // 1000 - 600 + 104. The 104 is the unaccounted voucher 9, which the accounted option below
    // leaves out, giving 400.
    EXPECT_EQ(zoom_closing_text(all.closing), "504.00  Dr.");
    const LedgerView accounted = show_zoom(
        state, zoom_request(customer, LedgerOption::accounted, state.fin_yr_start, state.fin_yr_end, "ALL"));
    EXPECT_EQ(zoom_closing_text(accounted.closing), "400.00  Dr.");
    EXPECT_EQ(accounted.lines[2].cells[vouchers::lcol_bill], "77")
        << "a receipt shows its receipt-book number";

    // The type is passed with a trailing blank, three characters wide like ALL.
    const LedgerView receipts = show_zoom(
        state, zoom_request(customer, LedgerOption::all, state.fin_yr_start, state.fin_yr_end, "RV "));
    EXPECT_EQ(receipts.vouchers, 1);
    EXPECT_EQ(db().scalar("select count(*) from ledger_prt where v_type = 'RV'").toInt(), 1);
    EXPECT_EQ(zoom_closing_text(Money{}), "0.00");
    EXPECT_EQ(zoom_closing_text(rs("1500")), "1500.00  Dr.");
    EXPECT_EQ(zoom_closing_text(rs("-1500")), "0000001500.00  Cr.");

    EXPECT_EQ(zoom_opening(db(), "DN", 1), ZoomOpening::stock_document);
    EXPECT_EQ(zoom_opening(db(), "RV", 5), ZoomOpening::voucher);
    EXPECT_EQ(zoom_opening(db(), "SR", 2), ZoomOpening::nothing);
}

TEST_F(Books, EveryLayoutOfTheBooksPrints)
{
    PrintToFiles printers;
    CatchPreviews previews;
    for (Display d : {Display::draft_print, Display::screen}) {
        SCOPED_TRACE(int(d));
        CashBookRequest c;
        c.account = AccountEntry{"CASH", cash};
        c.from_text = "01/04/09";
        c.to_text = "30/06/09";
        c.display = d;
        // Each fill is printed before the next one is made, because the cash book and the ledgers
        // reuse the same work tables.
        std::vector<BookFill> fills{fill_cash_book(state, c)};
        std::vector<ReportResult> results{print_book(state, fills.back())};
        for (LedgerChoice choice : {LedgerChoice::single_account, LedgerChoice::single_group})
            for (bool per_page : {false, true}) {
                results.push_back(print_book(
                    state, fill_ledger_print(state, year_ledger(choice, AccountEntry{"Sales Accounts", 31},
                                                                per_page, d))));
            }
        // The credit_closing selection has to stay last, since the record count below is read from
        // the last result.
        for (TrialSelection sel : {TrialSelection::all_accounts, TrialSelection::closing_not_zero,
                                   TrialSelection::credit_closing}) {
            TrialBalanceRequest t;
            t.from_text = "01/04/09";
            t.to_text = "31/03/10";
            t.selection = sel;
            t.display = d;
            results.push_back(run_report(state, fill_trial_balance(state, t).run));
        }
        for (const ReportResult& r : results) {
            EXPECT_TRUE(r.ok) << r.template_path.toStdString() << ": " << r.error.toStdString();
            EXPECT_GT(r.records, 0) << r.template_path.toStdString();
        }
        EXPECT_EQ(results.back().records, 9) << "credit closing balances: 2, 3, 4, 12, 13, 23, 28, 47, 160";
    }
    // Each display gives one cash book, four ledgers and three trial balances; only the eight of
    // the draft_print round reach the printers.
    EXPECT_EQ(printers.jobs().size(), 8u) << "the draft prints go to the printer";
}

TEST_F(Books, ParticularsPanelOfAnAccount)
{
    db().run_sql(
        "update ledger_acts set addr1 = 'main road', ph = '2345', clos_bal = 0, stop_billing = 1 "
        "where code = 160");
    const auto lines = account_particulars(db(), supplier);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->at(0), "MAIN ROAD");
    EXPECT_EQ(lines->at(2), "Phone No : 2345");
    EXPECT_TRUE(lines->contains("WARNING : BILLING STOPPED"));
    // The day book's closing balance, whatever `clos_bal` still holds: the
    // figure the ledger zoom of the year closes with.
    EXPECT_TRUE(lines->contains("Credit Limit : 0.00 Closing Balance = Cr: -110.60"))
        << lines->join('|').toStdString();
    EXPECT_EQ(lines->back(), "City : ") << "its town has no row";
    // An unknown account gives no panel at all, where a known one with an unknown town still gets
    // its lines.
    EXPECT_FALSE(account_particulars(db(), 9999));
}

}  // namespace
}  // namespace tarvo::account_reports
