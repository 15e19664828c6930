// The credit note screen driven offscreen with keys, read back from its
// grids and from the data file.
#include "report_test_support.h"
#include "credit_note_opening/forms/cr_note.h"
#include "returns_fixture.h"
#include "stock_in/class_totals.h"
#include "stock_in/item_grid.h"
#include "support/focus.h"
#include "support/wait.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using tarvo::test::has_focus;
using tarvo::test::key_to;

namespace tarvo::credit_note_opening {
namespace {

using namespace tarvo::credit_note_opening::test;
using namespace tarvo::stock_in;

// Shared ground for the screen's tests. The base constructor has already stored the manufacturer,
// the rack and the two products (keys 7 and 8), so each test starts with those and adds only its
// own bills and lines. Boxes the screen shows are scripted through msg before the action that
// raises them.
class CrNoteForm : public ReturnsTest {
protected:
    // Hides the base's template of the same name, so tests write open_form() without naming the
    // form. The call inside has to be qualified with ReturnsTest, or the lookup would stop at this
    // function, which is no template.
    std::unique_ptr<cr_note> open_form() { return ReturnsTest::open_form<cr_note>(); }

    // A line keyed straight into the fields (no keyboard walk) and added:
    // `units` of PARACETAMOL 500 at MRP 104.00 with VAT 4 %.
    void add_line(cr_note& f, const QString& batch, const QString& units)
    {
        // Five letters are needed to single the product out: "PARA" begins both PARACETAMOL 500
        // and PARAFFIN GEL, "PARAC" only the first.
        f.line_entry().txt_product->setFocus();
        f.line_entry().txt_product->setText("PARAC");
        QTest::keyClick(f.line_entry().txt_product, Qt::Key_Return);
        f.line_entry().txt_batch->setText(batch);
        f.line_entry().tex_exp->setText("08/26");
        f.line_entry().txt_p_qty->setText(units);
        // No rate is keyed; it follows from these two fields. MRP 104 with 4 % inside is 104 /
        // 1.04 = 100 for a pack of 10, so 10.00 a unit.
        f.line_entry().txt_mrp_in->setText("104");
        f.line_entry().txt_tax_rate->setText("4");
        // Nothing is asserted here, so a refused line goes unnoticed unless the caller checks the
        // grid's row count, with lbl_msg to tell the reason.
        f.cmd_add_Click();
    }
    // Writes one line of a cash bill for product 7. Calls with the same number and different codes
    // make one bill of several lines; customer, day, expiry, MRP 105 and tax 5 % are the same for
    // each of them.
    void sold_bill(long code, long number, const char* batch, int qty)
    {
        db().run_sql(
            "insert into bills (code, op, cash_no, inv_date, cust_name, mcode, batch, exp_dt, sqty, rate, "
            "tax_rate, mrp_in) values (?, 2, ?, '2025-03-05', 'ravi', 7, ?, '2027-03-01', ?, 10.5, 5, 105)",
            {qlonglong(code), qlonglong(number), batch, qty});
    }
};

// Walks the whole entry with the keyboard, checks the stored row, then opens a second form on the
// same data. The inner block destroys the first form before that, so what the second one shows can
// only come from the data file.
TEST_F(CrNoteForm, AReturnByKeysAloneAndBackAfterARestart)
{
    {
        auto f = open_form();
        EXPECT_EQ(f->windowTitle(), "Credit Note");
        EXPECT_EQ(f->header().Label20->text(), "CREDIT NOTE ENTRY");
        EXPECT_EQ(f->header().combo_accounts->currentText(), "COUNTER RETURNS");
        QTest::keyClick(f.get(), Qt::Key_4, Qt::AltModifier);
        ASSERT_TRUE(has_focus(f->line_entry().txt_product));
        type(f->line_entry().txt_product, "par");
        ASSERT_TRUE(f->search_list().g->isVisible());
        enter(f->line_entry().txt_product);
        // A product never taken in: on to its batch, no earlier batches.
        ASSERT_TRUE(has_focus(f->line_entry().txt_batch));
        // "par" fits both products. Pack 10 and SHELF A tell that Enter took PARACETAMOL 500, as
        // PARAFFIN GEL was stored with 5 and without a rack.
        EXPECT_EQ(f->line_entry().txt_pack->text(), "10");
        EXPECT_EQ(f->line_entry().combo_rak->currentText(), "SHELF A");
        type(f->line_entry().txt_batch, "R1");
        enter(f->line_entry().txt_batch);
        ASSERT_TRUE(has_focus(f->line_entry().tex_exp));
        // The expiry is keyed as four digits without the slash. The row keeps it as a date on the
        // first of that month, 2026-08-01, as checked further down.
        type(f->line_entry().tex_exp, "0826");
        enter(f->line_entry().tex_exp);
        ASSERT_TRUE(has_focus(f->line_entry().txt_p_qty));
        type(f->line_entry().txt_p_qty, "3");
        QLineEdit* at = f->line_entry().txt_p_qty;
        // Enter goes each time to the field that has just been shown to hold the focus, so a field
        // left out or out of order stops the test at that step instead of sending later keys to
        // the wrong box.
        for (QLineEdit* next : {f->line_entry().txt_p_fqty, f->line_entry().txt_p_rate,
                                f->line_entry().txt_p_tax, f->line_entry().txt_disc,
                                f->line_entry().txt_mrp_in}) {
            enter(at);
            ASSERT_TRUE(has_focus(next));
            at = next;
        }
        type(f->line_entry().txt_mrp_in, "104");
        enter(f->line_entry().txt_mrp_in);
        ASSERT_TRUE(has_focus(f->line_entry().txt_tax_rate));
        // A plus sign alone sets the rate to 4.00 here, and the purchase tax follows it. The rest
        // is derived: MRP for tax 104 / 1.04 = 100.0000, and over a pack of 10 both rates become
        // 10.0000.
        type(f->line_entry().txt_tax_rate, "+");
        EXPECT_EQ(f->line_entry().txt_tax_rate->text(), "4.00");
        EXPECT_EQ(f->line_entry().txt_p_tax->text(), "4.00");
        EXPECT_EQ(f->line_entry().txt_mrp->text(), "100.0000");
        EXPECT_EQ(f->line_entry().txt_s_rate1->text(), "10.0000");
        EXPECT_EQ(f->line_entry().txt_p_rate->text(), "10.0000");
        QWidget* from = f->line_entry().txt_tax_rate;
        // The element type is spelled out because the list mixes widget classes; from a bare
        // braced list the loop could not deduce one common pointer type.
        for (QWidget* next : std::initializer_list<QWidget*>{
                 f->line_entry().opt_inclusive, f->line_entry().txt_schm_percent, f->line_entry().txt_s_rate1,
                 f->line_entry().combo_rak, f->line_entry().tex2, f->line_entry().txt_tag1,
                 f->line_entry().cmd_add}) {
            enter(from);
            ASSERT_TRUE(has_focus(next));
            from = next;
        }
        enter(f->line_entry().cmd_add);

        ASSERT_EQ(f->item_grid().g1->rowCount(), 1) << f->line_entry().lbl_msg->text().toStdString();
        EXPECT_EQ(f->item_grid().g1->columnCount(), 36);
        // 3 units at 10.00 are 30.00, 4 % of that is 1.20, so the line comes to 31.20. The
        // summary's low class and the stored vat4_pur, vat4_amt and row_amt must show the same
        // figures.
        EXPECT_EQ(cell(f->item_grid().g1, 0, col_tax), "1.20");
        EXPECT_EQ(cell(f->item_grid().g1, 0, col_total), "31.20");
        EXPECT_EQ(cell(f->item_grid().g1, 0, col_a_qty), "3");
        EXPECT_EQ(cell(f->class_summary().g4, sum_low, scol_total), "31.20");
        EXPECT_TRUE(has_focus(f->line_entry().txt_product));
        const auto rows = db().rows("select * from inventory");
        ASSERT_EQ(rows.size(), 1u);
        const QVariantMap& r = rows[0];
        EXPECT_EQ(r["op"].toInt(), 2);
        // The marks of a line written by ADD but not yet saved in a note: modify stays 1 until
        // SAVE sets it to 0.
        EXPECT_EQ(r["unsaved"].toInt(), 2);
        EXPECT_EQ(r["modify"].toInt(), 1);
        EXPECT_EQ(r["supcode"].toInt(), 0);
        EXPECT_EQ(Money::from_variant(r["vat4_pur"]), Money::whole(30));
        EXPECT_EQ(Money::from_variant(r["vat4_amt"]), Money::from_text("1.2"));
        EXPECT_EQ(Money::from_variant(r["row_amt"]), Money::from_text("31.20"));
        EXPECT_EQ(r["tax_act"].toInt(), 12);
        EXPECT_EQ(r["sale_act"].toInt(), 2);
        EXPECT_EQ(r["a_sqty"].toInt(), 3);
        EXPECT_EQ(r["exp_dt"].toDate(), QDate(2026, 8, 1));
        EXPECT_EQ(r["pur_bill_dt"].toDate(), QDate::currentDate());
        // The note's lines wait in the data file: the screen closes with them.
        EXPECT_TRUE(f->close());
    }
    // The message comes up while the form is opening, so it has to be scripted before open_form()
    // is called.
    msg.expect("UN SAVED CREDIT NOTE  ITEMS RETREIVED.");
    auto again = open_form();
    ASSERT_EQ(again->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(cell(again->item_grid().g1, 0, col_tax), "1.20");
    EXPECT_EQ(cell(again->item_grid().g1, 0, col_total), "31.20");
    EXPECT_EQ(cell(again->class_summary().g4, sum_totals, scol_total), "31.20");
    // A draft has no number yet: the box stays at 0 and editing_saved is false, unlike a saved
    // note that was left open, which comes back with its number and the flag set.
    EXPECT_EQ(again->header().txt_bill_no->text(), "0");
    EXPECT_FALSE(again->editing_saved);
}

// The rate follows the MRP for tax per unit to four places: 100 units of
// MRP 100.00 a pack of 10 with VAT 12.5 % come to their MRP value, never
// above it (a rate cut to 8.89 made them 1000.13).
TEST_F(CrNoteForm, ALineIsWorthNoMoreThanItsMrp)
{
    auto f = open_form();
    f->line_entry().txt_product->setFocus();
    f->line_entry().txt_product->setText("PARAC");
    QTest::keyClick(f->line_entry().txt_product, Qt::Key_Return);
    f->line_entry().txt_batch->setText("R9");
    f->line_entry().tex_exp->setText("08/26");
    f->line_entry().txt_p_qty->setText("100");
    f->line_entry().txt_mrp_in->setText("100");
    f->line_entry().txt_tax_rate->setText("12.5");
    // 100 / 1.125 = 88.8889 a pack, 8.8889 a unit. For 100 units that is 888.89 plus 111.11 tax,
    // exactly 1000.00.
    EXPECT_EQ(f->line_entry().txt_p_rate->text(), "8.8889");
    // Focus goes into the rate box and out again so that whatever the form does on leaving it has
    // run before ADD; rounding to two places there would bring the excess back.
    f->line_entry().txt_p_rate->setFocus();
    f->line_entry().txt_mrp_in->setFocus();
    EXPECT_EQ(f->line_entry().txt_p_rate->text(), "8.8889") << "leaving the box keeps the rate's places";
    f->cmd_add_Click();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1) << f->line_entry().lbl_msg->text().toStdString();
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_total), "1000.00");
    EXPECT_EQ(cell(f->class_summary().g4, sum_totals, scol_total), "1000.00");
    const auto rows = db().rows("select p_rate, row_amt from inventory");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Money::from_variant(rows[0]["p_rate"]), Money::from_text("8.8889"));
    EXPECT_EQ(Money::from_variant(rows[0]["row_amt"]), Money::whole(1000));
}

TEST_F(CrNoteForm, ItemsTakenFromASavedBill)
{
    // Three rows under number 12 make one bill of three lines. Their different batches and
    // quantities show later which line was picked.
    sold_bill(1, 12, "B1", 2);
    sold_bill(2, 12, "B2", 1);
    sold_bill(3, 12, "B3", 4);
    auto f = open_form();
    // Refused answers: a word, the default 0, Cancel; an unknown bill.
    for (const auto& [typed, ok] : {std::pair{"abc", true}, std::pair{"0", true}, std::pair{"", false}}) {
        // Both the answer and the message that follows it are scripted before the click, because
        // the boxes are raised by the click itself. In the last pair false stands for Cancel,
        // which is refused like a wrong number.
        msg.expect_input(typed, ok);
        msg.expect("USE NUMBERS TO ENTER BILL NO");
        f->Command5->click();
        EXPECT_EQ(msg.shown().back().title, "TARVO WRONG DATA INPUT");
    }
    msg.expect_input("99");
    msg.expect("BILL NOT FOUND");
    f->Command6->click();
    EXPECT_FALSE(f->fg1->isVisible());

    msg.expect_input("12");
    f->Command5->click();
    ASSERT_TRUE(f->fg1->isVisible());
    ASSERT_EQ(f->fg1->rowCount(), 3);
    // The tag is made from the bill's number and its day, 2025-03-05, and the customer stored as
    // 'ravi' is shown in capitals.
    EXPECT_EQ(f->line_entry().txt_tag1->text(), "Cash Bill no: 12-05/03/25");
    EXPECT_EQ(f->header().txt_cust->currentText(), "RAVI");
    EXPECT_TRUE(has_focus(f->fg1));

    // Enter on the second line fills the fields; the picker stays.
    key(f->fg1, Qt::Key_Down);
    enter(f->fg1);
    EXPECT_EQ(f->line_entry().txt_product->text(), "PARACETAMOL 500");
    // Keying letters into the product box opens the search list; filling the box from a bill must
    // not, or the list would be left open over the entry.
    EXPECT_FALSE(f->search_list().g->isVisible());
    EXPECT_EQ(f->line_entry().txt_pack->text(), "10");
    EXPECT_EQ(f->line_entry().combo_rak->currentText(), "SHELF A");
    EXPECT_EQ(f->line_entry().txt_batch->text(), "B2");
    EXPECT_EQ(f->line_entry().tex_exp->displayText(), "03/27");
    EXPECT_EQ(f->line_entry().txt_p_qty->text(), "1");
    EXPECT_EQ(f->line_entry().txt_tax_rate->text(), "5.00");
    EXPECT_EQ(f->line_entry().txt_p_tax->text(), "5.00");
    // The MRP's rules run last: MRP for tax 105 / 1.05, the rate per unit of it.
    EXPECT_EQ(f->line_entry().txt_mrp->text(), "100.0000");
    // The bill's own rate of 10.5 does not survive: 105 / 1.05 = 100 over a pack of 10 gives
    // 10.0000.
    EXPECT_EQ(f->line_entry().txt_p_rate->text(), "10.0000");
    EXPECT_EQ(f->line_entry().txt_s_rate1->text(), "10.0000");
    EXPECT_TRUE(has_focus(f->line_entry().txt_p_qty));
    EXPECT_TRUE(f->fg1->isVisible());
    f->cmd_add_Click();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1) << f->line_entry().lbl_msg->text().toStdString();

    // A double click picks too; Esc hides the picker before anything else.
    const QPoint third = f->fg1->visualItemRect(f->fg1->item(2, 1)).center();
    // The picker is still open after ADD, which these clicks rely on. They go to the viewport,
    // since visualItemRect gives its coordinates, and the single click comes first because an item
    // view takes a double click only on the item last pressed. Row index 2 is the third line, B3.
    QTest::mouseClick(f->fg1->viewport(), Qt::LeftButton, {}, third);
    QTest::mouseDClick(f->fg1->viewport(), Qt::LeftButton, {}, third);
    EXPECT_EQ(f->line_entry().txt_batch->text(), "B3");
    key(f->line_entry().txt_p_qty, Qt::Key_Escape);
    EXPECT_FALSE(f->fg1->isVisible());

    // "Fill": the customers of earlier returns.
    db().run_sql("update inventory set cust_name = 'anil'");
    f->Command4->click();
    // Names are listed in capitals. Filling the list must leave the customer already in the box
    // alone, so RAVI stays although only ANIL is in the list.
    ASSERT_EQ(f->header().txt_cust->count(), 1);
    EXPECT_EQ(f->header().txt_cust->itemText(0), "ANIL");
    EXPECT_EQ(f->header().txt_cust->currentText(), "RAVI");
}

// The bill buttons and "Fill" by keys alone: Enter and Tab reach them after
// the customer, and each has an access key of its own.
TEST_F(CrNoteForm, TheBillButtonsAndFillAreReachedByKeys)
{
    sold_bill(1, 12, "B1", 2);
    auto f = open_form();
    // The letter after the ampersand is the access key: Alt+L, Alt+C and Alt+F are pressed below.
    // If another widget on the form took one of these letters, Qt would treat the key as ambiguous
    // and not click the button.
    EXPECT_EQ(f->Command5->text(), "Ref Ca Bi&ll No");
    EXPECT_EQ(f->Command6->text(), "&Cr");
    EXPECT_EQ(f->Command4->text(), "&Fill");
    f->header().txt_cust->setFocus();
    enter(f->header().txt_cust);
    ASSERT_TRUE(has_focus(f->Command5));
    key(f->Command5, Qt::Key_Tab);
    ASSERT_TRUE(has_focus(f->Command6));
    key(f->Command6, Qt::Key_Tab);
    ASSERT_TRUE(has_focus(f->Command4));
    key(f->Command4, Qt::Key_Tab);
    ASSERT_TRUE(has_focus(f->line_entry().txt_product));
    key_to(f->line_entry().txt_product, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(has_focus(f->Command4));

    // Enter on a button presses it; so does its access key.
    f->Command5->setFocus();
    msg.expect_input("12");
    enter(f->Command5);
    ASSERT_TRUE(f->fg1->isVisible());
    EXPECT_EQ(f->line_entry().txt_tag1->text(), "Cash Bill no: 12-05/03/25");
    key(f->fg1, Qt::Key_Escape);
    ASSERT_FALSE(f->fg1->isVisible());
    f->line_entry().txt_product->setFocus();
    msg.expect_input("12");
    key_to(f->line_entry().txt_product, Qt::Key_L, Qt::AltModifier);
    // The key's effect may come only once events are processed, so the test waits until the
    // scripted answer has been used up, at most state_wait_ms, before it looks at the picker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return msg.script_done(); }, tarvo::test::state_wait_ms));
    ASSERT_TRUE(f->fg1->isVisible());
    key(f->fg1, Qt::Key_Escape);
    f->line_entry().txt_product->setFocus();
    msg.expect_input("99");
    msg.expect("BILL NOT FOUND");
    key_to(f->line_entry().txt_product, Qt::Key_C, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return msg.script_done(); }, tarvo::test::state_wait_ms));
    // An earlier return gives Fill a name to list. Fill shows no box, so the wait below watches
    // the customer list itself and not the script.
    db().run_sql("insert into inventory (code, op, cust_name) values (900, 2, 'anil')");
    f->line_entry().txt_product->setFocus();
    key_to(f->line_entry().txt_product, Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->header().txt_cust->count() == 1; }, tarvo::test::state_wait_ms));
    EXPECT_EQ(f->header().txt_cust->itemText(0), "ANIL");
    tarvo::test::expect_boxes_done(msg);
}

// Takes one note from an empty screen through refused dates to SAVE and Print. Lines refused with
// a wrong date must stay on the screen, since the same two are saved at the end.
TEST_F(CrNoteForm, SaveNumbersTheNoteAndPrintPrintsItAlone)
{
    tarvo::test::PrintToFiles printer;
    state.app_path = tarvo::test::source_dir();
    // The option has to be set before the form is opened, as the discount box is expected to hold
    // 2.50 from the start.
    state.opt_cr_disc = Money::from_text("2.5");
    auto f = open_form();
    EXPECT_EQ(f->line_entry().txt_disc->text(), "2.50");
    EXPECT_TRUE(f->Command1->isEnabled());  // the super user opens saved notes
    f->Command3->click();                   // nothing saved yet: nothing printed
    EXPECT_TRUE(printer.jobs().empty());

    msg.expect("NOTHING TO SAVE");
    f->Command2->click();
    EXPECT_TRUE(has_focus(f->line_entry().txt_product));

    add_line(*f, "R1", "3");
    add_line(*f, "R2", "2");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 2) << f->line_entry().lbl_msg->text().toStdString();
    EXPECT_EQ(f->line_entry().txt_disc->text(), "2.50");  // the options' discount stays from line to line

    f->header().tex->setText("31/02/25");
    msg.expect("INVALID DATE");
    f->Command2->click();
    EXPECT_TRUE(has_focus(f->header().tex));
    // A real day, but one past the end of the financial year. It is refused in the message label,
    // while 31/02/25, which is no day at all, raised a box; both put the focus back on the date.
    f->header().tex->setText(state.fin_yr_end.addDays(1).toString("dd/MM/yy"));
    f->Command2->click();
    EXPECT_EQ(f->line_entry().lbl_msg->text(), "INVALID DATE");
    EXPECT_TRUE(has_focus(f->header().tex));

    // Counted from the start of the year in state, so the day is inside it whatever year the tests
    // run with. It also lets the rows be checked for the keyed day and not today's.
    const QDate day = state.fin_yr_start.addDays(3);
    f->header().tex->setText(day.toString("dd/MM/yy"));
    f->header().txt_cust->setEditText("ravi");
    f->Command2->click();
    EXPECT_EQ(f->item_grid().g1->rowCount(), 0);
    EXPECT_EQ(f->header().txt_bill_no->text(), "0");
    EXPECT_EQ(f->header().txt_vno->text(), "0");
    EXPECT_EQ(f->header().tex->displayText(), QDate::currentDate().toString("dd/MM/yy"));
    EXPECT_EQ(cell(f->class_summary().g4, sum_low, scol_pur), "");
    // SAVE has cleared the screen and the number box is back at 0, so the number given is read
    // from last_saved_number.
    EXPECT_EQ(f->last_saved_number, 1);
    EXPECT_TRUE(has_focus(f->line_entry().txt_product));
    // Both lines carry the one number, the keyed day and the customer as keyed, not in capitals;
    // modify is back to 0.
    const auto rows = db().rows("select cr_note_no, vdate, cust_name, modify from inventory order by code");
    ASSERT_EQ(rows.size(), 2u);
    for (const QVariantMap& r : rows) {
        EXPECT_EQ(r["cr_note_no"].toInt(), 1);
        EXPECT_EQ(r["vdate"].toDate(), day);
        EXPECT_EQ(r["cust_name"].toString(), "ravi");
        EXPECT_EQ(r["modify"].toInt(), 0);
    }

    // The grid is empty by now, yet Print still has the saved note to print. Before the first SAVE
    // the same button made no job.
    f->Command3->click();
    ASSERT_EQ(printer.jobs().size(), 1u);
    const QString text = tarvo::test::pdf_text(printer.jobs()[0].file);
    EXPECT_TRUE(text.contains("No : 1")) << text.toStdString();
}

TEST_F(CrNoteForm, PrevListsTheNotesAndEnterClaimsOneBelowTheLines)
{
    // Two saved notes and a sale bill's return, which is not the form's.
    for (long n : {1, 2}) {
        // Each note is a single line saved through the engine, without the screen. The batches N1
        // and N2 and the days 1 and 2 May match the note numbers, so a wrong note opened is seen
        // at once.
        const long code = add(cr_note_member(), units_line(7, 3, 0, QString("N%1").arg(n)));
        StockDocument d;
        d.header.supcode = 99;
        d.header.bill_no = "0";
        d.header.bill_date = d.header.input_date = QDate(2025, 5, int(n));
        d.cust_name = n == 1 ? "anil" : "ravi";
        d.line_codes = {code};
        ASSERT_TRUE(save_stock_entry(db(), cr_note_member(), d, 1).ok);
    }
    // This row has a credit note number as well, but also a bills_code. If the list went by the
    // number alone, it would hold three entries and not two.
    db().run_sql(
        "insert into inventory (code, op, cr_note_no, vno, bills_code, mcode) values (90, 2, 3, 9, 9, 7)");

    // A draft on the screen keeps the saved notes shut: opened over it, the
    // note would take the draft's lines.
    auto f = open_form();
    add_line(*f, "DRAFT", "1");
    msg.expect("COMPLETE EXISING ENTRY");
    f->Command1->click();
    EXPECT_EQ(f->item_grid().g1->rowCount(), 1);
    // The delete acts on the current row, so one is chosen first. Once the grid is empty the same
    // Prev button opens the list.
    f->item_grid().g1->setCurrentCell(0, 0);
    f->cmd_delete_row_Click();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 0);

    f->Command1->click();
    ASSERT_TRUE(has_focus(f->Combo1));
    ASSERT_EQ(f->Combo1->count(), 2);
    // The latest note comes first, so one Down moves from note 2 to note 1. The list shows the
    // customer in capitals, while the opened note shows the name as stored.
    EXPECT_EQ(f->Combo1->itemText(0), "2-RAVI-02/05/25");
    EXPECT_EQ(f->Combo1->itemText(1), "1-ANIL-01/05/25");
    key(f->Combo1, Qt::Key_Down);
    enter(f->Combo1);
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_batch), "N1");
    EXPECT_EQ(f->header().txt_bill_no->text(), "1");
    EXPECT_EQ(f->header().txt_vno->text(), "1");
    EXPECT_EQ(f->header().txt_cust->currentText(), "anil");
    EXPECT_EQ(f->header().tex->displayText(), "01/05/25");
    EXPECT_TRUE(f->editing_saved);
    EXPECT_FALSE(f->Combo1->isEnabled());
    EXPECT_FALSE(f->Command1->isEnabled());
    // Opening a saved note sets modify to 1 again, the same mark a new line has until it is saved.
    EXPECT_EQ(db().scalar("select modify from inventory where batch = 'N1'").toInt(), 1);
    add_line(*f, "NEW", "1");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 2);

    // Left open and the screen closed, the note comes back with its numbers.
    EXPECT_TRUE(f->close());
    msg.expect("UN SAVED CREDIT NOTE  ITEMS RETREIVED.");
    // The new form is built before the assignment frees the old one, so the old screen must have
    // been closed by then, as it was above.
    f = open_form();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 2);
    EXPECT_EQ(f->header().txt_bill_no->text(), "1");
    EXPECT_EQ(f->header().txt_vno->text(), "1");
    EXPECT_TRUE(f->editing_saved);
    EXPECT_FALSE(f->Command1->isEnabled());

    // The note keeps its numbers; the new line joins it.
    f->header().tex->setText(state.fin_yr_start.addDays(3).toString("dd/MM/yy"));
    f->Command2->click();
    EXPECT_EQ(f->last_saved_number, 1);
    // Saving the reopened note gives out no new number: N1 and the added line NEW are both under
    // 1, and Prev is available again.
    EXPECT_EQ(db().scalar("select count(*) from inventory where cr_note_no = 1").toInt(), 2);
    EXPECT_TRUE(f->Command1->isEnabled());
}

// The user held a pending return from before he opened saved note 1 and
// left it; the next opening brings note 1 back by its own number and
// customer, and leaves the pending return for a note of its own.
TEST_F(CrNoteForm, AReloadedNoteKeepsItsNumberAndTakesNoOtherRow)
{
    // Two lines are pending for the same user, but only the second goes into line_codes and
    // becomes note 1. The different products and batches tell them apart on the screen.
    const long pending = add(cr_note_member(), units_line(8, 2, 0, "BILL"));
    const long code = add(cr_note_member(), units_line(7, 3, 0, "N1"));
    StockDocument d;
    d.header.supcode = 99;
    d.header.bill_no = "0";
    d.header.bill_date = d.header.input_date = QDate(2025, 5, 1);
    // The apostrophe goes through the save, the reload and the second save; quoted wrongly
    // anywhere on the way, the name would break the statement or come back changed.
    d.cust_name = "D'Souza";
    d.line_codes = {code};
    ASSERT_TRUE(save_stock_entry(db(), cr_note_member(), d, 1).ok);
    // Claims note 1 without a screen, which leaves the data as a user does who opened the note and
    // went away.
    ASSERT_EQ(load_saved_entry(db(), cr_note_member(), 1, 1).result, OpenResult::opened);

    msg.expect("UN SAVED CREDIT NOTE  ITEMS RETREIVED.");
    auto f = open_form();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_batch), "N1");
    EXPECT_EQ(f->header().txt_bill_no->text(), "1");
    EXPECT_EQ(f->header().txt_vno->text(), "1");
    EXPECT_TRUE(f->editing_saved);
    EXPECT_FALSE(f->Command1->isEnabled()) << "Prev stays off while lines are on the screen";

    f->header().tex->setText(state.fin_yr_start.addDays(3).toString("dd/MM/yy"));
    f->Command2->click();
    EXPECT_EQ(f->last_saved_number, 1);
    EXPECT_EQ(db().scalar("select count(*) from inventory where cr_note_no = 1").toInt(), 1);
    // Compared in capitals, so the case of the stored name does not matter here, only its letters
    // and apostrophe.
    EXPECT_EQ(db().scalar("select cust_name from inventory where batch = 'N1'").toString().toUpper(),
              "D'SOUZA");
    // An empty cr_note_no reads as 0 through toInt(), so this holds whether the column is null or
    // 0.
    EXPECT_EQ(db().scalar("select cr_note_no from inventory where code = ?", {qlonglong(pending)}).toInt(), 0)
        << "the pending return stays pending";
    EXPECT_EQ(db().scalar("select modify from inventory where code = ?", {qlonglong(pending)}).toInt(), 1);
}

TEST_F(CrNoteForm, ASaveThatFindsALineNumberedMeanwhileShowsWhatIsStillTheUsers)
{
    // Added before the form opens, so the screen takes this line up as unsaved; OWN is then added
    // beside it and both stand in the grid when SAVE is pressed.
    const long returned = add(cr_note_member(), units_line(7, 2, 0, "BILL"));
    msg.expect("UN SAVED CREDIT NOTE  ITEMS RETREIVED.");
    auto f = open_form();
    add_line(*f, "OWN", "1");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 2);
    // A sale bill's SAVE of the same user numbers the first line meanwhile.
    db().run_sql("update inventory set cr_note_no = 7, modify = 0, unsaved = 0 where code = ?",
                 {qlonglong(returned)});
    f->header().tex->setText(state.fin_yr_start.addDays(3).toString("dd/MM/yy"));
    msg.expect("DATA CAN NOT BE UPDATED. TRY AGAIN.");
    f->Command2->click();
    // The refused save reads the lines again, so the one numbered elsewhere leaves the grid. The
    // save is all or nothing: the other line keeps its number 7, and OWN gets no number either.
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_batch), "OWN");
    EXPECT_EQ(db().scalar("select cr_note_no from inventory where code = ?", {qlonglong(returned)}).toInt(),
              7);
    EXPECT_EQ(db().scalar("select count(*) from inventory where cr_note_no = 1").toInt(), 0);
}

TEST_F(CrNoteForm, AnEarlierBatchFillsTheLineThroughTheRules)
{
    // A purchased batch: MRP 104.00 with VAT 4 % included, 10.50 a unit.
    StockLine bought = units_line(7, 2);
    bought.batch = "P7";
    bought.mrp = Money::whole(100);
    // The rate 10.50 and purchase rate 80 differ on purpose from the 10.0000 the MRP gives, so the
    // checks below tell whether the rates were copied from the batch or derived.
    bought.rate = Money::from_text("10.5");
    bought.p_rate = Money::whole(80);
    bought.incl = 1;
    bought.line_date = QDate(2025, 4, 2);
    ASSERT_TRUE(add_stock_line(db(), delivery_member(), entry_header(0), bought, 1, false).ok);
    // Gives the purchase its bill number and day and clears modify, so that it is no longer a
    // pending line. No condition is needed, as it is the only row in inventory.
    db().run_sql("update inventory set pur_bill_no = 'X1', pur_bill_dt = '2025-04-02', modify = 0");

    auto f = open_form();
    f->line_entry().txt_product->setFocus();
    type(f->line_entry().txt_product, "parac");
    enter(f->line_entry().txt_product);
    // With an earlier batch on file, Enter leads to the list of MRPs and not straight to the batch
    // field as for a product never taken in.
    ASSERT_TRUE(has_focus(f->line_entry().combo_mrp));
    ASSERT_EQ(f->line_entry().combo_mrp->count(), 1);
    EXPECT_EQ(f->line_entry().combo_mrp->itemText(0), "MRP: 100.00               MRP IN: 104.00");
    ASSERT_EQ(f->previous_purchases().g3->rowCount(), 1);
    EXPECT_EQ(cell(f->previous_purchases().g3, 0, 2), "X1");
    EXPECT_EQ(cell(f->previous_purchases().g3, 0, 10), "4");
    key(f->line_entry().combo_mrp, Qt::Key_Down);
    EXPECT_EQ(f->line_entry().txt_batch->text(), "P7");
    EXPECT_EQ(f->line_entry().tex_exp->displayText(), "02/26");
    // The VAT class differs from what the panel held: the MRP for tax is
    // derived again and the rates follow it.
    EXPECT_EQ(f->line_entry().txt_tax_rate->text(), "4.00");
    EXPECT_EQ(f->line_entry().txt_p_tax->text(), "4.00");
    EXPECT_EQ(f->line_entry().txt_mrp->text(), "100.0000");
    EXPECT_EQ(f->line_entry().txt_p_rate->text(), "10.0000");
    EXPECT_EQ(f->line_entry().txt_s_rate1->text(), "10.0000");

    // Another VAT class than the earlier batch's asks first; No writes nothing.
    f->line_entry().txt_p_qty->setText("1");
    f->line_entry().txt_tax_rate->setText("12.5");
    msg.expect("EARLIER TAX RATE AND PRESENT TAX RATE DIFFERS. PROCEED?", ans_no);
    f->cmd_add_Click();
    EXPECT_EQ(msg.shown().back().title, " TARVO INCOSISTENT DATA");
    EXPECT_TRUE(has_focus(f->line_entry().txt_tax_rate));
    EXPECT_EQ(f->item_grid().g1->rowCount(), 0);
    // Back at the earlier batch's 4 %, ADD goes through without the question, so no box is
    // scripted for it.
    f->line_entry().txt_tax_rate->setText("4");
    f->cmd_add_Click();
    EXPECT_EQ(f->item_grid().g1->rowCount(), 1) << f->line_entry().lbl_msg->text().toStdString();
}

TEST_F(CrNoteForm, OpeningReadsTheSwitchAndEscClosesNothing)
{
    db().run_sql("insert into users (userid, user1, password) values (2, 'clerk', 'x')");
    // The user and the option have to be set before the form opens. User 2 has no row in protect
    // yet, so Prev is off.
    state.cur_user_id = 2;
    state.opt_lock_ptax = 1;
    auto f = open_form();
    EXPECT_FALSE(f->Command1->isEnabled());  // no "Allow Credit Note Modification"
    EXPECT_FALSE(f->line_entry().txt_p_tax->isEnabled());
    EXPECT_EQ(f->line_entry().txt_p_tax->text(), "0");
    EXPECT_FALSE(f->line_entry().combo_inv_type->isEnabled());
    EXPECT_EQ(f->line_entry().combo_inv_type->currentText(), "1. TRP ON P.QTY");
    EXPECT_EQ(f->line_entry().combo_stock_type->currentText(), "1. SALABLE");
    EXPECT_FALSE(f->line_entry().Combo_man->isVisible());
    EXPECT_EQ(cell(f->class_summary().g4, sum_totals, scol_class), "Totals");
    // With no picker open, Esc has nothing to hide, and it must not close the screen instead.
    f->line_entry().txt_batch->setFocus();
    key(f->line_entry().txt_batch, Qt::Key_Escape);
    EXPECT_TRUE(f->isVisible());
    db().run_sql("insert into protect (mnu_name, user_id, permit) values ('all_modify_cr', 2, -1)");
    // A second form is opened because the permission is looked at on opening; the first form stays
    // open beside it and is not checked again.
    auto allowed = open_form();
    EXPECT_TRUE(allowed->Command1->isEnabled());
}

}  // namespace
}  // namespace tarvo::credit_note_opening
