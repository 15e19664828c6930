/*
 * Gathers cash bills and customer credit notes over two number ranges, totals them, and prints the
 * gathered lines. The typed limits are checked first, and a reversed range ends the work before
 * anything is read. Both queries give their results the same column names, so one reader builds
 * the lines of either list. Printing does not query again: it copies the lines it is handed into a
 * work table and takes only the headings from the criteria, so the caller must pass the criteria
 * those lines were gathered with.
 */
#include "cash_collection.h"

#include "core/dates.h"
#include "core/db.h"
#include "core/msgbox.h"
#include "core/vat_classes.h"
#include "core/work_tables.h"
#include "report/formula.h"
#include "report/printing.h"
#include "plain_number.h"
#include "told_failure.h"

namespace tarvo::stock_reports {

namespace {

long leading_number(const QString& text)
{
    return long(masters::typed_value(text));
}

// A number as the headings write it: its value after one blank.
QString blank_number(long n)
{
    return " " + QString::number(n);
}

// Expects one result row per document, under the column names looked up here; a query for another
// list has to supply all of them.
std::vector<CashColLine> read_lines(Db& db, const QString& sql, const QVariantList& params)
{
    std::vector<CashColLine> lines;
    for (const QVariantMap& r : db.rows(sql, params)) {
        CashColLine l;
        l.number = r.value("b_no").toLongLong();
        l.date = r.value("b_dt").toDate();
        l.v_sale_low = Money::from_variant(r.value("v_low"));
        l.v_sale_high = Money::from_variant(r.value("v_high"));
        l.exempt = Money::from_variant(r.value("v_exempt"));
        l.vat_low = Money::from_variant(r.value("vat_low"));
        l.vat_high = Money::from_variant(r.value("vat_high"));
        l.amount = Money::from_variant(r.value("amount"));
        lines.push_back(l);
    }
    return lines;
}

}  // namespace

QStringList cash_col_headings(int vat_scheme, bool credit_notes)
{
    // The rates come from the tax scheme, so the headings can differ from the 4 and 12 in the
    // names of the database columns that feed them.
    const QString low = plain_number(regime_rate(VatClass::low, vat_scheme));
    const QString high = plain_number(regime_rate(VatClass::high, vat_scheme));
    return {credit_notes ? "Cr Note No" : "Bill No", "Bill Date", "V Sale " + low, "V Sale " + high, "T.E. Sale",
            "VAT " + low, "VAT " + high, "Amount"};
}

QStringList CashColLine::cells() const
{
    return {blank_number(number), fmt_short_date(date), v_sale_low.fmt2(), v_sale_high.fmt2(), exempt.fmt2(),
            vat_low.fmt2(), vat_high.fmt2(), amount.fmt2()};
}

// A warning alone does not end the work; only a reversed range sets stop. With both bill limits 0,
// two warnings are given, the bills are left out and the credit notes can still be read.
CashCollection cash_collection(Db& db, const CashColCriteria& c)
{
    CashCollection out;
    const long cash_from = leading_number(c.cash_from), cash_to = leading_number(c.cash_to);
    const long note_from = leading_number(c.note_from), note_to = leading_number(c.note_to);
    if (cash_from <= 0)
        out.warnings.push_back({"INVALID BILL NO", "TARVO : INVALID DATA", mb_critical, "Text1"});
    if (cash_to <= 0)
        out.warnings.push_back({"INVALID BILL NO", "TARVO : INVALID DATA", mb_critical, "Text2"});
    // An upper note limit of 0 with a lower one above it is also a reversed range, so this warning
    // is followed by the one below and the lists stay empty, unless the bill range has already
    // ended the work.
    if (note_to == 0 && note_from > 0)
        out.warnings.push_back({"INVALID BILL NO", "TARVO", mb_critical, "Text3"});
    // Returns before the note range is compared, so at most one of the two range messages is given
    // in a run.
    if (cash_to < cash_from) {
        out.warnings.push_back(
            {"'FROM ' VALUE SHOULD BE LESS THAN OR EQUAL TO ' TO ' VALUE", QString(), mb_ok, "Text1"});
        out.stop = true;
        return out;
    }
    if (note_from > note_to) {
        out.warnings.push_back(
            {"' FROM ' VALUE SHOULD BE LESSER OR EQUAL TO ' TO ' VALUE", QString(), mb_ok, "Text3"});
        out.stop = true;
        return out;
    }
    // The user condition adds a third placeholder, and range adds the matching third value under
    // the same test; the two must change together.
    const QString user = c.userid ? " and userid = ?" : QString();
    const auto range = [&c](long from, long to) {
        QVariantList p{qlonglong(from), qlonglong(to)};
        if (c.userid)
            p << qlonglong(*c.userid);
        return p;
    };
    // The upper limit needs no test here, as it is known by now not to lie below cash_from. The
    // query makes one line per bill number, taking the discount off the sales of each class; each
    // sum has its own coalesce, so that a missing discount does not turn the difference into null.
    if (cash_from > 0) {
        out.bills = read_lines(
            db,
            "select cash_no as b_no, max(inv_date) as b_dt, "
            "coalesce(sum(sale4_amt),0) - coalesce(sum(disc_4),0) as v_low, "
            "coalesce(sum(sale12_amt),0) - coalesce(sum(disc_12),0) as v_high, "
            "coalesce(sum(sale0_amt),0) - coalesce(sum(disc_0),0) as v_exempt, "
            "coalesce(sum(vat4_amt),0) as vat_low, coalesce(sum(vat12_amt),0) as vat_high, "
            "coalesce(sum(row_amt),0) as amount from bills where cash_no >= ? and cash_no <= ?" +
                user + " group by cash_no order by cash_no",
            range(cash_from, cash_to));
    }
    // Tests the upper limit, unlike the bills, so a lower limit left at 0 reads the notes from the
    // beginning up to note_to. With both at 0 no notes are read.
    if (note_to > 0) {
        out.notes = read_lines(
            db,
            "select cr_note_no as b_no, max(vdate) as b_dt, coalesce(sum(vat4_pur),0) as v_low, "
            "coalesce(sum(vat12_pur),0) as v_high, coalesce(sum(te_pur),0) as v_exempt, "
            "coalesce(sum(vat4_amt),0) as vat_low, coalesce(sum(vat12_amt),0) as vat_high, "
            "coalesce(sum(row_amt),0) as amount from inventory where op = 2 and cr_note_no >= ? "
            "and cr_note_no <= ?" +
                user + " group by cr_note_no order by cr_note_no",
            range(note_from, note_to));
    }
    // The totals are the sums of the grids' amounts as shown (two decimals).
    Money cash, notes;
    // Each amount is rounded before it is added: two amounts of 10.004 total 20.00, as the shown
    // lines add up, where rounding only the sum would give 20.01.
    for (const CashColLine& l : out.bills) cash += l.amount.round2();
    for (const CashColLine& l : out.notes) notes += l.amount.round2();
    out.cash_total = cash;
    out.notes_total = notes;
    out.label3 = "CASH SALES  : " + cash.fmt2();
    out.label4 = "CREDIT NOTES  :  " + notes.fmt2();
    out.label5 = "TOTAL COLLECTION  :  " + (cash - notes).fmt2();
    return out;
}

std::pair<QString, QString> cash_col_headings_formulas(const CashColCriteria& c, bool summary)
{
    // Both numbers already begin with a blank, which is why the summary heading has none after its
    // colons. The limits are parsed as in cash_collection, so the heading names the range that was
    // used rather than the text typed.
    const QString from = blank_number(leading_number(c.cash_from)), to = blank_number(leading_number(c.cash_to));
    const QString hd1 = summary ? "Report Of Cash Collection Summary  - User " + c.user_text +
                                      "  From Bill No:" + from + " To Bill No :" + to
                                : "Report Of Cash Collection - User " + c.user_text + " From Bill No :  " + from +
                                      "  -  " + to + ".";
    const QString hd2 = "Credit Notes No :  " + blank_number(leading_number(c.note_from)) + "  -  " +
                        blank_number(leading_number(c.note_to)) + ".";
    return {report::formula_text(hd1), report::formula_text(hd2)};
}

ReportResult print_cash_collection(SharedState& state, const CashColCriteria& c, const CashCollection& shown,
                                   bool summary, bool laser)
{
    // Emptying and filling share one transaction, and a failure in any line leads to the told
    // failure below instead of a report.
    const TxOutcome tx = run_in_transaction(state.conn, retry_limit_once, [&](Db& d) {
        recreate_work_table(d, "cash_col");
        const QString insert =
            "insert into pg_temp.cash_col (op, bill_cr_no, bill_dt, v_sal_4, v_sal_12, te_sal, vat_4, vat_12, "
            "amount) values (?, ?, ?, ?, ?, ?, ?, ?, ?)";
        // The op value is what tells bills from notes in the shared table. The amount is stored
        // rounded, as it was added into the totals, while the sales and VAT columns keep their
        // full value.
        for (const auto& [op, lines] : {std::pair{1, &shown.bills}, std::pair{2, &shown.notes}})
            for (const CashColLine& l : *lines)
                d.run_sql(insert, {op, qlonglong(l.number), l.date, l.v_sale_low.to_variant(),
                                   l.v_sale_high.to_variant(), l.exempt.to_variant(), l.vat_low.to_variant(),
                                   l.vat_high.to_variant(), l.amount.round2().to_variant()});
    });
    if (!tx.ok)
        return told_fill_failure(state, tx, "THE REPORT");
    ReportRun run;
    run.folder = "sal_rpts";
    run.base_name = summary ? "cash_col_sum" : "cash_col";
    run.screen_layout = laser;
    run.paper = set_paper_form_8x12;
    run.output = ReportOutput::preview;
    run.window = QRect(0, 0, 1024, 728);
    run.zoom = 114;
    // The criteria are used only here, for the heading texts; they do not filter the lines again.
    const auto [hd1, hd2] = cash_col_headings_formulas(c, summary);
    run.formulas = {{"hd1", hd1}, {"hd2", hd2}};
    state.rpt_window_options.has_group_tree = true;
    return run_report(state, run);
}

}  // namespace tarvo::stock_reports
