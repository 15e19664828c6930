/*
 * Turns stock-in lines into rows of display text and back, and lays out the columns they appear
 * in. Added, modified and reloaded lines all pass through fill_from_fields, so they get the same
 * formats; the caller then sets the cells that come from elsewhere, such as the stock and the
 * line's code. compute_row_amounts has to run last, because it reads its inputs back from the
 * finished cells. take_up_line goes the other way, from a row to updates for the entry fields.
 */
#include "item_grid.h"

#include "core/dates.h"
#include "figures.h"
#include "line_amounts.h"

#include <algorithm>

namespace tarvo::stock_in {

namespace {

constexpr int default_width = 960;  // a grid column nobody sized

struct GridColumn {
    const char* heading;
    int width;
    bool right;
};

// Columns 0 to 26 as "SHOW ALL" lays them out again; the delivery note opens
// with exactly these.
const GridColumn shown_again[27] = {
    {"PRODUCT", 4000, false},    {"PACK", 700, true},        {"BATCH", 1000, true},
    {"EXP", 850, true},          {"QTY", 875, true},         {"FQTY", 700, true},
    {"PUR.RATE", 1150, true},    {"P.TAX", 700, true},       {"EXCISE", 800, false},
    {"MRP FOR TAX", 1500, true}, {"MRP INCL", 1500, true},   {"U RATE", 1500, true},
    {"RATE2", 0, false},         {"DISC", 800, true},        {"INCL", 800, true},
    {"P.SCH DIS", 1200, true},   {"S.SCH DIS", 1200, true},  {"VAT", 800, true},
    {"TAX TYPE", 800, false},    {"STOCK TYPE", 800, false}, {"SHORT.P.QTY", 0, false},
    {"SHORT.F.QTY", 0, false},   {"A.QTY", 0, true},         {"A.F.QTY", 900, false},
    {"NOTE", 5000, false},       {"CHECK", 1000, false},     {"MCODE", 1000, true},
};

// In the order of the columns from col_basic_value to col_tax_col_on; opening_layout picks a
// heading by its distance from the first of them.
const char* const amount_headings[] = {"BASIC VALUE", "EXCISE", "SUB TOTAL", "DISCOUNT",
                                       "TAX",         "TOTAL",  "TAX COL ON"};

QString number_text(int n)
{
    return QString::number(n);
}

// Writes just the cells that come from the line fields and the order number. Stock, INV CODE,
// excise per pack and the amounts are not touched, so a row being rewritten keeps its old values
// there until the caller replaces them.
void fill_from_fields(const StockInMember& m, GridRow& r, const LineFields& f, const EntryHeader& h)
{
    r[col_product] = f.product;
    r[col_pack] = f.pack.trimmed();
    r[col_batch] = f.batch.trimmed();
    r[col_exp] = f.expiry;
    // toInt gives 0 for text that is not a whole number, so "2.5" would show as 0;
    // validate_line_fields refuses such a quantity beforehand.
    r[col_qty] = number_text(f.qty.trimmed().toInt());
    r[col_fqty] = number_text(f.fqty.trimmed().toInt());
    r[col_pur_rate] = fixed(val(f.p_rate), purchase_rate_places(m));
    r[col_p_tax] = fixed(val(f.p_tax), 2);
    r[col_mrp_for_tax] = fixed(val(f.mrp), 4);
    r[col_mrp_incl] = fixed(val(f.mrp_in), 4);
    r[col_u_rate] = fixed(val(f.s_rate1), 4);
    r[col_disc] = fixed(val(f.disc), 2);
    r[col_incl] = f.inclusive ? "TRUE" : "FALSE";
    r[col_p_sch_dis] = fixed(val(f.schm_percent), 2);
    r[col_s_sch_dis] = fixed(val(f.schm_s_percent), 2);
    r[col_vat] = fixed(val(f.tax_rate), 2);
    // The type numbers are taken from the same conversion that prepares a line for storing, so
    // grid and data file agree. The first list entry gives 1, and no selection gives 0.
    const StockLine line = stock_line_from_fields(f, purchase_rate_places(m));
    r[col_tax_type] = number_text(line.tax_type);
    r[col_stock_type] = number_text(line.stk_status);
    // No rack leaves the cell empty, while a rack with code 0 shows as "0".
    r[col_rack] = f.rack_code ? QString::number(*f.rack_code) : QString();
    if (m.grid.stores_note)
        r[col_note] = f.note.trimmed();
    // The condition groups as (check_always_true or checked), so either one alone gives "TRUE".
    r[col_check] = m.grid.check_always_true || f.checked ? "TRUE" : "FALSE";
    r[col_mcode] = QString::number(f.mcode);
    if (m.grid.order_column)
        r[col_order] = QString::number(h.ord_no);
    if (m.parts.line_date)
        r[col_ip_date] = f.line_date;
}

}  // namespace

GridLayout opening_layout(const StockInMember& m)
{
    GridLayout l;
    for (int c = 0; c < 27; ++c) {
        l.heading[c] = shown_again[c].heading;
        l.width[c] = shown_again[c].width;
        l.right[c] = shown_again[c].right;
    }
    // Swaps which of the two stock columns is visible: the shared table hides A.QTY and shows
    // A.F.QTY.
    if (m.grid.shows_a_qty) {
        l.width[col_a_qty] = 900;
        l.width[col_a_fqty] = 0;
    }
    l.heading[col_inv_code] = "INV CODE";
    l.width[col_inv_code] = 1000;
    l.right[col_inv_code] = true;
    for (int c = col_basic_value; c <= col_tax_col_on; ++c) {
        l.heading[c] = amount_headings[c - col_basic_value];
        l.width[c] = 2000;
        l.right[c] = true;
    }
    if (m.grid.heads_last_columns) {
        l.heading[col_ip_date] = "I.P DATE";
        l.heading[col_order] = "ORDER";
        l.width[col_ip_date] = l.width[col_order] = 2000;
        l.right[col_ip_date] = l.right[col_order] = true;
    } else {
        l.width[col_ip_date] = l.width[col_order] = default_width;
    }
    // Has to follow the block that heads the last columns, since it takes back the heading and
    // width that block gave to ORDER.
    if (!m.grid.order_column) {
        l.heading[col_order].clear();
        l.width[col_order] = 0;
    }
    return l;
}

// ORDER is the last column, so showing one column fewer leaves out exactly that one and shifts no
// other.
int grid_columns(const StockInMember& m)
{
    return m.grid.order_column ? item_columns : item_columns - 1;
}

void hide_columns(GridLayout& layout, bool hide)
{
    if (hide) {
        for (int c : {int(col_pack), int(col_pur_rate), int(col_p_tax), int(col_excise_rate),
                      int(col_mrp_for_tax), int(col_mrp_incl)})
            layout.width[c] = 0;
        // This run of columns goes from RATE2 to MCODE, so U RATE just before it and INV CODE just
        // after it stay visible.
        for (int c = col_rate2; c <= col_mcode; ++c) layout.width[c] = 0;
        return;
    }
    // Only columns 0 to 26 are laid out again; INV CODE and the columns after it keep what they
    // have, as neither branch changes them. Alignment is only ever switched on here, never off.
    for (int c = 0; c < 27; ++c) {
        layout.heading[c] = shown_again[c].heading;
        layout.width[c] = shown_again[c].width;
        if (shown_again[c].right)
            layout.right[c] = true;
    }
}

// Column 0 resets columns 1 to 9 to their normal widths, and a column without a rule is left as it
// is. Column 1 at 1400 is at least 1001 and shrinks to 250; the next call finds 250 below 1001 and
// restores 1400.
void toggle_column_width(GridLayout& layout, int col)
{
    struct Rule {
        int col, normal, wide_from;
    };
    // wide_from is the width from which a column counts as wide. PACK opens at 700, under its
    // limit of 1001, so its first toggle widens it to 1400 instead of narrowing it.
    static const Rule rules[] = {{1, 1400, 1001}, {2, 1000, 901}, {3, 800, 701}, {4, 800, 701}, {5, 800, 701},
                                 {6, 1100, 901},  {7, 800, 701},  {8, 800, 701}, {9, 1500, 901}};
    if (col == 0) {
        for (const Rule& r : rules) layout.width[r.col] = r.normal;
        return;
    }
    for (const Rule& r : rules)
        if (r.col == col)
            layout.width[col] = layout.width[col] >= r.wide_from ? 250 : r.normal;
}

void ItemGrid::sort_as_fed()
{
    std::stable_sort(rows_.begin(), rows_.end(), [](const GridRow& a, const GridRow& b) {
        // Compared as numbers, because as text "10" would come before "9". The sort is stable, so
        // rows with equal codes keep their order.
        return val(a[col_inv_code]) < val(b[col_inv_code]);
    });
}

void ItemGrid::sort_on_product()
{
    // Being stable, this keeps several batches of one product in the order they had before.
    std::stable_sort(rows_.begin(), rows_.end(), [](const GridRow& a, const GridRow& b) {
        return a[col_product].compare(b[col_product], Qt::CaseInsensitive) < 0;
    });
}

GridRow row_for_added_line(const StockInMember& m, const LineFields& f, const EntryHeader& h, long code,
                           long a_sqty)
{
    GridRow r;
    fill_from_fields(m, r, f, h);
    r[col_a_qty] = whole_or_empty(a_sqty);
    r[col_inv_code] = QString::number(code);
    // Last, since the quantities, rates and types it needs are read from the cells filled above.
    compute_row_amounts(m, r);
    return r;
}

// INV CODE is not written here, so the row keeps the code of the line it stands for.
void rewrite_modified_row(const StockInMember& m, GridRow& r, const LineFields& f, const ModifiedLine& w)
{
    // fill_from_fields takes nothing but the order number from the header, so the other header
    // values can stay at their defaults.
    EntryHeader h;
    h.ord_no = w.ord_no;
    fill_from_fields(m, r, f, h);
    // The product field may have been emptied since (a click on the grid
    // empties it and keeps the product); the row names its product.
    if (!w.product_name.isEmpty())
        r[col_product] = w.product_name;
    r[col_a_qty] = whole_or_empty(w.a_sqty);
    compute_row_amounts(m, r);
}

GridRow row_for_draft_line(const StockInMember& m, const StoredLine& s)
{
    // The line as its fields were when it was added, in the formats ADD
    // writes: a reloaded or reopened entry looks as it did, and taking a
    // line up and pressing MODIFY writes back what the row holds.
    LineFields f;
    f.product = s.mname.toUpper();
    f.mcode = s.mcode;
    f.pack = QString::number(s.packing);
    f.batch = s.batch;
    f.expiry = fmt_expiry(s.exp_dt);
    f.qty = QString::number(s.p_sqty);
    f.fqty = QString::number(s.p_fqty);
    f.p_rate = plain(s.p_rate);
    f.p_tax = plain(s.p_tax);
    f.disc = plain(s.disc);
    f.mrp_in = plain(s.mrp_in);
    f.tax_rate = plain(s.tax_rate);
    f.mrp = plain(s.mrp);
    f.inclusive = s.incl == 1;
    f.schm_percent = plain(s.schm_disc);
    f.s_rate1 = plain(s.rate);
    // Not read from the stored line but worked out again from the purchase rate, the scheme and
    // the sale rate, which therefore must be set before this.
    f.schm_s_percent = scheme_on_sale_rate(f);
    // Stored types count from 1 and list positions from 0. A stored 0 becomes -1, which means no
    // selection.
    f.tax_type_index = s.tax_type - 1;
    f.stock_type_index = s.stk_status - 1;
    f.rack_code = s.rak_id;
    f.line_date = fmt_short_date(s.vdate);
    f.note = s.tag;
    f.checked = s.checked == 1;
    EntryHeader h;
    h.ord_no = s.ord_no;

    GridRow r;
    fill_from_fields(m, r, f, h);
    // Numbers outside the lists keep what is stored.
    r[col_tax_type] = QString::number(s.tax_type);
    r[col_stock_type] = QString::number(s.stk_status);
    r[col_a_qty] = whole_or_empty(s.a_sqty);
    r[col_inv_code] = QString::number(s.code);
    compute_row_amounts(m, r);
    return r;
}

GridRow row_for_saved_line(const StockInMember& m, const StoredLine& s)
{
    return row_for_draft_line(m, s);
}

FieldUpdates take_up_line(const StockInMember& m, const GridRow& r)
{
    FieldUpdates u;
    // Dividing the units by the scale gives the whole part, which is the product code the cell
    // holds.
    u.product_tag = static_cast<long>(val(r[col_mcode]).units() / Money::scale);
    u.set(Ctl::txt_product, r[col_product]);
    u.set(Ctl::txt_pack, r[col_pack]);
    u.set(Ctl::txt_batch, r[col_batch]);
    u.set(Ctl::tex_exp, fmt_expiry(parse_expiry(r[col_exp])));
    u.set(Ctl::txt_p_qty, r[col_qty]);
    u.set(Ctl::txt_p_fqty, r[col_fqty]);
    u.set(Ctl::txt_p_rate, r[col_pur_rate]);
    u.set(Ctl::txt_p_tax, r[col_p_tax]);
    u.set(Ctl::txt_mrp, r[col_mrp_for_tax]);
    u.set(Ctl::txt_mrp_in, r[col_mrp_incl]);
    u.set(Ctl::txt_s_rate1, r[col_u_rate]);
    u.set(Ctl::txt_disc, r[col_disc]);
    u.inclusive = r[col_incl] == "TRUE";
    u.set(Ctl::txt_schm_percent, r[col_p_sch_dis]);
    u.set(Ctl::txt_schm_s_percent, r[col_s_sch_dis]);
    u.set(Ctl::txt_tax_rate, r[col_vat]);
    // The reverse of the step from list position to number: cell "3" selects position 2, and "0"
    // gives -1, no selection.
    u.tax_type_index = leading_number(r[col_tax_type]) - 1;
    u.stock_type_index = leading_number(r[col_stock_type]) - 1;
    // An empty rack cell reads as code 0, as any number read from a cell.
    u.rack_code = static_cast<long>(val(r[col_rack]).units() / Money::scale);
    // Without the accounts panel the note and check mark are not passed on, so the updates say
    // nothing about them.
    if (m.parts.accounts_panel) {
        u.set(Ctl::txt_tag, r[col_note]);
        u.checked = r[col_check] == "TRUE";
    }
    if (m.parts.line_date)
        u.set(Ctl::tex2, r[col_ip_date]);
    return u;
}

void compute_row_amounts(const StockInMember& m, GridRow& r)
{
    LineAmountInputs in;
    in.tax_type = whole_quantity(r[col_tax_type]);
    in.qty = whole_quantity(r[col_qty]);
    in.fqty = whole_quantity(r[col_fqty]);
    in.mrp_for_tax = val(r[col_mrp_for_tax]);
    in.p_rate = val(r[col_pur_rate]);
    in.p_tax = val(r[col_p_tax]);
    in.excise = val(r[col_excise_rate]);
    in.disc = val(r[col_disc]);
    in.schm_disc = val(r[col_p_sch_dis]);
    AmountCells cells;
    // The present texts go in first because compute_line_amounts leaves some cells alone, and
    // those must survive the copy back. Both loops rely on AmountCell having the same order as the
    // grid columns.
    for (int i = 0; i < 7; ++i) cells[i] = r[col_basic_value + i];
    compute_line_amounts(cells, in, m.untaxed);
    for (int i = 0; i < 7; ++i) r[col_basic_value + i] = cells[i];
}

}  // namespace tarvo::stock_in
