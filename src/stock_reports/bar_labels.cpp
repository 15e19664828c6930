/*
 * Reads stock batches into rows of cell texts and turns those rows into labels along one of two
 * paths: a work table filled for a report template, or a grid of cells for a preview sheet.
 * Because the rows pass through an editable list as text, label counts and start places are parsed
 * again on the way out, by one shared rounding rule. Both paths take a start place, so that a
 * partly used sheet can be continued; the report skips places with blank rows, the sheet by
 * computing where its first label stands.
 */
#include "bar_labels.h"

#include "core/dates.h"
#include "core/db.h"
#include "core/money.h"
#include "core/msgbox.h"
#include "core/work_tables.h"
#include "told_failure.h"
#include "plain_number.h"

#include <cmath>

namespace tarvo::stock_reports {

namespace {

// The text ends in a blank because read_list appends its where clause directly; the result names
// here are the keys it looks up.
const char* const list_columns =
    "select code, mname, medicines.packing, (p_sqty + p_fqty) as tqty, exp_dt, batch, supcode, tax_rate, mrp_in, "
    "rate from inventory join medicines on medicines.mcode = inventory.mcode ";

std::vector<LabelRow> read_list(Db& db, const QString& where, const QVariantList& params)
{
    std::vector<LabelRow> out;
    for (const QVariantMap& r : db.rows(list_columns + where, params)) {
        LabelRow l;
        l.product = r.value("mname").toString();
        l.packing = r.value("packing").toString();
        l.qty = r.value("tqty").toString();
        l.code = r.value("code").toString();
        // The label count starts as the quantity taken in, paid and free together, and may then be
        // changed on its own.
        l.labels = l.qty;
        l.exp = fmt_expiry(r.value("exp_dt").toDate());
        l.batch = r.value("batch").toString();
        l.sup = r.value("supcode").toString();
        l.mrp_in = plain_number(Money::from_variant(r.value("mrp_in")));
        const Money rate = Money::from_variant(r.value("rate"));
        // The rate with its tax added and four decimals kept: 50 at a tax rate of 12 gives 56.
        l.per_unit = (rate + rate.percent(Money::from_variant(r.value("tax_rate")))).fmt4();
        out.push_back(l);
    }
    return out;
}

// A number rounded half to even; none when the text is no number.
std::optional<long long> rounded_even(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > 1e15)
        return std::nullopt;
    return (long long)std::nearbyint(v);  // the default rounding mode: halves to even
}

}  // namespace

QStringList LabelRow::cells() const
{
    // The order must match label_list_headings and the indexes in from_cells, since edited rows
    // come back by position alone.
    return {"", product, packing, qty, code, labels, exp, batch, sup, mrp_in, per_unit};
}

LabelRow LabelRow::from_cells(const QStringList& c)
{
    LabelRow l;
    // A list that is too short gives empty texts for its missing cells instead of an index out of
    // range.
    const auto at = [&](int i) { return i < c.size() ? c[i] : QString(); };
    l.product = at(1);
    l.packing = at(2);
    l.qty = at(3);
    l.code = at(4);
    l.labels = at(5);
    l.exp = at(6);
    l.batch = at(7);
    l.sup = at(8);
    l.mrp_in = at(9);
    l.per_unit = at(10);
    return l;
}

QStringList label_list_headings()
{
    return {"", "Product", "Packing", "Qty", "Bar Code", "No Labels", "Exp", "Batch", "Sup", "MRP IN", "Per Unit"};
}

std::vector<LabelRow> label_list(Db& db, long voucher, long stock_row)
{
    if (voucher >= 1)
        return read_list(db, "where vno = ? order by code", {qlonglong(voucher)});
    return read_list(db, "where code = ?", {qlonglong(stock_row)});
}

std::vector<LabelRow> product_labels(Db& db, long mcode)
{
    // The column mcode is in both joined tables, so the filter has to name its table.
    std::vector<LabelRow> rows = read_list(db, "where inventory.mcode = ? and a_sqty > 0 order by code",
                                           {qlonglong(mcode)});
    for (LabelRow& r : rows) r.labels = "1";
    return rows;
}

std::optional<int> start_position(const QString& typed)
{
    const auto n = rounded_even(typed);
    if (!n || *n < -32768 || *n > 32767)
        return std::nullopt;
    return int(*n);
}

int label_count(const QString& text)
{
    const auto n = rounded_even(text);
    if (!n || *n < 0)
        return 0;
    // Halves go to the even neighbour, so "2.5" gives 2 labels and "3.5" gives 4; the cap bounds
    // what one mistyped count can produce.
    return int(std::min<long long>(*n, 100000));
}

ReportResult print_label_report(SharedState& state, const std::vector<LabelRow>& rows, int start)
{
    const TxOutcome tx = run_in_transaction(state.conn, retry_limit_once, [&](Db& d) {
        recreate_work_table(d, "bar_printing");
        // Each blank row uses up one place: a start of 4 puts 3 rows with code 0 ahead of the
        // first label.
        if (start > 1)
            d.run_sql("insert into pg_temp.bar_printing (code) select 0 from generate_series(1, ?)", {start - 1});
        for (const LabelRow& r : rows) {
            // A batch without labels is skipped before its code and packing are cast to numbers,
            // so those cells need to hold whole numbers only where something is printed.
            const int n = label_count(r.labels);
            if (n == 0)
                continue;
            // The cells as they stand, bound: a name with an apostrophe prints.
            d.run_sql("insert into pg_temp.bar_printing (code, prod_name, prod_pac, exp) "
                      "select ?::bigint, ?, ?::smallint, ? from generate_series(1, ?)",
                      {r.code.trimmed(), r.product.left(50), r.packing.trimmed(), r.exp.left(5), n});
        }
    });
    if (!tx.ok)
        return told_fill_failure(state, tx, "THE LABELS");
    // Set on the shared state after the fill has succeeded and before run_report is called with
    // that state.
    state.rpt_window_options.has_print_setup = true;
    ReportRun run;
    run.template_name = "invoices/bar_code.rpt";
    run.printer_ready = true;  // no default-printer lookup and no paper form of its own
    run.output = ReportOutput::preview;
    run.window = QRect(0, 0, 1078, 724);
    run.zoom = 200;
    return run_report(state, run);
}

QString ask_start_position(SharedState& state)
{
    bool ok = false;
    const QString typed = state.msg->input("START POSITION OF LABEL.", "NUMBER INPUT", "1", &ok);
    return ok ? typed : QString();
}

std::optional<ReportResult> label_report(SharedState& state, const std::vector<LabelRow>& rows, LabelStart how)
{
    const auto start = start_position(ask_start_position(state));
    // A cancelled question comes back as an empty text, which is no number, and so ends here like
    // any other unreadable entry. A typed 0 ends the button's run, while the key's run goes on
    // from place 1.
    if (!start || (*start < 1 && how == LabelStart::button))
        return std::nullopt;
    return print_label_report(state, rows, std::max(*start, 1));
}

// ---- Sheet ----

const SheetLayout& sheet_in_use()
{
    // A static object, so the pointer that a LabelSheet keeps to its layout stays valid after the
    // call. The values follow the field order of SheetLayout.
    static const SheetLayout l{7, 147, 80, 18, 11, 28, 23, "Code 128", 24, "Arial Narrow", 5, "Tarvo", false};
    return l;
}

const SheetLayout& sheet_large()
{
    static const SheetLayout l{4, 48, 145, 35, 11, 57, 31, "Code 128", 18, "Arial", 6, "KALMIR Tarvo", true};
    return l;
}

int LabelSheet::display_column(int column) const
{
    // Each label takes two columns and a gap follows each pair: columns 1 and 2 stay, 3 and 4
    // become 4 and 5, 5 and 6 become 7 and 8, which leaves 3 and 6 for gaps.
    return column + (column - 1) / 2;
}

QString label_text(const LabelRow& r, const SheetLayout& layout)
{
    if (!layout.large)
        return r.product + " Exp:" + r.exp + " MRPIN:" + r.mrp_in + " C." + r.code;
    return r.product + " P." + r.packing + " Exp:" + r.exp + " B." + r.batch + " MRPIN:" + r.mrp_in + " R." +
           r.per_unit + " C." + r.code + " S:" + r.sup;
}

std::variant<LabelSheet, SheetRefusal> label_sheet(const std::vector<LabelRow>& rows, const QString& typed,
                                                   const SheetLayout& layout)
{
    const auto s = start_position(typed);
    if (!s)
        return SheetRefusal{"Error in input", mb_information};
    if (*s < 1 || *s > layout.last_place)
        return SheetRefusal{"Invalid Position", mb_critical};
    LabelSheet sheet;
    sheet.layout = &layout;
    // The division rounds up to the label row, and p is the place within it. With seven across,
    // place 10 gives r = 2 and p = 3, so the grid starts with 5 rows and the first label's bars
    // stand in row 3, column 5.
    const int r = (*s + layout.across - 1) / layout.across;
    const int p = *s - layout.across * (r - 1);
    sheet.rows = 2 * r + 1;
    int c = 2 * p - 1;
    for (const LabelRow& row : rows) {
        for (int n = label_count(row.labels); n > 0; --n) {
            // The last two grid rows are the ones being filled, so sheet.rows has to grow before a
            // label of the next row is placed.
            const int bar_row = sheet.rows - 2, text_row = sheet.rows - 1;
            sheet.cells.push_back({bar_row, c, SheetCell::Kind::bar_code, row.code.trimmed()});
            sheet.cells.push_back({bar_row, c + 1, SheetCell::Kind::side, layout.side_text});
            sheet.cells.push_back({text_row, c, SheetCell::Kind::text, label_text(row, layout)});
            c += 2;
            if (c > 2 * layout.across) {
                sheet.rows += 2;
                c = 1;
            }
        }
    }
    return sheet;
}

}  // namespace tarvo::stock_reports
