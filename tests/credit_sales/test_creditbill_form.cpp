// The credit-bill screen driven offscreen with keys and clicks: opening
// with the user's drafts, the slots and their customer, the entry fields
// and their keys, the product list and bar-code box, ADD from the main
// window's Ctrl+F1, the line grid's and CLEAR ID's deletes, closing.
#include "billing/forms/find_bill.h"
#include "billing/forms/frm_reg_prods.h"
#include "billing/handed_rows.h"
#include "billing/sale_bill_data.h"
#include "credit_fixture.h"
#include "credit_sales/forms/credit_sales_menus.h"
#include "credit_sales/forms/creditbill.h"
#include "main_window/forms/mdiform1.h"
#include "screen_kit/click_label.h"
#include "stock_in/screen_support.h"
#include "support/focus.h"
#include "support/wait.h"

#include <QApplication>
#include <QDialog>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QChartView>
#include <QTest>
#include <gtest/gtest.h>

using tarvo::test::has_focus;
using tarvo::test::key_to;

namespace tarvo::credit_sales {
namespace {

using namespace tarvo::credit_sales::test;
using billing::BillSlots;
using tarvo::stock_in::test::cell;
using tarvo::stock_in::test::enter;
using tarvo::stock_in::test::key;
using tarvo::stock_in::test::open_screen;
using tarvo::stock_in::test::type;

const QColor red(0xFF, 0, 0);

QColor back(const QWidget* w)
{
    return w->palette().color(QPalette::Window);
}

class CreditBillForm : public CreditBillTest {
protected:
    std::unique_ptr<creditbill> open()
    {
        auto f =
            open_screen<creditbill>(state, [this](const QString& menu) { return rights.contains(menu); });
        f->show_form = [this](const QString& name) { opened << name; };
        f->ask_supervisor = [this] {
            opened << "frmLogin1";
            return supervisor_says;
        };
        f->show_products = [this](const ManufacturerProducts& p) {
            opened << "frm_prod";
            listed_manufacturer = p.man_code;
        };
        return f;
    }

    // A credit draft of user 5: 10.00 a unit unless said otherwise.
    long draft(int slot, int qty, const char* disc = "0", const char* vat = "5", long bill_no = 0,
               long vno = 0)
    {
        return write_draft(db(), {.op = 3,
                                  .slot = slot,
                                  .mcode = 7,
                                  .qty = qty,
                                  .disc = disc,
                                  .tax_rate = vat,
                                  .bill_no = bill_no,
                                  .vno = vno,
                                  .inv_date = QDate(2025, 5, 3)});
    }

    QStringList rights = {"show_prate_sale", "sb_com"};
    QStringList opened;
    long listed_manufacturer = 0;
    bool supervisor_says = true;
};

// ---------------------------------------------------------------- opening

// User 5's credit drafts in slot 5 and in slot 2 (the newest), the user's
// own cash draft and another user's credit draft, and a return the user
// holds. The amounts come from rate, quantity, discount and VAT, whatever
// the row's stored amount says.
TEST_F(CreditBillForm, OpeningBringsBackTheUsersCreditBills)
{
    state.sel_datafile = file.name();
    tarvo::test::TestDataFile other_year;
    draft(5, 2, "10", "14");
    write_draft(db(), {.op = 3, .user = 6, .slot = 4, .mcode = 7, .qty = 9});
    write_draft(db(), {.op = 2, .slot = 3, .mcode = 7, .qty = 4});
    const long newest = draft(2, 3, "10", "5");
    db().run_sql("update bills set row_amt = 99 where code = ?", {qlonglong(newest)});
    write_return(db(), 41, 5, 7, 2, "10", "5");
    msg.expect("UNSAVED BILLS FOUND");

    auto f = open();
    EXPECT_EQ(f->windowTitle(), "Credit Bill");
    EXPECT_EQ(f->slot_bar().txt_id->text(), "2");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 2);
    EXPECT_TRUE(f->item_grid().g1->isRowHidden(0));
    EXPECT_FALSE(f->item_grid().g1->isRowHidden(1));
    EXPECT_EQ(cell(f->item_grid().g1, 1, 5), "28.35");
    const QStringList captions = {"0.00", "28.35", "0.00", "0.00", "20.52", "0.00", "0.00", "0.00"};
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ(f->slot_bar().lbl_id[size_t(s)]->text(), captions[s]) << "slot " << s + 1;
    EXPECT_EQ(back(f->slot_bar().lbl_id[1]), red);
    ASSERT_EQ(f->return_grid().g7->rowCount(), 1);
    EXPECT_EQ(f->totals().lbl_cr->text(), "21.00");
    EXPECT_EQ(f->totals().lbl_pay->text(), "7.35");
    EXPECT_TRUE(f->slot_bar().txt_id->isEnabled());

    // The other data files, filled by the opening: never the one in use.
    QStringList listed;
    for (int i = 0; i < f->Combo1->count(); ++i) listed << f->Combo1->itemText(i);
    EXPECT_FALSE(listed.contains(file.name()));
    EXPECT_TRUE(listed.contains(other_year.name()));
    f->bill_slots() = BillSlots{};
}

TEST_F(CreditBillForm, WithoutDraftsSlotOneAndNoReturns)
{
    write_return(db(), 41, 5, 7, 2, "10", "5");
    auto f = open();  // no box
    EXPECT_EQ(f->slot_bar().txt_id->text(), "1");
    EXPECT_EQ(f->return_grid().g7->rowCount(), 0);
    EXPECT_EQ(back(f->slot_bar().lbl_id[0]), red);
    EXPECT_EQ(state.bill_activated_last, f.get());
    EXPECT_TRUE(has_focus(f->line_entry().Combo_prod));
}

// A new bill's line first (voucher 0), then the newest, of credit bill 415
// (voucher 900) under modification in slot 3. Its returns are those stored
// under 901, not under the first line's 0 + 1; a bill with returns keeps
// the slots locked.
TEST_F(CreditBillForm, ABillUnderModificationShowsItsOwnReturns)
{
    draft(1, 1);
    draft(3, 2, "0", "5", 415, 900);
    write_return(db(), 41, 5, 7, 1, "10", "5");       // the user's held return
    write_return(db(), 43, 5, 8, 3, "10", "0", 901);  // stored with bill 415
    write_return(db(), 44, 5, 8, 1, "10", "0", 1);    // of the voucher after 0
    msg.expect("UNSAVED BILLS FOUND");

    auto f = open();
    EXPECT_EQ(f->slot_bar().txt_id->text(), "3");
    EXPECT_EQ(f->bill_slots().mod_mode, -1);
    EXPECT_EQ(f->tex->date(), QDate(2025, 5, 3));
    ASSERT_EQ(f->return_grid().g7->rowCount(), 1);
    // A draft of it, which holds no stock: the saved return stays as saved.
    EXPECT_EQ(db().scalar("select saved_row || '/' || a_sqty from inventory where code = ?",
                          {cell(f->return_grid().g7, 0, 9)})
                  .toString(),
              "43/0");
    EXPECT_FALSE(f->slot_bar().txt_id->isEnabled());
    for (auto* l : f->slot_bar().lbl_id) EXPECT_FALSE(l->isEnabled());
    f->bill_slots() = BillSlots{};
}

TEST_F(CreditBillForm, ABillUnderModificationWithoutReturnsLeavesTheSlotsFree)
{
    draft(1, 1);
    draft(3, 2, "0", "5", 415, 900);
    msg.expect("UNSAVED BILLS FOUND");
    auto f = open();
    EXPECT_EQ(f->bill_slots().mod_mode, -1);
    EXPECT_EQ(f->return_grid().g7->rowCount(), 0);
    EXPECT_TRUE(f->slot_bar().txt_id->isEnabled());
    QTest::mouseClick(f->slot_bar().lbl_id[0], Qt::LeftButton);
    EXPECT_EQ(f->slot_bar().txt_id->text(), "1");
    EXPECT_EQ(f->bill_slots().mod_mode, 0);
    EXPECT_EQ(f->tex->date(), QDate::currentDate());
    QTest::mouseClick(f->slot_bar().lbl_id[2], Qt::LeftButton);
    EXPECT_EQ(f->tex->date(), QDate(2025, 5, 3)) << "the bill's own date comes back";
    f->bill_slots() = BillSlots{};
}

// ---------------------------------------------------------------- slots and party

TEST_F(CreditBillForm, EachSlotKeepsItsCustomer)
{
    draft(1, 1);
    db().run_sql(
        "insert into reg_cust (code, name, addr1, addr2, phone, city) values "
        "(502, 'BEENA', 'CHURCH ROAD', '-', '4455', 9)");
    msg.expect("UNSAVED BILLS FOUND");
    auto f = open();
    f->party().combo_cust->setCurrentIndex(f->party().combo_cust->findText("ABRAHAM JOSE"));
    EXPECT_EQ(f->party().txt_adr1->text(), "MG ROAD");
    EXPECT_EQ(f->party().txt_adr2->text(), "NEAR PARK");
    EXPECT_EQ(f->party().txt_phone->text(), "98470");
    EXPECT_EQ(f->party().txt_city->text(), "KOCHI");
    f->party().txt_phone->setText(" 111 ");
    EXPECT_EQ(f->bill_slots().party(1).cuscode, 501);
    EXPECT_EQ(f->bill_slots().party(1).cust_ph, "111");

    // Another slot: a customer whose city is not on file leaves the city empty.
    QTest::mouseClick(f->slot_bar().lbl_id[1], Qt::LeftButton);
    f->party().combo_cust->setCurrentIndex(f->party().combo_cust->findText("BEENA"));
    EXPECT_EQ(f->party().txt_adr1->text(), "CHURCH ROAD");
    EXPECT_EQ(f->party().txt_city->text(), "");

    // Back on slot 1 the stored texts win over the master's.
    QTest::mouseClick(f->slot_bar().lbl_id[0], Qt::LeftButton);
    EXPECT_EQ(f->party().combo_cust->currentText(), "ABRAHAM JOSE");
    EXPECT_EQ(f->party().txt_phone->text(), "111");
    EXPECT_EQ(f->party().txt_city->text(), "KOCHI");

    // A customer gone from the master meanwhile fills nothing.
    db().run_sql("delete from reg_cust where code = 502");
    QTest::mouseClick(f->slot_bar().lbl_id[2], Qt::LeftButton);
    f->party().combo_cust->setCurrentIndex(f->party().combo_cust->findText("BEENA"));
    for (QLineEdit* e : {f->party().txt_adr1, f->party().txt_adr2, f->party().txt_phone, f->party().txt_city})
        EXPECT_EQ(e->text(), "");
    EXPECT_EQ(f->bill_slots().party(3).cuscode, 502);
    f->bill_slots() = BillSlots{};
}

// ---------------------------------------------------------------- entry fields

TEST_F(CreditBillForm, TheQuantityBoxKeepsWholeUnits)
{
    auto f = open();
    const std::pair<const char*, const char*> cases[] = {{"2.5", "2"}, {"3.5", "4"}, {"", "0"}, {"7", "7"}};
    for (const auto& [typed, shown] : cases) {
        f->line_entry().txt_sqty->setFocus();
        f->line_entry().txt_sqty->setText(typed);
        f->line_entry().txt_disc->setFocus();
        EXPECT_EQ(f->line_entry().txt_sqty->text(), shown) << typed;
    }
    EXPECT_FALSE(f->line_entry().txt_batch->isVisible()) << "no return fields for a negative quantity";
    f->line_entry().txt_sqty->setText("-2");
    EXPECT_FALSE(f->line_entry().txt_batch->isVisible());
}

// Enter moves as Tab: past the disabled rate box, through ADD to the bill
// date and the customer frame.
TEST_F(CreditBillForm, EnterFollowsTheEntryFrameThenTheDateAndTheCustomer)
{
    auto f = open();
    EXPECT_FALSE(f->line_entry().txt_rate->isEnabled());
    f->line_entry().txt_sqty->setFocus();
    QWidget* at = f->line_entry().txt_sqty;
    QWidget* order[] = {f->line_entry().txt_disc, f->line_entry().txt_sb, f->line_entry().cmd_add};
    for (QWidget* next : order) {
        enter(at);
        EXPECT_TRUE(has_focus(next)) << next->objectName().toStdString();
        at = next;
    }
    // Enter on ADD adds; Tab goes on from it to the date, and Enter from there.
    key_to(f->line_entry().cmd_add, Qt::Key_Tab);
    EXPECT_TRUE(has_focus(f->tex));
    enter(f->tex);
    EXPECT_TRUE(has_focus(f->party().combo_cust));
}

// "-" in the rate box turns a pack price with VAT into the unit rate
// without VAT at the VAT of the batch in use, the first of two here.
TEST_F(CreditBillForm, MinusInTheRateBoxTakesTheVatOfTheBatchInUse)
{
    const QDate next_year(QDate::currentDate().year() + 1, 3, 1);
    add_batch(db(), {.code = 61, .mcode = 7, .batch = "A", .exp_dt = next_year, .tax_rate = "12"});
    add_batch(db(),
              {.code = 62, .mcode = 7, .batch = "B", .exp_dt = next_year.addMonths(2), .tax_rate = "5"});
    rights << "all_rate";
    auto f = open();
    f->line_entry().Combo_prod->setCurrentIndex(
        f->line_entry().Combo_prod->findData(QVariant::fromValue<qlonglong>(7)));
    ASSERT_EQ(f->g3->rowCount(), 2);
    ASSERT_EQ(f->g3->currentRow(), 0);
    EXPECT_EQ(back(f.get()), QColor(0xF0, 0xCF, 0xC8)) << "20 units, the minimum stock";
    QTest::mouseDClick(f->line_entry().Label1, Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty()) << "Enable Rate Filed in Sales asks no password";
    ASSERT_TRUE(has_focus(f->line_entry().txt_rate));
    f->line_entry().txt_rate->setText("112");
    type(f->line_entry().txt_rate, "-");
    EXPECT_EQ(f->line_entry().txt_rate->text(), "10.0000");
}

// ---------------------------------------------------------------- product list

TEST_F(CreditBillForm, TheProductListsKeysAndTheBarCodeBox)
{
    add_batch(db(), {.code = 61, .mcode = 7, .exp_dt = QDate(QDate::currentDate().year() + 1, 1, 1)});
    add_batch(db(), {.code = 62, .mcode = 7, .units = 0});
    auto f = open();
    f->line_entry().Combo_prod->setFocus();
    enter(f->line_entry().Combo_prod);
    EXPECT_TRUE(has_focus(f->party().combo_cust)) << "Enter in an empty list goes to the customer";

    f->line_entry().Combo_prod->setFocus();
    type(f->line_entry().Combo_prod, ".");
    ASSERT_TRUE(has_focus(f->line_entry().txt_prod));
    const std::pair<const char*, const char*> refused[] = {{"999", "WRONG BAR CODE"}, {"62", "NO STOCK"}};
    for (const auto& [code, box] : refused) {
        f->line_entry().txt_prod->setText(code);
        msg.expect(box);
        enter(f->line_entry().txt_prod);
        EXPECT_EQ(msg.last_prompt(), box);
        EXPECT_TRUE(has_focus(f->line_entry().txt_prod));
    }
    f->line_entry().txt_prod->setText("61");
    enter(f->line_entry().txt_prod);
    EXPECT_TRUE(has_focus(f->line_entry().txt_sqty));
    EXPECT_EQ(f->line_entry().Combo_prod->currentData().toLongLong(), 7);
    EXPECT_EQ(f->line_entry().lbl_code->text(), "61");
    EXPECT_FALSE(f->line_entry().txt_prod->isVisible());
}

// Enter on a product without a batch to sell offers an order request once.
TEST_F(CreditBillForm, AProductWithoutStockIsRequested)
{
    auto f = open();
    f->line_entry().Combo_prod->setFocus();
    f->line_entry().Combo_prod->setCurrentIndex(
        f->line_entry().Combo_prod->findData(QVariant::fromValue<qlonglong>(8)));
    EXPECT_EQ(f->g3->rowCount(), 0);
    EXPECT_EQ(f->line_entry().lbl_qty->text(), "0");
    msg.expect("NO STOCK FOUND. REQUEST FOR ORDER?", ans_no);
    enter(f->line_entry().Combo_prod);
    EXPECT_EQ(number("select count(*) from req_ord_tbl"), 0);
    msg.expect("NO STOCK FOUND. REQUEST FOR ORDER?", ans_yes);
    msg.expect("ORDER ADDED");
    enter(f->line_entry().Combo_prod);
    EXPECT_EQ(number("select count(*) from req_ord_tbl where mcode = 8 and req_form = 3 and req_kind = 3"),
              1);
    msg.expect("NO STOCK FOUND. ORDER ALREADY ADDED.");
    enter(f->line_entry().Combo_prod);
    EXPECT_EQ(number("select count(*) from req_ord_tbl"), 1);
}

// ---------------------------------------------------------------- ADD by keys

// From the main window: Ctrl+F1, a product, Enter to its batch, Enter to
// the quantity, "3" and "+"; on the way, the slot box and back by Alt+B
// and Alt+1.
TEST_F(CreditBillForm, ALineByKeysFromTheMainWindow)
{
    add_batch(db(), {.code = 61,
                     .mcode = 7,
                     .batch = "B12",
                     .exp_dt = QDate(QDate::currentDate().year() + 1, 3, 1),
                     .units = 10,
                     .rate = "9"});
    db().run_sql(
        "insert into protect (mnu_name, user_id, permit) values ('mmsaoo', 5, -1), ('credit_bill', 5, -1)");
    msg.set_lenient(true);  // whatever the main window's own start says
    MDIForm1 main(state);
    register_credit_sales_menus(main, state);
    state.user_temp_dir = scratch.path();
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main, tarvo::test::state_wait_ms));
    QTest::keyClick(&main, Qt::Key_F1, Qt::ControlModifier);
    auto* f = tarvo::test::active_form<creditbill>(main.mdi());
    ASSERT_TRUE(f);
    EXPECT_TRUE(main.mdi()->activeSubWindow()->isMaximized());
    ASSERT_TRUE(has_focus(f->line_entry().Combo_prod));
    // The screen's access keys win over the main window's menus.
    key_to(f->line_entry().Combo_prod, Qt::Key_B, Qt::AltModifier);
    ASSERT_TRUE(has_focus(f->slot_bar().txt_id));
    key_to(f->slot_bar().txt_id, Qt::Key_1, Qt::AltModifier);
    ASSERT_TRUE(has_focus(f->line_entry().Combo_prod));

    type(f->line_entry().Combo_prod, "P");
    ASSERT_EQ(f->line_entry().Combo_prod->currentText(), "PARACETAMOL 500>>10");
    enter(f->line_entry().Combo_prod);
    ASSERT_TRUE(has_focus(f->g3));
    enter(f->g3);
    ASSERT_TRUE(has_focus(f->line_entry().txt_sqty));
    type(f->line_entry().txt_sqty, "3");
    type(f->line_entry().txt_sqty, "+");

    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(cell(f->item_grid().g1, 0, 0), "PARACETAMOL 500>>10");
    EXPECT_EQ(cell(f->item_grid().g1, 0, 5), "28.35");
    EXPECT_EQ(f->slot_bar().lbl_id[0]->text(), "28.35");
    EXPECT_EQ(number("select count(*) from bills where op = 3 and modify = 5 and userid = 5 and instance = 1 "
                     "and sqty = 3 and credit_no = 0"),
              1);
    EXPECT_EQ(number("select a_sqty from inventory where code = 61"), 7);
    EXPECT_EQ(slot_file("creditbillidno1.txt"),
              "PARACETAMOL 500>>10: BATCH:B12: MRP:50.00: QTY:3: DISC:0.00: USER:COUNTER2\r\n");
    EXPECT_FALSE(f->line_entry().txt_rate->isEnabled());
    EXPECT_TRUE(f->line_entry().txt_disc->isReadOnly()) << "without Allow Discount in Sales";
    EXPECT_TRUE(has_focus(f->line_entry().Combo_prod));
    EXPECT_EQ(f->line_entry().Combo_prod->currentIndex(), -1);
    for (const ShownBox& b : msg.shown())
        EXPECT_NE(b.prompt, "NOTICE NUMBER OF ITEMS.") << "the credit bill counts no items";
    f->bill_slots() = BillSlots{};
}

// ---------------------------------------------------------------- deletes

TEST_F(CreditBillForm, ClearIdAsksNothingAndKeepsTheLastLineOfASavedBill)
{
    draft(1, 1);
    draft(1, 2);
    draft(2, 1);
    msg.expect("UNSAVED BILLS FOUND");
    auto f = open();
    EXPECT_EQ(f->slot_bar().txt_id->text(), "2");
    QTest::mouseClick(f->slot_bar().lbl_id[0], Qt::LeftButton);
    f->cmd_clear->click();  // no question
    EXPECT_EQ(number("select count(*) from bills where instance = 1"), 0);
    EXPECT_EQ(number("select count(*) from bills where instance = 2"), 1);
    EXPECT_EQ(f->slot_bar().lbl_id[0]->text(), "0.00");
    EXPECT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_TRUE(has_focus(f->slot_bar().txt_id));
    f->bill_slots() = BillSlots{};
}

// Bill 415 of three lines under modification: CLEAR ID keeps the topmost
// and the label shows what it holds; Del on that last line is refused. The
// saved lines stay as saved until SAVE.
TEST_F(CreditBillForm, ASavedBillKeepsItsTopLine)
{
    for (int qty : {1, 2, 3})
        write_saved_line(db(), {.op = 3, .slot = 3, .mcode = 7, .qty = qty, .bill_no = 415, .vno = 900,
                                .inv_date = QDate(2025, 5, 3)});
    const long top = open_for_modification(db(), credit_bill_member(), 415, 5, 3).front();
    msg.expect("UNSAVED BILLS FOUND");
    auto f = open();
    f->cmd_clear->click();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(cell(f->item_grid().g1, 0, 17), QString::number(top));
    EXPECT_EQ(f->slot_bar().lbl_id[2]->text(), "10.50");
    EXPECT_EQ(slot_file("creditbillidno3.txt"),
              "PARACETAMOL 500>>10: BATCH:B1: MRP:50.00: QTY:1: DISC:0.00: USER:COUNTER2: MODIFY True: "
              "BILLNO:415\r\n");

    f->item_grid().g1->setFocus();
    f->item_grid().g1->setCurrentCell(0, 0);
    msg.expect("LAST ROW IN THIS BILL CAN NOT BE DELETED.");
    key(f->item_grid().g1, Qt::Key_Delete);
    EXPECT_EQ(number("select count(*) from bills where saved_bill = 415"), 1);
    EXPECT_EQ(number("select count(*) from bills where credit_no = 415 and modify = 5"), 3);
    f->bill_slots() = BillSlots{};
}

// F4 in the line grid: the profit of the slot's lines, for a user with
// "Show Purchase Rate in Sales".
TEST_F(CreditBillForm, ProfitOfTheSlot)
{
    add_batch(db(), {.code = 61, .mcode = 7});
    write_draft(db(),
                {.op = 3, .slot = 1, .mcode = 7, .qty = 2, .rate = "40", .tax_rate = "5", .invt_ref = 61});
    write_draft(db(),
                {.op = 2, .slot = 1, .mcode = 7, .qty = 5, .rate = "40", .tax_rate = "5", .invt_ref = 61});
    msg.expect("UNSAVED BILLS FOUND");
    auto f = open();
    const Money expected = Money::from_variant(db().scalar(
        "select sum(eff_sal_price_no_tax * sqty) - sum(l_cost_no_tax * sqty) from bills where op = 3"));
    f->item_grid().g1->setFocus();
    msg.expect("PROFIT AMOUNT IN THIS BILL=" + expected.fmt2());
    key(f->item_grid().g1, Qt::Key_F4);
    f->bill_slots() = BillSlots{};
}

// ---------------------------------------------------------------- commands and options

TEST_F(CreditBillForm, ClosingWithALineIsRefused)
{
    draft(4, 1);
    msg.expect("UNSAVED BILLS FOUND");
    auto f = open();
    msg.expect("ITEMS FOUND. PLEASE SAVE.");
    EXPECT_FALSE(f->close());
    EXPECT_EQ(msg.shown().back().title, "Tarvo");
    f->bill_slots() = BillSlots{};
    EXPECT_TRUE(f->close());
}

// The screen's own access keys. A button's key presses it as a click that
// shows a moment later.
TEST_F(CreditBillForm, TheAccessKeys)
{
    db().run_sql("update medicines set med_group = 3");
    add_batch(db(), {.code = 61, .mcode = 7, .exp_dt = QDate(QDate::currentDate().year() + 1, 3, 1)});
    auto f = open();
    const auto alt = [&f](Qt::Key k) { QTest::keyClick(f.get(), k, Qt::AltModifier); };

    alt(Qt::Key_2);
    EXPECT_TRUE(has_focus(f->party().combo_cust));
    alt(Qt::Key_1);
    EXPECT_TRUE(has_focus(f->line_entry().Combo_prod));
    alt(Qt::Key_V);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f->chk_sales->isChecked(); }, tarvo::test::state_wait_ms));

    f->line_entry().Combo_prod->setCurrentIndex(
        f->line_entry().Combo_prod->findData(QVariant::fromValue<qlonglong>(7)));
    ASSERT_TRUE(f->g4->isVisible());
    ASSERT_TRUE(f->g5->isVisible());
    ASSERT_TRUE(f->msc2->isVisible());
    alt(Qt::Key_W);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f->g4->isVisible(); }, tarvo::test::state_wait_ms)) << "Hide Windows";
    EXPECT_FALSE(f->g5->isVisible());
    EXPECT_FALSE(f->msc2->isVisible());
    EXPECT_TRUE(f->g3->isVisible()) << "the batches stay";

    alt(Qt::Key_T);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return billing::frm_reg_prods::open_form() && billing::frm_reg_prods::open_form()->isVisible();
    }, tarvo::test::state_wait_ms)) << "R. Cust";
    EXPECT_EQ(billing::frm_reg_prods::open_form()->bill(), f.get());
    billing::frm_reg_prods::unload();

    // With the bar-code box shown instead of the list, Alt+1 goes to the quantity.
    f->line_entry().Combo_prod->setCurrentIndex(-1);
    f->line_entry().Combo_prod->setFocus();
    type(f->line_entry().Combo_prod, ".");
    alt(Qt::Key_1);
    EXPECT_TRUE(has_focus(f->line_entry().txt_sqty));
}

// A click on the group grid chooses that product; one on the manufacturer
// line hands the manufacturer to the product picker.
TEST_F(CreditBillForm, TheChoiceGridsClicks)
{
    db().run_sql("update medicines set med_group = 3");
    add_batch(db(), {.code = 61, .mcode = 7});
    auto f = open();
    f->line_entry().Combo_prod->setCurrentIndex(
        f->line_entry().Combo_prod->findData(QVariant::fromValue<qlonglong>(7)));
    ASSERT_EQ(f->g5->rowCount(), 2);
    ASSERT_EQ(cell(f->g5, 0, 0), "CALPOL");
    QTest::mouseClick(f->g5->viewport(), Qt::LeftButton, {},
                      f->g5->visualItemRect(f->g5->item(0, 0)).center());
    EXPECT_EQ(f->line_entry().Combo_prod->currentData().toLongLong(), 8);
    EXPECT_TRUE(has_focus(f->line_entry().Combo_prod));

    QTest::mouseClick(f->g4->viewport(), Qt::LeftButton, {},
                      f->g4->visualItemRect(f->g4->item(0, 0)).center());
    EXPECT_EQ(listed_manufacturer, 1);
    EXPECT_EQ(opened, QStringList{"frm_prod"});
}

// F12 on a batch opens the quick stock-row editor on it; a clerk without
// "Allow Purcahse Modifications" gives the supervisor's password first.
TEST_F(CreditBillForm, F12OnABatchOpensTheStockRowEditor)
{
    add_batch(db(), {.code = 61, .mcode = 7, .exp_dt = QDate(QDate::currentDate().year() + 1, 1, 1)});
    int editors = 0;
    const auto editor = [&editors](QDialog&) { ++editors; };
    auto f = open();
    f->run_modal = editor;
    f->line_entry().Combo_prod->setCurrentIndex(
        f->line_entry().Combo_prod->findData(QVariant::fromValue<qlonglong>(7)));
    f->g3->setFocus();
    ASSERT_TRUE(has_focus(f->g3));
    supervisor_says = false;
    key(f->g3, Qt::Key_F12);
    EXPECT_EQ(opened, QStringList{"frmLogin1"});
    EXPECT_EQ(editors, 0);
    supervisor_says = true;
    key(f->g3, Qt::Key_F12);
    EXPECT_EQ(opened, (QStringList{"frmLogin1", "frmLogin1"}));
    EXPECT_EQ(editors, 1);
    EXPECT_EQ(f->edited_stock_row.peek() ? *f->edited_stock_row.peek() : 0, 61);

    rights << "all_modify_pur";
    auto g = open();
    g->run_modal = editor;
    opened.clear();
    g->line_entry().Combo_prod->setCurrentIndex(
        g->line_entry().Combo_prod->findData(QVariant::fromValue<qlonglong>(7)));
    g->g3->setFocus();
    key(g->g3, Qt::Key_F12);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(editors, 2);
}

// The modification box: a clerk's double-click asks the supervisor before
// Modify is enabled; a number handed over by the bill finder presses Modify,
// and Find opens the finder for this form.
TEST_F(CreditBillForm, TheModificationBox)
{
    auto f = open();
    ASSERT_FALSE(f->Command1->isEnabled()) << "without Allow Sale modification";
    supervisor_says = false;
    QTest::mouseDClick(f->txt_mod_no, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"frmLogin1"});
    EXPECT_FALSE(f->Command1->isEnabled());
    supervisor_says = true;
    QTest::mouseDClick(f->txt_mod_no, Qt::LeftButton);
    EXPECT_TRUE(f->Command1->isEnabled());

    int pressed = 0;
    QObject::connect(f->Command1, &QPushButton::clicked, [&pressed] { ++pressed; });
    f->txt_mod_no->setText("12");
    EXPECT_EQ(pressed, 0) << "a typed number opens nothing by itself";
    f->handed_bill.give(15);
    msg.expect("NO BILL FOUND OR OPENED FOR MODIFICATION ON OTHER COMPUTER.");
    f->txt_mod_no->setText("15");
    EXPECT_EQ(pressed, 1);

    state.cur_user_id = 1;
    opened.clear();
    QTest::mouseDClick(f->txt_mod_no, Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty()) << "the super user needs no password";

    // Find hands the bill finder this form.
    QStringList shown;
    QObject* copies_into = nullptr;
    f->run_modal = [&shown, &copies_into](QDialog& d) {
        shown << d.windowTitle();
        if (auto* fb = qobject_cast<billing::find_bill*>(&d))
            copies_into = fb->copy_target;
    };
    f->cmd_find->click();
    EXPECT_EQ(shown, QStringList{"Find Bill"});
    EXPECT_EQ(copies_into, f.get());
}

struct OptionCase {
    const char* what;
    int user;
    QStringList rights;
    bool prate_hidden, discount_locked, modify_disabled, sale_boy_disabled;
};

TEST_F(CreditBillForm, SaleOptionsLockWhatTheUserMayNotUse)
{
    const OptionCase cases[] = {
        {"super_user", 1, {}, false, false, false, false},
        {"clerk_without_switches", 5, {}, true, true, true, true},
        {"clerk_with_all",
         5,
         {"show_prate_sale", "all_dis_sale", "all_modify_sale", "sb_com"},
         false,
         false,
         false,
         false},
    };
    for (const OptionCase& c : cases) {
        state.cur_user_id = c.user;
        rights = c.rights;
        auto f = open();
        EXPECT_EQ(f->g3->isColumnHidden(billing::g3_prate), c.prate_hidden) << c.what;
        EXPECT_EQ(f->line_entry().txt_disc->isReadOnly(), c.discount_locked) << c.what;
        EXPECT_EQ(f->Command4->isEnabled(), !c.discount_locked) << c.what;
        EXPECT_EQ(f->Command1->isEnabled(), !c.modify_disabled) << c.what;
        EXPECT_EQ(f->line_entry().txt_sb->isEnabled(), !c.sale_boy_disabled) << c.what;
        EXPECT_FALSE(f->line_entry().txt_rate->isEnabled())
            << c.what << ": the rate box opens only by its label";
    }
}

}  // namespace
}  // namespace tarvo::credit_sales
