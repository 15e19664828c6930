// The conversion screen driven by keys, as at the counter: a day, Alt+1,
// F8, the range, Space on Convert and Yes; and the voucher frame's dates.
#include "credit_sales/forms/convertsales.h"
#include "credit_sales/forms/credit_sales_menus.h"
#include "main_window/forms/mdiform1.h"

#include "billing/figures.h"
#include "core/dates.h"
#include "core/msgbox.h"
#include "stock_in/screen_support.h"
#include "support/focus.h"
#include "support/test_db.h"
#include "support/wait.h"

#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using tarvo::test::has_focus;
using tarvo::test::key_in;

namespace tarvo::credit_sales {
namespace {

using tarvo::stock_in::test::key;
using tarvo::stock_in::test::open_screen;
using tarvo::stock_in::test::type;

// Puts three counter bills into the data file and works the conversion screen over them, some
// tests by key presses and some by calling the buttons' handlers directly. Showing a day fills the
// grid, the typed range and a Yes then turn the listed bills into cash bills, and the results are
// read back from the screen's boxes and from the tables. Message boxes are announced to the
// message stub before the action that raises them, because they come up while that action is still
// running. The other tests cover the voucher dates and how the screen closes and opens from the
// menu.
class ConvertSalesForm : public tarvo::test::DataFileTest {
protected:
    ConvertSalesForm()
    {
        // One row a bill: 2 at 10 is 20, and 5 % tax makes the 21 in row_amt. The voucher numbers
        // come out as 50, 51 and 52.
        for (long n : {10, 11, 12})
            db().run_sql(
                "insert into bills (code, counter_no, op, inv_date, vno, sqty, rate, tax_rate, row_amt) "
                "values (?, ?, 1, '2025-06-15', ?, 2, 10, 5, 21)",
                {qlonglong(n), qlonglong(n), qlonglong(40 + n)});
        // The next cash number to be given out, so three converted bills take 300, 301 and 302.
        db().run_sql("update sequences set cash_bill_no = 300");
    }
};

TEST_F(ConvertSalesForm, KeysListAndConvertTheDaysCounterBills)
{
    auto f = open_screen<convertsales>(state);
    EXPECT_EQ(f->windowTitle(), "Convert To Cash Sales");
    EXPECT_EQ(f->tex->text(), fmt_short_date(QDate::currentDate()));
    f->tex->setFocus();
    // Typing starts at the first digit, so the six digits overwrite the date already shown and the
    // slashes stay where they are.
    f->tex->setCursorPosition(0);
    type(f->tex, "150625");
    EXPECT_EQ(f->tex->text(), "15/06/25");
    EXPECT_NE(tarvo::test::focus_in(f.get()), f->tex) << "the year's last digit moves on";
    key_in(f.get(), Qt::Key_1, Qt::AltModifier);
    // The access key clicks the button animated.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->g1->rowCount() == 3; }, tarvo::test::state_wait_ms));
    EXPECT_EQ(f->g1->item(2, 1)->text(), "21.00");
    // The running sum down the grid: three bills of 21.00 make 63.00 on the last row.
    EXPECT_EQ(f->g1->item(2, 2)->text(), "63.00");
    EXPECT_TRUE(has_focus(f->g1));
    key(f->g1, Qt::Key_F8);
    ASSERT_TRUE(has_focus(f->Text1));
    // Counter bill numbers are typed with a minus, so -10 to -12 means bills 10 to 12.
    type(f->Text1, "-10");
    key(f->Text1, Qt::Key_Tab);
    type(f->Text2, "-12");
    key(f->Text2, Qt::Key_Tab);
    ASSERT_TRUE(has_focus(f->Command2));
    msg.expect("ARE YOU SURE YOU WOULD  LIKE TO CONVERT BILLS FROM -10 TO -12 ?", ans_yes);
    msg.expect("CONVERTED SUCCESSFULLY.");
    key(f->Command2, Qt::Key_Space);
    // The range of cash numbers given out is shown back to the user, first number here and last
    // number in the next box.
    EXPECT_EQ(f->Text3->text(), "300");
    EXPECT_EQ(f->Text4->text(), "302");
    EXPECT_EQ(billing::as_long(db().scalar("select count(*) from bills where cash_no between 300 and 302")), 3);
    tarvo::test::expect_boxes_done(msg);
}

// A date typed after SHOW does not change which day is converted: with a
// cash bill of the 16th, the 15th's listed bills are refused, and nothing
// changes.
TEST_F(ConvertSalesForm, ADateTypedAfterShowDoesNotPassTheLaterCashBillCheck)
{
    // Cash bill 299 is dated a day after the counter bills. Judged by the 16th typed later there
    // would be no later cash bill, so the refusal shows that the day of the listed bills counts.
    db().run_sql("insert into bills (code, cash_no, op, inv_date) values (900, 299, 2, '2025-06-16')");
    auto f = open_screen<convertsales>(state);
    f->tex->setText("15/06/25");
    f->Command1_Click();
    ASSERT_EQ(f->g1->rowCount(), 3);
    f->tex->setText("16/06/25");
    f->Text1->setText("-10");
    f->Text2->setText("-12");
    msg.expect("ARE YOU SURE YOU WOULD  LIKE TO CONVERT BILLS FROM -10 TO -12 ?", ans_yes);
    msg.expect("COUNTER SALES OF THIS DATA CANNOT BE CONVERTED.");
    f->Command2_Click();
    EXPECT_EQ(billing::as_long(db().scalar("select count(*) from bills where counter_no between 10 and 12")),
              3);
    // The refused conversion has taken no number, so the next cash bill is still 300.
    EXPECT_EQ(billing::as_long(db().scalar("select cash_bill_no from sequences")), 300);
    tarvo::test::expect_boxes_done(msg);
}

TEST_F(ConvertSalesForm, VoucherDatesAreCheckedAndTheAccountedOnlyViewShowsOnlyThem)
{
    // Set before the screen opens, since the choice of frames is checked straight after opening.
    state.accounted_only = -1;
    auto f = open_screen<convertsales>(state);
    EXPECT_FALSE(f->Picture1->isVisible());
    EXPECT_TRUE(f->Frame3->isVisible());
    f->tex1->setText("15/06/25");
    msg.expect("INVALID DATE");
    f->Command4->click();
    // The refusal leaves the focus on the second date, the one to be put right. Once it holds the
    // 16th, the same button creates the voucher.
    EXPECT_TRUE(has_focus(f->tex2));
    f->tex2->setText("16/06/25");
    msg.expect("VOUCHER CREATED FOR THE DAY.");
    f->Command4->click();
    // Two boxes in all, the refusal first, so the title checked next is that of INVALID DATE.
    ASSERT_EQ(msg.shown().size(), 2u);
    EXPECT_EQ(msg.shown()[0].title, "TARVO");
    tarvo::test::expect_boxes_done(msg);
}

// Esc takes the screen's frame with it, so the menu opens the whole screen
// again, as often as the day end is redone.
TEST_F(ConvertSalesForm, EscClosesTheScreenAndTheMenuOpensItWholeAgain)
{
    // A real main window is needed here, because the screen's frame is a subwindow of its MDI area
    // and the menu key is looked up there.
    MDIForm1 main(state);
    register_credit_sales_menus(main, state);
    main.show();
    for (int time = 1; time <= 2; ++time) {
        ASSERT_TRUE(main.run_menu("conv_sale"));
        auto* f = tarvo::test::active_form<convertsales>(main.mdi());
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->isVisible()) << "opening " << time;
        EXPECT_TRUE(f->Command1->isVisible()) << "opening " << time;
        f->tex->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->tex->hasFocus(); }, tarvo::test::state_wait_ms));
        // The pointer turns null when the form is destroyed, which may happen only once the event
        // loop runs, hence the wait below. The plain pointer f must not be used after that.
        const QPointer<convertsales> closed = f;
        QTest::keyClick(f->tex, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return closed.isNull(); }, tarvo::test::state_wait_ms));
        // No empty frame may stay behind, or the next opening could find it in place of a whole
        // screen.
        EXPECT_EQ(main.mdi()->subWindowList().size(), 0);
    }
}

}  // namespace
}  // namespace tarvo::credit_sales
