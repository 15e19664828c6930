// A long report's pages are made as they are shown or written, from where
// the measuring of every record found each page to begin. Asked in any
// order, every page is the page one pass over all the records makes, and a
// file written page by page can be cancelled.
#include "report/layout.h"
#include "report/query.h"
#include "report/render.h"
#include "stock_fixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace tarvo::stock_reports {
namespace {

using namespace tarvo::report;

class PagesOnDemand : public test::StockYearTest {
protected:
    PagesOnDemand()
    {
        // A second product "P" of another maker, a product whose name has
        // apostrophes, 300 makers (some named so too) and 3,000 sale lines
        // of March: 60 cash bills of 40 lines, 20 credit bills of 30, one
        // line of 1,00,000, rates of four places less 7.5 or 2.5 per cent.
        db().run_sql(
            "insert into manufactures (man_code, man_name) select 100 + g, 'D''SOUZA''S LABS ' || g "
            "from generate_series(1, 300) g");
        db().run_sql("insert into medicines (mcode, mname, packing, man) values (3, 'P', 10, 2), "
                     "(4, 'D''SOUZA''S GRIPE WATER', 1, 101)");
        const char* stock_row =
            "insert into inventory (code, op, vdate, mcode, supcode, batch, exp_dt, p_sqty, p_fqty, packing, "
            "p_rate, p_tax, tax_rate, tax_type, mrp_in, rate, un_act, stk_status, modify) "
            "values (?, 3, '2026-02-01', ?, 301, ?, '2027-03-01', 50000, 0, ?, 80.125, 5, 5, 1, ?, ?, 0, 1, 0)";
        db().run_sql(stock_row, {5, 3, "C1", 10, "100000", "100000"});
        db().run_sql(stock_row, {6, 4, "D'1", 1, "45.5", "45.5"});
        db().run_sql(
            "insert into bills (code, op, cash_no, credit_no, counter_no, debit_no, inv_date, mcode, batch, "
            "invt_ref, sqty, rate, disc, cust_name, modify) "
            "select 100 + g, case when g < 2400 then 2 else 3 end, "
            "case when g < 2400 then 10 + g / 40 else 0 end, case when g < 2400 then 0 else 10 + g / 30 end, "
            "0, 0, date '2026-03-01' + (g % 31), case when g % 2 = 0 then 3 else 4 end, "
            "case when g % 2 = 0 then 'C1' else 'D''1' end, case when g % 2 = 0 then 5 else 6 end, "
            "1 + g % 7, case when g = 7 then 100000 else 12.3457 + g % 13 end, "
            "case when g % 3 = 0 then 7.5 else 2.5 end, 'O''BRIEN', 0 from generate_series(0, 2999) g");
    }

    LayoutInput input(const QString& relative, const QString& selection)
    {
        const auto t = std::make_shared<Template>(load_template(tarvo::test::source_dir() + "/reports/" + relative));
        std::map<QString, NodePtr> formulas = t->formulas;
        formulas["hd1"] = parse_formula("'Sales Of March'");
        formulas["co_name"] = parse_formula("''");
        const NodePtr where = parse_formula(selection);
        LayoutInput in;
        in.tmpl = t.get();
        in.keep = t;
        in.data = fetch(db(), build_query(*t, read_catalog(db(), *t), formulas, where, nullptr));
        in.formulas = formulas;
        return in;
    }
};

bool same_op(const DrawOp& a, const DrawOp& b)
{
    return a.kind == b.kind && a.rect == b.rect && a.text == b.text && a.font.size == b.font.size &&
           a.font.bold == b.font.bold && a.align == b.align && a.pen == b.pen;
}

TEST_F(PagesOnDemand, EveryPageIsThePageOfOnePass)
{
    struct Case {
        const char* tmpl;
        const char* selection;
        int least_pages;
    };
    const Case cases[] = {
        // A line per item under bill, op and day groups, a heading that grows.
        {"sal_rpts/sal_bil_det.rpt", "{bills.cash_no} > 0 or {bills.credit_no} > 0", 50},
        // Cash bills, each on new pages, lines numbered by a running sum.
        {"invoices/cash_bill.rpt", "{bills.cash_no} >= 10 and {bills.cash_no} < 20", 10},
        // Profit by bill, item by item.
        {"sal_rpts/PROFIT_BILL_itemWISE.rpt", "{bills.cash_no} > 0 or {bills.credit_no} > 0", 20},
        // A line per bill, read grouped.
        {"sal_rpts/sal_bil_sum.rpt", "{bills.cash_no} > 0 or {bills.credit_no} > 0", 2},
        // "Page n of m".
        {"mas_rpts/man_list_s.rpt", "", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpl);
        const Document whole = lay_out(input(c.tmpl, c.selection));
        const std::shared_ptr<Document> lazy = lay_out_on_demand(input(c.tmpl, c.selection));
        ASSERT_GE(int(whole.pages.size()), c.least_pages);
        ASSERT_EQ(lazy->page_count(), int(whole.pages.size()));
        EXPECT_EQ(lazy->records, whole.records);
        ASSERT_EQ(lazy->tree.size(), whole.tree.size());
        for (size_t i = 0; i < whole.tree.size(); ++i) {
            EXPECT_EQ(lazy->tree[i].label, whole.tree[i].label);
            EXPECT_EQ(lazy->tree[i].page, whole.tree[i].page);
        }
        // The last page first, then the first, then the rest from the end.
        const int n = lazy->page_count();
        std::vector<int> order{n - 1, 0};
        for (int i = n - 2; i > 0; --i) order.push_back(i);
        for (int i : order) {
            const Page& made = lazy->page(i);
            const Page& one_pass = whole.pages[size_t(i)];
            ASSERT_EQ(made.ops.size(), one_pass.ops.size()) << "page " << i;
            for (size_t k = 0; k < made.ops.size(); ++k)
                ASSERT_TRUE(same_op(made.ops[k], one_pass.ops[k]))
                    << "page " << i << ": " << made.ops[k].text.toStdString() << " against "
                    << one_pass.ops[k].text.toStdString();
        }
        EXPECT_TRUE(lazy->failure().isEmpty());
    }
    // The figures a shop checks are on the pages.
    const QString text = lay_out_on_demand(input("sal_rpts/sal_bil_det.rpt", "{bills.cash_no} = 10"))->plain_text();
    EXPECT_TRUE(text.contains("D'SOUZA'S GRIPE WATER"));
    const QString lakh =
        db().scalar("select to_char(round(eff_sal_price_no_tax * sqty, 2), 'FM9999999990.00') from bills "
                    "where code = 107")
            .toString();
    EXPECT_GT(lakh.toDouble(), 90000) << "the line of 1,00,000";
    EXPECT_TRUE(text.contains(lakh)) << lakh.toStdString();
}

struct CancelAtPage : ReportProgress {
    int* exporting = nullptr;
    bool step(int done, int total) override
    {
        if (total > 0 && done >= 50 && total > 50 && done < total) {
            ++*exporting;
            return false;
        }
        return true;
    }
};

// A long report written to a file is made page by page and can be
// cancelled between pages: no file is left and nothing is said. Let run,
// the file has every page.
TEST_F(PagesOnDemand, AFileWrittenPageByPageCanBeCancelled)
{
    QTemporaryDir out;
    const QString pdf = out.filePath("sales.pdf");
    ReportRun run;
    run.template_name = "sal_rpts/sal_bil_det.rpt";
    run.output = ReportOutput::pdf;
    run.pdf_path = pdf;
    run.formulas = {{"hd1", formula_text("Sales Of March")}};
    run.selection = "{bills.cash_no} > 0 or {bills.credit_no} > 0";

    int exporting = 0;
    ProgressSource kept = set_progress_source([&](SharedState&, const QString&) {
        auto p = std::make_unique<CancelAtPage>();
        p->exporting = &exporting;
        return p;
    });
    const ReportResult cancelled = run_report(state, run);
    EXPECT_FALSE(cancelled.ok);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(exporting, 1);
    EXPECT_FALSE(QFile::exists(pdf));

    set_progress_source({});
    const ReportResult r = run_report(state, run);
    set_progress_source(kept);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_GT(r.pages, 50);
    EXPECT_EQ(int(tarvo::test::pdf_page_sizes(pdf).size()), r.pages);
    EXPECT_EQ(r.records, 3002) << "the lines of the cash and credit bills";
    tarvo::test::expect_boxes_done(msg);
}

}  // namespace
}  // namespace tarvo::stock_reports
