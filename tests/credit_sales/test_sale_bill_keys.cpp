// The sale-bill screen's table of keys, for each of its four members: every
// control the screen's descriptions name is reached by Enter, or is left out
// of the Enter order for a reason of its own, and every control the table
// names belongs to the screen.
#include "billing/forms/cashbill.h"
#include "billing/forms/counter.h"
#include "credit_fixture.h"
#include "credit_sales/forms/creditbill.h"
#include "credit_sales/forms/debit_note.h"
#include "stock_in/screen_support.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>

namespace tarvo::credit_sales {
namespace {

using namespace tarvo::credit_sales::test;
using billing::SaleBillForm;
using tarvo::stock_in::test::open_screen;

// One expected control, found by its object name. The reason doubles as the flag: null means that
// Enter must reach the control, and a text means that it must not, with the text printed if it
// does. So {"Combo1"} asks for a reached control, and transfer_box for one that is left out.
struct Named {
    const char* control;
    const char* left_out = nullptr;  // why Enter does not reach it; null: it does
};

// Reached by Enter on every member.
const std::vector<Named> entered_everywhere = {
    {"txt_id"},   {"combo_cust"}, {"txt_adr1"},  {"txt_adr2"},    {"txt_city"},   {"txt_phone"}, {"combo_doc"},
    {"txt_doc_adr"}, {"txt_prod"}, {"Combo_prod"}, {"txt_sqty"},  {"txt_rate"},   {"txt_disc"},  {"txt_sb"},
    {"txt_batch"}, {"tex_exp"},   {"txt_vr"},    {"txt_mrp"},     {"txt_s_rate"}, {"opt_incl"},  {"cmd_add"},
    {"tex"},      {"cmd_save"},   {"cmd_print"}, {"Command4"},    {"txt_mod_no"}, {"Command1"},  {"cmd_find"},
    {"cmd_half"}, {"cmd_ref"},    {"chk_sales"}, {"Command2"},    {"g1"},         {"g7"},        {"g2"},
};

// Named on every member, never reached by Enter.
const std::vector<Named> left_out_everywhere = {
    {"lbl_id1", "a slot's label is chosen by a click; Enter reaches the slot box"},
    {"lbl_id8", "a slot's label is chosen by a click; Enter reaches the slot box"},
    {"Label41_1", "the slot's caption above its label"},
    {"lbl_cr", "shows the return total"},
    {"lbl_pay", "shows what the bill's party pays"},
    {"lbl_qty", "shows the product's stock"},
    {"lbl_code", "shows the batch in use; a click prints its label"},
    {"txt_pack", "the product's packing, filled by the choice"},
    {"txt_stk", "the minimum stock, written by a double-click"},
    {"Picture3", "the return grid's panel; Enter reaches the grid"},
    {"g4", "the product's maker and suppliers, read and clicked"},
    {"g5", "the products of the group, read and clicked"},
    {"g6", "the daily sales, read and clicked"},
    {"msc1", "the chart of the daily sales, clicked to change its kind"},
};

// Shared by the counter bill, the credit bill and the debit note, the three members that name the
// transfer controls in their own lists.
const Named transfer_box{"Text16", "Transfer itself puts the focus in the bill number when it lacks one"};
const Named transfer_button{"cmd_trans", "worked by the mouse or its access key, after the number"};
const Named stock_chart{"msc2", "the stock by batch, clicked for its figures"};
// Used for the cash and counter bills. The credit bill and the debit note name the same g3 without
// a reason, so there Enter has to reach it; that difference keeps g3 out of the common lists.
const Named batches_after_product{"g3", "the product list's Enter leads to the batches when there are any"};

// One screen to test. The name must equal the opened form's objectName, which the test compares
// before it looks at any control.
struct MemberCase {
    const char* member;
    std::function<std::unique_ptr<SaleBillForm>(SharedState&)> open;
    std::vector<Named> own;  // what the member adds to the lists above
};

// Hides the form's class behind the common base, so that four different screens fit one table.
// Nothing is opened until the returned function is called with the fixture's state, and the rights
// callback grants whatever the screen asks about.
template <class Form>
std::function<std::unique_ptr<SaleBillForm>(SharedState&)> opener()
{
    return [](SharedState& state) -> std::unique_ptr<SaleBillForm> {
        return open_screen<Form>(state, [](const QString&) { return true; });
    };
}

std::vector<MemberCase> member_cases()
{
    return {
        {"cashbill",
         opener<billing::cashbill>(),
         {{"Command6"},
          {"Command7"},
          {"Check1"},
          batches_after_product,
          stock_chart,
          {"p4", "the batch grid's panel; the product list's Enter leads to the grid"},
          {"Grid1", "the earlier patients open from the name box (Alt+K, a click on its caption)"}}},
        {"counter", opener<billing::counter>(), {{"Combo1"}, batches_after_product, transfer_box, transfer_button}},
        {"creditbill",
         opener<creditbill>(),
         {{"Check1"}, {"Combo1"}, {"g3"}, stock_chart, transfer_box, transfer_button}},
        {"debit_note",
         opener<debit_note>(),
         {{"Command6"}, {"Command7"}, {"tex_exp1"}, {"Check1"}, {"Combo1"}, {"g3"}, stock_chart, transfer_box,
          transfer_button}},
    };
}

class SaleBillKeys : public CreditBillTest {};

TEST_F(SaleBillKeys, EnterReachesEveryNamedControlAndTheTableKeepsToTheScreen)
{
    msg.set_lenient(true);  // the debit note's refresh may speak
    for (const MemberCase& c : member_cases()) {
        SCOPED_TRACE(c.member);
        const std::unique_ptr<SaleBillForm> f = c.open(state);
        ASSERT_EQ(f->objectName(), c.member);
        // The expected list is the two common ones plus the member's own. A control whose
        // treatment differs between members therefore belongs in the own lists, since a second
        // entry would contradict the common one.
        std::vector<Named> named = entered_everywhere;
        named.insert(named.end(), left_out_everywhere.begin(), left_out_everywhere.end());
        named.insert(named.end(), c.own.begin(), c.own.end());
        for (const Named& n : named) {
            SCOPED_TRACE(n.control);
            const QWidget* w = f->findChild<QWidget*>(n.control);
            // A missing name ends the whole test, the later members included, because the pointer
            // is needed below; a wrong Enter order is noted and the loop goes on.
            ASSERT_NE(w, nullptr);
            // Compared for equality, so it fails both ways: a control without a reason that Enter
            // misses, and a control with a reason that Enter has come to reach.
            EXPECT_EQ(f->keys().reaches(w), n.left_out == nullptr) << (n.left_out ? n.left_out : "");
        }
        // The other direction: a row's control must lie inside this form. Rows without a control
        // have nothing to compare and are passed over.
        for (const tarvo::KeyTable::Row& r : f->keys().rows()) {
            if (r.control) {
                EXPECT_TRUE(f->isAncestorOf(r.control)) << r.control->objectName().toStdString();
            }
        }
        // The Tab order is the Enter order (a control's own parts may stand between).
        const std::vector<QWidget*> order = f->keys().order();
        for (size_t i = 1; i < order.size(); ++i) {
            QWidget* next = order[i - 1]->nextInFocusChain();
            // The focus chain is a ring that also holds widgets outside the Enter order. With the
            // order A, B and the chain A, x, B, the walk passes x and stops at B. Coming round to
            // the form itself ends the walk too, and the comparison then fails.
            while (next != f.get() && std::find(order.begin(), order.end(), next) == order.end())
                next = next->nextInFocusChain();
            EXPECT_EQ(next, order[i]) << order[i - 1]->objectName().toStdString() << " before "
                                      << order[i]->objectName().toStdString();
        }
    }
}

}  // namespace
}  // namespace tarvo::credit_sales
