// The members of the voucher screens: what each member changes on a
// voucher saved through the engine (its day-book row, the open row of an
// advance, the bills AGAINST REF offers, the narration offered, the amounts
// ADD takes) and on its screen (title, buttons); and what every member must
// hold for the engine to work.
#include "core/shared_state.h"
#include "report/report.h"
#include "report_test_support.h"
#include "vouchers/forms/voucher_entry.h"
#include "vouchers/members.h"
#include "vouchers/voucher_data.h"
#include "vouchers_fixture.h"

#include <gtest/gtest.h>
#include <set>

namespace tarvo::vouchers {
namespace {

using namespace tarvo::vouchers::test;

// A member's line of 1,00,000 between the party and cash, and what it must
// leave: the day-book row's debited and credited accounts, the text an ON
// ACCOUNT line writes as its bill, the side an advance opens; the bill
// AGAINST REF offers on 01/06/09 of two (one dated 10/04/09 and due
// 01/07/09, one dated and due 15/05/09); the data file's narration offered
// with cash and with any other account; whether a line of 0 is taken; the screen's title and
// whether it offers the automatic adjustment and the pay-in slip.
struct MemberCase {
    const char* v_type;
    bool party_credited;  // the journal's line chooses: here it credits the party
    const char* on_account_text;
    const char* advance_opens;  // "cr" or "dr"
    const char* bills_offered;
    const char* cash_narration;
    const char* bank_narration;
    bool zero_taken;
    const char* title;
    bool auto_adjust, payin_slip;
};

const MemberCase member_cases[] = {
    {"RV", true, "ON ACCOUNT", "cr", "APRIL MAY", "CASH RECEIVED", "AMOUNT RECEIVED", false, "Reciept", true,
     true},
    {"PV", false, "ON ACCOUNT", "dr", "MAY", "CASH PAID", "AMOUNT PAID", true, "PAYMENT", false, false},
    {"JV", true, "ON ACCOUNT", "cr", "MAY", "", "", true, "Journal", false, false},
    {"CE", true, "ON ACCOUNT", "cr", "MAY", "", "", true, "Contra Entry", false, false},
};

void PrintTo(const MemberCase& c, std::ostream* os)
{
    *os << c.v_type;
}

class Members : public VoucherTest, public ::testing::WithParamInterface<MemberCase> {
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        state.app_path = tarvo::test::source_dir();
        add_account(120, "UNION BANK", 26, "5000");
    }
    const VoucherMember& member() { return member_for_type(GetParam().v_type); }
    VoucherLine party_line(Category c)
    {
        VoucherLine l = line(c, "100000");
        l.account_credited = GetParam().party_credited;
        l.bill_text = member().categories.value(int(c));
        l.due_dt = QDate(2009, 7, 1);
        return l;
    }
};

TEST_P(Members, ALineSavedThroughTheEngineCarriesTheMembersType)
{
    const MemberCase& c = GetParam();
    const AddOutcome on_account = add_voucher_line(db(), member(), 0, 1, party_line(Category::on_account));
    ASSERT_EQ(on_account.result, AddResult::added) << on_account.prompt.toStdString();
    const auto row = db().rows("select v_type, recact, payact, amount, pur_bill_no from daybok where vno = ?",
                               {qlonglong(on_account.vno)});
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0].value("v_type").toString(), c.v_type);
    EXPECT_EQ(row[0].value("recact").toLongLong(), c.party_credited ? cash : customer);
    EXPECT_EQ(row[0].value("payact").toLongLong(), c.party_credited ? customer : cash);
    EXPECT_EQ(Money::from_variant(row[0].value("amount")), rs("100000"));
    EXPECT_EQ(row[0].value("pur_bill_no").toString(), c.on_account_text);
    EXPECT_FALSE(
        db().scalar("select 1 from outstandings where vno = ?", {qlonglong(on_account.vno)}).isValid())
        << "a line on account opens nothing";

    const AddOutcome advance = add_voucher_line(db(), member(), 0, 1, party_line(Category::advance));
    ASSERT_EQ(advance.result, AddResult::added) << advance.prompt.toStdString();
    const auto open = db().rows("select v_type, bill_no, dr_amt, cr_amt from outstandings where vno = ?",
                                {qlonglong(advance.vno)});
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].value("v_type").toString(), c.v_type);
    EXPECT_EQ(open[0].value("bill_no").toString(), "ADVANCE");
    EXPECT_EQ(Money::from_variant(open[0].value(QString(c.advance_opens) + "_amt")), rs("100000"));
}

TEST_P(Members, AgainstRefOffersTheBillsOfTheMembersCutoff)
{
    const MemberCase& c = GetParam();
    const bool credited = c.party_credited;
    // Two bills of the customer, open on the side the member's line settles.
    for (const auto& [vno, bill, dated, due] :
         {std::tuple{9001, "APRIL", QDate(2009, 4, 10), QDate(2009, 7, 1)},
          std::tuple{9002, "MAY", QDate(2009, 5, 15), QDate(2009, 5, 15)}})
        db().run_sql(
            QString("insert into outstandings (vno, sl_no, v_type, party_act, bill_no, bill_dt, due_dt, "
                    "ori_%1_amt) values (?, 1, 'PR', ?, ?, ?, ?, 1200)")
                .arg(credited ? "dr" : "cr"),
            {vno, qlonglong(customer), bill, dated, due});
    QStringList offered;
    for (const OpenBill& b : list_open_bills(db(), member(), credited, customer, QDate(2009, 6, 1)))
        offered << b.bill_no;
    EXPECT_EQ(offered.join(' '), c.bills_offered);
}

TEST_P(Members, TheNarrationOfferedAndTheAmountsTaken)
{
    const MemberCase& c = GetParam();
    const Narrations n = load_narrations(db(), member());
    EXPECT_EQ(n.cash, c.cash_narration);
    EXPECT_EQ(n.other, c.bank_narration);

    LineEntry e;
    e.date_text = "01/06/09";
    e.account = customer;
    e.category = int(Category::on_account);
    e.cash = cash;
    e.bill_text = "ON ACCOUNT";
    e.amount_text = "0";
    e.account_credited = c.party_credited;
    const LineCheck zero = check_line(member(), e, state.fin_yr_start, state.fin_yr_end);
    EXPECT_EQ(zero.ok, c.zero_taken) << "stopped at " << ctl_name(zero.focus).toStdString();
    if (!c.zero_taken) {
        EXPECT_EQ(zero.focus, Ctl::txt_rec_amt);
    }
    e.amount_text = "100000";
    EXPECT_TRUE(check_line(member(), e, state.fin_yr_start, state.fin_yr_end).ok);
}

TEST_P(Members, TheScreenShowsTheMembersTitleAndButtons)
{
    const MemberCase& c = GetParam();
    VoucherEntryForm f(member(), state);
    EXPECT_EQ(f.windowTitle(), c.title);
    for (const auto& [name, shown] :
         {std::pair{"Command3", c.auto_adjust}, std::pair{"Command2", c.payin_slip}}) {
        auto* b = f.findChild<QWidget*>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(!b->isHidden(), shown) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Vouchers, Members, ::testing::ValuesIn(member_cases),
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
