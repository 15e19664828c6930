/*
 * Builds the pieces that report screens put together around a run: cleared shared state, a date
 * verdict, panel text, voucher box tables and output settings. The functions do not call one
 * another, except that the particulars use the plain number text for the discount. Only the
 * clearing function writes the workstation's shared state; the output settings go into the run the
 * caller passes in.
 */
#include "books.h"

#include "core/dates.h"
#include "core/db.h"
#include "vouchers/voucher_data.h"

namespace tarvo::account_reports {

void clear_report_state(SharedState& state)
{
    state.rpt_path.clear();
    state.rpt_title.clear();
    state.rpt_date_from.clear();
    state.rpt_date_to.clear();
    state.rpt_selection.clear();
}

DateCheck check_report_date(const QString& text, const QDate& fin_yr_start, const QDate& fin_yr_end)
{
    const QDate d = parse_short_date(text);
    // Tested before the range, because an invalid QDate sorts before every valid one and would be
    // reported as outside the year.
    if (!d.isValid())
        return DateCheck::not_a_date;
    // Both ends count as inside: the first and the last day of the year pass.
    if (d < fin_yr_start || d > fin_yr_end)
        return DateCheck::outside_year;
    return DateCheck::ok;
}

std::optional<QStringList> account_particulars(Db& db, long code, bool with_terms)
{
    // The left join keeps an account without a matching city, which would otherwise look like a
    // missing account. The inserted column text must yield a column named clos_bal, read below.
    Recordset rs = db.open_query(
        QString("select a.addr1, a.addr2, a.ph, a.contact, a.disc, a.stop_billing, a.credit_lmt_amt, %1, "
                "c.name as city_name from ledger_acts a left join city c on c.code = a.city where a.code = ?")
            .arg(vouchers::closing_balance_column),
        {qlonglong(code)});
    if (rs.eof())
        return std::nullopt;
    const Money closing = Money::from_variant(rs["clos_bal"]);
    QStringList lines{rs.text("addr1").toUpper(), rs.text("addr2").toUpper(),
                      "Phone No : " + rs.text("ph").toUpper(),
                      "Contact Name : " + rs.text("contact").toUpper()};
    if (with_terms) {
        lines << "Discount : " + plain_number(Money::from_variant(rs["disc"]));
        if (rs["stop_billing"].toInt() == 1)
            lines << "WARNING : BILLING STOPPED";
    }
    // A closing balance of exactly zero is labelled Cr.
    lines << "Credit Limit : " + Money::from_variant(rs["credit_lmt_amt"]).fmt2() +
                 (closing <= Money{} ? " Closing Balance = Cr: " : " Closing Balance = Dr: ") +
                 closing.fmt2();
    lines << "City : " + rs.text("city_name").toUpper();
    return lines;
}

const std::vector<VoucherBox>& cash_book_boxes()
{
    static const std::vector<VoucherBox> boxes = {
        {"RECEIPTS", "RV", true, true},
        {"PAYMENTS", "PV", true, true},
        {"JOURNAL", "JV", true, true},
        {"CONTRA", "CE", true, true},
        {"DEBIT NOTES", "DN", false, false},
        {"CREDIT NOTES", "CN", false, false},
        {"PURCHASE VOUCHERS", "PR", false, false},
        {"SALES", "SR", false, false},
        {"PURCHASE", "SR", false, false},
    };
    return boxes;
}

const std::vector<VoucherBox>& ledger_print_boxes()
{
    // The YE row is hidden but ticked, unlike the other hidden rows, and shares its caption with
    // JV, so rows cannot be told apart by caption.
    static const std::vector<VoucherBox> boxes = {
        {"RECEIPT VOUCHERS", "RV", true, true},    {"PAYMENT VOUCHERS", "PV", true, true},
        {"JOURNAL VOUCHERS", "JV", true, true},    {"CONTRA ENTRIES", "CE", true, true},
        {"DEBIT NOTES", "DN", false, false},       {"CREDIT NOTES", "CN", false, false},
        {"PURCHASE VOUCHERS", "PR", false, false}, {"SALES VOUCHERS", "SR", false, false},
        {"JOURNAL VOUCHERS", "YE", false, true},
    };
    return boxes;
}

QString plain_number(Money m)
{
    QString t = m.fmt4();
    // Zeros are cut only after a decimal point, so "10000" keeps its own; "12.5000" becomes
    // "12.5".
    if (t.contains('.')) {
        while (t.endsWith('0')) t.chop(1);
        // "10000.0000" has by now shrunk to "10000.", so the bare point goes too.
        if (t.endsWith('.'))
            t.chop(1);
    }
    return t;
}

void set_output(ReportRun& run, Display display, int zoom)
{
    // Draft preview is the case left by both tests: preview output without the screen layout.
    run.output = display == Display::draft_print ? ReportOutput::printer : ReportOutput::preview;
    run.screen_layout = display == Display::screen;
    run.window = QRect(0, 0, 1024, 740);
    run.window_title.clear();
    run.zoom = zoom;
}

}  // namespace tarvo::account_reports
