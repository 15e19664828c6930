// The lines of a voucher: the checks of ADD, the writing of one line in one
// transaction (its day-book row and, by the settlement choice, a settlement
// or an advance), Del of a line, loading a saved voucher into the lines
// grid, and the automatic adjustment of one amount over a party's bills.
#pragma once

#include "core/db.h"
#include "core/money.h"
#include "members.h"
#include "voucher_data.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tarvo::vouchers {

// ---- The line as the screen holds it ----

struct LineEntry {
    QString date_text;  // tex as shown ("dd/MM/yy")
    long account = 0;   // combo_accounts (0: none chosen)
    int category = -1;  // lis_cat (-1: none chosen)
    long cash = 0;      // combo_cash
    QString bill_text;  // combo_bills as shown
    long bill_vno = 0;  // the listed bill chosen (0: none, or a text typed)
    bool due_shown = false;
    QString due_text;
    bool cheque_shown = false;
    QString chq_no;
    QString chq_date_text;
    QString amount_text;
    QString balance_text;  // the bill balance shown
    QString rec_no;
    bool post = false;
    bool unaccounted = false;
    QString narration;
    bool account_credited = true;  // the line's account is credited (the member's side, or the line's own)
};

// The first failing check of ADD, with the field to go to; only the date
// check speaks. `date_passed`: the voucher date passed, the date box is
// disabled from here on.
struct LineCheck {
    bool ok = true;
    bool date_passed = false;
    Ctl focus = Ctl::none;
    QString message;
    QString title;
    int style = 0;
};
// `against_balance` false: the amount is not held to the bill balance
// shown (the automatic adjustment settles what it finds open).
LineCheck check_line(const VoucherMember& m, const LineEntry& e, const QDate& fin_yr_start,
                     const QDate& fin_yr_end, bool against_balance = true);

// The condition, on an outstandings row `o`, that settlements of other
// vouchers lower it (the data file's own choice of the row they name).
extern const char* const settled_against;

// A date as a bound value: an invalid one is a null date.
QVariant date_param(const QDate& d);

// The leading number of a box's text ("12.5abc" reads 12.5; none reads 0).
Money leading_number(const QString& text);
// The whole text is a number (blanks around it aside).
bool is_number_text(const QString& text);

// ---- What a line writes ----

struct VoucherLine {
    QDate vdate;
    long account = 0;  // the line's account (party or other)
    long cash = 0;     // the cash or bank account
    bool account_credited = true;
    Category category = Category::on_account;
    QString bill_text;  // pur_bill_no / bill_no: the bill, "ADVANCE" or "ON ACCOUNT"
    long bill_vno = 0;  // the open row's voucher a settlement names; 0: none
    QDate due_dt;       // an advance's due date
    Money amount;
    long rec_no = 0;
    QString chq_no;  // empty: none
    QDate chq_dt;
    bool post = false;
    bool unaccounted = false;
    QString narration;  // empty: none

    long recact() const { return account_credited ? cash : account; }
    long payact() const { return account_credited ? account : cash; }
    // The line settles a listed bill (the settlement choice decides, not the
    // bill's text).
    bool settles() const { return category == Category::against_ref && bill_vno > 0; }
};
VoucherLine line_from_entry(const LineEntry& e);

// ---- The lines grid ----

enum LineColumn {
    col_accounts = 0,  // "Dr - " …, "Cr - " …
    col_cash = 1,      // the cash or bank account's code
    col_bill = 2,
    col_ref = 3,
    col_rec_no = 4,
    col_chq_no = 5,
    col_chq_dt = 6,
    col_amount = 7,
    col_posting = 8,
    col_accounted = 9,
    col_narration = 10,
    col_serial = 11,
    col_account = 12,  // the line's account's code
    line_columns = 15,
};
using GridRow = QStringList;

// The grid row of a line: its accounts by name, the line's values, its serial.
// `second_only`: the first column names the second account alone (the
// line's own account stands in its box).
GridRow grid_row(const VoucherLine& l, int sl_no, const QString& cash_name, const QString& account_name,
                 const QString& ref_code, bool second_only = false);
// The voucher total: the sum of the amount column, with the member's prefix.
QString total_text(const VoucherMember& m, const std::vector<GridRow>& rows);

// The values Del puts back into the fields.
struct RestoredLine {
    QString rec_no, chq_no, chq_date, amount, narration;
    bool post = false;
    bool unaccounted = false;
    long cash = 0;
    long account = 0;
};
RestoredLine restore_from_row(const GridRow& row);

// ---- ADD ----

enum class AddResult {
    added,
    nothing_open,     // the automatic adjustment found the bill settled meanwhile: no line
    balance_changed,  // the bill's balance fell below the amount meanwhile: nothing written
    failed,           // nothing written
};
struct AddOutcome {
    AddResult result = AddResult::failed;
    long vno = 0;
    int sl_no = 0;
    Money amount;                        // the amount written
    std::optional<BillFigures> figures;  // balance_changed: the bill as it now stands
    QString prompt, title;
    int style = 0;
    Ctl focus = Ctl::none;
};

// Writes one line in one transaction, tried again after a passing conflict
// while the failed tries do not exceed retry_limit_voucher_line. A line that
// settles a bill locks the bill's open row first and is refused when the
// row no longer holds the amount. `vno` 0: the line takes the next voucher
// number. The serial is `next_serial`, or one above the voucher's highest
// line when another workstation has written past it.
AddOutcome add_voucher_line(Db& db, const VoucherMember& m, long vno, int next_serial,
                            const VoucherLine& line);

// ---- Del ----

enum class DeleteResult {
    deleted,
    vanished,    // no such line any more (deleted on another workstation)
    referenced,  // its advance is settled against by other vouchers: nothing deleted
    failed,
};
// Deletes the line's rows of both tables in one transaction; the data file
// gives a settled bill its amount back. A line whose advance other vouchers
// settled against is refused: the party's ledger and his open items would
// part (those settlements would name a row no day-book row stands for).
DeleteResult delete_voucher_line(Db& db, long vno, int sl_no);
// The voucher holds an advance of a line deleted by an older program
// (its serial negated): its number stays on the screen, so that the line
// added again comes back under it.
bool voucher_holds_rows(Db& db, long vno);

// ---- A saved voucher ----

struct LoadedVoucher {
    QDate vdate;
    std::vector<GridRow> rows;  // in serial order
    int last_serial = 0;
};
// The member's voucher of that number; nothing when it has no rows of the
// member's type.
std::optional<LoadedVoucher> load_voucher(Db& db, const VoucherMember& m, long vno);

// ---- Automatic adjustment ----

struct AdjustedLine {
    VoucherLine line;
    int sl_no = 0;
};
struct AutoAdjustOutcome {
    std::vector<AdjustedLine> lines;  // written, in order
    long vno = 0;
    int last_serial = 0;
    Money remaining;  // not written: no bill left to take it
    bool failed = false;
    QString prompt, title;
    int style = 0;
};
// Spreads `amount` over `bills` in their order, one line per bill in a
// transaction of its own, each settling what the bill has open when its
// row is locked (the rest of the amount, for the last one reached).
// `base` is the line as the screen holds it; `serial` the line counter.
AutoAdjustOutcome auto_adjust(Db& db, const VoucherMember& m, long vno, int serial, const VoucherLine& base,
                              const std::vector<OpenBill>& bills, Money amount);

}  // namespace tarvo::vouchers
