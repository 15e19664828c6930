// The books' screens driven as a user drives them: keys on the trial
// balance to its preview, the cash book stopped by a day book held
// elsewhere, ledger printing's exclude list, and the ledger zoom in the
// main window opening a voucher only for a user with the right.
#include "account_reports/forms/account_report_menus.h"
#include "account_reports/forms/daybok.h"
#include "account_reports/forms/ledger.h"
#include "account_reports/forms/ledger_prt.h"
#include "account_reports/forms/trial_bal.h"
#include "account_reports/ledger_zoom.h"
#include "books_fixture.h"
#include "main_window/forms/mdiform1.h"
#include "report/document.h"
#include "report_test_support.h"
#include "support/focus.h"
#include "vouchers/forms/voucher_entry.h"
#include "vouchers/forms/voucher_menus.h"
#include "support/wait.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using tarvo::test::has_focus;

namespace tarvo::account_reports {
namespace {

using namespace tarvo::account_reports::test;
using tarvo::test::CatchPreviews;
using tarvo::test::PrintToFiles;

// Works the report screens through their own widgets and checks the messages, the focus and the
// previews that result. A screen stands either alone, through shown_screen(), or inside the main
// window, opened by its menu name and owned by that window. shown_screen() turns off
// delete-on-close because the unique_ptr owns the form, and waits for the window to become active
// because keyboard focus depends on it. An expected message is queued before the click or key that
// raises it. The zoom tests go one step further, from a ledger line to the voucher screen it
// opens.
template <class Form>
std::unique_ptr<Form> shown_screen(std::unique_ptr<Form> f)
{
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->show();
    f->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f.get(), tarvo::test::state_wait_ms));
    return f;
}

// Adds to the books fixture printers that write to files and a catcher for previews, so a test can
// click through to a report and look at its page, zoom and template. ZoomInMainWindow builds on
// it.
class ReportScreens : public BooksTest {
protected:
    void SetUp() override
    {
        BooksTest::SetUp();
        state.app_path = tarvo::test::source_dir();
    }
    PrintToFiles printers;
    CatchPreviews previews;
};

TEST_F(ReportScreens, TrialBalanceByKeysToItsPreview)
{
    msg.set_lenient(true);  // whatever the main window's own start says
    MDIForm1 main(state);
    register_account_report_menus(main, state);
    main.show();
    ASSERT_TRUE(main.run_menu("mnu_trial_bal"));
    // The main window owns this form, so the pointer is good for as long as main lives.
    trial_bal* f = tarvo::test::wait_for_child<trial_bal>(&main);
    ASSERT_TRUE(f);
    msg.set_lenient(false);
    f->tex1->setFocus();
    // The digits go in without slashes and the box's mask supplies them: 010509 is read as
    // 01/05/09, as the title below shows.
    QTest::keyClicks(f->tex1, "010509");
    QTest::keyClick(f->tex1, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->tex2));
    QTest::keyClicks(f->tex2, "310509");
    // Alt+S is pressed while the focus is still in tex2, so the report has to take a date whose
    // box was not left first.
    QTest::keyClick(f->tex2, Qt::Key_S, Qt::AltModifier);
    ASSERT_EQ(previews.requests().size(), 1u);
    const QString template_path = f->last_result().template_path;
    EXPECT_TRUE(template_path.endsWith("annual_rpts/trialbal.rpt")) << template_path.toStdString();
    EXPECT_NEAR(previews.requests()[0].page_mm.width(), 253.7, 0.5);
    EXPECT_NEAR(previews.requests()[0].page_mm.height(), 304.8, 0.5);
    EXPECT_EQ(previews.requests()[0].zoom, 114);
    EXPECT_EQ(state.rpt_title,
              "'Trial Balance For The Period 01/05/09 - 31/05/09, For  ALL Accounts With Transactions In The "
              "Specified Period.'");
    EXPECT_TRUE(f->last_result().document->plain_text().contains("10374.00"));

    // A date outside the year keeps the focus in its box.
    f->tex2->setFocus();
    // 010410 is 01/04/10, the day after the financial year ends.
    QTest::keyClicks(f->tex2, "010410");
    msg.expect("INVALID DATE. DATE SHOULD BE WITHIN THIS FINANCIAL YEAR.");
    QTest::keyClick(f->tex2, Qt::Key_Return);
    EXPECT_TRUE(has_focus(f->tex2));
}

TEST_F(ReportScreens, CashBookStoppedByADayBookHeldElsewhereShowsNothing)
{
    auto f = shown_screen(std::make_unique<daybok>(state));
    ASSERT_EQ(f->Combo1->count(), 2);  // cash and the bank
    // No account is chosen yet, so the first click must end in this message and not in a report.
    msg.expect("INVALID SELECTION");
    f->Command1->click();
    f->Combo1->setCurrentIndex(f->Combo1->findText("CASH"));
    f->tex2->setText("30/06/09");

    // A second connection stands for another workstation. Its lock lasts until its transaction
    // ends, so it stays in place through the click below.
    Db other = file.open_another();
    other.begin();
    other.run_sql("lock table daybok in access exclusive mode");
    // PostgreSQL reads 200 as milliseconds. Without a timeout the click would wait for a lock that
    // this same thread releases further down, and the test would hang.
    db().run_sql("set lock_timeout = 200");
    msg.expect("NETWORK BUSY. TRY AGAIN LATER");
    f->Command1->click();
    other.rollback();
    EXPECT_TRUE(previews.requests().empty());

    // The same form with the same entries prints once the lock is gone, and the earlier message is
    // cleared from err_msg.
    f->Command1->click();
    ASSERT_EQ(previews.requests().size(), 1u);
    EXPECT_TRUE(f->last_result().template_path.endsWith("acc_rpts/daybok.rpt"));
    EXPECT_EQ(previews.requests()[0].zoom, 109);
    EXPECT_TRUE(f->err_msg->text().isEmpty());
}

TEST_F(ReportScreens, LedgerPrintingExcludeListAndParticulars)
{
    auto f = shown_screen(std::make_unique<ledger_prt>(state));
    // The row is kept to compare with at the end, when the account goes back into the list.
    const int supplier_row = f->Combo1->findText("ASHA DRUGS");
    ASSERT_GE(supplier_row, 0);
    f->Combo1->setFocus();
    f->Combo1->setCurrentIndex(supplier_row);
    // Setting the index from code does not send Qt's activated signal as a user's pick does; the
    // handler is called directly here.
    f->Combo1_Click();
    EXPECT_TRUE(f->g->isVisible());
    EXPECT_EQ(f->g->item(f->g->rowCount() - 1, 0)->text(), "City : ");
    // Delete moves the chosen account out of Combo1 and into the exclude list g1.
    QTest::keyClick(f->Combo1, Qt::Key_Delete);
    ASSERT_EQ(f->g1->rowCount(), 1);
    EXPECT_EQ(f->Combo1->findText("ASHA DRUGS"), -1);

    f->Command1->click();  // all accounts but the excluded one
    ASSERT_EQ(previews.requests().size(), 1u);
    EXPECT_EQ(db().scalar("select count(*) from ledger_op where act = 160").toInt(), 0);
    // The "Account : " prefix limits the check to account headings; the bare name could still
    // stand in another account's lines.
    EXPECT_FALSE(f->last_result().document->plain_text().contains("Account : ASHA DRUGS"));
    EXPECT_TRUE(f->last_result().document->plain_text().contains("Account : RAVI MEDICALS"));

    f->g1_DblClick(0);
    EXPECT_EQ(f->Combo1->findText("ASHA DRUGS"), supplier_row) << "back in its alphabetical place";
    EXPECT_EQ(f->g1->rowCount(), 0);
}

// Shares one opened ledger zoom between the tests. open() has to run first, because receipt_row()
// reads zoom and receipts() reads main, and both are set there.
class ZoomInMainWindow : public ReportScreens {
protected:
    // Registers the voucher menus beside the report menus, then fills the zoom for RAVI MEDICALS.
    // Messages are let through until the end of the fill; after that a test has to expect its own.
    // It returns void because gtest's fatal ASSERT macros need that.
    void open()
    {
        msg.set_lenient(true);
        main = std::make_unique<MDIForm1>(state);
        vouchers::register_voucher_menus(*main, state);
        register_account_report_menus(*main, state);
        main->show();
        ASSERT_TRUE(main->run_menu("mnu_led_rep"));
        zoom = tarvo::test::wait_for_child<ledger>(main.get());
        ASSERT_TRUE(zoom);
        zoom->Combo1->setCurrentIndex(zoom->Combo1->findText("RAVI MEDICALS"));
        zoom->Option1->setChecked(true);
        zoom->Command1->click();
        msg.set_lenient(false);
    }
    // Finds the first line whose Type cell is RV and gives its row, or -1 when the grid lists no
    // receipt.
    int receipt_row()
    {
        for (int r = 0; r < zoom->g1->rowCount(); ++r)
            if (zoom->g1->item(r, 1)->text() == "RV")
                return r;
        return -1;
    }
    // Looks among the main window's children for the one named "Receipts" and gives null when it
    // is not open. The cast relies on that name belonging to a VoucherEntryForm.
    vouchers::VoucherEntryForm* receipts()
    {
        for (QMdiSubWindow* w : main->mdi()->subWindowList())
            if (w->widget()->objectName() == "Receipts")
                return static_cast<vouchers::VoucherEntryForm*>(w->widget());
        return nullptr;
    }
    std::unique_ptr<MDIForm1> main;
    ledger* zoom = nullptr;
};

TEST_F(ZoomInMainWindow, OpensAVoucherOnlyForAUserWithTheRight)
{
    open();
    // The user changes after open(), so the menu was run and the ledger filled under the earlier
    // user.
    state.cur_user_id = 2;  // a user other than the super user at the screen
    EXPECT_EQ(zoom->Label4->text(), "504.00  Dr.");
    EXPECT_EQ(zoom->g1->item(zoom->g1->rowCount() - 1, 1)->text(), "Totals");
    const int row = receipt_row();
    ASSERT_GT(row, 0);
    zoom->g1_DblClick(row);  // no right: nothing asked, nothing opened
    // Lets pending events run first, so that a window opening late would still be noticed.
    tarvo::test::settle();
    EXPECT_EQ(receipts(), nullptr);

    // The right is granted while the zoom stays open, and the next double-click already honours
    // it.
    db().run_sql("insert into protect (mnu_name, user_id, permit) values ('mnu_vouch_mod', 2, -1)");
    msg.expect("OPEN FOR MODIFICATION?", ans_yes);
    zoom->g1_DblClick(row);
    EXPECT_TRUE(tarvo::test::comes([&] { return receipts() != nullptr; }, "the receipt screen",
                                   [] { return std::string("none"); }));
    vouchers::VoucherEntryForm* r = receipts();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->txt_vno->text(), "5");
    EXPECT_EQ(r->g1->rowCount(), 1);
    // Nothing is left waiting: the form has taken over the voucher handed to it.
    EXPECT_FALSE(r->handed_voucher.waiting());

    // A screen with a voucher in hand takes no other.
    zoom->g1_DblClick(row);
    EXPECT_EQ(r->txt_vno->text(), "5");
}

TEST_F(ZoomInMainWindow, StockDocumentsAndNoAnswer)
{
    open();
    zoom->Combo1->setCurrentIndex(zoom->Combo1->findText("ASHA DRUGS"));
    zoom->Option2->setChecked(true);
    zoom->Command1->click();
    // A credit balance is padded with zeros to ten digits before the point, while the debit
    // balance of 504.00 in the test above is not.
    EXPECT_EQ(zoom->Label4->text(), "0000000110.60  Cr.");
    ASSERT_EQ(zoom->g1->item(1, 1)->text(), "PR");
    zoom->g1_DblClick(1);  // a purchase: nothing
    // The purchase's returns, written by the stock-in screen.
    zoom->Combo2->setCurrentIndex(zoom->Combo2->findText("DN"));
    // The type filter takes effect when the ledger is filled again; row 1, the first line under
    // the opening, is then the return.
    zoom->Command1->click();
    ASSERT_EQ(zoom->g1->item(1, 1)->text(), "DN");
    msg.expect("MODIFY THROUGH INVENTORY TRANSACTIONS.");
    zoom->g1_DblClick(1);
    // Takes the DN filter off again, or receipt_row() would find no receipt after the next fill.
    zoom->Combo2->setCurrentIndex(0);

    zoom->Combo1->setCurrentIndex(zoom->Combo1->findText("RAVI MEDICALS"));
    zoom->Command1->click();
    msg.expect("OPEN FOR MODIFICATION?", ans_no);
    zoom->g1_DblClick(receipt_row());
    EXPECT_TRUE(tarvo::test::comes([&] { return receipts() == nullptr; }, "the receipt screen closed",
                                   [] { return std::string("it stands"); }))
        << "No closes the voucher screen";
}

}  // namespace
}  // namespace tarvo::account_reports
