/*
 * Serves the ledger of one account: the choices offered, the request made from them, the fetch,
 * the closing balance's text and what a voucher opens as. `zoom_request` touches neither database
 * nor shared state; `show_zoom` takes its result, resets the report state and reads the rows. The
 * period's last day travels as an included day until `show_zoom` writes the report dates.
 */
#include "ledger_zoom.h"

#include "core/dates.h"
#include "core/db.h"

namespace tarvo::account_reports {

std::vector<AccountEntry> zoom_accounts(Db& db)
{
    std::vector<AccountEntry> out;
    for (Recordset rs = db.open_query("select name, code from ledger_acts order by name, code"); !rs.eof();
         rs.move_next())
        out.push_back({rs.text("name").toUpper(), long(rs.integer("code"))});
    return out;
}

const QStringList& zoom_voucher_types()
{
    static const QStringList types{"ALL", "RV", "CE", "PV", "JV", "CN", "DN", "SR", "PR"};
    return types;
}

vouchers::LedgerRequest zoom_request(long account, LedgerOption option, const QDate& from, const QDate& to,
                                     const QString& v_type)
{
    vouchers::LedgerRequest r;
    r.account = account;
    r.option = option;
    r.from = from;
    r.until = to;
    r.totals_date = to;
    const QString type = v_type.trimmed();
    // "ALL" becomes a null string; other text goes on trimmed but unchecked against
    // `zoom_voucher_types`.
    r.v_type = type == "ALL" ? QString() : type;
    r.bill_column = vouchers::LedgerBillColumn::receipt_or_bill;
    return r;
}

vouchers::LedgerView show_zoom(SharedState& state, const vouchers::LedgerRequest& r)
{
    // Clearing comes first so that the dates set next stand.
    clear_report_state(state);
    state.rpt_date_from = fmt_formula_date(r.from);
    state.rpt_date_to = fmt_formula_date(r.until.addDays(1));
    return vouchers::fill_voucher_ledger(state.conn, r);
}

QString zoom_closing_text(Money closing)
{
    if (closing < Money{}) {
        const QString digits = (-closing).fmt2();
        // Pads credits to 13 characters with zeros, so "250.00" gives "0000000250.00  Cr."; longer
        // text is not cut.
        return digits.rightJustified(13, '0') + "  Cr.";
    }
    if (closing > Money{})
        return closing.fmt2() + "  Dr.";
    return "0.00";
}

ZoomOpening zoom_opening(Db& db, const QString& v_type, long vno)
{
    static const QStringList opened{"RV", "PV", "CE", "JV", "DN"};
    // Other types and numbers below 1 return without a query.
    if (!opened.contains(v_type) || vno <= 0)
        return ZoomOpening::nothing;
    // A purchase's returns are "DN" rows of the purchase, written by the
    // stock-in screen with serial 0; only that screen changes them.
    const bool stock =
        db.scalar("select exists (select 1 from daybok where vno = ? and sl_no = 0)", {qlonglong(vno)})
            .toBool();
    return stock ? ZoomOpening::stock_document : ZoomOpening::voucher;
}

}  // namespace tarvo::account_reports
