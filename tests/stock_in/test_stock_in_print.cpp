// PRINT of a saved purchase or delivery note, and the bar-code hand-over:
// the formulas read from the voucher's day-book rows, the template on the
// 10 x 12 in form, and the screens' PRINT, F12 and "PRINT B.CODE".
#include "report/document.h"
#include "report_test_support.h"
#include "stock_in/accounts_panel.h"
#include "stock_in/forms/delivery.h"
#include "stock_in/forms/purchase.h"
#include "stock_in/stock_in_data.h"
#include "stock_in/stock_in_print.h"
#include "stock_in/stock_in_save.h"
#include "screen_support.h"
#include "stock_in_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace tarvo::stock_in {
namespace {

using namespace tarvo::stock_in::test;
using tarvo::test::CatchPreviews;
using tarvo::test::PrintToFiles;

using PrintBoxes = std::initializer_list<std::pair<Ctl, const char*>>;

// Saves two-line entries through the engine, then checks what printing makes of them at three
// levels: the formulas read from the data file, the report run with its template, page and text,
// and the screens' own keys and buttons. The voucher number returned by the save ties these
// together, since printing starts from it and not from the document that was saved. Previews are
// caught and PDF output goes to a folder of the fixture, so the results can be read back as text
// and page sizes.
class StockInPrint : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        state.app_path = tarvo::test::source_dir();
        add_supplier(db(), 201, "ACME PHARMA");
        add_panel_account(db(), 301, "FREIGHT INWARD");
        add_panel_account(db(), 302, "DISCOUNT RECEIVED", 39);
        add_manufacturer(db(), 1, "CIPLA");
        add_product(db(), 7, "PARACETAMOL 500", 10, 1);
    }

    // An entry of two lines saved through the engine, with these boxes.
    long saved(const StockInMember& m, PrintBoxes boxes = {}, bool no_accounts = false,
               std::map<Ctl, long> accounts = {})
    {
        // Dates inside the year, so that the screen can save the entry again.
        EntryHeader h = entry_header(201, "INV-7");
        h.input_date = state.fin_yr_start.addDays(12);
        StockDocument d;
        for (const char* batch : {"S1", "S2"}) {
            StockLine line = stock_line(7, 2, 1, 10, batch);
            line.line_date = h.input_date;
            const WriteOutcome w = add_stock_line(db(), m, h, line, state.cur_user_id, false);
            EXPECT_TRUE(w.ok);
            // The codes of the lines just added tell the save which rows belong to the entry.
            d.line_codes.push_back(w.code);
        }
        d.header = h;
        d.due_date = QDate(2025, 6, 1);
        d.lr_no = "LR-9";
        d.lr_date = QDate(2025, 5, 2);
        for (const auto& [c, text] : boxes) d.panels.amount[c] = box_amount(text);
        d.panels.account = std::move(accounts);
        // These M.R.P. totals go into every entry, even one without the 4 or 12 boxes. They reach
        // the print with their box: the purchase with only txt_pur_0 and a round off expects no
        // crp_mrp_tot4.
        d.panels.mrp_tot4 = box_amount("1300");
        d.panels.mrp_tot12 = box_amount("260");
        d.panels.mrp_rtn_tot4 = box_amount("130");
        // The apostrophe is there to be quoted: the formula must hold it doubled, 'CN''4'.
        d.panels.note_no = "CN'4";
        d.panels.no_accounts = no_accounts;
        const SaveOutcome out = save_stock_entry(db(), m, d, state.cur_user_id);
        EXPECT_TRUE(out.ok) << out.prompt.toStdString();
        return out.vno;
    }

    // Turns the list into a map for comparing without regard to order. A map would hide a name
    // that comes twice by keeping the later text, so that is checked first.
    static std::map<QString, QString> as_map(const Formulas& f)
    {
        std::map<QString, QString> m;
        for (const auto& [name, text] : f) {
            EXPECT_FALSE(m.count(name)) << "set twice: " << name.toStdString();
            m[name] = text;
        }
        return m;
    }

    PrintToFiles printers_;
};

// Additions and deductions swap boxes between the two panels. In the purchase panel txt_debit 12
// prints as crp_deduct and txt_credit 15 as crp_add; in the returns panel txt_rtn_debit 7 prints
// as crp_rtn_add and txt_rtn_credit 2 as crp_rtn_deduct.
TEST_F(StockInPrint, FormulasComeFromTheVoucherAndTheReturnsKeptWithIt)
{
    const long vno = saved(purchase_member(),
                           {{Ctl::txt_pur_4, "1000"},
                            {Ctl::txt_vat_4, "50"},
                            {Ctl::txt_pur_12, "200"},
                            {Ctl::txt_vat_12, "27"},
                            {Ctl::txt_round, "-0.30"},
                            {Ctl::txt_debit, "12"},
                            {Ctl::txt_credit, "15"},
                            {Ctl::txt_prtn_4, "100"},
                            {Ctl::txt_rtn_novat, "150"},
                            {Ctl::txt_rtn_round, "-0.20"},
                            {Ctl::txt_rtn_debit, "7"},
                            {Ctl::txt_rtn_credit, "2"}},
                           true,
                           {{Ctl::txt_debit, 302}, {Ctl::txt_credit, 301}, {Ctl::txt_rtn_debit, 301},
                            {Ctl::txt_rtn_credit, 302}});
    const std::map<QString, QString> f = as_map(purchase_print_formulas(db(), vno, 201));
    const std::map<QString, QString> expected = {
        {"crp_pur_4", "1000.00"},
        {"crp_mrp_tot4", "1300.00"},
        {"crp_vat_4", "50.00"},
        {"crp_pur_12", "200.00"},
        {"crp_mrp_tot12", "260.00"},
        {"crp_vat_12", "27.00"},
        {"crp_round", "-0.30"},  // taken off: the row credits the round-off account
        {"crp_due", "Date(2025,06,01)"},
        {"crp_lrdate", "Date(2025,05,02)"},
        {"crp_lrno", "'LR-9'"},
        {"crp_account", "'NO'"},
        {"crp_deduct", "12.00"},
        {"crp_add", "15.00"},
        {"crp_prtn_4", "100.00"},
        {"crp_mrp_rtn_tot4", "130.00"},
        {"crp_rtn_novat", "150.00"},
        {"crp_rtn_round", "-0.20"},
        {"crp_note_no", "'CN''4'"},
        {"crp_rtn_add", "7.00"},
        {"crp_rtn_deduct", "2.00"},
    };
    // Whole maps are compared, so a formula too many fails as well as one missing or wrong.
    EXPECT_EQ(f, expected);
}

// Boxes left empty give no formula at all, except the two additions and two deductions, which come
// as a plain "0" and not "0.00". The round off of 0.25 is positive here and keeps its sign, and
// without the no-accounts mark crp_account reads 'YES'.
TEST_F(StockInPrint, APurchaseWithoutReturnsOrAdditionsGetsZerosForTheFourAmounts)
{
    const long vno = saved(purchase_member(), {{Ctl::txt_pur_0, "40"}, {Ctl::txt_round, "0.25"}});
    const std::map<QString, QString> f = as_map(purchase_print_formulas(db(), vno, 201));
    const std::map<QString, QString> expected = {
        {"crp_pur_0", "40.00"},         {"crp_round", "0.25"},      {"crp_due", "Date(2025,06,01)"},
        {"crp_lrdate", "Date(2025,05,02)"}, {"crp_lrno", "'LR-9'"},  {"crp_account", "'YES'"},
        {"crp_deduct", "0"},            {"crp_add", "0"},           {"crp_rtn_add", "0"},
        {"crp_rtn_deduct", "0"},
    };
    EXPECT_EQ(f, expected);
}

TEST_F(StockInPrint, APurchasePrintsItsLinesAndTotalsOnTheTenByTwelveForm)
{
    const long vno = saved(purchase_member(), {{Ctl::txt_pur_4, "1000"},
                                               {Ctl::txt_vat_4, "50"},
                                               {Ctl::txt_round, "-0.30"},
                                               {Ctl::txt_prtn_4, "100"},
                                               {Ctl::txt_vrtn_4, "5"}});
    // Stands ready before the print, so that the preview request lands here to be examined.
    CatchPreviews previews;
    const ReportResult r = print_stock_entry(state, purchase_member(), vno, 201);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.template_path.endsWith("invoices/purchase.rpt"));
    ASSERT_EQ(previews.requests().size(), 1u);
    const PreviewRequest& p = previews.requests()[0];
    EXPECT_EQ(p.window, QRect(0, 0, 1024, 740));
    EXPECT_EQ(p.zoom, 114);
    // Twelve inches are 304.8 mm; the width expected is 253.7 mm, a little under the 254 mm of ten
    // inches.
    EXPECT_NEAR(p.page_mm.width(), 253.7, 0.01);
    EXPECT_NEAR(p.page_mm.height(), 304.8, 0.01);
    // One record for each of the two lines, S1 and S2.
    EXPECT_EQ(r.records, 2);

    // The same run into a PDF file, read back.
    ReportRun run = stock_entry_print_run(purchase_member(), vno, purchase_print_formulas(db(), vno, 201));
    run.output = ReportOutput::pdf;
    run.pdf_path = printers_.folder() + "/purchase.pdf";
    ASSERT_TRUE(run_report(state, run).ok);
    const QString text = tarvo::test::pdf_text(run.pdf_path);
    // The last three figures are worked out and not stored in a box: 1000 + 50 - 0.30 = 1049.70
    // for the purchase, 100 + 5 = 105.00 for the returns, and 1049.70 - 105.00 = 944.70 to pay.
    for (const char* shown : {"PURCHASE", "ACME PHARMA", "INV-7", "PARACETAMOL 500", "S1", "S2",
                              "No of items : 2", "1000.00", "-0.30", "1049.70", "105.00", "944.70"})
        EXPECT_TRUE(text.contains(shown)) << shown << "\n" << text.toStdString();
    const QSizeF page = tarvo::test::pdf_page_sizes(run.pdf_path).at(0);
    // The tolerance is wider than for the preview: 0.4 mm is just over one PDF point of 25.4 / 72
    // = 0.353 mm.
    EXPECT_NEAR(page.width(), 253.7, 0.4);
    EXPECT_NEAR(page.height(), 304.8, 0.4);
}

TEST_F(StockInPrint, ADeliveryNotePrintsByItsNumberAndNothingBeforeASave)
{
    CatchPreviews previews;
    // Drafts of the user: nothing has been saved, so nothing prints.
    add_stock_line(db(), delivery_member(), entry_header(201, "DN-1"), stock_line(7, 2, 0, 10, "D0"),
                   state.cur_user_id, false);
    // Voucher number 0 is what unsaved lines carry, so without a refusal the draft D0 could be
    // taken for a note. The refusal is silent: no preview and no message box.
    ReportResult r = print_stock_entry(state, delivery_member(), 0, 0);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(previews.requests().empty());
    EXPECT_TRUE(msg.shown().empty());

    // Clears the draft, leaving the data file with just the two lines saved next.
    db().run_sql("delete from inventory");
    const long vno = saved(delivery_member());
    // The supplier is passed as 0 although the note belongs to 201: the voucher number is enough
    // to find it.
    r = print_stock_entry(state, delivery_member(), vno, 0);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.template_path.endsWith("invoices/delivery.rpt"));
    ASSERT_EQ(previews.requests().size(), 1u);
    const QString text = previews.requests()[0].document->plain_text();
    EXPECT_TRUE(text.contains("DELIVERY NOTE"));
    EXPECT_TRUE(text.contains("S2"));
    EXPECT_EQ(previews.requests()[0].zoom, 114);
}

// ---- The screens ----

TEST_F(StockInPrint, PrintAndLabelsActOnTheEntrySavedLastOnly)
{
    // Saved through the engine and not through the screen, so the data file holds a purchase that
    // the screen has not itself saved.
    const long vno = saved(purchase_member(), {{Ctl::txt_pur_4, "1000"}});
    CatchPreviews previews;
    std::vector<QString> shown;
    auto screen = open_screen<purchase>(state);
    purchase& f = *screen;
    std::optional<LabelSource> handed;
    // Records the call and its contents in place of opening a label form.
    f.show_labels = [&shown, &handed](const LabelSource& l) {
        shown.push_back("bar_code");
        handed = l;
    };
    EXPECT_EQ(f.cmd_print->text(), "&PRINT");
    EXPECT_EQ(f.Command3->text(), "PRINT &B.CODE");

    // Right after opening: neither prints anything.
    f.header().combo_accounts->setFocus();
    // The key and both buttons are tried, since each is its own way in.
    QTest::keyClick(f.header().combo_accounts, Qt::Key_F12);
    f.cmd_print->click();
    f.Command3->click();
    EXPECT_TRUE(previews.requests().empty());
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(handed);

    // Reopening the saved purchase and saving it again: PRINT waits for the SAVE.
    f.header().combo_accounts->setCurrentIndex(f.header().combo_accounts->findText("ACME PHARMA"));
    // The order matters: the supplier is chosen first, then the list of that supplier's saved
    // bills is filled, then a bill is picked and opened.
    f.combo_accounts_Click();
    f.header().pre_bills->click();
    ASSERT_GE(f.header().Combo_bills->count(), 1);
    f.header().Combo_bills->setCurrentIndex(0);
    f.open_saved_entry();
    ASSERT_TRUE(f.editing_saved);
    EXPECT_FALSE(f.cmd_print->isEnabled());
    f.cmd_save->click();
    ASSERT_FALSE(f.editing_saved) << f.line_entry().lbl_msg->text().toStdString();
    EXPECT_TRUE(f.cmd_print->isEnabled());
    // Saving again keeps the voucher number, and now the screen knows it as the last one saved.
    EXPECT_EQ(f.last_saved_vno, vno);

    f.header().txt_bill_no->setFocus();
    QTest::keyClick(f.header().txt_bill_no, Qt::Key_F12);
    // Exactly one request in all, so the earlier F12 and PRINT left nothing behind either.
    ASSERT_EQ(previews.requests().size(), 1u);
    EXPECT_TRUE(previews.requests()[0].document->plain_text().contains("PARACETAMOL 500"));

    f.Command3->click();
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->voucher, vno);
    EXPECT_EQ(shown, std::vector<QString>{"bar_code"});
    // After the SAVE no line is waiting, so the screen lets itself be closed.
    EXPECT_TRUE(f.close());
}

}  // namespace
}  // namespace tarvo::stock_in
