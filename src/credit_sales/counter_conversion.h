// Counter bills turned into cash bills: each chosen counter bill of the day
// keeps its lines, date and voucher number and takes the next cash-bill
// number, so that from then on it is an ordinary cash bill.
#pragma once

#include "core/db.h"
#include "core/money.h"

#include <QDate>
#include <QString>
#include <vector>

namespace tarvo::credit_sales {

struct CounterBillValue {
    long counter_no = 0;
    Money amount;       // Σ row_amt: the amount its cash bill will sum to
    Money running_sum;  // of the listing down to this bill
};

// The day's counter bills in ascending number, with their values.
std::vector<CounterBillValue> day_counter_bills(Db& db, const QDate& day);

// The typed From and To checked as the form asks them: both negative, From
// not above To in magnitude. `message` is empty when they pass; `focus_to`
// names the box the focus goes back to ("Text1" or "Text2").
struct RangeCheck {
    QString message;
    QString focus_to;
    long from = 0, to = 0;  // the counter numbers
};
RangeCheck check_convert_range(const QString& from_text, const QString& to_text);

// The range of "&Print Cash Bills": both above 0, From not above To
// (`Text6` From, `Text5` To).
RangeCheck check_print_range(const QString& from_text, const QString& to_text);

// Whether any counter bill of the range exists (any day).
bool counter_range_exists(Db& db, long from, long to);

struct ConversionResult {
    bool ok = false;
    long first_no = 0;  // the first cash-bill number given
    long last_no = 0;   // the last given (first − 1 when none)
    QString refusal;    // a refusal's text; empty on success or failure
};

// Converts, in one transaction, the counter bills `from` to `to` that the
// listing of `day` holds (`listed`), in ascending order, into cash bills
// numbered from `sequences.cash_bill_no` on: `op` 2, `cash_no` the new
// number, `counter_no` 0 and `link` the counter number it leaves unused,
// negated (no other write sets a value below 0), nothing else changed. Refused when the latest cash
// bill is dated after `day`, or when a listed bill is held for modification
// (its rows are locked, so a Modify elsewhere waits and then finds nothing).
// `ok` false with an empty refusal: the transaction could not be written.
ConversionResult convert_counter_bills(Db& db, const QDate& day, long from, long to, const std::vector<long>& listed);

}  // namespace tarvo::credit_sales
