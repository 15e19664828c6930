// Faults a review of the purchase and delivery-note screens found after a
// line is taken up again or an entry reloaded: each test drives
// the screen offscreen and reads the rows back from the data file.
#include "screen_kit/click_label.h"
#include "stock_in/forms/delivery.h"
#include "stock_in/forms/purchase.h"
#include "stock_in/stock_in_data.h"
#include "stock_in/stock_in_save.h"
#include "entry_screen_fixture.h"
#include "support/focus.h"
#include "support/wait.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using tarvo::test::has_focus;
using tarvo::test::key_in;
using tarvo::test::key_to;
using tarvo::test::keys_to;

namespace tarvo::stock_in {
namespace {

using namespace tarvo::stock_in::test;


// The shared ground of these tests: a data file with a second rack, and helpers that work the form
// as a user does and then read the grid or the file. Most tests end with a refused close, because
// unsaved lines remain; the expected message is announced with msg.expect before the call that
// brings it up.
class EntryReview : public EntryScreenTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, as db() is used on the next line.
        EntryScreenTest::SetUp();
        // A second rack beside the usual SHELF A. A test that chooses SHELF C can tell a line's
        // own rack from the one a new line starts with.
        add_rack(db(), 3, "SHELF C");
        line_rack = "SHELF A";
    }

    // Enter on a row of the item grid: the line is taken up into the fields.
    static void take_up(StockInEntryForm& f, int row)
    {
        // The row is made current before Return is sent, since the key acts on the grid's current
        // row. Afterwards the form's fields hold that line and MODIFY refers to it.
        f.item_grid().g1->setFocus();
        f.item_grid().g1->setCurrentCell(row, 0);
        QTest::keyClick(f.item_grid().g1, Qt::Key_Return);
    }
    // A purchase saved from the screen: its accounts copied from the lines.
    static void save_from_screen(StockInEntryForm& f)
    {
        // The copy has to come before SAVE, so that the accounts panel holds the figures of the
        // lines when the entry is saved.
        f.accounts()->Command1->click();
        f.cmd_save->click();
        // An emptied grid is the sign that the save went through; otherwise the message line tells
        // why not. An ASSERT in a helper leaves only the helper, so the calling test runs on after
        // a failure here and may report more.
        ASSERT_EQ(f.item_grid().g1->rowCount(), 0) << f.line_entry().lbl_msg->text().toStdString();
    }
    // The form goes without closing, as when the program is ended, and the
    // user starts again on a connection of his own.
    void restart()
    {
        // The old connection is closed before a new one to the same file takes its place. The
        // callers let their form go out of scope first, in a block of its own, so no form is left
        // working on the closed connection. What the new form shows can then only come from the
        // file.
        state.conn.close();
        state.conn = file.open_another();
    }
    QVariant value(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params); }
    static std::vector<GridRow> grid_rows(QTableWidget* g)
    {
        // The cells are copied as text, so the rows can still be compared after the form and its
        // grid are gone.
        std::vector<GridRow> out(size_t(g->rowCount()));
        for (int r = 0; r < g->rowCount(); ++r)
            for (int c = 0; c < item_columns; ++c) out[size_t(r)][size_t(c)] = cell(g, r, c);
        return out;
    }
    static std::vector<QString> summary(QTableWidget* g4)
    {
        // Flattened row by row: the cell at row r and column c lands at r * summary_columns + c.
        // Two summaries are then equal when every cell is.
        std::vector<QString> out;
        for (int r = 0; r < summary_rows; ++r)
            for (int c = 0; c < summary_columns; ++c) out.push_back(cell(g4, r, c));
        return out;
    }
};

// 1. MODIFY rewrites the line that was taken up, wherever the grid's current
// row has gone since.
TEST_F(EntryReview, ModifyChangesTheLineTakenUpNotTheCurrentRow)
{
    // Two lines of one product, told apart by batch and quantity: A1 with 2 and A2 with 4. A
    // change written to the wrong row shows at once.
    auto f = open_form<delivery>();
    choose_supplier(*f);
    add_line(*f, "PARAC", "A1", "2");
    add_line(*f, "PARAC", "A2", "4");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 2);

    take_up(*f, 0);
    ASSERT_TRUE(has_focus(f->line_entry().txt_product));
    ASSERT_EQ(f->line_entry().txt_batch->text(), "A1");
    f->line_entry().txt_p_qty->setText("5");
    key(f->line_entry().txt_product, Qt::Key_F8);  // to the grid: its last line becomes current
    ASSERT_TRUE(has_focus(f->item_grid().g1));
    // The state the test is after: the fields still hold row 0 while the grid's current row is 1.
    // If MODIFY went by the current row, A2 would be overwritten.
    EXPECT_EQ(f->item_grid().g1->currentRow(), 1);
    key(f->item_grid().g1, Qt::Key_F8);  // and back to the product field
    ASSERT_TRUE(has_focus(f->line_entry().txt_product));
    f->line_entry().cmd_modify->click();

    // Both rows are read, not just the changed one: A1 must go from 2 to 5 and A2 must keep its 4.
    // The grid is then checked for the same figures, as file and grid are two separate records of
    // the line.
    const auto rows = db().rows("select batch, p_sqty from inventory order by code");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["batch"].toString(), "A1");
    EXPECT_EQ(rows[0]["p_sqty"].toInt(), 5);
    EXPECT_EQ(rows[1]["batch"].toString(), "A2");
    EXPECT_EQ(rows[1]["p_sqty"].toInt(), 4);
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_batch), "A1");
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_qty), "5");
    EXPECT_EQ(cell(f->item_grid().g1, 1, col_batch), "A2");
    EXPECT_EQ(cell(f->item_grid().g1, 1, col_qty), "4");
    msg.expect("SAVE THE DELIERY NOTE BEFORE CLOSING");
    EXPECT_FALSE(f->close());
}

TEST_F(EntryReview, ModifyWithNoLineTakenUpSaysSoAndWritesNothing)
{
    // Reaches "no line taken up" in two ways: first before a line was ever taken up, then after a
    // MODIFY has used up the one that was.
    auto f = open_form<delivery>();
    choose_supplier(*f);
    add_line(*f, "PARAC", "A1", "2");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    // A current row, but no line taken up: the fields hold a new line.
    f->item_grid().g1->setCurrentCell(0, 0);
    // fill_line only fills the fields, unlike add_line, which also adds the line. X9 and 7 differ
    // from the saved A1 and 2, so a write that should not happen would be seen in either column.
    fill_line(*f, "PARAC", "X9", "7");
    f->line_entry().cmd_modify->click();
    EXPECT_EQ(f->line_entry().lbl_msg->text(), "NO LINE TAKEN UP TO MODIFY.");
    EXPECT_EQ(value("select batch from inventory").toString(), "A1");
    EXPECT_EQ(value("select p_sqty from inventory").toInt(), 2);
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_batch), "A1");

    // A line modified is no longer taken up.
    take_up(*f, 0);
    f->line_entry().txt_p_qty->setText("3");
    f->line_entry().cmd_modify->click();
    // Shows that this MODIFY did work, so the refusal that follows comes from the line having been
    // let go and not from a take-up that failed.
    EXPECT_EQ(value("select p_sqty from inventory").toInt(), 3);
    fill_line(*f, "PARAC", "X9", "7");
    f->line_entry().cmd_modify->click();
    EXPECT_EQ(f->line_entry().lbl_msg->text(), "NO LINE TAKEN UP TO MODIFY.");
    EXPECT_EQ(value("select batch from inventory").toString(), "A1");
    msg.expect("SAVE THE DELIERY NOTE BEFORE CLOSING");
    EXPECT_FALSE(f->close());
}

// 2. A line reopened keeps its own pack and rack: MODIFY without a change
// changes nothing in the row.
TEST_F(EntryReview, AReopenedLineKeepsItsOwnPackAndRack)
{
    // The medicine's pack is changed between saving and reopening, so the line's pack and the
    // medicine's pack differ: 10 against 15. Whichever one the screen uses shows in the figures.
    auto f = open_form<purchase>();
    choose_supplier(*f);
    f->header().txt_bill_no->setText("INV-3");
    fill_line(*f, "PARAC", "R1", "10");
    // Chosen after fill_line, so that nothing fill_line sets can replace it.
    f->line_entry().combo_rak->setCurrentIndex(f->line_entry().combo_rak->findText("SHELF C"));
    f->cmd_add_Click();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1) << f->line_entry().lbl_msg->text().toStdString();
    save_from_screen(*f);
    const long code = value("select code from inventory").toLongLong();
    // 10 packs of 10 make 100 units. With the medicine's later pack of 15 the same line would come
    // to 150.
    ASSERT_EQ(value("select a_sqty from inventory").toInt(), 100);
    // Read after the save, so it already counts the purchase; reopening and modifying the line
    // must leave it where it is.
    const int stock = value("select cur_stk from medicines where mcode = 7").toInt();

    db().run_sql("update medicines set packing = 15 where mcode = 7");
    choose_supplier(*f);
    // Comes after the supplier is chosen again, as the SAVE has cleared the entry, and loads the
    // saved purchase into the grid as draft lines.
    open_first_saved(*f);
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_pack), "10");
    take_up(*f, 0);
    EXPECT_EQ(f->line_entry().txt_pack->text(), "10");
    EXPECT_EQ(f->line_entry().combo_rak->currentText(), "SHELF C");
    f->line_entry().cmd_modify->click();

    // The screen's line is a draft beside the saved one, which stays as saved.
    const auto row = db().rows("select * from inventory where saved_row = ?", {qlonglong(code)});
    // The draft names the row it stands for in saved_row, while the saved row is found by its
    // code. This is how the checks below tell the two apart: pack and rack are read from the
    // draft, the quantity from the saved row.
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0]["packing"].toInt(), 10);
    EXPECT_EQ(row[0]["rak_id"].toInt(), 3);
    EXPECT_EQ(value("select a_sqty from inventory where code = ?", {qlonglong(code)}).toInt(), 100);
    EXPECT_EQ(value("select cur_stk from medicines where mcode = 7").toInt(), stock);
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_a_qty), "100");
    // Closing asks for a SAVE first: the change is not dropped without a
    // word, and the saved row stays as saved meanwhile.
    msg.expect("SAVE THE PURCHASES BEFORE CLOSING");
    EXPECT_FALSE(f->close());
    EXPECT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(value("select a_sqty from inventory where code = ?", {qlonglong(code)}).toInt(), 100);
    // The refused close has left the one draft in the file, where it can still be saved.
    EXPECT_EQ(value("select count(*) from inventory where saved_entry <> 0").toInt(), 1) << "the change kept";
}

TEST_F(EntryReview, AReloadedDraftLineKeepsItsOwnPackAndRack)
{
    {
        // The form is destroyed at the end of this block without close() being called, so the line
        // stays in the file as a draft and nobody is asked to save it.
        auto f = open_form<delivery>();
        choose_supplier(*f);
        fill_line(*f, "PARAC", "R1", "10");
        f->line_entry().combo_rak->setCurrentIndex(f->line_entry().combo_rak->findText("SHELF C"));
        f->cmd_add_Click();
        ASSERT_EQ(f->item_grid().g1->rowCount(), 1) << f->line_entry().lbl_msg->text().toStdString();
    }
    restart();
    // Changed while no form is open: the reloaded line must take its pack of 10 from its own row,
    // not the 15 the medicine has now.
    db().run_sql("update medicines set packing = 15 where mcode = 7");
    const int stock = value("select cur_stk from medicines where mcode = 7").toInt();

    // Announced before the form is opened, because the reload and its message come while the form
    // opens.
    msg.expect("UN SAVED DELIVERY ITEMS RETREIVED.");
    auto f = open_form<delivery>();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    take_up(*f, 0);
    EXPECT_EQ(f->line_entry().txt_pack->text(), "10");
    EXPECT_EQ(f->line_entry().combo_rak->currentText(), "SHELF C");
    f->line_entry().cmd_modify->click();
    EXPECT_EQ(value("select packing from inventory").toInt(), 10);
    // Still 10 packs of 10. The line was modified without a change, so a figure of 150 would mean
    // that the new pack had crept in; the stock below is held to the same rule.
    EXPECT_EQ(value("select a_sqty from inventory").toInt(), 100);
    EXPECT_EQ(value("select rak_id from inventory").toInt(), 3);
    EXPECT_EQ(value("select cur_stk from medicines where mcode = 7").toInt(), stock);
    msg.expect("SAVE THE DELIERY NOTE BEFORE CLOSING");
    EXPECT_FALSE(f->close());
}

// 3. Order quantities are booked, and given back, only in order mode, on the
// order of the line's own supplier.
TEST_F(EntryReview, OutsideOrderModeALineBooksNoOrder)
{
    // One order, number 12, of supplier 201 for product 7: 10 ordered and 0 supplied so far.
    // sup_qty1 is the figure that booking a line raises and deleting it lowers.
    db().run_sql(
        "insert into order_tbl (code, mcode, supcode, qty, sup_qty1, ord_no, ord_exe, ord_can) "
        "values (1, 7, 201, 10, 0, 12, 1, 0)");
    // 0 is outside order mode and 1, in the tests below, is in it. It is set before the form
    // opens, so the form starts in that mode.
    state.opt_kle_gkk = 0;
    auto f = open_form<delivery>();
    choose_supplier(*f);
    f->header().cmd_ord->click();  // "Pending Orders" is on the delivery note in every mode
    ASSERT_EQ(f->header().combo_ord->currentText(), "12");
    add_line(*f, "PARAC", "A1", "4");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1) << f->line_entry().lbl_msg->text().toStdString();
    // Order 12 is showing in the list, yet the line is stored with order 0: the mode decides, not
    // what the list happens to show.
    EXPECT_EQ(value("select ord_no from inventory").toInt(), 0);
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_order), "0");
    EXPECT_EQ(value("select sup_qty1 from order_tbl").toInt(), 0);

    f->item_grid().g1->setCurrentCell(0, 0);
    f->cmd_delete_row_Click();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 0);
    // The way back has to follow the same rule. A delete that gave back what was never booked
    // would leave -4 here.
    EXPECT_EQ(value("select sup_qty1 from order_tbl").toInt(), 0);
    // No message is announced: with the last line deleted there is nothing to save and the close
    // is accepted.
    EXPECT_TRUE(f->close());
}

TEST_F(EntryReview, DeleteGivesTheQuantityBackToTheOrdersOwnSupplier)
{
    // Two suppliers' orders under one number for one product.
    db().run_sql(
        "insert into order_tbl (code, mcode, supcode, qty, sup_qty1, ord_no, ord_exe, ord_can) "
        "values (1, 7, 201, 10, 0, 12, 1, 0), (2, 7, 202, 10, 0, 12, 1, 0)");
    // In order mode now, so the line is booked on the order and its deletion has to undo exactly
    // that.
    state.opt_kle_gkk = 1;
    auto f = open_form<delivery>();
    choose_supplier(*f);
    f->header().cmd_ord->click();
    ASSERT_EQ(f->header().combo_ord->currentText(), "12");
    add_line(*f, "PARAC", "A1", "4");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1) << f->line_entry().lbl_msg->text().toStdString();
    // Number and product alone match both orders; the supplier has to be part of the match, or 202
    // would get the 4 as well.
    EXPECT_EQ(value("select sup_qty1 from order_tbl where supcode = 201").toInt(), 4);
    EXPECT_EQ(value("select sup_qty1 from order_tbl where supcode = 202").toInt(), 0);

    f->item_grid().g1->setCurrentCell(0, 0);
    f->cmd_delete_row_Click();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 0);
    // 4 booked and 4 given back make 0 for supplier 201. Supplier 202 had nothing booked, so a
    // give-back by order number alone would show there as -4.
    EXPECT_EQ(value("select sup_qty1 from order_tbl where supcode = 201").toInt(), 0);
    EXPECT_EQ(value("select sup_qty1 from order_tbl where supcode = 202").toInt(), 0);
    EXPECT_TRUE(f->close());
}

// 4. A draft reloaded keeps the entry's identity: its location and its
// voucher number, whatever the supplier list holds.
TEST_F(EntryReview, AnOutsideStatePurchaseComesBackOutsideTheState)
{
    {
        // The first half saves an outside-state purchase and reopens it, then drops the form
        // without a close. The drafts of the reopened entry are thus left in the file for the
        // second half.
        auto f = open_form<purchase>();
        choose_supplier(*f);
        f->header().txt_bill_no->setText("INV-5");
        f->header().out_state->setChecked(true);
        add_line(*f, "PARAC", "B1", "2");
        save_from_screen(*f);
        // Makes sure that the location was saved at all, before its return is tested.
        ASSERT_EQ(count("select count(*) from inventory where out_state = 1"), 1);
        choose_supplier(*f);
        open_first_saved(*f);
        ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
        EXPECT_TRUE(f->header().out_state->isChecked());
    }
    restart();

    msg.expect("UN SAVED PURCHASE ITEMS RETREIVED.");
    auto f = open_form<purchase>();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    // The buttons are read before anything is clicked, so the location can only have come from the
    // drafts.
    EXPECT_TRUE(f->header().out_state->isChecked());
    EXPECT_FALSE(f->header().Option1->isChecked());
    // Saved as reloaded, with nothing touched: a location lost on the way would now be written to
    // the lines and the postings.
    f->cmd_save->click();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 0) << f->line_entry().lbl_msg->text().toStdString();
    EXPECT_EQ(count("select count(*) from inventory where out_state <> 1"), 0);
    // Guards the count after it: zero postings with another location proves something only if
    // there are postings.
    EXPECT_GE(count("select count(*) from daybok where v_type = 'PR'"), 1);
    EXPECT_EQ(count("select count(*) from daybok where out_state <> 1"), 0);
    EXPECT_TRUE(f->close());
}

TEST_F(EntryReview, DraftsOfASupplierNoLongerListedKeepTheirVoucher)
{
    // Saved without the screen, with 1000 and 50 in the accounts panel; load_saved_entry then lays
    // out the drafts of a reopened entry in the file, ready for the form to find.
    const SaveOutcome saved = saved_purchase(202, {{Ctl::txt_pur_4, "1000"}, {Ctl::txt_vat_4, "50"}});
    ASSERT_EQ(load_saved_entry(db(), purchase_member(), saved.vno, state.cur_user_id).result,
              OpenResult::opened);
    // With its account gone, the supplier cannot be offered in the list, while the drafts still
    // name it.
    db().run_sql("delete from ledger_acts where code = 202");
    // The counter and the number of postings are noted before the form opens. If both are the same
    // at the end, the entry was replaced under its own number and not saved as a second one.
    const long long counter = next_vno();
    const int postings = count("select count(*) from daybok");

    msg.expect("UN SAVED PURCHASE ITEMS RETREIVED.");
    auto f = open_form<purchase>();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 2);
    // -1 is Qt's index for no choice. The supplier is missing, but the voucher number, the bill
    // number and the mark of a saved entry must be there all the same.
    EXPECT_EQ(f->header().combo_accounts->currentIndex(), -1);
    EXPECT_EQ(f->line_entry().lbl_msg->text(), "SELECT ACCOUNT.");
    EXPECT_EQ(f->header().txt_vno->text(), QString::number(saved.vno));
    EXPECT_EQ(f->header().txt_bill_no->text(), "INV-7");
    EXPECT_TRUE(f->editing_saved);

    // Without a supplier SAVE stops: both lines stay in the grid and no voucher number is used up.
    f->cmd_save->click();
    EXPECT_EQ(f->line_entry().lbl_msg->text(), "SELECT ACCOUNT.");
    EXPECT_EQ(f->item_grid().g1->rowCount(), 2);
    EXPECT_EQ(next_vno(), counter);

    // Another supplier chosen: the entry is saved again under its own number.
    choose_supplier(*f);
    f->cmd_save->click();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 0) << f->line_entry().lbl_msg->text().toStdString();
    EXPECT_EQ(next_vno(), counter);
    EXPECT_EQ(count("select count(*) from daybok"), postings);
    // No posting stands under any other number, and the next check finds both postings of the
    // supplier under the old one. Together with the unchanged total this shows that the old
    // postings were replaced.
    EXPECT_EQ(count("select count(*) from daybok where vno <> ?", {qlonglong(saved.vno)}), 0);
    EXPECT_EQ(count("select count(*) from daybok where payact = 201 and vno = ?", {qlonglong(saved.vno)}), 2);
    // One row, as before: the amount owed has moved to the new supplier and is not listed a second
    // time.
    EXPECT_EQ(count("select count(*) from outstandings"), 1);
    EXPECT_EQ(count("select count(*) from inventory where vno = ? and supcode = 201 and modify = 0",
                    {qlonglong(saved.vno)}),
              2);
    EXPECT_TRUE(f->close());
}

// 5. No L.R. number ("" or the "-" a saved purchase keeps) means no L.R. date.
TEST_F(EntryReview, ASaveAgainWritesNoFalseLrDate)
{
    // Saves twice, once as a new entry and once reopened, since the reopened one starts from what
    // the file holds, the "-" included.
    auto f = open_form<purchase>();
    choose_supplier(*f);
    f->header().txt_bill_no->setText("INV-6");
    add_line(*f, "PARAC", "B1", "2");
    save_from_screen(*f);
    // At least one posting must exist, or the count of postings with a date would be zero for want
    // of any.
    ASSERT_GE(count("select count(*) from daybok where v_type = 'PR'"), 1);
    EXPECT_EQ(count("select count(*) from daybok where v_type = 'PR' and lr_date is not null"), 0);

    choose_supplier(*f);
    open_first_saved(*f);
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(f->header().txt_lrno->text(), "");  // the data file's "-" is no number
    f->cmd_save->click();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 0) << f->line_entry().lbl_msg->text().toStdString();
    // The same count after the second save. Had the "-" been taken for a number, a date would have
    // gone in with it here.
    EXPECT_EQ(count("select count(*) from daybok where v_type = 'PR' and lr_date is not null"), 0);
    EXPECT_TRUE(f->close());
}

// 6. A money box is stored as the grid shows it, however ADD or MODIFY is
// reached (here by access keys, which leave the box where it is).
TEST_F(EntryReview, TheStoredRateIsTheShownRate)
{
    // The values are chosen so that rounding shows: with 3 packs, 33.33 gives 99.99, while the
    // unrounded 33.333 gives 99.999, which would show as 100.00.
    auto f = open_form<purchase>();
    choose_supplier(*f);
    fill_line(*f, "PARAC", "B1", "3");
    f->line_entry().txt_disc->setText("2.555");
    f->line_entry().txt_p_rate->setFocus();
    // With everything selected the typed text replaces the old rate instead of being added to it.
    f->line_entry().txt_p_rate->selectAll();
    type(f->line_entry().txt_p_rate, "33.333");
    key_to(f->line_entry().txt_p_rate, Qt::Key_A, Qt::AltModifier);  // "&ADD": the button is let go a moment later
    // The access key lets the button go a moment later, so the new row is waited for; checking at
    // once could look at a grid that is still empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->item_grid().g1->rowCount() == 1; }, tarvo::test::state_wait_ms))
        << f->line_entry().lbl_msg->text().toStdString();
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_pur_rate), "33.33");
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_disc), "2.56");
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_basic_value), "99.99");
    // The file is read as well as the grid: both must hold 33.33, or the value would change when
    // the line is reloaded.
    EXPECT_EQ(amt(value("select p_rate from inventory")), amt("33.33"));
    EXPECT_EQ(amt(value("select disc from inventory")), amt("2.56"));

    take_up(*f, 0);
    f->line_entry().txt_p_rate->setFocus();
    f->line_entry().txt_p_rate->selectAll();
    type(f->line_entry().txt_p_rate, "40.005");
    key_to(f->line_entry().txt_p_rate, Qt::Key_M, Qt::AltModifier);  // "&MODIFY"
    // The row count stays at 1 through a MODIFY and cannot be waited for. The emptied batch field
    // is the sign that it is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->line_entry().txt_batch->text().isEmpty(); }, tarvo::test::state_wait_ms))
        << f->line_entry().lbl_msg->text().toStdString();
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_pur_rate), "40.01");
    EXPECT_EQ(amt(value("select p_rate from inventory")), amt("40.01"));
    // 40.005 is rounded up to 40.01 first, and 3 times that is 120.03. Multiplying before rounding
    // would give 120.015.
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_basic_value), "120.03");
    msg.expect("SAVE THE PURCHASES BEFORE CLOSING");
    EXPECT_FALSE(f->close());
}

// 7. "&Copy to accounts" copies figures that add up to the lines.
TEST_F(EntryReview, CopyToAccountsAddsUpToTheLines)
{
    // The percentages are taken one after the other. 10 packs at 100 are 1000; less 10 % scheme,
    // 900; less 10 % discount, 810; with 5 % tax of 40.50, 850.50. Taking 20 % off at once would
    // give 800 instead of 810.
    auto f = open_form<purchase>();
    choose_supplier(*f);
    f->header().txt_bill_no->setText("INV-8");
    fill_line(*f, "PARAC", "B1", "10");
    f->line_entry().txt_p_rate->setText("100");
    f->line_entry().txt_schm_percent->setText("10");
    f->line_entry().txt_disc->setText("10");
    f->line_entry().txt_s_rate1->setText("11");
    f->cmd_add_Click();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1) << f->line_entry().lbl_msg->text().toStdString();
    ASSERT_EQ(cell(f->item_grid().g1, 0, col_total), "850.50");
    ASSERT_EQ(cell(f->class_summary().g4, sum_low, scol_total), "850.50");

    // Up to here the line and its class row agree on 850.50. The copy has to split that into
    // 810.00 and 40.50, and the panel has to add them up to the same total.
    f->accounts()->Command1->click();
    EXPECT_EQ(f->accounts()->txt_pur_4->text(), "810.00");
    EXPECT_EQ(f->accounts()->txt_vat_4->text(), "40.50");
    EXPECT_EQ(f->accounts()->txt_tot->text(), "850.50");
    f->cmd_save->click();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 0) << f->line_entry().lbl_msg->text().toStdString();
    // The same 850.50 must reach the amount owed and the sum of the supplier's postings, so that
    // line, panel and accounts all agree.
    EXPECT_EQ(amt(value("select ori_cr_amt from outstandings")), amt("850.50"));
    EXPECT_EQ(amt(value("select sum(amount) from daybok where v_type = 'PR' and payact = 201")),
              amt("850.50"));
    EXPECT_TRUE(f->close());
}

// 8. In order mode a line is entered against an order with the keys alone.
TEST_F(EntryReview, InOrderModeTheKeysReachAnOrderLine)
{
    // Order 12 of the supplier chosen below, for the product found by typing "par": 10 ordered,
    // nothing supplied.
    db().run_sql(
        "insert into order_tbl (code, mcode, supcode, qty, sup_qty1, ord_no, ord_exe, ord_can) "
        "values (1, 7, 201, 10, 0, 12, 1, 0)");
    state.opt_kle_gkk = 1;
    auto f = open_form<purchase>();
    // The way starts at the form itself, with no field focused by the test. From here on each step
    // must be possible without the mouse.
    QTest::keyClick(f.get(), Qt::Key_5, Qt::AltModifier);  // " SUPPLIER ( &5 )"
    ASSERT_TRUE(has_focus(f->header().combo_accounts));
    key(f->header().combo_accounts, Qt::Key_Down);
    ASSERT_EQ(f->header().combo_accounts->currentText(), "ACME PHARMA");
    enter(f->header().combo_accounts);
    ASSERT_TRUE(has_focus(f->header().txt_bill_no));
    type(f->header().txt_bill_no, "INV-9");
    QWidget* at = f->header().txt_bill_no;
    // Enter in one field must lead to the next one named. The check stands inside the loop, so a
    // break in the chain is reported where it happens.
    for (QWidget* next : std::initializer_list<QWidget*>{f->header().tex1, f->header().tex,
                                                         f->header().txt_lrno, f->header().tex_lrdate}) {
        enter(at);
        ASSERT_TRUE(has_focus(next));
        at = next;
    }
    enter(f->header().tex_lrdate);
    ASSERT_TRUE(has_focus(f->header().Option1));  // the location
    // The two locations are one stop: the arrow key moves between them and checks the one it
    // reaches, and Enter leaves from there.
    key(f->header().Option1, Qt::Key_Down);
    ASSERT_TRUE(has_focus(f->header().out_state));
    EXPECT_TRUE(f->header().out_state->isChecked());
    enter(f->header().out_state);
    ASSERT_TRUE(has_focus(f->header().cmd_ord));
    enter(f->header().cmd_ord);  // "Pending Orders"
    ASSERT_TRUE(has_focus(f->header().combo_ord));
    EXPECT_EQ(f->header().combo_ord->currentText(), "12");
    // The line panel has to be open for typing by now, or Enter could not go on from the order
    // list to the product field.
    EXPECT_TRUE(f->line_entry().Frame1->isEnabled());
    enter(f->header().combo_ord);
    ASSERT_TRUE(has_focus(f->line_entry().txt_product));
    type(f->line_entry().txt_product, "par");
    enter(f->line_entry().txt_product);
    ASSERT_TRUE(has_focus(f->line_entry().combo_mrp));
    enter(f->line_entry().combo_mrp);
    type(f->line_entry().txt_batch, "O1");
    enter(f->line_entry().txt_batch);
    type(f->line_entry().tex_exp, "0228");
    enter(f->line_entry().tex_exp);
    ASSERT_TRUE(has_focus(f->line_entry().txt_p_qty));
    type(f->line_entry().txt_p_qty, "4");
    enter(f->line_entry().txt_p_qty);
    enter(f->line_entry().txt_p_fqty);
    type(f->line_entry().txt_p_rate, "80");
    enter(f->line_entry().txt_p_rate);
    type(f->line_entry().txt_p_tax, "5");
    enter(f->line_entry().txt_p_tax);
    enter(f->line_entry().txt_disc);
    ASSERT_TRUE(has_focus(f->line_entry().txt_mrp_in));
    type(f->line_entry().txt_mrp_in, "105");
    enter(f->line_entry().txt_mrp_in);
    type(f->line_entry().txt_tax_rate, "+");
    // On to inclusive, scheme, sale rate, rack, I.P date, note, tax type.
    const auto& l = f->line_entry();
    // The focus is not checked between these fields. The check after the loop looks at where the
    // last Enter has led.
    for (QWidget* field : std::initializer_list<QWidget*>{l.txt_tax_rate, l.opt_inclusive, l.txt_schm_percent,
                                                          l.txt_s_rate1, l.combo_rak, l.tex2, l.txt_tag1})
        enter(field);
    ASSERT_TRUE(has_focus(f->line_entry().combo_inv_type));
    key(f->line_entry().combo_inv_type, Qt::Key_Down);
    enter(f->line_entry().combo_inv_type);
    enter(f->line_entry().combo_stock_type);
    ASSERT_TRUE(has_focus(f->line_entry().cmd_add));
    enter(f->line_entry().cmd_add);
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1) << f->line_entry().lbl_msg->text().toStdString();
    // The line carries the order's number, and its quantity of 4 is booked on the order as soon as
    // it is added, before the entry is saved.
    EXPECT_EQ(value("select ord_no from inventory").toInt(), 12);
    EXPECT_EQ(value("select p_sqty from inventory").toInt(), 4);
    EXPECT_EQ(value("select sup_qty1 from order_tbl").toInt(), 4);

    key_in(f.get(), Qt::Key_S, Qt::AltModifier);  // "&SAVE", let go a moment later
    // SAVE is let go a moment later, so the emptied grid is waited for before the file is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->item_grid().g1->rowCount() == 0; }, tarvo::test::state_wait_ms))
        << f->line_entry().lbl_msg->text().toStdString();
    // Looks for the line as a finished purchase: with a voucher number, no longer marked as being
    // modified, outside the state and under the bill number typed at the start.
    EXPECT_EQ(count("select count(*) from inventory where ord_no = 12 and vno > 0 and modify = 0 "
                    "and out_state = 1 and pur_bill_no = 'INV-9'"),
              1);
    // Still 4. The quantity was booked when the line was added, and a save that booked it again
    // would show 8.
    EXPECT_EQ(value("select sup_qty1 from order_tbl").toInt(), 4);
    EXPECT_TRUE(f->close());
}

TEST_F(EntryReview, TheOtherControlsHaveAPlaceOrAnAccessKey)
{
    // Three controls beside the usual way through a line: each must be reached from the control
    // before it, and the two boxes must answer to the space bar.
    auto f = open_form<purchase>();
    choose_supplier(*f);
    add_line(*f, "PARAC", "B1", "2");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);

    // "Msg for variations" follows the line's buttons.
    f->line_entry().cmd_delete_row->setFocus();
    // Tab, not Enter: on the button Enter would press it.
    key(f->line_entry().cmd_delete_row, Qt::Key_Tab);
    ASSERT_TRUE(has_focus(f->line_entry().Check1));
    key(f->line_entry().Check1, Qt::Key_Space);
    EXPECT_TRUE(f->line_entry().Check1->isChecked());
    // "Checked" follows the narration, before SAVE.
    f->accounts()->txt_tag->setFocus();
    enter(f->accounts()->txt_tag);
    ASSERT_TRUE(has_focus(f->accounts()->chk1));
    key(f->accounts()->chk1, Qt::Key_Space);
    EXPECT_TRUE(f->accounts()->chk1->isChecked());
    enter(f->accounts()->chk1);
    ASSERT_TRUE(has_focus(f->cmd_save));
    // The returns panel's label has its access key.
    key_to(f->cmd_save, Qt::Key_N, Qt::AltModifier);
    // The access key must do two things: show the panel and put the focus in its first box. The
    // label then offers to hide the panel again.
    EXPECT_TRUE(f->accounts()->pic_creditnotes->isVisible());
    EXPECT_TRUE(has_focus(f->accounts()->txt_prtn_4));
    EXPECT_EQ(f->accounts()->Label62->text(), "HIDE CR. &NOTES");
    msg.expect("SAVE THE PURCHASES BEFORE CLOSING");
    EXPECT_FALSE(f->close());
}

// 9. After MODIFY, a reload or a reopening the grid, the class totals and the
// panel totals show what a fresh entry of the same lines shows.
TEST_F(EntryReview, AModifiedLineKeepsItsProductName)
{
    auto f = open_form<purchase>();
    choose_supplier(*f);
    add_line(*f, "PARAC", "B1", "2");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    // visualItemRect gives the cell's place within the viewport, so the click is sent to the
    // viewport and not to the grid around it.
    const QRect at = f->item_grid().g1->visualItemRect(f->item_grid().g1->item(0, col_batch));
    QTest::mouseClick(f->item_grid().g1->viewport(), Qt::LeftButton, {}, at.center());  // takes the line up
    ASSERT_EQ(f->line_entry().txt_batch->text(), "B1");
    f->line_entry().txt_p_qty->setText("3");
    f->line_entry().cmd_modify->click();
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_qty), "3");
    // The whole grid row is written anew by MODIFY. The name must be the medicine's full one, and
    // the file must still hold product 7.
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_product), "PARACETAMOL 500");
    EXPECT_EQ(value("select mcode from inventory").toInt(), 7);
    msg.expect("SAVE THE PURCHASES BEFORE CLOSING");
    EXPECT_FALSE(f->close());
}

TEST_F(EntryReview, ReloadedLinesShowWhatTheirEntryShowed)
{
    // Three days before the accounting year begins. The bill's own date may lie there and must
    // come back as it was, while the accounting date stays inside the year.
    const QDate bill_date = state.fin_yr_start.addDays(-3);  // last year's bill
    std::vector<GridRow> before;
    std::vector<QString> totals;
    {
        auto f = open_form<purchase>();
        choose_supplier(*f);
        f->header().txt_bill_no->setText("INV-4");
        f->header().tex1->setText(bill_date.toString("dd/MM/yy"));
        f->header().out_state->setChecked(true);
        f->accounts()->chk1->setChecked(true);
        // The two lines differ in product, quantity, tax, scheme and discount, so a column that is
        // lost or mixed up on the way through the file has something to show.
        fill_line(*f, "PARAC", "A1", "2");
        f->line_entry().txt_schm_percent->setText("5");
        f->line_entry().txt_disc->setText("2.5");
        f->cmd_add_Click();
        add_line(*f, "PARVO", "A2", "3", "13.5");
        ASSERT_EQ(f->item_grid().g1->rowCount(), 2) << f->line_entry().lbl_msg->text().toStdString();
        // Taken as text while the form is alive; it is gone at the end of this block.
        before = grid_rows(f->item_grid().g1);
        totals = summary(f->class_summary().g4);
    }
    restart();

    msg.expect("UN SAVED PURCHASE ITEMS RETREIVED.");
    auto f = open_form<purchase>();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 2);
    // Every column of both rows is compared, including the worked-out ones, which the reload must
    // bring to the same text.
    const std::vector<GridRow> after = grid_rows(f->item_grid().g1);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < item_columns; ++c)
            EXPECT_EQ(after[size_t(r)][size_t(c)], before[size_t(r)][size_t(c)])
                << "row " << r << " column " << c;
    EXPECT_EQ(summary(f->class_summary().g4), totals);
    EXPECT_TRUE(f->header().out_state->isChecked());  // a new entry's location comes back too
    EXPECT_EQ(f->header().tex1->displayText(), bill_date.toString("dd/MM/yy"));
    // The accounting date is the lines' input date, inside the year.
    EXPECT_EQ(f->header().tex->displayText(), QDate::currentDate().toString("dd/MM/yy"));
    msg.expect("SAVE THE PURCHASES BEFORE CLOSING");
    EXPECT_FALSE(f->close());
}

TEST_F(EntryReview, AReopenedPurchaseShowsItsPanelTotal)
{
    // Saved and reopened in the file alone, so the panel total has to be worked out while the form
    // loads, with no box typed in.
    const SaveOutcome saved = saved_purchase(201, {{Ctl::txt_pur_4, "1000"},
                                                   {Ctl::txt_vat_4, "50"},
                                                   {Ctl::txt_pur_12, "200"},
                                                   {Ctl::txt_vat_12, "35"}});
    ASSERT_EQ(load_saved_entry(db(), purchase_member(), saved.vno, state.cur_user_id).result,
              OpenResult::opened);
    msg.expect("UN SAVED PURCHASE ITEMS RETREIVED.");
    auto f = open_form<purchase>();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 2);
    EXPECT_EQ(f->accounts()->txt_pur_4->text(), "1000.00");
    // 1000 + 50 + 200 + 35 = 1285.
    EXPECT_EQ(f->accounts()->txt_tot->text(), "1285.00");
    EXPECT_FALSE(cell(f->class_summary().g4, sum_low, scol_pur).isEmpty());
    // Not closed before a SAVE.
    msg.expect("SAVE THE PURCHASES BEFORE CLOSING");
    EXPECT_FALSE(f->close());
}

// 10. A line goes under the class row whose caption names its rate, on
// every member: 4 % is the low class under regime 0, "Other" under 1 and 2.
TEST_F(EntryReview, AFourPercentLineGoesUnderTheRowThatNamesIt)
{
    // Set before the form opens, so that its class rows are captioned for regime 0, where the low
    // row reads 4%.
    state.vat_scheme = 0;
    auto p = open_form<purchase>();
    choose_supplier(*p);
    add_line(*p, "PARAC", "B1", "2", "4");
    ASSERT_EQ(p->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(cell(p->class_summary().g4, sum_low, scol_class), "4%");
    EXPECT_EQ(cell(p->class_summary().g4, sum_low, scol_pur), "160.00");
    EXPECT_EQ(cell(p->class_summary().g4, sum_other, scol_pur), "0.00");
    p->accounts()->Command1->click();
    EXPECT_EQ(p->accounts()->txt_pur_4->text(), "160.00");
    // 4 % of 160.00. The copy to the accounts must follow the class row, so the box beside the
    // other class stays at 0.00.
    EXPECT_EQ(p->accounts()->txt_vat_4->text(), "6.40");
    EXPECT_EQ(p->accounts()->txt_pur_is->text(), "0.00");
    msg.expect("SAVE THE PURCHASES BEFORE CLOSING");
    EXPECT_FALSE(p->close());

    // The regime changes for the second form only after the first one has been checked. The low
    // row now reads 5%, so the same 4 % line must go under the other row.
    state.vat_scheme = 1;
    auto d = open_form<delivery>();
    choose_supplier(*d);
    add_line(*d, "PARAC", "D1", "2", "4");
    ASSERT_EQ(d->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(cell(d->class_summary().g4, sum_low, scol_class), "5%");
    EXPECT_EQ(cell(d->class_summary().g4, sum_low, scol_pur), "0.00");
    EXPECT_EQ(cell(d->class_summary().g4, sum_other, scol_pur), "160.00");
    msg.expect("SAVE THE DELIERY NOTE BEFORE CLOSING");
    EXPECT_FALSE(d->close());
}

// 11. Typing a name with a space in it chooses by what was typed.
TEST_F(EntryReview, TypingASupplierNameWithASpaceChoosesIt)
{
    // The names are chosen for the typing. The first two part only after the space, so "MALABAR"
    // alone does not decide. DELTA DRUGS starts with the letter that follows the space, so a
    // search begun anew there would land on it.
    add_supplier(db(), 203, "MALABAR AGENCIES");
    add_supplier(db(), 204, "MALABAR DISTRIBUTORS", "3");
    add_supplier(db(), 205, "DELTA DRUGS");
    auto f = open_form<purchase>();
    QTest::keyClick(f.get(), Qt::Key_5, Qt::AltModifier);
    ASSERT_TRUE(has_focus(f->header().combo_accounts));
    for (const QChar c : QString("MALABAR DISTRIBUTORS")) {
        // Asked again for each character, as a space can open the list of a combo box in the
        // middle of the name. The rest then has to go to the list, as it would from a keyboard.
        QWidget* popup = QApplication::activePopupWidget();
        QWidget* to = popup ? popup->focusWidget() : nullptr;
        if (to)
            QTest::keyClicks(to, QString(c));
        else
            keys_to(f->header().combo_accounts, QString(c));
    }
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(f->header().combo_accounts->currentText(), "MALABAR DISTRIBUTORS");
    // 3.00 belongs to supplier 204, so the discount shows that the choice itself was carried out
    // and not just its text displayed.
    EXPECT_EQ(f->line_entry().txt_disc->text(), "3.00");  // the choice is made, as a click would make it
    // Enter must move on and leave the choice as it is.
    enter(f->header().combo_accounts);
    EXPECT_TRUE(has_focus(f->header().txt_bill_no));
    EXPECT_EQ(f->header().combo_accounts->currentText(), "MALABAR DISTRIBUTORS");
    EXPECT_TRUE(f->close());
}

// 12. SAVE checks the header before the panels.
TEST_F(EntryReview, SaveChecksTheHeaderFirst)
{
    // The entry is made wrong in two places at once, the header and the accounts panel. The
    // message that appears tells which of them SAVE looks at first.
    auto f = open_form<purchase>();
    choose_supplier(*f);
    f->header().txt_bill_no->setText("INV-7");
    add_line(*f, "PARAC", "B1", "2");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    // Cleared after the line was added, so the entry has a line to save and the missing supplier
    // is what stops it.
    f->header().combo_accounts->setCurrentIndex(-1);
    f->accounts()->txt_credit->setText("10");  // an addition without its account
    f->cmd_save->click();
    EXPECT_EQ(f->line_entry().lbl_msg->text(), "SELECT ACCOUNT.");
    EXPECT_EQ(count("select count(*) from daybok"), 0);
    msg.expect("SAVE THE PURCHASES BEFORE CLOSING");
    EXPECT_FALSE(f->close());
}

}  // namespace
}  // namespace tarvo::stock_in
