#include "counter_conversion.h"

#include "billing/figures.h"
#include "core/msgbox.h"

#include <QStringList>
#include <algorithm>
#include <set>

namespace tarvo::credit_sales {

namespace {

struct Refused {
    QString text;
};

}  // namespace

std::vector<CounterBillValue> day_counter_bills(Db& db, const QDate& day)
{
    std::vector<CounterBillValue> out;
    Money running;
    for (const QVariantMap& r :
         // Each bill's amount as its cash bill will sum it: its lines' amounts.
         db.rows("select sum(row_amt) as amount, counter_no "
                 "from bills where inv_date = ? and counter_no > 0 group by counter_no order by counter_no",
                 {day})) {
        CounterBillValue v;
        v.counter_no = billing::as_long(r.value("counter_no"));
        v.amount = Money::from_variant(r.value("amount"));
        running += v.amount;
        v.running_sum = running;
        out.push_back(v);
    }
    return out;
}

RangeCheck check_convert_range(const QString& from_text, const QString& to_text)
{
    RangeCheck c;
    const long from = from_text.trimmed().toLong();
    const long to = to_text.trimmed().toLong();
    // A counter bill's number is typed with a minus before it: a number
    // typed without one names no counter bill, and the message says so.
    const QString no_minus = with_reason("INVALID CASH BILL NO.", "TYPE THE COUNTER BILL NO WITH A MINUS");
    if (from >= 0)
        c = {no_minus, "Text1"};
    else if (to >= 0)
        c = {no_minus, "Text2"};
    else if (to > from)
        c = {"' FROM ' VALUE SHOULD BE LESSER OR EQUAL TO ' TO ' VALUE", "Text1"};
    c.from = -from;
    c.to = -to;
    return c;
}

RangeCheck check_print_range(const QString& from_text, const QString& to_text)
{
    RangeCheck c;
    c.from = from_text.trimmed().toLong();
    c.to = to_text.trimmed().toLong();
    if (c.from <= 0)
        c.message = "Invalid Bill No.", c.focus_to = "Text6";
    else if (c.to <= 0)
        c.message = "Invalid Bill No.", c.focus_to = "Text5";
    else if (c.to < c.from)
        c.message = "'From' value should be lesser or equal to 'To' value.", c.focus_to = "Text6";
    return c;
}

bool counter_range_exists(Db& db, long from, long to)
{
    return !db.rows("select counter_no from bills where counter_no between ? and ? limit 1",
                    {qlonglong(from), qlonglong(to)})
                .empty();
}

ConversionResult convert_counter_bills(Db& db, const QDate& day, long from, long to, const std::vector<long>& listed)
{
    ConversionResult res;
    const std::set<long> shown(listed.begin(), listed.end());
    try {
        const TxOutcome out = run_in_transaction(db, retry_limit_bill_save, [&](Db& t) {
            // The lines' products first, by code, as a SAVE that writes
            // batches (a saved bill's, or one with returns) locks them before
            // the numbers (billing/bill_save.cpp), so that the two wait for
            // each other in one order. Then the number row: two workstations
            // converting at once number one after the other.
            t.scalar("select count(*) from (select 1 from medicines where mcode in (select mcode from bills "
                     "where counter_no between ? and ?) order by mcode for no key update) s",
                     {qlonglong(from), qlonglong(to)});
            const long first = billing::as_long(t.scalar("select cash_bill_no from sequences for update"));
            const QVariant latest = t.scalar("select inv_date from bills where cash_no = ? limit 1", {qlonglong(first - 1)});
            if (!latest.isNull() && latest.toDate() > day)
                throw Refused{"COUNTER SALES OF THIS DATA CANNOT BE CONVERTED."};
            // The range's rows locked: a Modify elsewhere waits and then
            // finds the bills converted.
            std::set<long> present;
            for (const QVariantMap& r : t.rows("select counter_no, modify, inv_date from bills "
                                               "where counter_no between ? and ? order by code for update",
                                               {qlonglong(from), qlonglong(to)})) {
                const long n = billing::as_long(r.value("counter_no"));
                if (!shown.contains(n))
                    continue;
                if (billing::as_long(r.value("modify")) != 0)
                    throw Refused{"NO BILL FOUND OR OPENED FOR MODIFICATION ON OTHER COMPUTER."};
                // The bill's own date decides too: a bill of an earlier day
                // never takes a number after a later cash bill's.
                if (!latest.isNull() && r.value("inv_date").toDate() < latest.toDate())
                    throw Refused{"COUNTER SALES OF THIS DATA CANNOT BE CONVERTED."};
                present.insert(n);
            }
            res.first_no = first;
            res.last_no = first - 1;
            if (present.empty())
                return;
            QStringList counters, cash;
            for (long n : present) {
                const long long cash_no = take_doc_number(t, "cash_bill_no");
                counters << QString::number(n);
                cash << QString::number(cash_no);
                res.last_no = long(cash_no);
            }
            // Every bill's rows in one statement.
            // `link` keeps the counter number the bill leaves unused,
            // negated (no other write gives it a value below 0), so that
            // a missing counter number is told from a converted one.
            t.run_sql("update bills b set cash_no = c.cash_no, op = 2, counter_no = 0, link = -c.counter_no "
                      "from unnest(?::int[], ?::int[]) as c(counter_no, cash_no) where b.counter_no = c.counter_no",
                      {"{" + counters.join(',') + "}", "{" + cash.join(',') + "}"});
        });
        res.ok = out.ok;
    } catch (const Refused& r) {
        res = {};
        res.refusal = r.text;
    }
    return res;
}

}  // namespace tarvo::credit_sales
