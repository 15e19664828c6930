// The purchase and delivery-note screens driven offscreen with keys, read
// back from their grids and from the data file.
#include "screen_kit/click_label.h"
#include "stock_in/forms/delivery.h"
#include "stock_in/forms/purchase.h"
#include "stock_in/stock_in_data.h"
#include "screen_support.h"
#include "stock_in_fixture.h"
#include "support/focus.h"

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

namespace tarvo::stock_in {
namespace {

using namespace tarvo::stock_in::test;

// Gives the entry screens one supplier, one other ledger account and three products whose names
// begin with PAR, so that a short typed start finds all three. The helpers work on
// StockInEntryForm, which lets the same steps drive both the purchase and the delivery note.
class EntryForms : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        // Regime 1 has the 5 % and 13.5 % classes that the amounts in these tests rely on. It is
        // set before a form opens; OpeningReadsOptionsAndSwitches replaces it case by case.
        state.vat_scheme = 1;
        // The usual discount of 2.50 is copied into the line when this supplier is chosen, so
        // lines that do not overwrite it cost 2.5 % less.
        add_supplier(db(), 201, "ACME PHARMA", "2.50");
        // Not a supplier: RefreshKeepsTheChoicesAndStopsWithoutRacks counts one name in the
        // supplier box although this account exists too.
        add_panel_account(db(), 301, "FREIGHT INWARD");
        add_manufacturer(db(), 1, "CIPLA");
        add_rack(db(), 4, "SHELF A");
        // The pack of 10 turns packs into units throughout: 2 packs are 20 units. The rack, 4, is
        // the one the line takes up as "SHELF A" when the product is chosen.
        add_product(db(), 7, "PARACETAMOL 500", 10, 1, 4);
        add_product(db(), 8, "PARAFFIN GEL", 5, 1);
        add_product(db(), 9, "PARVOVAC", 1, 1);
    }

    // Form is purchase or delivery. The form is owned by the test; letting it go is not the same
    // as closing it, and the draft test uses that difference.
    template <class Form>
    std::unique_ptr<Form> open_form()
    {
        return open_screen<Form>(state);
    }


    // A line keyed straight into the fields (no keyboard walk) and added.
    void add_line(StockInEntryForm& f, const QString& typed, const QString& batch, const QString& qty)
    {
        // Enter in the product box takes the product that the typed start finds, so "PARAC"
        // becomes PARACETAMOL 500 and "PARVO" becomes PARVOVAC. The other fields are written after
        // it, because taking a product fills some of them itself.
        f.line_entry().txt_product->setFocus();
        f.line_entry().txt_product->setText(typed);
        QTest::keyClick(f.line_entry().txt_product, Qt::Key_Return);
        f.line_entry().txt_batch->setText(batch);
        f.line_entry().tex_exp->setText("02/26");
        f.line_entry().txt_p_qty->setText(qty);
        f.line_entry().txt_p_rate->setText("80");
        // The prices agree with each other: 105 including 5 % tax is 100 without it, and a pack of
        // 10 then gives 10 a unit.
        f.line_entry().txt_mrp_in->setText("105");
        f.line_entry().txt_tax_rate->setText("5");
        f.line_entry().txt_mrp->setText("100");
        f.line_entry().txt_s_rate1->setText("10");
        f.line_entry().combo_inv_type->setCurrentIndex(0);
        f.line_entry().combo_rak->setCurrentIndex(0);
        // A refused line puts its reason on lbl_msg and adds no row, which is why callers check
        // the row count and print that label when it is wrong.
        f.cmd_add_Click();
    }
    // Chooses the first supplier in the list. Setting the index from code does not emit the
    // activated signal of a real choice, so the click handler is called explicitly.
    void choose_supplier(StockInEntryForm& f)
    {
        f.header().combo_accounts->setCurrentIndex(0);
        f.combo_accounts_Click();
    }
};

// Walks the whole purchase line by Enter, checking the focus at the main stops. A field added to
// the form, or moved in its order, shifts these steps, and the next has_focus shows where.
TEST_F(EntryForms, AWholeLineByKeyboardAlone)
{
    auto f = open_form<purchase>();
    QTest::keyClick(f.get(), Qt::Key_5, Qt::AltModifier);  // " SUPPLIER ( &5 )"
    ASSERT_TRUE(has_focus(f->header().combo_accounts));
    key(f->header().combo_accounts, Qt::Key_Down);
    EXPECT_EQ(f->header().combo_accounts->currentText(), "ACME PHARMA");
    EXPECT_EQ(f->line_entry().txt_disc->text(), "2.50");  // the supplier's usual discount
    enter(f->header().combo_accounts);
    ASSERT_TRUE(has_focus(f->header().txt_bill_no));
    // Typed in small letters and expected so in the data file: the bill number is not changed to
    // capitals.
    type(f->header().txt_bill_no, "inv-9");
    enter(f->header().txt_bill_no);  // bill date, accounting date, L.R. number and date keep their texts
    enter(f->header().tex1);
    enter(f->header().tex);
    enter(f->header().txt_lrno);
    enter(f->header().tex_lrdate);
    ASSERT_TRUE(has_focus(f->header().Option1));  // the location
    enter(f->header().Option1);
    ASSERT_TRUE(has_focus(f->line_entry().txt_product));

    // Two letters leave the search list closed; the third opens it with all three PAR products.
    type(f->line_entry().txt_product, "pa");
    EXPECT_FALSE(f->search_list().g->isVisible());
    type(f->line_entry().txt_product, "r");
    ASSERT_TRUE(f->search_list().g->isVisible());
    EXPECT_EQ(f->search_list().g->rowCount(), 3);
    // Down and Up cancel each other, so Enter takes the first row, PARACETAMOL 500. The arrows act
    // on the list while the focus stays in the text box.
    key(f->line_entry().txt_product, Qt::Key_Down);
    key(f->line_entry().txt_product, Qt::Key_Up);
    enter(f->line_entry().txt_product);  // takes PARACETAMOL 500
    EXPECT_EQ(f->line_entry().txt_product->text(), "PARACETAMOL 500");
    EXPECT_EQ(f->line_entry().txt_pack->text(), "10");
    // The product's code travels in the box's Tag property, beside the name the user sees.
    EXPECT_EQ(f->line_entry().txt_product->property("Tag").toString(), "7");
    EXPECT_FALSE(f->search_list().g->isVisible());
    EXPECT_EQ(f->line_entry().combo_rak->currentText(), "SHELF A");
    ASSERT_TRUE(has_focus(f->line_entry().combo_mrp));

    enter(f->line_entry().combo_mrp);
    ASSERT_TRUE(has_focus(f->line_entry().txt_batch));
    type(f->line_entry().txt_batch, "b-1#");  // "#" is dropped
    enter(f->line_entry().txt_batch);
    ASSERT_TRUE(has_focus(f->line_entry().tex_exp));
    // Only the digits are typed. The expiry is stored as the first day of its month, so 02/26
    // becomes 1 February 2026.
    type(f->line_entry().tex_exp, "0226");
    enter(f->line_entry().tex_exp);
    // Two packs and one free pack of 10 units each make the 30 units expected in the grid and in
    // the data file.
    type(f->line_entry().txt_p_qty, "2");
    enter(f->line_entry().txt_p_qty);
    type(f->line_entry().txt_p_fqty, "1");
    enter(f->line_entry().txt_p_fqty);
    type(f->line_entry().txt_p_rate, "80");
    enter(f->line_entry().txt_p_rate);
    ASSERT_TRUE(has_focus(f->line_entry().txt_p_tax));
    EXPECT_EQ(f->line_entry().txt_p_rate->text(), "80.00");
    type(f->line_entry().txt_p_tax, "5");
    enter(f->line_entry().txt_p_tax);
    // Replaces the supplier's 2.50, so no discount enters the line total below.
    type(f->line_entry().txt_disc, "0");
    enter(f->line_entry().txt_disc);
    ASSERT_TRUE(has_focus(f->line_entry().txt_mrp_in));
    type(f->line_entry().txt_mrp_in, "105");
    enter(f->line_entry().txt_mrp_in);
    ASSERT_TRUE(has_focus(f->line_entry().txt_tax_rate));
    // The plus key steps to the next tax class, and the prices follow at once: 105 / 1.05 = 100 a
    // pack without tax, and 100 / 10 = 10 a unit.
    type(f->line_entry().txt_tax_rate, "+");  // 0 -> 5.00 under the 5 % / 13.5 % regime
    EXPECT_EQ(f->line_entry().txt_tax_rate->text(), "5.00");
    EXPECT_EQ(f->line_entry().txt_mrp->text(), "100.0000");
    EXPECT_EQ(f->line_entry().txt_s_rate1->text(), "10.0000");
    enter(f->line_entry().txt_tax_rate);
    ASSERT_TRUE(has_focus(f->line_entry().opt_inclusive));
    enter(f->line_entry().opt_inclusive);
    ASSERT_TRUE(has_focus(f->line_entry().txt_schm_percent));
    enter(f->line_entry().txt_schm_percent);
    ASSERT_TRUE(has_focus(f->line_entry().txt_s_rate1));
    enter(f->line_entry().txt_s_rate1);
    ASSERT_TRUE(has_focus(f->line_entry().combo_rak));
    enter(f->line_entry().combo_rak);
    ASSERT_TRUE(has_focus(f->line_entry().tex2));
    enter(f->line_entry().tex2);
    ASSERT_TRUE(has_focus(f->line_entry().txt_tag1));  // the pack price with VAT is not shown
    enter(f->line_entry().txt_tag1);
    ASSERT_TRUE(has_focus(f->line_entry().combo_inv_type));
    EXPECT_EQ(f->line_entry().combo_inv_type->currentText(), "1. TRP ON P.QTY")
        << "the first line has a tax type";
    enter(f->line_entry().combo_inv_type);
    ASSERT_TRUE(has_focus(f->line_entry().combo_stock_type));
    enter(f->line_entry().combo_stock_type);
    ASSERT_TRUE(has_focus(f->line_entry().cmd_add));
    enter(f->line_entry().cmd_add);

    // If ADD refused the line, the reason is on the message label, so it is printed with the
    // failure.
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1) << f->line_entry().lbl_msg->text().toStdString();
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_product), "PARACETAMOL 500");
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_batch), "b-1");  // as typed, trimmed
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_a_qty), "30");
    // 2 packs at 80 are 160, and 5 % purchase tax adds 8, making 168. The free pack adds units but
    // no money.
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_total), "168.00");
    EXPECT_TRUE(has_focus(f->line_entry().txt_product));
    EXPECT_EQ(f->line_entry().txt_product->text(), "");
    EXPECT_EQ(f->line_entry().txt_p_tax->text(), "5.00");  // kept for the next line
    // Once a line is in the grid the supplier can no longer be changed, since the lines already
    // entered belong to it.
    EXPECT_FALSE(f->header().combo_accounts->isEnabled());
    // The class row holds the value before tax, 160, not the 168 of the line total.
    EXPECT_EQ(cell(f->class_summary().g4, sum_low, scol_pur), "160.00");

    // ADD writes the line to the data file at once, before the purchase is saved, with the unsaved
    // column filled in. DraftsSurviveARestartOnTheirOwnForm depends on this.
    const auto rows = db().rows("select * from inventory");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["code"].toString(), cell(f->item_grid().g1, 0, col_inv_code));
    EXPECT_EQ(rows[0]["batch"].toString(), "b-1");
    EXPECT_EQ(rows[0]["pur_bill_no"].toString(), "inv-9");
    EXPECT_EQ(rows[0]["exp_dt"].toDate(), QDate(2026, 2, 1));
    EXPECT_EQ(rows[0]["a_sqty"].toInt(), 30);
    EXPECT_EQ(rows[0]["unsaved"].toInt(), 3);

    // After an ADD, Enter from the tax type reaches ADD at once.
    f->line_entry().combo_inv_type->setFocus();
    enter(f->line_entry().combo_inv_type);
    EXPECT_TRUE(has_focus(f->line_entry().cmd_add));
    // The line is still a draft, so closing brings up this message and is refused.
    msg.expect("SAVE THE PURCHASES BEFORE CLOSING");
    EXPECT_FALSE(f->close());
}

// Entry errors on a line are told on the message label, not in a box. Nothing is scripted until
// the close at the end.
TEST_F(EntryForms, LineChecksSpeakOnTheMessageLine)
{
    auto f = open_form<purchase>();
    // With everything empty the supplier is the first thing complained of, so the later checks
    // need one chosen.
    f->cmd_add_Click();
    EXPECT_EQ(f->line_entry().lbl_msg->text(), "INVALID SUPPLIER NAME");
    choose_supplier(*f);
    // The full start of a name is not enough: it was written into the box but never taken from the
    // search, so the line has no product and the box is marked "?".
    f->line_entry().txt_product->setText("PARACETAMOL");
    f->cmd_add_Click();
    EXPECT_EQ(f->line_entry().lbl_msg->text(), "INVALID PRODUCT");
    EXPECT_EQ(f->line_entry().txt_product->text(), "?");
    add_line(*f, "PARAC", "B1", "2");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1) << f->line_entry().lbl_msg->text().toStdString();
    f->line_entry().txt_product->setFocus();
    f->line_entry().txt_product->setText("PARAC");
    QTest::keyClick(f->line_entry().txt_product, Qt::Key_Return);
    // There is no month 13. The product and the batch are in place, so it is the expiry that gets
    // refused, and the grid stays at one line.
    f->line_entry().tex_exp->setText("13/25");
    f->line_entry().txt_batch->setText("B2");
    f->cmd_add_Click();
    EXPECT_EQ(f->line_entry().lbl_msg->text(), "INVALID EXPIRY.");
    EXPECT_EQ(f->item_grid().g1->rowCount(), 1);
    msg.expect("SAVE THE PURCHASES BEFORE CLOSING");
    f->close();
}

// Lines added but not saved must come back when the same kind of form is next opened, with the
// supplier and bill number they were entered under.
TEST_F(EntryForms, DraftsSurviveARestartOnTheirOwnForm)
{
    {
        auto f = open_form<purchase>();
        choose_supplier(*f);
        // Set before the lines are added, because each line takes the bill number into the data
        // file with it; that is where the reopened form finds it.
        f->header().txt_bill_no->setText("INV-4");
        add_line(*f, "PARAC", "A1", "2");
        add_line(*f, "PARVO", "A2", "3");
        ASSERT_EQ(f->item_grid().g1->rowCount(), 2) << f->line_entry().lbl_msg->text().toStdString();
        // The program is killed: the form goes without closing and the
        // connection with it.
    }
    // The form is already gone, so nothing still uses the old connection. The new one takes its
    // place in state, and forms opened from here on read the file through it.
    state.conn.close();
    state.conn = file.open_another();

    // The message appears while the form opens, so it is scripted first.
    msg.expect("UN SAVED PURCHASE ITEMS RETREIVED.");
    auto again = open_form<purchase>();
    ASSERT_EQ(again->item_grid().g1->rowCount(), 2);
    // The lines return in the order they were added, A1 before A2.
    EXPECT_EQ(cell(again->item_grid().g1, 0, col_batch), "A1");
    EXPECT_EQ(cell(again->item_grid().g1, 1, col_batch), "A2");
    EXPECT_EQ(cell(again->item_grid().g1, 1, col_product), "PARVOVAC");
    EXPECT_EQ(cell(again->item_grid().g1, 0, col_total), "156.00");  // 160.00 less the supplier's 2.5 %
    EXPECT_EQ(again->header().combo_accounts->currentText(), "ACME PHARMA");
    EXPECT_EQ(again->header().txt_bill_no->text(), "INV-4");
    // Voucher number 0 and editing_saved off mean that the recovered lines are still a new
    // purchase, not a saved one taken up for changes.
    EXPECT_EQ(again->header().txt_vno->text(), "0");
    EXPECT_FALSE(again->editing_saved);

    auto other = open_form<delivery>();  // no message expected
    EXPECT_EQ(other->item_grid().g1->rowCount(), 0);
    EXPECT_TRUE(other->close());
    msg.expect("SAVE THE PURCHASES BEFORE CLOSING");
    // Recovered lines are as unsaved as before, so this form refuses to close too.
    EXPECT_FALSE(again->close());
}

// Takes lines of a delivery note back into the fields, changes one, and tries to delete a sold and
// an unsold one.
TEST_F(EntryForms, TakeUpModifyAndDelete)
{
    auto f = open_form<delivery>();
    choose_supplier(*f);
    add_line(*f, "PARAC", "A1", "2");
    add_line(*f, "PARAC", "A2", "4");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 2);
    EXPECT_EQ(f->line_entry().txt_tax_rate->text(), "0");  // the delivery note clears its taxes

    // Enter on the first line takes it up; MODIFY rewrites it.
    f->item_grid().g1->setFocus();
    f->item_grid().g1->setCurrentCell(0, 0);
    QTest::keyClick(f->item_grid().g1, Qt::Key_Return);
    EXPECT_EQ(f->line_entry().txt_batch->text(), "A1");
    // displayText is what the user sees in the field, with the slash of the date in place.
    EXPECT_EQ(f->line_entry().tex_exp->displayText(), "02/26");
    // The quantity goes from 2 packs to 5, so the data file must show 5 x 10 = 50 units. The other
    // fields keep what the line brought with it.
    f->line_entry().txt_p_qty->setText("5");
    f->cmd_modify_Click();
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_qty), "5");
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_check), "TRUE");
    // The inventory code ties the grid line to its row in the data file, which is read directly to
    // show that MODIFY wrote it without waiting for a save.
    const long first = cell(f->item_grid().g1, 0, col_inv_code).toLong();
    EXPECT_EQ(db().scalar("select a_sqty from inventory where code = ?", {qlonglong(first)}).toInt(), 50);

    // A line sold from cannot be deleted; an unsold one can, with the keyboard too.
    sell(db(), first, 1);
    f->item_grid().g1->setCurrentCell(0, 0);
    msg.expect("ROW CANNOT BE DELETED AS PRODUCT FROM THIS ENTRY IS SOLD.");
    // One unit sold is enough to block the deletion; the grid must still have both lines.
    f->cmd_delete_row_Click();
    EXPECT_EQ(f->item_grid().g1->rowCount(), 2);
    f->item_grid().g1->setFocus();
    f->item_grid().g1->setCurrentCell(1, 0);
    // The second line has no sales, so the Delete key removes it without a message.
    QTest::keyClick(f->item_grid().g1, Qt::Key_Delete);
    EXPECT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(cell(f->class_summary().g4, sum_exempt, scol_pur), "400.00");  // the sold line's 5 packs at 80
    msg.expect("SAVE THE DELIERY NOTE BEFORE CLOSING");
    EXPECT_FALSE(f->close());
}

// The grid's labels are commands a typist reaches by keys as well: Alt+T
// sorts the lines on the product, Alt+E puts them back as fed, Alt+H hides
// the side columns and, the label then saying "SHOW ALL", shows them again.
TEST_F(EntryForms, TheGridsLabelsAreReachedByKeys)
{
    // PARVOVAC is fed before PARACETAMOL so that the fed order and the sorted order differ and
    // each command shows an effect.
    auto f = open_form<purchase>();
    choose_supplier(*f);
    add_line(*f, "PARVO", "V1", "3");
    add_line(*f, "PARAC", "P1", "2");
    QTableWidget* g = f->item_grid().g1;
    ASSERT_EQ(g->rowCount(), 2);
    QLineEdit* product = f->line_entry().txt_product;
    // The keys are sent from the product box, where typing normally happens, so the shortcuts must
    // work without leaving it.
    product->setFocus();
    ASSERT_TRUE(has_focus(product));
    // Reads the cell afresh at each call, as sorting moves the lines between rows.
    const auto first_product = [g] { return cell(g, 0, col_product); };
    EXPECT_EQ(first_product(), "PARVOVAC");

    tarvo::test::key_to(product, Qt::Key_T, Qt::AltModifier);  // "SOR&T ON PRODUCT"
    EXPECT_EQ(first_product(), "PARACETAMOL 500");
    tarvo::test::key_to(product, Qt::Key_E, Qt::AltModifier);  // "SORT AS F&ED"
    EXPECT_EQ(first_product(), "PARVOVAC");

    tarvo::test::key_to(product, Qt::Key_H, Qt::AltModifier);  // "&HIDE COLUMNS"
    EXPECT_TRUE(g->isColumnHidden(col_pack));
    EXPECT_TRUE(g->isColumnHidden(col_mrp_incl));
    // Batch is checked as well, to show that hiding takes out the side columns and not the ones a
    // typist needs.
    EXPECT_FALSE(g->isColumnHidden(col_batch));
    // Both captions have H as their access key, so the same Alt+H hides and shows.
    EXPECT_EQ(f->item_grid().Label11->text(), "S&HOW ALL");
    tarvo::test::key_to(product, Qt::Key_H, Qt::AltModifier);
    EXPECT_FALSE(g->isColumnHidden(col_pack));
    EXPECT_FALSE(g->isColumnHidden(col_mrp_incl));
    EXPECT_EQ(f->item_grid().Label11->text(), "&HIDE COLUMNS");
    EXPECT_EQ(product->text(), "");  // no key typed a letter into the product box
    msg.expect("SAVE THE PURCHASES BEFORE CLOSING");
    EXPECT_FALSE(f->close());
}

// Opens the purchase under two sets of user and options and checks what each switches on or off.
// The cases differ in every setting, so none of them can pass on a default left by the other.
TEST_F(EntryForms, OpeningReadsOptionsAndSwitches)
{
    const struct {
        int user;
        int lock_ptax;
        int unit_rate;
        int vat_scheme;
        bool prev_bills;
        const char *low, *high;
    } cases[] = {
        {1, 1, 0, 2, true, "5%", "14%"},
        {2, 0, 1, 0, false, "4%", "12.5%"},
    };
    // User 2 is added here because the second case signs in as that user, for whom the previous
    // bills button must be disabled.
    db().run_sql("insert into users (userid, user1, password) values (2, 'clerk', 'x')");
    for (const auto& c : cases) {
        // The settings are read when a form opens, so all of them are in place before open_form.
        state.cur_user_id = c.user;
        state.opt_lock_ptax = c.lock_ptax;
        state.cust_opt_rec.unit_rate = c.unit_rate;
        state.vat_scheme = c.vat_scheme;
        auto f = open_form<purchase>();
        EXPECT_EQ(f->header().pre_bills->isEnabled(), c.prev_bills) << c.user;
        EXPECT_EQ(f->line_entry().txt_p_tax->isEnabled(), c.lock_ptax == 0);
        if (c.lock_ptax) {
            // A locked purchase tax shows 0, as the user has no way to type a rate there.
            EXPECT_EQ(f->line_entry().txt_p_tax->text(), "0");
        }
        EXPECT_EQ(f->line_entry().Text1->isVisible(), c.unit_rate != 0);
        EXPECT_EQ(cell(f->class_summary().g4, sum_low, scol_class), c.low);
        EXPECT_EQ(cell(f->class_summary().g4, sum_high, scol_class), c.high);
        EXPECT_EQ(f->header().tex1->displayText(), QDate::currentDate().toString("dd/MM/yy"));
        EXPECT_EQ(f->line_entry().tex2->displayText(), f->header().tex1->displayText());
        EXPECT_EQ(f->line_entry().combo_stock_type->currentText(), "1. SALABLE");
        EXPECT_EQ(f->line_entry().Combo_man->itemText(0), "ALL");
        // With no line added there is nothing unsaved, so closing succeeds without a message.
        EXPECT_TRUE(f->close());
    }
}

// Under opt_kle_gkk the line fields stay disabled until the chosen supplier turns out to have a
// pending order.
TEST_F(EntryForms, InOrderModeLinesWaitForAPendingOrder)
{
    add_supplier(db(), 202, "ZENITH DRUGS");
    // For supplier 201, orders 11 and 12 qualify; 13 has ord_exe 0 and 14 has ord_can 1, so both
    // must be missing from the list. Order 12 has two rows, for products 7 and 8's neighbour
    // entries apart, and must still be listed once; 12 is also inserted before 11 to show the
    // sorting.
    db().run_sql(
        "insert into order_tbl (code, mcode, supcode, qty, ord_no, ord_exe, ord_can) values "
        "(1, 7, 201, 10, 12, 1, 0), (2, 8, 201, 5, 11, 1, 0), (3, 9, 201, 5, 13, 0, 0), "
        "(4, 9, 201, 5, 14, 1, 1), (5, 7, 201, 4, 12, 1, 0)");
    state.opt_kle_gkk = 1;
    auto f = open_form<purchase>();
    EXPECT_TRUE(f->header().cmd_ord->isVisible());
    EXPECT_FALSE(f->line_entry().Frame1->isEnabled());

    f->header().cmd_ord->click();  // no supplier yet: back to the supplier, no message
    EXPECT_TRUE(has_focus(f->header().combo_accounts));
    EXPECT_TRUE(msg.shown().empty());

    // With two suppliers present the index is looked up by name, not assumed. ZENITH DRUGS has no
    // order at all.
    f->header().combo_accounts->setCurrentIndex(f->header().combo_accounts->findText("ZENITH DRUGS"));
    f->combo_accounts_Click();
    msg.expect("No orders found", ans_ok);
    f->header().cmd_ord->click();
    ASSERT_EQ(msg.shown().size(), 1u);
    EXPECT_EQ(msg.shown()[0].style, mb_ok + mb_information);
    EXPECT_EQ(msg.shown()[0].title, "Tarvo");
    // Finding no orders keeps the line fields locked and the order list empty.
    EXPECT_FALSE(f->line_entry().Frame1->isEnabled());
    EXPECT_EQ(f->header().combo_ord->count(), 0);

    // Placed and still pending orders only, each once, in order.
    f->header().combo_accounts->setCurrentIndex(f->header().combo_accounts->findText("ACME PHARMA"));
    f->combo_accounts_Click();
    f->header().cmd_ord->click();
    // The first supplier with pending orders unlocks the line fields.
    EXPECT_TRUE(f->line_entry().Frame1->isEnabled());
    ASSERT_EQ(f->header().combo_ord->count(), 2);
    EXPECT_EQ(f->header().combo_ord->itemText(0), "11");
    EXPECT_EQ(f->header().combo_ord->itemText(1), "12");
    EXPECT_TRUE(f->close());
}

// Choosing a supplier writes its usual discount into the empty line; there
// is nothing to work a margin out from yet, so the margin labels stay blank.
// Once the line has its figures the labels follow them.
TEST_F(EntryForms, ASupplierChosenOnAnEmptyLineLeavesTheMarginsBlank)
{
    auto f = open_form<purchase>();
    choose_supplier(*f);
    EXPECT_EQ(f->line_entry().txt_disc->text(), "2.50");
    // Blank, not an error text: writing the discount sets off no margin message while pack and
    // rates are still missing.
    EXPECT_EQ(f->line_entry().profit->text(), "");
    EXPECT_EQ(f->line_entry().profit_sale->text(), "");
    f->line_entry().txt_pack->setText("10");
    f->line_entry().txt_p_rate->setText("80");
    f->line_entry().txt_s_rate1->setText("10");
    // 80 for a pack of 10 is 8 a unit; sold at 10 that leaves 2, which is 20.0 % of the sale rate.
    // The 2.50 discount does not enter this figure, as it would give 22.0.
    EXPECT_EQ(f->line_entry().profit_sale->text(), "20.0");
    // A pack of 0 typed is a failing step, and says so.
    f->line_entry().txt_pack->setText("0");
    // The rate must differ from the 10 already there, because QLineEdit emits textChanged only
    // when the text really changes.
    f->line_entry().txt_s_rate1->setText("11");
    EXPECT_EQ(f->line_entry().profit_sale->text(), "INVALID PARAMETER");
}

TEST_F(EntryForms, SearchListAndPreviousPurchases)
{
    auto f = open_form<purchase>();
    choose_supplier(*f);
    // This line serves twice: as the product's stock of 20 units in the search list and as its
    // previous purchase with batch OLD1.
    add_line(*f, "PARAC", "OLD1", "2");
    f->line_entry().txt_product->setFocus();
    type(f->line_entry().txt_product, "PAR");
    ASSERT_TRUE(f->search_list().g->isVisible());
    EXPECT_EQ(cell(f->search_list().g, 0, 2), "20");  // stock of the product in units
    EXPECT_EQ(f->search_list().g->item(1, 0)->background().color(), QColor(0xFF, 0xC0, 0xC0));  // no stock
    // Typed into a second field, Esc closes the search list first, then the previous purchases.
    enter(f->line_entry().txt_product);
    ASSERT_TRUE(has_focus(f->line_entry().combo_mrp));
    // One earlier purchase gives one entry here and one row in the previous purchases grid.
    EXPECT_EQ(f->line_entry().combo_mrp->count(), 1);
    EXPECT_EQ(f->line_entry().combo_mrp->itemText(0), "MRP IN: 105.00 Batch : OLD1");
    EXPECT_TRUE(f->previous_purchases().Picture3->isVisible());
    EXPECT_EQ(f->previous_purchases().g3->rowCount(), 1);
    key(f->line_entry().combo_mrp, Qt::Key_Down);  // choosing the earlier batch fills the line from it
    EXPECT_EQ(f->line_entry().txt_batch->text(), "OLD1");
    EXPECT_EQ(f->line_entry().txt_mrp_in->text(), "105.00");
    EXPECT_EQ(f->line_entry().combo_inv_type->currentIndex(), 0);
    key(f->line_entry().combo_mrp, Qt::Key_Escape);
    EXPECT_FALSE(f->previous_purchases().Picture3->isVisible());

    // "Msg for variations": a VAT class other than the last purchase's asks
    // first; No writes nothing and goes back to the VAT class.
    f->line_entry().Check1->setChecked(true);
    f->line_entry().txt_p_qty->setText("1");
    // The earlier line was bought at 5 %, so 13.5 brings up the question. The price below fits the
    // new rate: 105 / 1.135 = 92.5110.
    f->line_entry().txt_tax_rate->setText("13.5");
    f->line_entry().txt_mrp->setText("92.5110");
    msg.expect("EARLIER TAX RATE AND PRESENT TAX RATE DIFFERS. PROCEED?", ans_no);
    f->cmd_add_Click();
    EXPECT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_TRUE(has_focus(f->line_entry().txt_tax_rate));
    // The fields kept their contents after the No, so the same ADD with a Yes puts the line in.
    msg.expect("EARLIER TAX RATE AND PRESENT TAX RATE DIFFERS. PROCEED?", ans_yes);
    f->cmd_add_Click();
    EXPECT_EQ(f->item_grid().g1->rowCount(), 2);
    msg.expect("SAVE THE PURCHASES BEFORE CLOSING");
    f->close();
}

// The refresh rereads suppliers, manufacturers and racks while the form is open, and must keep
// what the user had chosen from them.
TEST_F(EntryForms, RefreshKeepsTheChoicesAndStopsWithoutRacks)
{
    add_manufacturer(db(), 2, "SUN");
    auto f = open_form<purchase>();
    choose_supplier(*f);
    f->line_entry().Combo_man->setCurrentIndex(f->line_entry().Combo_man->findText("SUN"));
    // Changed behind the open form, so the 4.00 below can come only from a fresh read of the
    // supplier.
    db().run_sql("update ledger_acts set disc = 4 where code = 201");
    f->Command9_Click();
    EXPECT_EQ(f->header().combo_accounts->currentText(), "ACME PHARMA");
    EXPECT_EQ(f->header().combo_accounts->count(), 1);
    EXPECT_EQ(f->line_entry().txt_disc->text(), "4.00");
    EXPECT_EQ(f->line_entry().Combo_man->currentText(), "SUN");
    EXPECT_EQ(f->line_entry().Combo_man->count(), 4);  // "ALL", CIPLA, SUN and the data file's UNDEFINED
    EXPECT_EQ(f->line_entry().combo_rak->count(), 2);

    // Without racks the refresh stops with a message and leaves the old list in place, so the form
    // does not end up with an empty rack box.
    db().run_sql("delete from rak");
    msg.expect("NO RACK IDS FOUND. UNABLE TO INITIALISE PURCHASE INVOICE.");
    f->Command9_Click();
    EXPECT_EQ(f->line_entry().combo_rak->count(), 2);  // the list stays as it was
    EXPECT_TRUE(f->close());
}

TEST_F(EntryForms, TheLastLineOfASavedEntryStays)
{
    auto f = open_form<delivery>();
    choose_supplier(*f);
    add_line(*f, "PARAC", "A1", "2");
    // The flag is set directly, in place of taking up a saved entry. While it is on, the last line
    // may not go, since the saved entry would be left with no lines.
    f->editing_saved = true;
    msg.expect("LAST ROW IN MODIFICATION CANNOT BE DELETED.");
    f->cmd_delete_row_Click();
    EXPECT_EQ(f->item_grid().g1->rowCount(), 1);
    // The same line under a new entry can be deleted, and it must disappear from the grid, the
    // data file and the class summary alike.
    f->editing_saved = false;
    f->cmd_delete_row_Click();
    EXPECT_EQ(f->item_grid().g1->rowCount(), 0);
    EXPECT_EQ(db().scalar("select count(*) from inventory").toInt(), 0);
    EXPECT_EQ(cell(f->class_summary().g4, sum_exempt, scol_pur), "0.00");
    // With the last draft line gone nothing is left to save, so the form closes without a message.
    EXPECT_TRUE(f->close());
}

}  // namespace
}  // namespace tarvo::stock_in
