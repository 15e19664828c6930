// The member table of the voucher screens: each member's respects as one
// row, and what every member must hold for the engine to work.
#include "core/shared_state.h"
#include "report/report.h"
#include "report_test_support.h"
#include "vouchers/members.h"

#include <gtest/gtest.h>
#include <set>

namespace tarvo::vouchers {
namespace {

struct MemberRow {
    const char* v_type;
    const char* form_name;
    const char* caption;
    const char* menu;
    int cash_narration, other_narration;
    PartySide side;
    const char* against_ref;
    BillCutoff cutoff;
    AmountRule amount;
    bool auto_adjust, payin_slip;
    const char* voucher_template;
};

const MemberRow member_rows[] = {
    {"RV", "Receipts", "Reciept", "mnu_rec", 1, 2, PartySide::credited, "AGAINST REF", BillCutoff::bill_date,
     AmountRule::above_zero, true, true, "acc_rpts/receipts.rpt"},
    {"PV", "payments", "PAYMENT", "mnu_pay", 20, 21, PartySide::debited, "AGST REF", BillCutoff::due_date,
     AmountRule::not_below_zero, false, false, "acc_rpts/payments.rpt"},
    {"JV", "Journal", "Journal", "mnu_jou", 0, 0, PartySide::per_line, "AGST REF", BillCutoff::due_date,
     AmountRule::not_below_zero, false, false, "acc_rpts/receipt.rpt"},
    {"CE", "contra", "Contra Entry", "mnu_con", 0, 0, PartySide::credited, "AGST REF", BillCutoff::due_date,
     AmountRule::not_below_zero, false, false, "acc_rpts/receipt.rpt"},
};

class Members : public ::testing::TestWithParam<MemberRow> {};

TEST_P(Members, RowHoldsTheMembersRespects)
{
    const MemberRow& r = GetParam();
    const VoucherMember& m = member_for_type(r.v_type);
    EXPECT_EQ(m.form_name, r.form_name);
    EXPECT_EQ(m.caption, r.caption);
    EXPECT_EQ(m.menu_name, r.menu);
    EXPECT_EQ(m.cash_narration_count, r.cash_narration);
    EXPECT_EQ(m.other_narration_count, r.other_narration);
    EXPECT_EQ(m.party_side, r.side);
    EXPECT_EQ(m.categories.value(int(Category::against_ref)), r.against_ref);
    EXPECT_EQ(m.bill_cutoff, r.cutoff);
    EXPECT_EQ(m.amount_rule, r.amount);
    EXPECT_EQ(m.parts.auto_adjust, r.auto_adjust);
    EXPECT_EQ(!m.payin_print.empty(), r.payin_slip);
    EXPECT_EQ(m.voucher_print.template_name, r.voucher_template);
}

INSTANTIATE_TEST_SUITE_P(Vouchers, Members, ::testing::ValuesIn(member_rows),
                         [](const auto& info) { return std::string(info.param.v_type); });

TEST(Members, EveryMemberIsWholeAndFoundByItsType)
{
    std::set<QString> types, menus;
    for (const VoucherMember& m : voucher_members()) {
        const std::string what = m.v_type.toStdString();
        EXPECT_TRUE(types.insert(m.v_type).second) << what << " twice";
        EXPECT_TRUE(menus.insert(m.menu_name).second) << what;
        EXPECT_EQ(&member_for_type(m.v_type), &m) << what;
        EXPECT_EQ(m.categories.size(), 3) << what;
        EXPECT_EQ(m.line_headings.size(), 15) << what;
        EXPECT_EQ(m.line_widths.size(), 15u) << what;
        // The fields of a line come first, in the order Enter walks them,
        // and no control is listed twice.
        const std::vector<Ctl> line_fields = {
            Ctl::tex,        Ctl::combo_accounts, Ctl::lis_cat,    Ctl::combo_bills, Ctl::tex1,
            Ctl::combo_cash, Ctl::txt_rec_amt,    Ctl::txt_rec_no, Ctl::txt_chq_no,  Ctl::tex_chq,
            Ctl::opt_cur,    Ctl::txt_narration,  Ctl::cmd_save};
        // A side box, where the member has one, stands before the account.
        std::vector<Ctl> order = m.focus_order;
        EXPECT_EQ(std::erase(order, Ctl::combo_cr_dr), m.party_side == PartySide::per_line ? 1u : 0u) << what;
        ASSERT_GE(order.size(), line_fields.size()) << what;
        EXPECT_TRUE(std::equal(line_fields.begin(), line_fields.end(), order.begin())) << what;
        std::set<Ctl> seen(m.focus_order.begin(), m.focus_order.end());
        EXPECT_EQ(seen.size(), m.focus_order.size()) << what;
        // Every print names a template that is there.
        for (const PrintChoice* p : {&m.voucher_print, &m.payin_print, &m.ledger_print}) {
            if (p->empty())
                continue;
            EXPECT_FALSE(find_template(tarvo::test::source_dir() + "/reports", p->template_name).isEmpty())
                << what << ": " << p->template_name.toStdString();
        }
    }
    EXPECT_THROW(member_for_type("ZZ"), std::out_of_range);
}

}  // namespace
}  // namespace tarvo::vouchers
