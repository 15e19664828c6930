// The daily cash-sales and customer-return vouchers: cash bills and
// customer returns post nothing when saved, so "Create Vouchers" brings
// each day's saved cash bills ("SR", `p_act` day_voucher_mark) and
// numbered returns ("CN", `cn_act` day_voucher_mark) into the day book,
// replacing what the day's earlier run wrote. Credit-bill "SR" rows (`c_act` the customer) are never touched.
#pragma once

#include "core/db.h"
#include "core/money.h"

#include <QDate>
#include <QString>
#include <vector>

namespace tarvo::credit_sales {

struct DayVoucherRow {
    long recact = 0;
    long payact = 0;
    Money amount;
};

// What one of the day's vouchers posts; `found` is false when the day has
// no document of its kind (then no number is drawn).
struct DayVoucher {
    bool found = false;
    long lowest = 0, highest = 0;  // document numbers
    std::vector<DayVoucherRow> rows;
};

// The day's cash-sales voucher and customer-return voucher as the one rule
// of what a day posts gives them (core/day_postings.h); in the accounted-only
// view the sales leave out lines sold from unaccounted batches, the lowest
// and highest numbers still cover every cash bill.
DayVoucher day_sales_voucher(Db& db, const QDate& day, bool accounted_only);
DayVoucher day_returns_voucher(Db& db, const QDate& day);

struct FailedDay {
    QDate day;
    QString reason;  // as the screen shows it
};

struct VoucherRun {
    bool ok = true;  // every day done
    int days_done = 0;
    QDate failed_day;  // the first day not done
    QString message;   // the data file's message of that failure
    std::vector<FailedDay> failed_days;
};

// Both vouchers of each day from `from` to `to` (none when `from` is later),
// each day in its own transaction that first takes an advisory lock on the
// day, so two workstations at once leave one set and a day not done is
// left as it was. A second run for a day writes its vouchers again under
// the numbers the first took and redoes only what that run wrote: the
// returns voucher's settlements of the bills, and its advances rewritten
// in place, keeping what later vouchers settled against them. A day that
// cannot be done (such an advance would fall below what was settled) is
// named with the reason, and the other days are done.
VoucherRun create_day_vouchers(Db& db, const QDate& from, const QDate& to, bool accounted_only);

// The box of a day not done: "VOUCHER NOT CREATED FOR dd/MM/yy. " and the reason.
QString day_not_done_text(const FailedDay& f);

}  // namespace tarvo::credit_sales
