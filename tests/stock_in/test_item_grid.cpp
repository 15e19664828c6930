// The item grid model: rows of added and reloaded lines, taking a line up
// for change, sorting, and the column toggles.
#include "stock_in/item_grid.h"

#include <gtest/gtest.h>

namespace tarvo::stock_in {
namespace {

// Shared input for the tests that add, modify, take up or reload a line; each test overrides only
// what it needs. Batch and note carry spaces on both sides on purpose, so the rows built from them
// show whether the text is trimmed.
LineFields a_line()
{
    LineFields f;
    f.product = "PARACETAMOL 500";
    f.mcode = 7;
    f.pack = "15";
    f.batch = " B1 ";
    f.expiry = "02/26";
    f.qty = "10";
    f.fqty = "2";
    f.p_rate = "100";
    f.p_tax = "5";
    f.disc = "5";
    f.mrp_in = "126";
    f.tax_rate = "5";
    f.mrp = "120";
    f.schm_percent = "10";
    f.s_rate1 = "8";
    f.tax_type_index = 0;
    f.stock_type_index = 0;
    f.rack_code = 3;
    f.line_date = "01/05/25";
    f.note = " CASH BILL ";
    f.checked = false;
    return f;
}

TEST(ItemGrid, AnAddedLineFillsItsRow)
{
    EntryHeader h;
    h.ord_no = 12;
    // The order number comes from the header, while 501 and 180 are handed in by the caller and
    // land in the inventory code and A.QTY cells.
    const GridRow r = row_for_added_line(purchase_member(), a_line(), h, 501, 180);
    EXPECT_EQ(r[col_batch], "B1");
    EXPECT_EQ(r[col_pur_rate], "100.00");
    EXPECT_EQ(r[col_mrp_for_tax], "120.0000");
    EXPECT_EQ(r[col_incl], "TRUE");
    // The combo index counts from 0 but the cell holds the tax type from 1, so index 0 is written
    // as 1. Taking the line up has to subtract the one again.
    EXPECT_EQ(r[col_tax_type], "1");
    EXPECT_EQ(r[col_rack], "3");
    EXPECT_EQ(r[col_a_qty], "180");  // 10 packs and 2 free of 15 units, as the data file counts them
    EXPECT_EQ(r[col_note], "CASH BILL");
    EXPECT_EQ(r[col_check], "FALSE");
    EXPECT_EQ(r[col_inv_code], "501");
    EXPECT_EQ(r[col_ip_date], "01/05/25");
    EXPECT_EQ(r[col_order], "12");
    // Basic value is 10 x 100 = 1000. The scheme takes 10 %, leaving 900, and the discount takes 5
    // % of that, leaving 855. Tax at 5 % is 42.75, so the total is 897.75. The 2 free packs add
    // nothing under tax type 1.
    EXPECT_EQ(r[col_total], "897.75");
    // The delivery note keeps no note and always checks its lines.
    const GridRow d = row_for_added_line(delivery_member(), a_line(), h, 502, 180);
    EXPECT_EQ(d[col_note], "");
    // The entered line is unchecked, so TRUE here comes from the member and not from the field.
    EXPECT_EQ(d[col_check], "TRUE");
    EXPECT_EQ(d[col_ip_date], "");
}

TEST(ItemGrid, AModifiedRowShowsWhatIsLeftAfterSales)
{
    // 2 packs of 10 with 10 units sold, changed to 1 pack: nothing left (the
    // data file's 0), an empty A.QTY.
    LineFields f = a_line();
    f.pack = "10";
    f.qty = "1";
    f.fqty = "0";
    GridRow r;
    r[col_product] = "PARACETAMOL 500";
    r[col_order] = "12";
    f.product = "";  // emptied by a click on the grid
    // The leading 0 is the stock left after the change, and it must show as an empty cell rather
    // than as "0". The emptied product field must not blank the product cell.
    rewrite_modified_row(purchase_member(), r, f, ModifiedLine{0, "PARACETAMOL 500", 12});
    EXPECT_EQ(r[col_a_qty], "");
    EXPECT_EQ(r[col_basic_value], "100.00");
    EXPECT_EQ(r[col_product], "PARACETAMOL 500");
    EXPECT_EQ(r[col_order], "12");
}

TEST(ItemGrid, TakingALineUpGivesBackItsFields)
{
    // The row is built by the add path, so this is a round trip: what comes back is the cell text,
    // such as 120.0000 for an MRP typed as 120 and the note without its outer spaces.
    const GridRow r = row_for_added_line(purchase_member(), a_line(), EntryHeader{}, 501, 180);
    const FieldUpdates u = take_up_line(purchase_member(), r);
    EXPECT_EQ(u.product_tag, 7);
    EXPECT_EQ(u.text_of(Ctl::txt_product), QString("PARACETAMOL 500"));
    EXPECT_EQ(u.text_of(Ctl::tex_exp), QString("02/26"));
    EXPECT_EQ(u.text_of(Ctl::txt_mrp), QString("120.0000"));
    EXPECT_EQ(u.inclusive, true);
    EXPECT_EQ(u.tax_type_index, 0);
    EXPECT_EQ(u.rack_code, 3);
    EXPECT_EQ(u.text_of(Ctl::txt_tag), QString("CASH BILL"));
    EXPECT_EQ(u.text_of(Ctl::tex2), QString("01/05/25"));
    // The row does hold a date, having been built for a purchase. The delivery member still gives
    // no update for this control, which differs from an update to empty text.
    EXPECT_FALSE(take_up_line(delivery_member(), r).text_of(Ctl::tex2).has_value());
}

TEST(ItemGrid, AReloadedLineShowsItsOwnPackAndRackAsAddedShowedThem)
{
    StoredLine s;
    s.code = 9;
    s.mcode = 7;
    s.mname = "Paracetamol 500";
    s.packing = 12;
    s.batch = "B1";
    s.exp_dt = QDate(2026, 2, 1);
    s.p_sqty = 10;
    s.p_fqty = 2;
    // Deliberately not the 144 units that 12 packs of 12 make, so the A.QTY check proves that the
    // cell shows the stored stock and not a figure worked out from the packs.
    s.a_sqty = 170;
    s.p_rate = Money::from_text("100");
    s.p_tax = Money::from_text("5");
    s.mrp = Money::from_text("120");
    s.mrp_in = Money::from_text("126");
    s.incl = 1;
    s.schm_disc = Money::from_text("10");
    s.disc = Money::from_text("5");
    s.tax_type = 1;
    s.stk_status = 1;
    s.vdate = QDate(2025, 5, 1);
    s.ord_no = 4;
    s.rak_id = 3;
    s.rate = Money::from_text("8");
    s.tax_rate = Money::from_text("5");
    s.tag = "CASH BILL";
    const GridRow r = row_for_draft_line(purchase_member(), s);
    EXPECT_EQ(r[col_product], "PARACETAMOL 500");
    EXPECT_EQ(r[col_pack], "12");  // the line's own packing, whatever the product's is now
    EXPECT_EQ(r[col_rack], "3");
    EXPECT_EQ(r[col_pur_rate], "100.00");
    EXPECT_EQ(r[col_p_sch_dis], "10.00");
    EXPECT_EQ(r[col_a_qty], "170");
    EXPECT_EQ(r[col_exp], "02/26");
    EXPECT_EQ(r[col_ip_date], "01/05/25");
    EXPECT_EQ(r[col_order], "4");
    EXPECT_EQ(r[col_total], "897.75");
    EXPECT_EQ(r[col_check], "FALSE");
    EXPECT_EQ(row_for_draft_line(delivery_member(), s)[col_ip_date], "");

    // Added and reloaded, a line shows the same cells.
    LineFields f = a_line();
    f.pack = "12";
    // The shared line leaves this field unset. It is filled before the row is built because the
    // loop below compares every column with the stored line.
    f.schm_s_percent = scheme_on_sale_rate(f);
    EntryHeader h;
    h.ord_no = 4;
    // Code 9 and order 4 repeat the stored line's, and 144 is (10 + 2) x 12 units, so the rows can
    // differ only in how they were built.
    const GridRow added = row_for_added_line(purchase_member(), f, h, 9, 144);
    GridRow stored = r;
    stored[col_a_qty] = added[col_a_qty];  // nothing of it sold when it was added
    for (int c = 0; c < item_columns; ++c) EXPECT_EQ(stored[c], added[c]) << "column " << c;
    const GridRow d_added = row_for_added_line(delivery_member(), f, h, 9, 144);
    GridRow d_stored = row_for_draft_line(delivery_member(), s);
    d_stored[col_a_qty] = d_added[col_a_qty];
    for (int c = 0; c < item_columns; ++c) EXPECT_EQ(d_stored[c], d_added[c]) << "column " << c;
}

TEST(ItemGrid, SortOnProductAndBackAsFed)
{
    ItemGrid g;
    const char* names[] = {"zinc", "Amox", "cetirizine"};
    int code = 30;
    for (const char* n : names) {
        GridRow r;
        r[col_product] = n;
        // Codes fall from 30 to 28 as rows are appended, so code order is the reverse of append
        // order and the two cannot be mistaken for each other.
        r[col_inv_code] = QString::number(code--);
        g.append(r);
    }
    g.sort_on_product();
    EXPECT_EQ(g.row(0)[col_product], "Amox");
    EXPECT_EQ(g.row(2)[col_product], "zinc");
    // Going back means ascending inventory code: zinc, appended first with code 30, ends up last.
    g.sort_as_fed();
    EXPECT_EQ(g.row(0)[col_inv_code], "28");
    EXPECT_EQ(g.row(2)[col_inv_code], "30");
}

// A width of 0 hides a column. The two members show opposite halves of the A.QTY and A.FQTY pair.
TEST(GridLayout, OpeningLayoutsOfTheMembers)
{
    const GridLayout p = opening_layout(purchase_member());
    EXPECT_EQ(p.width[col_a_qty], 900);
    EXPECT_EQ(p.width[col_a_fqty], 0);
    EXPECT_EQ(p.heading[col_ip_date], "I.P DATE");
    EXPECT_EQ(p.width[col_rate2], 0);
    EXPECT_TRUE(p.right[col_inv_code]);
    const GridLayout d = opening_layout(delivery_member());
    EXPECT_EQ(d.width[col_a_qty], 0);
    EXPECT_EQ(d.width[col_a_fqty], 900);
    EXPECT_EQ(d.heading[col_order], "");
}

TEST(GridLayout, HideAndShowAgain)
{
    for (const StockInMember* m : {&purchase_member(), &delivery_member()}) {
        GridLayout l = opening_layout(*m);
        hide_columns(l, true);
        for (int c : {int(col_pack), int(col_pur_rate), int(col_mrp_incl), int(col_disc), int(col_mcode)})
            EXPECT_EQ(l.width[c], 0) << c;
        for (int c : {int(col_product), int(col_batch), int(col_qty), int(col_u_rate), int(col_inv_code)})
            EXPECT_GT(l.width[c], 0) << c;
        hide_columns(l, false);
        // Showing the columns again gives both members the delivery layout's widths, so a purchase
        // grid does not return to its own opening widths. Only columns 0 to 26 are compared.
        const GridLayout again = opening_layout(delivery_member());
        for (int c = 0; c < 27; ++c)
            EXPECT_EQ(l.width[c], again.width[c]) << m->form_name.toStdString() << " column " << c;
    }
}

// Repeated toggles on one grid, where each step starts from the widths the step before left
// behind.
TEST(GridLayout, RightButtonWidths)
{
    GridLayout l = opening_layout(purchase_member());
    toggle_column_width(l, col_pack);  // 700 wide at opening
    EXPECT_EQ(l.width[col_pack], 1400);
    toggle_column_width(l, col_pack);
    EXPECT_EQ(l.width[col_pack], 250);
    // Toggling the product column acts on other columns: pack goes from 250 back to 1400, and the
    // MRP for tax column becomes 1500.
    toggle_column_width(l, col_product);
    EXPECT_EQ(l.width[col_pack], 1400);
    EXPECT_EQ(l.width[col_mrp_for_tax], 1500);
    // Read after the product toggle, so the check measures only this column's own toggle, which
    // must change nothing.
    const int before = l.width[col_mrp_incl];
    toggle_column_width(l, col_mrp_incl);
    EXPECT_EQ(l.width[col_mrp_incl], before);
}

// The order depends on the last action as well as the member. For a purchase the action follows
// the invoice type combo and precedes the stock type combo; for a delivery it follows the stock
// type combo, with the add button next.
TEST(Members, FocusOrderPutsTheLastActionAfterItsAnchor)
{
    const auto p = focus_order(purchase_member(), Ctl::cmd_add);
    auto at = std::find(p.begin(), p.end(), Ctl::combo_inv_type);
    // Stops the test here if the anchor is absent, since the lines below dereference positions
    // after it.
    ASSERT_NE(at, p.end());
    EXPECT_EQ(*(at + 1), Ctl::cmd_add);
    EXPECT_EQ(*(at + 2), Ctl::combo_stock_type);
    const auto d = focus_order(delivery_member(), Ctl::cmd_modify);
    at = std::find(d.begin(), d.end(), Ctl::combo_stock_type);
    EXPECT_EQ(*(at + 1), Ctl::cmd_modify);
    EXPECT_EQ(*(at + 2), Ctl::cmd_add);
    EXPECT_EQ(member_for_op(4).caption, "Delivery Note");
}

}  // namespace
}  // namespace tarvo::stock_in
