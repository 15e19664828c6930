// The stock report screens offscreen, from the main window's menus, by keys.
#include "core/dates.h"
#include "main_window/forms/mdiform1.h"
#include "stock_fixture.h"
#include "stock_reports/forms/stock_report_menus.h"
#include "stock_reports/forms/sales.h"
#include "stock_reports/forms/stock_screens.h"
#include "support/focus.h"
#include "support/wait.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using tarvo::test::key_in;

namespace tarvo::stock_reports {
namespace {

// The fixture adds only a typing helper; the menus, message boxes, previews and database the tests
// use come from its base. googletest builds a new fixture object for each TEST_F, and the tests
// count previews from zero on that footing.
class StockScreens : public test::StockMenusTest {
protected:
    // Home without Shift moves the cursor to the start and selects nothing, so the text goes in
    // from the first position and the old content is not cleared here. Dates are given as bare
    // digits, "010325" for 01/03/25; the slashes are left to the box.
    static void type_into(QLineEdit* box, const QString& text)
    {
        // Focus is taken for real, not just keys sent, because the as-on-date test reads the focus
        // colour straight after typing.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        QTest::keyClicks(box, text);
    }
};

TEST_F(StockScreens, EachMenuOpensItsScreenOnce)
{
    struct Case {
        const char* menu;
        const char* form;
        const char* caption;
    };
    // Eight openings of seven screens: the last row repeats the first, so a menu chosen again must
    // bring back the screen already open. A second copy would make the window count below 8
    // instead of 7.
    const Case cases[] = {
        {"mnu_shlf_stk", "stk_cur", "Current Shelf Stock"},
        {"mnu_stk_as_on", "stk_as_on", "Shelf Stock As On Given Data"},
        {"mnu_exp_stk", "stk_non_sal", "Expired Stock"},
        {"mnu_stk_bnk", "stk_bnk", "Stock Statement For Bank"},
        {"mnu_op_stk", "op_stk_rpt", "Opening Stock Report"},
        {"mnu_short_sup", "shrt_sup", "Short Supplied Products"},
        {"mnu_profit", "profits", "Profit Analysis"},
        {"mnu_shlf_stk", "stk_cur", "Current Shelf Stock"},
    };
    for (const Case& k : cases) {
        auto* form = open<QWidget>(k.menu);
        // Stops the test here, since the next lines would go through a null pointer.
        ASSERT_TRUE(form) << k.menu;
        EXPECT_EQ(form->objectName(), k.form);
        EXPECT_EQ(form->windowTitle(), k.caption);
    }
    EXPECT_EQ(main_.mdi()->subWindowList().size(), 7);
}

// Enter moves on, a date before the year is told and kept, Esc closes.
TEST_F(StockScreens, AsOnDateByKeys)
{
    auto* form = open<stk_as_on>("mnu_stk_as_on");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->tex1->text(), fmt_short_date(QDate::currentDate()));
    // 1 March 2025 lies before the financial year, which starts on 01/04/25 as the other screens'
    // From dates show.
    type_into(form->tex1, "010325");
    EXPECT_EQ(form->tex1->palette().color(QPalette::Base), masters::focus_colour);
    QTest::keyClick(form->tex1, Qt::Key_Return);
    ASSERT_FALSE(msg.shown().empty());
    EXPECT_EQ(msg.last_prompt(), "INVALID DATE.");
    EXPECT_TRUE(tarvo::test::has_focus(form->tex1));
    // The count of boxes so far is kept, so the later steps can show that no new one came up.
    const size_t boxes = msg.shown().size();
    type_into(form->tex1, "010426");  // after the year: kept without a word
    QTest::keyClick(form->tex1, Qt::Key_Return);
    EXPECT_TRUE(tarvo::test::has_focus(form->tex1));
    EXPECT_EQ(msg.shown().size(), boxes);
    // 3 March 2026 is inside the year, so this time Enter lets the focus go and the box returns to
    // its plain colour, again without a message.
    type_into(form->tex1, "030326");
    QTest::keyClick(form->tex1, Qt::Key_Return);
    EXPECT_FALSE(form->tex1->hasFocus());
    EXPECT_EQ(form->tex1->palette().color(QPalette::Base), masters::plain_colour);
    EXPECT_EQ(msg.shown().size(), boxes);

    // Alt+S shows the report of the day typed.
    form->Command1->click();
    ASSERT_EQ(previews_.requests().size(), 1u);
    EXPECT_TRUE(form->last_result().ok);
    EXPECT_TRUE(form->last_result().template_path.endsWith("astk_alp_PPB.rpt"));

    // A QPointer turns null by itself when its widget is destroyed, so it can be tested after the
    // close where a plain pointer would dangle.
    QPointer<QWidget> alive = form;
    key_in(form, Qt::Key_Escape);
    // The end of the widget is waited for, because Qt may put off deleting a closed window until
    // the event loop runs.
    EXPECT_TRUE(tarvo::test::comes([&] { return alive.isNull(); }, "the screen closed by Esc",
                                   [] { return std::string("it still stands"); }));
}

// "Advanced" opens the criteria; a value threshold without a basis ticks
// Landed Cost on the screen as in the report.
TEST_F(StockScreens, CurrentStockAdvancedCriteria)
{
    auto* form = open<stk_cur>("mnu_shlf_stk");
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->Frame4->isEnabled());
    form->Command2->click();
    EXPECT_TRUE(form->Frame4->isEnabled());
    EXPECT_TRUE(form->Frame4->isVisible());
    EXPECT_EQ(form->List1->currentRow(), 0);
    // Turning the criteria on selects quantity first, so the value threshold has to be chosen by
    // its own click.
    form->stk_cri->click();
    EXPECT_TRUE(form->Optqty->isChecked());
    form->Optval->click();
    form->Text1->setText("5");
    form->Command1->click();
    EXPECT_TRUE(form->chk_val->isChecked());
    EXPECT_TRUE(form->chk_lcost->isChecked());
    ASSERT_TRUE(form->last_result().ok) << form->last_result().error.toStdString();

    // A negative threshold is refused. The expected box is announced before the click, because it
    // comes up while the click is being handled.
    form->Text1->setText("-1");
    msg.set_lenient(false);
    msg.expect("INVALID DATA");
    form->Command1->click();
    EXPECT_EQ(msg.shown().back().title, "TARVO : INVALID DATA");
    EXPECT_TRUE(tarvo::test::has_focus(form->Text1));
    // Still the one preview of the first SHOW: the refused one asked for none.
    EXPECT_EQ(previews_.requests().size(), 1u);

    // The button works as a toggle: the first click fills in the start of the year, the second
    // empties the date, leaving only its two slashes.
    form->In_pur->click();
    EXPECT_EQ(form->tex1->text(), "01/04/25");
    form->In_pur->click();
    EXPECT_EQ(form->tex1->text(), "//");
}

// The expired stock swallows the apostrophe, "*" and "#".
TEST_F(StockScreens, ExpiredStockSwallowsMarks)
{
    auto* form = open<stk_non_sal>("mnu_exp_stk");
    ASSERT_TRUE(form);
    form->opt3->setFocus();
    for (const char* mark : {"'", "*", "#"}) {
        // The event is made by hand and given straight to the filter, because its return value,
        // true for a swallowed key, is what is tested. The character serves as key code too, as
        // Qt's codes for these marks equal their ASCII values, 0x27 for the apostrophe.
        QKeyEvent press(QEvent::KeyPress, mark[0], Qt::NoModifier, mark);
        // The call goes through QObject, where eventFilter is public; being virtual, it still
        // reaches the form's own filter.
        EXPECT_TRUE(static_cast<QObject*>(form)->eventFilter(form->opt3, &press)) << mark;
    }
    // Four digits here, not the six the other screens' dates take.
    type_into(form->tex1, "0326");
    QTest::keyClick(form->tex1, Qt::Key_Return);
    form->Command3->click();
    ASSERT_TRUE(form->last_result().ok) << form->last_result().error.toStdString();
    EXPECT_TRUE(form->last_result().template_path.endsWith("xp_rpt/cstk_alp_ppb.rpt"));
}

// The opening stock's To date is told when it is not a date; its From has
// no check of its own, and SHOW tells it.
TEST_F(StockScreens, OpeningStockDates)
{
    auto* form = open<op_stk_rpt>("mnu_op_stk");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->tex1->text(), "01/04/25");
    msg.set_lenient(false);
    msg.expect("INVALID DATE");
    form->tex2->clear();
    form->tex2->setFocus();
    QTest::keyClick(form->tex2, Qt::Key_Return);
    EXPECT_EQ(msg.shown().back().title, "INVALID DATA");
    EXPECT_TRUE(tarvo::test::has_focus(form->tex2));
    type_into(form->tex2, "050326");
    // From is emptied only once To holds a good date, so the box at SHOW can only be about From,
    // and the focus must land there.
    form->tex1->clear();
    msg.expect("INVALID DATE");
    form->Command1->click();
    // The titles differ: the field's own check said "INVALID DATA", while SHOW puts "TARVO : " in
    // front, which tells the two checks apart.
    EXPECT_EQ(msg.shown().back().title, "TARVO : INVALID DATA");
    EXPECT_TRUE(tarvo::test::has_focus(form->tex1));
    EXPECT_TRUE(previews_.requests().empty());
    tarvo::test::expect_boxes_done(msg);
}

// The profit analysis tests its dates at SHOW and swallows the marks.
TEST_F(StockScreens, ProfitDatesAtShow)
{
    auto* form = open<profits>("mnu_profit");
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->opt2->isChecked());
    for (const char* mark : {"'", "*", "#"}) {
        QKeyEvent press(QEvent::KeyPress, mark[0], Qt::NoModifier, mark);
        EXPECT_TRUE(static_cast<QObject*>(form)->eventFilter(form->tex1, &press)) << mark;
    }
    // 31 March 2025 is one day before the year begins, so it is a real date that fails only the
    // range test.
    type_into(form->tex1, "310325");
    QTest::keyClick(form->tex1, Qt::Key_Return);  // no check of its own
    EXPECT_FALSE(form->tex1->hasFocus());
    msg.set_lenient(false);
    msg.expect("INVALID DATE. DATE SHOULD BE WITHIN THIS FINANCIAL YEAR.");
    form->Command3->click();
    EXPECT_EQ(msg.shown().back().title, "TARVO : INVALID DATA");
    EXPECT_TRUE(tarvo::test::has_focus(form->tex1));
    EXPECT_TRUE(previews_.requests().empty());
    type_into(form->tex1, "010326");
    type_into(form->tex2, "060326");
    form->Command3->click();
    // Exactly one preview: the refused SHOW left none behind.
    ASSERT_EQ(previews_.requests().size(), 1u);
    EXPECT_TRUE(form->last_result().template_path.endsWith("sal_rpts/PROFIT_BILLWISE.rpt"));
    tarvo::test::expect_boxes_done(msg);
}

// The product-wise sales screen, which no menu opens: a product's formats
// ask for a product, the summary takes every product.
TEST_F(StockScreens, ProductSalesScreen)
{
    // Built directly on the stack, so it is destroyed when the test body ends, before the fixture
    // whose state it was given.
    prod_sal form(state);
    form.show();
    EXPECT_EQ(form.Combo_sal->currentText(), "ALL");
    EXPECT_TRUE(form.Optscr->isChecked());
    EXPECT_FALSE(form.Combo_prod->isEnabled());
    form.Opt_det->click();
    EXPECT_TRUE(form.Combo_prod->isEnabled());
    msg.set_lenient(false);
    msg.expect("INVALID PRODUCT");
    form.Command1->click();
    EXPECT_EQ(msg.shown().back().title, "TARVO : INVALID SELECTION");
    // focusWidget names the form's focus child even when its window is not the active one, which
    // suits a form standing outside the main window.
    EXPECT_EQ(form.focusWidget(), form.Combo_prod);
    form.Opt_sum->click();
    EXPECT_FALSE(form.Combo_prod->isEnabled());
    form.tex1->setText("01/03/26");
    form.tex2->setText("06/03/26");
    form.Command1->click();
    ASSERT_TRUE(form.last_result().ok) << form.last_result().error.toStdString();
    EXPECT_TRUE(form.last_result().template_path.endsWith("sal_rpts/prod_sal_sum_s.rpt"));
    EXPECT_EQ(previews_.requests().back().zoom, 100);
    tarvo::test::expect_boxes_done(msg);
}

// The sales screen: its product lists search as the user types (Batch
// from three letters, Product from four, "%" a letter like any other), a
// grouping's list must be chosen, and "Reset Menu" takes the counter sales away.
TEST_F(StockScreens, SalesByKeys)
{
    // Two names begin with "10" on purpose. Were "%" a wildcard, the search for "10% " would also
    // match "100 ML WATER", so a single hit shows it is taken literally.
    db().run_sql("insert into medicines (mcode, mname, packing) values "
                 "(7, 'PARACETAMOL 500', 10), (8, '10% DEXTROSE', 1), (9, '100 ML WATER', 1)");
    auto* form = open<sales>("mnu_act_sal");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Combo_sal->count(), 3);
    EXPECT_TRUE(form->Opt_day->isChecked());
    EXPECT_TRUE(form->Optscr->isChecked());

    // Batch has no summary: that choice disappears and the detailed one is selected in its place.
    form->Opt_bat->click();
    EXPECT_FALSE(form->Opt_sum->isVisible());
    EXPECT_TRUE(form->Opt_det->isChecked());
    EXPECT_TRUE(form->Combo_prod->isVisible());
    EXPECT_FALSE(form->Combo_man->isVisible());
    form->Combo_prod->setFocus();
    QTest::keyClicks(form->Combo_prod, "PAR");
    EXPECT_EQ(form->Combo_prod->count(), 1);
    EXPECT_EQ(form->Combo_prod->itemText(0), "PARACETAMOL 500 > 10");
    EXPECT_EQ(form->list_refilled, -1);
    // Refilling the list must leave the typed letters alone, or the next key would continue from
    // another text.
    EXPECT_EQ(form->Combo_prod->currentText(), "PAR");
    EXPECT_TRUE(form->Combo_prod->view()->isVisible());  // the list dropped down
    form->Combo_prod->hidePopup();
    form->Combo_prod->setCurrentIndex(0);
    QTest::keyClick(form->Combo_prod, Qt::Key_Return);
    EXPECT_FALSE(form->Combo_prod->hasFocus());  // Enter moves on

    form->Opt_prod->click();
    EXPECT_TRUE(form->Opt_sum->isVisible());
    EXPECT_EQ(form->Opt_det->text(), "Detailed, Billwise");
    form->Combo_prod_1->setFocus();
    QTest::keyClicks(form->Combo_prod_1, "10%");
    EXPECT_EQ(form->Combo_prod_1->count(), 0);  // three letters: no search yet
    // The space is the fourth character, so it sets off the search: "10% " finds one product where
    // "10%" found none.
    QTest::keyClicks(form->Combo_prod_1, " ");
    ASSERT_EQ(form->Combo_prod_1->count(), 1);
    EXPECT_EQ(form->Combo_prod_1->itemText(0), "10% DEXTROSE > 1");
    form->Combo_prod_1->hidePopup();

    // No manufacturer is picked after the switch, so SHOW must stop with a box and ask for no
    // preview.
    form->Opt_man->click();
    msg.set_lenient(false);
    msg.expect("INVALID MANUFACTURER");
    form->Command1->click();
    EXPECT_EQ(msg.shown().back().title, "TARVO : INVALID SELECTION");
    EXPECT_TRUE(previews_.requests().empty());
    tarvo::test::expect_boxes_done(msg);

    state.menu_reset = -1;
    form->Form_Activate();
    // The second activation checks that the entry is taken away once only: the list goes from 3 to
    // 2 and must not drop to 1.
    form->Form_Activate();
    EXPECT_EQ(form->Combo_sal->count(), 2);
    EXPECT_EQ(form->Combo_sal->findText("Counter Sales"), -1);

    QPointer<QWidget> alive = form;
    form->tex1->setFocus();
    // Esc is pressed inside a date box, not on the form, so the key has to close the screen from
    // within a field as well.
    QTest::keyClick(form->tex1, Qt::Key_Escape);
    EXPECT_TRUE(tarvo::test::comes([&] { return alive.isNull(); }, "the screen closed by Esc",
                                   [] { return std::string("it still stands"); }));
}

}  // namespace
}  // namespace tarvo::stock_reports
