/*
 * Prints the product lists into PDF files and checks the rows read, the paper used, the refusal of
 * a bad date and where the focus ends up. The setup installs a PDF print service and stores three
 * products, one of them discontinued, and the tests compare their counts and the recorded print
 * jobs with that. Some tests call the report functions directly, while others drive the list form,
 * which ends in the same print service. The previous service has to be put back after each test.
 */
#include "masters_fixture.h"
#include "support/focus.h"
#include "support/progress_shown.h"
#include "support/source_dir.h"

#include "report/printing.h"
#include "report/print_services.h"
#include "masters/forms/list_printing.h"
#include "masters/forms/prod_list.h"
#include "masters/product_lists.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tarvo;
using namespace tarvo::masters;
using namespace tarvo::test;

class ProductListPrint : public MastersTest {
protected:
    QTemporaryDir out;
    // Points into the service that has been handed over, so it must not be used once TearDown has
    // replaced that service.
    report::PdfPrintService* printer = nullptr;
    std::unique_ptr<PrintService> previous;

    void SetUp() override
    {
        auto service = std::make_unique<report::PdfPrintService>(out.path());
        printer = service.get();
        previous = install_print_service(std::move(service));
        state.app_path = tarvo::test::source_dir();

        const long long cipla = add_man("CIPLA", "CIP");
        const long long glaxo = add_man("GLAXO", "GSK");
        const long long cat = add_cat("TABLETS");
        ProductInput in = product("ASPIRIN", "10", cipla);
        // Only ASPIRIN gets this category. The input is built anew for each product, so nothing
        // set here carries over to the next one.
        in.category = cat;
        // The creation dates lie around 1 April 2011, the date used by the tests: this one is the
        // day before, BRUFEN's is the day itself and CROCIN's is months later.
        in.item_cre = QDate(2011, 3, 31);
        ASSERT_TRUE(masters::add_product(db(), in).ok());
        in = product("BRUFEN", "15", glaxo);
        in.item_cre = QDate(2011, 4, 1);
        ASSERT_TRUE(masters::add_product(db(), in).ok());
        in = product("CROCIN", "10", cipla);
        in.item_cre = QDate(2012, 1, 1);
        const long long old = masters::add_product(db(), in).key;
        // CROCIN is added like the others and then marked by its key, which makes it the one
        // product of the discontinued list.
        db().run_sql("update medicines set discontinue = 1 where mcode = ?", {old});
    }
    void TearDown() override
    {
        // TARVO_KEEP_LIST_PDFS: a folder to keep the printed lists in, for the eye.
        if (const QString keep = qEnvironmentVariable("TARVO_KEEP_LIST_PDFS"); !keep.isEmpty())
            for (const QString& f : QDir(out.path()).entryList({"*.pdf"}))
                QFile::copy(out.filePath(f), QDir(keep).filePath(f));
        install_print_service(std::move(previous));
    }
};

// Every arrangement, in both layouts, prints from its template the products
// its selection keeps, on the paper the list form puts.
TEST_F(ProductListPrint, EveryArrangementPrintsItsProducts)
{
    struct Case {
        ProductListArrangement a;
        int records;
    } cases[] = {
        {ProductListArrangement::alphabetical, 2},     {ProductListArrangement::by_manufacturer, 2},
        {ProductListArrangement::by_category, 2},      {ProductListArrangement::discontinued, 1},
        {ProductListArrangement::by_creation_date, 2},
    };
    // The alphabetical list keeps ASPIRIN and BRUFEN and leaves out the discontinued CROCIN, which
    // makes 2. The category list also expects 2, so a product that was given no category here is
    // still printed.
    for (const Case& c : cases) {
        const ProductListReport r = product_list_report(c.a, QDate(2011, 4, 1), "01/04/11");
        MasterListPrint p;
        p.folder = "mas_rpts";
        p.base_name = r.base_name;
        p.heading = r.heading;
        p.selection = r.selection;
        p.group_tree = r.group_tree;
        p.paper = ListPaper::six_by_twelve;
        p.mode = ListDisplay::draft_print;
        const ReportResult printed = print_master_list(state, p);
        ASSERT_TRUE(printed.ok) << r.base_name.toStdString() << ": " << printed.error.toStdString();
        EXPECT_EQ(printed.records, c.records) << r.base_name.toStdString();
        // The paper is read from the last recorded job, which shows that the choice made above
        // reached the printer.
        EXPECT_EQ(printer->jobs().back().page, paper_6x12);

        // The screen layout of the same list.
        ReportRun run;
        run.folder = "mas_rpts";
        run.base_name = r.base_name;
        run.screen_layout = true;
        run.paper = [](SharedState& s) { set_paper_form_a4(s); };
        run.output = ReportOutput::pdf;
        run.pdf_path = out.filePath(r.base_name + "_S.pdf");
        run.formulas = {{"co_name", "''"}, {"hd1", r.heading}};
        // This run shares nothing with the draft print, so the selection has to be passed again;
        // without it the discontinued products would be counted too.
        run.selection = r.selection;
        const ReportResult screen = run_report(state, run);
        ASSERT_TRUE(screen.ok) << r.base_name.toStdString() << "_S: " << screen.error.toStdString();
        EXPECT_EQ(screen.records, c.records);
    }
}

TEST_F(ProductListPrint, ListFormRefusesAnInvalidCreationDate)
{
    auto* f = new prod_list(state);
    show_active(f);
    // The date box can be used only while the arrangement by creation date is chosen.
    EXPECT_FALSE(f->tex1->isEnabled());
    f->Option5->setChecked(true);
    EXPECT_TRUE(f->tex1->isEnabled());
    // The text has the right form, but February has no 31st, so the check must look at the
    // calendar and not just at the pattern.
    f->tex1->setText("31/02/11");
    msg.expect("INVALID DATE");
    f->Command1->click();
    EXPECT_EQ(msg.shown().back().title, "TARVO : INFORMATION");
    EXPECT_TRUE(tarvo::test::has_focus(f->tex1));

    f->Optprt->setChecked(true);
    // The first entry stands for the 8 by 12 paper, as the recorded job confirms below.
    f->Combo1->setCurrentIndex(0);
    f->tex1->setText("01/04/11");
    f->Command1->click();
    ASSERT_FALSE(printer->jobs().empty());
    EXPECT_EQ(printer->jobs().back().page, paper_8x12);
    // The typed date is read day first, so 01/04/11 is 1 April 2011 and reaches the report as
    // year, month, day.
    EXPECT_EQ(state.rpt_date_from, "2011,04,01");
    EXPECT_TRUE(state.rpt_window_options.has_group_tree);
    f->close();
}

// Each print shows the report's progress dialog, as a busy machine does:
// when it goes, the list's screen is the active window again and the keys
// are where they were, print after print.
TEST_F(ProductListPrint, PrintingLeavesTheKeysWhereTheyWere)
{
    auto* f = new prod_list(state);
    show_active(f);
    // Declared before the loop so that it covers all three prints.
    tarvo::test::ProgressShownAtOnce slow;
    f->Optprt->setChecked(true);
    f->Combo1->setCurrentIndex(0);
    for (QRadioButton* arrangement : {f->Option1, f->Option2, f->Option3}) {
        arrangement->setChecked(true);
        arrangement->setFocus();
        // Jobs pile up over the loop, so each print is measured against the count just before it.
        const size_t before = printer->jobs().size();
        // click() does not move the focus to the button, so the focus must still be on the
        // arrangement after the progress dialog has come and gone.
        f->Command1->click();
        EXPECT_EQ(printer->jobs().size(), before + 1) << arrangement->objectName().toStdString();
        EXPECT_TRUE(tarvo::test::has_focus(arrangement));
    }
    f->close();
}
