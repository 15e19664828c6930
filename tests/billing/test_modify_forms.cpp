// Modify and the bill finder driven offscreen: a saved bill opened by its
// number and Alt+M, refused while it carries a credit note and the form
// holds lines, handed over by the finder after the supervisor password,
// copied into the bill form; and the item grid's other keys.
#include "billing/bill_modify.h"
#include "billing/figures.h"
#include "billing/forms/cashbill.h"
#include "billing/forms/counter.h"
#include "billing/forms/billing_menus.h"
#include "billing/forms/find_bill.h"
#include "billing/handed_rows.h"
#include "bill_screens_fixture.h"
#include "billing_fixture.h"
#include "screen_kit/click_label.h"
#include "screen_kit/desk.h"
#include "startup/user_roles.h"
#include "stock_in/screen_support.h"
#include "support/focus.h"
#include "users/forms/frmlogin1.h"
#include "support/wait.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using tarvo::test::has_focus;
using tarvo::test::key_in;
using tarvo::test::key_to;

namespace tarvo::billing {
namespace {

using namespace tarvo::billing::test;
using tarvo::stock_in::test::cell;
using tarvo::stock_in::test::key;
using tarvo::stock_in::test::open_screen;
using tarvo::stock_in::test::type;

class ModifyForms : public BillScreens {
protected:
    void SetUp() override
    {
        as_counter_clerk();
        rights = {"sb_com", "all_modify_sale"};
        state.unlock_password = make_verifier("boss");
        add_group_products(db());
        add_batch(db(), {.code = 61, .mcode = 7, .batch = "B12", .units = 50});
        db().run_sql("update sequences set cash_bill_no = 121, vno = 5002, cr_note_no = 8");
    }

    // Cash bill 120 (voucher 5000): Paracetamol on two lines (2 and 3), Calpol on one.
    void saved_bill_120()
    {
        const int qty[] = {2, 1, 3};
        const long mcode[] = {7, 8, 7};
        const long batch[] = {61, 62, 61};
        add_batch(db(), {.code = 62, .mcode = 8, .batch = "C12", .units = 50});
        for (int i = 0; i < 3; ++i)
            write_draft(db(), {.user = 9,
                               .slot = 1,
                               .mcode = mcode[i],
                               .qty = qty[i],
                               .bill_no = 120,
                               .vno = 5000,
                               .inv_date = QDate::currentDate().addDays(-3),
                               .invt_ref = batch[i]});
        db().run_sql(
            "update bills set modify = 0, instance = 0, cust_name = 'RAVI', cust_adr1 = 'ravi', "
            "cust_adr2 = 'MG ROAD', cuscode = '0' where cash_no = 120");
    }

    // The supervisor's own form, answered by password_then.
    bool supervisor() override { return users::show_frmLogin1(state, nullptr); }

    // The supervisor form answered as soon as it shows.
    void password_then(const QStringList& typed)
    {
        QTimer::singleShot(0, [typed] {
            auto* z = qobject_cast<users::frmLogin1*>(QApplication::activeModalWidget());
            if (!z) {
                ADD_FAILURE() << "the supervisor password form is not shown";
                return;
            }
            for (const QString& t : typed) {
                z->txtPassword->clear();
                QTest::keyClicks(z->txtPassword, t);
                QTest::keyClick(z->txtPassword, Qt::Key_Return);
            }
            if (z->isVisible())
                QTest::keyClick(z->txtPassword, Qt::Key_Escape);
        });
    }
};

TEST_F(ModifyForms, TheNumberAndAltMOpenTheBillInTheFirstFreeSlot)
{
    saved_bill_120();
    rights.removeAll("all_modify_sale");
    auto f = open<cashbill>();
    EXPECT_FALSE(f->Command1->isEnabled()) << "a clerk without the switch";
    f->Command1->setEnabled(true);
    f->txt_mod_no->setFocus();
    type(f->txt_mod_no, "120");
    key_to(f->txt_mod_no, Qt::Key_M, Qt::AltModifier);
    // An access key presses its button after the button's short animation.
    EXPECT_TRUE(QTest::qWaitFor([&f] { return f->item_grid().g1->rowCount() > 0; }, tarvo::test::state_wait_ms));

    ASSERT_EQ(f->item_grid().g1->rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_FALSE(f->item_grid().g1->isRowHidden(r));
        EXPECT_EQ(cell(f->item_grid().g1, r, 18), "1");
    }
    EXPECT_EQ(cell(f->item_grid().g1, 0, 0), "Paracetamol 500>>10");
    EXPECT_EQ(f->slot_bar().txt_id->text(), "1");
    // A walk-in patient's line as it was typed, not the capitals of cust_name.
    EXPECT_EQ(f->party().txt_adr1->text(), "ravi") << "a walk-in patient by name";
    EXPECT_EQ(f->tex->date(), QDate::currentDate().addDays(-3));
    EXPECT_EQ(f->slot_bar().lbl_id[0]->text(), "63.00");
    EXPECT_EQ(f->txt_mod_no->text(), "");
    EXPECT_TRUE(has_focus(f->line_entry().Combo_prod));
    EXPECT_FALSE(f->Command1->isEnabled()) << "each bill needs the supervisor again";
    EXPECT_EQ(f->bill_slots().mod_mode, -1);
    EXPECT_EQ(count("select count(*) from bills where cash_no = 120 and modify = 5 and instance = 1"), 3);
    EXPECT_EQ(slot_file("cashbillidno1.txt").count(": MODIFY True: BILLNO:120\r\n"), 3);

    f->Command1->setEnabled(true);
    f->txt_mod_no->setText("120");
    msg.expect("BILL OPENED FOR MODIFICATION IN ID NO 1");
    f->Command1->click();
    EXPECT_EQ(f->item_grid().g1->rowCount(), 3);

    msg.expect("NO BILL FOUND OR OPENED FOR MODIFICATION ON OTHER COMPUTER.");
    f->txt_mod_no->setText("77");
    f->Command1->click();
    EXPECT_TRUE(has_focus(f->txt_mod_no));
    EXPECT_EQ(f->txt_mod_no->text(), "77");

    f->txt_mod_no->setText("abc");
    f->Command1->click();
    EXPECT_EQ(f->txt_mod_no->text(), "");

    // SAVE writes it back under its number.
    key_in(f.get(), Qt::Key_F10);
    EXPECT_EQ(count("select count(*) from bills where cash_no = 120 and vno = 5000 and modify = 0"), 3);
    EXPECT_EQ(count("select count(*) from bills where cash_no = 120 and cust_adr1 = 'ravi' "
                    "and cust_name = 'RAVI'"),
              3);
    EXPECT_EQ(count("select cash_bill_no from sequences"), 121);
    EXPECT_EQ(f->item_grid().g1->rowCount(), 0);
}

// The screen names the bill under modification, and its list of saved
// bills shows a bill saved again once, with the total it now has.
TEST_F(ModifyForms, ABillUnderModificationIsNamedAndListedOnceWhenSavedAgain)
{
    saved_bill_120();
    auto f = open<cashbill>();
    const QString banner = f->lbl_banner->text();
    msg.set_lenient(true);  // SAVE's own questions and notices
    for (int round = 1; round <= 2; ++round) {
        f->Command1->setEnabled(true);
        f->txt_mod_no->setText("120");
        f->Command1->click();
        ASSERT_EQ(f->bill_slots().mod_mode, -1) << round;
        EXPECT_EQ(f->lbl_banner->text(), "MODIFYING BILL NO 120") << round;
        if (round == 2) {
            // One line fewer: the total changes.
            f->item_grid().g1->setFocus();
            f->item_grid().g1->setCurrentCell(0, 0);
            key(f->item_grid().g1, Qt::Key_Delete);
            ASSERT_EQ(f->item_grid().g1->rowCount(), 2);
        }
        const QString total = f->slot_bar().lbl_id[0]->text();
        f->line_entry().Combo_prod->setFocus();
        key_to(f->line_entry().Combo_prod, Qt::Key_F10);
        ASSERT_EQ(f->item_grid().g1->rowCount(), 0) << round;
        EXPECT_EQ(f->lbl_banner->text(), banner) << round;
        ASSERT_EQ(f->g2->rowCount(), 1) << round;
        EXPECT_EQ(cell(f->g2, 0, 0), "120");
        EXPECT_EQ(cell(f->g2, 0, 2), total) << round;
    }
    EXPECT_EQ(count("select count(*) from bills where cash_no = 120 and modify = 0"), 2);
}

TEST_F(ModifyForms, ABillWithACreditNoteWaitsForAnEmptyForm)
{
    saved_bill_120();
    write_return(db(), 41, 9, 7, 2, "10", "5", 5001);
    db().run_sql("update inventory set cr_note_no = 7 where code = 41");
    const long other =
        write_draft(db(), {.user = 5, .slot = 4, .mcode = 7, .inv_date = QDate::currentDate()});
    msg.set_lenient(true);  // "UNSAVED BILLS FOUND"
    auto f = open<cashbill>();
    msg.set_lenient(false);
    const QDate shown = f->tex->date();

    f->txt_mod_no->setText("120");
    msg.expect("THIS HAS CREDIT NOTES AND SHOULD BE OPENED IN EMPTY BILLS.");
    f->Command1->click();
    EXPECT_EQ(msg.shown().back().title, "TARVO");
    EXPECT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(f->tex->date(), shown);
    EXPECT_EQ(f->txt_mod_no->text(), "120");
    EXPECT_EQ(count("select count(*) from bills where cash_no = 120 and modify = 0"), 3);

    db().run_sql("delete from bills where code = ?", {qlonglong(other)});
    f->bill_slots().remove(other);
    f->item_grid().g1->setRowCount(0);
    f->Command1->click();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 3);
    EXPECT_EQ(f->return_grid().g7->rowCount(), 1);
    EXPECT_EQ(f->totals().lbl_cr->text(), "21.00");
    EXPECT_FALSE(f->slot_bar().txt_id->isEnabled());
    EXPECT_FALSE(f->slot_bar().lbl_id[1]->isEnabled());
    EXPECT_EQ(f->bill_slots().bill_cr_note_no, 7);

    f->cmd_save->click();
    EXPECT_TRUE(f->slot_bar().txt_id->isEnabled()) << "until SAVE";
    EXPECT_TRUE(f->slot_bar().lbl_id[1]->isEnabled());
    EXPECT_EQ(
        count("select count(*) from inventory where code = 41 and cr_note_no = 7 and bills_code = 5001"), 1);
    // The bill saved again still names its credit note in the last-bills
    // list, so PRINT offers the note with it.
    ASSERT_GE(f->g2->rowCount(), 1);
    EXPECT_EQ(cell(f->g2, f->g2->rowCount() - 1, 0), "120");
    EXPECT_EQ(cell(f->g2, f->g2->rowCount() - 1, 4), "7");
}

// The clerk holds a pending return of 1.00 (his bill in progress deleted)
// when he opens bill 120, whose credit note holds a return of 1.80. The grid
// shows the bill's return only; after the bill's SAVE the pending return is
// back on screen for the next bill.
TEST_F(ModifyForms, ReturnsFollowTheBillNotTheForm)
{
    saved_bill_120();
    write_return(db(), 41, 9, 7, 2, "0.9", "0", 5001);
    db().run_sql("update inventory set cr_note_no = 7 where code = 41");
    write_return(db(), 42, 5, 8, 1, "1", "0");
    write_draft(db(), {.user = 5, .slot = 1, .mcode = 7, .qty = 1, .inv_date = QDate::currentDate(), .invt_ref = 61});
    msg.set_lenient(true);  // "UNSAVED BILLS FOUND"
    auto f = open<cashbill>();
    msg.set_lenient(false);
    ASSERT_EQ(f->return_grid().g7->rowCount(), 1);
    EXPECT_EQ(f->totals().lbl_cr->text(), "1.00");
    f->item_grid().g1->setFocus();
    f->item_grid().g1->setCurrentCell(0, 0);
    QTest::keyClick(f->item_grid().g1, Qt::Key_Delete);
    ASSERT_EQ(f->item_grid().g1->rowCount(), 0);

    f->txt_mod_no->setText("120");
    f->Command1->click();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 3);
    ASSERT_EQ(f->return_grid().g7->rowCount(), 1);
    EXPECT_EQ(as_long(db().scalar("select saved_row from inventory where code = ?",
                                  {qlonglong(f->bill_slots().returns().front().code)})),
              41)
        << "a draft of the bill's return";
    EXPECT_EQ(f->totals().lbl_cr->text(), "1.80");

    f->cmd_save->click();
    EXPECT_EQ(count("select count(*) from bills where cash_no = 120 and modify = 0"), 3);
    EXPECT_EQ(count("select count(*) from inventory where saved_entry <> 0"), 0);
    EXPECT_EQ(count("select count(*) from inventory where code = 41 and cr_note_no = 7"), 1);
    ASSERT_EQ(f->return_grid().g7->rowCount(), 1);
    EXPECT_EQ(f->bill_slots().returns().front().code, 42);
    EXPECT_EQ(f->totals().lbl_cr->text(), "1.00");
    EXPECT_EQ(count("select count(*) from inventory where code = 42 and modify = 5 and unsaved = 2"), 1);
}

// Bill 120 carries a credit note of two returns. Opened for modification,
// Delete on the return grid takes one off the screen and its amount off
// the credit; the data file keeps both returns and their units until SAVE,
// and closing the screen leaves the credit note as saved.
TEST_F(ModifyForms, AReturnDeletedOnTheScreenStaysInTheNoteUntilSave)
{
    saved_bill_120();
    write_return(db(), 41, 9, 7, 2, "0.9", "0", 5001);
    write_return(db(), 42, 9, 8, 1, "1", "0", 5001);
    db().run_sql("update inventory set cr_note_no = 7, vno = 5001 where code in (41, 42)");
    const auto note = [&] {
        return db()
            .scalar("select string_agg(code || ':' || p_sqty || '/' || a_sqty, ' ' order by code) from inventory "
                    "where bills_code = 5001")
            .toString();
    };
    ASSERT_EQ(note(), "41:2/2 42:1/1");
    auto f = open<cashbill>();
    f->txt_mod_no->setText("120");
    f->Command1->click();
    ASSERT_EQ(f->return_grid().g7->rowCount(), 2);
    EXPECT_EQ(f->totals().lbl_cr->text(), "2.80");

    f->return_grid().g7->setFocus();
    f->return_grid().g7->setCurrentCell(1, 0);
    QTest::keyClick(f->return_grid().g7, Qt::Key_Delete);
    ASSERT_EQ(f->return_grid().g7->rowCount(), 1);
    EXPECT_EQ(f->totals().lbl_cr->text(), "1.80");
    EXPECT_EQ(note(), "41:2/2 42:1/1") << "nothing of the note before SAVE";
    msg.expect("LAST ROW IN MODIFICATION NOT PERMITTED.");
    f->return_grid().g7->setCurrentCell(0, 0);
    QTest::keyClick(f->return_grid().g7, Qt::Key_Delete);
    EXPECT_EQ(f->return_grid().g7->rowCount(), 1);

    // A change is saved or cancelled, never dropped by closing the screen.
    msg.expect("ITEMS FOUND. PLEASE SAVE.");
    EXPECT_FALSE(f->close());
    tarvo::test::expect_boxes_done(msg);
    EXPECT_EQ(note(), "41:2/2 42:1/1");
}

// Bill 120 opened here, its marks released and the bill opened on another
// workstation: Del here removes nothing of it, says so and reads the slot
// again, which then holds nothing of this user; the screen closes.
TEST_F(ModifyForms, ALineTakenElsewhereIsReadAgainAndTheScreenCloses)
{
    saved_bill_120();
    auto f = open<cashbill>();
    f->txt_mod_no->setText("120");
    f->Command1->click();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 3);

    db().run_sql("update bills set modify = 0 where modify <> 0");
    Db other = file.open_another();
    ASSERT_EQ(claim_saved_bill(other, cashbill_member(), 120, 6, 2).kind, ClaimOutcome::claimed);

    f->item_grid().g1->setFocus();
    f->item_grid().g1->setCurrentCell(1, 0);
    msg.expect("THIS LINE IS NO LONGER HELD BY YOU. THE BILL WILL BE RELOADED.");
    QTest::keyClick(f->item_grid().g1, Qt::Key_Delete);
    EXPECT_EQ(f->item_grid().g1->rowCount(), 0);
    EXPECT_TRUE(f->bill_slots().lines().empty());
    EXPECT_EQ(count("select count(*) from bills where cash_no = 120 and modify = 6 and instance = 2"), 3);
    EXPECT_EQ(count("select sum(sqty) from bills where cash_no = 120"), 6) << "no unit went back to stock";
    EXPECT_TRUE(f->close()) << "nothing of this user is left to save";
}

// Bill 120 of RADHA FRANCIS opened here and a product chosen for its next
// line; the bill is released and taken on another workstation. The next
// change of its lines is refused and the slot read again: nothing of the
// bill let go is left in it (patient, address, doctor, product, line), and
// the next bill saved from the slot names no patient.
TEST_F(ModifyForms, ABillLetGoLeavesNothingOfItsPatientInTheSlot)
{
    saved_bill_120();
    add_batch(db(), {.code = 63, .mcode = 7, .batch = "B27", .exp_dt = QDate(QDate::currentDate().year() + 1, 3, 1),
                     .units = 40});
    db().run_sql("insert into doctors (code, name) values (12, 'DR. D''SOUZA')");
    db().run_sql("update bills set cust_name = 'RADHA FRANCIS', cust_adr1 = 'RADHA FRANCIS', "
                 "cust_adr2 = 'O''NEIL LANE', cust_city = 'KOCHI', cust_ph = '98470 12345', doc_code = 12, "
                 "doc_name = 'DR. D''SOUZA' where cash_no = 120");
    auto f = open<cashbill>();
    f->txt_mod_no->setText("120");
    f->Command1->click();
    ASSERT_EQ(f->bill_slots().mod_mode, -1);
    auto boxes = [&f] {
        return QStringList{f->party().txt_adr1->text(),  f->party().txt_adr2->text(),
                           f->party().txt_city->text(),  f->party().txt_phone->text(),
                           f->party().combo_doc->currentText(), f->party().txt_doc_adr->text(),
                           f->line_entry().Combo_prod->currentText(), f->line_entry().txt_sqty->text(),
                           f->line_entry().txt_rate->text(), f->line_entry().txt_pack->text()};
    };
    ASSERT_EQ(boxes().mid(0, 5),
              (QStringList{"RADHA FRANCIS", "O'NEIL LANE", "KOCHI", "98470 12345", "DR. D'SOUZA"}));
    f->line_entry().Combo_prod->setFocus();
    type(f->line_entry().Combo_prod, "P");
    ASSERT_EQ(f->line_entry().Combo_prod->currentData().toLongLong(), 7);
    f->line_entry().txt_sqty->setText("2");

    db().run_sql("update bills set modify = 0 where modify <> 0");
    Db other = file.open_another();
    ASSERT_EQ(claim_saved_bill(other, cashbill_member(), 120, 6, 2).kind, ClaimOutcome::claimed);
    msg.expect("THIS LINE IS NO LONGER HELD BY YOU. THE BILL WILL BE RELOADED.");
    f->item_grid().g1->setFocus();
    f->item_grid().g1->setCurrentCell(1, 0);
    QTest::keyClick(f->item_grid().g1, Qt::Key_Delete);
    tarvo::test::expect_boxes_done(msg);
    ASSERT_EQ(f->bill_slots().mod_mode, 0);
    EXPECT_EQ(f->item_grid().g1->rowCount(), 0);
    EXPECT_EQ(boxes(), QStringList(10)) << "the slot's fields after the reload";
    EXPECT_EQ(f->line_entry().Combo_prod->currentIndex(), -1);
    EXPECT_EQ(f->party().combo_doc->currentIndex(), -1);

    // The next bill of the slot.
    f->line_entry().Combo_prod->setFocus();
    type(f->line_entry().Combo_prod, "P");
    ASSERT_EQ(f->line_entry().Combo_prod->currentData().toLongLong(), 7);
    f->line_entry().txt_sqty->setFocus();
    f->line_entry().txt_sqty->selectAll();
    type(f->line_entry().txt_sqty, "2+");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    f->cmd_save->click();
    tarvo::test::expect_boxes_done(msg);
    EXPECT_EQ(count("select count(*) from bills where cash_no = 121 and cust_name = '-' and cust_adr1 = '-' "
                    "and cust_adr2 = '-' and cust_city = '-' and cust_ph = '-' and doc_code = 0 "
                    "and doc_name = '-' and mcode = 7 and invt_ref = 63 and sqty = 2"),
              1);
    EXPECT_EQ(count("select count(*) from bills where cash_no = 120 and cust_adr1 = 'RADHA FRANCIS'"), 3)
        << "the bill let go is the other workstation's, as it was";
    f->bill_slots() = BillSlots{};
}

TEST_F(ModifyForms, TheModificationBoxAsksTheSupervisor)
{
    rights.removeAll("all_modify_sale");
    auto f = open<counter>();
    EXPECT_FALSE(f->Command1->isEnabled());
    password_then({});
    QTest::mouseDClick(f->txt_mod_no, Qt::LeftButton);
    EXPECT_FALSE(f->Command1->isEnabled()) << "cancelled";
    password_then({"boss"});
    QTest::mouseDClick(f->txt_mod_no, Qt::LeftButton);
    EXPECT_TRUE(f->Command1->isEnabled());

    opened.clear();
    state.cur_user_id = 1;
    QTest::mouseDClick(f->txt_mod_no, Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty()) << "nothing for the super user";

    // A number written while no hand-over waits is only typed.
    f->txt_mod_no->setText("5");
    EXPECT_EQ(f->txt_mod_no->text(), "5");
}

// "&Find" offers only the form's own modify command, and that one only
// while its Modify is enabled.
TEST_F(ModifyForms, FindOpensTheFinderForThisForm)
{
    auto f = open<counter>();
    for (bool enabled : {true, false}) {
        f->Command1->setEnabled(enabled);
        bool seen = false;
        QObject* copies_into = nullptr;
        QTimer::singleShot(0, [&] {
            auto* fb = qobject_cast<find_bill*>(QApplication::activeModalWidget());
            if (!fb)
                return;
            seen = true;
            copies_into = fb->copy_target;
            EXPECT_EQ(fb->windowTitle(), "Find Bill");
            EXPECT_EQ(fb->mnu_mod_counter->isVisible(), enabled);
            EXPECT_FALSE(fb->mnu_mod_cash->isVisible());
            EXPECT_FALSE(fb->mnu_mod_credit->isVisible());
            EXPECT_TRUE(fb->mnu_copy_cash->isVisible());
            QTest::keyClick(fb, Qt::Key_Escape);
        });
        f->cmd_find->click();
        EXPECT_TRUE(seen);
        EXPECT_EQ(copies_into, f.get());
    }
}

TEST_F(ModifyForms, TheFinderHandsABillOverAfterThePassword)
{
    saved_bill_120();
    auto f = open<cashbill>();
    find_bill fb(state);
    fb.ask_supervisor = f->ask_supervisor;
    fb.bill_form = [&f](const QString& name) -> SaleBillForm* {
        return name == "cashbill" ? f.get() : nullptr;
    };
    fb.show();
    EXPECT_TRUE(fb.Text1->isVisible()) << "no regular customer to choose";
    QTest::keyClicks(fb.combo_cust->lineEdit(), "rav");
    fb.Command2->click();
    ASSERT_EQ(fb.g1->rowCount(), 1);
    EXPECT_EQ(cell(fb.g1, 0, 0), "120");
    EXPECT_EQ(cell(fb.g1, 0, 4), "RAVI");

    // The menu acts on the list last pressed.
    fb.mnu_mod_cash->trigger();
    EXPECT_TRUE(opened.isEmpty());
    QTest::mouseClick(fb.g1->viewport(), Qt::LeftButton, {},
                      fb.g1->visualItemRect(fb.g1->item(0, 0)).center());
    EXPECT_EQ(fb.chosen_list(), FinderList::cash);
    EXPECT_TRUE(fb.mnu_mod_cash->isVisible());
    EXPECT_FALSE(fb.mnu_mod_counter->isVisible());
    EXPECT_EQ(fb.g2->rowCount(), 3) << "the click lists the bill's lines";
    EXPECT_EQ(cell(fb.g2, 0, 0), "Paracetamol 500 >> 10");

    msg.expect("Invalid Password, try again!");
    password_then({"Boss"});
    fb.mnu_mod_cash->trigger();
    EXPECT_FALSE(f->handed_bill.waiting());
    EXPECT_EQ(f->item_grid().g1->rowCount(), 0);
    EXPECT_TRUE(fb.isVisible());

    password_then({"boss"});
    fb.mnu_mod_cash->trigger();
    EXPECT_FALSE(fb.isVisible());
    EXPECT_EQ(f->item_grid().g1->rowCount(), 3);
    EXPECT_FALSE(f->handed_bill.waiting());
    EXPECT_EQ(f->txt_mod_no->text(), "");
    EXPECT_EQ(count("select count(*) from bills where cash_no = 120 and modify = 5"), 3);
}

// A partial name is searched as typed, never completed to a regular
// customer's name: "RAMESH" finds RAMESH KUMAR's and RAMESH MENON's bills.
TEST_F(ModifyForms, TheFinderSearchesTheNameAsTyped)
{
    db().run_sql("insert into ledger_acts (code, name) values (501, 'RAMESH MENON')");
    db().run_sql("insert into reg_cust (code, name) values (501, 'RAMESH MENON')");
    const std::pair<long, const char*> bills[] = {{130, "RAMESH KUMAR"}, {131, "RAMESH MENON"}};
    for (const auto& [number, name] : bills) {
        write_draft(db(), {.user = 9,
                           .slot = 1,
                           .mcode = 7,
                           .bill_no = number,
                           .vno = 5000 + number,
                           .inv_date = QDate::currentDate(),
                           .invt_ref = 61});
        db().run_sql(
            "update bills set modify = 0, instance = 0, cust_name = ?, cust_adr1 = ?, cuscode = '0' "
            "where cash_no = ?",
            {name, name, qlonglong(number)});
    }
    find_bill fb(state);
    fb.show();
    QApplication::setActiveWindow(&fb);
    fb.combo_cust->setFocus();
    fb.combo_cust->lineEdit()->selectAll();
    QTest::keyClicks(fb.combo_cust->lineEdit(), "RAMESH");
    EXPECT_EQ(fb.combo_cust->currentText(), "RAMESH");
    fb.Command2->click();
    QStringList found;
    for (int r = 0; r < fb.g1->rowCount(); ++r) found << cell(fb.g1, r, 4);
    found.sort();
    EXPECT_EQ(found, QStringList({"RAMESH KUMAR", "RAMESH MENON"}));
}

TEST_F(ModifyForms, CopyToBillSumsAProductOverItsLines)
{
    saved_bill_120();
    auto f = open<cashbill>();
    find_bill fb(state);
    fb.copy_target = f.get();
    fb.show();
    fb.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fb, tarvo::test::state_wait_ms));
    fb.combo_cust->setEditText("RAVI");
    // Enter moves on to the next box shown.
    fb.combo_cust->setFocus();
    QTest::keyClick(fb.combo_cust->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(has_focus(fb.Text1));
    fb.Command2->click();
    ASSERT_EQ(fb.g1->rowCount(), 1);

    fb.mnu_copy_cash->trigger();
    EXPECT_TRUE(fb.isVisible()) << "no list chosen";
    fb.g1->setFocus();
    EXPECT_EQ(fb.chosen_list(), FinderList::cash);
    fb.g1->setCurrentCell(0, 0);
    fb.mnu_copy_cash->trigger();
    EXPECT_FALSE(fb.isVisible());
    // Back on the bill form, the product list takes the rows.
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get(), tarvo::test::state_wait_ms));

    ASSERT_EQ(f->handed_rows.rows().size(), 2u);
    EXPECT_EQ(f->handed_rows.rows()[0].qty.toLongLong(), 5);
    EXPECT_EQ(f->party().txt_adr1->text(), "RAVI");
    EXPECT_EQ(f->party().txt_adr2->text(), "MG ROAD");
    EXPECT_TRUE(f->line_entry().Combo_prod->isVisible());
    EXPECT_EQ(f->line_entry().Combo_prod->currentData().toLongLong(), 7) << "the first row taken";
    EXPECT_EQ(f->line_entry().txt_sqty->text(), "5");
}

// Any other key typed on a line of the item grid brings the slot's item
// file up to date; with no line it does nothing.
TEST_F(ModifyForms, OtherKeysOnTheItemGridRewriteTheSlotFile)
{
    auto f = open<cashbill>();
    f->item_grid().g1->setFocus();
    QTest::keyClick(f->item_grid().g1, Qt::Key_A);
    EXPECT_FALSE(QFile::exists(scratch.filePath("cashbillidno1.txt"))) << "no line";

    write_draft(db(), {.user = 5, .slot = 1, .mcode = 7, .qty = 2, .inv_date = QDate::currentDate()});
    msg.set_lenient(true);
    f.reset();
    f = open<cashbill>();
    msg.set_lenient(false);
    ASSERT_FALSE(QFile::exists(scratch.filePath("cashbillidno1.txt")));
    f->item_grid().g1->setFocus();
    f->item_grid().g1->setCurrentCell(0, 0);
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_F5}) QTest::keyClick(f->item_grid().g1, k);
    EXPECT_FALSE(QFile::exists(scratch.filePath("cashbillidno1.txt"))) << "keys that type nothing";
    QTest::keyClick(f->item_grid().g1, Qt::Key_A);
    EXPECT_EQ(slot_file("cashbillidno1.txt"),
              "PARACETAMOL 500>>10: BATCH:B1: MRP:50.00: QTY:2: DISC:0.00: USER:COUNTER2\r\n");
    EXPECT_EQ(f->item_grid().g1->rowCount(), 1);
    f->bill_slots() = BillSlots{};
}

// A desk of its own: the bill forms the billing menus register open in its
// area; nothing else is offered.
class BillDesk : public Desk {
public:
    explicit BillDesk(SharedState& s) : state_(s) { area_.resize(1366, 768); }
    QWidget* desk_widget() override { return &area_; }
    QMdiArea* mdi() const override { return const_cast<QMdiArea*>(&area_); }
    SharedState& state() override { return state_; }
    void show_child(QWidget* form) override
    {
        for (QMdiSubWindow* w : area_.subWindowList())
            if (w->widget() == form)
                return;
        area_.addSubWindow(form)->show();
    }
    void set_menu_handler(const QString& name, std::function<void()> h) override
    {
        menus[name] = std::move(h);
    }
    void set_form_opener(const QString& name, std::function<void()> o) override
    {
        openers[name] = std::move(o);
    }
    void open_form(const QString& name) override
    {
        if (openers.count(name))
            openers[name]();
    }
    bool menu_checked(const QString&) const override { return false; }
    bool has_right(const QString&) const override { return true; }
    bool locking() const override { return false; }

    std::map<QString, std::function<void()>> menus, openers;

private:
    SharedState& state_;
    QMdiArea area_;
};

// "Modify Counter Bill" chosen while the cash bill opened the finder: the
// counter bill is opened for it and opens the bill.
TEST_F(ModifyForms, TheHandOverOpensTheTargetFormWhenItIsClosed)
{
    write_draft(db(), {.op = 1,
                       .user = 9,
                       .mcode = 7,
                       .qty = 2,
                       .bill_no = 44,
                       .vno = 6000,
                       .inv_date = QDate::currentDate()});
    db().run_sql("update bills set modify = 0, instance = 0");
    state.cur_user_id = 1;
    BillDesk desk(state);
    register_billing_menus(desk, state);
    desk.desk_widget()->show();
    EXPECT_EQ(open_bill_form(desk, "creditbill"), nullptr) << "no such form here";
    desk.menus["mmsal"]();
    ASSERT_EQ(desk.mdi()->subWindowList().size(), 1);
    auto* cash = qobject_cast<SaleBillForm*>(desk.mdi()->subWindowList().front()->widget());
    ASSERT_TRUE(cash);

    find_bill fb(state);
    fb.bill_form = cash->bill_form;
    fb.offer_modify_for(FinderList::cash, true);
    fb.show();
    fb.combo_cust->setEditText("");
    fb.Command2->click();
    ASSERT_EQ(fb.g3->rowCount(), 1);
    QTest::mousePress(fb.g3->viewport(), Qt::LeftButton, {},
                      fb.g3->visualItemRect(fb.g3->item(0, 0)).center());
    EXPECT_TRUE(fb.mnu_mod_counter->isVisible());
    EXPECT_FALSE(fb.mnu_mod_cash->isVisible());
    fb.mnu_mod_counter->trigger();

    ASSERT_EQ(desk.mdi()->subWindowList().size(), 2);
    auto* counter_form = qobject_cast<SaleBillForm*>(desk.mdi()->subWindowList().back()->widget());
    ASSERT_TRUE(counter_form);
    EXPECT_EQ(counter_form->objectName(), "counter");
    EXPECT_EQ(counter_form->item_grid().g1->rowCount(), 1);
    EXPECT_FALSE(counter_form->handed_bill.waiting());
    EXPECT_EQ(open_bill_form(desk, "counter"), counter_form) << "opened once";
    EXPECT_EQ(count("select count(*) from bills where counter_no = 44 and modify = 1"), 1);
    counter_form->bill_slots() = BillSlots{};
}

}  // namespace
}  // namespace tarvo::billing
