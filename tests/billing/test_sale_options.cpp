// The sale restrictions a bill form applies when it opens.
#include "billing/sale_options.h"
#include "billing_fixture.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tarvo::billing {
namespace {

// Puts one user at a time through sale_option_effects and compares the restrictions it returns
// with those written in the table. A case gives the op, the super user flag and the checked menus;
// the test gets a member from the op through member_for_op and answers each question about a menu
// from the checked list. The expected values come from effects(), and what becomes the test's
// name, so it must be unique and hold only letters, digits and underscores.
struct OptionsCase {
    const char* what;
    int op;
    bool super_user;
    QStringList checked;  // the switch menus carrying their check mark
    SaleOptionEffects expected;
};
void PrintTo(const OptionsCase& c, std::ostream* os)
{
    *os << '"' << c.what << '"';
}

// The values fill SaleOptionEffects by position, so they must stay in the order of its members;
// two swapped bools would still compile.
SaleOptionEffects effects(bool rate, bool cols, bool disc, bool modify, bool sb, std::optional<bool> reprint,
                          bool clear)
{
    return {rate, cols, disc, modify, sb, reprint, clear};
}

class Options : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(Options, LockWhatTheUserMayNotUse)
{
    const OptionsCase& c = GetParam();
    const SaleOptionEffects e = sale_option_effects(
        member_for_op(c.op), c.super_user, [&](const QString& menu) { return c.checked.contains(menu); });
    const SaleOptionEffects& x = c.expected;
    EXPECT_EQ(e.rate_enabled, x.rate_enabled);
    EXPECT_EQ(e.purchase_columns_hidden, x.purchase_columns_hidden);
    EXPECT_EQ(e.discount_locked, x.discount_locked);
    EXPECT_EQ(e.modify_disabled, x.modify_disabled);
    EXPECT_EQ(e.sale_boy_disabled, x.sale_boy_disabled);
    // The optional is compared whole: an empty one, {} in the cases, does not equal false. So
    // none_cash must return false, while super_cash must return no value.
    EXPECT_EQ(e.reprint_enabled, x.reprint_enabled);
    EXPECT_EQ(e.clear_disabled, x.clear_disabled);
}

const QStringList every_switch = {"show_prate_sale", "all_dis_sale",   "all_modify_sale",
                                  "sb_com",          "all_cash_print", "mnu_cl_hide"};

INSTANTIATE_TEST_SUITE_P(
    Users, Options,
    ::testing::Values(
        // The super user passes every restriction, whatever the menus say.
        OptionsCase{
            "super_cash", 2, true, {"mnu_cl_hide"}, effects(true, false, false, false, false, {}, false)},
        OptionsCase{"none_cash", 2, false, {}, effects(false, true, true, true, true, false, false)},
        OptionsCase{"all_cash", 2, false, every_switch,
                    effects(false, false, false, false, false, true, true)},
        // The counter bill has no Reprint, and its Clear ID is never hidden.
        OptionsCase{"all_counter", 1, false, every_switch,
                    effects(false, false, false, false, false, {}, false)},
        OptionsCase{
            "discount_only", 1, false, {"all_dis_sale"}, effects(false, true, false, true, true, {}, false)}),
    [](const ::testing::TestParamInfo<OptionsCase>& i) { return std::string(i.param.what); });

}  // namespace
}  // namespace tarvo::billing
