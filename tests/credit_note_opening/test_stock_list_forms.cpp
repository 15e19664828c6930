// The listing screens offscreen, by keys only: from the main window's menu
// to the preview request, and the unaccounted purchase bills on screen.
#include "main_window/forms/mdiform1.h"
#include "report/document.h"
#include "report/report_test_support.h"
#include "credit_note_opening/forms/returns_menus.h"
#include "credit_note_opening/forms/stock_list_forms.h"
#include "support/test_db.h"
#include "support/wait.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace tarvo::credit_note_opening {
namespace {

// Checks the listing screens from the outside: a test seeds inventory rows, opens a form through
// the main window or directly, works its boxes and buttons, and looks at the message boxes and
// preview requests that result. The constructor lays down the year, one medicine and one supplier
// that the rows lean on, and stock_row adds the lines. Rows that fill a party box or the
// unaccounted grid must be in place before the form is made, while the rows of a report are read
// when its show button is pressed. Previews are caught in previews_.
class StockListForms : public tarvo::test::DataFileTest {
protected:
    StockListForms()
    {
        // The report templates are looked up below app_path, so it has to point at the source tree
        // for a preview to open.
        state.app_path = tarvo::test::source_dir();
        // The purchase list measures its dates against this year: 31/03/10 passes and 01/04/10 is
        // refused.
        state.fin_yr_start = QDate(2009, 4, 1);
        state.fin_yr_end = QDate(2010, 3, 31);
        // Medicine 7 is the one stock_row writes on each line, and account 301 is the supplier of
        // the purchase rows below.
        db().run_sql("insert into medicines (mcode, mname, packing) values (7, 'PARACETAMOL 500', 10)");
        db().run_sql("insert into ledger_acts (code, name, type) values (301, 'ALPHA PHARMA', 23)");
    }

    // op decides which list a row belongs to: 2 is a credit note and 3 a purchase here. The date d
    // is bound twice, as input date and as bill date, so the order of the values must follow the
    // two places it has in the column list.
    void stock_row(long code, int op, const QDate& d, long supcode, long vno, const QString& cust, long cr_no)
    {
        db().run_sql(
            "insert into inventory (code, op, vdate, supcode, vno, cust_name, cr_note_no, pur_bill_no, "
            "pur_bill_dt, mcode, p_sqty, row_amt) values (?, ?, ?, ?, ?, ?, ?, 'P1', ?, 7, 1, 10)",
            {qlonglong(code), op, d, qlonglong(supcode), qlonglong(vno), cust, qlonglong(cr_no), d});
    }

    // Home puts the cursor at the start, so the digits fill the box from its first place. They
    // come without slashes: "310310" is read as 31/03/10.
    static void type_date(QLineEdit* box, const QString& digits)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        QTest::keyClicks(box, digits);
    }

    tarvo::test::PrintToFiles printers_;
    tarvo::test::CatchPreviews previews_;
};

TEST_F(StockListForms, CreditNoteListFromItsMenuToThePreview)
{
    // One row on either side of each end of the year. The rows of 31/03/09 and 01/04/10 fall
    // outside the range typed below, which leaves two records.
    stock_row(1, 2, QDate(2009, 3, 31), 99, 0, "D'COSTA", 1);
    stock_row(2, 2, QDate(2009, 4, 1), 99, 0, "D'COSTA", 2);
    stock_row(3, 2, QDate(2010, 3, 31), 99, 0, "MENON", 3);
    stock_row(4, 2, QDate(2010, 4, 1), 99, 0, "MENON", 4);
    msg.set_lenient(true);  // whatever the main window's own start says
    MDIForm1 main(state);
    register_returns_menus(main, state);
    main.show();
    ASSERT_TRUE(main.run_menu("mnu_CR_note_list"));
    QApplication::processEvents();
    // The main window may have shown boxes of its own before this one, so the wait message is
    // searched for and not taken by position.
    const auto wait = std::find_if(msg.shown().begin(), msg.shown().end(), [](const ShownBox& b) {
        return b.prompt == "Please Wait For Customer Names To Be Filled.";
    });
    // Must stop the test when nothing was found, since the next line reads through the iterator.
    ASSERT_NE(wait, msg.shown().end());
    EXPECT_EQ(wait->title, "TARVO : Request");

    auto* form = tarvo::test::active_form<PartyListForm>(main.mdi());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), "Credit Note Listing");
    EXPECT_EQ(form->tex1->text(), "01/04/09");
    // Four notes but two customers: each name is listed once, and with ALL that makes three
    // entries.
    ASSERT_EQ(form->combo_sup->count(), 3);
    EXPECT_EQ(form->combo_sup->currentText(), "ALL");

    type_date(form->tex1, "010409");
    type_date(form->tex2, "310310");
    form->Cmd_show->setFocus();
    // Space on the focused button presses it, which keeps the whole path on the keyboard.
    QTest::keyClick(form->Cmd_show, Qt::Key_Space);
    ASSERT_EQ(previews_.requests().size(), 1u);
    const PreviewRequest& p = previews_.requests()[0];
    // The format and display choices were left as the form opens them, which gives the detailed
    // template and not the summary. ALL customers keeps the group tree.
    EXPECT_TRUE(p.document->template_path.endsWith("stk_rpts/cr_note_det.rpt"));
    EXPECT_EQ(p.zoom, 114);
    EXPECT_TRUE(p.options.has_group_tree);
    const QString text = p.document->plain_text();
    EXPECT_TRUE(text.contains("Detailed List Of Credit Notes Of All Customers From 01/04/09 To 31/03/10"));
    EXPECT_TRUE(text.contains("D'COSTA"));
    EXPECT_TRUE(text.contains("MENON"));
    EXPECT_EQ(form->last_result().records, 2);

    // Escape in a date box closes the screen, so everything read from the form has to come before
    // this line.
    QTest::keyClick(form->tex1, Qt::Key_Escape);
    // The desk must be empty here, or front() below could be the listing and not the purchase
    // bills.
    EXPECT_TRUE(tarvo::test::sub_windows_are(main.mdi(), 0));

    // The unaccounted purchase bills open by the form's name.
    main.open_form("pur_unacc");
    QApplication::processEvents();
    ASSERT_EQ(main.mdi()->subWindowList().size(), 1);
    const QWidget* unacc = main.mdi()->subWindowList().front()->widget();
    EXPECT_EQ(unacc->objectName(), "pur_unacc");
    EXPECT_FALSE(unacc->windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(StockListForms, EachMenuShowsItsListOnce)
{
    msg.set_lenient(true);  // the main window's own start and the credit-note list's wait
    MDIForm1 main(state);
    register_returns_menus(main, state);
    main.show();
    // The captions are compared letter by letter; the two spaces in "Debit Note  Listing" belong
    // to it.
    const std::pair<QString, QString> menus[] = {{"mnu_pur_lst", "Purchase List"},
                                                 {"mnu_ref_dc_lst", "Delivery Notes - List"},
                                                 {"mnu_CR_note_list", "Credit Note Listing"},
                                                 {"mnu_inv_ref_DB_list", "Debit Note  Listing"}};
    for (const auto& [menu, caption] : menus) {
        ASSERT_TRUE(main.run_menu(menu)) << menu.toStdString();
        // The second run must bring the open screen forward and not make another. Eight runs
        // therefore leave the four windows counted at the end.
        ASSERT_TRUE(main.run_menu(menu)) << menu.toStdString();
        // activeSubWindow() is null while no window is active, so the condition tests it before
        // asking for the title.
        EXPECT_TRUE(tarvo::test::comes(
            [&] { return main.mdi()->activeSubWindow() && main.mdi()->activeSubWindow()->widget()->windowTitle() == caption; },
            "the screen \"" + caption.toStdString() + "\" at the desk's front",
            [&] { return tarvo::test::active_sub_window_now(main.mdi()); }));
    }
    EXPECT_EQ(main.mdi()->subWindowList().size(), 4);
}

TEST_F(StockListForms, WithoutACreditNoteAllStaysUnchosenAndShowIsRefused)
{
    // The box appears while the form is being constructed, so it has to be expected before that.
    msg.expect("Please Wait For Customer Names To Be Filled.");
    PartyListForm form(state, PartyListKind::credit_notes);
    ASSERT_EQ(form.combo_sup->count(), 1);
    // ALL is in the list even with no customer, but it is not selected, and that is what makes the
    // show button refuse.
    EXPECT_EQ(form.combo_sup->currentIndex(), -1);
    msg.expect("INVALID SELECTION.");
    form.Cmd_show_Click();
    EXPECT_EQ(msg.shown().back().title, "TARVO : INVALID DATA");
    EXPECT_TRUE(previews_.requests().empty());
    tarvo::test::expect_boxes_done(msg);
}

TEST_F(StockListForms, PurchaseListRefusesADateBeyondTheYear)
{
    pur_lst form(state);
    form.tex1->setText("01/04/09");
    // One day past the year's end, the nearest date that must be refused.
    form.tex2->setText("01/04/10");
    msg.expect("INVALID DATE. DATE SHOULD BE WITHIN THIS FINANCIAL YEAR.");
    form.Command3_Click();
    EXPECT_TRUE(previews_.requests().empty());
    tarvo::test::expect_boxes_done(msg);

    // The screen layout opens the same template as the draft preview, at 114.
    stock_row(1, 3, QDate(2010, 3, 31), 301, 0, "-", 0);
    // Both rows are added after the form was made and after a refusal. The first, on the year's
    // last day, is printed and this one is not, hence one record.
    stock_row(2, 3, QDate(2010, 4, 1), 301, 0, "-", 0);
    form.tex2->setText("31/03/10");
    form.Optscr->setChecked(true);
    form.opt3->setChecked(true);  // the format does not change the report
    form.Command3_Click();
    ASSERT_EQ(previews_.requests().size(), 1u);
    const PreviewRequest& p = previews_.requests()[0];
    EXPECT_TRUE(p.document->template_path.endsWith("stk_rpts/all_prod_pur.rpt"));
    EXPECT_EQ(p.zoom, 114);
    EXPECT_TRUE(p.options.has_group_tree);
    EXPECT_TRUE(p.document->plain_text().contains(
        "Supplierwise Purchase Entries With Input Date Between 01/04/09 And 31/03/10."));
    EXPECT_EQ(form.last_result().records, 1);
}

TEST_F(StockListForms, UnaccountedBillsShowOneRowPerVoucher)
{
    // Five lines with the same supplier, voucher 40, date and bill P1 make up one bill, so the
    // grid has one row.
    for (long code = 1; code <= 5; ++code) stock_row(code, 3, QDate(2009, 5, 1), 301, 40, "-", 0);
    pur_unacc form(state);
    ASSERT_EQ(form.g1->rowCount(), 1);
    EXPECT_EQ(form.g1->item(0, 0)->text(), "ALPHA PHARMA");
    // Column 2 shows the input date as day, month and two-digit year.
    EXPECT_EQ(form.g1->item(0, 2)->text(), "01/05/09");
    EXPECT_EQ(form.g1->columnCount(), 10);
}

}  // namespace
}  // namespace tarvo::credit_note_opening
