// The credit note screen driven offscreen with keys, read back from its
// grids and from the data file.
#include "returns/forms/cr_note.h"
#include "returns_fixture.h"
#include "stock_in/class_totals.h"
#include "stock_in/item_grid.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace tarvo::returns {
namespace {

using namespace tarvo::returns::test;
using namespace tarvo::stock_in;

// Adds only the form opener to the shared fixture. Each call builds a new screen on the same
// shared state, so what a second screen shows of the first one's work has to come from the data
// file.
class CrNoteForm : public ReturnsTest {
protected:
    std::unique_ptr<cr_note> open_form() { return open_screen<cr_note>(state); }
};

TEST_F(CrNoteForm, AReturnByKeysAloneAndBackAfterARestart)
{
    {
        // The inner block destroys this screen before the second one opens, which is what stands
        // in for the restart.
        auto f = open_form();
        EXPECT_EQ(f->windowTitle(), "Credit Note");
        EXPECT_EQ(f->Label20->text(), "CREDIT NOTE ENTRY");
        EXPECT_EQ(f->combo_accounts->currentText(), "COUNTER RETURNS");
        QTest::keyClick(f.get(), Qt::Key_4, Qt::AltModifier);
        ASSERT_EQ(focused(), f->txt_product);
        type("par");
        ASSERT_TRUE(f->g->isVisible());
        enter();
        // A product never taken in: on to its batch, no earlier batches.
        ASSERT_EQ(focused(), f->txt_batch);
        EXPECT_EQ(f->txt_pack->text(), "10");
        EXPECT_EQ(f->combo_rak->currentText(), "SHELF A");
        type("R1");
        enter();
        ASSERT_EQ(focused(), f->tex_exp);
        type("0826");
        enter();
        ASSERT_EQ(focused(), f->txt_p_qty);
        type("3");
        // Enter alone passes these fields, so free quantity, rate, tax and discount stay as the
        // form left them. The assertion stops at the first wrong focus, because later keys would
        // land in the wrong field.
        for (const QLineEdit* next : {f->txt_p_fqty, f->txt_p_rate, f->txt_p_tax, f->txt_disc, f->txt_mrp_in}) {
            enter();
            ASSERT_EQ(focused(), next);
        }
        type("104");
        enter();
        ASSERT_EQ(focused(), f->txt_tax_rate);
        type("+");
        // One "+" sets 4 per cent in both tax fields and works the prices back from the inclusive
        // MRP: 104 / 1.04 = 100, and 100 over a pack of 10 gives a unit rate of 10.
        EXPECT_EQ(f->txt_tax_rate->text(), "4.00");
        EXPECT_EQ(f->txt_p_tax->text(), "4.00");
        EXPECT_EQ(f->txt_mrp->text(), "100.0000");
        EXPECT_EQ(f->txt_s_rate1->text(), "10.0000");
        EXPECT_EQ(f->txt_p_rate->text(), "10.0000");
        // The element type is spelled out because the list mixes widget classes, from which no
        // common type can be deduced.
        for (QWidget* next : std::initializer_list<QWidget*>{f->opt_inclusive, f->txt_schm_percent, f->txt_s_rate1,
                                                             f->combo_rak, f->tex2, f->txt_tag1, f->cmd_add}) {
            enter();
            ASSERT_EQ(focused(), next);
        }
        enter();

        ASSERT_EQ(f->g1->rowCount(), 1) << f->lbl_msg->text().toStdString();
        EXPECT_EQ(f->g1->columnCount(), 36);
        // 3 units at 10 make 30; 4 per cent of that is 1.20, so the total is 31.20.
        EXPECT_EQ(cell(f->g1, 0, col_tax), "1.20");
        EXPECT_EQ(cell(f->g1, 0, col_total), "31.20");
        EXPECT_EQ(cell(f->g1, 0, col_a_qty), "3");
        EXPECT_EQ(cell(f->g4, sum_low, scol_total), "31.20");
        EXPECT_EQ(focused(), f->txt_product);
        const auto rows = db().rows("select * from inventory");
        ASSERT_EQ(rows.size(), 1u);
        const QVariantMap& r = rows[0];
        EXPECT_EQ(r["op"].toInt(), 2);
        // These marks make the row a draft: modify holds the id of the user who owns it, and a
        // SAVE clears it to 0.
        EXPECT_EQ(r["unsaved"].toInt(), 2);
        EXPECT_EQ(r["modify"].toInt(), 1);
        EXPECT_EQ(r["supcode"].toInt(), 0);
        EXPECT_EQ(Money::from_variant(r["vat4_pur"]), Money::whole(30));
        EXPECT_EQ(Money::from_variant(r["vat4_amt"]), Money::from_text("1.2"));
        EXPECT_EQ(Money::from_variant(r["row_amt"]), Money::from_text("31.20"));
        EXPECT_EQ(r["tax_act"].toInt(), 12);
        EXPECT_EQ(r["sale_act"].toInt(), 2);
        EXPECT_EQ(r["a_sqty"].toInt(), 3);
        // The typed 0826 is month and year, stored as the first day of that month.
        EXPECT_EQ(r["exp_dt"].toDate(), QDate(2026, 8, 1));
        EXPECT_EQ(r["pur_bill_dt"].toDate(), QDate::currentDate());
        // The note's lines wait in the data file: the screen closes with them.
        EXPECT_TRUE(f->close());
    }
    // Queued before the screen opens, since the message comes up during opening.
    msg.expect("UN SAVED CREDIT NOTE  ITEMS RETREIVED.");
    auto again = open_form();
    ASSERT_EQ(again->g1->rowCount(), 1);
    EXPECT_EQ(cell(again->g1, 0, col_tax), "1.20");
    EXPECT_EQ(cell(again->g1, 0, col_total), "31.20");
    EXPECT_EQ(cell(again->g4, sum_totals, scol_total), "31.20");
    // The reloaded line is still an unnumbered draft, not a saved note opened for modification.
    EXPECT_EQ(again->txt_bill_no->text(), "0");
    EXPECT_FALSE(again->editing_saved);
}

}  // namespace
}  // namespace tarvo::returns
