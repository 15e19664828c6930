// A sale line's amounts and their VAT class, the one arithmetic behind every
// bill line.
#include "billing/line_pricing.h"
#include "billing_fixture.h"

#include <gtest/gtest.h>

namespace tarvo::billing {
namespace {

// Each row holds a sale line's quantity, rate, discount and VAT percent beside the figures they
// must produce. The parameterised test prices the row once, compares the totals and the two
// account numbers its class leads to, then checks that the figures sit in that class's own
// columns. Rows share no state, so a further rate needs only a further row.
struct PricingCase {
    const char* what;
    long qty;
    const char* rate;
    const char* disc;
    const char* vat;
    VatClass vat_class;
    const char* gross;
    const char* discount;
    const char* vat_amount;
    const char* amount;
    int sale_act;
    int tax_act;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PricingCase.
void PrintTo(const PricingCase& c, std::ostream* os)
{
    *os << '"' << c.what << '"';
}

class Pricing : public ::testing::TestWithParam<PricingCase> {};

TEST_P(Pricing, SplitsTheLineByItsVatClass)
{
    const PricingCase& c = GetParam();
    const SaleLineAmounts a =
        price_sale_line(c.qty, Money::from_text(c.rate), Money::from_text(c.disc), Money::from_text(c.vat));
    EXPECT_EQ(a.vat_class, c.vat_class);
    EXPECT_EQ(a.gross, Money::from_text(c.gross));
    EXPECT_EQ(a.discount, Money::from_text(c.discount));
    EXPECT_EQ(a.vat, Money::from_text(c.vat_amount));
    EXPECT_EQ(a.amount, Money::from_text(c.amount));
    EXPECT_EQ(sale_account(a.vat_class), c.sale_act);
    EXPECT_EQ(output_vat_account(a.vat_class), c.tax_act);

    // Only the class's own columns hold the figures.
    const Money in_low = a.vat_class == VatClass::low ? a.gross : Money{};
    const Money in_high = a.vat_class == VatClass::high ? a.gross : Money{};
    const Money in_exempt = a.vat_class == VatClass::exempt ? a.gross : Money{};
    EXPECT_EQ(a.sale4, in_low);
    EXPECT_EQ(a.sale12, in_high);
    EXPECT_EQ(a.sale0, in_exempt);
    EXPECT_EQ(a.dis4 + a.dis12 + a.dis0, a.vat_class == VatClass::none ? Money{} : a.discount);
    // Together with the next check this settles both VAT columns: in the low class vat12 must be
    // zero, in the others it must equal the whole VAT.
    EXPECT_EQ(a.vat4 + a.vat12, a.vat);
    EXPECT_EQ(a.vat4, a.vat_class == VatClass::low ? a.vat : Money{});
}

// The discount comes off before VAT is added: 3 × 10 is 30, less 10 % is 27, 5 % of that is 1.35,
// together 28.35. A rate of 8 falls in no class, so even the gross is zero.
INSTANTIATE_TEST_SUITE_P(
    Lines, Pricing,
    ::testing::Values(
        PricingCase{"low", 3, "10", "10", "5", VatClass::low, "30", "3", "1.35", "28.35", 2, 12},
        PricingCase{"old low rate", 1, "100", "0", "4", VatClass::low, "100", "0", "4", "104", 2, 12},
        PricingCase{"high 14", 3, "10", "10", "14", VatClass::high, "30", "3", "3.78", "30.78", 3, 13},
        PricingCase{"high 13.5", 3, "10", "10", "13.5", VatClass::high, "30", "3", "3.645", "30.645", 3, 13},
        PricingCase{"high 12.5", 2, "10", "0", "12.50", VatClass::high, "20", "0", "2.5", "22.5", 3, 13},
        PricingCase{"exempt", 3, "10", "10", "0", VatClass::exempt, "30", "3", "0", "27", 4, 0},
        PricingCase{"four places", 3, "10.5", "10", "5", VatClass::low, "31.5", "3.15", "1.4175", "29.7675",
                    2, 12},
        // 0.125 × 1 % is 0.00125: rounded as it is formed, halves away from zero.
        PricingCase{"halves away from zero", 1, "0.125", "1", "0", VatClass::exempt, "0.125", "0.0013", "0",
                    "0.1237", 4, 0},
        PricingCase{"no class", 3, "10", "0", "8", VatClass::none, "0", "0", "0", "0", 0, 0}),
    [](const ::testing::TestParamInfo<PricingCase>& i) {
        // Test names may hold only letters, digits and underscores and must still differ
        // afterwards: "high 13.5" becomes high_13_5.
        std::string n = i.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

}  // namespace
}  // namespace tarvo::billing
