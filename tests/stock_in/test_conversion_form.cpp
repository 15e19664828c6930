// The conversion screen driven offscreen with keys and clicks, read back from
// its grids and from the data file; message boxes answered from a script.
#include "conversion_fixture.h"
#include "screen_support.h"
#include "core/dates.h"
#include "main_window/forms/mdiform1.h"
#include "stock_in/conversion.h"
#include "stock_in/forms/conv_pur.h"
#include "stock_in/forms/stock_in_menus.h"
#include "support/focus.h"
#include "support/wait.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using tarvo::test::has_focus;

namespace tarvo::stock_in {
namespace {

using namespace tarvo::stock_in::test;

// Scripted as the second box in LinesTakenMeanwhileLeaveTheScreenAsItWas, after the yes/no
// question, once another connection has converted the lines still shown in this screen's grid.
const QString taken_elsewhere =
    "SOME OF THESE LINES WERE CONVERTED OR OPENED ON ANOTHER WORKSTATION. LIST THE NOTES AGAIN.";

// Starts each test with two delivery notes of supplier 201, both dated May 2025: a with three
// lines and b with one. The tests tell the notes apart by those line counts, so the 3, 4, 1 and 0
// checked in the grid all rest on them.
class ConversionForm : public ConversionTest {
protected:
    void SetUp() override
    {
        // GoogleTest calls the most derived SetUp alone, so the base one has to be called here,
        // and first, because the notes go into the data it prepares.
        ConversionTest::SetUp();
        // The form opens with this as its "from" date, shown as 01/04/25, which puts both May
        // notes inside the period without typing a date.
        state.fin_yr_start = QDate(2025, 4, 1);
        // The order 9, 7, 8 matters: the grid is expected to show CETIRIZINE, PARACETAMOL 500,
        // AMOXYCILLIN 250, and codes[1] is later the line that is left unconverted.
        a = add_note(201, "DN-1", QDate(2025, 5, 2), {9, 7, 8});
        b = add_note(201, "DN-2", QDate(2025, 5, 9), {8});
    }

    // The screen reads state while opening, so a test that changes the regime or the data must do
    // it before this call. The caller owns the form, which goes when the pointer leaves scope.
    std::unique_ptr<conv_pur> open_form()
    {
        return open_screen<conv_pur>(state);
    }
    // Supplier by keyboard, then Enter through the dates to "List Delivery Notes".
    void list_notes(conv_pur& f)
    {
        // The form opens with today as its "to" date; a fixed end keeps the listed period the same
        // whatever day the test runs.
        f.tex1->setText("31/05/25");
        f.combo_sup->setFocus();
        // No supplier is chosen at the start (index -1), so one Down lands on the first in the
        // list.
        key(f.combo_sup, Qt::Key_Down);
        ASSERT_EQ(f.combo_sup->currentText(), "ACME PHARMA");
        QWidget* at = f.combo_sup;
        // Walks combo_sup, tex, tex1, Command1: each Enter goes to the widget that has just
        // received the focus. The casts are needed because a braced list in a range-for must have
        // one element type.
        for (QWidget* next : {static_cast<QWidget*>(f.tex), static_cast<QWidget*>(f.tex1),
                              static_cast<QWidget*>(f.Command1)}) {
            key(at, Qt::Key_Return);
            ASSERT_TRUE(has_focus(next));
            at = next;
        }
        key(f.Command1, Qt::Key_Return);
        // Both notes fall in the period. A failed ASSERT returns from this helper but not from the
        // calling test, so the first failure reported is the one to read.
        ASSERT_EQ(f.List1->count(), 2);
    }
    // Ticks or unticks a note as a user does. Item views take mouse events on their viewport, and
    // visualItemRect gives its rectangle in viewport coordinates, so the two belong together. The
    // row must exist in the list.
    static void click_note(conv_pur& f, int row)
    {
        QTest::mouseClick(f.List1->viewport(), Qt::LeftButton, {},
                          f.List1->visualItemRect(f.List1->item(row)).center());
    }

    // Reads one grid column from top to bottom. Comparing the whole list also checks the number of
    // rows, since a missing or extra line changes its length.
    static QStringList column(QTableWidget* t, int c)
    {
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r) out << cell(t, r, c);
        return out;
    }
    // Joins the codes in the note's own order, to be compared with column(...).join(','); a line
    // out of place therefore fails as well as a missing one.
    static QString codes(const SavedNote& n)
    {
        QStringList out;
        for (long c : n.codes) out << QString::number(c);
        return out.join(',');
    }

    // Kept so that tests can compare the grid and the data file with the inventory codes and
    // voucher numbers the notes were given.
    SavedNote a, b;
};

// Opening fills the supplier list but chooses nobody, so the index is -1 while two names are
// there. The columns count from 0, so "V. No" at 36 is the last of the 37.
TEST_F(ConversionForm, OpensWithSuppliersDatesAndGrids)
{
    auto f = open_form();
    EXPECT_EQ(f->windowTitle(), "Convertion - D C To Purchase");
    ASSERT_EQ(f->combo_sup->count(), 2);
    EXPECT_EQ(f->combo_sup->itemText(1), "ZENITH DRUGS");
    EXPECT_EQ(f->combo_sup->currentIndex(), -1);
    EXPECT_EQ(f->tex->text(), "01/04/25");
    EXPECT_EQ(f->tex1->text(), fmt_short_date(QDate::currentDate()));
    ASSERT_EQ(f->g1->columnCount(), 37);
    const auto heading = [&](int c) { return f->g1->horizontalHeaderItem(c)->text(); };
    EXPECT_EQ(heading(9), "M.R.P.  For Tax");
    EXPECT_EQ(heading(27), "INV Code");
    EXPECT_EQ(heading(35), "Selected");
    EXPECT_EQ(heading(36), "V. No");
    for (int c : {12, 20, 21}) EXPECT_TRUE(f->g1->isColumnHidden(c)) << c;
    EXPECT_EQ(f->g4->horizontalHeaderItem(2)->text(), "Dis");
    EXPECT_EQ(column(f->g4, 0), (QStringList{"5%", "13.5%", "0%", "Other", "Totals"}));
}

// Suppliers 201 and 202 are the two the list would hold. The box comes up while the form is
// opening, so its answer must be scripted before open_form.
TEST_F(ConversionForm, WithoutSuppliersTheOpeningStops)
{
    db().run_sql("delete from ledger_acts where code in (201, 202)");
    msg.expect("NO LEDGER ACCOUNTS FOUND.");
    auto f = open_form();
    EXPECT_EQ(msg.shown().at(0).title, "TARVO : MISSING DATA INFORMATION");
    EXPECT_EQ(msg.shown().at(0).style, mb_ok + mb_critical);
    EXPECT_EQ(f->combo_sup->count(), 0);
}

TEST_F(ConversionForm, ListingRefusesWithoutSupplierOrDates)
{
    // Each row spoils one thing: no supplier, a 31 February, an empty end date. The last column is
    // the object name of the field that must get the focus, so the user lands on what has to be
    // corrected.
    const struct {
        bool supplier;
        const char* from;
        const char* to;
        const char* prompt;
        const char* title;
        const char* focus;
    } cases[] = {
        {false, "01/04/25", "31/05/25", "SELECT SUPPLIER", "TARVO : INVALID SELECTION", "combo_sup"},
        {true, "31/02/25", "31/05/25", "INVALID DATE.", "TARVO : INVALID DATA", "tex"},
        {true, "01/04/25", "", "INVALID DATE.", "TARVO : INVALID DATA", "tex1"},
    };
    // One form serves all the cases, so each refusal must also leave the screen ready for another
    // try.
    auto f = open_form();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prompt);
        f->combo_sup->setCurrentIndex(c.supplier ? 0 : -1);
        f->tex->setText(c.from);
        f->tex1->setText(c.to);
        msg.expect(c.prompt);
        f->Command1->click();
        EXPECT_EQ(msg.shown().back().title, c.title);
        EXPECT_EQ(msg.shown().back().style, mb_ok + mb_critical);
        QWidget* at = tarvo::test::focus_in(f.get());
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(at->objectName(), c.focus);
        EXPECT_EQ(f->List1->count(), 0);
        // A successful listing disables this button, so finding it enabled shows that the refusal
        // came before anything was listed.
        EXPECT_TRUE(f->Command1->isEnabled());
    }
}

// A line goes under the class row whose caption names its rate, as on the
// purchase and the delivery note: the notes' 5 % lines are "Other" under
// regime 0 (whose low row is "4%"), the low row "5%" under regime 1.
TEST_F(ConversionForm, LinesGoUnderTheRowThatNamesTheirRate)
{
    for (int regime : {0, 1}) {
        SCOPED_TRACE(regime);
        // The regime is set before the form opens, as the class captions are checked on a newly
        // opened screen each time.
        state.vat_scheme = regime;
        auto f = open_form();
        list_notes(*f);
        click_note(*f, 0);
        ASSERT_EQ(f->g1->rowCount(), 3);
        const QString all = cell(f->g4, sum_totals, scol_pur);
        // The total must be non-zero first; otherwise the comparisons below would hold with every
        // row at 0.00 and prove nothing about the row chosen.
        EXPECT_NE(all, "0.00");
        EXPECT_EQ(cell(f->g4, sum_low, scol_class), regime == 0 ? "4%" : "5%");
        EXPECT_EQ(cell(f->g4, sum_low, scol_pur), regime == 0 ? "0.00" : all);
        EXPECT_EQ(cell(f->g4, sum_other, scol_pur), regime == 0 ? all : "0.00");
    }
}

// Typing a supplier's name that holds a space chooses that supplier.
TEST_F(ConversionForm, TypingASupplierNameWithASpaceChoosesIt)
{
    // Two of the names share "MALABAR " and part only at the letter after the space, so a search
    // that dropped or restarted at the space would end on a wrong supplier.
    add_supplier(db(), 203, "MALABAR AGENCIES");
    add_supplier(db(), 204, "MALABAR DISTRIBUTORS");
    add_supplier(db(), 205, "DELTA DRUGS");
    auto f = open_form();
    f->combo_sup->setFocus();
    ASSERT_TRUE(has_focus(f->combo_sup));
    for (const QChar c : QString("MALABAR DISTRIBUTORS")) {
        // A space can open a combo box's drop-down list, after which the keys belong to that list.
        // The target is therefore looked up again for each character rather than once before the
        // loop.
        QWidget* popup = QApplication::activePopupWidget();
        QWidget* to = popup ? popup->focusWidget() : nullptr;
        if (to)
            QTest::keyClicks(to, QString(c));
        else
            tarvo::test::keys_to(f->combo_sup, QString(c));
    }
    // The name must end as the chosen text with no drop-down list left open, not merely as a
    // highlighted entry in it.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(f->combo_sup->currentText(), "MALABAR DISTRIBUTORS");
    EXPECT_TRUE(f->Command1->isEnabled());  // chosen as a click chooses
}

// Follows the grid through 3, 4, 1 and 0 lines as notes are ticked and unticked, with the item
// count and the totals kept in step.
TEST_F(ConversionForm, TickedNotesBringTheirLinesOnce)
{
    auto f = open_form();
    list_notes(*f);
    EXPECT_TRUE(has_focus(f->List1));
    // The list button stays off once notes are listed and comes back when another supplier is
    // chosen, as the end of this test checks.
    EXPECT_FALSE(f->Command1->isEnabled());
    EXPECT_EQ(f->List1->item(0)->text(), "DN-1 Date :02/05/25");

    click_note(*f, 0);
    EXPECT_EQ(column(f->g1, col_inv_code).join(','), codes(a));
    EXPECT_EQ(column(f->g1, col_product), (QStringList{"CETIRIZINE", "PARACETAMOL 500", "AMOXYCILLIN 250"}));
    EXPECT_EQ(column(f->g1, col_selected), (QStringList{"1", "1", "1"}));
    EXPECT_EQ(cell(f->g1, 2, col_note_vno), QString::number(a.vno));
    EXPECT_EQ(f->Label1->text(), "No of items : 3");
    const QString total = cell(f->g4, sum_totals, scol_total);
    EXPECT_NE(total, "0.00");

    // Calls the handler without a mouse click, so the tick does not change; the note's three lines
    // must not be added a second time.
    f->List1_Click();  // a second click on a note already in the grid
    EXPECT_EQ(f->g1->rowCount(), 3);
    EXPECT_EQ(f->Label1->text(), "No of items : 3");

    click_note(*f, 1);
    EXPECT_EQ(f->g1->rowCount(), 4);
    click_note(*f, 0);  // unticked: only the second note's line stays
    EXPECT_EQ(column(f->g1, col_inv_code).join(','), codes(b));
    EXPECT_EQ(f->Label1->text(), "No of items : 1");
    // With the last note unticked, the grid, the count and the summary must all return to nothing,
    // not just the grid.
    click_note(*f, 1);
    EXPECT_EQ(f->g1->rowCount(), 0);
    EXPECT_EQ(f->Label1->text(), "No of items : 0");
    EXPECT_EQ(cell(f->g4, sum_totals, scol_total), "0.00");

    // Another supplier starts again from an empty list and grid.
    click_note(*f, 0);
    f->combo_sup->setFocus();
    // A note was ticked again just before, so there are lines to clear; Down moves from the first
    // supplier to the second.
    key(f->combo_sup, Qt::Key_Down);
    EXPECT_EQ(f->List1->count(), 0);
    EXPECT_EQ(f->g1->rowCount(), 0);
    EXPECT_TRUE(f->Command1->isEnabled());
}

TEST_F(ConversionForm, SpaceAndDoubleClickToggleALine)
{
    auto f = open_form();
    list_notes(*f);
    click_note(*f, 0);
    // Taken before any line is switched off, to show later that the summary ignores the selection.
    const QString total = cell(f->g4, sum_totals, scol_total);

    key(f->List1, Qt::Key_F8);
    ASSERT_TRUE(has_focus(f->g1));
    ASSERT_EQ(f->g1->currentRow(), 0);
    // Packs the selected flag, the weight and the size of the product's font into one text, such
    // as "1 bold 10", so a flag changed without its look fails too.
    const auto shown = [&](int row) {
        const QFont font = f->g1->item(row, col_product)->font();
        return cell(f->g1, row, col_selected) + (font.bold() ? " bold " : " regular ") +
               QString::number(font.pointSize());
    };
    // Lines arrive selected, so the first Space switches the line off and the second restores both
    // flag and font.
    key(f->g1, Qt::Key_Space);
    EXPECT_EQ(shown(0), "0 regular 8");
    key(f->g1, Qt::Key_Space);
    EXPECT_EQ(shown(0), "1 bold 10");
    // A double-click as the mouse gives it: a click, then the second press.
    const QPoint third_line = f->g1->visualItemRect(f->g1->item(2, 0)).center();
    QTest::mouseClick(f->g1->viewport(), Qt::LeftButton, {}, third_line);
    QTest::mouseDClick(f->g1->viewport(), Qt::LeftButton, {}, third_line);
    EXPECT_EQ(shown(2), "0 regular 8");
    // The toggling must not leave several rows selected: the double-clicked line, row 2, is the
    // single selected and current one.
    EXPECT_EQ(f->g1->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(f->g1->currentRow(), 2);
    // The summary counts every line, chosen or not.
    EXPECT_EQ(cell(f->g4, sum_totals, scol_total), total);
    EXPECT_EQ(f->Label1->text(), "No of items : 3");

    key(f->g1, Qt::Key_Return);  // the grid keeps Enter to itself
    EXPECT_TRUE(has_focus(f->g1));
    key(f->g1, Qt::Key_F8);
    EXPECT_TRUE(has_focus(f->List1));
}

// Takes one conversion through its checks in order (bill number, bill date, the question) and then
// reads the result from the data file and the emptied screen.
TEST_F(ConversionForm, SaveChecksAsksThenConvertsAndEmpties)
{
    auto f = open_form();
    list_notes(*f);
    click_note(*f, 0);
    click_note(*f, 1);
    f->g1->setFocus();
    f->g1->setCurrentCell(1, 0);
    key(f->g1, Qt::Key_Space);  // the note's second line stays a note line
    // The counter holds the number the next purchase will take: a No must leave it at n, while a
    // Yes stores the lines under n and moves it to n + 1.
    const long long n = counter();

    msg.expect("INVALID BILL NO");
    // Blanks alone count as no bill number.
    f->txt_bill_no->setText("  ");
    f->Command2->click();
    EXPECT_TRUE(has_focus(f->txt_bill_no));
    // The apostrophe must reach the data file unchanged; the query below looks the lines up by
    // this very number.
    f->txt_bill_no->setText("O'NEIL-1");
    f->tex3->clear();
    msg.expect("INVALID DATE");
    f->Command2->click();
    EXPECT_TRUE(has_focus(f->tex3));
    for (const ShownBox& box : msg.shown()) {
        EXPECT_EQ(box.title, "TARVO");
        EXPECT_EQ(box.style, mb_ok + mb_critical);
    }
    f->tex3->setText("20/05/25");
    msg.expect("Do you want to SAVE this as PURCHASE?", ans_no);
    f->Command2->click();
    // The second button, No, is the default, so an unthinking Enter does not save.
    EXPECT_EQ(msg.shown().back().style, mb_yes_no + mb_default2);
    EXPECT_EQ(counter(), n);
    EXPECT_EQ(f->g1->rowCount(), 4);

    msg.expect("Do you want to SAVE this as PURCHASE?", ans_yes);
    f->Command2->click();
    EXPECT_EQ(counter(), n + 1);
    // Three of the four lines are expected, in code order: a's first and third and b's single one.
    // The line switched off with Space is left out.
    EXPECT_EQ(db().scalar("select string_agg(code::text, ',' order by code) from inventory "
                          "where op = 3 and pur_bill_no = ? and vno = ? and pur_bill_dt = '2025-05-20'",
                          {"O'NEIL-1", n})
                  .toString(),
              QString("%1,%2,%3").arg(a.codes[0]).arg(a.codes[2]).arg(b.codes[0]));
    // The unselected line still carries the delivery note's voucher number, so it remains
    // available on that note.
    EXPECT_EQ(line(a.codes[1])["vno"].toLongLong(), a.vno);

    // After saving, supplier, list and grid are emptied and the focus returns to the supplier, but
    // the bill number and date keep their texts.
    EXPECT_EQ(f->combo_sup->currentIndex(), -1);
    EXPECT_EQ(f->List1->count(), 0);
    EXPECT_EQ(f->g1->rowCount(), 0);
    EXPECT_EQ(f->Label1->text(), "No of items : 0");
    EXPECT_TRUE(f->Command1->isEnabled());
    EXPECT_EQ(f->txt_bill_no->text(), "O'NEIL-1");
    EXPECT_EQ(f->tex3->text(), "20/05/25");
    EXPECT_TRUE(has_focus(f->combo_sup));
}

TEST_F(ConversionForm, LinesTakenMeanwhileLeaveTheScreenAsItWas)
{
    auto f = open_form();
    list_notes(*f);
    click_note(*f, 0);
    // A second connection to the same data file plays the other workstation. It converts note a
    // after this screen has loaded its lines, so the grid here is out of date when Save is
    // pressed.
    Db other = file.open_another();
    ItemGrid theirs;
    for (const GridRow& r : delivery_note_rows(other, a.vno)) theirs.append(r);
    // The other side's conversion has to succeed, or the refusal expected below would have no
    // cause.
    ASSERT_EQ(save_conversion(other, chosen_lines(theirs), "THEIRS", QDate(2025, 5, 20)).result,
              ConversionResult::converted);

    f->txt_bill_no->setText("MINE");
    f->tex3->setText("20/05/25");
    msg.expect("Do you want to SAVE this as PURCHASE?", ans_yes);
    msg.expect(taken_elsewhere);
    f->Command2->click();
    EXPECT_EQ(msg.shown().back().title, "TARVO");
    // The refusal must keep the user's work on screen and write nothing: no line, not even one of
    // several, may carry the bill number MINE.
    EXPECT_EQ(f->g1->rowCount(), 3);
    EXPECT_EQ(f->List1->count(), 2);
    EXPECT_EQ(f->combo_sup->currentText(), "ACME PHARMA");
    EXPECT_EQ(db().scalar("select count(*) from inventory where pur_bill_no = 'MINE'").toInt(), 0);
}

TEST_F(ConversionForm, TheMenuOpensOneScreenAndEscClosesIt)
{
    msg.set_lenient(true);  // whatever the main window's own start says
    state.app_path = QDir::tempPath();
    MDIForm1 main(state);
    register_stock_in_menus(main, state);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main, tarvo::test::state_wait_ms));
    // Running the command twice must bring back the open screen rather than add a second, so one
    // sub-window is counted.
    ASSERT_TRUE(main.run_menu("mnu_con_DC"));
    ASSERT_TRUE(main.run_menu("mnu_con_DC"));
    QApplication::processEvents();
    ASSERT_EQ(main.mdi()->subWindowList().size(), 1);
    QMdiSubWindow* sub = main.mdi()->subWindowList().at(0);
    EXPECT_EQ(sub->widget()->objectName(), "conv_pur");
    EXPECT_EQ(sub->pos(), QPoint(0, 0));

    auto* form = qobject_cast<conv_pur*>(sub->widget());
    form->combo_sup->setFocus();
    // Esc is sent to the supplier box, not to the window, to show that the key closes the screen
    // from inside a field.
    QTest::keyClick(form->combo_sup, Qt::Key_Escape);
    EXPECT_TRUE(tarvo::test::sub_windows_are(main.mdi(), 0));
}

}  // namespace
}  // namespace tarvo::stock_in
