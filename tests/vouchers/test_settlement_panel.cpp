// The settlement panel owns whether its choice is open: the account of the
// line it settles opens or shuts it, and the next line keeps what that
// account left while the account stays chosen. Where the member lets the
// account decide (journal, contra, notes) any account that is no party
// shuts it on "ON ACCOUNT"; elsewhere (receipt, payment) it stays open.
#include "vouchers/forms/settlement_panel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QWidget>
#include <gtest/gtest.h>

namespace tarvo::vouchers {
namespace {

struct Case {
    const char* v_type;
    bool party;
    bool open;           // the choice after the account is chosen, and for the next line
    int row_next_line;   // the choice the next line starts on (-1: none)
    QString bills_text;  // the bill box the next line starts with
};

const Case cases[] = {
    {"JV", false, false, int(Category::on_account), "ON ACCOUNT"},
    {"JV", true, true, -1, ""},
    {"CE", false, false, int(Category::on_account), "ON ACCOUNT"},
    {"DN", false, false, int(Category::on_account), "ON ACCOUNT"},
    {"RV", false, true, -1, ""},
    {"PV", true, true, -1, ""},
};

void PrintTo(const Case& k, std::ostream* os)
{
    *os << k.v_type << (k.party ? " party" : " other account");
}

class SettlementCases : public ::testing::TestWithParam<Case> {};

TEST_P(SettlementCases, TheLinesAccountOpensOrShutsTheChoiceForItsNextLineToo)
{
    const Case& k = GetParam();
    QWidget host;
    ScreenControls controls;
    SettlementPanel p(member_for_type(k.v_type), &host);
    p.build_choice(8, 100, 70, 245, controls);
    p.build_figures(352, 3, 667);
    p.fill_choices();
    EXPECT_EQ(controls.at(Ctl::lis_cat), p.lis_cat);
    EXPECT_EQ(controls.at(Ctl::combo_bills), p.combo_bills);
    ASSERT_TRUE(p.is_open());

    p.account_chosen(k.party);
    p.account_shown(k.party);
    EXPECT_EQ(p.is_open(), k.open);
    EXPECT_EQ(p.lis_cat->isEnabled(), k.open);

    p.next_line();
    EXPECT_EQ(p.is_open(), k.open) << "the same account's next line";
    EXPECT_EQ(p.lis_cat->isEnabled(), k.open);
    EXPECT_EQ(p.lis_cat->currentRow(), k.row_next_line);
    EXPECT_EQ(p.combo_bills->currentText(), k.bills_text);

    // A party chosen for the next line opens the choice again.
    p.account_chosen(true);
    p.account_shown(true);
    EXPECT_TRUE(p.is_open());
    EXPECT_TRUE(p.lis_cat->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Members, SettlementCases, ::testing::ValuesIn(cases), [](const auto& info) {
    return std::string(info.param.v_type) + (info.param.party ? "_party" : "_other");
});

TEST(SettlementPanel, AChoiceShowsTheDueDateForAnAdvanceAndTakesBillsOnlyAgainstAReference)
{
    QWidget host;
    ScreenControls controls;
    SettlementPanel p(receipt_member(), &host);
    p.build_choice(8, 100, 70, 245, controls);
    p.build_figures(352, 3, 667);
    p.fill_choices();
    struct Choice {
        Category c;
        bool due_shown, bills_open;
        QString bills_text;
    } choices[] = {
        {Category::advance, true, false, "ADVANCE"},
        {Category::against_ref, false, true, ""},
        {Category::on_account, false, false, "ON ACCOUNT"},
    };
    for (const Choice& ch : choices) {
        p.lis_cat->setCurrentRow(int(ch.c));
        EXPECT_EQ(p.tex1->isVisibleTo(&host), ch.due_shown) << int(ch.c);
        EXPECT_EQ(p.combo_bills->isEnabled(), ch.bills_open) << int(ch.c);
        EXPECT_EQ(p.combo_bills->currentText(), ch.bills_text) << int(ch.c);
    }
}

}  // namespace
}  // namespace tarvo::vouchers
