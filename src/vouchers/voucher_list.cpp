#include "voucher_list.h"

#include "core/dates.h"
#include "core/db.h"
#include "core/master_pattern.h"
#include "core/money.h"
#include "core/msgbox.h"

#include <algorithm>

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

VoucherList list_vouchers(Db& db, const VoucherListFilter& f)
{
    VoucherList out;
    const int opt = unact_filter(f.option);
    // The type is bound, never written into the text: "ALL" takes every type.
    const QString type = f.type.trimmed().toUpper();
    Recordset rs = db.open_query(
        "select d.vno, d.v_type, d.unact, d.vdate, d.amount, d.bill_no, d.chqno, d.narration, d.rec_no, "
        "d.sl_no, p.name as pay_name, r.name as rec_name, p.code is not null as pay_found, "
        "r.code is not null as rec_found "
        "from daybok d left join ledger_acts p on p.code = d.payact "
        "left join ledger_acts r on r.code = d.recact "
        "where d.vdate >= ? and d.vdate < ? and (? = 'ALL' or upper(d.v_type) = ?) "
        "and (? < 0 or d.unact = ?) "
        "order by d.vdate, d.v_type, d.vno, d.code",
        {f.from, f.to.addDays(1), type, type, opt, opt});
    // The columns by their place in the select: a month holds thousands of
    // rows, and a lookup by name reads the result's description each time.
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
    for (int position = 1; !rs.eof(); rs.move_next(), ++position) {
        QStringList row;
        for (int c = 0; c < voucher_list_columns; ++c) row << QString();
        row[vl_vno] = rs.value(c_vno).toString();
        row[vl_type] = rs.value(c_type).toString().trimmed().toUpper();
        row[vl_accounted] = rs.value(c_unact).toInt() == 0 ? "A" : "U";
        row[vl_date] = fmt_short_date(rs.value(c_vdate).toDate());
        if (!rs.value(c_pay_found).toBool()) {
            out.rows.push_back(row);
            out.account_missing = true;
            break;
        }
        row[vl_credit] = rs.value(c_pay_name).toString().trimmed();
        row[vl_amount] = Money::from_variant(rs.value(c_amount)).fmt2();
        if (!rs.value(c_rec_found).toBool()) {
            out.rows.push_back(row);
            out.account_missing = true;
            break;
        }
        row[vl_debit] = " " + rs.value(c_rec_name).toString().trimmed();
        // Vouchers carry no bill number of their own: they show the cheque.
        const QString bill = rs.value(c_bill).toString().trimmed();
        const bool no_bill = bill.isEmpty() || bill == "-" || bill == "0";
        row[vl_bill] = no_bill ? rs.value(c_chq).toString().trimmed() : bill;
        row[vl_narration] = rs.value(c_narration).toString().trimmed();
        row[vl_rec_no] = rs.value(c_rec_no).toString();
        row[vl_position] = QString::number(position);
        row[vl_serial] = rs.value(c_serial).toString();
        out.rows.push_back(row);
    }
    return out;
}

void sort_voucher_list(std::vector<QStringList>& rows, int column, bool descending)
{
    const int key = column == vl_date ? vl_position : column;
    const bool numeric = key == vl_vno || key == vl_amount || key == vl_position;
    auto less = [&](const QStringList& a, const QStringList& b) {
        if (numeric)
            return a[key].toDouble() < b[key].toDouble();
        return a[key].compare(b[key], Qt::CaseInsensitive) < 0;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const QStringList& a, const QStringList& b) {
        return descending ? less(b, a) : less(a, b);
    });
}

ListedOpen member_to_open(const QString& v_type, const QString& serial_text)
{
    ListedOpen o;
    if (serial_text.trimmed().isEmpty() || serial_text.toLong() == 0) {
        o.stock_document = true;
        return o;
    }
    // The credit note, purchases and sales are opened by no list.
    for (const char* type : {"RV", "PV", "CE", "JV", "DN"})
        if (v_type == type)
            o.member = &member_for_type(v_type);
    return o;
}

}  // namespace tarvo::vouchers
