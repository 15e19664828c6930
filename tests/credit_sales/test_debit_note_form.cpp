// The debit-note screen and its finder driven offscreen with keys: a fill
// from the supplier frame saved with F10, the discount locked after a line
// for a user who is not the super user, the fills' refusals, and the
// finder's search and lines.
#include "credit_sales/forms/debit_note.h"
#include "credit_sales/forms/find_debit.h"
#include "debit_fixture.h"
#include "screen_kit/click_label.h"
#include "report_test_support.h"
#include "stock_in/screen_support.h"
#include "support/focus.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using tarvo::test::has_focus;

namespace tarvo::credit_sales {
namespace {

using namespace tarvo::credit_sales::test;
using tarvo::stock_in::test::cell;
using tarvo::stock_in::test::key;
using tarvo::stock_in::test::open_screen;
using tarvo::stock_in::test::type;

// Opens the screen against the test's data file and replaces its ways out: rights are answered
// from a list and requests for other screens are recorded by name. Both callbacks hold the
// fixture's this pointer, so a form must not outlive its test.
class DebitNoteForm : public DebitNoteTest {
protected:
    void SetUp() override { state.app_path = tarvo::test::source_dir(); }

    std::unique_ptr<debit_note> open()
    {
        // The list is looked up at each question, not copied, so a change to rights takes effect
        // even on an open form.
        auto f =
            open_screen<debit_note>(state, [this](const QString& menu) { return rights.contains(menu); });
        f->show_form = [this](const QString& name) { opened << name; };
        return f;
    }

    QStringList rights = {"all_dis_sale", "all_modify_sale"};
    QStringList opened;
};

// Walks the whole path by keys: supplier, expiry month, fill, save. Each Tab must land on the next
// control, because the following key goes there. The returnable fill takes whole packs, so 25
// units at a packing of 10 give 2 × 10 = 20.
TEST_F(DebitNoteForm, ASupplierAMonthAFillAndF10)
{
    stock(40, medi_link, 25, QDate(2024, 3, 1));
    auto f = open();
    EXPECT_EQ(f->windowTitle(), "Debit Note");
    EXPECT_EQ(f->Command2->text(), "Fill Returnable Products");
    EXPECT_EQ(f->cmd_find->text(), "&FIND");
    EXPECT_EQ(f->Command1->text(), "&MODIFY");
    EXPECT_EQ(f->cmd_ref->text(), "&REFRESH");
    f->party().combo_cust->setFocus();
    // Down from the untouched combo picks the first name in the list, which is MEDI LINK.
    key(f->party().combo_cust, Qt::Key_Down);
    ASSERT_EQ(f->party().combo_cust->currentText(), "MEDI LINK");
    key(f->party().combo_cust, Qt::Key_Tab);
    ASSERT_TRUE(has_focus(f->party().tex_exp1));
    // Four digits are typed and the box supplies the slash itself.
    type(f->party().tex_exp1, "0625");
    EXPECT_EQ(f->party().tex_exp1->text(), "06/25");
    key(f->party().tex_exp1, Qt::Key_Tab);
    ASSERT_TRUE(has_focus(f->Command2));
    key(f->Command2, Qt::Key_Space);
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(cell(f->item_grid().g1, 0, 4), "20");
    EXPECT_EQ(f->slot_bar().txt_id->text(), "1");
    // The fill also records the supplier as the slot's party, and F10 then saves the note under
    // 802 without the supplier being chosen again.
    EXPECT_EQ(f->bill_slots().party(1).cuscode, medi_link);

    f->line_entry().Combo_prod->setFocus();
    key(f->line_entry().Combo_prod, Qt::Key_F10);
    EXPECT_EQ(f->g2->rowCount(), 1);
    EXPECT_EQ(number("select count(*) from bills where op = 10 and debit_no = 1 and cuscode = '802'"), 1);
    EXPECT_EQ(number("select count(*) from daybok"), 0);
    tarvo::test::expect_boxes_done(msg);
}

// What sets the return screen apart from the credit bill's: the bill flags
// left alone, the history ending yesterday, slot labels never coloured, its
// order request's codes and titles, no profit on F4.
TEST_F(DebitNoteForm, TheReturnScreensOwnWays)
{
    // Stands for another bill screen that was active last. Opening the return screen must leave
    // this pointer as it was.
    QObject cash_bill;
    state.bill_activated_last = &cash_bill;
    state.cur_user_id = 1;
    auto f = open();
    EXPECT_EQ(state.bill_activated_last, &cash_bill);
    EXPECT_EQ(f->g6->horizontalHeaderItem(29)->text(), QDate::currentDate().addDays(-1).toString("dd"));
    // The labels count from 0 and the slots from 1, so label 1 selects slot 2. The colour check
    // then compares the selected slot's label with an unselected one.
    QTest::mouseClick(f->slot_bar().lbl_id[1], Qt::LeftButton);
    EXPECT_EQ(f->slot_bar().txt_id->text(), "2");
    EXPECT_EQ(f->slot_bar().lbl_id[1]->palette().color(QPalette::Window),
              f->slot_bar().lbl_id[0]->palette().color(QPalette::Window));

    f->line_entry().Combo_prod->setFocus();
    f->line_entry().Combo_prod->setCurrentIndex(
        f->line_entry().Combo_prod->findData(QVariant::fromValue<qlonglong>(8)));
    // The boxes and their answers are queued before the key is pressed, since the screen asks
    // while it is still handling Enter. Product 8 has no stock here, which is what raises the
    // question; the yes leads to the second box and the order row.
    msg.expect("NO STOCK FOUND. REQUEST FOR ORDER?", ans_yes);
    msg.expect("ORDER ADDED");
    key(f->line_entry().Combo_prod, Qt::Key_Return);
    ASSERT_EQ(msg.shown().size(), 2u);
    EXPECT_EQ(msg.shown()[0].title, "TARVO : QUERY");
    EXPECT_EQ(msg.shown()[1].title, "TARVO : ");
    EXPECT_EQ(number("select count(*) from req_ord_tbl where mcode = 8 and req_form = 1 and req_kind = 1"), 1);

    f->item_grid().g1->setFocus();
    key(f->item_grid().g1, Qt::Key_F4);
    // The count is still the two boxes of the order request, so F4 brought up none.
    EXPECT_EQ(msg.shown().size(), 2u) << "no profit on a return";
    tarvo::test::expect_boxes_done(msg);
}

// Month 13 and month 00 lie just outside the range at either end and hold the focus in the box;
// 12, the highest month allowed, lets Tab go on to the fill button.
TEST_F(DebitNoteForm, ExpDtIsLeftOnlyWithAMonthFrom1To12)
{
    auto f = open();
    for (const char* typed : {"1325", "0025"}) {
        f->party().tex_exp1->setFocus();
        f->party().tex_exp1->clear();
        type(f->party().tex_exp1, typed);
        key(f->party().tex_exp1, Qt::Key_Tab);
        // Lets queued events run, so a focus change posted while Tab was handled is finished
        // before the focus is read.
        QApplication::processEvents();
        EXPECT_TRUE(has_focus(f->party().tex_exp1)) << typed;
    }
    f->party().tex_exp1->clear();
    type(f->party().tex_exp1, "1225");
    key(f->party().tex_exp1, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(has_focus(f->Command2));
}

TEST_F(DebitNoteForm, AfterALineTheDiscountIsLockedForAnOrdinaryUser)
{
    // The expiry lies in the next calendar year, so the batch is in date on whatever day the test
    // runs.
    stock(40, sun_pharma, 10, QDate(QDate::currentDate().year() + 1, 3, 1), "12.5");
    auto f = open();
    EXPECT_FALSE(f->line_entry().txt_disc->isReadOnly()) << "the option opens it at the opening";
    // Setting the index alone makes the form load the product's batches into g3 and the cost into
    // the rate box; no key is needed.
    f->line_entry().Combo_prod->setCurrentIndex(f->line_entry().Combo_prod->findText("PARACETAMOL 500>>10"));
    ASSERT_EQ(f->g3->rowCount(), 1);
    EXPECT_EQ(f->line_entry().txt_rate->text(), "12.5000");
    f->line_entry().txt_sqty->setText("4");
    f->line_entry().cmd_add->click();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    // 4 × 12.5 = 50 and the tax of 6.75 make 56.75. The discount was open until this line was
    // added, so it is the line that locks it.
    EXPECT_EQ(cell(f->item_grid().g1, 0, 5), "56.75");
    EXPECT_TRUE(f->line_entry().txt_disc->isReadOnly());
    EXPECT_FALSE(f->Command4->isEnabled());
    tarvo::test::expect_boxes_done(msg);
}

// Drafts in all eight slots leave none free. Opening the form already reports them, so that box
// has to be expected before open().
TEST_F(DebitNoteForm, FillRefusals)
{
    for (int slot = 1; slot <= 8; ++slot)
        billing::test::write_draft(db(), {.op = 10, .slot = slot, .mcode = 7, .inv_date = QDate()});
    msg.expect("UNSAVED BILLS FOUND");
    auto f = open();
    msg.expect("INVALID SELECTION");
    // No supplier is chosen and no slot is free either; the box about the selection shows that the
    // supplier is checked first.
    f->party().Command6->click();
    EXPECT_TRUE(has_focus(f->party().combo_cust));
    msg.expect("NONE OF THE ID IS FREE");
    // Still without a supplier, this button gets as far as the slot check, so it does not depend
    // on the combo.
    f->Command7->click();
    EXPECT_EQ(number("select count(*) from bills"), 8);
    f->cmd_find->click();
    EXPECT_EQ(opened, QStringList{"find_debit"});
    tarvo::test::expect_boxes_done(msg);
    // Empties the form's slots in memory before it is destroyed; the eight rows in bills are not
    // touched by this.
    f->bill_slots() = billing::BillSlots{};
}

// MODIFY opens a saved note into a free slot and leaves its number in the
// box (the credit bill empties it).
TEST_F(DebitNoteForm, ModifyKeepsTheNotesNumberInItsBox)
{
    billing::test::write_draft(
        db(), {.op = 10, .mcode = 7, .qty = 4, .rate = "12.5", .tax_rate = "13.5", .inv_date = QDate()});
    // Turns the draft into a saved note by hand: modify and instance go to 0 and it gets number 9.
    // There is no where clause because this is the table's sole row.
    db().run_sql(
        "update bills set modify = 0, instance = 0, debit_no = 9, cuscode = '802', "
        "inv_date = '2025-06-15'");
    auto f = open();
    f->txt_mod_no->setText("9");
    f->Command1->click();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(f->txt_mod_no->text(), "9");
}

TEST_F(DebitNoteForm, TheFinderListsASuppliersNotesAndTheLinesOfOne)
{
    // The loop exists to run the two writes. A braced list is evaluated left to right, so product
    // 7 is written before product 8, and the codes themselves are not needed.
    for (long code :
         {billing::test::write_draft(
              db(),
              {.op = 10, .mcode = 7, .qty = 4, .rate = "12.5", .tax_rate = "13.5", .inv_date = QDate()}),
          billing::test::write_draft(
              db(), {.op = 10, .mcode = 8, .qty = 2, .rate = "3", .tax_rate = "0", .inv_date = QDate()})})
        (void)code;
    // The casts give 1 or 0, so each line fills one tax class and leaves the other at zero: 50 +
    // 6.75 for the taxed line and 6 for the exempt one, 62.75 in all.
    db().run_sql(
        "update bills set modify = 0, debit_no = 9, cuscode = '802', inv_date = '2025-06-15', "
        "sale12_amt = sqty * rate * (tax_rate > 0)::int, vat12_amt = 6.75 * (tax_rate > 0)::int, "
        "sale0_amt = sqty * rate * (tax_rate = 0)::int");
    auto f = open_screen<find_debit>(state);
    EXPECT_EQ(f->windowTitle(), "Find Debit Note");
    f->combo_cust->setCurrentIndex(-1);
    msg.expect("INVALID SELECTION");
    f->Command2->click();
    f->combo_cust->setCurrentIndex(f->combo_cust->findText("MEDI LINK"));
    f->Command2->click();
    ASSERT_EQ(f->g1->rowCount(), 1);
    EXPECT_EQ(cell(f->g1, 0, 0), "9");
    EXPECT_EQ(cell(f->g1, 0, 1), "15/06/25");
    EXPECT_EQ(cell(f->g1, 0, 2), "62.75");
    f->Command1->click();
    f->Combo_prod->setCurrentIndex(f->Combo_prod->findText("CALPOL>>1"));
    f->Command2->click();
    // With a product chosen the note's amount is that product's share, 2 × 3 = 6.
    EXPECT_EQ(cell(f->g1, 0, 2), "6.00");
    // A table paints its cells in the viewport and item rectangles are relative to it, so the
    // click has to be sent there and not to the table.
    QTest::mouseClick(f->g1->viewport(), Qt::LeftButton, {},
                      f->g1->visualItemRect(f->g1->item(0, 0)).center());
    // The product is still chosen in the search, yet the lower grid lists both lines of the note.
    ASSERT_EQ(f->g2->rowCount(), 2);
    EXPECT_EQ(cell(f->g2, 0, 0), "Paracetamol 500 >> 10");
    EXPECT_EQ(cell(f->g2, 1, 4), "3.0000");
    f->combo_cust->setFocus();
    key(f->combo_cust, Qt::Key_Return);
    EXPECT_TRUE(has_focus(f->Combo_prod));
    tarvo::test::expect_boxes_done(msg);
}

}  // namespace
}  // namespace tarvo::credit_sales
