// The purchase and delivery-note screens' header, panels, SAVE and
// "Prev. Bills", driven offscreen with keys and read back from the screen
// and the data file.
#include "screen_kit/click_label.h"
#include "stock_in/forms/delivery.h"
#include "stock_in/forms/purchase.h"
#include "stock_in/stock_in_data.h"
#include "stock_in/stock_in_save.h"
#include "entry_screen_fixture.h"
#include "support/focus.h"
#include "support/wait.h"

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
#include <functional>
#include <memory>

using tarvo::test::has_focus;

namespace tarvo::stock_in {
namespace {

using namespace tarvo::stock_in::test;


// Fixture for keyboard and mouse tests of the entry screens. A test opens a form with open_form,
// fills it through its widgets, then compares what the screen shows with what the tables hold:
// inventory for the stock lines, daybok for the account postings and outstandings for the
// supplier's bill. A message box is announced with msg.expect before the action that raises it,
// while refusals written to the form are read from lbl_msg.
class EntrySave : public EntryScreenTest {
protected:
    void SetUp() override
    {
        // The base set-up has to be called by hand, because this override replaces it. It comes
        // before the account is added, since that writes through db().
        EntryScreenTest::SetUp();
        add_panel_account(db(), 302, "DISCOUNT RECEIVED", 39);
    }

    // The purchase the tests reopen, from the first supplier.
    SaveOutcome saved_purchase(std::initializer_list<std::pair<Ctl, const char*>> boxes, bool no_accounts = false)
    {
        // The class name is needed here: the helper above hides the base one of the same name, so
        // a plain call would not find the version with four arguments. The last argument is the
        // narration, which a reopened purchase shows again in txt_tag.
        return EntryScreenTest::saved_purchase(201, boxes, no_accounts, "FIRST BILL");
    }
};

// Goes through a whole purchase with Enter alone once the lines are in, so a change to the tab
// order of the accounts panel breaks it. It then checks the posted rows and that the form has been
// emptied for the next bill.
TEST_F(EntrySave, APurchaseSavedFromTheKeyboard)
{
    auto f = open_form<purchase>();
    choose_supplier(*f);
    f->header().txt_bill_no->setText("INV-7");
    add_line(*f, "PARAC", "B1", "2");
    add_line(*f, "PARVO", "B2", "3");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 2) << f->line_entry().lbl_msg->text().toStdString();
    // Read after the lines are added and before SAVE. Adding lines must not use up a voucher
    // number, so the saved entry is expected to take exactly this one and leave the counter one
    // higher.
    const long long counter = next_vno();

    QTest::keyClick(f.get(), Qt::Key_2, Qt::AltModifier);  // "ACCOUNTS ( &2 )"
    ASSERT_TRUE(has_focus(f->accounts()->txt_pur_4));
    type(f->accounts()->txt_pur_4, "1000");
    enter(f->accounts()->txt_pur_4);
    ASSERT_TRUE(has_focus(f->accounts()->txt_vat_4));
    EXPECT_EQ(f->accounts()->txt_tot->text(), "1000.00");
    type(f->accounts()->txt_vat_4, "50");
    QLineEdit* at = f->accounts()->txt_vat_4;
    // Enter is sent to the box that should hold the focus, and the next one must then have it. The
    // VAT total is not read here, as the boxes in between keep their starting figures.
    for (QLineEdit* next : {f->accounts()->txt_pur_12, f->accounts()->txt_vat_12, f->accounts()->txt_pur_0,
                            f->accounts()->txt_mrp_tot4, f->accounts()->txt_pur_is, f->accounts()->txt_cst,
                            f->accounts()->txt_round}) {
        enter(at);
        ASSERT_TRUE(has_focus(next));
        at = next;
    }
    // The round-off may be negative and is added with its sign: 1000 + 50 - 0.30 gives 1049.70.
    type(f->accounts()->txt_round, "-0.30");
    enter(f->accounts()->txt_round);
    EXPECT_EQ(f->accounts()->txt_tot->text(), "1049.70");
    // The round-off is followed by the MRP total of the 12.5 % class.
    QWidget* from = f->accounts()->txt_mrp_tot12;
    // The first Enter goes to txt_mrp_tot12 itself. The list mixes combo boxes with line edits,
    // hence the QWidget pointers. The debit and credit amounts are left empty, so Enter passes
    // them without asking for an account.
    for (QWidget* next : std::initializer_list<QWidget*>{
             f->accounts()->tex_due, f->accounts()->combo_debit, f->accounts()->txt_debit,
             f->accounts()->combo_credit, f->accounts()->txt_credit, f->accounts()->txt_tag}) {
        enter(from);
        ASSERT_TRUE(has_focus(next));
        from = next;
    }
    type(f->accounts()->txt_tag, "first bill");
    enter(f->accounts()->txt_tag);
    ASSERT_TRUE(has_focus(f->accounts()->chk1));  // "Checked"
    // Enter on the check box moves on to SAVE, and Enter on the button then runs the save, so the
    // mouse is not needed.
    enter(f->accounts()->chk1);
    ASSERT_TRUE(has_focus(f->cmd_save));
    enter(f->cmd_save);

    const long long vno = counter;
    EXPECT_EQ(next_vno(), counter + 1);
    // Sorted by code so that the rows line up with the two arrays below. Three rows are expected,
    // one for each figure that is not zero; the boxes left at 0 post nothing.
    const auto rows = db().rows("select * from daybok order by code");
    ASSERT_EQ(rows.size(), 3u) << f->line_entry().lbl_msg->text().toStdString();
    // Pairs of recact and payact. The purchase and its VAT have the supplier, 201, on the paying
    // side. The negative round-off of -0.30 is posted with the sides swapped and a positive amount
    // of 0.30, so no negative amount reaches the table.
    const int sides[3][2] = {{16, 201}, {20, 201}, {201, 23}};
    const char* amounts[3] = {"1000", "50", "0.30"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i]["vno"].toLongLong(), vno);
        EXPECT_EQ(rows[i]["v_type"].toString(), "PR");
        EXPECT_EQ(rows[i]["recact"].toInt(), sides[i][0]);
        EXPECT_EQ(rows[i]["payact"].toInt(), sides[i][1]);
        EXPECT_EQ(amt(rows[i]["amount"]), amt(amounts[i]));
        EXPECT_EQ(rows[i]["narration"].toString(), "first bill");
        EXPECT_EQ(rows[i]["vdate"].toDate(), QDate::currentDate());
    }
    const auto bills = db().rows("select * from outstandings");
    ASSERT_EQ(bills.size(), 1u);
    // The supplier is owed the panel total, round-off included, in one bill: 1000 + 50 - 0.30.
    EXPECT_EQ(amt(bills[0]["ori_cr_amt"]), amt("1049.70"));
    EXPECT_EQ(bills[0]["v_type"].toString(), "PR");
    // A line still being entered is a draft with unsaved = 3. Saving brings both lines to modify =
    // 0 and unsaved = 0 and stamps them with the voucher and bill numbers.
    EXPECT_EQ(count("select count(*) from inventory where vno = ? and modify = 0 and unsaved = 0 "
                    "and pur_bill_no = 'INV-7'",
                    {vno}),
              2);

    // The form is ready for the next entry.
    EXPECT_EQ(f->item_grid().g1->rowCount(), 0);
    // A voucher number of 0 on the screen means that no saved entry is loaded. The number just
    // used stays available in last_saved_vno.
    EXPECT_EQ(f->header().txt_vno->text(), "0");
    EXPECT_EQ(f->last_saved_vno, vno);
    EXPECT_EQ(f->last_saved_supplier, 201);
    EXPECT_EQ(f->header().txt_bill_no->text(), "");
    EXPECT_EQ(f->header().tex1->displayText(), QDate::currentDate().toString("dd/MM/yy"));
    EXPECT_EQ(f->accounts()->tex_due->displayText(), f->header().tex1->displayText());
    EXPECT_TRUE(f->header().Option1->isChecked());
    EXPECT_EQ(f->header().combo_accounts->currentIndex(), -1);
    EXPECT_TRUE(f->header().combo_accounts->isEnabled());
    EXPECT_TRUE(has_focus(f->header().combo_accounts));
    EXPECT_EQ(f->accounts()->txt_pur_4->text(), "0");
    EXPECT_EQ(f->accounts()->txt_round->text(), "0");
    EXPECT_EQ(f->accounts()->txt_debit->text(), "");
    EXPECT_EQ(f->accounts()->txt_tag->text(), "");
    EXPECT_EQ(f->accounts()->txt_tot->text(), "0.00");
    EXPECT_EQ(f->accounts()->txt_rtn_tot->text(), "0");
    EXPECT_EQ(f->accounts()->Label62->text(), "SHOW CREDIT &NOTES");
    // Clearing the summary empties the amounts but keeps the class names, so the row is still
    // labelled.
    EXPECT_EQ(cell(f->class_summary().g4, sum_low, scol_pur), "");
    EXPECT_EQ(cell(f->class_summary().g4, sum_low, scol_class), "5%");
    // Closing is allowed because no draft lines are left; with an unsaved line in the grid the
    // form refuses.
    EXPECT_TRUE(f->close());
}

// Reopens a saved purchase, takes one figure out and saves again. The voucher number, the counter
// and the codes of the rows that remain must not change, which tells an update in place from a
// delete and a fresh insert.
TEST_F(EntrySave, AReopenedPurchaseIsSavedAgainUnderItsNumber)
{
    const SaveOutcome saved =
        saved_purchase({{Ctl::txt_pur_4, "1000"}, {Ctl::txt_vat_4, "50"}, {Ctl::txt_round, "-0.30"}}, true);
    // With the rows sorted by code, index 0 is the purchase of 1000, 1 the VAT and 2 the
    // round-off. The comparison after the second save relies on this order.
    const auto before = db().rows("select * from daybok order by code");
    const long long counter = next_vno();

    auto f = open_form<purchase>();
    choose_supplier(*f);
    open_first_saved(*f);
    ASSERT_EQ(f->item_grid().g1->rowCount(), 2);
    EXPECT_EQ(f->header().txt_vno->text(), QString::number(saved.vno));
    EXPECT_EQ(f->header().txt_bill_no->text(), "INV-7");
    EXPECT_TRUE(f->editing_saved);
    // Supplier and bill list are locked while a saved entry is loaded, so its lines cannot be
    // moved to another supplier or mixed with another bill.
    EXPECT_FALSE(f->header().combo_accounts->isEnabled());
    EXPECT_FALSE(f->header().Combo_bills->isEnabled());
    EXPECT_TRUE(has_focus(f->line_entry().txt_product));
    EXPECT_EQ(f->accounts()->txt_pur_4->text(), "1000.00");
    EXPECT_EQ(f->accounts()->txt_round->text(), "-0.3");
    // The box remembers the code of the row it was filled from in its Tag property, which ties the
    // figure on the screen to its posting.
    EXPECT_EQ(f->accounts()->txt_pur_4->property("Tag").toString(), before[0]["code"].toString());
    EXPECT_EQ(f->accounts()->txt_tot->text(), "1049.70");
    // The "No Accounts" mark is restored with the entry although its check box is hidden, and the
    // second save must write it back as unact = 1.
    EXPECT_TRUE(f->accounts()->chk_account->isChecked());
    EXPECT_FALSE(f->accounts()->chk_account->isVisible());
    EXPECT_EQ(f->accounts()->txt_tag->text(), "FIRST BILL");
    // Accounting, due and bill dates lie 12, 40 and 10 days into the year. Three different days
    // show up a box filled from the wrong column.
    EXPECT_EQ(f->header().tex->displayText(), state.fin_yr_start.addDays(12).toString("dd/MM/yy"));
    EXPECT_EQ(f->accounts()->tex_due->displayText(), state.fin_yr_start.addDays(40).toString("dd/MM/yy"));
    EXPECT_EQ(f->header().tex1->displayText(), state.fin_yr_start.addDays(10).toString("dd/MM/yy"));
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_batch), "S1");
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_p_tax),
              "5.00");  // a saved line's figures in their fixed formats
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_u_rate), "10.5000");
    EXPECT_EQ(cell(f->item_grid().g1, 0, col_disc), "0.00");
    EXPECT_FALSE(cell(f->class_summary().g4, sum_low, scol_pur).isEmpty());
    // Opening the entry makes a draft for both of its lines, so edits do not touch the saved lines
    // until SAVE.
    EXPECT_EQ(count("select count(*) from inventory where modify = 1 and unsaved = 3"), 2);

    // The low-rate purchase set back to 0: its row goes, the others stay.
    f->accounts()->txt_pur_4->setText("0");
    f->cmd_save->click();
    EXPECT_EQ(f->line_entry().lbl_msg->text(), "SAVED. VOUCHER NO " + QString::number(saved.vno));
    EXPECT_EQ(next_vno(), counter);
    const auto after = db().rows("select * from daybok order by code");
    ASSERT_EQ(after.size(), 2u);
    // Old rows 1 and 2 have moved up to 0 and 1 with their codes intact; the purchase row that
    // stood first is gone.
    EXPECT_EQ(after[0]["code"], before[1]["code"]);
    EXPECT_EQ(after[1]["code"], before[2]["code"]);
    for (const QVariantMap& r : after) {
        EXPECT_EQ(r["vno"].toLongLong(), saved.vno);
        EXPECT_EQ(r["unact"].toInt(), 1);  // "No Accounts" came back with the purchase
    }
    const auto bills = db().rows("select * from outstandings");
    ASSERT_EQ(bills.size(), 1u);
    // The bill follows the new total, 50 - 0.30 = 49.70, and it is still a single row: the old one
    // was not left beside it.
    EXPECT_EQ(amt(bills[0]["ori_cr_amt"]), amt("49.70"));
    EXPECT_EQ(amt(bills[0]["cr_amt"]), amt("49.70"));
    EXPECT_EQ(count("select count(*) from inventory where modify = 0 and unsaved = 0 and vno = ?",
                    {qlonglong(saved.vno)}),
              2);
    EXPECT_FALSE(f->editing_saved);
    EXPECT_EQ(f->last_saved_vno, saved.vno);
    EXPECT_FALSE(f->accounts()->chk_account->isChecked());
    EXPECT_TRUE(f->close());
}

// A purchase saved with no L.R. number and no narration, opened again: the
// boxes stay empty (the data file keeps "-" for an empty text), and the
// product's previous purchases list each saved line once, not its draft too.
TEST_F(EntrySave, AReopenedPurchaseShowsItsBoxesAndPurchasesOnce)
{
    // Calls the base helper directly, because the one in this fixture would add the narration
    // "FIRST BILL" and txt_tag would not be empty.
    EntryScreenTest::saved_purchase(201, {{Ctl::txt_pur_4, "1000"}, {Ctl::txt_vat_4, "50"}}, true);
    auto f = open_form<purchase>();
    choose_supplier(*f);
    open_first_saved(*f);
    ASSERT_EQ(f->item_grid().g1->rowCount(), 2);
    EXPECT_EQ(f->header().txt_lrno->text(), "");
    EXPECT_EQ(f->accounts()->txt_tag->text(), "");
    f->previous_purchases().list(db(), 7);
    // Two rows in the list against four in the table: the drafts made by reopening are left out.
    EXPECT_EQ(f->previous_purchases().g3->rowCount(), 2);
    EXPECT_EQ(count("select count(*) from inventory where mcode = 7"), 4);  // the saved lines and their drafts
    // Reopening alone is enough to block closing, since the drafts exist even though nothing has
    // been edited.
    msg.expect("SAVE THE PURCHASES BEFORE CLOSING");
    EXPECT_FALSE(f->close());
}

// Takes "Prev. Bills" through its refusals in turn: no supplier chosen, lines already in the grid,
// and a bill that was opened elsewhere after the list had been filled.
TEST_F(EntrySave, PreviousBillsRefusesAndTellsOfAnEntryTakenMeanwhile)
{
    const SaveOutcome saved = saved_purchase({{Ctl::txt_pur_4, "100"}});
    auto f = open_form<purchase>();

    msg.expect("SELECT SUPPLIER");
    f->header().pre_bills->click();
    EXPECT_TRUE(has_focus(f->header().combo_accounts));
    EXPECT_EQ(msg.shown().back().title, "TARVO INVALID SELECTION");

    choose_supplier(*f, "ZENITH DRUGS");  // nothing saved: an empty list and no message
    f->header().pre_bills->click();
    EXPECT_EQ(f->header().Combo_bills->count(), 0);

    choose_supplier(*f);
    add_line(*f, "PARAC", "N1", "1");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    msg.expect("COMPLETE EXISING ENTRY");
    f->header().pre_bills->click();
    EXPECT_EQ(msg.shown().back().title, "TARVO INVALID OPERATION");
    EXPECT_TRUE(has_focus(f->line_entry().txt_product));
    // The delete works on the current row, so the row is made current first. With the grid empty
    // again the button is accepted.
    f->item_grid().g1->setCurrentCell(0, 0);
    f->cmd_delete_row_Click();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 0);

    // The list is read; another workstation opens the entry before Enter.
    f->header().pre_bills->click();
    ASSERT_EQ(f->header().Combo_bills->count(), 1);
    // A second connection to the same data file plays the other workstation and opens the entry as
    // user 2. It does so after the list was filled, so the bill is still offered here and the
    // clash can be noticed only when it is picked.
    Db other = file.open_another();
    ASSERT_EQ(load_saved_entry(other, purchase_member(), saved.vno, 2).result, OpenResult::opened);
    key(f->header().Combo_bills, Qt::Key_Down);
    msg.expect("NO BILL FOUND OR OPENED FOR MODIFICATION ON OTHER COMPUTER.");
    enter(f->header().Combo_bills);
    EXPECT_EQ(f->item_grid().g1->rowCount(), 0);
    EXPECT_EQ(f->header().txt_vno->text(), "0");
    EXPECT_FALSE(f->editing_saved);
    // Both lines still carry modify = 2, the user number given to the other connection: the
    // refused attempt has not taken the entry over.
    EXPECT_EQ(count("select count(*) from inventory where modify = 2 and saved_entry = 0"), 2);
    EXPECT_TRUE(f->close());
}

// Runs SAVE against one bad input at a time. A refusal must put its message on the message line,
// move the focus to the box at fault and leave the voucher counter and the tables as they were.
TEST_F(EntrySave, SaveRefusesOnTheMessageLineAndWritesNothing)
{
    auto f = open_form<purchase>();
    choose_supplier(*f);
    f->header().txt_bill_no->setText("INV-7");
    const long long counter = next_vno();

    f->cmd_save->click();
    EXPECT_EQ(f->line_entry().lbl_msg->text(), "NOTHING TO SAVE.");
    EXPECT_TRUE(has_focus(f->line_entry().txt_product));

    add_line(*f, "PARAC", "B1", "2");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    // One row for each refusal: prepare spoils a form that is otherwise ready to save, and focus
    // names the widget that must end up with the focus. Both take the form as a parameter, so the
    // table holds no pointers to widgets.
    const struct {
        const char* name;
        std::function<void(StockInEntryForm&)> prepare;
        const char* message;
        std::function<QWidget*(StockInEntryForm&)> focus;
    } cases[] = {
        {"blank bill number", [](StockInEntryForm& f) { f.header().txt_bill_no->setText("  "); },
         "INVALID BILL NO.", [](StockInEntryForm& f) { return f.header().txt_bill_no; }},
        {"L.R. number without a date",
         [](StockInEntryForm& f) {
             f.header().txt_lrno->setText("LR-1");
             f.header().tex_lrdate->setText("");
         },
         "INVALID DATE", [](StockInEntryForm& f) { return f.header().tex_lrdate; }},
        {"returns above the purchase, typed and not left",
         [](StockInEntryForm& f) {
             // setText does not leave the box, so the check made on leaving never runs and SAVE
             // has to make it. The figures sit just past the limit: 100.01 returned against 100
             // bought.
             f.accounts()->txt_pur_4->setText("100");
             f.accounts()->txt_prtn_4->setText("100.01");
         },
         "CREDIT NOTE WITH HIGHER VALUE THAN PURCHASE AMOUNT WILL NOT BE ACCEPTED.",
         [](StockInEntryForm& f) { return f.accounts()->txt_prtn_4; }},
        {"an addition without its account",
         [](StockInEntryForm& f) { f.accounts()->txt_credit->setText("10"); },
         "SELECT ACCOUNT FOR ADDITIONS.", [](StockInEntryForm& f) { return f.accounts()->combo_credit; }},
        {"a negative purchase figure", [](StockInEntryForm& f) { f.accounts()->txt_pur_0->setText("-5"); },
         "INVALID DATA", [](StockInEntryForm& f) { return f.accounts()->txt_pur_0; }},
        {"a deduction from the return without its account",
         [](StockInEntryForm& f) {
             f.accounts()->txt_pur_4->setText("100");
             f.accounts()->txt_prtn_4->setText("10");
             f.accounts()->txt_rtn_credit->setText("3");
         },
         "SELECT ACCOUNT FOR DEDUCTIONS.",
         [](StockInEntryForm& f) { return f.accounts()->combo_rtn_credit; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back what an earlier case may have spoilt, so that a case fails for its own reason
        // and not for one left over.
        f->header().txt_bill_no->setText("INV-7");
        f->header().txt_lrno->clear();
        f->header().tex_lrdate->setText(f->header().tex1->displayText());
        for (QLineEdit* e : {f->accounts()->txt_pur_4, f->accounts()->txt_pur_0, f->accounts()->txt_prtn_4,
                             f->accounts()->txt_rtn_credit})
            e->setText("0");
        f->accounts()->txt_credit->clear();
        // Label62_Click switches the returns panel over, so it is called only when the panel is
        // open; otherwise it would open it.
        if (f->accounts()->pic_creditnotes->isVisible())
            f->Label62_Click();
        // The focus starts in a box that no case expects, so finding it in the right one proves
        // that SAVE moved it.
        f->line_entry().txt_product->setFocus();
        f->line_entry().lbl_msg->clear();
        c.prepare(*f);
        f->cmd_save->click();
        EXPECT_EQ(f->line_entry().lbl_msg->text(), c.message);
        EXPECT_TRUE(has_focus(c.focus(*f)));
        // A box inside the returns panel cannot take the focus while the panel is hidden, so SAVE
        // must open the panel first and change its label to match.
        if (f->accounts()->pic_creditnotes->isAncestorOf(c.focus(*f))) {
            EXPECT_TRUE(f->accounts()->pic_creditnotes->isVisible());
            EXPECT_EQ(f->accounts()->Label62->text(), "HIDE CR. &NOTES");
        }
        EXPECT_EQ(next_vno(), counter);
        EXPECT_EQ(count("select count(*) from daybok"), 0);
        // The one line typed before the loop is still a draft after every refusal, neither saved
        // nor lost. This is also why closing is refused at the end.
        EXPECT_EQ(count("select count(*) from inventory where unsaved = 3"), 1);
    }
    msg.expect("SAVE THE PURCHASES BEFORE CLOSING");
    EXPECT_FALSE(f->close());
}

TEST_F(EntrySave, HeaderBoxesHoldTheFocusUntilTheyAreRight)
{
    EntryHeader h = entry_header(201, "INV-7");
    // Puts a line with bill number INV-7 for supplier 201 straight into the data file, so the
    // number typed later is already in use.
    ASSERT_TRUE(add_stock_line(db(), purchase_member(), h, stock_line(7, 1, 0, 10), 5, false).ok);
    // Set before the form is opened, as the captions of the VAT boxes depend on the scheme and are
    // read right after opening.
    state.vat_scheme = 2;
    auto f = open_form<purchase>();
    EXPECT_EQ(f->findChild<QLabel*>("lbl_txt_pur_12")->text(), "VAT PUR 14%");
    EXPECT_EQ(f->findChild<QLabel*>("lbl_txt_pur_is")->text(), "VAT PUR 4%");
    EXPECT_EQ(f->findChild<QLabel*>("lbl_txt_rtn_is")->text(), " I. STATE PUR RTN");
    choose_supplier(*f);

    // Another row of the supplier carries the number, typed here in small letters.
    f->header().txt_bill_no->setFocus();
    type(f->header().txt_bill_no, "inv-7");
    // Answering no keeps the focus in the box so that the number can be changed; answering yes to
    // the same question accepts the duplicate and moves on to the bill date.
    msg.expect("DUPLICATE BILL NO FOUND. PROCEED.", ans_no);
    enter(f->header().txt_bill_no);
    EXPECT_TRUE(has_focus(f->header().txt_bill_no));
    EXPECT_EQ(msg.shown().back().title, "TARVO WARING");
    msg.expect("DUPLICATE BILL NO FOUND. PROCEED.", ans_yes);
    enter(f->header().txt_bill_no);
    ASSERT_TRUE(has_focus(f->header().tex1));

    // The bill date carries the accounting and due dates along.
    const QString day = state.fin_yr_start.addDays(3).toString("dd/MM/yy");
    f->header().tex1->setText(day);
    EXPECT_EQ(f->header().tex->displayText(), day);
    EXPECT_EQ(f->accounts()->tex_due->displayText(), day);
    f->header().tex1->setText("");
    enter(f->header().tex1);
    EXPECT_TRUE(has_focus(f->header().tex1));
    EXPECT_EQ(f->line_entry().lbl_msg->text(), "INVALID DATE");
    f->header().tex1->setText(day);
    enter(f->header().tex1);
    ASSERT_TRUE(has_focus(f->header().tex));

    // Checks the edges of the financial year for the accounting date: the day before it starts and
    // the day after it ends are refused, while the first day itself is accepted.
    const struct {
        QDate date;
        bool leaves;
    } dates[] = {{state.fin_yr_start.addDays(-1), false},
                 {state.fin_yr_end.addDays(1), false},
                 {state.fin_yr_start, true}};
    for (const auto& d : dates) {
        f->header().tex->setFocus();
        f->line_entry().lbl_msg->clear();
        f->header().tex->setText(d.date.toString("dd/MM/yy"));
        enter(f->header().tex);
        // Compares two truth values: the focus must still be in the box exactly when the date is
        // refused.
        EXPECT_EQ(tarvo::test::focus_in(f.get()) == f->header().tex, !d.leaves)
            << d.date.toString().toStdString();
        EXPECT_EQ(f->line_entry().lbl_msg->text(), d.leaves ? "" : "INVALID DATE");
    }
    EXPECT_EQ(f->header().tex1->displayText(), day);  // the accounting date leaves the bill date alone
    EXPECT_TRUE(f->close());
}

TEST_F(EntrySave, CopyToAccountsAndTheReturnsPanel)
{
    auto f = open_form<purchase>();
    choose_supplier(*f);
    f->header().txt_bill_no->setText("INV-7");
    add_line(*f, "PARAC", "B1", "2");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    // Typed before the copy to show that copying the class summary fills the purchase and VAT
    // boxes but leaves the round-off alone.
    f->accounts()->txt_round->setText("0.40");
    f->accounts()->Command1->click();
    EXPECT_EQ(f->accounts()->txt_pur_4->text(),
              cell(f->class_summary().g4, sum_low, scol_pur));  // no discount on the line
    EXPECT_EQ(f->accounts()->txt_vat_4->text(), cell(f->class_summary().g4, sum_low, scol_vat));
    EXPECT_EQ(f->accounts()->txt_round->text(), "0.40");
    EXPECT_TRUE(has_focus(f->accounts()->txt_pur_4));
    // The figures copied are 160 and 8 of VAT; with the 0.40 round-off they make 168.40.
    EXPECT_EQ(f->accounts()->txt_tot->text(), "168.40");

    // A negative figure cannot be left; the round off can.
    type(f->accounts()->txt_pur_4, "-1");
    enter(f->accounts()->txt_pur_4);
    EXPECT_TRUE(has_focus(f->accounts()->txt_pur_4));
    EXPECT_EQ(f->line_entry().lbl_msg->text(), "INVALID DATA");
    type(f->accounts()->txt_pur_4, "160");
    enter(f->accounts()->txt_pur_4);
    EXPECT_TRUE(has_focus(f->accounts()->txt_vat_4));
    // An addition without its account sends the focus to the account list.
    f->accounts()->txt_credit->setFocus();
    type(f->accounts()->txt_credit, "10");
    enter(f->accounts()->txt_credit);
    EXPECT_EQ(f->line_entry().lbl_msg->text(), "SELECT ACCOUNT FOR ADDITIONS.");
    EXPECT_TRUE(has_focus(f->accounts()->combo_credit));
    // With an account chosen the same amount is accepted, and the total grows by the addition:
    // 168.40 + 10 = 178.40.
    f->accounts()->combo_credit->setCurrentIndex(f->accounts()->combo_credit->findText("FREIGHT INWARD"));
    f->accounts()->txt_credit->setFocus();
    enter(f->accounts()->txt_credit);
    EXPECT_TRUE(has_focus(f->accounts()->txt_tag));
    EXPECT_EQ(f->accounts()->txt_tot->text(), "178.40");

    f->Label62_Click();
    EXPECT_TRUE(f->accounts()->pic_creditnotes->isVisible());
    EXPECT_EQ(f->accounts()->Label62->text(), "HIDE CR. &NOTES");
    ASSERT_TRUE(has_focus(f->accounts()->txt_prtn_4));
    type(f->accounts()->txt_prtn_4, "20");
    enter(f->accounts()->txt_prtn_4);
    EXPECT_TRUE(has_focus(f->accounts()->txt_vrtn_4));
    EXPECT_EQ(f->accounts()->txt_rtn_tot->text(), "20");
    f->accounts()->txt_note_no->setText("CN-1");
    // Leaving the panel for the rest of the form hides it.
    f->line_entry().txt_product->setFocus();
    EXPECT_FALSE(f->accounts()->pic_creditnotes->isVisible());
    EXPECT_EQ(f->accounts()->Label62->text(), "SHOW CREDIT &NOTES");

    f->cmd_save->click();
    // A return is posted as a separate DN row with the sides of a purchase reversed, 201 receiving
    // and 16 paying, and it carries the credit note's own number. The panel was hidden when SAVE
    // was clicked, so hiding it does not discard its figures.
    EXPECT_EQ(count("select count(*) from daybok where v_type = 'DN' and recact = 201 and payact = 16 "
                    "and pur_bill_no = 'CN-1'"),
              1);
    EXPECT_EQ(count("select count(*) from daybok where v_type = 'PR' and recact = 301 and payact = 201"), 1);
    // The bill is net of the return: 178.40 - 20 = 158.40.
    EXPECT_EQ(amt(db().scalar("select ori_cr_amt from outstandings")), amt("158.40"));
    EXPECT_TRUE(f->close());
}

// A delivery note takes a voucher number and stores its lines but posts nothing to the accounts.
// Reopened with a line added, it keeps its number.
TEST_F(EntrySave, ADeliveryNoteIsSavedAndOpenedAgain)
{
    auto f = open_form<delivery>();
    choose_supplier(*f);
    // The spaces around the number are deliberate: it must be stored, and shown again, as DN-3.
    f->header().txt_bill_no->setText(" DN-3 ");
    add_line(*f, "PARAC", "D1", "2");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    const long long counter = next_vno();
    f->cmd_save->setFocus();
    enter(f->cmd_save);
    EXPECT_EQ(f->item_grid().g1->rowCount(), 0);
    EXPECT_EQ(next_vno(), counter + 1);
    EXPECT_EQ(
        count("select count(*) from inventory where del_note_no = 'DN-3' and modify = 0 and unsaved = 0"), 1);
    EXPECT_EQ(count("select count(*) from daybok"), 0);
    EXPECT_EQ(count("select count(*) from outstandings"), 0);

    choose_supplier(*f);
    open_first_saved(*f);
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(f->header().txt_bill_no->text(), "DN-3");
    EXPECT_TRUE(f->editing_saved);
    add_line(*f, "PARVO", "D2", "1");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 2);
    f->cmd_save->click();
    EXPECT_EQ(next_vno(), counter + 1);
    // The line added after reopening ends up under the same voucher number as the first one, which
    // is the counter value read before the first save.
    EXPECT_EQ(count("select count(*) from inventory where vno = ? and modify = 0 and op = 4", {counter}), 2);
    EXPECT_TRUE(f->close());
}

// The program ended while a reopened purchase was in the form: its lines
// come back as drafts under its number, with its panels, and SAVE keeps
// that number.
TEST_F(EntrySave, AReopenedPurchaseLeftUnsavedComesBackUnderItsNumber)
{
    const SaveOutcome saved = saved_purchase({{Ctl::txt_pur_4, "1000"}, {Ctl::txt_round, "0.40"}});
    // Opens the entry in the data file without a form, which leaves the same drafts behind as a
    // session that ended early. The current user's number is passed, so the form opened next finds
    // them as its own.
    ASSERT_EQ(load_saved_entry(db(), purchase_member(), saved.vno, state.cur_user_id).result,
              OpenResult::opened);
    const long long counter = next_vno();

    // Announced before open_form, because the drafts are picked up and reported while the form
    // opens.
    msg.expect("UN SAVED PURCHASE ITEMS RETREIVED.");
    auto f = open_form<purchase>();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 2);
    EXPECT_EQ(f->header().txt_vno->text(), QString::number(saved.vno));
    EXPECT_TRUE(f->editing_saved);
    EXPECT_EQ(f->accounts()->txt_pur_4->text(), "1000.00");
    EXPECT_EQ(f->accounts()->txt_round->text(), "0.40");
    EXPECT_EQ(f->header().tex->displayText(), state.fin_yr_start.addDays(12).toString("dd/MM/yy"));
    f->recompute_panel_total();
    EXPECT_EQ(f->accounts()->txt_tot->text(), "1000.40");
    // Setting the round-off to 0 removes its posting, so one daybok row remains and the bill falls
    // from 1000.40 to 1000.
    f->accounts()->txt_round->setText("0");
    f->cmd_save->click();
    EXPECT_EQ(f->line_entry().lbl_msg->text(), "SAVED. VOUCHER NO " + QString::number(saved.vno));
    EXPECT_EQ(next_vno(), counter);
    EXPECT_EQ(count("select count(*) from daybok where vno = ?", {qlonglong(saved.vno)}), 1);
    EXPECT_EQ(amt(db().scalar("select ori_cr_amt from outstandings")), amt("1000"));
    EXPECT_EQ(count("select count(*) from inventory where modify = 0 and vno = ?", {qlonglong(saved.vno)}),
              2);
    EXPECT_TRUE(f->close());
}

// Leaving a box with the mouse is checked as leaving it with Enter, and a
// click on SAVE checks the box it came from before saving.
TEST_F(EntrySave, ABoxLeftWithTheMouseIsCheckedToo)
{
    auto f = open_form<purchase>();
    choose_supplier(*f);
    f->header().txt_bill_no->setText("INV-7");
    add_line(*f, "PARAC", "B1", "2");
    f->accounts()->txt_pur_4->setFocus();
    type(f->accounts()->txt_pur_4, "-1");
    QTest::mouseClick(f->accounts()->txt_vat_4, Qt::LeftButton);
    EXPECT_TRUE(has_focus(f->accounts()->txt_pur_4));
    // Waits for the text instead of reading it once, since the message may arrive after the click
    // has returned.
    EXPECT_TRUE(tarvo::test::comes([&] { return f->line_entry().lbl_msg->text() == "INVALID DATA"; },
                                   "the message \"INVALID DATA\"",
                                   [&] { return f->line_entry().lbl_msg->text().toStdString(); }));

    // Cleared so that the next wait cannot be satisfied by the first message. The box still holds
    // -1, and the click on SAVE has to bring the refusal up again.
    f->line_entry().lbl_msg->clear();
    QTest::mouseClick(f->cmd_save, Qt::LeftButton);
    EXPECT_TRUE(tarvo::test::comes([&] { return f->line_entry().lbl_msg->text() == "INVALID DATA"; },
                                   "the message \"INVALID DATA\"",
                                   [&] { return f->line_entry().lbl_msg->text().toStdString(); }));
    EXPECT_TRUE(has_focus(f->accounts()->txt_pur_4));
    EXPECT_EQ(count("select count(*) from daybok"), 0);
    EXPECT_EQ(count("select count(*) from inventory where unsaved = 3"), 1);
    msg.expect("SAVE THE PURCHASES BEFORE CLOSING");
    EXPECT_FALSE(f->close());
}

}  // namespace
}  // namespace tarvo::stock_in
