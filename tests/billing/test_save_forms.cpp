// SAVE, PRINT and the commands that change a slot's lines, driven offscreen
// on the cash-bill and counter-bill screens with keys and clicks; bills
// print into PDF files.
#include "billing/figures.h"
#include "billing/line_pricing.h"
#include "billing/forms/cashbill.h"
#include "billing/forms/counter.h"
#include "bill_screens_fixture.h"
#include "billing_fixture.h"
#include "line_keys.h"
#include "report/printing.h"
#include "report/report.h"
#include "report_test_support.h"
#include "screen_kit/click_label.h"
#include "stock_in/screen_support.h"
#include "support/cut_text.h"
#include "support/focus.h"
#include "support/progress_shown.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using tarvo::test::has_focus;

namespace tarvo::billing {
namespace {

using namespace tarvo::billing::test;
using tarvo::stock_in::test::cell;
using tarvo::stock_in::test::enter;
using tarvo::stock_in::test::key;
using tarvo::stock_in::test::open_screen;
using tarvo::stock_in::test::type;
using tarvo::test::pdf_page_sizes;
using tarvo::test::pdf_text;
using tarvo::test::PrintToFiles;

class SaveForms : public BillScreens {
protected:
    void SetUp() override
    {
        as_counter_clerk();
        rights = {"show_prate_sale", "all_dis_sale", "sb_com"};
        state.app_path = tarvo::test::source_dir();
        state.user_discount = 5;
        state.load_options();  // a new data file prints on eight_by_four in format 1
        add_group_products(db());
        add_batch(
            db(),
            {.code = 61, .mcode = 7, .exp_dt = QDate(QDate::currentDate().year() + 1, 3, 1), .units = 40});
        db().run_sql(
            "update sequences set cash_bill_no = 120, counter_bill_no = 40, vno = 5000, cr_note_no = 7");
        previous_mode_ = set_preview_mode_source([] { return false; });
    }
    void TearDown() override { set_preview_mode_source(previous_mode_); }

    // The user's drafts: one line in slot 1, two in slot 3 (shown on
    // opening, the newest), one return.
    void write_bill(int op = 2)
    {
        const int user = state.cur_user_id;
        write_draft(db(), {.op = op,
                           .user = user,
                           .slot = 1,
                           .mcode = 7,
                           .inv_date = QDate::currentDate(),
                           .invt_ref = 61});
        write_draft(db(), {.op = op,
                           .user = user,
                           .slot = 3,
                           .mcode = 7,
                           .qty = 3,
                           .disc = "10",
                           .inv_date = QDate::currentDate(),
                           .invt_ref = 61});
        write_draft(
            db(),
            {.op = op, .user = user, .slot = 3, .mcode = 8, .qty = 2, .inv_date = QDate::currentDate()});
        write_return(db(), 41, user, 7, 2, "10", "5");
    }

    template <class Form>
    std::unique_ptr<Form> open()
    {
        msg.expect("UNSAVED BILLS FOUND");
        return BillScreens::open<Form>();
    }

    // F10 on the product field shown, the credit note answered.
    void save(SaleBillForm* f, int answer)
    {
        msg.expect("DO YOU WISH TO UPDATE CREDIT NOTE?", answer);
        QWidget* shown = f->line_entry().Combo_prod->isVisible()
                             ? static_cast<QWidget*>(f->line_entry().Combo_prod)
                             : f->line_entry().txt_prod;
        shown->setFocus();
        key(shown, Qt::Key_F10);
    }

    long number(const char* sql) { return as_long(db().scalar(sql)); }
    std::vector<QString> job_texts()
    {
        std::vector<QString> out;
        for (const auto& j : printers.jobs()) out.push_back(pdf_text(j.file));
        return out;
    }

    // After SAVE the next patient starts with empty boxes: no name, address
    // or doctor of the bill before, on the slot saved and on every other
    // slot shown after it. The saved-bills list names the patient and the
    // doctor; the bill reopened by Modify shows what was typed (no "-" for a
    // blank box) and is listed so again.
    template <class Form>
    void next_patient_starts_empty(int op, const char* number, const char* column)
    {
        db().run_sql("insert into doctors (code, name) values (12, 'DR. D''SOUZA')");
        for (int slot : {1, 2})
            write_draft(db(),
                        {.op = op, .slot = slot, .mcode = 7, .inv_date = QDate::currentDate(), .invt_ref = 61});
        auto f = open<Form>();
        rights << "all_modify_sale";
        auto boxes = [&f] {
            return QStringList{f->party().txt_adr1->text(),         f->party().txt_adr2->text(),
                               f->party().txt_city->text(),         f->party().txt_phone->text(),
                               f->party().combo_doc->currentText(), f->party().txt_doc_adr->text()};
        };
        const QStringList empty(6);
        f->slot_bar().txt_id->setText("1");
        f->party().txt_adr1->setText("ANITA VARGHESE");
        f->party().combo_doc->setCurrentIndex(f->party().combo_doc->findData(12));
        ASSERT_GE(f->party().combo_doc->currentIndex(), 0);
        f->cmd_save->click();
        ASSERT_EQ(f->g2->rowCount(), 1);
        EXPECT_EQ(cell(f->g2, 0, 0), number);
        EXPECT_EQ(cell(f->g2, 0, 1), "ANITA VARGHESE,DR. D'SOUZA");
        EXPECT_EQ(boxes(), empty) << "after SAVE";
        EXPECT_EQ(f->party().combo_doc->currentIndex(), -1);
        for (const char* slot : {"2", "4", "1"}) {
            f->slot_bar().txt_id->setText(slot);
            EXPECT_EQ(boxes(), empty) << "slot " << slot;
        }
        // Blank boxes are stored as "-".
        EXPECT_EQ(as_long(db().scalar(QString("select count(*) from bills where %1 = ? and cust_adr2 = '-' and "
                                              "doc_adr = '-' and doc_code = 12")
                                          .arg(column),
                                      {QString(number).toLongLong()})),
                  1);

        f->Command1->setEnabled(true);
        f->txt_mod_no->setText(number);
        f->Command1->click();
        ASSERT_EQ(f->bill_slots().mod_mode, -1);
        EXPECT_EQ(boxes(), (QStringList{"ANITA VARGHESE", "", "", "", "DR. D'SOUZA", ""}));
        f->cmd_save->click();
        ASSERT_EQ(f->g2->rowCount(), 1);
        EXPECT_EQ(cell(f->g2, 0, 1), "ANITA VARGHESE,DR. D'SOUZA");
        EXPECT_EQ(boxes(), empty) << "after SAVE of the modified bill";
        f->bill_slots() = BillSlots{};
    }

    template <class Form>
    void prints_what_the_screen_said_with_a_return();
    template <class Form>
    void printing_leaves_the_keys_where_they_were(int op);

    PrintToFiles printers;
    PreviewModeSource previous_mode_;
};

// The saved-bills list under the bill names the patient and the doctor
// whole: the name takes the room the figures leave, and the pointer shows
// it whole too.
TEST_F(SaveForms, TheSavedBillsListShowsThePatientAndDoctorWhole)
{
    db().run_sql("insert into doctors (code, name) values (12, 'LATHA KRISHNAN')");
    write_bill();
    auto f = open<cashbill>();
    f->party().txt_adr1->setText("RAVI SHANKAR");
    f->party().combo_doc->setCurrentIndex(f->party().combo_doc->findData(12));
    ASSERT_GE(f->party().combo_doc->currentIndex(), 0);
    f->rewrite_slot_file();
    save(f.get(), ans_yes);
    ASSERT_EQ(f->g2->rowCount(), 1);
    ASSERT_EQ(cell(f->g2, 0, 1), "RAVI SHANKAR,LATHA KRISHNAN");
    EXPECT_EQ(tarvo::test::cut_cells(f->g2), QStringList());
    EXPECT_EQ(f->g2->item(0, 1)->toolTip(), "RAVI SHANKAR,LATHA KRISHNAN");
    f->bill_slots() = BillSlots{};
}

TEST_F(SaveForms, F10SavesTheSlotShownAndItsCreditNote)
{
    write_bill();
    auto f = open<cashbill>();
    ASSERT_EQ(f->slot_bar().txt_id->text(), "3");
    ASSERT_EQ(f->return_grid().g7->rowCount(), 1);
    f->party().txt_adr1->setText("ravi");
    f->rewrite_slot_file();
    save(f.get(), ans_yes);

    EXPECT_EQ(msg.shown().back().title, "TARVO ");
    EXPECT_EQ(number("select count(*) from bills where cash_no = 120 and vno = 5000 and modify = 0 "
                     "and instance = 3 and cust_name = 'RAVI'"),
              2);
    EXPECT_EQ(number("select count(*) from inventory where code = 41 and cr_note_no = 7 and vno = 5001 "
                     "and bills_code = 5001 and unsaved = 0"),
              1);
    EXPECT_EQ(number("select cash_bill_no * 100000 + vno from sequences"), 12105002);
    ASSERT_EQ(f->g2->rowCount(), 1);
    EXPECT_EQ(cell(f->g2, 0, 0), "120");
    EXPECT_EQ(cell(f->g2, 0, 1), "ravi,");
    EXPECT_EQ(cell(f->g2, 0, 2), "49.35");
    EXPECT_EQ(cell(f->g2, 0, 4), "7");
    // The slot empties and stays the current one; slot 1 keeps its line.
    EXPECT_EQ(f->slot_bar().txt_id->text(), "3");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_TRUE(f->item_grid().g1->isRowHidden(0));
    EXPECT_EQ(f->slot_bar().lbl_id[2]->text(), "0.00");
    EXPECT_EQ(f->slot_bar().lbl_id[0]->text(), "10.50");
    EXPECT_EQ(f->return_grid().g7->rowCount(), 0);
    EXPECT_EQ(f->totals().lbl_cr->text(), "0.00");
    EXPECT_EQ(f->party().txt_adr1->text(), "");
    EXPECT_EQ(f->line_entry().txt_disc->text(), "0");
    EXPECT_TRUE(QFile::exists(scratch.filePath("cashbillno120.txt")));
    EXPECT_FALSE(QFile::exists(scratch.filePath("cashbillidno3.txt")));
    EXPECT_TRUE(has_focus(f->line_entry().Combo_prod));
    tarvo::test::expect_boxes_done(msg);

    // A clerk without "Re Print Bill" prints the bill once, and no credit note.
    key(f->line_entry().Combo_prod, Qt::Key_F11);
    key(f->line_entry().Combo_prod, Qt::Key_F11);
    ASSERT_EQ(printers.jobs().size(), 1u);
    EXPECT_EQ(cell(f->g2, 0, 3), "1");
    const QString text = pdf_text(printers.jobs()[0].file);
    EXPECT_TRUE(text.contains("Bill No : 120")) << text.toStdString();
    const QSizeF page = pdf_page_sizes(printers.jobs()[0].file).at(0);
    EXPECT_NEAR(page.width(), 215.6, 0.2);
    EXPECT_NEAR(page.height(), 101.6, 0.2);
    f->bill_slots() = BillSlots{};
}

TEST_F(SaveForms, TheNextPatientStartsEmptyOnTheCashBill)
{
    next_patient_starts_empty<cashbill>(2, "120", "cash_no");
}

TEST_F(SaveForms, TheNextPatientStartsEmptyOnTheCounterBill)
{
    next_patient_starts_empty<counter>(1, "40", "counter_no");
}

// Each print shows the report's progress dialog, as a busy machine does:
// when it goes, the keys are where they were, after the bill and its credit
// note printed one after the other, after F11 and after a reprint (on the
// cash bill). The keys coming back from the dialog do not bring the screen
// forward again, which would put them on its product field.
template <class Form>
void SaveForms::printing_leaves_the_keys_where_they_were(int op)
{
    state.cur_user_id = 1;
    write_bill(op);
    auto f = open<Form>();
    save(f.get(), ans_yes);
    tarvo::test::ProgressShownAtOnce slow;

    f->line_entry().Combo_prod->setFocus();
    msg.expect("PRINT CREDIT NOTE?", ans_yes);
    f->cmd_print->click();
    EXPECT_TRUE(has_focus(f->line_entry().Combo_prod)) << "PRINT, the bill and its credit note";

    f->line_entry().Combo_prod->setFocus();
    msg.expect("PRINT CREDIT NOTE?", ans_no);
    key(f->line_entry().Combo_prod, Qt::Key_F11);
    EXPECT_TRUE(has_focus(f->line_entry().Combo_prod)) << "F11, the bill alone";

    if (f->Command9) {  // the counter bill has no reprint
        ASSERT_EQ(f->g2->rowCount(), 1);
        f->txt_mod_no->setText(cell(f->g2, 0, 0));
        f->txt_mod_no->setFocus();
        f->Command9->click();
        EXPECT_TRUE(has_focus(f->txt_mod_no)) << "the reprint";
    }
    EXPECT_EQ(job_texts().size(), f->Command9 ? 4u : 3u);
    tarvo::test::expect_boxes_done(msg);
    f->bill_slots() = BillSlots{};
}

TEST_F(SaveForms, PrintingOnTheCashBillLeavesTheKeysWhereTheyWere)
{
    printing_leaves_the_keys_where_they_were<cashbill>(2);
}

TEST_F(SaveForms, PrintingOnTheCounterBillLeavesTheKeysWhereTheyWere)
{
    printing_leaves_the_keys_where_they_were<counter>(1);
}

// A printed bill with a return: its payable is the screen's (the bill's
// total less the credit note taken on it), the credit note's number and
// figure printed with it, in every format, on the cash and the counter bill.
template <class Form>
void SaveForms::prints_what_the_screen_said_with_a_return()
{
    auto f = open_screen<Form>(state, [this](const QString& menu) { return rights.contains(menu); });
    f->slot_bar().txt_id->setText("1");
    // Three of batch 61 sold, one of another batch taken back.
    type_stock_label(f.get(), "61");
    ASSERT_TRUE(has_focus(f->line_entry().txt_sqty));
    type(f->line_entry().txt_sqty, "3+");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    f->line_entry().Combo_prod->setCurrentIndex(f->line_entry().Combo_prod->findData(7));
    f->line_entry().txt_sqty->setFocus();
    type(f->line_entry().txt_sqty, "-1");
    f->line_entry().txt_batch->setText("R9");
    f->line_entry().tex_exp->setText("05/27");
    f->line_entry().txt_vr->setText("5");
    f->line_entry().txt_mrp->setText("105");
    type(f->line_entry().txt_sqty, "+");
    ASSERT_EQ(f->return_grid().g7->rowCount(), 1);
    const QString payable = f->totals().lbl_pay->text();
    const QString credit = f->totals().lbl_cr->text();
    ASSERT_NE(credit, "0.00");
    save(f.get(), ans_yes);
    ASSERT_EQ(cell(f->g2, 0, 4), "7");
    rights << "one_print";
    struct Format {
        int number;
        const char* caption;
    };
    for (const Format& format : {Format{1, "AMOUNT PAYABLE :"}, Format{2, "NET AMOUNT :"}, Format{3, "Amount Payable"},
                                 Format{4, ""}}) {
        SCOPED_TRACE(format.number);
        state.cust_opt_rec.bill_format = format.number;
        const size_t before = printers.jobs().size();
        msg.expect("PRINT CREDIT NOTE?", ans_no);
        f->cmd_print->click();
        ASSERT_EQ(printers.jobs().size(), before + 1);
        const QString text = pdf_text(printers.jobs().back().file);
        if (*format.caption) {
            bool found = false;
            for (const QString& line : text.split('\n'))
                if (line.contains(format.caption)) {
                    found = true;
                    EXPECT_TRUE(line.simplified().endsWith(payable)) << line.toStdString();
                }
            EXPECT_TRUE(found) << text.toStdString();
        } else {
            EXPECT_TRUE(text.contains(payable)) << text.toStdString();
        }
        EXPECT_TRUE(text.contains(credit)) << "the credit note's figure: " << text.toStdString();
    }
    tarvo::test::expect_boxes_done(msg);
    f->bill_slots() = BillSlots{};
}

TEST_F(SaveForms, ThePrintedCashBillWithAReturnPaysWhatTheScreenSaid)
{
    prints_what_the_screen_said_with_a_return<cashbill>();
}

TEST_F(SaveForms, ThePrintedCounterBillWithAReturnPaysWhatTheScreenSaid)
{
    prints_what_the_screen_said_with_a_return<counter>();
}

TEST_F(SaveForms, NoLeavesTheReturnsHeld)
{
    write_bill();
    auto f = open<cashbill>();
    save(f.get(), ans_no);
    EXPECT_EQ(number("select count(*) from inventory where code = 41 and unsaved = 2 and modify = 5"), 1);
    EXPECT_EQ(f->return_grid().g7->rowCount(), 1);
    EXPECT_EQ(cell(f->g2, 0, 4), "0");
    EXPECT_EQ(cell(f->g2, 0, 1), ",") << "the list names the bill as typed; a blank patient is stored as \"-\"";
    EXPECT_EQ(
        number("select count(*) from bills where cash_no = 120 and cust_name = '-' and cust_adr1 = '-'"), 2);
    EXPECT_EQ(number("select cash_bill_no * 100000 + vno from sequences"), 12105001);

    // Slot 1 next, then two bills added on the screen: three are kept, the newest last.
    f->slot_bar().txt_id->setText("1");
    save(f.get(), ans_no);
    EXPECT_EQ(cell(f->g2, 1, 0), "121");
    for (int i = 0; i < 2; ++i) {
        type_stock_label(f.get(), "61");
        ASSERT_TRUE(has_focus(f->line_entry().txt_sqty));
        type(f->line_entry().txt_sqty, "1+");
        save(f.get(), ans_no);
    }
    ASSERT_EQ(f->g2->rowCount(), 3);
    EXPECT_EQ(cell(f->g2, 0, 0), "121");
    EXPECT_EQ(cell(f->g2, 2, 0), "123");

    // A double click prints the row clicked, once for a clerk.
    emit f->g2->cellDoubleClicked(0, 0);
    emit f->g2->cellDoubleClicked(0, 0);
    ASSERT_EQ(printers.jobs().size(), 1u);
    EXPECT_TRUE(pdf_text(printers.jobs()[0].file).contains("Bill No : 121"));
    EXPECT_EQ(cell(f->g2, 0, 3), "1");
    EXPECT_EQ(cell(f->g2, 2, 3), "");
    tarvo::test::expect_boxes_done(msg);
}

TEST_F(SaveForms, TheSuperUserPrintsAgainAndIsAskedForTheCreditNote)
{
    state.cur_user_id = 1;
    write_bill();
    auto f = open<cashbill>();
    f->line_entry().Combo_prod->setFocus();
    key(f->line_entry().Combo_prod, Qt::Key_F11);  // nothing saved yet: nothing to print
    EXPECT_TRUE(printers.jobs().empty());

    save(f.get(), ans_yes);
    msg.expect("PRINT CREDIT NOTE?", ans_yes);
    key(f->line_entry().Combo_prod, Qt::Key_F11);
    msg.expect("PRINT CREDIT NOTE?", ans_no);
    key(f->line_entry().Combo_prod, Qt::Key_F11);
    tarvo::test::expect_boxes_done(msg);
    const std::vector<QString> texts = job_texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_TRUE(texts[0].contains("Bill No : 120"));
    EXPECT_TRUE(texts[1].contains("CREDIT NOTE") && texts[1].contains("No : 7")) << texts[1].toStdString();
    EXPECT_TRUE(texts[2].contains("Bill No : 120"));

    // "R&eprint": an empty box names no bill; 120 prints it.
    f->txt_mod_no->clear();
    f->Command9->click();
    EXPECT_EQ(printers.jobs().size(), 3u);
    f->txt_mod_no->setText("120");
    f->Command9->click();
    EXPECT_EQ(printers.jobs().size(), 4u);
    f->bill_slots() = BillSlots{};
}

// A bill of two lines, one at a rate of four places, with the doctor chosen
// from the list: the print names him and each line's rate and quantity
// price to the amount printed beside them.
TEST_F(SaveForms, ThePrintedCashBillNamesTheDoctorChosenAndItsLinesFoot)
{
    db().run_sql("insert into doctors (code, name) values (12, 'DR. D''SOUZA')");
    add_batch(db(), {.code = 62,
                     .mcode = 8,
                     .batch = "XL5512345",
                     .exp_dt = QDate(QDate::currentDate().year() + 1, 4, 1),
                     .units = 1100,
                     .rate = "33.3367",
                     .tax_rate = "4"});
    auto f = open_screen<cashbill>(state, [this](const QString& menu) { return rights.contains(menu); });
    f->party().combo_doc->setCurrentIndex(f->party().combo_doc->findData(12));
    ASSERT_GE(f->party().combo_doc->currentIndex(), 0);
    for (const auto& [code, qty] : {std::pair{"62", "8"}, std::pair{"61", "3"}}) {
        if (!f->line_entry().txt_prod->isVisible()) {
            f->line_entry().Combo_prod->setFocus();
            type(f->line_entry().Combo_prod, ".");
        }
        f->line_entry().txt_prod->setFocus();
        f->line_entry().txt_prod->clear();
        type(f->line_entry().txt_prod, code);
        enter(f->line_entry().txt_prod);
        ASSERT_TRUE(has_focus(f->line_entry().txt_sqty)) << code;
        f->line_entry().txt_sqty->setText(qty);
        type(f->line_entry().txt_sqty, "+");
    }
    f->cmd_save->click();
    f->cmd_print->click();
    tarvo::test::expect_boxes_done(msg);
    ASSERT_EQ(printers.jobs().size(), 1u);
    const QString text = pdf_text(printers.jobs()[0].file);
    EXPECT_TRUE(text.contains("DR. D'SOUZA")) << text.toStdString();

    // Read from the right: quantity, rate, VAT, discount and amount.
    int lines = 0;
    for (const QString& line : text.split('\n')) {
        if (!line.contains("XL5512345") && !line.contains(" B1 "))
            continue;
        ++lines;
        const QStringList t = line.split(' ', Qt::SkipEmptyParts);
        ASSERT_GE(t.size(), 6) << line.toStdString();
        const auto at = [&t](int from_right) { return t[t.size() - from_right]; };
        const SaleLineAmounts a = price_sale_line(at(5).toLong(), Money::from_text(at(4)), Money::from_text(at(2)),
                                                  Money::from_text(at(3)));
        EXPECT_EQ(a.amount.round2().fmt2(), at(1)) << line.toStdString();
    }
    EXPECT_EQ(lines, 2) << text.toStdString();
    EXPECT_TRUE(text.contains("277.36")) << "8 x 33.3367 with VAT at 4 %: " << text.toStdString();
    f->bill_slots() = BillSlots{};
}

// Without a printer the bill stays unprinted, so that a clerk who may print
// it only once can print it when the printer is back.
TEST_F(SaveForms, PrintWithoutAPrinterLeavesTheBillUnprinted)
{
    write_draft(db(), {.slot = 1, .mcode = 7, .inv_date = QDate::currentDate(), .invt_ref = 61});
    auto f = open<cashbill>();
    f->cmd_save->click();
    printers.service().set_default_printer(QString());
    msg.expect("NO PRINTER FOUND");
    f->cmd_print->click();
    tarvo::test::expect_boxes_done(msg);
    EXPECT_TRUE(printers.jobs().empty());
    EXPECT_EQ(cell(f->g2, 0, 3), "");

    printers.service().set_default_printer("TEST");
    f->cmd_print->click();
    ASSERT_EQ(printers.jobs().size(), 1u);
    EXPECT_TRUE(pdf_text(printers.jobs()[0].file).contains("Bill No : 120"));
    EXPECT_EQ(cell(f->g2, 0, 3), "1");
}

TEST_F(SaveForms, TheCounterBillKeepsItsReturnsUnsavedAndDoubleClickOnlyFocuses)
{
    write_bill(1);
    auto f = open<counter>();
    save(f.get(), ans_yes);
    EXPECT_EQ(number("select count(*) from bills where counter_no = 40 and modify = 0"), 2);
    EXPECT_EQ(number("select count(*) from inventory where code = 41 and unsaved = 2 and modify = 0 and "
                     "cr_note_no = 7"),
              1);
    f->line_entry().txt_sqty->setFocus();
    emit f->g2->cellDoubleClicked(0, 0);
    EXPECT_TRUE(has_focus(f->line_entry().Combo_prod));
    EXPECT_TRUE(printers.jobs().empty());
    f->bill_slots() = BillSlots{};
}

TEST_F(SaveForms, RefusalsBeforeTheTransaction)
{
    write_bill();
    auto f = open<cashbill>();
    // Lines only in other slots: the question first, then the slot's refusal.
    f->slot_bar().txt_id->setText("5");
    msg.expect("DO YOU WISH TO UPDATE CREDIT NOTE?", ans_no);
    msg.expect("NO ITEMS FOUND IN ID");
    f->cmd_save->click();
    EXPECT_TRUE(has_focus(f->slot_bar().txt_id));
    f->slot_bar().txt_id->setText("3");
    f->tex->setDate(state.fin_yr_end.addDays(1));
    msg.expect("INVALID DATE");
    f->cmd_save->click();
    EXPECT_TRUE(has_focus(f->tex));
    tarvo::test::expect_boxes_done(msg);
    EXPECT_EQ(number("select count(*) from bills where cash_no > 0"), 0);
    f->bill_slots() = BillSlots{};
}

// Cash bill 415 (voucher 900) reopened for modification in slot 2: SAVE
// asks nothing, keeps its numbers and leaves the return the user held from
// before pending; the slots open again and the date returns to today.
TEST_F(SaveForms, SavingABillUnderModification)
{
    write_draft(db(), {.slot = 2,
                       .mcode = 7,
                       .bill_no = 415,
                       .vno = 900,
                       .inv_date = QDate::currentDate().addDays(-3),
                       .invt_ref = 61});
    write_return(db(), 41, 5, 7, 2, "10", "5");
    write_return(db(), 43, 5, 8, 1, "10", "0", 901);  // stored with bill 415
    auto f = open<cashbill>();
    ASSERT_EQ(f->bill_slots().mod_mode, -1);
    ASSERT_EQ(f->return_grid().g7->rowCount(), 1);
    EXPECT_EQ(f->tex->date(), QDate::currentDate().addDays(-3));
    f->line_entry().Combo_prod->setFocus();
    key(f->line_entry().Combo_prod, Qt::Key_F10);
    tarvo::test::expect_boxes_done(msg);
    EXPECT_EQ(number("select count(*) from bills where cash_no = 415 and vno = 900 and modify = 0"), 1);
    EXPECT_EQ(number("select cash_bill_no * 100000 + vno from sequences"), 12005000);
    EXPECT_EQ(number("select count(*) from inventory where code = 41 and unsaved = 2 and modify = 5 "
                     "and cr_note_no = 0"),
              1);
    EXPECT_EQ(number("select bills_code from inventory where code = 43"), 901);
    EXPECT_EQ(cell(f->g2, 0, 0), "415");
    // The bill's own return went with it; the pending one is on screen for the next bill.
    ASSERT_EQ(f->return_grid().g7->rowCount(), 1);
    EXPECT_EQ(f->bill_slots().returns().front().code, 41);
    EXPECT_EQ(f->bill_slots().mod_mode, 0);
    EXPECT_TRUE(f->slot_bar().txt_id->isEnabled());
    EXPECT_EQ(f->tex->date(), QDate::currentDate());
}

// A data file whose voucher numbers stand at 0 says "HI" once, after the
// bill is saved, not while its numbers are held.
TEST_F(SaveForms, HiAfterTheCommit)
{
    db().run_sql("update sequences set vno = 0");
    write_draft(db(), {.slot = 1, .mcode = 7, .inv_date = QDate::currentDate(), .invt_ref = 61});
    auto f = open<cashbill>();
    msg.expect("HI");
    f->cmd_save->click();
    tarvo::test::expect_boxes_done(msg);
    EXPECT_EQ(number("select count(*) from bills where cash_no = 120 and vno = 0 and modify = 0"), 1);
    EXPECT_EQ(number("select vno from sequences"), 1);
}

// Keys on the item grid: Enter asks for the quantity and walks there, "+"
// and "-" step one unit, 0 deletes the line.
TEST_F(SaveForms, TheQuantityKeysOfTheItemGrid)
{
    write_bill();
    auto f = open<cashbill>();
    f->item_grid().g1->setFocus();
    f->item_grid().g1->setCurrentCell(1, 0);  // slot 3's PARACETAMOL, 3 × 10.00 less 10 % at VAT 5
    msg.expect_input("5");
    enter(f->item_grid().g1);
    EXPECT_EQ(cell(f->item_grid().g1, 1, 4), "5");
    EXPECT_EQ(cell(f->item_grid().g1, 1, 5), "47.25");
    EXPECT_EQ(f->slot_bar().lbl_id[2]->text(), "68.25");
    EXPECT_EQ(number("select sqty from bills where instance = 3 and mcode = 7"), 5);
    type(f->item_grid().g1, "+");
    EXPECT_EQ(cell(f->item_grid().g1, 1, 4), "6");
    type(f->item_grid().g1, "-");
    type(f->item_grid().g1, "-");
    EXPECT_EQ(cell(f->item_grid().g1, 1, 4), "4");
    EXPECT_EQ(number("select a_sqty from inventory where code = 61"), 40 - 1 - 4);

    msg.expect_input("0");
    enter(f->item_grid().g1);
    EXPECT_EQ(f->item_grid().g1->rowCount(), 2);
    EXPECT_EQ(number("select count(*) from bills where instance = 3"), 1);
    f->item_grid().g1->setCurrentCell(1, 0);  // CALPOL, 2 units
    type(f->item_grid().g1, "-");
    type(f->item_grid().g1, "-");
    EXPECT_EQ(cell(f->item_grid().g1, 1, 4), "1") << "the minus key stops at one unit";
    tarvo::test::expect_boxes_done(msg);
    f->bill_slots() = BillSlots{};
}

TEST_F(SaveForms, DisAndHalfChangeTheSlotShown)
{
    write_bill();
    auto f = open<cashbill>();
    f->line_entry().txt_disc->setText("99.5");
    msg.expect("INVALID DISCOUNT");
    f->Command4->click();
    f->line_entry().txt_disc->setText("5.5");
    msg.expect("NO PERMISSION");
    f->Command4->click();
    EXPECT_EQ(f->line_entry().txt_disc->text(), "");
    EXPECT_TRUE(has_focus(f->line_entry().txt_disc));
    f->line_entry().txt_disc->setText("5");
    f->Command4->click();
    EXPECT_EQ(cell(f->item_grid().g1, 1, 5), "29.93");  // 30 less 1.50, VAT 1.425
    EXPECT_EQ(cell(f->item_grid().g1, 2, 5), "19.95");
    EXPECT_EQ(cell(f->item_grid().g1, 0, 7), "0.00") << "slot 1 keeps its discount";
    EXPECT_EQ(f->slot_bar().lbl_id[2]->text(), "49.88");

    f->cmd_half->click();
    EXPECT_EQ(cell(f->item_grid().g1, 1, 4), "2");
    EXPECT_EQ(cell(f->item_grid().g1, 2, 4), "1");
    EXPECT_EQ(cell(f->item_grid().g1, 0, 4), "1");
    EXPECT_EQ(number("select sum(sqty) from bills where instance = 3"), 3);
    EXPECT_TRUE(QFile::exists(scratch.filePath("cashbillidno3.txt")));
    tarvo::test::expect_boxes_done(msg);
    f->bill_slots() = BillSlots{};
}

}  // namespace
}  // namespace tarvo::billing
