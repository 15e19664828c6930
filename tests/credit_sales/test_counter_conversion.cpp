// Counter bills into cash bills: consecutive numbers in ascending order over
// the listed bills, the typed range's checks, the refusals that change
// nothing, and two workstations converting at once.
#include "credit_sales/counter_conversion.h"

#include "billing/figures.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

namespace tarvo::credit_sales {
namespace {

using billing::as_long;

// Converts the counter bills of one day, 15 June 2025, into cash bills numbered from 300 and
// checks the rows and the number sequence afterwards. A conversion takes the day, the range and
// the list of bills shown to the user, and it reports either the first and last numbers given or a
// refusal. The checks on typed ranges come before it and need no data file, except for the
// question whether a range holds bills. Tests compare the bill rows as short strings, so a change
// to a row that should have been left alone shows up as well.
const QDate day_d(2025, 6, 15);
constexpr long first_cash = 300;

// Holds the three bills that the tests convert, with two rows to a bill so that numbering by bill
// can be told from numbering by row. Row codes are the bill number times ten plus the line, so
// bill 11 has rows 110 and 111.
class CounterConversion : public tarvo::test::DataFileTest {
protected:
    CounterConversion()
    {
        // Counter bills 10, 11, 12 of two lines each, voucher numbers 50...
        for (long n : {10, 11, 12})
            for (int line = 0; line < 2; ++line)
                db().run_sql(
                    "insert into bills (code, counter_no, op, inv_date, vno, sqty, rate, tax_rate, row_amt) "
                    "values (?, ?, 1, ?, ?, 2, 10, 5, 21)",
                    {qlonglong(n * 10 + line), qlonglong(n), day_d, qlonglong(40 + n)});
        // The sequence holds the next number to give out, not the last one used: the first bill
        // converted gets exactly 300.
        db().run_sql("update sequences set cash_bill_no = ?", {qlonglong(first_cash)});
    }

    // "counter_no cash_no op vno" per bill row, in code order.
    QStringList bills()
    {
        // Ordering by code keeps a bill's two rows together and puts the bills in ascending order,
        // which the expected lists rely on. "0 300 2 50" is a converted row and "11 0 1 51" one
        // still at the counter.
        QStringList out;
        for (const QVariantMap& r : db().rows("select counter_no, cash_no, op, vno from bills order by code"))
            out << QStringList{r.value("counter_no").toString(), r.value("cash_no").toString(),
                               r.value("op").toString(), r.value("vno").toString()}
                       .join(' ');
        return out;
    }
    long next_cash() { return as_long(db().scalar("select cash_bill_no from sequences")); }
};

TEST_F(CounterConversion, ListedBillsTakeConsecutiveCashNumbers)
{
    const std::vector<CounterBillValue> day = day_counter_bills(db(), day_d);
    ASSERT_EQ(day.size(), 3u);
    // Two rows of 21.00 add up to one bill of 42.00, and three such bills bring the running sum to
    // 126.00.
    EXPECT_EQ(day[2].amount.fmt2(), "42.00");
    EXPECT_EQ(day[2].running_sum.fmt2(), "126.00");

    const ConversionResult r = convert_counter_bills(db(), day_d, 10, 12, {10, 11, 12});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.first_no, 300);
    EXPECT_EQ(r.last_no, 302);
    // Both rows of a bill share its new number. The counter number goes to 0 and op from 1 to 2,
    // while the voucher number stays as it was.
    EXPECT_EQ(bills(), (QStringList{"0 300 2 50", "0 300 2 50", "0 301 2 51", "0 301 2 51", "0 302 2 52",
                                    "0 302 2 52"}));
    EXPECT_EQ(next_cash(), 303);
    // Converted bills no longer count as counter bills of the day, so a second listing finds
    // nothing to convert.
    EXPECT_TRUE(day_counter_bills(db(), day_d).empty());
}

TEST_F(CounterConversion, AnUnlistedBillKeepsItsCounterNumberAndUsesNoNumber)
{
    // None listed: nothing converted, yet a success, the last number one
    // below the first.
    const ConversionResult none = convert_counter_bills(db(), day_d, 10, 12, {});
    // Success alone does not tell that something was converted. A caller has to compare the two
    // numbers: 299 below 300 means an empty run.
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(none.first_no, 300);
    EXPECT_EQ(none.last_no, 299);
    EXPECT_EQ(next_cash(), 300);

    // Bill 11 lies inside the range but is not listed. Bill 12 therefore takes 301, right after
    // 300, and no gap is left in the cash numbers.
    ASSERT_TRUE(convert_counter_bills(db(), day_d, 10, 12, {10, 12}).ok);
    EXPECT_EQ(bills(), (QStringList{"0 300 2 50", "0 300 2 50", "11 0 1 51", "11 0 1 51", "0 301 2 52",
                                    "0 301 2 52"}));
    EXPECT_EQ(next_cash(), 302);
}

TEST_F(CounterConversion, TypedRangeChecks)
{
    // The two checks have the same signature, so a function pointer lets one table drive both. An
    // empty message with an empty focus name means that the range is accepted.
    struct Case {
        RangeCheck (*check)(const QString&, const QString&);
        const char *from, *to, *message, *focus;
    } cases[] = {
        {check_convert_range, "10", "-12", "INVALID CASH BILL NO.\nTYPE THE COUNTER BILL NO WITH A MINUS", "Text1"},
        {check_convert_range, "0", "-12", "INVALID CASH BILL NO.\nTYPE THE COUNTER BILL NO WITH A MINUS", "Text1"},
        {check_convert_range, "-10", "12", "INVALID CASH BILL NO.\nTYPE THE COUNTER BILL NO WITH A MINUS", "Text2"},
        {check_convert_range, "-12", "-10", "' FROM ' VALUE SHOULD BE LESSER OR EQUAL TO ' TO ' VALUE", "Text1"},
        {check_convert_range, "-10", "-12", "", ""},
        {check_convert_range, "-10", "-10", "", ""},
        {check_print_range, "0", "5", "Invalid Bill No.", "Text6"},
        {check_print_range, "3", "", "Invalid Bill No.", "Text5"},
        {check_print_range, "5", "3", "'From' value should be lesser or equal to 'To' value.", "Text6"},
        {check_print_range, "3", "3", "", ""},
    };
    // The message and the box to return to are checked together. For a conversion Text1 holds the
    // start and Text2 the end, while for printing Text6 holds the start and Text5 the end. A range
    // of a single bill, such as -10 to -10, passes.
    for (const Case& c : cases) {
        const RangeCheck r = c.check(c.from, c.to);
        EXPECT_EQ(r.message, c.message) << c.from << " " << c.to;
        EXPECT_EQ(r.focus_to, c.focus) << c.from << " " << c.to;
    }
    // The check also hands back the number without its minus, ready for the lookup in the data
    // file, where counter numbers are positive.
    EXPECT_EQ(check_convert_range("-10", "-12").to, 12);
    EXPECT_TRUE(counter_range_exists(db(), 10, 12));
    EXPECT_FALSE(counter_range_exists(db(), 13, 20));
}

// A later cash bill, or a listed bill held by another workstation: the
// whole conversion is refused and nothing changes.
TEST_F(CounterConversion, RefusalsChangeNothing)
{
    // Taken before the first attempt, so that the later comparisons cover every column that
    // bills() reads.
    const QStringList before = bills();
    db().run_sql("insert into bills (code, cash_no, op, inv_date) values (900, ?, 2, ?)",
                 {qlonglong(first_cash - 1), day_d.addDays(1)});
    ConversionResult r = convert_counter_bills(db(), day_d, 10, 12, {10, 11, 12});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.refusal, "COUNTER SALES OF THIS DATA CANNOT BE CONVERTED.");
    // Named as of the cash bill's day, the bills' own earlier day still refuses.
    r = convert_counter_bills(db(), day_d.addDays(1), 10, 12, {10, 11, 12});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.refusal, "COUNTER SALES OF THIS DATA CANNOT BE CONVERTED.");
    // The added cash bill has code 900 and sorts last, so cutting the list to its old length
    // leaves the counter bills alone.
    EXPECT_EQ(bills().mid(0, before.size()), before);
    // The later cash bill must go before the next attempt, or its refusal would hide the one for a
    // bill in use.
    db().run_sql("delete from bills where code = 900");
    EXPECT_EQ(bills(), before);

    // One row of bill 11 is marked as open for modification. That is enough to refuse bills 10 and
    // 12 too, although they are free.
    db().run_sql("update bills set modify = 1 where code = 111");
    r = convert_counter_bills(db(), day_d, 10, 12, {10, 11, 12});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.refusal, "NO BILL FOUND OR OPENED FOR MODIFICATION ON OTHER COMPUTER.");
    EXPECT_EQ(as_long(db().scalar("select count(*) from bills where cash_no > 0")), 0);
    EXPECT_EQ(next_cash(), first_cash);
}

// Both workstations are held at the number row until each has begun.
TEST_F(CounterConversion, TwoWorkstationsAtOnceNumberEachBillOnce)
{
    // The holder is a separate connection with its own transaction. Its row lock on the sequence
    // makes both conversions wait there, so neither can finish before the other has started.
    const ConnParams params = file.params();
    Db holder = Db::open(params);
    holder.begin();
    holder.scalar("select cash_bill_no from sequences for update");
    const std::vector<QString> failures = tarvo::test::two_workstations_released_together(
        params, db(), holder, [&](Db& own) { return convert_counter_bills(own, day_d, 10, 12, {10, 11, 12}).ok; });
    EXPECT_TRUE(failures[0].isEmpty()) << failures[0].toStdString();
    EXPECT_TRUE(failures[1].isEmpty()) << failures[1].toStdString();
    // Three distinct numbers between 300 and 302 mean that no two bills share one.
    EXPECT_EQ(as_long(db().scalar("select count(distinct cash_no) from bills where cash_no between 300 and 302")), 3);
    // The sequence moved on by three and not by six: the bills were numbered once although both
    // workstations asked for them.
    EXPECT_EQ(next_cash(), 303);
}

}  // namespace
}  // namespace tarvo::credit_sales
