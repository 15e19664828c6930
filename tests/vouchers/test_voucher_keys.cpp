// Every member's keys are one table: each control the screen's rules name
// is reached by it (Enter and Tab walk the table's controls in its order),
// or stands outside it for the reason given here; every control in the
// table is one of the screen's own; the receipt and the payment walk their
// fields in the receipt's order. The VAT debit note and the voucher list
// are held to the same: each control they name is reached or left to the
// mouse for a reason, and Enter walks them in their screen's order.
#include "report_test_support.h"
#include "vouchers/forms/debit_note_vat.h"
#include "vouchers/forms/vouch_list.h"
#include "vouchers/forms/voucher_entry.h"
#include "vouchers_fixture.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace tarvo::vouchers {
namespace {

using namespace tarvo::vouchers::test;

// A control the key table must leave out. The name is its Qt object name, since the tests look it
// up with findChild.
struct Outside {
    const char* name;
    // Printed only on failure, at the end of "... is in the table, though ...", so each reason is
    // written as a clause that can follow those words.
    const char* why;
};

// What one voucher type's screen must hold to. A control named in neither list is not checked at
// all: CE, for example, names Command1 nowhere.
struct MemberKeys {
    // Picks the screen through member_for_type and also names the test case, so it must be unique
    // in the table.
    QString v_type;
    std::vector<const char*> reached;
    std::vector<Outside> outside;
    // Left empty, it asks nothing of the order: the size check passes at 0 and the comparing loop
    // never runs.
    std::vector<const char*> enter_order;  // the order's beginning, where the rules give it
};

// The fields every member's rules name, Enter and Tab reach them all.
const std::vector<const char*> entry_fields = {
    "tex",         "txt_vno",    "combo_accounts", "lis_cat",   "combo_bills", "tex1",     "combo_cash",
    "txt_rec_amt", "txt_rec_no", "txt_chq_no",     "tex_chq",   "opt_cur",     "opt_post", "txt_narration",
    "chk_acc",     "cmd_save",   "cmd_new",        "cmd_print", "g1"};

// Joined into every row of member_keys, so a control added here must exist on all six screens;
// where findChild does not find it, that screen's test stops.
const std::vector<Outside> never_entered = {
    {"g", "the account panel takes no focus: the keys stay with the account box"},
    {"Calendar1", "a date is picked with the mouse; Esc hides it"},
    {"Label17", "\"Calender\" is a link, clicked"},
    {"lbl_ori_amt", "bill figures are shown, never typed"},
    {"lbl_rec_amt", "bill figures are shown, never typed"},
    {"lbl_bal_amt", "bill figures are shown, never typed"},
    {"lbl_dis_amt", "bill figures are shown, never typed"},
    {"lbl_due", "bill figures are shown, never typed"},
    {"tot_due", "bill figures are shown, never typed"},
    {"txt_unacc", "the unaccounted marker is shown, never typed"},
    {"lbl_total", "the voucher total is shown, never typed"},
};

// Shared by RV and PV. It is compared as a prefix: the table may go on after cmd_save, and the
// further controls are checked only by name, through the reached list.
const std::vector<const char*> receipt_order = {
    "tex",        "combo_accounts", "lis_cat", "combo_bills", "tex1",     "combo_cash",    "txt_rec_amt",
    "txt_rec_no", "txt_chq_no",     "tex_chq", "opt_cur",     "opt_post", "txt_narration", "cmd_save"};

// The first list is taken by value, so the shared list stays as it was and each row gets a longer
// copy.
std::vector<const char*> with(std::vector<const char*> a, const std::vector<const char*>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The type of the first argument chooses between the two overloads; the second is often a bare
// braced list.
std::vector<Outside> with(std::vector<Outside> a, const std::vector<Outside>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Kept out of never_entered because only the RV, PV and CE rows name it.
const Outside ledger_closing = {"lbl_cls", "the closing balance is shown, never typed"};

// Each row states just what its screen adds to the shared lists. The same control may fall on
// different sides: Command3 is reached on RV but stands outside on PV, where the button stays
// hidden.
const MemberKeys member_keys[] = {
    {"RV", with(entry_fields, {"Command3", "Command2", "Option1", "Option2", "Option3", "Command1", "g2"}),
     with(never_entered, {ledger_closing, {"lbl_days", "bill figures are shown, never typed"}}),
     receipt_order},
    {"PV", with(entry_fields, {"Option1", "Option2", "Option3", "Command1", "g2"}),
     with(never_entered, {ledger_closing,
                          {"Command3", "no automatic adjustment on this screen: the button stays hidden"},
                          {"Command2", "no pay-in slip on this screen: the button stays hidden"}}),
     receipt_order},
    {"CE",
     with(entry_fields, {"Option1", "Option2", "Option3", "g2"}),
     with(never_entered,
          {ledger_closing,
           {"tex3", "the ledger's day box: a click puts the focus there, \"+\" and \"-\" step the day"},
           {"Label18_0", "the period labels are links, clicked"},
           {"Label18_1", "the period labels are links, clicked"},
           {"Label18_12", "the period labels are links, clicked"}}),
     {}},
    // The journal's and the notes' receipt-book and cheque boxes never show:
    // they stand in the order, which passes over them.
    {"JV", with(entry_fields, {"combo_cr_dr"}), never_entered, {}},
    {"DN", entry_fields, never_entered, {}},
    {"CN", entry_fields, never_entered, {}},
};

// GoogleTest finds this by the parameter's namespace and prints the type, such as "RV", where it
// would otherwise dump the struct's bytes.
void PrintTo(const MemberKeys& k, std::ostream* os)
{
    *os << k.v_type.toStdString();
}

class VoucherKeys : public VoucherTest, public ::testing::WithParamInterface<MemberKeys> {
protected:
    // This override hides the base's SetUp, so it has to call it itself. The accounts are added
    // here, before the test body builds the form.
    void SetUp() override
    {
        VoucherTest::SetUp();
        state.app_path = tarvo::test::source_dir();
        add_account(120, "UNION BANK", 26, "5000");
        add_account(110, "PETTY CASH", 30);
    }
};

TEST_P(VoucherKeys, TheTableReachesEveryControlTheRulesNameSaveThoseGivenAReason)
{
    const MemberKeys& k = GetParam();
    VoucherEntryForm f(member_for_type(k.v_type), state);
    // The form lives on the stack, so Qt must not delete it when it closes.
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    const KeyTable& t = f.keys();
    for (const char* name : k.reached) {
        auto* w = f.findChild<QWidget*>(name);
        // A missing control ends the test for this member, while a control that is merely not
        // reached is noted and the loop goes on, so one run shows all of them.
        ASSERT_TRUE(w) << name;
        EXPECT_TRUE(t.reaches(w)) << name;
    }
    for (const Outside& o : k.outside) {
        auto* w = f.findChild<QWidget*>(o.name);
        ASSERT_TRUE(w) << o.name;
        EXPECT_FALSE(t.reaches(w)) << o.name << " is in the table, though " << o.why;
    }
    // The reverse check: a widget of another window, or the form itself, is not a descendant and
    // fails here.
    for (QWidget* w : t.order()) EXPECT_TRUE(f.isAncestorOf(w)) << w->objectName().toStdString();

    const std::vector<QWidget*> order = t.order();
    // Must come before the loop, which indexes order by the expected list's length; for RV that
    // needs at least 14 entries.
    ASSERT_GE(order.size(), k.enter_order.size());
    for (size_t i = 0; i < k.enter_order.size(); ++i)
        EXPECT_EQ(order[i]->objectName().toStdString(), k.enter_order[i]) << "at " << i;
}

INSTANTIATE_TEST_SUITE_P(Members, VoucherKeys, ::testing::ValuesIn(member_keys),
                         [](const auto& info) { return info.param.v_type.toStdString(); });

// A screen of its own with its key table.
struct OwnScreen {
    // Owns the screen that keys points into, so the pair must be kept together for as long as the
    // table is read.
    std::unique_ptr<QWidget> screen;
    const KeyTable* keys;
};

struct ScreenKeys {
    const char* name;
    // A function rather than a ready screen: this table is filled before main runs, and a widget
    // can be made only once the QApplication exists.
    std::function<OwnScreen(SharedState&)> open;
    std::vector<const char*> enter_order;  // every control Enter reaches, in order
    std::vector<Outside> outside;
};

template <class Form, class... Args>
OwnScreen own_screen(SharedState& state, Args&&... args)
{
    auto f = std::make_unique<Form>(state, std::forward<Args>(args)...);
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    // Taken before the move, which leaves f empty. The form itself stays at its address, so the
    // pointer remains good.
    const KeyTable* keys = &f->keys();
    return {std::move(f), keys};
}

Outside shown(const char* name)
{
    return {name, "the bill's figures are shown, never typed"};
}

// Unlike the members' rows, these orders are complete: a stop added to a screen must be added here
// at its place too. vouch_list gets an empty opener, as the test only reads its table and opens no
// row.
const ScreenKeys screen_keys[] = {
    {"debit_note_vat",
     [](SharedState& state) { return own_screen<debit_note_vat>(state); },
     {"tex",
      "combo_accounts",
      "lis_cat",
      "combo_bills",
      "tex1",
      "txt_note_no",
      "txt_prtn_4",
      "txt_vrtn_4",
      "txt_prtn_12",
      "txt_vrtn_12",
      "txt_rtn_0",
      "txt_mrp_rtn_tot4",
      "txt_rtn_is",
      "txt_rtn_cst",
      "txt_rtn_novat",
      "txt_rtn_round",
      "txt_mrp_rtn_tot12",
      "combo_rtn_debit",
      "txt_rtn_debit",
      "combo_rtn_credit",
      "txt_rtn_credit",
      "txt_rtn_tot",
      "txt_tag",
      "cmd_save",
      "Command1",
      "txt_vno"},
     {{"Label2", "\"Calender\" is a link, clicked"},
      {"Calendar1", "a date is picked with the mouse"},
      {"pic_creditnotes", "the panel of the heads: its boxes are the stops"},
      shown("lbl_ori_amt"),
      shown("lbl_rec_amt"),
      shown("lbl_bal_amt"),
      shown("lbl_dis_amt"),
      shown("lbl_due"),
      shown("tot_due")}},
    {"vouch_list",
     [](SharedState& state) { return own_screen<vouch_list>(state, VoucherScreenOpener{}); },
     {"Combo1", "tex1", "tex2", "Option1", "Option2", "Option3", "Command1", "g1"},
     {}},
};

void PrintTo(const ScreenKeys& k, std::ostream* os)
{
    *os << k.name;
}

class OwnScreenKeys : public VoucherTest, public ::testing::WithParamInterface<ScreenKeys> {
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        add_account(supplier, "D'SOUZA DISTRIBUTORS", 23);
        add_account(301, "DISCOUNT RECEIVED", 39);
    }
};

TEST_P(OwnScreenKeys, TheTableReachesEveryControlTheRulesNameInTheScreensOrder)
{
    const ScreenKeys& k = GetParam();
    // Held to the end of the test, since the key table goes with the screen.
    const OwnScreen s = k.open(state);
    const KeyTable& t = *s.keys;
    // Names are gathered, not pointers, so a stop without an object name shows up as an empty
    // string and breaks the comparison.
    std::vector<std::string> order;
    for (QWidget* w : t.order()) {
        EXPECT_TRUE(s.screen->isAncestorOf(w)) << w->objectName().toStdString();
        order.push_back(w->objectName().toStdString());
    }
    // Compares length and order at once. The expected names are turned into std::string because
    // two const char* would be compared by address.
    EXPECT_EQ(order, std::vector<std::string>(k.enter_order.begin(), k.enter_order.end()));
    for (const Outside& o : k.outside) {
        auto* w = s.screen->findChild<QWidget*>(o.name);
        ASSERT_TRUE(w) << o.name;
        EXPECT_FALSE(t.reaches(w)) << o.name << " is in the table, though " << o.why;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, OwnScreenKeys, ::testing::ValuesIn(screen_keys),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::vouchers
