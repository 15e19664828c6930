// The order quantity rules as a table of cases, and the grid commands that
// apply them row by row.
#include "orders/order_sheet.h"
#include "orders/quantities.h"

#include <gtest/gtest.h>
#include <optional>

namespace tarvo::orders {
namespace {

// Chooses which quantity function the test body calls, so that one table can hold the cases of all
// four rules.
enum class Rule { fill, multiple, level, sales };

// One line of the table, filled by position, so the order of the fields matters. n and mixed reach
// multiple_sales_quantity alone, and loose reaches fill_quantity as well. An empty ord expects no
// quantity at all, which differs from an expected 0.
struct QtyCase {
    const char* what;
    Rule rule;
    RowFigures f;
    bool loose = false, mixed = false;
    int n = 2;
    std::optional<double> ord;
};

class Quantities : public ::testing::TestWithParam<QtyCase> {};

TEST_P(Quantities, FollowTheRule)
{
    const QtyCase& c = GetParam();
    std::optional<double> got;
    switch (c.rule) {
        case Rule::fill:
            got = fill_quantity(c.f, c.loose);
            break;
        case Rule::multiple:
            got = multiple_sales_quantity(c.f, c.n, c.loose, c.mixed);
            break;
        case Rule::level:
            got = level_quantity(c.f);
            break;
        case Rule::sales:
            got = sales_quantity(c.f);
            break;
    }
    // Two optionals are equal when both are empty or both hold the same number, so a case
    // expecting no value can't pass with 0. Example: fill with pack 10, stock 3, level 20 and
    // sales 10 aims at the larger figure, 20 - 3 = 17 loose, or 2 packs.
    EXPECT_EQ(got, c.ord) << c.what;
}

// Figures: pack, cur, level, avg.
INSTANTIATE_TEST_SUITE_P(
    Table, Quantities,
    ::testing::Values(
        QtyCase{"fill to the level", Rule::fill, {10, 3, 20, 10}, false, false, 2, 2.0},
        QtyCase{"fill to the sales", Rule::fill, {10, 3, 20, 30}, false, false, 2, 3.0},
        QtyCase{"fill, level 5, sales 13", Rule::fill, {10, 3, 5, 13}, false, false, 2, 1.0},
        QtyCase{"fill loose", Rule::fill, {10, 3, 20, 10}, true, false, 2, 17.0},
        QtyCase{"fill loose, stock above the target orders nothing",
                Rule::fill,
                {10, 25, 20, 10},
                true,
                false,
                2,
                0.0},
        QtyCase{"fill in packs, stock above the target orders nothing",
                Rule::fill,
                {10, 50, 20, 10},
                false,
                false,
                2,
                0.0},
        QtyCase{"fill, pack 0: unchanged", Rule::fill, {0, 3, 20, 10}, false, false, 2, std::nullopt},
        QtyCase{"sales times 2", Rule::multiple, {10, 3, 20, 10}, false, false, 2, 2.0},
        QtyCase{"mixed, level 40 at least the sales", Rule::multiple, {10, 3, 40, 10}, false, true, 2, 4.0},
        QtyCase{"mixed, stock 50: floor at 0", Rule::multiple, {10, 50, 20, 10}, false, true, 2, 0.0},
        QtyCase{"not mixed, stock 50: nothing short", Rule::multiple, {10, 50, 20, 10}, false, false, 2, 0.0},
        QtyCase{"loose mixed: level less stock, unrounded",
                Rule::multiple,
                {10, 25, 20, 10},
                true,
                true,
                2,
                -5.0},
        QtyCase{"loose, sales times 3", Rule::multiple, {10, 3, 5, 10}, true, false, 3, 27.0},
        QtyCase{
            "sales times, pack 0: unchanged", Rule::multiple, {0, 3, 5, 10}, false, false, 2, std::nullopt},
        QtyCase{"get products: 100 - 30 in tens", Rule::level, {10, 30, 100, 0}, false, false, 2, 7.0},
        QtyCase{"get products above the level: 0", Rule::level, {10, 130, 100, 0}, false, false, 2, 0.0},
        QtyCase{"get products, pack 0: none", Rule::level, {0, 30, 100, 0}, false, false, 2, 0.0},
        QtyCase{"by sales", Rule::sales, {10, 3, 0, 25}, false, false, 2, 3.0}),
    [](const ::testing::TestParamInfo<QtyCase>& info) { return "case_" + std::to_string(info.index); });

TEST(QuantityRules, RoundUpAndMultiplierAndMonthKeys)
{
    // Rounds towards positive infinity, not away from zero, hence -2 and not -3.
    EXPECT_EQ(round_up(-2.5), -2);
    EXPECT_EQ(round_up(1.0), 1);
    EXPECT_EQ(round_up(1.01), 2);
    // A typed value below 1 gives no multiplier even where it would round to 1, as 0.6 shows.
    // Halves go to the even number: 2.5 gives 2 and 3.5 gives 4.
    struct {
        double typed;
        std::optional<int> n;
    } const multipliers[] = {{0.4, std::nullopt}, {0.6, std::nullopt}, {1, 1}, {2.5, 2}, {3.5, 4},
                             {-3, std::nullopt}};
    for (const auto& m : multipliers) EXPECT_EQ(sales_multiplier(m.typed), m.n) << m.typed;
    // The key is the month times 10000 plus the year: 12 * 10000 + 2007 for the month before
    // January 2008. Keys don't sort by date, as 122007 is larger than 12008, the month after it.
    EXPECT_EQ(last_month_key(QDate(2008, 1, 15)), 122007);
    EXPECT_EQ(month_key(QDate(2008, 1, 15)), 12008);
    EXPECT_EQ(month_key(QDate(2009, 3, 1)), 32009);
}

// Builds a row from cell texts. An mcode of 0 leaves the product cell blank, which makes a history
// row in the tests below.
OrderRow row(const QString& pack, const QString& cur, const QString& level, const QString& avg,
             long long mcode)
{
    OrderRow r;
    r[col_pack] = pack;
    r[col_cur_stk] = cur;
    r[col_level] = level;
    r[col_avg_sale] = avg;
    r[col_mcode] = mcode ? QString::number(mcode) : QString();
    return r;
}

TEST(OrderSheetCommands, ACellReadsItsLeadingNumber)
{
    // Reading stops where a plain decimal ends, so 1e5 is 1, and text with no leading number is 0.
    // The sixteen-digit value is below 2^53, so a double holds it exactly.
    const struct {
        const char* text;
        double value;
    } cells[] = {{"", 0},
                 {"12", 12},
                 {"-2.5", -2.5},
                 {"12abc", 12},
                 {"1e5", 1},
                 {" 7", 7},
                 {"abc", 0},
                 {"-7", -7},
                 {"0012", 12},
                 {"100000", 100000},
                 {"120000000", 120000000},
                 {"1234567890123456", 1234567890123456.0},
                 {"12-", 12}};
    for (const auto& c : cells) {
        OrderRow r;
        r[col_ord] = c.text;
        EXPECT_EQ(r.value(col_ord), c.value) << c.text;
    }
}

TEST(OrderSheetCommands, FillMarkAndFilter)
{
    // The steps below share these rows, so each starts from what the one before left.
    OrderSheet rows = {row("10", "3", "20", "", 1), row("", "", "", "", 0), row("10", "50", "20", "", 2)};
    rows[2][col_min_stk] = "0";
    rows[0][col_min_stk] = "5";
    fill_avg_sale(rows, {{1, 10}, {2, 60}});
    EXPECT_EQ(rows[0][col_avg_sale], "10");
    EXPECT_EQ(rows[1][col_avg_sale], "0");
    EXPECT_TRUE(rows[0].grey);  // 10 sold over a stock of 3
    EXPECT_TRUE(rows[1].grey);  // a history row has no pack
    EXPECT_TRUE(rows[2].grey);  // 60 over 50
    fill_avg_sale(rows, {});
    EXPECT_TRUE(rows[0].grey) << "a grey row stays grey";

    rows[0][col_avg_sale] = "10";
    // false asks for whole packs: 20 - 3 = 17 is rounded up to 2 packs of 10.
    fill_qty(rows, false);
    EXPECT_EQ(rows[0][col_ord], "2");
    EXPECT_EQ(rows[1][col_ord], "") << "no pack, no quantity";
    // Writes 0 even into the row whose quantity was blank.
    remove_qty(rows);
    EXPECT_EQ(rows[1][col_ord], "0");

    all_products_clicked(rows, true);  // the box was ticked: hide the rows with Min Stk 0
    EXPECT_FALSE(rows[0].hidden);
    EXPECT_FALSE(rows[1].hidden) << "a history row has no product";
    EXPECT_TRUE(rows[2].hidden);
    all_products_clicked(rows, false);
    EXPECT_FALSE(rows[2].hidden);

    // remove_qty has cleared the quantities, so one is set again to give show_order a row to keep.
    rows[0][col_ord] = "2";
    show_order(rows, true);
    EXPECT_FALSE(rows[0].hidden);
    EXPECT_TRUE(rows[2].hidden);
    show_order(rows, false);
    EXPECT_FALSE(rows[2].hidden);
}

}  // namespace
}  // namespace tarvo::orders
