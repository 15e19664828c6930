// The credit-bill screen's line changes, SAVE and PRINT driven offscreen
// with keys: the quantity keys of the item grid, D&is and Reduce To Half,
// SAVE's refusals and its posting, a saved bill saved again, a SAVE the
// data file refuses, and the bills printed into PDF files.
#include "credit_fixture.h"
#include "billing/credit_posting.h"
#include "credit_sales/forms/creditbill.h"
#include "report/printing.h"
#include "report_test_support.h"
#include "screen_kit/click_label.h"
#include "stock_in/screen_support.h"
#include "support/focus.h"
#include "support/progress_shown.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using tarvo::test::has_focus;

namespace tarvo::credit_sales {
namespace {

using namespace tarvo::credit_sales::test;
using billing::BillSlots;
using billing::post_credit_bill;
using tarvo::stock_in::test::cell;
using tarvo::stock_in::test::enter;
using tarvo::stock_in::test::key;
using tarvo::stock_in::test::open_screen;
using tarvo::test::pdf_text;
using tarvo::test::PrintToFiles;

class CreditSaveForm : public CreditBillTest {
protected:
    void SetUp() override
    {
        state.app_path = tarvo::test::source_dir();
        state.load_options();
        add_batch(
            db(),
            {.code = 61, .mcode = 7, .exp_dt = QDate(QDate::currentDate().year() + 1, 3, 1), .units = 90});
        db().run_sql("update sequences set credit_bill_no = 60, vno = 9000, cr_note_no = 7");
        previous_mode_ = set_preview_mode_source([] { return false; });
    }
    void TearDown() override { set_preview_mode_source(previous_mode_); }

    // A line of the user's slot sold from batch 61.
    long line(int slot, int qty, const char* rate, const char* disc, const char* vat, long bill_no = 0,
              long vno = 0)
    {
        return credit_line(slot, qty, rate, disc, vat,
                           {.user = state.cur_user_id,
                            .bill_no = bill_no,
                            .vno = vno,
                            .inv_date = QDate::currentDate(),
                            .invt_ref = 61});
    }

    std::unique_ptr<creditbill> open()
    {
        msg.expect("UNSAVED BILLS FOUND");
        return open_screen<creditbill>(state, [this](const QString& menu) { return rights.contains(menu); });
    }

    void choose_customer(creditbill* f)
    {
        QTest::keyClick(f, Qt::Key_2, Qt::AltModifier);
        ASSERT_TRUE(has_focus(f->party().combo_cust));
        key(f->party().combo_cust, Qt::Key_Down);
        ASSERT_EQ(f->party().combo_cust->currentText(), "ABRAHAM JOSE");
    }

    void f10(creditbill* f)
    {
        f->line_entry().Combo_prod->setFocus();
        key(f->line_entry().Combo_prod, Qt::Key_F10);
    }

    // A key on the grid's row `row`.
    void on_line(creditbill* f, int row, Qt::Key k, const QString& text = {})
    {
        f->item_grid().g1->setFocus();
        f->item_grid().g1->setCurrentCell(row, 0);
        if (text.isEmpty())
            key(f->item_grid().g1, k);
        else
            QTest::keyClick(f->item_grid().g1, text.at(0).toLatin1());
    }

    // Each write of a bills row, by transaction.
    void log_line_writes()
    {
        db().run_sql("create table line_writes (tx bigint, code integer, sqty integer)");
        db().run_sql(
            "create function log_line_write() returns trigger language plpgsql as $$ begin "
            "insert into line_writes values (txid_current(), new.code, new.sqty); return new; end $$");
        db().run_sql(
            "create trigger log_line_write after update on bills for each row execute function "
            "log_line_write()");
    }
    // Writes of one line, or of a quantity, refused as the data file would refuse them.
    void refuse_line_writes(const QString& condition)
    {
        db().run_sql(QString("create function refuse_line() returns trigger language plpgsql as $$ begin "
                             "if %1 then raise exception 'refused'; end if; return new; end $$")
                         .arg(condition));
        db().run_sql(
            "create trigger refuse_line before update on bills for each row execute function refuse_line()");
    }

    PrintToFiles printers;
    QStringList rights = {"show_prate_sale", "sb_com", "all_dis_sale"};
    PreviewModeSource previous_mode_;
};

// ---------------------------------------------------------------- quantity keys

TEST_F(CreditSaveForm, TheQuantityKeys)
{
    log_line_writes();
    const long a = line(1, 3, "10", "10", "5");
    const long b = line(1, 1, "10", "0", "0");
    const long c = line(1, 2, "10", "0", "0");
    auto f = open();

    on_line(f.get(), 0, Qt::Key_Plus, "+");
    EXPECT_EQ(cell(f->item_grid().g1, 0, 4), "4");
    EXPECT_EQ(cell(f->item_grid().g1, 0, 5), "37.80");
    EXPECT_EQ(number("select row_amt * 100 from bills where code = ? and sqty = 4 and sale4_amt = 40 and "
                     "disc_4 = 4 and vat4_amt = 1.8",
                     {qlonglong(a)}),
              3780);

    // Minus goes down to 0 and no further.
    on_line(f.get(), 1, Qt::Key_Minus, "-");
    EXPECT_EQ(cell(f->item_grid().g1, 1, 4), "0");
    EXPECT_EQ(cell(f->item_grid().g1, 1, 5), "0.00");
    on_line(f.get(), 1, Qt::Key_Minus, "-");
    EXPECT_EQ(number("select count(*) from line_writes where code = ?", {qlonglong(b)}), 1);
    EXPECT_EQ(number("select sqty from bills where code = ?", {qlonglong(b)}), 0);
    EXPECT_EQ(f->slot_bar().lbl_id[0]->text(), "57.80");

    // Enter walks from 2 to 5 one unit a transaction.
    msg.expect_input("5");
    on_line(f.get(), 2, Qt::Key_Return);
    EXPECT_EQ(cell(f->item_grid().g1, 2, 4), "5");
    EXPECT_EQ(number("select count(distinct tx) from line_writes where code = ?", {qlonglong(c)}), 3);
    EXPECT_EQ(msg.shown().back().title, "TARVO");
    EXPECT_EQ(slot_file("creditbillidno1.txt").count("\r\n"), 3);

    // Cancel, a text and a negative number change nothing.
    const long before = number("select count(*) from line_writes");
    msg.expect_input("", false);
    on_line(f.get(), 2, Qt::Key_Return);
    msg.expect_input("many");
    on_line(f.get(), 2, Qt::Key_Return);
    msg.expect_input("-1");
    on_line(f.get(), 2, Qt::Key_Return);
    EXPECT_EQ(number("select count(*) from line_writes"), before);
    EXPECT_EQ(cell(f->item_grid().g1, 2, 4), "5");

    // 0 deletes the line as Del does; the others stay.
    msg.expect_input("0");
    on_line(f.get(), 1, Qt::Key_Return);
    ASSERT_EQ(f->item_grid().g1->rowCount(), 2);
    EXPECT_EQ(number("select count(*) from bills where code = ?", {qlonglong(b)}), 0);
    EXPECT_EQ(cell(f->item_grid().g1, 0, 4), "4");
    tarvo::test::expect_boxes_done(msg);
    f->bill_slots() = BillSlots{};
}

// A unit the data file refuses shows "CHECK DATA" and beneath it the data
// file's reason; the revision still tries the units after it.
TEST_F(CreditSaveForm, ARefusedUnitAndTheUnitsAfterIt)
{
    line(1, 2, "10", "0", "0");
    refuse_line_writes("new.sqty = 4");
    auto f = open();
    msg.expect_input("5");
    msg.expect("");
    msg.expect("");
    on_line(f.get(), 0, Qt::Key_Return);
    int refused = 0;
    for (const ShownBox& b : msg.shown())
        refused += b.prompt.startsWith("CHECK DATA\n") && b.prompt.contains("refused");
    EXPECT_EQ(refused, 2) << "CHECK DATA and the data file's words";
    EXPECT_EQ(cell(f->item_grid().g1, 0, 4), "3");
    EXPECT_EQ(cell(f->item_grid().g1, 0, 5), "30.00");
    EXPECT_EQ(number("select sqty from bills"), 3);
    EXPECT_TRUE(has_focus(f->line_entry().Combo_prod));
    tarvo::test::expect_boxes_done(msg);
    f->bill_slots() = BillSlots{};
}

// ---------------------------------------------------------------- D&is and halving

TEST_F(CreditSaveForm, DiscountAndHalf)
{
    state.user_discount = 20;
    const long a = line(1, 2, "50", "0", "12.5");
    const long b = line(1, 1, "10", "0", "5");
    line(2, 4, "10", "0", "5");
    auto f = open();
    f->slot_bar().txt_id->setText("1");

    f->line_entry().txt_disc->setText("10");
    f->Command4->click();
    EXPECT_EQ(cell(f->item_grid().g1, 0, 5), "101.25");
    EXPECT_EQ(cell(f->item_grid().g1, 0, 7), "10.00");
    EXPECT_EQ(
        number("select count(*) from bills where disc = 10 and code in (?, ?)", {qlonglong(a), qlonglong(b)}),
        2);
    EXPECT_EQ(number("select count(*) from bills where disc = 10 and instance = 2"), 0) << "slot 2 stays";

    // A line whose write fails keeps its discount on the screen as in the data file.
    refuse_line_writes(QString("new.code = %1").arg(b));
    f->line_entry().txt_disc->setText("20");
    msg.expect("");
    f->Command4->click();
    EXPECT_TRUE(msg.last_prompt().startsWith("CHECK DATA\n") && msg.last_prompt().contains("refused"))
        << msg.last_prompt().toStdString();
    EXPECT_EQ(cell(f->item_grid().g1, 0, 7), "20.00");
    EXPECT_EQ(cell(f->item_grid().g1, 1, 7), "10.00");
    EXPECT_EQ(number("select disc from bills where code = ?", {qlonglong(b)}), 10);
    db().run_sql("drop trigger refuse_line on bills");

    // Half of 1, 2, 3 and 10.
    db().run_sql("delete from bills");
    f->bill_slots() = BillSlots{};
    f.reset();
    for (int q : {1, 2, 3, 10}) line(3, q, "10", "0", "5");
    f = open();
    f->cmd_half->click();
    QStringList halves;
    for (int r = 0; r < f->item_grid().g1->rowCount(); ++r) halves << cell(f->item_grid().g1, r, 4);
    EXPECT_EQ(halves, (QStringList{"1", "1", "2", "5"}));
    EXPECT_EQ(number("select sum(sqty) from bills"), 9);
    tarvo::test::expect_boxes_done(msg);
    f->bill_slots() = BillSlots{};
}

// ---------------------------------------------------------------- SAVE

TEST_F(CreditSaveForm, RefusalsBeforeTheTransaction)
{
    line(2, 1, "10", "0", "5");
    write_return(db(), 41, 5, 7, 2, "9", "5");
    auto f = open();
    ASSERT_EQ(f->slot_bar().txt_id->text(), "2");

    f->tex->setDate(state.fin_yr_end.addDays(1));
    msg.expect("INVALID DATE");
    f10(f.get());
    EXPECT_TRUE(has_focus(f->tex));
    f->tex->setDate(QDate::currentDate());

    msg.expect("INVALID CUSTOMER NAME");
    f10(f.get());
    EXPECT_EQ(msg.shown().back().title, "TARVO");
    EXPECT_EQ(msg.shown().back().style, mb_critical);
    EXPECT_TRUE(has_focus(f->party().combo_cust));

    f->slot_bar().txt_id->setText("5");
    choose_customer(f.get());
    msg.expect("DO YOU WISH TO UPDATE CREDIT NOTE?", ans_yes);
    msg.expect("NO ITEMS FOUND IN ID");
    f10(f.get());
    EXPECT_EQ(msg.shown()[msg.shown().size() - 2].title, "TARVO ");
    EXPECT_TRUE(has_focus(f->slot_bar().txt_id));
    EXPECT_EQ(number("select credit_bill_no from sequences"), 60);
    EXPECT_EQ(number("select modify from inventory where code = 41"), 5);
    tarvo::test::expect_boxes_done(msg);
    f->bill_slots() = BillSlots{};
}

// Alt+2, a customer, F10: the bill is numbered and posted, the slot empties
// and the bill waits in g2 for PRINT, which a clerk gets once.
TEST_F(CreditSaveForm, AKeyedSaveThenPrint)
{
    line(1, 1, "10", "0", "5");
    line(2, 3, "10", "10", "5");
    line(2, 2, "7.5", "0", "0");
    auto f = open();
    ASSERT_EQ(f->slot_bar().txt_id->text(), "2");
    choose_customer(f.get());
    f->rewrite_slot_file();
    f10(f.get());

    ASSERT_EQ(f->g2->rowCount(), 1);
    EXPECT_EQ(cell(f->g2, 0, 0), "60");
    EXPECT_EQ(cell(f->g2, 0, 1), "ABRAHAM JOSE,");
    EXPECT_EQ(cell(f->g2, 0, 2), "43.35");
    EXPECT_EQ(cell(f->g2, 0, 4), "0");
    EXPECT_EQ(day_book(9000), "501>2 27.00, 501>12 1.35, 501>4 15.00");
    EXPECT_EQ(f->slot_bar().lbl_id[1]->text(), "0.00");
    EXPECT_EQ(f->slot_bar().lbl_id[0]->text(), "10.50") << "slot 1 keeps its line";
    EXPECT_EQ(f->party().combo_cust->currentIndex(), -1);
    EXPECT_TRUE(QFile::exists(scratch.filePath("creditbillno60.txt")));
    EXPECT_FALSE(QFile::exists(scratch.filePath("creditbillidno2.txt")));

    key(f->line_entry().Combo_prod, Qt::Key_F11);
    key(f->line_entry().Combo_prod, Qt::Key_F11);
    ASSERT_EQ(printers.jobs().size(), 1u);
    EXPECT_TRUE(pdf_text(printers.jobs()[0].file).contains("Bill No : 60"));
    EXPECT_EQ(cell(f->g2, 0, 3), "1");
    tarvo::test::expect_boxes_done(msg);
    f->bill_slots() = BillSlots{};
}

// The super user's bill takes the held return of 18.90 as its credit note;
// PRINT prints the bill each time and offers the note, No ending there.
TEST_F(CreditSaveForm, TheCreditNoteSavedAndPrinted)
{
    state.cur_user_id = 1;
    line(2, 3, "10", "10", "5");
    line(2, 2, "7.5", "0", "0");
    write_return(db(), 41, 1, 7, 2, "9", "5");
    auto f = open();
    EXPECT_EQ(f->totals().lbl_cr->text(), "18.90");
    EXPECT_EQ(f->totals().lbl_pay->text(), "24.45");
    choose_customer(f.get());
    msg.expect("DO YOU WISH TO UPDATE CREDIT NOTE?", ans_yes);
    f10(f.get());
    EXPECT_EQ(cell(f->g2, 0, 4), "7");
    EXPECT_EQ(f->return_grid().g7->rowCount(), 0);
    EXPECT_EQ(number("select count(*) from inventory where code = 41 and cr_note_no = 7 and vno = 9001 and "
                     "bills_code = 9001 and unsaved = 2 and modify = 0"),
              1);

    tarvo::test::ProgressShownAtOnce slow;
    msg.expect("PRINT CREDIT NOTE?", ans_yes);
    key(f->line_entry().Combo_prod, Qt::Key_F11);
    msg.expect("PRINT CREDIT NOTE?", ans_no);
    f->line_entry().txt_disc->setFocus();
    f->cmd_print->click();
    EXPECT_TRUE(has_focus(f->line_entry().txt_disc)) << "No ends PRINT where it stands";
    ASSERT_EQ(printers.jobs().size(), 3u);
    EXPECT_TRUE(pdf_text(printers.jobs()[1].file).contains("No : 7"));
    tarvo::test::expect_boxes_done(msg);
    f->bill_slots() = BillSlots{};
}

// A saved bill opened for modification, a receipt of 20.00 against it and a
// return the user holds: Enter raises the exempt line to 3, SAVE keeps the
// bill's numbers, writes its day book again and leaves the return held.
TEST_F(CreditSaveForm, ASavedBillSavedAgain)
{
    line(1, 3, "10", "10", "5", 60, 9000);
    line(1, 2, "7.5", "0", "0", 60, 9000);
    db().run_sql("update bills set cuscode = '501', cust_name = '-', cust_adr1 = 'MG ROAD'");
    post_credit_bill(db(), 9000);
    db().run_sql(
        "insert into outstandings (vno, sl_no, v_type, party_act, bill_no, cr_amt, ori_cr_amt, adj_no) "
        "values (9100, 1, 'RV', 501, '60', 20, 20, 9000)");
    write_return(db(), 41, 5, 7, 2, "9", "5");
    db().run_sql("update sequences set credit_bill_no = 61, vno = 9200");

    auto f = open();
    EXPECT_EQ(f->bill_slots().mark(1).bill_no, 60);
    choose_customer(f.get());
    msg.expect_input("3");
    on_line(f.get(), 1, Qt::Key_Return);
    f10(f.get());

    ASSERT_EQ(f->g2->rowCount(), 1);
    EXPECT_EQ(cell(f->g2, 0, 0), "60");
    EXPECT_EQ(day_book(9000), "501>2 27.00, 501>12 1.35, 501>4 22.50");
    EXPECT_EQ(number("select ori_dr_amt * 100 from outstandings where vno = 9000 and adj_no = 0"), 5085);
    EXPECT_EQ(number("select dr_amt * 100 from outstandings where vno = 9000 and adj_no = 0"), 3085);
    EXPECT_EQ(number("select credit_bill_no * 10000 + vno from sequences"), 619200);
    EXPECT_EQ(number("select count(*) from bills where credit_no = 60 and vno = 9000 and modify = 0"), 2);
    EXPECT_EQ(number("select count(*) from inventory where code = 41 and modify = 5 and unsaved = 2 and "
                     "cr_note_no = 0"),
              1)
        << "a held return is no part of a saved bill";
    tarvo::test::expect_boxes_done(msg);
    f->bill_slots() = BillSlots{};
}

// Bill 60 of 43.35, received whole, opened by Modify; its exempt line
// deleted. Before SAVE the saved bill, its stock and its open row stand as
// saved; SAVE is refused as below what was received, and the clerk's way
// out, cancelling the modification, leaves the bill as saved and the slot
// empty. Closing the screen under a modification does the same.
class CreditModifyForm : public CreditSaveForm {
protected:
    void SetUp() override
    {
        CreditSaveForm::SetUp();
        rights << "all_modify_sale";
        write_saved_line(db(), {.op = 3, .user = 5, .mcode = 7, .qty = 3, .rate = "10", .disc = "10",
                                .bill_no = 60, .vno = 9000, .inv_date = QDate::currentDate(), .invt_ref = 61});
        write_saved_line(db(), {.op = 3, .user = 5, .mcode = 7, .qty = 2, .rate = "7.5", .tax_rate = "0",
                                .bill_no = 60, .vno = 9000, .inv_date = QDate::currentDate(), .invt_ref = 61});
        db().run_sql("update bills set cuscode = '501', cust_name = '-', cust_adr1 = 'MG ROAD'");
        post_credit_bill(db(), 9000);
        db().run_sql(
            "insert into outstandings (vno, sl_no, v_type, party_act, bill_no, cr_amt, ori_cr_amt, adj_no) "
            "values (9100, 1, 'RV', 501, '60', 43.35, 43.35, 9000)");
        db().run_sql("update sequences set credit_bill_no = 61, vno = 9200");
        saved = state_of_bill();
    }

    QString state_of_bill()
    {
        return db()
            .scalar("select (select string_agg(code || ':' || sqty || ':' || credit_no, ',' order by code) from "
                    "bills where credit_no = 60) || ' | ' || (select a_sqty from inventory where code = 61) || "
                    "' | ' || (select string_agg(payact || ' ' || amount, ',' order by code) from daybok where "
                    "vno = 9000) || ' | ' || (select dr_amt || '/' || ori_dr_amt from outstandings where vno = "
                    "9000 and adj_no = 0)")
            .toString();
    }

    std::unique_ptr<creditbill> modify_and_cut()
    {
        auto f = open_screen<creditbill>(state, [this](const QString& menu) { return rights.contains(menu); });
        f->txt_mod_no->setText("60");
        f->Command1->click();
        EXPECT_EQ(f->bill_slots().mark(1).bill_no, 60);
        EXPECT_EQ(f->item_grid().g1->rowCount(), 2);
        on_line(f.get(), 1, Qt::Key_Delete);
        EXPECT_EQ(f->item_grid().g1->rowCount(), 1);
        EXPECT_EQ(state_of_bill(), saved) << "the cut waits for SAVE";
        return f;
    }

    QString saved;
};

TEST_F(CreditModifyForm, ARefusedSaveIsCancelledAndTheBillStaysAsSaved)
{
    auto f = modify_and_cut();
    choose_customer(f.get());
    msg.expect("AMOUNT RECEIVED AGAINST THIS BILL EXCEEDS THE BILL AMOUNT.");
    msg.expect("CANCEL THE MODIFICATION? THE BILL WILL STAY AS SAVED.", ans_no);
    f10(f.get());
    EXPECT_EQ(f->item_grid().g1->rowCount(), 1) << "No keeps the modification on the screen";
    EXPECT_EQ(state_of_bill(), saved);

    msg.expect("AMOUNT RECEIVED AGAINST THIS BILL EXCEEDS THE BILL AMOUNT.");
    msg.expect("CANCEL THE MODIFICATION? THE BILL WILL STAY AS SAVED.", ans_yes);
    f10(f.get());
    EXPECT_EQ(f->item_grid().g1->rowCount(), 0);
    EXPECT_EQ(f->bill_slots().mark(1).bill_no, 0);
    EXPECT_EQ(f->g2->rowCount(), 0);
    EXPECT_EQ(state_of_bill(), saved);
    EXPECT_EQ(number("select count(*) from bills where modify <> 0 or saved_bill <> 0"), 0);
    tarvo::test::expect_boxes_done(msg);
}

// Closing asks for a SAVE as for a new bill: the change is not dropped
// without a word, and the saved bill stays as saved meanwhile.
TEST_F(CreditModifyForm, ClosingTheScreenAsksForASaveAndLeavesTheBillAsSaved)
{
    auto f = modify_and_cut();
    msg.expect("ITEMS FOUND. PLEASE SAVE.");
    EXPECT_FALSE(f->close());
    EXPECT_EQ(f->item_grid().g1->rowCount(), 1) << "the change stays on the screen";
    EXPECT_EQ(state_of_bill(), saved);
    tarvo::test::expect_boxes_done(msg);
}

// The day book refuses the posting: nothing of the SAVE stays, the slot
// keeps its lines, and the next SAVE takes the number the failed one left.
// The data server's disk full at the SAVE: the box says so, since trying
// again cannot help, and nothing of the SAVE stays.
TEST_F(CreditSaveForm, ASaveOnAFullDiskSaysWhy)
{
    line(2, 3, "10", "10", "5");
    db().run_sql(
        "create function disk_full() returns trigger language plpgsql as "
        "$$ begin raise exception 'could not extend file: No space left on device' using errcode = 'disk_full'; "
        "end $$");
    db().run_sql("create trigger disk_full before insert on daybok for each row execute function disk_full()");
    auto f = open();
    choose_customer(f.get());
    msg.expect("DATA CAN NOT BE UPDATED: THE DATA SERVER'S DISK IS FULL. MAKE ROOM ON THE SERVER'S COMPUTER (OR "
               "ASK WHO KEEPS IT TO), THEN TRY AGAIN.");
    f10(f.get());
    EXPECT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(number("select count(*) from daybok") + number("select count(*) from outstandings"), 0);
    tarvo::test::expect_boxes_done(msg);
    f->bill_slots() = BillSlots{};
}

TEST_F(CreditSaveForm, ARefusedPostingKeepsTheSlot)
{
    line(2, 3, "10", "10", "5");
    refuse_day_book();
    auto f = open();
    choose_customer(f.get());
    msg.expect("DATA CAN NOT BE UPDATED. TRY AGAIN.");
    f10(f.get());
    EXPECT_EQ(f->g2->rowCount(), 0);
    EXPECT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(f->slot_bar().lbl_id[1]->text(), "28.35");
    EXPECT_EQ(number("select credit_bill_no * 10000 + vno from sequences"), 609000);
    EXPECT_EQ(number("select count(*) from bills where modify = 5 and credit_no = 0"), 1);
    EXPECT_EQ(number("select count(*) from daybok") + number("select count(*) from outstandings"), 0);

    db().run_sql("drop trigger refuse_day_book on daybok");
    f10(f.get());
    ASSERT_EQ(f->g2->rowCount(), 1);
    EXPECT_EQ(cell(f->g2, 0, 0), "60");
    tarvo::test::expect_boxes_done(msg);
    f->bill_slots() = BillSlots{};
}

}  // namespace
}  // namespace tarvo::credit_sales
