// The bill forms' side tools driven offscreen: the earlier-patient list by
// keys, Copy of a cash bill, the regular customer's product list, the
// customers' upkeep, the order request on Enter, the quick stock-row editor
// and the estimate.
#include "billing/forms/cashbill.h"
#include "billing/forms/counter.h"
#include "billing/forms/express_inv.h"
#include "billing/forms/frm_estimate.h"
#include "billing/forms/frm_reg_prods.h"
#include "billing/order_request.h"
#include "bill_screens_fixture.h"
#include "billing_fixture.h"
#include "core/shared_state.h"
#include "screen_kit/click_label.h"
#include "stock_in/screen_support.h"
#include "support/focus.h"
#include "support/wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using tarvo::test::has_focus;
using tarvo::test::key_to;

namespace tarvo::billing {
namespace {

using namespace tarvo::billing::test;
using tarvo::stock_in::test::cell;
using tarvo::stock_in::test::enter;
using tarvo::stock_in::test::key;
using tarvo::stock_in::test::open_screen;
using tarvo::stock_in::test::type;

// Drives the side tools through the widgets and handlers of real bill forms and checks the focus,
// the boxes and the database rows that result. SetUp stores two doctors, regular customer 501,
// product 7 with 50 units in batch 61, and product 8 without stock; a test adds its own rows
// before the step that reads them. Forms come from open(), which records a request for the product
// window instead of showing it. Expected message boxes are queued in msg before the key or click
// that raises them, and most tests end by checking that none is left over.
class SideToolForms : public BillScreens {
protected:
    void SetUp() override
    {
        db().run_sql("insert into doctors (code, name) values (3, 'DR MENON'), (4, 'DR ZACHARIAH')");
        db().run_sql("insert into reg_cust (code, name) values (501, 'ABRAHAM JOSE')");
        add_product(db(), {.mcode = 7, .name = "Aspirin", .packing = 10, .min_stk = 20});
        add_product(db(), {.mcode = 8, .name = "Bcomplex", .packing = 1});
        // The expiry is counted from the current year, so batch 61 has not expired in whatever
        // year the tests run.
        const QDate next_year(QDate::currentDate().year() + 1, 3, 1);
        add_batch(db(), {.code = 61, .mcode = 7, .batch = "B12", .exp_dt = next_year, .units = 50});
    }

    template <class Form>
    std::unique_ptr<Form> open()
    {
        // The base class's open() is named in full because this template hides it; an unqualified
        // call would come back here without end.
        auto f = BillScreens::open<Form>();
        // The callback keeps the manufacturer's code as well as the window's name, so a test can
        // check which manufacturer's products were asked for.
        f->show_products = [this](const ManufacturerProducts& p) {
            opened << "frm_prod";
            listed_manufacturer = p.man_code;
        };
        return f;
    }

    // Writes one line of a saved cash bill; lines given the same cash_no make up one bill. A
    // doctor is stored either by doc_code or, with code 0, as text in doc_adr. The second address
    // is MG ROAD on every line.
    void saved_line(long code, long cash_no, long mcode, int qty, const QString& name, long doc_code = 0,
                    const QString& doc_adr = "-")
    {
        db().run_sql(
            "insert into bills (code, op, cash_no, mcode, sqty, cust_name, cust_adr2, doc_code, doc_adr) "
            "values (?, 2, ?, ?, ?, ?, 'MG ROAD', ?, ?)",
            {qlonglong(code), qlonglong(cash_no), qlonglong(mcode), qty, name, qlonglong(doc_code), doc_adr});
    }

    long listed_manufacturer = 0;
};

TEST_F(SideToolForms, AltKListsEarlierPatientsAndMovingFillsTheParty)
{
    saved_line(1, 1, 7, 1, "Ram Kumar", 3);
    // The same patient and doctor on a second bill: the list must show them once, so these three
    // bills give two rows.
    saved_line(2, 2, 7, 1, "Ram Kumar", 3);
    saved_line(3, 3, 7, 1, "Ramesh", 0, "Dr Paul");
    auto f = open<cashbill>();
    f->party().txt_adr1->setFocus();
    type(f->party().txt_adr1, "RA");
    key_to(f->party().txt_adr1, Qt::Key_K, Qt::AltModifier);
    EXPECT_FALSE(f->Grid1->isVisible()) << "two letters search nothing";

    // The letter is added to the RA already typed, so the search is for RAM, which both Ram Kumar
    // and Ramesh match.
    type(f->party().txt_adr1, "M");
    key_to(f->party().txt_adr1, Qt::Key_K, Qt::AltModifier);
    ASSERT_TRUE(f->Grid1->isVisible());
    ASSERT_EQ(f->Grid1->rowCount(), 2);
    EXPECT_TRUE(has_focus(f->Grid1));
    // The first row fills the party as soon as the list opens, before any key moves in it. The
    // stored name comes back in capitals, and the doctor's address stored as "-" shows as an empty
    // box.
    EXPECT_EQ(f->party().txt_adr1->text(), "RAM KUMAR");
    EXPECT_EQ(f->party().combo_doc->currentText(), "DR MENON");
    EXPECT_EQ(f->party().txt_doc_adr->text(), "");

    key(f->Grid1, Qt::Key_Down);
    EXPECT_EQ(f->party().txt_adr1->text(), "RAMESH");
    EXPECT_EQ(f->party().txt_adr2->text(), "MG ROAD");
    // Ramesh's doctor has no code, so the choice left by the row before must be cleared and the
    // name shown as text instead.
    EXPECT_EQ(f->party().combo_doc->currentIndex(), -1);
    EXPECT_EQ(f->party().txt_doc_adr->text(), "DR PAUL");
    enter(f->Grid1);
    EXPECT_FALSE(f->Grid1->isVisible());
    EXPECT_TRUE(has_focus(f->party().txt_adr1));
    // Moving through the list also has to reach slot 1's own copy of the party, not just the boxes
    // on screen.
    EXPECT_EQ(f->bill_slots().party(1).cust_name, "RAMESH");
    EXPECT_EQ(f->bill_slots().party(1).doc_adr, "DR PAUL");
}

// From the patient's name Enter goes through the party's boxes to the
// product, and Alt+1, the frame "Product Entry ( &1 )", goes there from any box.
TEST_F(SideToolForms, EnterFromThePatientLeadsToTheProduct)
{
    auto f = open<cashbill>();
    f->party().txt_adr1->setFocus();
    type(f->party().txt_adr1, "RAMESH KUMAR");
    const std::pair<QWidget*, const char*> road[] = {
        {f->party().txt_adr2, "txt_adr2"},       {f->party().txt_city, "txt_city"},
        {f->party().txt_phone, "txt_phone"},     {f->party().combo_doc, "combo_doc"},
        {f->party().txt_doc_adr, "txt_doc_adr"}, {f->line_entry().Combo_prod, "Combo_prod"}};
    QWidget* at = f->party().txt_adr1;
    // Each Enter goes to the box the one before led to, so the first wrong step ends the test and
    // names the box that was missed.
    for (const auto& [next, name] : road) {
        enter(at);
        ASSERT_TRUE(has_focus(next)) << "Enter should lead to " << name;
        at = next;
    }
    EXPECT_EQ(f->bill_slots().party(1).cust_name, "RAMESH KUMAR");

    ASSERT_NE(f->line_entry().Frame4_caption, nullptr);
    EXPECT_EQ(f->line_entry().Frame4_caption->text(), "Product Entry ( &1 )");
    f->party().txt_phone->setFocus();
    key_to(f->party().txt_phone, Qt::Key_1, Qt::AltModifier);
    EXPECT_TRUE(has_focus(f->line_entry().Combo_prod));
}

TEST_F(SideToolForms, RandomPatientTakesADoctorAsText)
{
    db().run_sql("insert into random_tbl (code, name, city) values (1, 'ANU', 'KOCHI')");
    // With one row in the table and the highest code at 1, the patient drawn is known beforehand:
    // ANU of KOCHI.
    state.rand_max_code = 1;
    auto f = open<cashbill>();
    f->party().txt_adr1->setFocus();
    key(f->party().txt_adr1, Qt::Key_F12);
    EXPECT_EQ(f->party().txt_adr1->text(), "ANU");
    EXPECT_EQ(f->party().txt_adr2->text(), "KOCHI");
    EXPECT_EQ(f->party().combo_doc->currentIndex(), -1);
    EXPECT_EQ(f->bill_slots().party(1).doc_code, 0);
    const QString last = f->party().combo_doc->itemText(f->party().combo_doc->count() - 1);
    // The doctor is drawn at random, so one draw would prove little. Each of the twenty must give
    // a name found in the doctor list, though the list itself has nothing chosen and the slot's
    // doctor code is 0.
    for (int i = 0; i < 20; ++i) {
        key(f->party().txt_adr1, Qt::Key_F12);
        EXPECT_GE(f->party().combo_doc->findText(f->party().txt_doc_adr->text()), 0);
        EXPECT_NE(f->party().txt_doc_adr->text(), last) << "the last doctor of the list is never drawn";
    }
}

TEST_F(SideToolForms, CopyTakesTheCashBillsProductsOneFocusAtATime)
{
    saved_line(11, 120, 7, 2, "Anu");
    saved_line(12, 120, 8, 1, "Anu");
    // Product 7 stands on two lines of bill 120. Copy must join them into one entry of 2 + 3 = 5
    // units, and product 8 follows with 1.
    saved_line(13, 120, 7, 3, "Anu");
    auto cash = open<cashbill>();
    auto counter_bill = open<counter>();
    // Both forms go through the same steps as their common base: the counter bill also copies from
    // a cash bill's number.
    for (SaleBillForm* f :
         {static_cast<SaleBillForm*>(cash.get()), static_cast<SaleBillForm*>(counter_bill.get())}) {
        // Two windows are open and only the active one gets focus events. The copy moves on by
        // focus, so the test waits until this form is active.
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f, tarvo::test::state_wait_ms));
        f->txt_copy->setText("999");
        msg.expect("NO SUCH BILL FOUND");
        f->Command3->click();
        EXPECT_TRUE(has_focus(f->txt_copy));

        f->txt_copy->setText("120");
        f->Command3->click();
        EXPECT_TRUE(has_focus(f->line_entry().Combo_prod));
        EXPECT_EQ(f->line_entry().Combo_prod->currentData().toLongLong(), 7);
        EXPECT_EQ(f->line_entry().txt_sqty->text(), "5");
        EXPECT_EQ(f->party().txt_adr1->text(), "Anu");
        // The number stays in the box while products are still waiting to be handed over.
        EXPECT_EQ(f->txt_copy->text(), "120");
        // The focus has to leave the product field first: setting it on a field that already has
        // it raises no event, and product 8 would not come.
        f->party().txt_adr2->setFocus();
        f->line_entry().Combo_prod->setFocus();
        EXPECT_EQ(f->line_entry().Combo_prod->currentData().toLongLong(), 8);
        EXPECT_EQ(f->line_entry().txt_sqty->text(), "1");
        EXPECT_EQ(f->txt_copy->text(), "") << "the hand-over ended";
    }
    tarvo::test::expect_boxes_done(msg);
}

TEST_F(SideToolForms, RegularCustomersProductsGoIntoTheBillActivatedLast)
{
    db().run_sql(
        "insert into cust_med (reg_cust_code, mcode, qty, day) values (501, 8, 4, 5), (501, 7, 2, 5)");
    auto f = open<counter>();
    f->cmd_ref->click();
    f->party().combo_cust->setCurrentIndex(f->party().combo_cust->findData(501));
    f->Command2->click();
    frm_reg_prods* list = frm_reg_prods::open_form();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle(), "Regular Customers's Products");
    EXPECT_EQ(list->geometry().size(), QSize(320, 425));
    // The list puts its products into the form recorded here, so the counter bill must be the one
    // activated last before a row is clicked.
    EXPECT_EQ(state.bill_activated_last, f.get());
    EXPECT_EQ(list->bill(), f.get());
    ASSERT_EQ(list->g1->rowCount(), 2);
    EXPECT_EQ(cell(list->g1, 0, 0), "Bcomplex >> 1");

    list->g1_Click(1);
    EXPECT_EQ(f->line_entry().Combo_prod->currentData().toLongLong(), 7);
    EXPECT_EQ(f->line_entry().txt_sqty->text(), "2");

    // Another bill form activated last takes nothing.
    QObject credit_bill;
    // Row 0 is product 8, so if the click still reached the counter bill, its product would change
    // from 7 to 8.
    state.bill_activated_last = &credit_bill;
    list->g1_Click(0);
    EXPECT_EQ(f->line_entry().Combo_prod->currentData().toLongLong(), 7);
    // The pointer goes back to the form, both for the steps below and because credit_bill ends
    // with this test while state belongs to the fixture.
    state.bill_activated_last = f.get();

    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get(), tarvo::test::state_wait_ms));
    // The product field already has the focus when the whole list is handed over, so the first
    // row, 4 units of product 8, arrives at once. The second waits until the focus comes back to
    // the field.
    f->line_entry().Combo_prod->setFocus();
    list->Command1_Click();
    EXPECT_EQ(f->line_entry().Combo_prod->currentData().toLongLong(), 8);
    EXPECT_EQ(f->line_entry().txt_sqty->text(), "4");
    // The last row taken: the list's customer becomes the bill's, the list goes.
    f->party().txt_adr1->setFocus();
    f->line_entry().Combo_prod->setFocus();
    EXPECT_EQ(f->line_entry().Combo_prod->currentData().toLongLong(), 7);
    EXPECT_EQ(f->party().combo_cust->currentData().toLongLong(), 501);
    // The check that the list has gone comes after the pending events have run, not straight after
    // its last row is taken.
    tarvo::test::settle();
    EXPECT_FALSE(frm_reg_prods::open_form());

    f->Command2->click();
    list = frm_reg_prods::open_form();
    ASSERT_TRUE(list);
    // Choosing the index already current raises no change in a combo box. Going to -1 first makes
    // the return to 0 a real change, by which time the customer's products are deleted.
    list->Combo1->setCurrentIndex(-1);
    db().run_sql("delete from cust_med");
    list->Combo1->setCurrentIndex(0);
    msg.expect("PRODUCTS FOUND");
    list->Command1_Click();
    frm_reg_prods::unload();
    tarvo::test::expect_boxes_done(msg);
}

TEST_F(SideToolForms, TheWindowsClicks)
{
    add_product(db(), {.mcode = 9, .name = "Aspirin junior", .packing = 10, .man = 2, .group = 6});
    // Product 7 gets the manufacturer and group of product 9, so that the two are related and g5
    // has another product to offer.
    db().run_sql("update medicines set man = 2, med_group = 6 where mcode = 7");
    db().run_sql("insert into manufactures (man_code, man_name) values (2, 'Cipla')");
    // Units of every kind of saved bill line count: a sale and a supplier
    // debit note today; a bill in progress is no sale.
    db().run_sql(
        "insert into bills (code, op, cash_no, debit_no, mcode, sqty, inv_date) values (1, 2, 1, 0, 7, 3, ?), "
        "(2, 5, 0, 2, 7, 4, ?), (3, 2, 0, 0, 7, 9, ?)",
        {QDate::currentDate(), QDate::currentDate(), QDate::currentDate()});
    auto f = open<cashbill>();
    f->line_entry().Combo_prod->setCurrentIndex(f->line_entry().Combo_prod->findData(7));
    f->g6_Click();
    // 3 units sold and 4 on the debit note make 7; counting the bill in progress would give 16.
    // Both columns read 7 because today is the only day with sales.
    EXPECT_EQ(cell(f->g6, 0, history_days - 1), "7");
    EXPECT_EQ(cell(f->g6, 0, history_days), "7");

    f->g4_Click();
    EXPECT_EQ(opened, QStringList{"frm_prod"});
    EXPECT_EQ(listed_manufacturer, 2);

    ASSERT_GE(f->g5->rowCount(), 2);
    // The row is found by the product code in column 4, so the test does not depend on the order
    // in which g5 lists its products.
    int other = 0;
    while (cell(f->g5, other, 4) != "9") ++other;
    f->g5->setCurrentCell(other, 0);
    f->g5_Click();
    EXPECT_EQ(f->line_entry().Combo_prod->currentData().toLongLong(), 9);
    EXPECT_TRUE(has_focus(f->line_entry().Combo_prod));

    // The window must be seen open first, or finding it hidden after the focus moves would prove
    // nothing.
    ASSERT_TRUE(f->g4->isVisible());
    f->cmd_save->setFocus();
    EXPECT_FALSE(f->g4->isVisible()) << "SAVE's focus hides the windows";
    EXPECT_FALSE(f->g5->isVisible());
}

TEST_F(SideToolForms, AddCustAndUpdateProductsFromTheSlot)
{
    write_draft(db(), {.slot = 1, .mcode = 7, .qty = 2, .inv_date = QDate::currentDate()});
    // The draft written above makes the form ask as it opens, so the answer is queued before
    // open().
    msg.expect("UNSAVED BILLS FOUND");
    auto f = open<cashbill>();
    f->party().txt_adr1->setText("ram kumar");
    msg.expect("CUSTOMER ADDED");
    f->party().Command6->click();
    const long code = db().scalar("select code from reg_cust where name = 'RAM KUMAR'").toLongLong();
    // The new customer's product list is taken from the slot's lines: the draft's 2 units of
    // product 7 become the stored quantity.
    EXPECT_EQ(db().scalar("select qty from cust_med where reg_cust_code = ? and mcode = 7", {qlonglong(code)})
                  .toInt(),
              2);

    f->cmd_ref->click();
    f->party().combo_cust->setCurrentIndex(f->party().combo_cust->findData(qlonglong(code)));
    EXPECT_FALSE(f->party().Command6->isEnabled());
    // No to the first question ends the update with no further box. The second click answers Yes
    // and so also meets the question about removing products.
    msg.expect(upkeep_text::update_question, ans_no);
    f->Command7->click();
    msg.expect(upkeep_text::update_question, ans_yes);
    msg.expect(upkeep_text::remove_question, ans_yes);
    msg.expect("PRODUCTS UPDATED");
    f->Command7->click();
    EXPECT_TRUE(has_focus(f->party().combo_cust));
    tarvo::test::expect_boxes_done(msg);
    // The draft is still in slot 1, so the slots are emptied before the form is destroyed.
    f->bill_slots() = BillSlots{};
}

TEST_F(SideToolForms, EnterOnAProductWithoutStockOffersOneOrderRequest)
{
    auto f = open<cashbill>();
    // Product 8 has no batch in this fixture, which is what makes Enter offer an order instead of
    // going to the batches.
    f->line_entry().Combo_prod->setCurrentIndex(f->line_entry().Combo_prod->findData(8));
    f->line_entry().Combo_prod->setFocus();
    msg.expect(order_text::question, ans_yes);
    msg.expect(order_text::added);
    enter(f->line_entry().Combo_prod);
    EXPECT_EQ(db().scalar("select count(*) from req_ord_tbl where mcode = 8 and req_form = 2").toInt(), 1);
    enter(f->line_entry().Combo_prod);  // an open request: no offer
    tarvo::test::expect_boxes_done(msg);

    // A product with stock goes to its batches; "+" to the quantity.
    f->line_entry().Combo_prod->setCurrentIndex(f->line_entry().Combo_prod->findData(7));
    f->line_entry().Combo_prod->setFocus();
    enter(f->line_entry().Combo_prod);
    EXPECT_TRUE(has_focus(f->g3));
    f->line_entry().Combo_prod->setFocus();
    type(f->line_entry().Combo_prod, "+");
    EXPECT_TRUE(has_focus(f->line_entry().txt_sqty));
}

TEST_F(SideToolForms, StockRowEditorNeedsTheRightThenWritesTheRow)
{
    bool shown = false;
    // Takes the place of running the dialog. The UPDATED box is queued in here, so it is expected
    // only when the editor is really reached.
    const auto drive = [&](QDialog& d) {
        shown = true;
        auto& e = static_cast<express_inv&>(d);
        EXPECT_EQ(e.Text1->text(), "B12");
        EXPECT_EQ(e.Text2->text(), QDate(QDate::currentDate().year() + 1, 3, 1).toString("MM/yy"));
        e.Text1->setText("a'b/c");
        e.Text2->setText("05/27");
        msg.expect("UPDATED");
        e.Command1->click();
        // The apostrophe is dropped and the slash becomes a dash, so a'b/c turns into ab-c in the
        // box as well as in the stored row.
        EXPECT_EQ(e.Text1->text(), "ab-c");
    };
    auto f = open<cashbill>();
    f->run_modal = drive;
    f->line_entry().Combo_prod->setCurrentIndex(f->line_entry().Combo_prod->findData(7));
    f->g3->setFocus();
    key(f->g3, Qt::Key_F12);
    EXPECT_EQ(opened, QStringList{"frmLogin1"}) << "a clerk without the switch meets the supervisor";
    EXPECT_FALSE(shown);
    EXPECT_EQ(db().scalar("select batch from inventory where code = 61").toString(), "B12");

    // The right is the only thing added before the same key is tried again, this time on the
    // counter bill, and now the editor opens.
    rights << "all_modify_pur";
    auto g = open<counter>();
    g->run_modal = drive;
    g->line_entry().Combo_prod->setCurrentIndex(g->line_entry().Combo_prod->findData(7));
    g->g3->setFocus();
    key(g->g3, Qt::Key_F12);
    EXPECT_TRUE(shown);
    EXPECT_EQ(db().scalar("select batch from inventory where code = 61").toString(), "ab-c");
    // An expiry typed as month and year is stored as the first day of that month: 05/27 becomes 1
    // May 2027.
    EXPECT_EQ(db().scalar("select exp_dt from inventory where code = 61").toDate(), QDate(2027, 5, 1));
    tarvo::test::expect_boxes_done(msg);
}

TEST_F(SideToolForms, EstimateAddsLinesWithVatAndRemovesThem)
{
    add_product(db(), {.mcode = 9, .name = "Paracetamol", .packing = 10});
    add_batch(db(), {.code = 71, .mcode = 9, .batch = "P1", .exp_dt = QDate(2027, 1, 1), .rate = "10"});
    add_batch(db(), {.code = 72, .mcode = 8, .batch = "C1", .rate = "4.5", .tax_rate = "12.5"});
    bool opened_estimate = false;
    auto f = open<cashbill>();
    // The form's own estimate window is only checked for being opened; the lines are tried on a
    // separate frm_estimate below.
    f->run_modal = [&](QDialog& d) {
        opened_estimate = true;
        EXPECT_EQ(d.windowTitle(), "Estiamte");
    };
    f->Command8->click();
    EXPECT_TRUE(opened_estimate);

    frm_estimate e(state);
    // Adds a line as a user would: the product is searched from the fourth letter on, Enter on it
    // fills the batches, and Enter on the quantity adds the line. A failed ASSERT leaves only this
    // lambda, so the row count is asserted again after the calls.
    const auto add = [&](const QString& typed, const QString& qty) {
        e.Combo1->setEditText(typed.left(3));
        EXPECT_EQ(e.Combo1->count(), 0) << "three letters list nothing";
        e.Combo1->setEditText(typed);
        ASSERT_EQ(e.Combo1->count(), 1);
        e.Combo1->setCurrentIndex(0);
        e.Combo1_Enter();
        ASSERT_GT(e.Combo2->count(), 0);
        e.Text1->setText(qty);
        e.Text1_Enter();
    };
    add("PARA", "2");
    add("BCOM", "1");
    ASSERT_EQ(e.g1->rowCount(), 2);
    // 2 x 10 with VAT at 5 % is 21.00, and 4.5 with 12.5 % is 5.0625, shown as 5.06. The total is
    // 26.06.
    EXPECT_EQ(cell(e.g1, 0, 5), "21.00");
    EXPECT_EQ(cell(e.g1, 1, 5), "5.06");
    EXPECT_EQ(cell(e.g1, 1, 3), "4.5000");
    EXPECT_EQ(e.Label2->text(), "26.06");
    // A quantity of 0 adds no line, so the grid stays at two rows.
    e.Text1->setText("0");
    e.Text1_Enter();
    EXPECT_EQ(e.g1->rowCount(), 2);
    e.g1->setCurrentCell(0, 0);
    e.remove_line();
    EXPECT_EQ(e.Label2->text(), "5.06");
    // No row is chosen again: after the first removal the remaining line is the current one, and
    // removing it brings the total back to 0.00.
    e.remove_line();
    EXPECT_EQ(e.g1->rowCount(), 0);
    EXPECT_EQ(e.Label2->text(), "0.00");
}

}  // namespace
}  // namespace tarvo::billing
