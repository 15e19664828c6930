// The opening stock screen driven offscreen with keys: its rules typed only,
// its lines final when added, "&Open" and "&New", and Esc.
#include "credit_note_opening/forms/opening.h"
#include "returns_fixture.h"
#include "stock_in/class_totals.h"
#include "stock_in/item_grid.h"
#include "support/focus.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using tarvo::test::has_focus;

namespace tarvo::credit_note_opening {
namespace {

using namespace tarvo::credit_note_opening::test;
using namespace tarvo::stock_in;

// The helper shares its name with the base's template and hides it in this class, so the call
// inside has to be qualified with ReturnsTest.
class OpeningForm : public ReturnsTest {
protected:
    std::unique_ptr<opening> open_form() { return ReturnsTest::open_form<opening>(); }
};

TEST_F(OpeningForm, TheMrpForTaxFollowsTheVatTheRegimeConverts)
{
    // The same keys give both results. The pack holds ten units, so 105 typed as MRP first gives a
    // unit rate of 10.5000. Scheme 0 leaves it so when the VAT of 5 is typed; scheme 1 takes the
    // VAT out: 105 x 100 / 105 = 100.0000, and 10.0000 for one unit.
    const struct {
        int vat_scheme;
        const char *mrp, *rate;
    } cases[] = {{0, "105.0000", "10.5000"}, {1, "100.0000", "10.0000"}};
    // Both cases share one database, so each round has to leave the inventory table empty for the
    // next one's row count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vat_scheme);
        state.vat_scheme = c.vat_scheme;
        auto f = open_form();
        EXPECT_EQ(f->windowTitle(), "Opening Stock");
        EXPECT_EQ(f->header().Label20->text(), "OPENING STOCK ENTRY");
        QTest::keyClick(f.get(), Qt::Key_4, Qt::AltModifier);
        type(f->line_entry().txt_product, "par");
        enter(f->line_entry().txt_product);
        // Focus is asserted, not just expected, since the rest of the keys make sense only if
        // Enter led to this field.
        ASSERT_TRUE(has_focus(f->line_entry().txt_batch));
        type(f->line_entry().txt_batch, "OP1");
        enter(f->line_entry().txt_batch);
        // The expiry is typed as four digits, month then year. Tests that write the field directly
        // put the slash in themselves.
        type(f->line_entry().tex_exp, "0826");
        enter(f->line_entry().tex_exp);
        type(f->line_entry().txt_p_qty, "5");
        enter(f->line_entry().txt_p_qty);
        type(f->line_entry().txt_p_fqty, "1");
        enter(f->line_entry().txt_p_fqty);
        ASSERT_TRUE(has_focus(f->line_entry().txt_mrp_in));  // the rate follows the unit sale rate: no stop
        type(f->line_entry().txt_mrp_in, "105");
        // The unit rates follow on each change of the text, before Enter: 105 / 10 = 10.5000.
        EXPECT_EQ(f->line_entry().txt_mrp->text(), "105.0000");
        EXPECT_EQ(f->line_entry().txt_s_rate1->text(), "10.5000");
        EXPECT_EQ(f->line_entry().txt_p_rate->text(), "10.5000");
        enter(f->line_entry().txt_mrp_in);
        ASSERT_TRUE(has_focus(f->line_entry().txt_tax_rate));
        type(f->line_entry().txt_tax_rate, "5");
        EXPECT_EQ(f->line_entry().txt_p_tax->text(), "5");
        EXPECT_EQ(f->line_entry().txt_mrp->text(), c.mrp);
        EXPECT_EQ(f->line_entry().txt_p_rate->text(), c.rate);
        // Enter goes to the field reached last, so the loop checks the order of the stops as well
        // as the stops themselves; a field skipped or added fails at that point.
        QWidget* at = f->line_entry().txt_tax_rate;
        QWidget* const stops[] = {f->line_entry().opt_inclusive, f->line_entry().txt_s_rate1,
                                  f->line_entry().tex2, f->line_entry().combo_rak,
                                  f->line_entry().combo_inv_type};
        for (QWidget* next : stops) {
            enter(at);
            ASSERT_TRUE(has_focus(next));
            at = next;
        }
        key(f->line_entry().combo_inv_type, Qt::Key_Down);  // the first tax type
        enter(f->line_entry().combo_inv_type);
        ASSERT_TRUE(has_focus(f->line_entry().combo_stock_type));
        enter(f->line_entry().combo_stock_type);
        ASSERT_TRUE(has_focus(f->line_entry().cmd_add));
        enter(f->line_entry().cmd_add);
        ASSERT_EQ(f->item_grid().g1->rowCount(), 1) << f->line_entry().lbl_msg->text().toStdString();
        // The grid shows bought and free units together: 5 + 1 = 6.
        EXPECT_EQ(cell(f->item_grid().g1, 0, col_a_qty), "6");
        EXPECT_EQ(f->line_entry().txt_tax_rate->text(), "5");  // kept for the next line
        EXPECT_EQ(f->class_summary().g4->rowCount(), 4);       // no totals row
        // A VAT of 5 is counted in the low class, whose caption stays "4.0 %" under both schemes.
        EXPECT_EQ(cell(f->class_summary().g4, sum_low, scol_class), "4.0 %");
        const auto rows = db().rows("select * from inventory");
        ASSERT_EQ(rows.size(), 1u);
        // op 1 marks opening stock, and modify 0 means that no user holds the line as a draft.
        EXPECT_EQ(rows[0]["op"].toInt(), 1);
        EXPECT_EQ(rows[0]["modify"].toInt(), 0);
        EXPECT_EQ(rows[0]["a_sqty"].toInt(), 6);
        // The screen works with four decimals and the table keeps two, so the expected rate is
        // rounded before comparing: 10.5000 is stored as 10.50.
        EXPECT_EQ(Money::from_variant(rows[0]["p_rate"]), Money::from_text(c.rate).round2());
        EXPECT_TRUE(f->close());  // the lines are final: nothing holds the screen
        db().run_sql("delete from inventory");
    }
}

TEST_F(OpeningForm, AddWithoutAnEntryDateGoesBackToItSilently)
{
    auto f = open_form();
    f->line_entry().txt_product->setFocus();
    type(f->line_entry().txt_product, "parac");
    enter(f->line_entry().txt_product);
    // The fields from here on are written directly, so that the entry date is the one value the
    // line lacks when it is added.
    f->line_entry().txt_batch->setText("OP1");
    f->line_entry().tex_exp->setText("08/26");
    f->line_entry().txt_p_qty->setText("5");
    f->line_entry().txt_mrp_in->setText("105");  // written, not typed: no rule follows it here
    f->line_entry().txt_mrp->setText("105");
    f->line_entry().txt_s_rate1->setText("10.5");
    f->line_entry().combo_inv_type->setCurrentIndex(0);
    // February has no 31st, so this text counts as no entry date even though the field is not
    // empty.
    f->line_entry().tex2->setText("31/02/25");
    f->cmd_add_Click();
    // The refusal shows only in the focus: the message label stays empty, no message box comes up
    // and no row is written.
    EXPECT_TRUE(has_focus(f->line_entry().tex2));
    EXPECT_EQ(f->line_entry().lbl_msg->text(), "");
    EXPECT_TRUE(msg.shown().empty());
    EXPECT_EQ(db().scalar("select count(*) from inventory").toInt(), 0);
}

TEST_F(OpeningForm, OpenBringsBackAProductsBatchesUntilNew)
{
    // This product has no opening stock, which is the case where "&Open" has to answer with a
    // message.
    add_product(db(), 9, "PARVOVAC", 1, 1);
    // Three batches belong to product 7 and one to product 8, which must stay out of the list and
    // the grid below.
    const long first = add(opening_member(), units_line(7, 5, 0, "OP1"));
    add(opening_member(), units_line(8, 5, 0, "OTHER"));
    add(opening_member(), units_line(7, 2, 0, "OP2"));
    add(opening_member(), units_line(7, 1, 0, "OP3"));
    auto f = open_form();
    f->Command1->click();  // no product chosen: nothing
    EXPECT_TRUE(msg.shown().empty());

    f->line_entry().txt_product->setFocus();
    type(f->line_entry().txt_product, "parv");
    enter(f->line_entry().txt_product);
    // The expected message is announced before the click, because the box comes up during the
    // click itself.
    msg.expect("NO RECORDS FOUND");
    f->Command1->click();
    EXPECT_EQ(msg.shown().back().title, "TARVO");
    EXPECT_EQ(f->item_grid().g1->rowCount(), 0);

    f->line_entry().txt_product->setFocus();
    type(f->line_entry().txt_product, "parac");
    enter(f->line_entry().txt_product);
    EXPECT_EQ(f->line_entry().combo_mrp->count(), 3);  // its opening batches only
    f->Command1->click();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 3);
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_batch), "OP1");
    EXPECT_EQ(cell(f->item_grid().g1, 2, col_batch), "OP3");
    // Once the batches are in the grid "&Open" is off, and only "&New" turns it on again.
    EXPECT_FALSE(f->Command1->isEnabled());
    EXPECT_TRUE(has_focus(f->line_entry().txt_product));
    // The batches hold 5 + 2 + 1 = 8 units at 10.00 each, which makes 80.00 without VAT.
    EXPECT_EQ(cell(f->class_summary().g4, sum_low, scol_pur), "80.00");

    // A line brought back is corrected and stays final.
    f->item_grid().g1->setFocus();
    f->item_grid().g1->setCurrentCell(0, 0);
    // Enter on a grid row puts that line back into the entry fields, where the change is made
    // before MODIFY writes it.
    enter(f->item_grid().g1);
    EXPECT_EQ(f->line_entry().txt_batch->text(), "OP1");
    f->line_entry().txt_p_qty->setText("7");
    f->cmd_modify_Click();
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_qty), "7");
    const auto row =
        db().rows("select p_sqty, a_sqty, modify from inventory where code = ?", {qlonglong(first)});
    EXPECT_EQ(row[0]["a_sqty"].toInt(), 7);
    EXPECT_EQ(row[0]["modify"].toInt(), 0);

    // "&New" empties the screen, not the table: the three batches and the other product's line
    // make the four rows counted below.
    f->Command2->click();
    EXPECT_EQ(f->item_grid().g1->rowCount(), 0);
    EXPECT_TRUE(f->Command1->isEnabled());
    EXPECT_EQ(db().scalar("select count(*) from inventory").toInt(), 4);  // the rows stay
}

TEST_F(OpeningForm, AnEarlierOpeningBatchFillsTheLineWithoutConverting)
{
    // Only opening stock counts; its batch: MRP 104.00 with VAT 4 %, tax type 3, stock type 2.
    StockLine earlier = units_line(7, 5, 0, "OP1");
    // The purchase rate of 8 differs from the sale rate of 10.50 on purpose, so that the checks
    // can tell which of the two a field was filled from.
    earlier.p_rate = Money::whole(8);
    earlier.rate = Money::from_text("10.5");
    earlier.disc = Money::whole(2);
    earlier.tax_type = 3;
    earlier.stk_status = 2;
    add(opening_member(), earlier);
    // A return of the same product is added as a decoy: if it were counted, the MRP list would
    // have two entries and not one.
    add(cr_note_member(), units_line(7, 1, 0, "RETURN"));
    auto f = open_form();
    f->line_entry().txt_product->setFocus();
    type(f->line_entry().txt_product, "parac");
    enter(f->line_entry().txt_product);
    ASSERT_EQ(f->line_entry().combo_mrp->count(), 1);
    ASSERT_TRUE(has_focus(f->line_entry().combo_mrp));
    key(f->line_entry().combo_mrp, Qt::Key_Down);
    EXPECT_EQ(f->line_entry().txt_batch->text(), "");  // batch and expiry are the new line's own
    // The 100.00 is 104.00 without its VAT of 4 %: 104 x 100 / 104.
    EXPECT_EQ(f->line_entry().txt_mrp->text(), "100.00");
    EXPECT_EQ(f->line_entry().txt_mrp_in->text(), "104.00");
    // The batch's own rate is taken over. Working it out again from the MRP would give 100.00 / 10
    // = 10.00.
    EXPECT_EQ(f->line_entry().txt_s_rate1->text(), "10.50");
    EXPECT_EQ(f->line_entry().txt_p_rate->text(), "10.50");  // the rate follows the unit sale rate
    EXPECT_EQ(f->line_entry().txt_disc->text(), "2.00");
    EXPECT_EQ(f->line_entry().txt_p_tax->text(), "4.00");
    EXPECT_EQ(f->line_entry().combo_inv_type->currentText(), "3. MRP ON P.QTY");
    EXPECT_EQ(f->line_entry().combo_stock_type->currentText(), "2. EXTRA1");
    ASSERT_EQ(f->previous_purchases().g3->rowCount(), 1);
    EXPECT_EQ(cell(f->previous_purchases().g3, 0, 7), "8");  // P.RATE of the opening batch, not the return's
}

TEST_F(OpeningForm, EscClosesTheFormOnceNoListIsShown)
{
    auto f = open_form();
    f->line_entry().combo_rak->setFocus();
    key(f->line_entry().combo_rak, Qt::Key_Escape);
    EXPECT_TRUE(f->isVisible());  // the rack list passes Esc on to nothing
    f->line_entry().txt_batch->setFocus();
    // The list is shown by hand, without a search, to prove that Esc is used up by the open list
    // and reaches the form only when pressed again.
    f->search_list().g->show();
    key(f->line_entry().txt_batch, Qt::Key_Escape);
    EXPECT_FALSE(f->search_list().g->isVisible());
    EXPECT_TRUE(f->isVisible());
    f->line_entry().combo_inv_type->setFocus();
    key(f->line_entry().combo_inv_type, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
}

}  // namespace
}  // namespace tarvo::credit_note_opening
