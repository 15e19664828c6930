#include "bill_fixture.h"
#include "core/work_tables.h"
#include "main_window/forms/mdiform1.h"
#include "report/printing.h"
#include "report/query.h"
#include "report/document.h"
#include "report/forms/report_preview.h"
#include "report/forms/report_progress.h"
#include "report/report.h"
#include "report/report_template.h"
#include "report_test_support.h"
#include "support/test_db.h"
#include "support/wait.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <set>

using namespace tarvo;
using namespace tarvo::test;

namespace {

class ReportRunTest : public DataFileTest {
protected:
    ReportRunTest()
    {
        state.app_path = source_dir();
        add_masters(db());
    }
    ~ReportRunTest() override { close_previews(); }

    // The cash bill template straight to a PDF file.
    ReportResult cash_bill_pdf(const QString& selection)
    {
        ReportRun run;
        run.template_name = "invoices/cash_bill.rpt";
        run.output = ReportOutput::pdf;
        run.pdf_path = out_.filePath("bill.pdf");
        run.selection = selection;
        return run_report(state, run);
    }

    // A template of the test's own, `reports/mas_rpts/<file>` under the
    // folder the runs read their templates from from now on.
    void own_template(const QString& file, const char* text)
    {
        QDir(app_.path()).mkpath("reports/mas_rpts");
        QFile f(app_.path() + "/reports/mas_rpts/" + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        state.app_path = app_.path();
    }

    PrintToFiles printers_;
    QTemporaryDir out_;
    QTemporaryDir app_;
};

using report_run = ReportRunTest;

}  // namespace

TEST_F(report_run, SelectionPrintsOnlyThatBillsLines)
{
    add_cash_bills(db());
    const ReportResult r = cash_bill_pdf("{bills.cash_no}=17");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.records, 3);
    const QString text = pdf_text(out_.filePath("bill.pdf"));
    for (const char* want : {"PARACETAMOL 500", "AMOXYCILLIN 250", "COTTON ROLL", "Bill No : 17"})
        EXPECT_TRUE(text.contains(want)) << want << "\n" << text.toStdString();
    for (const char* other : {"DOLO 650", "CROCIN"}) EXPECT_FALSE(text.contains(other)) << other;
}

TEST_F(report_run, QuoteInASelectionValueNeitherBreaksNorWidensTheQuery)
{
    BillLine l;
    l.number = 1, l.mcode = 1, l.cust_name = "O'BRIEN";
    add_bill_line(db(), l);
    l.number = 2, l.mcode = 4, l.cust_name = "SMITH";
    add_bill_line(db(), l);

    struct Case {
        QString selection;
        int records;
    };
    const Case cases[] = {
        {"{bills.cust_name}='O''BRIEN'", 1},
        {"{bills.cust_name}=\"O'BRIEN\"", 1},
        {"{bills.cust_name}=" + report::formula_text("X' or '1'='1"), 0},
        {"{bills.cust_name}=" + report::formula_text("SMITH'; delete from bills; --"), 0},
        {"{bills.cust_name}=" + report::formula_text("O'BRIEN"), 1},
    };
    for (const Case& c : cases) {
        const ReportResult r = cash_bill_pdf(c.selection);
        EXPECT_TRUE(r.ok) << c.selection.toStdString() << ": " << r.error.toStdString();
        EXPECT_EQ(r.records, c.records) << c.selection.toStdString();
    }
    EXPECT_EQ(db().scalar("select count(*) from bills").toInt(), 2);

    // A selection that is not a formula stops the report; it never runs without its selection.
    msg.expect("");
    const ReportResult bad = cash_bill_pdf("{bills.cust_name}='O'BRIEN'");
    EXPECT_FALSE(bad.ok);
    EXPECT_TRUE(msg.last_prompt().startsWith("INVALID SELECTION")) << msg.last_prompt().toStdString();
    EXPECT_FALSE(QFile::exists(out_.filePath("bill.pdf")) && bad.ok);
}

TEST_F(report_run, HeadingsReachThePageAndCompanyNameIsAlwaysEmpty)
{
    own_template("Heads.rpt",
                 "from super\n"
                 "band page_header height=10\n"
                 "  field x=0 w=150 \"CO[\" & {@co_name} & \"] HD1[\" & {@hd1} & \"] HD2[\" & {@hd2} & \"]\"\n");
    state.rpt_co_name = "SHOULD NOT SHOW";

    ReportRun run;
    run.folder = "mas_rpts";
    run.base_name = "heads";
    run.output = ReportOutput::pdf;
    run.pdf_path = out_.filePath("heads.pdf");
    run.formulas = {{"co_name", "'ACME PHARMA'"}, {"hd1", "'X'"}, {"HD2", "'It''s ' & 'Y'"}};
    const ReportResult r = run_report(state, run);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(pdf_text(run.pdf_path).contains("CO[] HD1[X] HD2[It's Y]"))
        << pdf_text(run.pdf_path).toStdString();
}

// Amounts a double would print with an exponent or cut reach the page as
// they are stored: read through the data access and the report engine, and
// read back from the PDF with pdftotext.
TEST_F(report_run, AmountsReachThePageExactly)
{
    const char* amounts[] = {"100000", "200000.00",      "1000000", "10000000.50", "123456789.12",
                             "0.01",   "99999999999.99", "-100000", "1.0001"};
    const char* printed[] = {"100000.0000",      "200000.0000",    "1000000.0000",
                             "10000000.5000",    "123456789.1200", "0.0100",
                             "99999999999.9900", "-100000.0000",   "1.0001"};
    db().run_sql("create temporary table amounts (sl integer, amt numeric(15,4))");
    for (int i = 0; i < int(std::size(amounts)); ++i)
        db().run_sql("insert into amounts (sl, amt) values (?, ?)",
                     {i, Money::from_text(amounts[i]).to_variant()});

    own_template("amounts.rpt",
                 "report page=210x297 margins=5,5,5,5 font=\"Monospace\" size=8 title=\"Amounts\"\n"
                 "from amounts\n"
                 "sort {amounts.sl}\n"
                 "band detail height=5\n"
                 "  field x=0 y=0 w=20 {amounts.sl}\n"
                 "  field x=20 y=0 w=60 align=right fmt=0.0000 {amounts.amt}\n"
                 "band report_footer height=5\n"
                 "  field x=20 y=0 w=60 align=right fmt=0.0000 Sum({amounts.amt})\n");

    ReportRun run;
    run.folder = "mas_rpts";
    run.base_name = "amounts";
    run.output = ReportOutput::pdf;
    run.pdf_path = out_.filePath("amounts.pdf");
    const ReportResult r = run_report(state, run);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.records, int(std::size(amounts)));
    QStringList lines = pdf_text(run.pdf_path).split('\n');
    QStringList figures;
    for (const QString& l : lines) {
        const QStringList words = l.simplified().split(' ', Qt::SkipEmptyParts);
        if (words.size() == 2)
            figures << words[1];
    }
    ASSERT_EQ(figures.size(), int(std::size(printed))) << pdf_text(run.pdf_path).toStdString();
    for (int i = 0; i < int(std::size(printed)); ++i) EXPECT_EQ(figures[i], printed[i]);
    Money sum;
    for (const char* a : amounts) sum += Money::from_text(a);
    EXPECT_TRUE(pdf_text(run.pdf_path).contains(sum.fmt4())) << sum.fmt4().toStdString();
}

TEST_F(report_run, PaperFormIsThePageSizeOfTheNextJob)
{
    struct Case {
        void (*routine)(SharedState&);
        double w, h;
    };
    const Case cases[] = {
        {set_paper_form_8x3, 215.6, 76.2},    {set_paper_form_8x4, 215.6, 101.6},
        {set_paper_form_8x6, 215.6, 152.4},   {set_paper_form_8x12, 215.6, 304.8},
        {set_paper_form_10x12, 253.7, 304.8}, {set_paper_form_10x6, 253.7, 152.4},
        {set_paper_form_6x12, 152.1, 304.8},  {set_paper_form_14x12, 355.3, 304.8},
        {set_paper_form_a4, 210, 297},
    };
    add_cash_bills(db());
    for (const Case& c : cases) {
        ReportRun run;
        run.template_name = "invoices/cash_bill.rpt";
        run.paper = c.routine;
        run.output = ReportOutput::printer;
        run.selection = "{bills.cash_no}=17";
        const ReportResult r = run_report(state, run);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        const auto sizes = pdf_page_sizes(printers_.jobs().back().file);
        ASSERT_FALSE(sizes.empty());
        // PDF pages are measured in whole points: a third of a millimetre.
        EXPECT_NEAR(sizes[0].width(), c.w, 0.4) << c.w << " x " << c.h;
        EXPECT_NEAR(sizes[0].height(), c.h, 0.4) << c.w << " x " << c.h;
    }
    EXPECT_EQ(printers_.jobs().size(), std::size(cases));
}

TEST_F(report_run, WithoutDefaultPrinterThePreviewStillOpens)
{
    printers_.service().set_default_printer(QString());
    ReportRun run;
    run.template_name = "invoices/cash_bill.rpt";
    run.paper = set_paper_form_8x4;
    run.window_title = "";
    const ReportResult r = run_report(state, run);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(state.printer_name.isEmpty());

    ReportPreview* preview = tarvo::test::wait_for_window<ReportPreview>(tarvo::test::report_wait_ms);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->geometry().size(), QSize(1024, 740));
    EXPECT_EQ(preview->zoom(), 114);
    EXPECT_EQ(preview->page_count(), 1);
    // A preview needs no printer: nothing was said before it opened.
    EXPECT_TRUE(msg.shown().empty());

    // Its print button finds no printer, and says so.
    msg.expect("NO PRINTER FOUND");
    EXPECT_FALSE(preview->print());
}

TEST_F(report_run, WithoutDefaultPrinterAPrintJobIsRefusedOnce)
{
    printers_.service().set_default_printer(QString());
    msg.expect("NO PRINTER FOUND");
    ReportRun run;
    run.template_name = "invoices/cash_bill.rpt";
    run.paper = set_paper_form_8x4;
    run.output = ReportOutput::printer;
    const ReportResult r = run_report(state, run);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(msg.shown().size(), 1u);
    EXPECT_TRUE(printers_.jobs().empty());
    EXPECT_TRUE(state.tell_missing_printer);
}

TEST_F(report_run, PreviewOpensInsideTheMainWindow)
{
    // The main window's own start-up boxes (its scripts are not in this
    // program folder) are not what this test is about.
    msg.set_lenient(true);
    MDIForm1 main_window(state);
    main_window.show();
    add_cash_bills(db());
    state.rpt_window_options.has_group_tree = true;
    ReportRun run;
    run.template_name = "invoices/cash_bill.rpt";
    run.window = QRect(0, 0, 800, 600);
    run.zoom = 0;
    const ReportResult r = run_report(state, run);
    ASSERT_TRUE(r.ok) << r.error.toStdString();

    const auto subs = main_window.mdi()->subWindowList();
    ASSERT_EQ(subs.size(), 1);
    auto* preview = qobject_cast<ReportPreview*>(subs[0]->widget());
    ASSERT_NE(preview, nullptr);
    // Over the whole desk, the page's whole width in sight.
    EXPECT_TRUE(subs[0]->isMaximized());
    EXPECT_EQ(preview->zoom(), 100);
    EXPECT_EQ(preview->page_count(), 3);  // one page per bill
    EXPECT_TRUE(preview->has_group_tree());

    // Esc closes it, wherever in it the focus is.
    auto* zoom = preview->findChild<QComboBox*>("combo_zoom");
    ASSERT_NE(zoom, nullptr);
    zoom->setFocus();
    QTest::keyClick(zoom, Qt::Key_Escape);
    EXPECT_TRUE(tarvo::test::sub_windows_are(main_window.mdi(), 0));
}

// A page wider than the desk opens at the zoom that shows its whole width.
TEST_F(report_run, APreviewWiderThanTheDeskOpensFitted)
{
    msg.set_lenient(true);
    MDIForm1 main_window(state);
    main_window.resize(560, 480);
    main_window.show();
    add_cash_bills(db());
    ReportRun run;
    run.template_name = "invoices/cash_bill.rpt";
    run.zoom = 114;
    ASSERT_TRUE(run_report(state, run).ok);
    const auto subs = main_window.mdi()->subWindowList();
    ASSERT_EQ(subs.size(), 1);
    auto* preview = qobject_cast<ReportPreview*>(subs[0]->widget());
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(subs[0]->isMaximized());
    EXPECT_LT(preview->zoom(), 114);
    auto* scroll = preview->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width()) << "the page's right side cut";
    subs[0]->close();
}

// A page taller than the window is read by keys: the arrows, End and PgDn
// move along it, and PgDn at its foot turns to the next page.
TEST_F(report_run, AZoomedPageIsReadByKeys)
{
    msg.set_lenient(true);
    MDIForm1 main_window(state);
    main_window.resize(560, 480);
    main_window.show();
    add_cash_bills(db());
    ReportRun run;
    run.template_name = "invoices/cash_bill.rpt";
    run.zoom = 114;
    ASSERT_TRUE(run_report(state, run).ok);
    const auto subs = main_window.mdi()->subWindowList();
    ASSERT_EQ(subs.size(), 1);
    auto* preview = qobject_cast<ReportPreview*>(subs[0]->widget());
    ASSERT_NE(preview, nullptr);
    auto* scroll = preview->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar* down = scroll->verticalScrollBar();
    ASSERT_GT(down->maximum(), 0) << "the page is not taller than the window";
    ASSERT_EQ(down->value(), 0);
    QTest::keyClick(preview, Qt::Key_Down);
    EXPECT_GT(down->value(), 0);
    QTest::keyClick(preview, Qt::Key_End);
    EXPECT_EQ(down->value(), down->maximum());
    QTest::keyClick(preview, Qt::Key_Home);
    EXPECT_EQ(down->value(), 0);
    QTest::keyClick(preview, Qt::Key_PageDown);
    EXPECT_GT(down->value(), 0);
    EXPECT_EQ(preview->current_page(), 0) << "PgDn turned the page before its foot";
    for (int i = 0; i < 20 && down->value() < down->maximum(); ++i) QTest::keyClick(preview, Qt::Key_PageDown);
    ASSERT_EQ(down->value(), down->maximum());
    QTest::keyClick(preview, Qt::Key_PageDown);
    EXPECT_EQ(preview->current_page(), 1);
    EXPECT_EQ(down->value(), 0) << "the next page starts at its top";
    subs[0]->close();
}

TEST_F(report_run, FailuresAreShownNotSwallowed)
{
    own_template("broken.rpt", "from city\nband detail height=5\n  field x=0 w=20 {city.name\n");
    own_template("wrong_field.rpt", "from city\nband detail height=5\n  field x=0 w=20 {city.nosuch}\n");
    own_template("wrong_table.rpt", "from nosuch\n");
    own_template("fine.rpt", "from city\nband detail height=5\n  field x=0 w=20 {city.name}\n");

    struct Case {
        const char* base;
        QString selection;
        const char* message_start;
    };
    const Case cases[] = {
        {"missing", "", "REPORT TEMPLATE NOT FOUND : mas_rpts/missing.rpt"},
        {"broken", "", "REPORT TEMPLATE HAS AN ERROR : mas_rpts/broken.rpt LINE 3"},
        {"wrong_field", "", "REPORT TEMPLATE HAS AN ERROR"},
        {"wrong_table", "", "REPORT TEMPLATE HAS AN ERROR"},
        {"fine", "{city.nosuch} = 1", "INVALID SELECTION"},
        {"fine", "{bills.cash_no} = 1", "INVALID SELECTION"},
    };
    for (const Case& c : cases) {
        msg.expect("");
        ReportRun run;
        run.folder = "mas_rpts";
        run.base_name = c.base;
        run.selection = c.selection;
        run.output = ReportOutput::pdf;
        run.pdf_path = out_.filePath("x.pdf");
        const ReportResult r = run_report(state, run);
        EXPECT_FALSE(r.ok) << c.base;
        EXPECT_TRUE(msg.last_prompt().startsWith(c.message_start))
            << c.base << ": " << msg.last_prompt().toStdString();
        EXPECT_EQ(msg.shown().back().title, "TARVO : REGRET");
    }
}

// Every template of the program parses, and every one whose tables are in
// a data file reads them and lays out; none shows a company name passed in
// co_name. Templates of work tables, which their reports make on each run,
// are only parsed here.
TEST_F(report_run, EveryTemplateRuns)
{
    add_cash_bills(db());
    int count = 0;
    for (QDirIterator it(source_dir() + "/reports", {"*.rpt"}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        const QString name = path.mid(source_dir().size() + QString("/reports/").size());
        report::Template t;
        try {
            t = report::load_template(path);
        } catch (const report::TemplateError& e) {
            ADD_FAILURE() << name.toStdString() << " line " << e.line() << ": " << e.message().toStdString();
            continue;
        }
        ++count;
        bool tables_there = true;
        for (const report::SourceTable& s : t.tables)
            tables_there = tables_there && !db().scalar("select to_regclass(?)", {s.table}).isNull();
        if (!tables_there)
            continue;
        ReportRun run;
        run.template_name = name;
        run.output = ReportOutput::pdf;
        run.pdf_path = out_.filePath("every.pdf");
        run.formulas = {{"co_name", "'ACME PHARMA'"}, {"hd1", "'HEADING ONE'"}};
        const ReportResult r = run_report(state, run);
        ASSERT_TRUE(r.ok) << name.toStdString() << ": " << r.error.toStdString();
        EXPECT_FALSE(r.document->plain_text().contains("ACME PHARMA")) << name.toStdString();
    }
    EXPECT_GE(count, 22);
}

// A report read record by record reads the fields its layout evaluates:
// its bands, groups, sorts and formulas and the group selection, which the
// layout applies. A field named only by a join or by the record selection
// stays with the server, which evaluates them.
TEST_F(report_run, TheLayoutReadsItsOwnFieldsAndTheServerTheJoinsAndTheSelection)
{
    add_cash_bills(db());
    own_template("joined.rpt",
                 "from bills\n"
                 "left medicines as m on {m.mcode} = {bills.mcode}\n"
                 "band detail height=5\n"
                 "  field x=0 w=60 {m.mname}\n");

    struct Case {
        QString selection, group_selection;
        std::set<std::string> read;
        int records;
        QStringList shown, left_out;
    };
    const Case cases[] = {
        {"{bills.cash_no} = 17",
         "",
         {"m.mname"},
         3,
         {"PARACETAMOL 500", "AMOXYCILLIN 250", "COTTON ROLL"},
         {"DOLO"}},
        {"{bills.cash_no} = 17",
         "{bills.mcode} <> 2",
         {"m.mname", "bills.mcode"},
         2,
         {"PARACETAMOL 500", "COTTON ROLL"},
         {"AMOXYCILLIN", "DOLO"}},
        {"{m.mname} = 'CROCIN ADVANCE'", "", {"m.mname"}, 1, {"CROCIN ADVANCE"}, {"PARACETAMOL"}},
    };
    const report::Template t = report::load_template(app_.path() + "/reports/mas_rpts/joined.rpt");
    const report::FieldCatalog catalog = report::read_catalog(db(), t);
    CatchPreviews previews;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection.toStdString() + " / " + c.group_selection.toStdString());
        const report::BuiltQuery q =
            report::build_query(t, catalog, t.formulas, report::parse_formula(c.selection),
                                report::parse_formula(c.group_selection));
        std::set<std::string> read;
        for (const QString& field : q.fields) read.insert(field.toStdString());
        EXPECT_EQ(read, c.read);

        ReportRun run;
        run.folder = "mas_rpts";
        run.base_name = "joined";
        run.selection = c.selection;
        run.group_selection = c.group_selection;
        const ReportResult r = run_report(state, run);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.records, c.records);
        const QString text = r.document->plain_text();
        for (const QString& s : c.shown) EXPECT_TRUE(text.contains(s)) << s.toStdString();
        for (const QString& s : c.left_out) EXPECT_FALSE(text.contains(s)) << s.toStdString();
    }
}

// A work table's records print in the order of the template's keys, null
// before a day, and records of equal keys in the order they were written,
// whichever way the keys run.
TEST_F(report_run, AWorkTablePrintsInItsKeysOrderAndEqualKeysAsWritten)
{
    state.conn.run_sql("create temp table tie_rows (day date, n integer, label varchar(20))");
    struct Row {
        QVariant day;
        int n;
        const char* label;
    };
    // Written out of the keys' order; SECOND and THIRD share a day and number.
    const Row rows[] = {
        {QDate(2026, 5, 2), 1, "FIFTH"}, {QDate(2026, 5, 1), 2, "FOURTH"}, {QDate(2026, 5, 1), 1, "SECOND"},
        {QVariant(QMetaType::fromType<QDate>()), 9, "FIRST"}, {QDate(2026, 5, 1), 1, "THIRD"},
    };
    for (const Row& r : rows)
        state.conn.run_sql("insert into tie_rows (day, n, label) values (?, ?, ?)", {r.day, r.n, QString(r.label)});

    struct Case {
        const char* sort;
        QStringList printed;
    };
    const Case cases[] = {
        {"sort {tie_rows.day}\nsort {tie_rows.n}\n", {"FIRST", "SECOND", "THIRD", "FOURTH", "FIFTH"}},
        {"sort desc {tie_rows.day}\nsort desc {tie_rows.n}\n", {"FIFTH", "FOURTH", "SECOND", "THIRD", "FIRST"}},
    };
    CatchPreviews previews;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sort);
        const QByteArray text = QByteArray("from tie_rows\n") + c.sort +
                                "band detail height=5\n"
                                "  field x=0 w=60 {tie_rows.label}\n";
        own_template("tie_rows.rpt", text.constData());
        ReportRun run;
        run.folder = "mas_rpts";
        run.base_name = "tie_rows";
        const ReportResult r = run_report(state, run);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        QStringList printed;
        for (const QString& line : r.document->plain_text().split('\n'))
            if (!line.trimmed().isEmpty())
                printed << line.trimmed();
        EXPECT_EQ(printed, c.printed);
    }
}

namespace {

// A progress that cancels at its n-th step (0: never) and counts the steps
// and whether each came while reading (no total yet) or laying out.
struct CancelAt : ReportProgress {
    int at = 0;
    int* steps = nullptr;
    int* reading = nullptr;
    bool step(int, int total) override
    {
        ++*steps;
        if (total == 0)
            ++*reading;
        return at == 0 || *steps < at;
    }
};

}  // namespace

// A report cancelled while it is read or laid out shows, prints and writes
// nothing, and tells no failure; one let run is whole.
TEST_F(report_run, ACancelledReportLeavesNothingBehind)
{
    add_cash_bills(db());
    int previews = 0;
    const PreviewOpener kept_opener = set_preview_opener([&](SharedState&, const PreviewRequest&) {
        ++previews;
        return true;
    });
    struct Case {
        ReportOutput output;
        int cancel_at;  // 1: while reading, 2: while laying out
    };
    const Case cases[] = {{ReportOutput::pdf, 1},
                          {ReportOutput::pdf, 2},
                          {ReportOutput::preview, 1},
                          {ReportOutput::preview, 2},
                          {ReportOutput::printer, 2}};
    for (const Case& k : cases) {
        int steps = 0, reading = 0;
        const ProgressSource kept = set_progress_source([&](SharedState&, const QString&) {
            auto p = std::make_unique<CancelAt>();
            p->at = k.cancel_at;
            p->steps = &steps;
            p->reading = &reading;
            return p;
        });
        QFile::remove(out_.filePath("bill.pdf"));
        const int printed = int(printers_.jobs().size());
        ReportRun run;
        run.template_name = "invoices/cash_bill.rpt";
        run.output = k.output;
        run.pdf_path = out_.filePath("bill.pdf");
        run.selection = "{bills.cash_no}=17";
        const ReportResult r = run_report(state, run);
        set_progress_source(kept);
        const std::string what = std::to_string(int(k.output)) + " at " + std::to_string(k.cancel_at);
        EXPECT_FALSE(r.ok) << what;
        EXPECT_TRUE(r.cancelled) << what;
        EXPECT_EQ(steps, k.cancel_at) << what;
        EXPECT_EQ(reading, 1) << what;
        EXPECT_FALSE(QFile::exists(out_.filePath("bill.pdf"))) << what;
        EXPECT_EQ(int(printers_.jobs().size()), printed) << what;
        EXPECT_EQ(previews, 0) << what;
    }
    expect_boxes_done(msg);

    int steps = 0, reading = 0;
    const ProgressSource kept = set_progress_source([&](SharedState&, const QString&) {
        auto p = std::make_unique<CancelAt>();
        p->steps = &steps;
        p->reading = &reading;
        return p;
    });
    const ReportResult r = cash_bill_pdf("{bills.cash_no}=17");
    set_progress_source(kept);
    set_preview_opener(kept_opener);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.records, 3);
    EXPECT_EQ(steps, 2) << "a step while reading and one while laying out";
    EXPECT_TRUE(pdf_text(out_.filePath("bill.pdf")).contains("Bill No : 17"));
}

// The dialog shows once the report has run its time, and its Cancel button
// ends the report at the next step.
TEST_F(report_run, TheProgressDialogCancels)
{
    ReportProgressDialog waiting("Sales", nullptr, 60000);
    EXPECT_TRUE(waiting.step(0, 0));
    EXPECT_EQ(waiting.dialog(), nullptr) << "not before its time";

    ReportProgressDialog p("Sales", nullptr, 0);
    EXPECT_TRUE(p.step(10, 100));
    ASSERT_NE(p.dialog(), nullptr);
    EXPECT_TRUE(p.dialog()->isVisible());
    EXPECT_EQ(p.dialog()->value(), 10);
    QPushButton* cancel = p.dialog()->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    cancel->click();
    EXPECT_FALSE(p.step(20, 100));
    EXPECT_FALSE(p.step(30, 100)) << "cancelled stays cancelled";
}

// Once the dialog goes, the window it stood over is the active one again,
// the keyboard where it was: after a dialog that took the keys, and after
// two reports in a row.
TEST_F(report_run, TheProgressDialogGivesTheKeyboardBack)
{
    QWidget window;
    auto* box = new QLineEdit(&window);
    window.show();
    ASSERT_TRUE(tarvo::test::is_active_window(&window));
    box->setFocus();
    ASSERT_TRUE(tarvo::test::has_focus(box));
    {
        ReportProgressDialog p("Sales", &window, 0);
        EXPECT_TRUE(p.step(10, 100));
        ASSERT_NE(p.dialog(), nullptr);
        EXPECT_TRUE(tarvo::test::is_active_window(p.dialog()));
    }
    EXPECT_TRUE(tarvo::test::is_active_window(&window));
    EXPECT_TRUE(tarvo::test::has_focus(box));

    // Two reports at once after each other (the bill, then its credit
    // note), each dialog gone before its own showing reached the window
    // system: the window that asked is the active one after both.
    const ProgressSource dialogs = report_progress_dialogs(0);
    for (int report = 0; report < 2; ++report) {
        std::unique_ptr<ReportProgress> p = dialogs(state, "Sales");
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->step(10, 100));
        ASSERT_NE(QApplication::activeModalWidget(), nullptr) << "report " << report;
    }
    EXPECT_TRUE(tarvo::test::is_active_window(&window));
    EXPECT_TRUE(tarvo::test::has_focus(box));
}

// A template of group lines (no detail band) is read grouped, and its rows
// are then ordered by the group keys and those sort keys that read fields
// of the row; a sort key built from a formula or a function would no longer
// order them. No template of the program has one: such a key would change
// the order a report prints in.
TEST(report_templates, NoTemplateOfGroupLinesSortsByAFormula)
{
    int grouped = 0;
    for (QDirIterator it(source_dir() + "/reports", {"*.rpt"}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        const report::Template t = report::load_template(path);
        const bool detail = std::any_of(t.bands.begin(), t.bands.end(), [](const report::Band& b) {
            return b.kind == report::Band::Kind::detail;
        });
        if (detail || t.groups.empty())
            continue;
        ++grouped;
        for (const report::SortKey& k : t.sort)
            report::visit(k.key, [&](const report::Node& x) {
                EXPECT_TRUE(x.kind != report::Node::Kind::formula && x.kind != report::Node::Kind::call)
                    << path.toStdString() << ": a sort key of group lines built from a formula";
            });
    }
    EXPECT_GE(grouped, 100);
}

// A work table comes as its pages hold the rows unless the statement
// orders it, and a short row goes into room an earlier page kept: a
// template that prints a work table's records one by one ends its sort on
// a column of that table that the fill numbers (a serial, a running number
// or the document's own), never on nothing.
TEST(report_templates, EveryWorkTablePrintedRecordByRecordIsSortedByItsOwnColumn)
{
    const QStringList work = work_table_names();
    int checked = 0;
    for (QDirIterator it(source_dir() + "/reports", {"*.rpt"}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        const report::Template t = report::load_template(path);
        if (t.tables.empty() || !work.contains(t.tables.front().table, Qt::CaseInsensitive))
            continue;
        const bool detail = std::any_of(t.bands.begin(), t.bands.end(), [](const report::Band& b) {
            return b.kind == report::Band::Kind::detail &&
                   std::any_of(b.items.begin(), b.items.end(),
                               [](const report::Item& i) { return i.kind == report::Item::Kind::field; });
        });
        if (!detail)
            continue;
        ++checked;
        EXPECT_FALSE(t.sort.empty()) << path.toStdString() << ": a work table printed in no order";
        if (t.sort.empty())
            continue;
        const report::NodePtr& last = t.sort.back().key;
        EXPECT_TRUE(last && last->kind == report::Node::Kind::field &&
                    last->table.compare(t.tables.front().alias, Qt::CaseInsensitive) == 0)
            << path.toStdString() << ": its last sort key is no column of its work table";
    }
    EXPECT_GE(checked, 20);
}

// The catalog a report's fields are checked against holds each column of
// the table its name reaches, typed as the information schema types it:
// every table of the data file, and a work table of the connection before
// the data file's table of that name, with a domain, an array, a type of
// its own, a dropped column and a time of day.
TEST_F(report_run, TheCatalogTypesEveryColumnAsTheInformationSchema)
{
    db().run_sql("create domain pg_temp.amount as numeric(14, 4)");
    db().run_sql("create type pg_temp.mood as enum ('ok', 'late')");
    db().run_sql(
        "create temporary table bills (code integer, total pg_temp.amount, tags text[], mood pg_temp.mood, "
        "gone integer, \"Cust Name\" varchar(40), at timestamp, day date, rate numeric, flag boolean)");
    db().run_sql("alter table pg_temp.bills drop column gone");
    std::vector<QString> tables;
    for (const QVariantMap& r :
         db().rows("select relname from pg_class where relnamespace = 'public'::regnamespace "
                   "and relkind in ('r', 'v', 'p', 'f') order by relname"))
        tables.push_back(r.value("relname").toString());
    ASSERT_GT(tables.size(), 20u);
    for (const QString& name : tables) {
        report::Template t;
        t.tables.push_back({.table = name, .alias = name, .on = {}});
        const report::FieldCatalog catalog = report::read_catalog(db(), t);
        std::set<QString> listed;
        for (const QVariantMap& c :
             db().rows("select c.column_name, c.data_type from information_schema.columns c "
                       "join pg_class r on r.oid = to_regclass(quote_ident(?)) join pg_namespace n on n.oid "
                       "= r.relnamespace "
                       "where c.table_schema = n.nspname and c.table_name = r.relname",
                       {name})) {
            const QString column = c.value("column_name").toString().toLower();
            listed.insert(column);
            EXPECT_EQ(catalog.type_of(name, column).toStdString(),
                      c.value("data_type").toString().toLower().toStdString())
                << name.toStdString() << "." << column.toStdString();
        }
        EXPECT_FALSE(listed.empty()) << name.toStdString();
        for (const QVariantMap& a : db().rows("select attname from pg_attribute where attrelid = "
                                              "to_regclass(quote_ident(?)) and attnum > 0",
                                              {name})) {
            const QString column = a.value("attname").toString().toLower();
            if (!listed.count(column)) {
                EXPECT_EQ(catalog.type_of(name, column).toStdString(), "")
                    << name.toStdString() << "." << column.toStdString();
            }
        }
    }
    // The work table's own columns, as a report of it reads them.
    report::Template t;
    t.tables.push_back({.table = "bills", .alias = "bills", .on = {}});
    const report::FieldCatalog work = report::read_catalog(db(), t);
    const std::pair<const char*, const char*> expected[] = {
        {"code", "integer"},
        {"total", "numeric"},
        {"tags", "array"},
        {"mood", "user-defined"},
        {"gone", ""},
        {"cust name", "character varying"},
        {"at", "timestamp without time zone"},
        {"day", "date"},
        {"rate", "numeric"},
        {"flag", "boolean"},
        {"mcode", ""},
    };
    for (const auto& [column, type] : expected)
        EXPECT_EQ(work.type_of("bills", column).toStdString(), type) << column;
}
