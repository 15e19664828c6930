// The receipt screen driven as a user drives it: keys through a line to
// ADD, opening a voucher by number and through the hand-over value, the
// lists it needs, its ledger grid with its clicks, AUTO ADJUST and a bill
// settled meanwhile on another workstation.
#include "report_test_support.h"
#include "support/focus.h"
#include "support/wait.h"
#include "vouchers/forms/account_panel.h"
#include "vouchers/forms/ledger_panel.h"
#include "vouchers/forms/receipts.h"
#include "vouchers_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using tarvo::test::has_focus;

namespace tarvo::vouchers {
namespace {

using namespace tarvo::vouchers::test;
using tarvo::test::CatchPreviews;
using tarvo::test::PrintToFiles;

// Each test starts from bill 17 of 1000 with 600 already received, so 400 is open and one receipt
// line is in the day book.
class ReceiptForm : public VoucherTest {
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        state.app_path = tarvo::test::source_dir();
        credit_bill(500, "17", QDate(2009, 5, 1), "1000");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // bill that has the wrong balance.
        ASSERT_EQ(add(line(Category::against_ref, "600", 500, "17")).result, AddResult::added);
    }

    std::unique_ptr<Receipts> open_form()
    {
        return open_voucher_screen<Receipts>(state);
    }

    // The customer chosen and the bill list entered and left by keys.
    static void list_bills(Receipts& f)
    {
        // Dates are day/month/year: this is 1 June 2009, inside the year from April 2009 to March
        // 2010, and later than the bills the tests make.
        f.tex->setText("01/06/09");
        // The account is found by its code, wrapped in the variant type findData is to compare. A
        // code not in the list would give -1 and leave no account chosen.
        f.combo_accounts->setCurrentIndex(
            f.combo_accounts->findData(QVariant::fromValue<qlonglong>(customer)));
        f.combo_accounts->setFocus(Qt::TabFocusReason);
        press(f.combo_accounts, Qt::Key_Return);  // into the choice: "AGAINST REF"
        press(f.settlement().lis_cat, Qt::Key_Return);  // out of it: the bills listed
    }

    // Counts lines, not vouchers: a receipt of two lines adds two.
    long receipts() { return db().scalar("select count(*) from daybok where v_type = 'RV'").toLongLong(); }
};

TEST_F(ReceiptForm, KeysAloneTakeALineFromTheDateToAdd)
{
    auto f = open_form();
    ASSERT_TRUE(has_focus(f->tex));
    // Only digits are typed. That they were read as 1 June shows below in the 31 days counted from
    // the bill's 1 May.
    QTest::keyClicks(f->tex, "010609");
    press(f->tex, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->combo_accounts));
    QTest::keyClicks(f->combo_accounts, "R");
    EXPECT_EQ(f->combo_accounts->currentText(), "RAVI MEDICALS");
    press(f->combo_accounts, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->settlement().lis_cat));
    EXPECT_EQ(f->settlement().lis_cat->currentItem()->text(), "AGAINST REF");
    press(f->settlement().lis_cat, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->settlement().combo_bills));
    EXPECT_EQ(f->settlement().combo_bills->currentText(), "17");
    // The three figures belong together: 1000 billed less 600 received leaves 400, which is also
    // the pending total, as this is the party's one open bill.
    EXPECT_EQ(f->settlement().lbl_rec_amt->text(), "600.00");
    EXPECT_EQ(f->settlement().lbl_bal_amt->text(), "400.00");
    EXPECT_EQ(f->settlement().lbl_days->text(), "31");
    EXPECT_EQ(f->settlement().tot_due->text(), "400.00");
    EXPECT_EQ(f->line_entry().txt_rec_amt->text(), "400.00");
    // While bills are listed the account is locked, so the bills on screen can't come to belong to
    // another party.
    EXPECT_FALSE(f->combo_accounts->isEnabled());
    press(f->settlement().combo_bills, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->line_entry().combo_cash));
    EXPECT_EQ(f->line_entry().combo_cash->currentText(), "CASH");
    press(f->line_entry().combo_cash, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->line_entry().txt_rec_amt));
    press(f->line_entry().txt_rec_amt, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->line_entry().txt_rec_no));
    press(f->line_entry().txt_rec_no, Qt::Key_Return);
    ASSERT_TRUE(has_focus(static_cast<QWidget*>(f->line_entry().opt_cur))) << "no cheque fields for cash";
    press(f->line_entry().opt_cur, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->line_entry().txt_narration));
    // Nobody typed this text; the form supplies it by the time the box is reached.
    EXPECT_EQ(f->line_entry().txt_narration->toPlainText(), "CASH RECEIVED");
    press(f->line_entry().txt_narration, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->cmd_save));
    // Read before ADD, because the new voucher takes the counter's present value and moves the
    // counter on.
    const long number = counter();
    press(f->cmd_save, Qt::Key_Return);

    ASSERT_EQ(f->g1->rowCount(), 1);
    EXPECT_EQ(f->g1->item(0, col_accounts)->text(), "Dr - CASH\nCr - RAVI MEDICALS");
    EXPECT_EQ(f->g1->item(0, col_amount)->text(), "400.00");
    EXPECT_EQ(f->g1->item(0, col_narration)->text(), "CASH RECEIVED");
    EXPECT_EQ(f->lbl_total->text(), "400.00");
    EXPECT_EQ(f->txt_vno->text(), QString::number(number));
    // Once a line is saved, number and date are fixed for the voucher, and the focus returns to
    // the account for the next line.
    EXPECT_TRUE(f->txt_vno->isReadOnly());
    EXPECT_FALSE(f->tex->isEnabled());
    EXPECT_TRUE(has_focus(f->combo_accounts));
    // The receipt from SetUp and the one just added.
    EXPECT_EQ(receipts(), 2);
    EXPECT_EQ(open_of(500), rs("0"));
}

// ADD reads the party's figures again: its balance in the account panel and
// the total of its pending bills; NEW VOUCHER leaves none of them, nor the
// ledger's closing balance, on screen.
TEST_F(ReceiptForm, AddReadsThePartysFiguresAgainAndNewVoucherClearsThem)
{
    // Joins the text of every cell that has an item. Two blank items would still give "|", so an
    // empty result means that the items are gone, not merely blanked.
    const auto panel_text = [](Receipts& f) {
        QStringList cells;
        QTableWidget* g = f.account_panel().g;
        for (int r = 0; r < g->rowCount(); ++r)
            for (int c = 0; c < g->columnCount(); ++c)
                if (g->item(r, c))
                    cells << g->item(r, c)->text();
        return cells.join('|');
    };
    auto f = open_form();
    list_bills(*f);
    ASSERT_EQ(f->settlement().tot_due->text(), "400.00");
    const QString before = panel_text(*f);
    ASSERT_FALSE(before.isEmpty());
    // No amount is typed: listing the bills chose the first one and put its open 400 in the box.
    f->cmd_save->click();
    ASSERT_EQ(f->g1->rowCount(), 1);
    ASSERT_EQ(open_of(500), rs("0"));
    // The party stays chosen after ADD, so its figures must be read anew; "0.00" is a fresh total,
    // unlike the empty text NEW VOUCHER leaves.
    ASSERT_GT(f->combo_accounts->currentIndex(), -1);
    EXPECT_EQ(f->settlement().tot_due->text(), "0.00");
    // Only a change is asked for, so the test doesn't depend on how the panel lays out its
    // figures.
    EXPECT_NE(panel_text(*f), before) << "the balance before the receipt";

    // The ledger isn't opened in this test, so the label is filled by hand to give NEW VOUCHER
    // something to clear.
    f->ledger().lbl_cls->setText("Closing Balance : 5804.86  Dr.");
    f->cmd_new->click();
    EXPECT_TRUE(f->ledger().lbl_cls->text().isEmpty());
    EXPECT_TRUE(panel_text(*f).isEmpty());
    EXPECT_TRUE(f->settlement().tot_due->text().isEmpty());
}

// A bill number typed into the bill list is that bill as a choice would
// be: its figures and its open amount in Amount; a number no bill has shows
// no bill's figures and no bill's amount.
TEST_F(ReceiptForm, ABillNumberTypedSetsTheAmountToThatBillsOpenFigure)
{
    // The bill numbers share their first character with 17, so typing "164" passes through "1" and
    // "16", neither of which is a bill. The last number has commas in it and must still match as
    // text.
    credit_bill(501, "164", QDate(2009, 5, 2), "164");
    credit_bill(502, "1,00,000", QDate(2009, 5, 3), "100000");
    auto f = open_form();
    list_bills(*f);
    ASSERT_TRUE(has_focus(f->settlement().combo_bills));
    ASSERT_EQ(f->settlement().combo_bills->count(), 3);
    ASSERT_EQ(f->line_entry().txt_rec_amt->text(), "400.00") << "the first bill chosen";
    struct Case {
        const char* typed;
        const char* amount;
        const char* balance;
    };
    // Unknown numbers come between known ones on purpose: "99" follows 164 and "2" follows
    // 1,00,000, so figures left over from the bill before would show.
    const Case cases[] = {
        {"164", "164.00", "164.00"},
        {"99", "", ""},
        {"17", "400.00", "400.00"},
        {"1,00,000", "100000.00", "100000.00"},
        {"2", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // With the old text selected the first key replaces it; otherwise the keys would be added
        // to the previous number.
        f->settlement().combo_bills->lineEdit()->selectAll();
        QTest::keyClicks(f->settlement().combo_bills, c.typed);
        // Guards against the list completing the text by itself, such as turning a typed start
        // into another bill's number.
        EXPECT_EQ(f->settlement().combo_bills->currentText(), c.typed);
        EXPECT_EQ(f->line_entry().txt_rec_amt->text(), c.amount);
        EXPECT_EQ(f->settlement().lbl_bal_amt->text(), c.balance);
    }
    // The bill typed is the bill ADD settles.
    f->settlement().combo_bills->lineEdit()->selectAll();
    // The loop ended on "2", which is no bill, so the number has to be typed again before ADD. Its
    // amount of 164.00 then closes bill 501.
    QTest::keyClicks(f->settlement().combo_bills, "164");
    f->cmd_save->click();
    ASSERT_EQ(f->g1->rowCount(), 1);
    EXPECT_EQ(open_of(501), rs("0"));
}

TEST_F(ReceiptForm, VoucherOpensByNumberOrHandOverAndTheHandOverEndsEitherWay)
{
    const long v = add(line(Category::on_account, "100")).vno;
    auto f = open_form();
    f->txt_vno->setFocus();
    QTest::keyClicks(f->txt_vno, "9999");
    // The expected box is queued before the key press, because the box comes up while the press is
    // still being handled.
    msg.expect("NO VOUCHER FOUND");
    press(f->txt_vno, Qt::Key_Return);
    EXPECT_TRUE(f->txt_vno->text().isEmpty());

    // With a number handed over, setting the text is enough to open the voucher; no Return key is
    // pressed in this part.
    f->handed_voucher.give(9999);
    msg.expect("NO VOUCHER FOUND");
    f->txt_vno->setText("9999");
    EXPECT_FALSE(f->handed_voucher.waiting()) << "a failed opening ends the hand-over";

    f->handed_voucher.give(v);
    f->txt_vno->setText(QString::number(v));
    EXPECT_FALSE(f->handed_voucher.waiting());
    ASSERT_EQ(f->g1->rowCount(), 1);
    EXPECT_EQ(f->lbl_total->text(), "100.00");
    EXPECT_EQ(f->tex->text(), "01/06/09");
    EXPECT_FALSE(f->tex->isEnabled());
    // Opening shows the voucher's lines in the grid but chooses nothing for a next line, so
    // account and cash stay unselected.
    EXPECT_EQ(f->combo_accounts->currentIndex(), -1);
    EXPECT_EQ(f->line_entry().combo_cash->currentIndex(), -1);
    EXPECT_EQ(f->cur_vno, v);
    // The counter stands at the serial of the one line loaded, so that a further line would be
    // offered as 2.
    EXPECT_EQ(f->line_counter, 1);

    // NEW VOUCHER undoes each thing the opening set: grid, locked number, locked date and current
    // number.
    f->cmd_new->click();
    EXPECT_EQ(f->g1->rowCount(), 0);
    EXPECT_FALSE(f->txt_vno->isReadOnly());
    EXPECT_TRUE(f->tex->isEnabled());
    EXPECT_EQ(f->cur_vno, 0);
    EXPECT_TRUE(has_focus(f->tex));

    // The box's text is read for its number, which goes to the server as a value.
    f->txt_vno->setFocus();
    QTest::keyClicks(f->txt_vno, QString::number(v) + " or 1=1");
    press(f->txt_vno, Qt::Key_Return);
    EXPECT_EQ(f->txt_vno->text(), QString::number(v));
    EXPECT_EQ(f->g1->rowCount(), 1);
}

// The warnings Qt writes while it lives (a text's placeholder left without
// its value, say).
class QtWarnings {
public:
    // Installing returns the handler in force before, and the destructor puts that one back.
    // Objects of this class must therefore end in the reverse order of their creation.
    QtWarnings() { previous_ = qInstallMessageHandler(&QtWarnings::record); }
    ~QtWarnings() { qInstallMessageHandler(previous_); }
    // Qt takes a plain function as handler, with no object attached, so the list has to be static.
    // It outlives the object, and a test must clear it before watching.
    static QStringList& seen()
    {
        static QStringList s;
        return s;
    }

private:
    static void record(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Warnings and anything graver are kept; debug and info texts are dropped. Nothing is
        // passed on to the previous handler.
        if (type != QtDebugMsg && type != QtInfoMsg)
            seen() << text;
    }
    QtMessageHandler previous_ = nullptr;
};

TEST_F(ReceiptForm, DelPutsTheLineBackAndTheLastDelFreesTheNumber)
{
    auto f = open_form();
    {
        // The inner block limits the watch to listing the bills; warnings from later steps don't
        // count.
        QtWarnings::seen().clear();
        QtWarnings watch;
        list_bills(*f);
        EXPECT_TRUE(QtWarnings::seen().isEmpty()) << QtWarnings::seen().join('\n').toStdString();
    }
    f->line_entry().txt_rec_amt->setText("150");
    f->line_entry().txt_rec_no->setText("12");
    f->cmd_save->click();
    // ADD ends the listing, so the bills are listed again for the second line. That puts the open
    // 250 in the amount box, which the test replaces by 50.
    list_bills(*f);
    f->line_entry().txt_rec_amt->setText("50");
    f->cmd_save->click();
    ASSERT_EQ(f->g1->rowCount(), 2);
    EXPECT_EQ(f->lbl_total->text(), "200.00");
    // 400 - 150 - 50 = 200.
    EXPECT_EQ(open_of(500), rs("200"));

    f->g1->setFocus();
    // Del works on the current row, so the first line is made current before the key.
    f->g1->setCurrentCell(0, 0);
    press(f->g1, Qt::Key_Delete);
    ASSERT_EQ(f->g1->rowCount(), 1);
    // The line taken out is put back into the fields, so it can be corrected and added again.
    EXPECT_EQ(f->line_entry().txt_rec_amt->text(), "150.00");
    EXPECT_EQ(f->line_entry().txt_rec_no->text(), "12");
    EXPECT_EQ(f->combo_accounts->currentText(), "RAVI MEDICALS");
    EXPECT_EQ(f->lbl_total->text(), "50.00");
    // The deleted 150 is open again, 200 + 150 = 350, and the voucher's total keeps the other
    // line's 50.
    EXPECT_EQ(open_of(500), rs("350"));
    EXPECT_TRUE(has_focus(f->combo_accounts));
    // The bills are listed again from the account: no choice stays
    // selected, and the pending total of before is gone.
    EXPECT_EQ(f->settlement().lis_cat->currentRow(), -1);
    EXPECT_TRUE(f->settlement().lis_cat->selectedItems().isEmpty());
    EXPECT_TRUE(f->settlement().tot_due->text().isEmpty()) << f->settlement().tot_due->text().toStdString();
    EXPECT_EQ(f->settlement().combo_bills->count(), 0);

    // Removing the last line leaves no voucher: the number box empties, vno_taken falls, and the
    // bill is back at the 400 it started with.
    f->g1->setFocus();
    f->g1->setCurrentCell(0, 0);
    press(f->g1, Qt::Key_Delete);
    EXPECT_EQ(f->g1->rowCount(), 0);
    EXPECT_TRUE(f->txt_vno->text().isEmpty());
    EXPECT_FALSE(f->vno_taken);
    EXPECT_EQ(open_of(500), rs("400"));
}

TEST_F(ReceiptForm, PartyWithoutOpenBillsIsToldSoWithTheDate)
{
    // Settles the remaining 400 before the screen opens, so the customer exists but has no open
    // bill.
    ASSERT_EQ(add(line(Category::against_ref, "400", 500, "17")).result, AddResult::added);
    auto f = open_form();
    msg.expect("NO REFERENCES FOUND AS ON 01/06/09");
    list_bills(*f);
    EXPECT_EQ(msg.shown().back().title, "TARVO");
    EXPECT_EQ(f->settlement().combo_bills->count(), 0);
    // Without bills the account must not stay locked, or the user couldn't choose another party.
    EXPECT_TRUE(f->combo_accounts->isEnabled());
    EXPECT_TRUE(has_focus(f->combo_accounts));
}

TEST_F(ReceiptForm, BillSettledMeanwhileElsewhereRefusesTheLineAndShowsItsBalance)
{
    auto f = open_form();
    list_bills(*f);
    ASSERT_EQ(f->line_entry().txt_rec_amt->text(), "400.00");
    // A second connection to the same data stands for the other workstation.
    Db other = file.open_another();
    // The form has read 400 and goes on showing it while this receipt brings the bill down to 300,
    // so the amount in the box is now too high.
    ASSERT_EQ(
        add_voucher_line(other, receipt_member(), 0, 1, line(Category::against_ref, "100", 500, "17")).result,
        AddResult::added);
    // Read after the other receipt, which took a number of its own. The comparison below then
    // shows that the refused line took none.
    const long number = counter();
    msg.expect("BILL BALANCE CHANGED ON OTHER COMPUTER.");
    f->cmd_save->click();
    EXPECT_EQ(f->g1->rowCount(), 0);
    // The refusal brings the fresh balance with it, and the form shows that in place of the 400 it
    // had read. The focus goes to the amount, the field to correct.
    EXPECT_EQ(f->settlement().lbl_bal_amt->text(), "300.00");
    EXPECT_TRUE(has_focus(f->line_entry().txt_rec_amt));
    EXPECT_EQ(counter(), number);
    EXPECT_EQ(open_of(500), rs("300"));
}

TEST_F(ReceiptForm, AutoAdjustKeepsWhatNoBillTookInTheAmountBox)
{
    credit_bill(501, "18", QDate(2009, 5, 10), "500");
    auto f = open_form();
    list_bills(*f);
    ASSERT_EQ(f->settlement().combo_bills->count(), 2);
    // More than the bills hold: 400 for bill 17 and 500 for bill 18 make 900, so 100 finds no
    // bill.
    f->line_entry().txt_rec_amt->setText("1000");
    msg.expect("NO MORE BILLS TO ADJUST. AMOUNT NOT ADJUSTED : 100.00");
    f->Command3->click();
    ASSERT_EQ(f->g1->rowCount(), 2);
    // The earlier bill is filled first, and each bill becomes a line of its own.
    EXPECT_EQ(f->g1->item(0, col_amount)->text(), "400.00");
    EXPECT_EQ(f->g1->item(1, col_amount)->text(), "500.00");
    EXPECT_EQ(f->lbl_total->text(), "900.00");
    // The rest stays in the box, still to be entered in some other way, and isn't counted in the
    // voucher's total.
    EXPECT_EQ(f->line_entry().txt_rec_amt->text(), "100.00");
    EXPECT_EQ(f->settlement().combo_bills->count(), 0);
    EXPECT_EQ(f->line_counter, 2);

    // Under another choice there are no bills to spread over.
    f->settlement().lis_cat->setCurrentRow(int(Category::on_account));
    f->Command3->click();
    // Refused without a message: the focus moves to the choice that has to change, and the grid
    // keeps its two lines.
    EXPECT_TRUE(has_focus(f->settlement().lis_cat));
    EXPECT_EQ(f->g1->rowCount(), 2);
}

TEST_F(ReceiptForm, LedgerGridOpensAndPrintsItsReceipts)
{
    // Both helpers are declared before the form, so they are destroyed after it and still catch
    // whatever it prints to the end.
    PrintToFiles printers;
    CatchPreviews previews;
    auto f = open_form();
    // The screen's working day, within the year: the date box, which has
    // the focus, passes its check when the first click leaves it.
    f->tex->setText("31/03/10");
    f->combo_accounts->setCurrentIndex(f->combo_accounts->findData(QVariant::fromValue<qlonglong>(customer)));
    f->ledger().Command1->click();
    ASSERT_EQ(f->ledger().g2->rowCount(), 5);
    EXPECT_EQ(f->ledger().lbl_cls->text(), "Closing Balance : 400.00  Dr.");
    EXPECT_EQ(state.rpt_date_from, "2009,04,01");
    // The upper date is 1 April 2010, one day past the working day of 31 March, while the lower
    // one is the year's first day.
    EXPECT_EQ(state.rpt_date_to, "2010,04,01");
    auto click = [&](int row, Qt::MouseButton b) {
        // A table receives its mouse events on the viewport, and visualItemRect gives its position
        // in the viewport's coordinates, so the two go together.
        QTest::mouseClick(f->ledger().g2->viewport(), b, {},
                          f->ledger().g2->visualItemRect(f->ledger().g2->item(row, 0)).center());
    };
    click(1, Qt::RightButton);  // the credit bill: nothing
    EXPECT_TRUE(previews.requests().empty());
    click(2, Qt::RightButton);  // the receipt
    ASSERT_EQ(previews.requests().size(), 1u);
    // 152.4 mm is six inches; half a millimetre is allowed for rounding of the page size.
    EXPECT_NEAR(previews.requests()[0].page_mm.height(), 152.4, 0.5);

    msg.expect("OPEN FOR MODIFICATION?", ans_no);
    // Answering no must leave the screen as it was, so the voucher grid stays empty.
    click(2, Qt::LeftButton);
    EXPECT_EQ(f->g1->rowCount(), 0);
    // Number and date are read before the click that opens, because opening empties the ledger and
    // puts the voucher's own date in the box.
    const QString receipt = f->ledger().g2->item(2, 7)->text();
    const QString working_day = f->tex->text();
    msg.expect("OPEN FOR MODIFICATION?", ans_yes);
    click(2, Qt::LeftButton);
    EXPECT_EQ(f->g1->rowCount(), 1);
    EXPECT_EQ(f->txt_vno->text(), receipt);
    EXPECT_EQ(f->tex->text(), "01/06/09");
    EXPECT_EQ(f->ledger().g2->rowCount(), 0) << "the account unselected empties its ledger";
    // NEW VOUCHER goes back to the date the screen had.
    f->cmd_new->click();
    EXPECT_EQ(f->tex->text(), working_day);
}

// A click that leaves the date box with a date outside the year is refused
// before it does anything: the box says so and keeps the focus, and the
// ledger neither opens nor prints the receipt clicked.
TEST_F(ReceiptForm, ClickLeavingADateOutsideTheYearIsRefusedBeforeItActs)
{
    PrintToFiles printers;
    CatchPreviews previews;
    auto f = open_form();
    f->combo_accounts->setCurrentIndex(f->combo_accounts->findData(QVariant::fromValue<qlonglong>(customer)));
    f->ledger().Command1->click();
    ASSERT_EQ(f->ledger().g2->rowCount(), 5);
    // Worked out once for both passes and the last click: a refused click leaves the ledger as it
    // was, so the receipt stays in the same place.
    const QPoint receipt_row = f->ledger().g2->visualItemRect(f->ledger().g2->item(2, 0)).center();
    for (const Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
        SCOPED_TRACE(b == Qt::LeftButton ? "left button: open" : "right button: print");
        // Each pass needs the focus in the date box, since it is leaving that box that sets off
        // the check. The pass before must have given it back.
        ASSERT_TRUE(has_focus(f->tex));
        // The first day after the year, which ends on 31 March 2010.
        f->tex->setText("01/04/10");
        // The count from before lets the test tell one box from two for a single click.
        const std::size_t boxes = msg.shown().size();
        msg.expect("INVALID DATE");
        QTest::mouseClick(f->ledger().g2->viewport(), b, {}, receipt_row);
        EXPECT_TRUE(msg.script_done()) << "the date was not checked before the click acted";
        // Lets waiting events run, so that a second box or a late opening would happen before the
        // checks below.
        tarvo::test::settle();
        EXPECT_EQ(msg.shown().size(), boxes + 1) << "one click, one check";
        EXPECT_TRUE(has_focus(f->tex));
        EXPECT_TRUE(previews.requests().empty());
        EXPECT_EQ(f->g1->rowCount(), 0);
    }
    // A date within the year lets the same click through.
    f->tex->setText("31/03/10");
    msg.expect("OPEN FOR MODIFICATION?", ans_yes);
    QTest::mouseClick(f->ledger().g2->viewport(), Qt::LeftButton, {}, receipt_row);
    EXPECT_EQ(f->g1->rowCount(), 1);
    EXPECT_EQ(f->tex->text(), "01/06/09");
}

TEST_F(ReceiptForm, OtherUsersOpenFromTheLedgerByTheirPermission)
{
    // Another user than the one the other tests work as; for this one the right to open a voucher
    // has to be granted.
    state.cur_user_id = 2;
    auto f = open_form();
    f->tex->setText("31/03/10");  // a working day the clicks' date check passes
    f->combo_accounts->setCurrentIndex(f->combo_accounts->findData(QVariant::fromValue<qlonglong>(customer)));
    f->ledger().Command1->click();
    const QPoint receipt_row = f->ledger().g2->visualItemRect(f->ledger().g2->item(2, 0)).center();
    QTest::mouseClick(f->ledger().g2->viewport(), Qt::LeftButton, {},
                      receipt_row);  // no permission: nothing asked
    // The row is added while the form is already open, and the next click honours it, so the
    // permission is read at the click and not when the form is made.
    db().run_sql("insert into protect (mnu_name, user_id, permit) values ('mnu_vouch_mod', 2, -1)");
    // The question itself proves that the permission was found, so no is answer enough.
    msg.expect("OPEN FOR MODIFICATION?", ans_no);
    QTest::mouseClick(f->ledger().g2->viewport(), Qt::LeftButton, {}, receipt_row);
}

// A named statement that takes away one of the lists without which the screen can't be set up.
struct MissingList {
    const char* name;
    const char* statement;
};

void PrintTo(const MissingList& c, std::ostream* os)
{
    *os << c.name;
}

class ReceiptFormLists : public VoucherTest, public ::testing::WithParamInterface<MissingList> {};

TEST_P(ReceiptFormLists, EmptyListStopsTheSetUp)
{
    // Has to run before the form is constructed, because the constructor reads the lists.
    db().run_sql(GetParam().statement);
    msg.expect("NO LEDGER ACCOUNTS FOUND. UNABLE TO INITIALISE VOUCHER.");
    Receipts f(state);
    EXPECT_EQ(msg.shown().back().title, "TARVO : MISSING DATA INFORMATION");
    // The set-up stops before the choices are filled in; a complete one has 3 of them, as the last
    // test of the form shows.
    EXPECT_EQ(f.settlement().lis_cat->count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Receipt, ReceiptFormLists,
    ::testing::Values(MissingList{"no_user_account", "delete from ledger_acts where code > 100"},
                      MissingList{"no_cash_account", "update ledger_acts set type = 34 where code = 1"},
                      MissingList{"no_other_cash_account", "delete from ledger_acts where code = 50"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceiptForm, NewDataFileWithACustomerOpensTheScreen)
{
    Receipts f(state);
    // The counterpart of the missing lists: with the accounts left as the fixture makes them, the
    // same constructor shows no message.
    EXPECT_TRUE(msg.shown().empty());
    EXPECT_EQ(f.settlement().lis_cat->count(), 3);
    EXPECT_EQ(f.line_entry().combo_cash->count(), 2);
    EXPECT_EQ(f.line_entry().combo_cash->itemText(1), "PETTY CASH");
}

}  // namespace
}  // namespace tarvo::vouchers
