// The summary by VAT class, summed from the item grid's shown figures.
#include "stock_in/class_totals.h"

#include <gtest/gtest.h>

namespace tarvo::stock_in {
namespace {

// A grid row with the cells the totals read.
GridRow line(const char* p_tax, const char* basic, const char* disc, const char* sch, const char* tax_col_on,
             const char* tax, const char* total, const char* qty = "0", const char* fqty = "0",
             const char* pack = "0", const char* u_rate = "0")
{
    // The quantity cells default to "0", which makes the sale value zero, so tests about purchase
    // figures can leave them out.
    GridRow r;
    r[col_p_tax] = p_tax;
    r[col_basic_value] = basic;
    r[col_disc] = disc;
    r[col_p_sch_dis] = sch;
    r[col_tax_col_on] = tax_col_on;
    r[col_tax] = tax;
    r[col_total] = total;
    r[col_qty] = qty;
    r[col_fqty] = fqty;
    r[col_pack] = pack;
    r[col_u_rate] = u_rate;
    return r;
}

// Tells a cell that was not written from one written as zero; an unwritten cell is one the refresh
// leaves as it stands.
QString at(const SummaryCells& s, int row, int col)
{
    return s[row][col].value_or("<unset>");
}

// The loop runs over the four class rows and relies on their being consecutive, from sum_low to
// sum_other. Exempt goods have no VAT cell to write, and the totals row gets no VAT ON.
TEST(ClassTotals, AnEmptyGridWritesZeroesAndLeavesTheRest)
{
    const SummaryCells s = refresh_class_totals(ItemGrid{}, 1);
    for (int r = sum_low; r <= sum_other; ++r) {
        EXPECT_EQ(at(s, r, scol_pur), "0.00");
        EXPECT_EQ(at(s, r, scol_profit_amt), "0.00");
        EXPECT_FALSE(s[r][scol_sale_pct].has_value());
    }
    EXPECT_FALSE(s[sum_exempt][scol_vat].has_value());
    EXPECT_FALSE(s[sum_totals][scol_vat_on].has_value());
    EXPECT_EQ(at(s, sum_totals, scol_total), "0.00");
}

TEST(ClassTotals, ALineGoesUnderTheRowItsCaptionNames)
{
    // 4 % is the low row "4%" under regime 0, and "Other" under regimes 1
    // and 2, whose low row is "5%"; a rate no caption names is "Other".
    ItemGrid grid;
    // The rate is matched by value, so "4.00" belongs to the caption "4%".
    grid.append(line("4.00", "100.00", "0", "0", "100.00", "4.00", "104.00"));
    grid.append(line("12", "50.00", "0", "0", "50.00", "6.00", "56.00"));
    const SummaryCells r0 = refresh_class_totals(grid, 0);
    EXPECT_EQ(at(r0, sum_low, scol_pur), "100.00");
    EXPECT_EQ(at(r0, sum_low, scol_vat_on), "100.00");
    // 12 is not moved to the nearest class, 12.5%; its VAT of 6.00 goes under Other.
    EXPECT_EQ(at(r0, sum_other, scol_vat), "6.00");
    for (int regime : {1, 2}) {
        const SummaryCells r = refresh_class_totals(grid, regime);
        // Both lines now fall here: 100.00 + 50.00 bought and 4.00 + 6.00 of VAT.
        EXPECT_EQ(at(r, sum_other, scol_pur), "150.00") << regime;
        EXPECT_EQ(at(r, sum_other, scol_vat), "10.00") << regime;
        EXPECT_EQ(at(r, sum_low, scol_pur), "0.00") << regime;
    }
    // Each regime's own rates, by their captions.
    EXPECT_EQ(class_of_rate(0, Money::from_text("12.5")), sum_high);
    EXPECT_EQ(class_of_rate(0, Money::whole(5)), sum_other);
    EXPECT_EQ(class_of_rate(1, Money::whole(5)), sum_low);
    EXPECT_EQ(class_of_rate(1, Money::from_text("13.5")), sum_high);
    EXPECT_EQ(class_of_rate(1, Money::whole(14)), sum_other);
    EXPECT_EQ(class_of_rate(2, Money::whole(14)), sum_high);
    EXPECT_EQ(class_of_rate(2, Money{}), sum_exempt);
}

// 10 % and 10 % of 100.00 make 20.00, although the line itself takes off only 19.00 to reach
// 81.00, the second percentage being applied to what the first left. The summary's discount is
// therefore not always the basic value less the taxed value.
TEST(ClassTotals, DiscountAddsBothPercentagesOnTheBasicValue)
{
    ItemGrid grid;
    grid.append(line("5", "100.00", "10", "10", "81.00", "4.05", "85.05"));
    const SummaryCells s = refresh_class_totals(grid, 1);
    EXPECT_EQ(at(s, sum_low, scol_discount), "20.00");
}

TEST(ClassTotals, TotalsAddTheShownFigures)
{
    // 0.0060 in each class shows as 0.01; the totals row adds the shown figures.
    ItemGrid grid;
    grid.append(line("5", "0.60", "1", "0", "0.59", "0.03", "0.62"));
    grid.append(line("14", "0.60", "1", "0", "0.59", "0.08", "0.67"));
    const SummaryCells s = refresh_class_totals(grid, 2);
    EXPECT_EQ(at(s, sum_low, scol_discount), "0.01");
    EXPECT_EQ(at(s, sum_high, scol_discount), "0.01");
    // Adding before rounding would give 0.0120 and show 0.01, which would not agree with the two
    // rows above it. Code that sums the lines afresh for this row breaks this.
    EXPECT_EQ(at(s, sum_totals, scol_discount), "0.02");
    EXPECT_EQ(at(s, sum_totals, scol_pur), "1.20");
    EXPECT_EQ(at(s, sum_totals, scol_vat), "0.11");
}

// (10 + 2) x 10 x 1.50 = 180.00; the free packs count in the sale value but add nothing to the
// cost, so the profit is 180.00 - 100.00 = 80.00.
TEST(ClassTotals, SaleValueCountsFreeGoodsAndGivesTheProfit)
{
    // 10 + 2 packs of 10 units at 1.50 a unit: 180.00 of sales on 100.00 bought.
    ItemGrid grid;
    grid.append(line("0", "100.00", "0", "0", "", "0", "100.00", "10", "2", "10", "1.5000"));
    const SummaryCells s = refresh_class_totals(grid, 1);
    EXPECT_EQ(at(s, sum_exempt, scol_sale_amt), "180.00");
    EXPECT_EQ(at(s, sum_exempt, scol_profit_amt), "80.00");
    // VAT ON stays unwritten for exempt goods even when the class holds a line.
    EXPECT_FALSE(s[sum_exempt][scol_vat_on].has_value());
}

// These texts and the rates tested with class_of_rate go together: a change of a regime's rate has
// to show in both.
TEST(ClassTotals, CaptionsFollowTheRegime)
{
    EXPECT_EQ(class_captions(0), (QStringList{"4%", "12.5%", "0%", "Other", "Totals"}));
    EXPECT_EQ(class_captions(1), (QStringList{"5%", "13.5%", "0%", "Other", "Totals"}));
    EXPECT_EQ(class_captions(2), (QStringList{"5%", "14%", "0%", "Other", "Totals"}));
}

}  // namespace
}  // namespace tarvo::stock_in
