// The stock-in screens' key tables, member by member (and the conversion's): every control the
// screen's description names is reached by the table, or is left out of the
// field order on purpose (the reason stands beside it); and every control
// the table names is one of the screen's own.
#include "entry_screen_fixture.h"
#include "credit_note_opening/forms/cr_note.h"
#include "credit_note_opening/forms/opening.h"
#include "screen_kit/key_table.h"
#include "stock_in/forms/conv_pur.h"
#include "stock_in/forms/delivery.h"
#include "stock_in/forms/purchase.h"

#include <QWidget>
#include <functional>
#include <vector>

namespace tarvo::stock_in {
namespace {

using namespace tarvo::stock_in::test;

using EntryKeyTest = EntryScreenTest;

// Controls of the line panel that every member's Enter reaches.
const std::vector<const char*> line_stops = {"txt_product",   "combo_mrp",      "txt_batch",  "tex_exp",
                                             "txt_p_qty",     "txt_p_fqty",     "txt_mrp_in", "txt_tax_rate",
                                             "opt_inclusive", "txt_s_rate1",    "combo_rak",  "cmd_add",
                                             "cmd_modify",    "cmd_delete_row", "txt_pack"};

// Left out of every member's field order, and why.
const std::vector<std::pair<const char*, const char*>> never_stops = {
    {"opt_exclusive", "one stop with opt_inclusive: Enter stops at the option chosen"},
    {"txt_schm_s_percent", "worked out from the scheme, never typed (disabled)"},
    {"txt_vno", "hidden: the entry's voucher number"},
    {"g1", "F8 goes to the item grid, Enter never does"},
    {"g4", "the class summary is only shown"},
    {"g", "the search list follows typing in the product field"},
    {"g3", "the earlier purchases are chosen with the mouse"},
    {"Picture3", "the frame of the earlier purchases"},
    {"Frame1", "a frame: its fields are the stops"},
    {"Frame2", "a frame: its fields are the stops"},
    {"Command9", "the lists are refreshed with Alt+R or the mouse"},
    {"Label27", "a label clicked, or its access key Alt+T"},
    {"Label30", "a label clicked, or its access key Alt+E"},
    {"lbl_msg", "the message line, only shown"},
};

// One screen's case. The loops join its two name lists to line_stops and never_stops, so a control
// belongs here when the screens treat it differently: txt_p_tax is a stop on three of them and
// left out on the opening stock.
struct MemberCase {
    const char* name;
    // Gives the form through its base class, so that one loop can drive four unrelated-looking
    // screens; the caller owns the form.
    std::function<std::unique_ptr<StockInEntryForm>(SharedState&)> open;
    std::vector<const char*> stops;                              // beyond line_stops
    std::vector<std::pair<const char*, const char*>> not_stops;  // beyond never_stops, with the reason
};

// Gives each form class the same signature, whatever its own type, so that opened<purchase> and
// opened<delivery> both fit MemberCase::open. The state is taken by reference and must outlive the
// form.
template <class Form>
std::unique_ptr<StockInEntryForm> opened(SharedState& s)
{
    return open_screen<Form>(s);
}

// The four screens' cases, built at the first call and kept for the whole run, so the reference
// stays valid. The strings are object names and must match them letter for letter. One name may
// stand for different controls: Command1 copies to the accounts on the purchase and is "Open" on
// the opening stock, so its reason is given per screen.
const std::vector<MemberCase>& member_cases()
{
    static const std::vector<MemberCase> cases = {
        {"purchase",
         opened<purchase>,
         {"combo_accounts", "txt_bill_no", "tex1", "tex", "txt_lrno", "tex_lrdate", "Option1", "cmd_ord",
          "combo_ord", "txt_p_rate", "txt_p_tax", "txt_disc", "txt_mrp", "txt_schm_percent", "tex2", "Text1",
          "txt_tag1", "combo_inv_type", "combo_stock_type", "Check1", "Combo_man", "cmd_save",
          // the accounts panel
          "txt_pur_4", "txt_vat_4", "txt_pur_12", "txt_vat_12", "txt_pur_0", "txt_mrp_tot4", "txt_pur_is",
          "txt_cst", "txt_round", "txt_mrp_tot12", "tex_due", "combo_debit", "txt_debit", "combo_credit",
          "txt_credit", "txt_tag", "chk1",
          // the returns panel, reached while it is shown
          "txt_prtn_4", "txt_vrtn_4", "txt_prtn_12", "txt_vrtn_12", "txt_rtn_0", "txt_mrp_rtn_tot4",
          "txt_rtn_is", "txt_rtn_cst", "txt_rtn_novat", "txt_rtn_round", "txt_rtn_tot", "txt_note_no",
          "combo_rtn_credit", "txt_rtn_credit", "combo_rtn_debit", "txt_rtn_debit"},
         {{"out_state", "one stop with Option1: Enter stops at the location chosen"},
          {"pre_bills", "pressed with Alt+1"},
          {"Combo_bills", "reached from the previous-bills button"},
          {"cmd_print", "pressed with F12"},
          {"Command3", "pressed with Alt+B"},
          {"Check2", "changes nothing in the lists"},
          {"Label11", "a label clicked, or its access key Alt+H"},
          {"Label62", "its access key Alt+N shows the returns panel"},
          {"Picture1", "a frame: its boxes are the stops"},
          {"pic_creditnotes", "a frame: its boxes are the stops"},
          {"Command1", "\"Copy to accounts\" is pressed with Alt+C"},
          {"txt_tot", "the purchase total, locked"},
          {"txt_mrp_rtn_tot12", "hidden: shows only what a saved purchase brings back"},
          {"chk_account", "\"No Accounts\" is never shown"},
          {"profit", "a margin, only shown"},
          {"profit_sale", "a margin, only shown"}}},
        {"delivery",
         opened<delivery>,
         {"combo_accounts", "txt_bill_no", "tex1", "tex", "cmd_ord", "combo_ord", "Combo_man", "txt_p_rate",
          "txt_p_tax", "txt_disc", "txt_mrp", "txt_schm_percent", "Text1", "txt_tag1", "combo_inv_type",
          "combo_stock_type", "Check1", "cmd_save"},
         {{"pre_bills", "pressed with Alt+1"},
          {"Combo_bills", "reached from the previous-notes button"},
          {"cmd_print", "pressed with F12"},
          {"Command3", "pressed with Alt+B"},
          {"Label11", "a label clicked, or its access key Alt+H"},
          {"profit", "a margin, only shown"},
          {"profit_sale", "a margin, only shown"}}},
        {"credit note",
         opened<credit_note_opening::cr_note>,
         {"tex", "txt_cust", "Command5", "Command6", "Command4", "txt_p_rate", "txt_p_tax", "txt_disc",
          "txt_schm_percent", "tex2", "txt_tag1"},
         {{"combo_accounts", "one fixed account, chosen once and for all"},
          {"txt_bill_no", "the note's number is given by SAVE"},
          {"tex1", "hidden: the note has one date"},
          {"txt_mrp", "the MRP for tax is worked out, never a stop"},
          {"combo_inv_type", "the program chooses the tax type"},
          {"combo_stock_type", "the program chooses the stock type"},
          {"Command1", "\"Prev\" is pressed with Alt+1"},
          {"Combo1", "reached from \"Prev\""},
          {"Command2", "SAVE is pressed with Alt+S"},
          {"Command3", "PRINT is pressed with F12"},
          {"fg1", "the bill's lines, reached from its buttons"},
          {"Label20", "the heading"}}},
        {"opening stock",
         opened<credit_note_opening::opening>,
         {"Combo_man", "txt_p_rate", "tex2", "combo_inv_type", "combo_stock_type"},
         {{"txt_p_tax", "reached with the mouse"},
          {"txt_disc", "reached with the mouse"},
          {"txt_mrp", "reached with the mouse"},
          {"txt_schm_percent", "reached with the mouse"},
          {"txt_tag1", "reached with the mouse"},
          {"Command1", "\"Open\" is pressed with Alt+O"},
          {"Command2", "\"New\" is pressed with Alt+N"},
          {"Label20", "the heading"}}},
    };
    return cases;
}

// Checks both directions for each screen: from the listed names to the table, then from the
// table's rows back to the screen. The loops look up the names listed here and do not walk the
// screen's children, so a control added to a screen has to be entered by hand as a stop or with
// the reason it is left out. A name put in both lists fails one of the two checks.
TEST_F(EntryKeyTest, EveryNamedControlIsReachedOrLeftOutOnPurpose)
{
    for (const MemberCase& c : member_cases()) {
        // Puts the screen's name into the failure messages; without it a shared name such as
        // txt_batch would not tell which of the four screens failed.
        SCOPED_TRACE(c.name);
        const std::unique_ptr<StockInEntryForm> f = c.open(state);
        // A reference into the form, so the form has to live until the last loop over the table is
        // done.
        const KeyTable& keys = f->keys();
        // A copy, as the shared list is const and serves the next screen too; the screen's own
        // stops are appended to the copy.
        std::vector<const char*> stops = line_stops;
        stops.insert(stops.end(), c.stops.begin(), c.stops.end());
        for (const char* name : stops) {
            QWidget* w = f->findChild<QWidget*>(name);
            // findChild searches the children at any depth by object name and gives null when none
            // matches. The ASSERT then ends the whole test, including the screens still to come,
            // before the null pointer reaches the table.
            ASSERT_NE(w, nullptr) << name;
            EXPECT_TRUE(keys.reaches(w)) << name;
        }
        std::vector<std::pair<const char*, const char*>> left_out = never_stops;
        left_out.insert(left_out.end(), c.not_stops.begin(), c.not_stops.end());
        for (const auto& [name, why] : left_out) {
            QWidget* w = f->findChild<QWidget*>(name);
            // Needed most on this side: a misspelt name must not pass for a control that the table
            // leaves out.
            ASSERT_NE(w, nullptr) << name;
            // The reason is printed with the name, so whoever makes the control a stop sees which
            // decision the change goes against.
            EXPECT_FALSE(keys.reaches(w)) << name << ": " << why;
        }
        // The way back: a row may name no control, and such a row is skipped. A named one must lie
        // somewhere below the form, at any depth, which catches a table row pointing at another
        // window's widget.
        for (const KeyTable::Row& r : keys.rows()) {
            if (r.control) {
                EXPECT_TRUE(f->isAncestorOf(r.control)) << r.control->objectName().toStdString();
            }
        }
    }
}

// The conversion screen has its own table: its stops are its Enter and Tab
// order, the grid last.
TEST_F(EntryKeyTest, TheConversionStopsAtItsFieldsInOrder)
{
    // Opened by its own type instead of through member_cases(), as its stops share little with
    // line_stops and their order is checked as well.
    const std::unique_ptr<conv_pur> f = open_screen<conv_pur>(state);
    const KeyTable& keys = f->keys();
    std::vector<QWidget*> expected;
    // The sequence of these names is the expectation itself: sorting or regrouping them changes
    // what the test demands.
    for (const char* name :
         {"combo_sup", "tex", "tex1", "Command1", "List1", "txt_bill_no", "tex3", "Command2", "g1"}) {
        expected.push_back(f->findChild<QWidget*>(name));
        // Checked before the comparison, so that a misspelt name is reported by name and not as a
        // difference between two lists of pointers.
        ASSERT_NE(expected.back(), nullptr) << name;
    }
    // Compares the widgets by address, place by place and in number, so a swapped pair, a missing
    // stop and an extra stop each fail.
    EXPECT_EQ(keys.order(), expected);
    // The order above already has no place for these two; asking reaches() as well covers the rows
    // of the table that lead to a control outside that order.
    const std::pair<const char*, const char*> left_out[] = {{"g4", "the class summary is only shown"},
                                                            {"Label1", "the count of lines, only shown"}};
    for (const auto& [name, why] : left_out) {
        QWidget* w = f->findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_FALSE(keys.reaches(w)) << name << ": " << why;
    }
    for (const KeyTable::Row& r : keys.rows()) {
        if (r.control) {
            EXPECT_TRUE(f->isAncestorOf(r.control)) << r.control->objectName().toStdString();
        }
    }
}

}  // namespace
}  // namespace tarvo::stock_in
