// The ledger the voucher screens show of an account: its opening balance,
// one line per voucher touching it with the running balance, the totals and
// the closing balance; the same lines are written to the work table
// `ledger_prt` in the screens' column list. One fill serves every view: the
// receipt's and payment's year from its first day, and the periods of the
// contra's month and day views and of the ledger zoom (which filters by
// voucher type and shows the receipt-book or supplier's bill number).
#pragma once

#include "core/money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <map>
#include <vector>

namespace tarvo {
class Db;
}

namespace tarvo::vouchers {

// The frame "Ledger": all entries, accounted ones only, unaccounted ones only.
enum class LedgerOption { all, accounted, unaccounted };
// -1 all, 0 accounted, 1 unaccounted: the `unact` a row must have (any for -1).
int unact_filter(LedgerOption option);

// The balance of an account before `first_day`: its opening balance by the
// option ("All" the sum of both, 0 when either is empty) plus what the day
// book debits it minus what it credits it before that day, the rows taken
// by the same option. Debit positive. Throws DbError.
Money opening_balance(Db& db, long account, const QDate& first_day, LedgerOption option);
// The same for many accounts in one statement, by account.
std::map<long, Money> opening_balances(Db& db, const std::vector<long>& accounts, const QDate& first_day,
                                       LedgerOption option);

// What the "B/R No" column shows of a voucher.
enum class LedgerBillColumn {
    voucher_bill,    // its bill number
    receipt_or_bill  // the receipt-book number of a receipt, the supplier's bill of a purchase
};

struct LedgerRequest {
    long account = 0;
    LedgerOption option = LedgerOption::accounted;
    QDate from;                         // the opening is the balance before it
    QDate until;                        // last day (invalid: no end)
    QDate totals_date;                  // shown on the totals line
    QString screen_opening = "Op Bal";  // the opening line's type on the screen
    QString table_opening = "Op Bal";   // and in the work table
    bool blank_row = true;              // a blank line before the totals
    bool by_type = false;               // vouchers sorted by type (else by date)
    // The screen shows the totals line without moving the grid (the month
    // views); else it brings the last lines into view.
    bool keeps_scroll = false;
    QString v_type;                     // only vouchers of this type (empty: all)
    LedgerBillColumn bill_column = LedgerBillColumn::voucher_bill;
};

enum class LedgerLineKind { opening, voucher, blank, totals };

enum LedgerColumn {
    lcol_date = 0,
    lcol_type = 1,
    lcol_debit = 2,
    lcol_credit = 3,
    lcol_running = 4,
    lcol_bill = 5,
    lcol_cheque = 6,
    lcol_vno = 7,
    lcol_narration = 8,
    ledger_line_cells = 9,  // the texts a line holds
    ledger_columns = 20,    // the grid's: 9 to 19 stay empty
};

struct LedgerLine {
    LedgerLineKind kind = LedgerLineKind::voucher;
    // ledger_line_cells texts. A year's ledger of the busiest account is
    // some hundred thousand lines: a date, type, cheque or narration they
    // repeat is one text shared by every line that shows it.
    QStringList cells;
};

struct LedgerView {
    bool ok = false;  // false: nothing to show ("NETWORK BUSY. TRY AGAIN LATER")
    QString failure;  // the SQLSTATE when not ok
    std::vector<LedgerLine> lines;
    int vouchers = 0;  // voucher lines among them
    Money debit_total, credit_total, closing;
    QString closing_text;  // "Closing Balance : 400.00  Dr."
};

// Fills the view and `ledger_prt` (dropped and made anew). Any failure, the
// work table that cannot be dropped among them, gives a view that is not ok
// and shows nothing: a figure that could not be read is never shown as 0.
LedgerView fill_voucher_ledger(Db& db, const LedgerRequest& r);

// The contra's views of its credited account. Month `index` 1 to 12 is
// that month of the year starting `year_start`; 0 the month before it. The
// day view ends on the day itself, has no blank line and sorts by type.
LedgerRequest month_ledger_request(long account, LedgerOption option, const QDate& year_start, int index);
LedgerRequest day_ledger_request(long account, LedgerOption option, const QDate& day);

// "Closing Balance : " and the balance with its side.
QString closing_balance_text(Money balance);

// The report period the fill leaves in the shared state ("yyyy,MM,dd"):
// the first day and the day after the last.
QString ledger_period_from(const QDate& from);
QString ledger_period_to(const QDate& until);

}  // namespace tarvo::vouchers
