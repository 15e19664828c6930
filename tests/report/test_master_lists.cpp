/*
 * Runs the master list reports against a small database and checks where each one ends up. A
 * scripted answer is queued with msg.expect before each call; yes sends the report to a print job
 * that PrintToFiles keeps as a file, and no opens a preview that CatchPreviews records. The tests
 * then read text, page size, zoom and window options back from whichever of the two was used. The
 * reports also read and write the shared state, so several checks depend on what an earlier call
 * in the same test left there.
 */
#include "report/master_lists.h"
#include "report/printing.h"
#include "report/document.h"
#include "report_test_support.h"
#include "support/test_db.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tarvo;
using namespace tarvo::test;

namespace {

class MasterListsTest : public DataFileTest {
protected:
    // The rows are chosen for the checks: the cities go in out of alphabetical order, so a sorted
    // list can't come from insertion order, and the two stock rows differ in both tax rate and
    // un_act, so each can be recognised by its VAT heading.
    MasterListsTest()
    {
        state.app_path = source_dir();
        db().run_sql(
            "insert into city (name, std) values ('THRISSUR', '0487'), ('KOCHI', '0484'), ('ALUVA', '0484')");
        db().run_sql(
            "insert into manufactures (man_code, man_name, shortname) values (1, 'CIPLA LTD', 'CIP')");
        db().run_sql(
            "insert into medicines (mcode, mname, packing, man) values (1, 'PARACETAMOL 500', 10, 1)");
        db().run_sql(
            "insert into inventory (code, op, mcode, p_sqty, packing, p_rate, rate, tax_rate, un_act) "
            "values (1, 1, 1, 10, 10, 2, 3, 5, 0), (2, 1, 1, 4, 10, 2, 3, 14, 1)");
    }
    // Puts the window options back to their defaults, because the reports and the tests here
    // change has_group_tree.
    ~MasterListsTest() override { state.rpt_window_options = RptWindowOptions(); }

    // Needs at least one finished job, since back() on an empty list is undefined; call it only
    // after a report has printed.
    QString last_job_text() const { return pdf_text(printers_.jobs().back().file); }

    PrintToFiles printers_;
};

using report_master_lists = MasterListsTest;

const char* const draft_question = "Print to draft printer?";

}  // namespace

TEST_F(report_master_lists, CityListDraftOnThePrinterScreenLayoutInAPreview)
{
    msg.expect(draft_question, ans_yes);
    ReportResult r = print_city_list(state);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.template_path.endsWith("mas_rpts/city_list.rpt"));
    ASSERT_EQ(printers_.jobs().size(), 1u);
    const QString text = last_job_text();
    EXPECT_TRUE(text.contains("Alphabetical List Of Citys.")) << text.toStdString();
    EXPECT_LT(text.indexOf("ALUVA"), text.indexOf("KOCHI"));
    EXPECT_LT(text.indexOf("KOCHI"), text.indexOf("THRISSUR"));
    // 12 in x 25.4 = 304.8 mm. The tolerance is a little over one PDF point (25.4 / 72 = 0.353
    // mm), so a height rounded to whole points still passes.
    EXPECT_NEAR(pdf_page_sizes(printers_.jobs()[0].file).at(0).height(), 304.8, 0.4);
    EXPECT_EQ(msg.shown()[0].style, mb_yes_no + mb_default2);
    EXPECT_EQ(msg.shown()[0].title, "TARVO : CONFIRMATION");

    CatchPreviews previews;
    msg.expect(draft_question, ans_no);
    r = print_city_list(state);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.template_path.endsWith("mas_rpts/city_list_s.rpt"));
    ASSERT_EQ(previews.requests().size(), 1u);
    const PreviewRequest& p = previews.requests()[0];
    EXPECT_EQ(p.window, QRect(0, 0, 1024, 740));
    EXPECT_EQ(p.zoom, 114);
    EXPECT_EQ(p.title, QString());
    EXPECT_NEAR(p.page_mm.height(), 304.8, 0.01);  // the 8.5 x 12 in form, on screen too
    EXPECT_TRUE(p.document->plain_text().contains("THRISSUR"));
    // Still the one job from the yes answer above: the preview added none.
    EXPECT_EQ(printers_.jobs().size(), 1u);
}

TEST_F(report_master_lists, ManufacturerAndLedgerGroupListsSwitchTheGroupTreeOff)
{
    CatchPreviews previews;
    // Set to true first, so that finding it false afterwards shows the report cleared it.
    state.rpt_window_options.has_group_tree = true;
    msg.expect(draft_question, ans_no);
    ASSERT_TRUE(print_manufacturer_list(state).ok);
    EXPECT_FALSE(state.rpt_window_options.has_group_tree);
    EXPECT_FALSE(previews.requests().back().options.has_group_tree);
    EXPECT_TRUE(previews.requests().back().document->plain_text().contains("CIPLA LTD"));
    EXPECT_TRUE(
        previews.requests().back().document->plain_text().contains("Alphabetical List Of Manufacturers."));

    // Switched on again because the manufacturer list has just left it off; otherwise the next
    // check would pass without the ledger group list doing anything.
    state.rpt_window_options.has_group_tree = true;
    msg.expect(draft_question, ans_no);
    ASSERT_TRUE(print_ledger_group_list(state).ok);
    const PreviewRequest& p = previews.requests().back();
    EXPECT_EQ(p.title, "ALL");
    EXPECT_EQ(p.zoom, 100);  // no zoom
    EXPECT_FALSE(p.options.has_group_tree);
    EXPECT_TRUE(p.document->plain_text().contains("Sundry Debtors"));
    EXPECT_TRUE(p.document->plain_text().contains("Alphabetical List Of Ledger Groups."));

    msg.expect(draft_question, ans_yes);
    ASSERT_TRUE(print_ledger_group_list(state).ok);
    EXPECT_TRUE(printers_.jobs().back().file.size() > 0);
    EXPECT_TRUE(last_job_text().contains("Sundry Debtors"));
}

TEST_F(report_master_lists, StockByTaxAsksThreeWays)
{
    CatchPreviews previews;
    msg.expect("Print To Printer?", ans_cancel);
    // Cancel gives ok false with an empty error, which is how a caller tells it from a report that
    // failed with a message.
    const ReportResult cancelled = print_stock_by_tax(state);
    EXPECT_FALSE(cancelled.ok);
    EXPECT_TRUE(cancelled.error.isEmpty());
    EXPECT_TRUE(printers_.jobs().empty());
    EXPECT_TRUE(previews.requests().empty());
    EXPECT_FALSE(state.rpt_window_options.has_group_tree);  // left off until a report sets it
    EXPECT_EQ(msg.shown()[0].style, mb_yes_no_cancel);

    msg.expect("Print To Printer?", ans_yes);
    ASSERT_TRUE(print_stock_by_tax(state).ok);
    EXPECT_TRUE(state.rpt_window_options.has_group_tree);
    const QString text = last_job_text();
    EXPECT_TRUE(text.contains("Stock Value Grouped By Tax.")) << text.toStdString();
    EXPECT_TRUE(text.contains("VAT 5.00 %"));
    EXPECT_TRUE(text.contains("VAT 14.00 %"));  // the unaccounted row counts in the full view

    msg.expect("Print To Printer?", ans_no);
    // With this set, the row with un_act 1 drops out, so its 14 % group is missing below while the
    // 5 % group of the row with un_act 0 stays.
    state.accounted_only = -1;
    ASSERT_TRUE(print_stock_by_tax(state).ok);
    // Exactly one preview in the whole test: neither the cancelled nor the printed run opened any.
    ASSERT_EQ(previews.requests().size(), 1u);
    const QString screen = previews.requests()[0].document->plain_text();
    EXPECT_TRUE(screen.contains("VAT 5.00 %"));
    EXPECT_FALSE(screen.contains("VAT 14.00 %"));
    EXPECT_EQ(previews.requests()[0].zoom, 114);
}

TEST_F(report_master_lists, ScreenTemplateIsFoundWhateverItsCase)
{
    QTemporaryDir app;
    QDir(app.path()).mkpath("reports/MAS_RPTS");
    QFile f(app.path() + "/reports/MAS_RPTS/City_List_S.RPT");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A minimal template whose literal "UPPER " prefix shows up in the output, proving that this
    // file was used and not the one in the source tree.
    f.write("from city\nband detail height=5\n  field x=0 w=80 \"UPPER \" & {city.name}\n");
    // Closed before the report runs, so the buffered text is on disk when the template is read.
    f.close();
    state.app_path = app.path();
    CatchPreviews previews;
    msg.expect(draft_question, ans_no);
    const ReportResult r = print_city_list(state);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The path comes back in the case found on disk, not in the lower case the first test sees.
    EXPECT_EQ(r.template_path, app.path() + "/reports/MAS_RPTS/City_List_S.RPT");
    EXPECT_TRUE(previews.requests().at(0).document->plain_text().contains("UPPER KOCHI"));
}
