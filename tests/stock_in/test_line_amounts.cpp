// The seven amounts of a stock-in line, from the worked figures and the edge
// cases of the line-amount rules.
#include "stock_in/line_amounts.h"

#include <gtest/gtest.h>

namespace tarvo::stock_in {
namespace {

Money m(const char* s)
{
    return Money::from_text(s);
}

struct AmountCase {
    const char* name;
    LineAmountInputs in;
    UntaxedRule rule;
    // expected: BASIC VALUE, EXCISE, SUB TOTAL, DISCOUNT, TAX, TOTAL, TAX COL ON
    AmountCells want;
};

class LineAmountTable : public ::testing::TestWithParam<AmountCase> {};

TEST_P(LineAmountTable, WritesTheRow)
{
    const AmountCase& c = GetParam();
    AmountCells cells;
    compute_line_amounts(cells, c.in, c.rule);
    const char* names[] = {"BASIC VALUE", "EXCISE", "SUB TOTAL", "DISCOUNT", "TAX", "TOTAL", "TAX COL ON"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(cells[i].toStdString(), c.want[i].toStdString()) << c.name << ": " << names[i];
}

// Quantity 10 + 2 free at rate 100, scheme 10 %, discount 5 %, tax 5 %, MRP 120.
LineAmountInputs worked(int tax_type)
{
    return {tax_type, 10, 2, m("120"), m("100"), m("5"), Money{}, m("5"), m("10")};
}

INSTANTIATE_TEST_SUITE_P(
    WorkedFigures, LineAmountTable,
    ::testing::Values(AmountCase{"type 1",
                                 worked(1),
                                 UntaxedRule::tax_zero,
                                 {"1000.00", "0.00", "1000.00", "145.00", "42.75", "897.75", "855.00"}},
                      AmountCase{"type 2",
                                 worked(2),
                                 UntaxedRule::tax_zero,
                                 {"1000.00", "0.00", "1000.00", "145.00", "51.30", "906.30", "1026.00"}},
                      AmountCase{"type 3",
                                 worked(3),
                                 UntaxedRule::tax_zero,
                                 {"1000.00", "0.00", "1000.00", "145.00", "60.00", "915.00", "1200.00"}},
                      AmountCase{"type 4",
                                 worked(4),
                                 UntaxedRule::tax_zero,
                                 {"1000.00", "0.00", "1000.00", "145.00", "72.00", "927.00", "1440.00"}},
                      AmountCase{"3 x 33.33 at 2.5 % and 12.5 %",
                                 {1, 3, 0, Money{}, m("33.33"), m("12.5"), Money{}, m("2.5"), Money{}},
                                 UntaxedRule::tax_zero,
                                 {"99.99", "0.00", "99.99", "2.50", "12.19", "109.68", "97.49"}},
                      AmountCase{"scheme 10 and discount 10 on 100 x 10",
                                 {1, 10, 0, Money{}, m("100"), m("5"), Money{}, m("10"), m("10")},
                                 UntaxedRule::tax_zero,
                                 {"1000.00", "0.00", "1000.00", "190.00", "40.50", "850.50", "810.00"}}));

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, LineAmountTable,
    ::testing::Values(
        // Untaxed: TAX "0", TAX COL ON not written, TOTAL = SUB TOTAL - DISCOUNT.
        AmountCase{"untaxed",
                   {1, 10, 2, m("120"), m("100"), Money{}, Money{}, m("5"), m("10")},
                   UntaxedRule::tax_zero,
                   {"1000.00", "0.00", "1000.00", "145.00", "0", "855.00", ""}},
        // The conversion screen leaves an untaxed line's TAX empty; the total is the same.
        AmountCase{"untaxed, conversion",
                   {1, 10, 2, m("120"), m("100"), Money{}, Money{}, m("5"), m("10")},
                   UntaxedRule::leave_blank,
                   {"1000.00", "0.00", "1000.00", "145.00", "", "855.00", ""}},
        // A 100 % scheme takes the whole rate: DISCOUNT = BASIC VALUE, TRP tax 0.00.
        AmountCase{"full scheme",
                   {2, 4, 1, m("50"), m("25"), m("5"), Money{}, m("10"), m("100")},
                   UntaxedRule::tax_zero,
                   {"100.00", "0.00", "100.00", "100.00", "0.00", "0.00", "0.00"}},
        // A tax type outside 1 to 4 writes neither tax cell.
        AmountCase{"tax type 0",
                   {0, 10, 0, m("120"), m("100"), m("5"), Money{}, Money{}, Money{}},
                   UntaxedRule::tax_zero,
                   {"1000.00", "0.00", "1000.00", "0.00", "", "1000.00", ""}},
        // Free goods change neither basic value nor discount under type 1.
        AmountCase{"free goods, type 1",
                   {1, 10, 50, m("120"), m("100"), m("5"), Money{}, m("5"), Money{}},
                   UntaxedRule::tax_zero,
                   {"1000.00", "0.00", "1000.00", "50.00", "47.50", "997.50", "950.00"}},
        // Halves of a paisa round away from zero: 0.125 -> 0.13 and 1.005 -> 1.01.
        AmountCase{"half paisa",
                   {1, 1, 0, Money{}, m("0.125"), m("804"), Money{}, Money{}, Money{}},
                   UntaxedRule::tax_zero,
                   {"0.13", "0.00", "0.13", "0.00", "1.01", "1.14", "0.13"}},
        // A per-pack discount of 0.00005 rounds to nothing per pack but is
        // 0.50 over 9999 packs: each amount is formed whole before rounding.
        AmountCase{"large quantity",
                   {1, 9999, 0, Money{}, m("0.0005"), Money{}, Money{}, m("10"), Money{}},
                   UntaxedRule::tax_zero,
                   {"5.00", "0.00", "5.00", "0.50", "0", "4.50", ""}}));

TEST(LineAmounts, AnUnwrittenTaxKeepsItsTextAndTheTotalUsesIt)
{
    AmountCells cells;
    cells[amt_tax] = "7.00";
    cells[amt_tax_col_on] = "140.00";
    compute_line_amounts(cells, {9, 1, 0, Money{}, m("100"), m("5"), Money{}, Money{}, Money{}},
                         UntaxedRule::tax_zero);
    EXPECT_EQ(cells[amt_tax], "7.00");
    EXPECT_EQ(cells[amt_tax_col_on], "140.00");
    EXPECT_EQ(cells[amt_total], "107.00");
}

TEST(LineAmounts, ComputingTwiceGivesTheSameTexts)
{
    AmountCells once, twice;
    compute_line_amounts(once, worked(2), UntaxedRule::tax_zero);
    twice = once;
    compute_line_amounts(twice, worked(2), UntaxedRule::tax_zero);
    EXPECT_EQ(once, twice);
}

TEST(LineAmounts, QuantitiesAreWholeWithHalvesToEven)
{
    const struct {
        const char* text;
        int want;
    } cases[] = {{"10", 10}, {"2.5", 2}, {"3.5", 4}, {"", 0}, {"abc", 0}, {"40000", 32767}};
    for (const auto& c : cases) EXPECT_EQ(whole_quantity(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace tarvo::stock_in
