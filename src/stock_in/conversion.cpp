#include "conversion.h"

#include "core/dates.h"
#include "core/msgbox.h"

#include <algorithm>

namespace tarvo::stock_in {

namespace {

constexpr int grid_default_width = 960;  // layout units, a column the layout leaves unsized

struct ColumnSpec {
    const char* heading;
    int width;  // layout units; 0 hides
    bool right;
};

const ColumnSpec conversion_columns[item_columns] = {
    {"Product", 4000, false},
    {"Pack", 700, true},
    {"Batch", 1000, true},
    {"Exp", 850, true},
    {"Qty", 875, true},
    {"F. Qty", 700, true},
    {"Pur. Rate", 1150, true},
    {"Pur. Tax", 700, true},
    {"Excise", 800, false},
    {"M.R.P.  For Tax", 1500, true},
    {"M.R.P.  Incl", 1500, true},
    {"U Rate", 1500, true},
    {"Rate2", 0, false},
    {"Disc", 800, true},
    {"Incl", 800, true},
    {"P. Sch Dis", 1200, true},
    {"S. Sch Dis", 1200, true},
    {"VAT", 800, true},
    {"Tax Type", 800, false},
    {"Stk Type", 800, false},
    {"Shrt P. Qty", 0, false},
    {"Shrt F. Qty", 0, false},
    {"A.Qty", 900, true},
    {"A. F. Qty", 900, false},
    {"Note", 5000, false},
    {"Check", 1000, false},
    {"M Code", 1000, true},
    {"INV Code", 1000, true},
    {"Basic Value", 2000, true},
    {"Excise", 2000, true},
    {"Sub Total", 2000, true},
    {"Dis", 2000, true},
    {"Tax", 2000, true},
    {"Total", 2000, true},
    {"Tax Col On", 2000, true},
    {"Selected", grid_default_width, true},
    {"V. No", grid_default_width, true},
};

const QString chosen = QStringLiteral("1");
const QString left_out = QStringLiteral("0");

// The lines of a note that the conversion may take: still delivery-note
// lines that nobody holds (modify 0: neither a draft nor open for
// modification on some workstation).
int note_op()
{
    return delivery_member().op;
}

// Thrown inside the saving transaction when a chosen line is no longer open;
// run_in_transaction rolls back and hands it on.
struct LinesTaken {};

StockInMember make_conversion()
{
    StockInMember m = delivery_member();
    m.form_name = "conv_pur";
    m.caption = "Convertion - D C To Purchase";
    m.untaxed = UntaxedRule::leave_blank;
    m.parts.line_date = false;
    return m;
}

}  // namespace

const StockInMember& conversion_member()
{
    static const StockInMember m = make_conversion();
    return m;
}

GridLayout conversion_layout()
{
    GridLayout l;
    for (int c = 0; c < item_columns; ++c) {
        l.heading[c] = conversion_columns[c].heading;
        l.width[c] = conversion_columns[c].width;
        l.right[c] = conversion_columns[c].right;
    }
    return l;
}

const QStringList& conversion_summary_headings()
{
    static const QStringList h = {"Class", "Pur",        "Dis",      "VAT On",        "VAT",
                                  "Total", "Profit Amt", "Sale Amt", "Sale % Profit", ""};
    return h;
}

const std::array<int, summary_columns>& conversion_summary_widths()
{
    static const std::array<int, summary_columns> w = {1300, 1300, 1200, 1200, 1200, 1200, 1200, 1200, 0, 0};
    return w;
}

std::vector<ListEntry> list_delivery_notes(Db& db, long supcode, const QDate& from, const QDate& to)
{
    std::vector<ListEntry> out;
    if (!from.isValid() || !to.isValid())
        return out;
    // The day after `to` as the open bound keeps the whole of the last day.
    // Lines without a voucher number are drafts whose marks were released,
    // not a saved note.
    for (Recordset rs =
             db.open_query("select del_note_no as billnos, vno, max(del_note_dt) as dn_date from inventory "
                           "where op = ? and modify = 0 and vno > 0 and supcode = ? and del_note_dt >= ? and "
                           "del_note_dt < ? "
                           "group by del_note_no, vno order by vno, del_note_no",
                           {note_op(), qlonglong(supcode), from, to.addDays(1)});
         !rs.eof(); rs.move_next())
        out.push_back({rs.text("billnos") + " Date :" + fmt_short_date(rs["dn_date"].toDate()),
                       static_cast<long>(rs.integer("vno"))});
    return out;
}

std::vector<GridRow> delivery_note_rows(Db& db, long note_vno)
{
    const StockInMember& m = conversion_member();
    std::vector<GridRow> rows;
    for (Recordset rs = db.open_query(stored_line_select + "where i.vno = ? and i.op = ? and i.modify = 0 "
                                                           "order by i.code",
                                      {qlonglong(note_vno), note_op()});
         !rs.eof(); rs.move_next()) {
        // The rates and taxes in their fixed formats and the amounts from
        // whole quantities, as a saved entry's lines are shown.
        GridRow r = row_for_saved_line(m, stored_line(rs, m));
        r[col_selected] = chosen;
        r[col_note_vno] = QString::number(note_vno);
        rows.push_back(r);
    }
    return rows;
}

bool note_loaded(const ItemGrid& grid, long note_vno)
{
    const QString vno = QString::number(note_vno);
    return std::any_of(grid.rows().begin(), grid.rows().end(),
                       [&](const GridRow& r) { return r[col_note_vno] == vno; });
}

void remove_note(ItemGrid& grid, long note_vno)
{
    const QString vno = QString::number(note_vno);
    for (int i = grid.count() - 1; i >= 0; --i)
        if (grid.row(i)[col_note_vno] == vno)
            grid.remove(i);
}

bool toggle_conversion_line(GridRow& row)
{
    QString& cell = row[col_selected];
    if (cell == chosen)
        cell = left_out;
    else if (cell == left_out)
        cell = chosen;
    else
        return false;
    return true;
}

bool line_chosen(const GridRow& row)
{
    return row[col_selected] == chosen;
}

std::vector<ConversionLine> chosen_lines(const ItemGrid& grid)
{
    std::vector<ConversionLine> out;
    for (const GridRow& r : grid.rows())
        if (line_chosen(r))
            out.push_back({r[col_inv_code].toLong(), r[col_note_vno].toLong()});
    return out;
}

ConversionOutcome save_conversion(Db& db, const std::vector<ConversionLine>& lines, const QString& bill_no,
                                  const QDate& bill_date)
{
    ConversionOutcome out;
    long vno = 0;
    TxOutcome tx;
    try {
        tx = run_in_transaction(db, retry_limit_conversion, [&](Db& d) {
            // The counter row stays locked until commit, so two workstations
            // converting at once draw different numbers.
            vno = static_cast<long>(take_doc_number(d, "vno"));
            if (vno == 0 && !lines.empty())
                vno = lines.front().note_vno;
            QStringList codes;
            for (const ConversionLine& l : lines) codes << QString::number(l.code);
            // One statement stamps every chosen line still open.
            const int stamped = d.run_sql(
                "update inventory set pur_bill_no = ?, vno = ?, pur_bill_dt = ?, op = ? "
                "where code = any(?::bigint[]) and op = ? and modify = 0",
                {bill_no, qlonglong(vno), bill_date, purchase_member().op, "{" + codes.join(",") + "}", note_op()});
            // A line converted or opened elsewhere since the notes were read
            // would leave the bill short of lines the user chose.
            if (stamped != int(lines.size()))
                throw LinesTaken{};
        });
    } catch (const LinesTaken&) {
        out.result = ConversionResult::lines_taken;
        out.prompt =
            "SOME OF THESE LINES WERE CONVERTED OR OPENED ON ANOTHER WORKSTATION. LIST THE NOTES AGAIN.";
        out.style = mb_ok + mb_critical;
        out.title = "TARVO";
        return out;
    }
    out.tries = tx.tries;
    if (!tx.ok) {
        out.prompt = "DATA CAN NOT BE UPDATED. TRY AGAIN.";
        out.style = mb_ok + mb_critical;
        out.title = "TARVO";
        return out;
    }
    out.result = ConversionResult::converted;
    out.vno = vno;
    return out;
}

}  // namespace tarvo::stock_in
