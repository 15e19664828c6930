// The daily cash-sales and customer-return vouchers: cash bills and
// customer returns post nothing when saved, so "Create Vouchers" brings
// each day's saved cash bills ("SR", `p_act` 99) and numbered returns ("CN",
// `cn_act` 99) into the day book, replacing the day's earlier automatic
// vouchers. Credit-bill "SR" rows (`c_act` the customer) are never touched.
#pragma once

#include "core/db.h"
#include "core/money.h"

#include <QDate>
#include <QString>
#include <vector>

namespace tarvo::credit_sales {

constexpr int auto_voucher_mark = 99;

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

// The day's cash-sales voucher: per VAT class gross the sum of `row_amt`,
// VAT summed bill by bill and rounded to two places after each addition,
// the net row only above 0 and its VAT row with it. In the accounted-only
// view lines sold from unaccounted batches (`un_act` 1) are left out, the
// lowest and highest numbers still cover every cash bill.
DayVoucher day_sales_voucher(Db& db, const QDate& day, bool accounted_only);

// The day's customer-return voucher over every `inventory` row with a
// credit-note number, the reverse of the sales rows. A return taken at a
// credit bill's SAVE was paid off that bill, so it credits the bill's
// customer instead of cash, in rows of its own.
DayVoucher day_returns_voucher(Db& db, const QDate& day);

struct VoucherRun {
    bool ok = true;
    int days_done = 0;
    QDate failed_day;
    QString message;  // of the failure
};

// Both vouchers of each day from `from` to `to` (none when `from` is later),
// each in its own transaction that first takes an advisory lock on the day,
// so two workstations at once leave one set and a failure leaves the day
// as it was. A voucher that cannot be written stops the run; earlier days
// stay done.
VoucherRun create_day_vouchers(Db& db, const QDate& from, const QDate& to, bool accounted_only);

}  // namespace tarvo::credit_sales
