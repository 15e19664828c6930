// The printed lists of doctors and regular customers, from their
// templates, in both layouts.
#include "masters_fixture.h"
#include "support/source_dir.h"

#include "report/printing.h"
#include "report/print_services.h"
#include "masters/doctors.h"
#include "masters/forms/doctors_list.h"
#include "masters/forms/list_printing.h"
#include "masters/forms/reg_cust_list.h"
#include "masters/reg_customers.h"
#include "masters/simple_masters.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace tarvo;
using namespace tarvo::masters;
using namespace tarvo::test;

// Sends every print to PDF files in a temporary folder and stores a small, known set of doctors,
// products and customers, so that the number of rows each list reads can be worked out by hand.
class Masters2Lists : public MastersTest {
protected:
    QTemporaryDir out;
    // Not owned: the installed print service keeps the object, and this pointer is good only until
    // TearDown puts the previous service back.
    report::PdfPrintService* printer = nullptr;
    // Holds the service that was installed before the test, so that later tests do not print into
    // this test's folder.
    std::unique_ptr<PrintService> previous;

    void SetUp() override
    {
        auto service = std::make_unique<report::PdfPrintService>(out.path());
        // The pointer is taken before the move, because the local unique_ptr is empty afterwards.
        printer = service.get();
        previous = install_print_service(std::move(service));
        // The report templates are found through app_path, so it has to point to the source tree
        // before anything prints.
        state.app_path = tarvo::test::source_dir();

        for (const auto& [name, speciality] :
             {std::pair{"Dr. Rao", "ENT"}, {"Dr. Shah", "ortho"}, {"dr. iyer", "ENT"}})
            ASSERT_TRUE(add_simple_row(db(), doctor_master(), {{"name", name}, {"speciality", speciality}}).ok());

        const long long man = add_man("CIPLA", "CIP");
        const long long a = add_product("ASPIRIN", "10", man);
        const long long b = add_product("BRUFEN", "10", man);
        db().run_sql("insert into city (name) values ('PUNE')");
        auto customer = [&](const QString& name, std::vector<CustProduct> products, bool city) {
            RegCustInput in;
            in.boxes.insert("name", name);
            if (city)
                in.city = db().scalar("select code from city where name = 'PUNE'").toLongLong();
            ASSERT_TRUE(add_regular_customer(db(), in, products).ok());
        };
        customer("RAVI",
                 {{"+", a, "ASPIRIN", "2", "5", std::nullopt}, {"+", b, "BRUFEN", "1", "6", std::nullopt}},
                 true);
        customer("SITA", {{"+", a, "ASPIRIN", "1", "9", std::nullopt}}, false);
        // MOHAN has no products, which shows whether the list of customers with their products
        // still gives such a customer a row.
        customer("MOHAN", {}, true);
    }
    void TearDown() override
    {
        // TARVO_KEEP_LIST_PDFS: a folder to keep the printed lists in, for the eye.
        if (const QString keep = qEnvironmentVariable("TARVO_KEEP_LIST_PDFS"); !keep.isEmpty())
            for (const QString& f : QDir(out.path()).entryList({"*.pdf"}))
                QFile::copy(out.filePath(f), QDir(keep).filePath(f));
        // The returned PDF service is dropped here and destroyed, so the jobs must not be read
        // after this.
        install_print_service(std::move(previous));
        expect_boxes_done(msg);
    }

    // The list in both layouts; the number of rows each read.
    void print_both(const QString& folder, const ListChoice& l, int records)
    {
        // Adds the list's name to any failure below, since one test runs this helper for many
        // lists. A failed ASSERT ends this call only, and the lists after it are still printed.
        SCOPED_TRACE(l.base_name.toStdString());
        MasterListPrint p;
        p.folder = folder;
        p.base_name = l.base_name;
        p.heading = l.heading;
        p.group_tree = l.group_tree;
        p.mode = ListDisplay::draft_print;
        const ReportResult draft = print_master_list(state, p);
        ASSERT_TRUE(draft.ok) << draft.error.toStdString();
        EXPECT_EQ(draft.records, records);
        EXPECT_EQ(printer->jobs().back().page, paper_8x12);

        // The screen layout is run straight through run_report with a PDF as output, so it is
        // checked without opening a preview window.
        ReportRun run;
        run.folder = folder;
        run.base_name = l.base_name;
        run.screen_layout = true;
        run.paper = [](SharedState& s) { set_paper_form_a4(s); };
        run.output = ReportOutput::pdf;
        run.pdf_path = out.filePath(l.base_name + "_s.pdf");
        // The values are formula expressions, not plain text, so a string needs quotes inside it;
        // the heading already brings its own.
        run.formulas = {{"co_name", "''"}, {"hd1", l.heading}};
        const ReportResult screen = run_report(state, run);
        ASSERT_TRUE(screen.ok) << screen.error.toStdString();
        EXPECT_EQ(screen.records, records);
    }
};

TEST_F(Masters2Lists, EveryListPrintsFromItsTemplates)
{
    // Doctors: row "-" is left out of both lists.
    for (const ListChoice& l : doctor_lists()) print_both("cust_rpts", l, 3);
    // Customers: three, by name and by city; three product rows by
    // product; four rows with their products (one without any).
    const int customer_records[] = {3, 3, 3, 4};
    // The counts are matched to the lists by position, so a new list needs its number at the same
    // place. RAVI has two products and SITA one, which gives 3 rows by product; MOHAN's row
    // without any makes it 4.
    for (size_t i = 0; i < customer_lists().size(); ++i)
        print_both("cust_rpts", customer_lists()[i], customer_records[i]);
}

// The list forms print the option chosen in the mode chosen.
TEST_F(Masters2Lists, ListFormsPrintTheChosenList)
{
    auto* d = new doctors_list(state);
    show_active(d);
    EXPECT_TRUE(d->Opt_alph->isChecked());
    EXPECT_TRUE(d->Optprv->isChecked());
    // The list and the mode are separate choices, so checking one leaves the other as it is.
    d->Opt_spec->setChecked(true);
    d->Optprt->setChecked(true);
    d->Command1->click();
    ASSERT_TRUE(d->last_result().ok) << d->last_result().error.toStdString();
    // The template's name shows which option was really used, which the row count alone could not
    // tell.
    EXPECT_TRUE(d->last_result().template_path.endsWith("cust_rpts/doctors_spec.rpt"));
    EXPECT_EQ(state.rpt_title, "'Alphabetical List Of Doctors Grouped By City.'");
    // The grouped list asks for the group tree in the report window; the customer list further
    // down does not.
    EXPECT_TRUE(state.rpt_window_options.has_group_tree);
    d->close();

    auto* r = new reg_cust_list(state);
    show_active(r);
    EXPECT_TRUE(r->Opt_alph->isChecked());
    r->Opt_med->setChecked(true);
    r->Optprt->setChecked(true);
    r->Command1->click();
    ASSERT_TRUE(r->last_result().ok) << r->last_result().error.toStdString();
    EXPECT_TRUE(r->last_result().template_path.endsWith("cust_rpts/reg_cust_prod.rpt"));
    EXPECT_EQ(state.rpt_title, "'List Of Regular Customers With Their Products.'");
    EXPECT_FALSE(state.rpt_window_options.has_group_tree);
    r->close();
}
