// The item grid g1 of a stock-in entry: 37 columns per line (36 shown where
// the member has no ORDER column), kept as the
// texts the screen shows (the amounts are read back from them, as the
// totals are built from the rounded figures). The form mirrors this model.
#pragma once

#include "line_fields.h"
#include "members.h"

#include <QDate>
#include <QString>
#include <array>
#include <vector>

namespace tarvo::stock_in {

enum ItemCol {
    col_product = 0,
    col_pack,
    col_batch,
    col_exp,
    col_qty,
    col_fqty,
    col_pur_rate,
    col_p_tax,
    col_excise_rate,  // "EXCISE" per pack: no field fills it
    col_mrp_for_tax,
    col_mrp_incl,
    col_u_rate,
    col_rate2,
    col_disc,
    col_incl,
    col_p_sch_dis,
    col_s_sch_dis,
    col_vat,
    col_tax_type,
    col_stock_type,
    col_rack,  // "SHORT.P.QTY": the rack code of a line added in this opening
    col_short_fqty,
    col_a_qty,
    col_a_fqty,
    col_note,
    col_check,
    col_mcode,
    col_inv_code,
    col_basic_value,
    col_excise,
    col_sub_total,
    col_discount,
    col_tax,
    col_total,
    col_tax_col_on,
    col_ip_date,
    col_order,
    item_columns
};

using GridRow = std::array<QString, item_columns>;

// Headings, widths (layout units; 0 hides) and alignment of the grid.
struct GridLayout {
    std::array<QString, item_columns> heading;
    std::array<int, item_columns> width{};
    std::array<bool, item_columns> right{};
};
// The layout the member's grid opens with.
GridLayout opening_layout(const StockInMember& m);
// The columns the member's grid shows.
int grid_columns(const StockInMember& m);

// "HIDE COLUMNS" narrows the grid to product, batch, expiry, quantities,
// sale rate and the amounts (`hide`); "SHOW ALL" shows every column again.
void hide_columns(GridLayout& layout, bool hide);
// Right button on a column: its width between normal and narrow.
void toggle_column_width(GridLayout& layout, int col);

// The item grid's lines.
class ItemGrid {
public:
    int count() const { return int(rows_.size()); }
    bool empty() const { return rows_.empty(); }
    const GridRow& row(int i) const { return rows_.at(i); }
    GridRow& row(int i) { return rows_.at(i); }
    const std::vector<GridRow>& rows() const { return rows_; }
    void append(const GridRow& r) { rows_.push_back(r); }
    void remove(int i) { rows_.erase(rows_.begin() + i); }
    void clear() { rows_.clear(); }
    // "SORT AS FED": by INV CODE as numbers; "SORT ON PRODUCT": by name, case ignored.
    void sort_as_fed();
    void sort_on_product();

private:
    std::vector<GridRow> rows_;
};

// The header values a line takes into the grid and the data file.
struct EntryHeader {
    long supcode = 0;            // the chosen supplier, 0 when none
    QString bill_no;             // as typed
    QDate bill_date;             // tex1
    QDate input_date;            // tex (purchase: accounting date; delivery: input date)
    long vno = 0;                // txt_vno: 0 for a new entry
    int ord_no = 0;              // combo_ord: 0 outside order mode
    bool outside_state = false;  // the location (purchase): "Outside State" chosen
};

// The grid row of a line just added; `a_sqty` is the units in stock the
// data file gave the new row.
GridRow row_for_added_line(const StockInMember& m, const LineFields& f, const EntryHeader& h, long code,
                           long a_sqty);

// What MODIFY wrote beyond the line fields.
struct ModifiedLine {
    long a_sqty = 0;       // the row's units in stock after the change, as the data file keeps them
    QString product_name;  // the product's name in capitals (empty: the product field's text)
    int ord_no = 0;        // the order the row now stands against
};
// The row of the line taken up, rewritten by MODIFY as ADD would show the line.
void rewrite_modified_row(const StockInMember& m, GridRow& r, const LineFields& f, const ModifiedLine& w);

// An inventory row as the loaders read it.
struct StoredLine {
    long code = 0;
    long vno = 0;
    long supcode = 0;
    QString bill_no;
    QDate bill_date;
    QDate vdate;
    long mcode = 0;
    QString mname;
    int packing = 0;  // the line's own units per pack, as it came in
    long rak_id = 0;  // the line's own rack
    QString batch;
    QDate exp_dt;
    int p_sqty = 0, p_fqty = 0, a_sqty = 0;
    Money p_rate, p_tax, mrp, mrp_in, rate, disc, schm_disc, tax_rate;
    int incl = 0, tax_type = 0, stk_status = 0;
    QString tag;
    QString cust_name;
    int checked = 0;
    int ord_no = 0;
    int out_state = 0;
    QString version;  // the row's version when read: any write since gives another
};
// The grid row of a reloaded draft line (amounts computed): every cell as
// ADD showed it, from the line's own pack and rack.
GridRow row_for_draft_line(const StockInMember& m, const StoredLine& s);
// The grid row of a line of a saved entry opened again: the same.
GridRow row_for_saved_line(const StockInMember& m, const StoredLine& s);

// Taking a line up into the line fields for change.
FieldUpdates take_up_line(const StockInMember& m, const GridRow& r);

// The line's amounts from its own cells (columns 28 to 34).
void compute_row_amounts(const StockInMember& m, GridRow& r);

}  // namespace tarvo::stock_in
