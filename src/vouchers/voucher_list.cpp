/*
 * Reads the day-book rows of a period into rows of display text, puts such rows in another order
 * and finds the entry screen for one of them. The dates go through check_list_dates first;
 * list_vouchers then fills the rows and numbers them as they arrive. sort_voucher_list works on
 * those texts alone and needs that numbering to sort by date. member_to_open takes the type and
 * serial texts as list_vouchers writes them.
 */
#include "voucher_list.h"

#include "core/cursor.h"
#include "core/dates.h"
#include "core/db.h"
#include "core/master_pattern.h"
#include "core/money.h"
#include "core/msgbox.h"

#include <algorithm>
#include <string_view>

namespace tarvo::vouchers {

const QStringList& voucher_list_types()
{
    static const QStringList types = {"ALL", "CE", "CN", "DN", "JV", "PR", "PV", "RV", "SR"};
    return types;
}

ListDateCheck check_list_dates(const QString& from_text, const QString& to_text, const QDate& fin_yr_start,
                               const QDate& fin_yr_end)
{
    auto fail = [](int field, const QString& prompt, const QString& title, int style) {
        ListDateCheck c;
        c.ok = false;
        c.field = field;
        c.prompt = prompt;
        c.title = title;
        c.style = style;
        return c;
    };
    const QDate from = parse_short_date(from_text);
    const QDate to = parse_short_date(to_text);
    // Both dates must parse before either is held to the year, so an unreadable To is reported
    // ahead of a From outside the year.
    if (!from.isValid())
        return fail(1, "INVALID DATE. ", "TARVO : KALMIR ", mb_ok + mb_information);
    if (!to.isValid())
        return fail(2, "INVALID DATE.", "TARVO : KALMIR", mb_ok + mb_information);
    const QString outside = "INVALID DATE. DATE SHOULD BE WITHIN THIS FINANCIAL YEAR.";
    if (!in_period(from, fin_yr_start, fin_yr_end))
        return fail(1, outside, QString(), mb_ok);
    if (!in_period(to, fin_yr_start, fin_yr_end))
        return fail(2, outside, QString(), mb_ok);
    return {};
}

QString missing_account_prompt()
{
    return "REQUIRED RECORD COULD NOT BE TRACED. CONTACT KALMIR ON " + masters::text::support_telephone;
}

namespace {

// A month of the day book is twenty thousand rows: they are read in pieces
// of a cursor as the server writes the values, each piece one result,
// rather than through the driver, which takes a result a row and a field
// and a variant a value (three quarters of the list's time).
constexpr int list_piece_rows = 8192;

// Copies the bytes into a QString, so a list row keeps its text after the piece it came from is
// gone.
QString cell_text(const CursorReader::Piece& p, int row, int column)
{
    const std::string_view t = p.text(row, column);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

// The server writes a boolean as "t" or "f"; null counts as false.
bool cell_true(const CursorReader::Piece& p, int row, int column)
{
    return !p.is_null(row, column) && p.text(row, column) == "t";
}

}  // namespace

VoucherList list_vouchers(Db& db, const VoucherListFilter& f)
{
    VoucherList out;
    const int opt = unact_filter(f.option);
    // The type is bound, never written into the text: "ALL" takes every type.
    const QString type = f.type.trimmed().toUpper();
    // The end is the day after `to`, exclusive: a `to` of 31 March gives vdate < 1 April. The left
    // joins keep a row whose account is gone, where an inner join would drop it unnoticed;
    // pay_found and rec_found tell the two cases apart. A negative opt switches the unact
    // condition off. Type and opt are bound twice because each stands at two placeholders.
    CursorReader reader(
        db,
        "select d.vno, d.v_type, d.unact, d.vdate, d.amount, d.bill_no, d.chqno, d.narration, d.rec_no, "
        "d.sl_no, p.name as pay_name, r.name as rec_name, p.code is not null as pay_found, "
        "r.code is not null as rec_found "
        "from daybok d left join ledger_acts p on p.code = d.payact "
        "left join ledger_acts r on r.code = d.recact "
        "where d.vdate >= ?::date and d.vdate < ?::date and (?::text = 'ALL' or upper(d.v_type) = ?::text) "
        "and (?::integer < 0 or d.unact = ?::integer) "
        "order by d.vdate, d.v_type, d.vno, d.code",
        {f.from, f.to.addDays(1), type, type, opt, opt});
    // The columns by their place in the select.
    enum {
        c_vno,
        c_type,
        c_unact,
        c_vdate,
        c_amount,
        c_bill,
        c_chq,
        c_narration,
        c_rec_no,
        c_serial,
        c_pay_name,
        c_rec_name,
        c_pay_found,
        c_rec_found
    };
    // Counts across pieces while i restarts in each: after a full first piece of 8192 rows the
    // next row is 8193.
    int position = 1;
    reader.each_piece(list_piece_rows, [&](const CursorReader::Piece& piece) {
        for (int i = 0; i < piece.rows(); ++i, ++position) {
            QStringList row(voucher_list_columns);
            row[vl_vno] = cell_text(piece, i, c_vno);
            row[vl_type] = cell_text(piece, i, c_type).trimmed().toUpper();
            row[vl_accounted] = piece.whole(i, c_unact) == 0 ? QStringLiteral("A") : QStringLiteral("U");
            row[vl_date] = fmt_short_date(QDate::fromString(cell_text(piece, i, c_vdate), Qt::ISODate));
            // The cells are filled in step with the checks, so a row without its credit account
            // keeps number, type, accounting mark and date, and the rest stays blank. Returning
            // false ends the reading there.
            if (!cell_true(piece, i, c_pay_found)) {
                out.rows.push_back(std::move(row));
                out.account_missing = true;
                return false;
            }
            row[vl_credit] = cell_text(piece, i, c_pay_name).trimmed();
            row[vl_amount] = Money::from_text(cell_text(piece, i, c_amount)).fmt2();
            // By now the credit name and the amount are in the row; the debit name and what
            // follows stay blank.
            if (!cell_true(piece, i, c_rec_found)) {
                out.rows.push_back(std::move(row));
                out.account_missing = true;
                return false;
            }
            row[vl_debit] = " " + cell_text(piece, i, c_rec_name).trimmed();
            // Vouchers carry no bill number of their own: they show the cheque.
            const QString bill = cell_text(piece, i, c_bill).trimmed();
            // "-" and "0" count as no bill: bill "0" with cheque "4512" shows 4512.
            const bool no_bill = bill.isEmpty() || bill == "-" || bill == "0";
            row[vl_bill] = no_bill ? cell_text(piece, i, c_chq).trimmed() : bill;
            row[vl_narration] = cell_text(piece, i, c_narration).trimmed();
            row[vl_rec_no] = cell_text(piece, i, c_rec_no);
            row[vl_position] = QString::number(position);
            row[vl_serial] = cell_text(piece, i, c_serial);
            out.rows.push_back(std::move(row));
        }
        return true;
    });
    reader.finish();
    return out;
}

void sort_voucher_list(std::vector<QStringList>& rows, int column, bool descending)
{
    // As text, 02/05/24 would come before 10/04/24 although it is later; the position follows the
    // statement's date order.
    const int key = column == vl_date ? vl_position : column;
    // Compared as text, "10" would come before "9".
    const bool numeric = key == vl_vno || key == vl_amount || key == vl_position;
    auto less = [&](const QStringList& a, const QStringList& b) {
        if (numeric)
            return a[key].toDouble() < b[key].toDouble();
        return a[key].compare(b[key], Qt::CaseInsensitive) < 0;
    };
    // Rows with equal keys keep their present order, so sorting by number and then by type leaves
    // the numbers in order within a type. Descending swaps the arguments instead of negating the
    // result, since a negated test would call equal rows less than each other, which the sort does
    // not allow.
    std::stable_sort(rows.begin(), rows.end(), [&](const QStringList& a, const QStringList& b) {
        return descending ? less(b, a) : less(a, b);
    });
}

ListedOpen member_to_open(const QString& v_type, const QString& serial_text)
{
    ListedOpen o;
    // Text that is no number also reads 0 here. The serial is tested before the type, so an "RV"
    // row with serial 0 gets no member.
    if (serial_text.trimmed().isEmpty() || serial_text.toLong() == 0) {
        o.stock_document = true;
        return o;
    }
    // The credit note, purchases and sales are opened by no list.
    for (const char* type : {"RV", "PV", "CE", "JV", "DN"})
        if (v_type == type)
            o.member = &member_for_type(v_type);
    // For a type outside the five, member is null and stock_document false, so the caller must
    // test the pointer.
    return o;
}

}  // namespace tarvo::vouchers
