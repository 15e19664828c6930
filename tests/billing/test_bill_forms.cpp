// The cash-bill and counter-bill screens driven offscreen with keys and
// clicks: opening with the user's drafts, the slots and their party, the
// product choice and the bar-code field, closing.
#include "billing/forms/cashbill.h"
#include "billing/forms/counter.h"
#include "billing/handed_rows.h"
#include "bill_screens_fixture.h"
#include "billing_fixture.h"
#include "screen_kit/click_label.h"
#include "stock_in/screen_support.h"
#include "support/focus.h"
#include "support/wait.h"

#include <QAbstractBarSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using tarvo::test::has_focus;

namespace tarvo::billing {
namespace {

using namespace tarvo::billing::test;
using tarvo::stock_in::test::cell;
using tarvo::stock_in::test::enter;
using tarvo::stock_in::test::key;
using tarvo::stock_in::test::open_screen;
using tarvo::stock_in::test::type;

const QColor red(0xFF, 0, 0);

// Reads the Window role of the widget's palette. The slot labels and the forms show their state
// through that colour, so the tests compare it instead of pixels.
QColor back(const QWidget* w)
{
    return w->palette().color(QPalette::Window);
}

// Common ground of the screen tests: one city, one registered customer and three products. Drafts
// and returns are left to each test, because what a form shows on opening depends on the rows
// already in the database when it is opened.
class BillForms : public BillScreens {
protected:
    void SetUp() override
    {
        // The full set of sale rights, so that controls are not locked in tests about something
        // else. SaleOptionsLockWhatTheUserMayNotUse empties it again before it opens a form.
        rights = {"show_prate_sale", "all_dis_sale", "all_modify_sale", "sb_com", "all_cash_print"};
        db().run_sql("insert into city (code, name) values (4, 'KOCHI')");
        db().run_sql(
            "insert into reg_cust (code, name, addr1, addr2, phone, city) values "
            "(501, 'ABRAHAM JOSE', 'MG ROAD', 'NEAR PARK', '98470', 4)");
        add_group_products(db());
        // Product 9 is the one kept off the counter bill: the cash bill offers three products, the
        // counter bill two. Its name also sorts before the others, which the Down key test relies
        // on.
        add_product(db(),
                    {.mcode = 9, .name = "Amoxil", .packing = 1, .man = 1, .rack = 4, .counter_sal = 1});
    }
};

// ---------------------------------------------------------------- opening

// User 5's cash drafts in slot 2 (the newest) and slot 5, a return taken on a
// bill, and drafts that are not this form's: another user's, and the user's
// own counter bill.
TEST_F(BillForms, OpeningBringsBackTheUsersBillsInTheirSlots)
{
    // The order of writing matters: the lines reach the grid in this order, so slot 5's line is
    // row 0 and slot 2's is row 1, and the line written last for this user and form decides which
    // slot opens.
    write_draft(db(), {.slot = 5, .mcode = 7, .qty = 2, .disc = "10", .tax_rate = "14"});
    write_draft(db(), {.user = 6, .slot = 4, .mcode = 7, .qty = 9});
    write_draft(db(), {.op = 1, .slot = 3, .mcode = 8, .qty = 4});
    write_draft(db(), {.slot = 2, .mcode = 7, .qty = 3, .disc = "10", .tax_rate = "5"});
    write_return(db(), 41, 5, 7, 2, "10", "5");
    // Announced before the form is opened, because the box comes up during opening itself.
    msg.expect("UNSAVED BILLS FOUND");

    auto f = open<cashbill>();
    // Slot 2: 3 units at 10.00 are 30.00, less 10 % is 27.00, plus 5 % tax is 28.35. Slot 5: 2
    // units are 20.00, less 10 % is 18.00, plus 14 % is 20.52. The drafts of user 6 and of the
    // counter bill add nothing to slots 4 and 3.
    const QStringList captions = {"0.00", "28.35", "0.00", "0.00", "20.52", "0.00", "0.00", "0.00"};
    for (int s = 0; s < slot_count; ++s)
        EXPECT_EQ(f->slot_bar().lbl_id[size_t(s)]->text(), captions[s]) << "slot " << s + 1;
    EXPECT_EQ(f->slot_bar().txt_id->text(), "2");
    EXPECT_EQ(back(f->slot_bar().lbl_id[1]), red);
    EXPECT_NE(back(f->slot_bar().lbl_id[4]), red);
    // The return is credited at 2 x 10.00 plus 5 %, so 21.00, and what is left to pay is 28.35 -
    // 21.00 = 7.35.
    EXPECT_EQ(f->totals().lbl_cr->text(), "21.00");
    EXPECT_EQ(f->totals().lbl_pay->text(), "7.35");
    EXPECT_EQ(f->totals().items->text(), "No of items : 1");
    // The grid holds the lines of all the user's slots at once; those outside the current slot are
    // hidden, not removed. Row numbers therefore count hidden lines too.
    ASSERT_EQ(f->item_grid().g1->rowCount(), 2);
    EXPECT_TRUE(f->item_grid().g1->isRowHidden(0));
    EXPECT_FALSE(f->item_grid().g1->isRowHidden(1));
    EXPECT_EQ(cell(f->item_grid().g1, 1, 5), "28.35");
    EXPECT_EQ(cell(f->item_grid().g1, 1, 9), "30.00");
    // A hidden line keeps its figures: 14 % tax on 18.00 is 2.52.
    EXPECT_EQ(cell(f->item_grid().g1, 0, 16), "2.52");
    EXPECT_EQ(f->return_grid().g7->rowCount(), 1);
    EXPECT_TRUE(f->slot_bar().txt_id->isEnabled());
    EXPECT_EQ(f->line_entry().Combo_prod->count(), 3);
    EXPECT_TRUE(has_focus(f->line_entry().Combo_prod));
    f->bill_slots() = BillSlots{};  // let it close

    // The counter form finds its own draft in slot 3 and asks again, so the box has to be
    // announced a second time.
    msg.expect("UNSAVED BILLS FOUND");
    auto c = open<counter>();
    ASSERT_EQ(c->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(c->slot_bar().txt_id->text(), "3");
    EXPECT_EQ(c->line_entry().Combo_prod->count(), 2) << "a product not for counter sale is not offered";
    EXPECT_EQ(c->msc2, nullptr) << "the counter bill has no stock chart";
    c->bill_slots() = BillSlots{};
}

TEST_F(BillForms, WithoutUnsavedLinesTheReturnsStayOut)
{
    // The same return as in the opening test, but with no draft line beside it. The form then
    // starts as an empty bill in slot 1, dated today, and does not load the return.
    write_return(db(), 41, 5, 7, 2, "10", "5");
    auto f = open<cashbill>();  // no box
    EXPECT_EQ(f->return_grid().g7->rowCount(), 0);
    EXPECT_EQ(f->slot_bar().txt_id->text(), "1");
    EXPECT_EQ(back(f->slot_bar().lbl_id[0]), red);
    EXPECT_EQ(f->tex->date(), QDate::currentDate());
}

// The oldest line a new bill in slot 1, the newest one of cash bill 415
// (voucher 900) opened for modification in slot 3. The returns shown are
// those stored with bill 415, under its own voucher number plus one; the
// oldest line's voucher number (0, a new bill's) names none of them.
TEST_F(BillForms, ASavedBillUnderModificationLocksTheSlots)
{
    // This draft is there to mislead: if the form took the bill's identity from the oldest line
    // instead of the newest, it would open in slot 1 and look for returns under voucher 0 + 1,
    // which is the third return below.
    write_draft(db(), {.slot = 1, .mcode = 7});
    write_draft(db(),
                {.slot = 3, .mcode = 7, .qty = 2, .bill_no = 415, .vno = 900, .inv_date = QDate(2025, 5, 3)});
    write_return(db(), 41, 5, 7, 1, "10", "5");       // the user's unsaved return
    write_return(db(), 43, 5, 8, 3, "10", "0", 901);  // stored with bill 415
    write_return(db(), 44, 5, 8, 1, "10", "0", 1);    // of the voucher after 0
    msg.expect("UNSAVED BILLS FOUND");

    auto f = open<cashbill>();
    EXPECT_EQ(f->slot_bar().txt_id->text(), "3");
    // -1 stands for true in this flag, as it does in `copying` and `menu_reset`.
    EXPECT_EQ(f->bill_slots().mod_mode, -1);
    EXPECT_EQ(f->bill_slots().cur_bill_no, 415);
    // The date is the saved bill's, not today's as on a new bill.
    EXPECT_EQ(f->tex->date(), QDate(2025, 5, 3));
    ASSERT_EQ(f->return_grid().g7->rowCount(), 1);
    // A draft of it, which holds no stock: the saved return stays as saved.
    EXPECT_EQ(db().scalar("select saved_row || '/' || a_sqty from inventory where code = ?",
                          {cell(f->return_grid().g7, 0, 9)})
                  .toString(),
              "43/0");
    // Only return 43 counts: 3 x 10.00 without tax. Loading either of the other two would change
    // this sum as well as the row count.
    EXPECT_EQ(f->totals().lbl_cr->text(), "30.00");
    EXPECT_FALSE(f->slot_bar().txt_id->isEnabled());
    for (auto* l : f->slot_bar().lbl_id) EXPECT_FALSE(l->isEnabled());
    // The label is clicked although it is disabled, to show that the lock holds against the mouse
    // and not only in the look of the label.
    QTest::mouseClick(f->slot_bar().lbl_id[0], Qt::LeftButton);
    EXPECT_EQ(f->slot_bar().txt_id->text(), "3") << "no switch while the slots are locked";
    f->bill_slots() = BillSlots{};
}

// ---------------------------------------------------------------- slots

TEST_F(BillForms, TheSlotBoxTakesOnlyASlot)
{
    // One line in slot 1 makes a switch visible: its row is shown while slot 1 is current and
    // hidden as soon as another slot is.
    write_draft(db(), {.slot = 1, .mcode = 7});
    msg.expect("UNSAVED BILLS FOUND");
    auto f = open<cashbill>();
    f->slot_bar().txt_id->setFocus();
    // 9 lies past the last of the eight slots. Neither Enter nor Tab may leave the box with it,
    // and the slot that was current stays marked.
    type(f->slot_bar().txt_id, "9");
    enter(f->slot_bar().txt_id);
    EXPECT_TRUE(has_focus(f->slot_bar().txt_id));
    key(f->slot_bar().txt_id, Qt::Key_Tab);
    EXPECT_TRUE(has_focus(f->slot_bar().txt_id));
    EXPECT_EQ(back(f->slot_bar().lbl_id[0]), red) << "9 switches nothing";
    EXPECT_FALSE(f->item_grid().g1->isRowHidden(0));

    type(f->slot_bar().txt_id, "2");  // the box's text is selected after every key
    EXPECT_EQ(f->slot_bar().txt_id->text(), "2");
    EXPECT_EQ(back(f->slot_bar().lbl_id[1]), red);
    // Slot 2 is empty, so the only row is slot 1's. The item count follows the current slot and
    // falls to 0 although the grid still holds a row.
    EXPECT_TRUE(f->item_grid().g1->isRowHidden(0));
    EXPECT_EQ(f->totals().items->text(), "No of items : 0");
    enter(f->slot_bar().txt_id);
    EXPECT_TRUE(has_focus(f->line_entry().Combo_prod));

    // Back from the quick stock-row editor the slot box hands on to the product.
    f->edited_stock_row.give(51);
    // Taking the focus is what makes the slot box notice the waiting stock row. The outcome is
    // waited for instead of read at once, since it need not be there when setFocus returns.
    f->slot_bar().txt_id->setFocus();
    EXPECT_TRUE(tarvo::test::comes([&] { return !f->edited_stock_row.waiting(); }, "the edited stock row taken",
                                   [] { return std::string("it still waits"); }));
    EXPECT_TRUE(has_focus(f->line_entry().Combo_prod));
    f->bill_slots() = BillSlots{};
}

TEST_F(BillForms, EachSlotKeepsItsParty)
{
    // Slot 1 gets a typed walk-in name and slot 2 a customer from the master, so that each switch
    // has to store one kind of party and bring back the other.
    write_draft(db(), {.slot = 1, .mcode = 7});
    msg.expect("UNSAVED BILLS FOUND");
    auto f = open<cashbill>();
    f->party().txt_adr1->setFocus();
    type(f->party().txt_adr1, "ravi kumar");
    f->party().txt_city->setFocus();
    type(f->party().txt_city, "Kochi");

    // Leaving slot 1 stores its boxes, and the empty slot 2 must clear them; otherwise slot 1's
    // name would end up on the second bill.
    QTest::mouseClick(f->slot_bar().lbl_id[1], Qt::LeftButton);
    EXPECT_EQ(f->slot_bar().txt_id->text(), "2");
    EXPECT_EQ(f->party().txt_adr1->text(), "");
    EXPECT_EQ(f->party().txt_city->text(), "");
    f->party().combo_cust->setCurrentIndex(0);  // ABRAHAM JOSE, from the master
    EXPECT_EQ(f->party().txt_adr1->text(), "MG ROAD");
    EXPECT_EQ(f->party().txt_phone->text(), "98470");
    EXPECT_EQ(f->party().txt_city->text(), "KOCHI");
    EXPECT_FALSE(f->party().Command6->isEnabled()) << "Add C&ust waits for a walk-in patient";

    QTest::mouseClick(f->slot_bar().lbl_id[0], Qt::LeftButton);
    EXPECT_EQ(f->party().txt_adr1->text(), "ravi kumar");
    EXPECT_EQ(f->party().txt_city->text(), "Kochi");
    // The typed party comes back without a customer: index -1 means that nobody in the master is
    // chosen, and this is also what enables Command6 again.
    EXPECT_EQ(f->party().combo_cust->currentIndex(), -1);
    EXPECT_TRUE(f->party().Command6->isEnabled());

    QTest::mouseClick(f->slot_bar().lbl_id[1], Qt::LeftButton);
    EXPECT_EQ(f->party().combo_cust->currentText(), "ABRAHAM JOSE");
    // `party` takes the slot number as the user sees it, from 1, while `lbl_id` is indexed from 0:
    // `party(2)` belongs to `lbl_id[1]`.
    EXPECT_EQ(f->bill_slots().party(2).cust_name, "ABRAHAM JOSE");
    EXPECT_EQ(f->bill_slots().party(2).cust_adr1, "MG ROAD");

    // Emptying the list drops the customer: the name typed then is the bill's.
    f->party().combo_cust->setFocus();
    key(f->party().combo_cust, Qt::Key_Delete);
    f->party().txt_adr1->setText("WALK IN");
    // Going to slot 1 and back forces the party through the stored slot. Reading the boxes without
    // the round trip would prove only that they still hold what was just put in them.
    QTest::mouseClick(f->slot_bar().lbl_id[0], Qt::LeftButton);
    QTest::mouseClick(f->slot_bar().lbl_id[1], Qt::LeftButton);
    EXPECT_EQ(f->party().combo_cust->currentIndex(), -1);
    EXPECT_EQ(f->party().txt_adr1->text(), "WALK IN");

    // While Copy fills the boxes the list reads nothing.
    f->bill_slots().copying = -1;
    // Index 0 is ABRAHAM JOSE, whose address would replace WALK IN if the list still filled the
    // boxes. This is the same choice that filled them earlier in the test.
    f->party().combo_cust->setCurrentIndex(0);
    EXPECT_EQ(f->party().txt_adr1->text(), "WALK IN");
    f->bill_slots() = BillSlots{};
}

TEST_F(BillForms, ClosingWithALineIsRefusedButTheCounterBillGoesAfterResetMenu)
{
    // One line for each form, because each looks only at lines of its own kind when it decides
    // whether it may close.
    write_draft(db(), {.slot = 3, .mcode = 7});
    write_draft(db(), {.op = 1, .slot = 1, .mcode = 7});
    msg.expect("UNSAVED BILLS FOUND");
    auto f = open<cashbill>();
    msg.expect("ITEMS FOUND. PLEASE SAVE.");
    EXPECT_FALSE(f->close());
    EXPECT_EQ(msg.shown().back().title, "Tarvo");
    EXPECT_TRUE(f->isVisible());

    msg.expect("UNSAVED BILLS FOUND");
    auto c = open<counter>();
    msg.expect("ITEMS FOUND. PLEASE SAVE.");
    EXPECT_FALSE(c->close());
    // The same form with the same line now closes, so the flag alone makes the difference. The
    // cash bill is still open afterwards and needs its slots emptied before it can go.
    state.menu_reset = -1;
    EXPECT_TRUE(c->close());
    f->bill_slots() = BillSlots{};
}

TEST_F(BillForms, ActivationMarksTheBillAndResetMenuHidesFind)
{
    // Set before either form is opened, so that both open under the same flag and differ only in
    // what they do with Find.
    state.menu_reset = -1;
    auto c = open<counter>();
    EXPECT_EQ(state.bill_activated_last, c.get());
    EXPECT_TRUE(c->cmd_find->isVisible()) << "the counter bill keeps Find";
    // The form activated last replaces the one before it in the shared state, so after this line
    // the counter bill is no longer the marked one although it is still open.
    auto f = open<cashbill>();
    EXPECT_EQ(state.bill_activated_last, f.get());
    EXPECT_NE(state.bill_activated_last, c.get());
    EXPECT_FALSE(f->cmd_find->isVisible());
}

TEST_F(BillForms, DroppingSlotOneOnTwoIsRefusedForASavedBill)
{
    // The saved bill is in slot 1, the one being dragged. Slot 2 is the newer line and becomes
    // current, so the refusal has to come from the dragged slot's bill number and not from the
    // slot on show.
    write_draft(db(), {.slot = 1, .mcode = 7, .bill_no = 415, .vno = 900});
    write_draft(db(), {.slot = 2, .mcode = 7});
    msg.expect("UNSAVED BILLS FOUND");
    auto f = open<cashbill>();
    // A drag is released on the widget where it was pressed, with a position in that widget's
    // coordinates. The centre of slot 2 is therefore taken to global coordinates and then back
    // into those of slot 1's label, outside whose own area it lies.
    const QPoint over_two = f->slot_bar().lbl_id[0]->mapFromGlobal(
        f->slot_bar().lbl_id[1]->mapToGlobal(f->slot_bar().lbl_id[1]->rect().center()));
    msg.expect("BILL OPENED FOR MODIFICATION AND SHIFTING NOT POSSIBLE");
    QTest::mousePress(f->slot_bar().lbl_id[0], Qt::LeftButton);
    QTest::mouseRelease(f->slot_bar().lbl_id[0], Qt::LeftButton, {}, over_two);
    EXPECT_EQ(msg.shown().back().title, "TARVO");
    EXPECT_EQ(msg.shown().back().style, mb_critical);
    f->bill_slots() = BillSlots{};
}

TEST_F(BillForms, SaleOptionsLockWhatTheUserMayNotUse)
{
    // Must come before the form is opened, since the checks look at the controls as they stand
    // right after opening.
    rights.clear();
    auto f = open<cashbill>();
    EXPECT_FALSE(f->line_entry().txt_rate->isEnabled());
    EXPECT_TRUE(f->line_entry().txt_disc->isReadOnly());
    EXPECT_FALSE(f->Command4->isEnabled());
    EXPECT_FALSE(f->Command1->isEnabled());
    EXPECT_FALSE(f->line_entry().txt_sb->isEnabled());
    EXPECT_FALSE(f->Command9->isEnabled());
    EXPECT_TRUE(f->g3->isColumnHidden(g3_prate));

    // User 1 gets everything although the rights are still empty: the exemption hangs on the user
    // number, not on the list.
    state.cur_user_id = 1;
    auto s = open<counter>();
    EXPECT_TRUE(s->line_entry().txt_rate->isEnabled());
    EXPECT_FALSE(s->line_entry().txt_disc->isReadOnly());
    EXPECT_FALSE(s->g3->isColumnHidden(g3_prate));
}

// ---------------------------------------------------------------- product

class ProductChoiceForms : public BillForms {
protected:
    // Builds on the products of BillForms and adds batches for each case of the product choice:
    // two that can be sold, one without stock, one expired, and one of the product kept off the
    // counter bill.
    void SetUp() override
    {
        BillForms::SetUp();
        // The bill is dated today: one batch expires this month, one next year.
        const QDate today = QDate::currentDate();
        // 1 March of next year is later than today on whatever day the tests run, so the order by
        // expiry below is fixed.
        const QDate next_year(today.year() + 1, 3, 1);
        add_batch(db(),
                  {.code = 51, .mcode = 7, .batch = "MAR", .exp_dt = next_year, .units = 10, .rate = "9.5"});
        // Written after batch 51 but expiring before it. A list in order of code would put 51
        // first, so finding 52 on top proves the order by expiry.
        add_batch(db(),
                  {.code = 52, .mcode = 7, .batch = "NOW", .exp_dt = today, .units = 4, .rate = "9.25"});
        add_batch(db(), {.code = 53, .mcode = 8, .exp_dt = next_year, .units = 0});
        add_batch(db(), {.code = 54, .mcode = 9, .exp_dt = next_year, .units = 5});
        add_batch(db(), {.code = 55, .mcode = 8, .exp_dt = QDate(2020, 1, 1), .units = 2});
        // Another user's line on a numbered bill of today: the 3 units that the sales history must
        // show under today.
        write_draft(db(), {.user = 6, .mcode = 7, .qty = 3, .bill_no = 1, .inv_date = QDate::currentDate()});
    }
};

TEST_F(ProductChoiceForms, ChoosingAProductListsWhatTheCounterNeeds)
{
    auto f = open<cashbill>();
    // The history has to be asked for before the product is chosen; its grid g6 then takes the
    // place of Picture4.
    f->chk_sales->click();
    EXPECT_TRUE(f->g6->isVisible());
    EXPECT_FALSE(f->slot_bar().Picture4->isVisible());
    f->Check1->setChecked(true);
    f->line_entry().Combo_prod->setCurrentIndex(f->line_entry().Combo_prod->findData(7));

    // Batch 52 comes first as the earlier to expire, is made current without a key, and hands its
    // rate and code to the entry line. The quantity shown is the sum of both batches, 4 + 10 = 14.
    ASSERT_EQ(f->g3->rowCount(), 2);
    EXPECT_EQ(cell(f->g3, 0, g3_batch), "NOW");
    EXPECT_EQ(f->g3->currentRow(), 0);
    EXPECT_EQ(f->line_entry().txt_rate->text(), "9.2500");
    EXPECT_EQ(f->line_entry().lbl_code->text(), "52");
    EXPECT_EQ(f->line_entry().lbl_qty->text(), "14");
    EXPECT_EQ(f->line_entry().txt_stk->text(), "20");
    // Left empty because product 7 comes in packs of 10; the packing of 1 further down is the case
    // that presets a quantity.
    EXPECT_EQ(f->line_entry().txt_sqty->text(), "");
    EXPECT_TRUE(f->p4->isVisible());
    EXPECT_EQ(cell(f->g4, 0, 0), "CIPLA");
    EXPECT_EQ(cell(f->g4, 0, 1), "RACK ID : SHELF A");
    EXPECT_TRUE(f->g5->isVisible());
    EXPECT_EQ(f->g5->rowCount(), 2);
    // Column `history_days - 1` is today, the last of the days, and `history_days + 1` repeats the
    // stock of 14. The chart's figures use the same index for today.
    EXPECT_EQ(cell(f->g6, 0, history_days - 1), "3");
    EXPECT_EQ(cell(f->g6, 0, history_days + 1), "14");
    EXPECT_EQ(f->chart_sold()[history_days - 1], 3);
    // Below its minimum stock the screen turns dark.
    EXPECT_EQ(back(f.get()), QApplication::palette().color(QPalette::ButtonText));

    // A chart view receives the mouse through its viewport, so the click goes there and not to the
    // view. Two clicks lead to type 3 and back to 1.
    QTest::mouseClick(f->msc1->viewport(), Qt::LeftButton);
    EXPECT_EQ(f->chart_type(), 3);
    QTest::mouseClick(f->msc1->viewport(), Qt::LeftButton);
    EXPECT_EQ(f->chart_type(), 1);

    // A packing of 1 presets one unit; Delete empties the choice.
    f->line_entry().Combo_prod->setCurrentIndex(f->line_entry().Combo_prod->findData(8));
    EXPECT_EQ(f->line_entry().txt_sqty->text(), "1");
    // Product 8 has two batches, but one holds 0 units and the other expired in 2020, so neither
    // is listed. The code of product 7's batch must go with its rows, or the new line would name a
    // batch of the wrong product.
    EXPECT_EQ(f->g3->rowCount(), 0);
    EXPECT_EQ(f->line_entry().lbl_code->text(), "");
    f->line_entry().Combo_prod->setFocus();
    key(f->line_entry().Combo_prod, Qt::Key_Delete);
    EXPECT_EQ(f->line_entry().Combo_prod->currentIndex(), -1);
    EXPECT_FALSE(f->g4->isVisible());
    EXPECT_FALSE(f->p4->isVisible());
    EXPECT_EQ(f->line_entry().txt_sqty->text(), "");
    EXPECT_EQ(f->line_entry().txt_pack->text(), "");
}

// The same product and batches as in the cash bill test, to pin down where the two forms differ:
// the rack without its prefix, the chart without asking, and the form's own background colour.
TEST_F(ProductChoiceForms, TheCounterBillShowsItsOwnWay)
{
    auto c = open<counter>();
    c->line_entry().Combo_prod->setCurrentIndex(c->line_entry().Combo_prod->findData(7));
    EXPECT_EQ(cell(c->g4, 0, 1), "SHELF A");
    EXPECT_TRUE(c->msc1->isVisible()) << "the counter bill's chart comes with every choice";
    // The 3 units sold today are in the data all the same; here chk_sales was not clicked.
    EXPECT_EQ(c->chart_sold()[history_days - 1], 0) << "the history is read only when asked for";
    EXPECT_EQ(back(c.get()), QApplication::palette().color(QPalette::ButtonText));
    c->line_entry().Combo_prod->setCurrentIndex(c->line_entry().Combo_prod->findData(8));
    EXPECT_EQ(back(c.get()), QColor(0x65, 0xDA, 0xA3));
    EXPECT_EQ(c->line_entry().lbl_code->text(), "") << "another product's batch is never named";
}

// One scan and the state it must leave behind. A scan that finds no batch to sell leaves product 0
// and row -1 and keeps the focus in the bar-code field; one that succeeds ends in the quantity
// box.
struct ScanCase {
    const char* what;
    bool on_counter;
    const char* typed;
    const char* box;    // empty: none
    int product;        // the product chosen afterwards, 0 for none
    int batch_row;      // current row of g3, -1 for none
    const char* focus;  // objectName of the field with the focus
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScanCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ScanCase& c, std::ostream* os)
{
    *os << c.what;
}

// The fixture already derives from a test class, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second test base.
class Scanning : public ProductChoiceForms, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(Scanning, TheBarCodeFieldGoesStraightToTheBatch)
{
    const ScanCase& c = GetParam();
    // Held through the common base so that one body serves both forms.
    std::unique_ptr<SaleBillForm> f;
    if (c.on_counter)
        f = open<counter>();
    else
        f = open<cashbill>();
    f->line_entry().Combo_prod->setFocus();
    // The point is a switch and not search text: it hides the product list and puts the bar-code
    // field in its place.
    type(f->line_entry().Combo_prod, ".");
    ASSERT_TRUE(has_focus(f->line_entry().txt_prod));
    EXPECT_FALSE(f->line_entry().Combo_prod->isVisible());
    // A box is announced only where the case names one; the last case must pass without any.
    if (*c.box)
        msg.expect(c.box);
    type(f->line_entry().txt_prod, c.typed);
    enter(f->line_entry().txt_prod);
    EXPECT_EQ(f->line_entry().Combo_prod->currentIndex() < 0
                  ? 0
                  : f->line_entry().Combo_prod->currentData().toInt(),
              c.product);
    EXPECT_EQ(f->g3->currentRow(), c.batch_row);
    QWidget* at = tarvo::test::focus_in(f.get());
    ASSERT_TRUE(at);
    EXPECT_EQ(at->objectName(), c.focus);
    // The typed code is the batch's own code, so a successful scan shows it again in lbl_code.
    if (c.batch_row >= 0) {
        EXPECT_EQ(f->line_entry().lbl_code->text(), c.typed);
        EXPECT_FALSE(f->line_entry().txt_prod->isVisible());
        EXPECT_EQ(f->line_entry().txt_prod->text(), c.typed) << "the code stays for the next line";
    }
}

// Code 51 lands on row 1 and code 52 on row 0, as 52 expires first: a scan picks the batch it
// names, not the earliest one. The names of the cases become part of the test names, where only
// letters, digits and underscores are allowed.
INSTANTIATE_TEST_SUITE_P(
    Labels, Scanning,
    ::testing::Values(ScanCase{"unknown_code", false, "99", "WRONG BAR CODE", 0, -1, "txt_prod"},
                      ScanCase{"sold_out", false, "53", "NO STOCK FOR CALPOL >> 1", 0, -1, "txt_prod"},
                      ScanCase{"second_batch", false, "51", "", 7, 1, "txt_sqty"},
                      ScanCase{"first_batch", true, "52", "", 7, 0, "txt_sqty"},
                      // The counter bill does not offer the product: nothing happens.
                      ScanCase{"not_for_counter", true, "54", "", 0, -1, "txt_prod"}),
    [](const ::testing::TestParamInfo<ScanCase>& i) { return std::string(i.param.what); });

TEST_F(ProductChoiceForms, HandedOverProductsAreTakenOnePerFocus)
{
    auto f = open<cashbill>();
    f->handed_rows.give({{7, "2"}, {8, "3"}});
    // Products are taken when the product list gains the focus. It has to lose it first, because
    // setFocus on a widget that already has the focus sends no focus event.
    f->party().txt_adr1->setFocus();
    f->line_entry().Combo_prod->setFocus();
    EXPECT_EQ(f->line_entry().Combo_prod->currentData().toInt(), 7);
    EXPECT_EQ(f->line_entry().txt_sqty->text(), "2");
    // Just one product is gone after one focus; the second waits until its turn, so that the first
    // can be finished as a line.
    ASSERT_TRUE(f->handed_rows.waiting());
    EXPECT_EQ(f->handed_rows.waiting()->mcode, 8);
    f->party().txt_adr1->setFocus();
    f->line_entry().Combo_prod->setFocus();
    EXPECT_EQ(f->line_entry().Combo_prod->currentData().toInt(), 8);
    EXPECT_EQ(f->line_entry().txt_sqty->text(), "3");
    EXPECT_FALSE(f->handed_rows.waiting());

    // A hand-over made before the cash bill opened is not the new bill's.
    f->handed_rows.give({{7, "2"}});
    auto again = open<cashbill>();
    EXPECT_FALSE(again->handed_rows.waiting());
}

// A quantity typed ahead in the batch list goes to the quantity: the
// earliest-expiry batch stays chosen, whatever batch's stock begins with
// the digits.
TEST_F(ProductChoiceForms, AQuantityTypedInTheBatchListKeepsTheEarliestBatch)
{
    // Its stock of 20 begins with the digit typed below and its name with the letter L. Qt's item
    // views by default search for typed text and would jump to such a row.
    add_batch(db(), {.code = 56, .mcode = 7, .batch = "LATE", .exp_dt = QDate::currentDate().addYears(2),
                     .units = 20, .rate = "9.75"});
    // The ASSERT macros return from the enclosing function, here the lambda, so a failure in the
    // cash bill does not keep the counter bill from being checked.
    const auto check = [this](SaleBillForm& f, const char* name) {
        SCOPED_TRACE(name);
        f.line_entry().Combo_prod->setCurrentIndex(f.line_entry().Combo_prod->findData(7));
        ASSERT_EQ(f.g3->rowCount(), 3);
        ASSERT_EQ(cell(f.g3, 2, g3_aqty), "20");
        f.g3->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.g3->hasFocus(); }, tarvo::test::state_wait_ms));
        QTest::keyClick(f.g3, Qt::Key_2);
        EXPECT_EQ(f.g3->currentRow(), 0) << "the digit picked another batch";
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.line_entry().txt_sqty->hasFocus(); }, tarvo::test::state_wait_ms));
        // Only the 0 is typed in the quantity box. That it then reads 20 proves that the 2 pressed
        // in the batch list was carried over and not lost or selected away.
        QTest::keyClick(f.line_entry().txt_sqty, Qt::Key_0);
        EXPECT_EQ(f.line_entry().txt_sqty->text(), "20");
        EXPECT_EQ(f.g3->currentRow(), 0);
        EXPECT_EQ(cell(f.g3, f.g3->currentRow(), g3_batch), "NOW");
        EXPECT_EQ(f.line_entry().lbl_code->text(), "52");
        EXPECT_EQ(f.line_entry().txt_rate->text(), "9.2500");
        // A letter picks no other batch either.
        f.g3->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.g3->hasFocus(); }, tarvo::test::state_wait_ms));
        QTest::keyClick(f.g3, Qt::Key_L);
        EXPECT_EQ(f.g3->currentRow(), 0);
    };
    // The temporary form lives until the end of the statement, so the cash bill is gone before the
    // counter bill is opened.
    check(*open<cashbill>(), "cash bill");
    check(*open<counter>(), "counter bill");
}

TEST_F(ProductChoiceForms, KeysFromTheProductToTheLines)
{
    // Gives F8 a line to go to: the key leads to the grid of the bill's lines and makes its first
    // row current.
    write_draft(db(), {.slot = 1, .mcode = 7});
    msg.expect("UNSAVED BILLS FOUND");
    auto f = open<cashbill>();
    ASSERT_TRUE(has_focus(f->line_entry().Combo_prod));
    key(f->line_entry().Combo_prod, Qt::Key_Down);
    EXPECT_EQ(f->line_entry().Combo_prod->currentData().toInt(), 9);  // AMOXIL comes first
    enter(f->line_entry().Combo_prod);
    EXPECT_TRUE(has_focus(f->g3));
    enter(f->g3);
    EXPECT_TRUE(has_focus(f->line_entry().txt_sqty));
    key(f->line_entry().txt_sqty, Qt::Key_F8);
    EXPECT_TRUE(has_focus(f->item_grid().g1));
    EXPECT_EQ(f->item_grid().g1->currentRow(), 0);
    EXPECT_FALSE(f->p4->isVisible());

    // Elsewhere Enter moves on as Tab does, and Esc puts the stock chart
    // away, then the group.
    f->line_entry().Combo_prod->setCurrentIndex(f->line_entry().Combo_prod->findData(7));
    ASSERT_TRUE(f->g5->isVisible());
    ASSERT_TRUE(f->msc2->isVisible()) << "the stock chart comes with the batches";
    // `value(0)` yields null when the chart has no series, and the cast then yields null too, so
    // the check below catches both a missing series and one of another kind.
    auto* stock = qobject_cast<QAbstractBarSeries*>(f->msc2->chart()->series().value(0));
    ASSERT_NE(stock, nullptr);
    ASSERT_EQ(stock->barSets().front()->count(), f->g3->rowCount());
    // Bars and batch rows must stay in the same order: bar r stands for the stock in column 0 of
    // row r.
    for (int r = 0; r < f->g3->rowCount(); ++r)
        EXPECT_EQ(QString::number(stock->barSets().front()->at(r)), cell(f->g3, r, 0));
    // Clicked twice on purpose: a click that toggled the labels would pass the first round and
    // fail the second.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(f->msc2->viewport(), Qt::LeftButton);
        EXPECT_TRUE(stock->isLabelsVisible()) << "a click shows the figures, and leaves them shown";
    }
    f->party().txt_adr2->setFocus();
    enter(f->party().txt_adr2);
    EXPECT_TRUE(has_focus(f->party().txt_city));
    // Each Esc puts away one thing, and the focus may be elsewhere, here in the city box: the
    // first hides the chart and leaves g5, the second hides g5.
    key(f->party().txt_city, Qt::Key_Escape);
    EXPECT_FALSE(f->msc2->isVisible());
    EXPECT_TRUE(f->g5->isVisible());
    key(f->party().txt_city, Qt::Key_Escape);
    EXPECT_FALSE(f->g5->isVisible());
    f->bill_slots() = BillSlots{};
}

// ---------------------------------------------------------------- workstations

// Users 5 and 6 add lines at the same time, each at a workstation of their
// own, both beginning while another session keeps the lines from being
// written; each one's form, also when opened again, shows that user's lines
// only.
TEST_F(BillForms, TwoWorkstationsKeepTheirOwnBills)
{
    Db holder = file.open_another();
    holder.begin();
    // A share lock conflicts with the lock an insert needs, so both writers queue behind this
    // session and go on together once it lets go, instead of one finishing before the other
    // starts.
    holder.run_sql("lock table bills in share mode");
    const std::vector<QString> failures =
        tarvo::test::workstations_released_together(2, file.params(), db(), holder, [](Db& own, int i) {
            // `i` is 0 or 1 and gives user 5 or 6. The quantity equals the user number, which
            // marks each line with its owner. The slots run 1, 2, 3 in turn, four lines each, and
            // the last line (n = 11) falls in slot 1 + 11 % 3 = 3.
            for (int n = 0; n < 12; ++n)
                write_draft(own, {.user = 5 + i, .slot = 1 + n % 3, .mcode = 7, .qty = 5 + i});
            return true;
        });
    EXPECT_TRUE(failures[0].isEmpty()) << failures[0].toStdString();
    EXPECT_TRUE(failures[1].isEmpty()) << failures[1].toStdString();

    // The second workstation has its own connection and user but shares the message recorder, so
    // boxes from both forms are announced in one place.
    SharedState other;
    other.conn = file.open_another();
    other.msg = &msg;
    other.cur_user_id = 6;
    // The second round opens each form again, to show that the first opening and closing neither
    // lost lines nor moved them to the other user.
    for (int round = 0; round < 2; ++round) {
        for (SharedState* s : {&state, &other}) {
            msg.expect("UNSAVED BILLS FOUND");
            auto f = open_screen<cashbill>(*s, [](const QString&) { return true; });
            // All 12 lines are counted, those of the hidden slots included; a line of the other
            // user would raise the count or show the wrong quantity in column 4.
            ASSERT_EQ(f->item_grid().g1->rowCount(), 12);
            for (int r = 0; r < 12; ++r)
                EXPECT_EQ(cell(f->item_grid().g1, r, 4), QString::number(s->cur_user_id));
            EXPECT_EQ(f->slot_bar().txt_id->text(), "3");
            f->bill_slots() = BillSlots{};
        }
    }
}

}  // namespace
}  // namespace tarvo::billing
