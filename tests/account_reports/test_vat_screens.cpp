// The VAT screens driven as a user drives them: the registers by keys to
// their preview, the question about unaccounted purchases opening their
// list, the unaccounted box taking the VAT format away, and the registers
// by invoice with their titles, selections and the lists of each view.
#include "account_reports/forms/account_report_menus.h"
#include "account_reports/forms/vat_forms.h"
#include "books_fixture.h"
#include "main_window/forms/mdiform1.h"
#include "report/document.h"
#include "report_test_support.h"
#include "credit_note_opening/forms/returns_menus.h"
#include "support/focus.h"
#include "support/wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using tarvo::test::has_focus;

namespace tarvo::account_reports {
namespace {

using namespace tarvo::account_reports::test;
using tarvo::test::CatchPreviews;

// Each test gets the books data from the base fixture and a recorder of preview requests, so a
// report run is judged by what it asked to preview.
class VatScreens : public BooksTest {
protected:
    void SetUp() override
    {
        BooksTest::SetUp();
        // This comes after the base SetUp, so nothing done there to state can overwrite the path.
        state.app_path = tarvo::test::source_dir();
    }
    // Requests add up over a whole test, so the size checks below count every preview since the
    // test began.
    CatchPreviews previews;
};

TEST_F(VatScreens, SalesRegisterByKeysToItsPreview)
{
    msg.set_lenient(true);  // whatever the main window's own start says
    MDIForm1 main(state);
    register_account_report_menus(main, state);
    main.show();
    ASSERT_TRUE(main.run_menu("mnu_VAT_rep"));
    // The wait allows for a screen that appears only after run_menu has returned.
    ASSERT_TRUE(tarvo::test::wait_for_child<sal_reg>(&main));
    sal_reg& f = *main.findChild<sal_reg*>();
    msg.set_lenient(false);
    EXPECT_EQ(f.tex1->text(), "01/04/09");
    EXPECT_EQ(f.Combo1->currentIndex(), -1);
    f.tex1->setFocus();
    // The digits go in without slashes over the 01/04/09 already shown, and Return is what moves
    // the focus to the next field.
    QTest::keyClicks(f.tex1, "010409");
    QTest::keyClick(f.tex1, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f.tex2));
    QTest::keyClicks(f.tex2, "310310");
    QTest::keyClick(f.tex2, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f.Combo1));
    // Nothing is selected beforehand (index -1), so the full name can only come from the box
    // completing the typed part.
    QTest::keyClicks(f.Combo1, "SALES REG");
    EXPECT_EQ(f.Combo1->currentText(), "SALES REGISTER");
    EXPECT_TRUE(f.Opt1->isChecked());
    EXPECT_EQ(f.Opt1->text(), "Billwise");
    // Alt+S runs the report from the keyboard while the focus is still in the combo box; the
    // single preview request proves it ran.
    QTest::keyClick(f.Combo1, Qt::Key_S, Qt::AltModifier);
    ASSERT_EQ(previews.requests().size(), 1u);
    EXPECT_TRUE(f.last_result().template_path.endsWith("acc_rpts/reg_dat_det.rpt"));
    EXPECT_EQ(f.last_result().records, 2);
    EXPECT_EQ(previews.requests()[0].zoom, 114);
    EXPECT_TRUE(previews.requests()[0].options.has_group_tree);

    // A date outside the year is told in err_msg and keeps the focus.
    f.tex2->setFocus();
    // 01/04/10 is one day past 31/03/10, which the same field accepted above, so this tests the
    // year's upper edge.
    QTest::keyClicks(f.tex2, "010410");
    QTest::keyClick(f.tex2, Qt::Key_Return);
    EXPECT_TRUE(has_focus(f.tex2));
    EXPECT_EQ(f.err_msg->text(), "INVALID DATE. DATE SHOULD BE WITHIN THIS FINANCIAL YEAR.");

    // Unaccounted invoices take the VAT format away, and give it back.
    f.Check1->setChecked(true);
    // In Qt, click() emits clicked as a user's press does, while setChecked() emits only toggled,
    // so a handler on either signal runs here.
    f.Check2->click();
    EXPECT_FALSE(f.Check1->isChecked());
    EXPECT_FALSE(f.Check1->isEnabled());
    // Only the enabled state is checked after the second click; whether the earlier tick returns
    // is not tested.
    f.Check2->click();
    EXPECT_TRUE(f.Check1->isEnabled());
}

TEST_F(VatScreens, UnaccountedPurchasesAreOfferedBeforeAnyReport)
{
    // This row is what raises the question: the first test runs the same register without it and
    // goes straight to the preview.
    db().run_sql(
        "insert into inventory (code, vno, op, supcode, pur_bill_no) values (1, 30, 3, 160, 'P-11')");
    msg.set_lenient(true);  // whatever the main window's own start says
    MDIForm1 main(state);
    register_account_report_menus(main, state);
    credit_note_opening::register_returns_menus(main, state);
    main.show();
    ASSERT_TRUE(main.run_menu("mnu_VAT_rep"));
    sal_reg* f = tarvo::test::wait_for_child<sal_reg>(&main);
    ASSERT_TRUE(f);
    msg.set_lenient(false);
    f->Combo1->setCurrentIndex(0);

    // The answer is queued before the click, because the question is asked while the click is
    // being handled.
    msg.expect("UNACCOUNTED PURCHASES FOUND. DISPLAY LIST?", ans_yes);
    f->Command1->click();
    EXPECT_TRUE(msg.script_done());
    EXPECT_EQ(msg.shown().back().title, "TARVO ");
    EXPECT_TRUE(tarvo::test::wait_for_child<QWidget>(&main, "pur_unacc"));
    EXPECT_TRUE(previews.requests().empty());

    // The row is still there, so the second click asks again; with no as the answer the report
    // goes ahead and makes the first request.
    msg.expect("UNACCOUNTED PURCHASES FOUND. DISPLAY LIST?", ans_no);
    f->Command1->click();
    EXPECT_EQ(previews.requests().size(), 1u);
}

TEST_F(VatScreens, RegistersByInvoice)
{
    auto f = std::make_unique<sales_acct>(state);
    ASSERT_EQ(f->Combo_sal->count(), 5);
    EXPECT_TRUE(f->Opt_bil_sum->isChecked());
    EXPECT_TRUE(f->Optscr->isChecked());
    // No sale kind has been picked yet, so the click must end in this message.
    msg.expect("INVALID SALE TYPE");
    f->Command1->click();
    EXPECT_EQ(msg.shown().back().title, "TARVO : INVALID SELECTION");

    f->Combo_sal->setCurrentIndex(f->Combo_sal->findText("Cash Sales"));
    // Both ends are the same day. The selection below turns that into >= 15 April and < 16 April,
    // which keeps invoices carrying any time on the 15th.
    f->tex1->setText("15/04/09");
    f->tex2->setText("15/04/09");
    f->Command1->click();
    ASSERT_TRUE(f->last_result().ok) << f->last_result().error.toStdString();
    EXPECT_TRUE(f->last_result().template_path.endsWith("sal_rpts/sal_bil_sum_v_s.rpt"));
    EXPECT_EQ(state.rpt_title, "'Cash Sales Register, From 15/04/09 To 15/04/09'");
    EXPECT_EQ(
        state.rpt_selection,
        "({bills.cash_no}>0 and {bills.inv_date}>=Date(2009,04,15) and {bills.inv_date}<Date(2009,04,16))"
        " and {bills.cash_no}>0");
    // The group tree is switched off for this request alone; the shared options in state must keep
    // it for later reports.
    EXPECT_FALSE(previews.requests().back().options.has_group_tree);
    EXPECT_TRUE(state.rpt_window_options.has_group_tree);

    // Every kind in both formats finds its template.
    for (int kind = 0; kind < 5; ++kind)
        for (QRadioButton* format : {f->Opt_bil_sum, f->Opt_day_sum}) {
            // Five kinds in two formats give ten runs, all on the dates set above. Each click
            // replaces last_result, so it is checked inside the loop.
            f->Combo_sal->setCurrentIndex(kind);
            format->setChecked(true);
            f->Command1->click();
            EXPECT_TRUE(f->last_result().ok) << f->last_result().error.toStdString();
        }

    // The accounted-only view: four kinds, the sales kept to accounted stock rows.
    state.accounted_only = -1;
    // The screen is built anew after accounted_only is set, and its list now holds four kinds
    // instead of five.
    f = std::make_unique<sales_acct>(state);
    EXPECT_EQ(f->Combo_sal->count(), 4);
    EXPECT_EQ(f->Combo_sal->itemText(0), "Cash sales");
    f->Combo_sal->setCurrentIndex(0);
    f->Optprv->setChecked(true);
    f->Command1->click();
    // Only the end of the selection is compared, as no dates were set on this new screen.
    EXPECT_TRUE(state.rpt_selection.endsWith(" and {bills.cash_no}>0 and {inventory.un_act}=0"));
    EXPECT_TRUE(f->last_result().ok) << f->last_result().error.toStdString();
    f->Combo_sal->setCurrentIndex(3);
    f->Command1->click();
    EXPECT_TRUE(state.rpt_selection.startsWith("({inventory.op}=2 and {inventory.cr_note_no}>0 and"));
    EXPECT_FALSE(state.rpt_selection.contains("un_act")) << "the returns are not filtered";
}

TEST_F(VatScreens, ResetMenuClosesItAndLeavesNoCounterSales)
{
    msg.set_lenient(true);
    MDIForm1 main(state);
    register_account_report_menus(main, state);
    main.show();
    ASSERT_TRUE(main.run_menu("mnu_stk_out_rep"));
    ASSERT_TRUE(tarvo::test::wait_for_child<sales_acct>(&main));
    EXPECT_EQ(main.findChild<sales_acct*>()->Combo_sal->count(), 5);
    ASSERT_TRUE(main.run_menu("all_hide"));
    // The old screen must be gone before the menu runs again, or the next wait could find it, with
    // its five kinds, instead of the new one.
    EXPECT_TRUE(tarvo::test::comes([&] { return main.findChild<sales_acct*>() == nullptr; }, "the screen gone",
                                   [] { return std::string("it stands"); }));
    ASSERT_TRUE(main.run_menu("mnu_stk_out_rep"));
    sales_acct* f = tarvo::test::wait_for_child<sales_acct>(&main);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Combo_sal->count(), 4);
    // findText gives -1 when no entry matches, so this shows which kind is missing from the four.
    EXPECT_EQ(f->Combo_sal->findText("Counter sales"), -1);
}

}  // namespace
}  // namespace tarvo::account_reports
