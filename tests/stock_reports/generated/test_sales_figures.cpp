// One figure for the same sales and the same stock in every report, as an
// accountant reconciling the printed reports finds it: over a generated
// year the sales of its busiest month printed bill by bill, day by day,
// product by product and as the month's profit, and the stock on the
// shelf printed in every grouping against the trading account's closing
// stock. Each figure is read from the report printed to a PDF file.
#include "small_year.h"
#include "account_reports/final_accounts.h"
#include "core/dates.h"
#include "datagen/generator.h"
#include "report/report_test_support.h"
#include "stock_reports/stock_plans.h"
#include "stock_reports/stock_runs.h"
#include "support/test_db.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace tarvo::stock_reports {
namespace {

class SalesFigures : public tarvo::test::DataFileTest {
protected:
    SalesFigures()
    {
        gen::Sizes s = tarvo::test::small_generated_year(1500, 23);
        sum_ = gen::generate_year(db(), s);
        state.app_path = tarvo::test::source_dir();
        state.fin_yr_start = sum_.dt1;
        state.fin_yr_end = sum_.dt2;
    }

    // The figures of the printed "Grand Total" line, in their order.
    std::vector<Money> grand_total(const StockPlan& plan)
    {
        EXPECT_FALSE(plan.refusal);
        const size_t printed = printers_.jobs().size();
        const ReportResult r = show_stock_report(state, plan);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        if (!r.ok || printers_.jobs().size() != printed + 1)
            return {};
        const QString text = tarvo::test::pdf_text(printers_.jobs().back().file);
        std::vector<Money> out;
        static const QRegularExpression number(R"(^-?[0-9]+\.[0-9][0-9]$)");
        for (const QString& line : text.split('\n')) {
            if (!line.contains("Grand Total"))
                continue;
            EXPECT_TRUE(out.empty()) << "a second grand total: " << line.toStdString();
            for (const QString& word : line.split(' ', Qt::SkipEmptyParts))
                if (number.match(word).hasMatch())
                    out.push_back(Money::from_text(word));
        }
        EXPECT_FALSE(out.empty()) << text.right(2000).toStdString();
        return out;
    }

    gen::Summary sum_;
    tarvo::test::PrintToFiles printers_;
    tarvo::test::CatchPreviews previews_;
};

// The busiest month's sales, all types: the value of the sales by bill, by
// day and by product, and the sale value of the profit by bill, by day and
// by month, are one figure, the sum of the saved lines' booked amounts less
// their VAT (each to the paisa); the three profits' costs are one figure
// too. A draft of the month is in none of them.
TEST_F(SalesFigures, TheSameSalesAreOneFigureInEveryReport)
{
    const QDate month = db().scalar("select date_trunc('month', inv_date)::date from bills "
                                    "where cash_no > 0 or credit_no > 0 or counter_no > 0 "
                                    "group by 1 order by count(*) desc, 1 limit 1")
                            .toDate();
    ASSERT_TRUE(month.isValid());
    const QDate last = month.addMonths(1).addDays(-1);
    // A bill being made that month holds a draft of one unit: no sale in
    // any report.
    ASSERT_EQ(db().run_sql("insert into bills (code, op, inv_date, mcode, invt_ref, sqty, rate, sale0_amt, row_amt) "
                           "select (select max(code) + 1 from bills), 2, b.inv_date, b.mcode, b.invt_ref, 1, b.rate, "
                           "b.rate, round(b.rate, 2) from bills b join inventory i on i.code = b.invt_ref "
                           "where b.cash_no > 0 and i.a_sqty > 0 and b.inv_date between ? and ? "
                           "order by b.code limit 1",
                           {month, last}),
              1);
    const QString from_text = fmt_short_date(month);
    const QString to_text = fmt_short_date(last);
    // The lines as saved: what each was charged less its VAT, to the paisa.
    const QVariantMap booked =
        db().rows("select sum(b.row_amt - round(b.vat4_amt + b.vat12_amt, 2))::text as sale, "
                  "sum(round(b.l_cost_no_tax * b.sqty, 2))::text as cost, count(*) as lines from bills b "
                  "join medicines m on m.mcode = b.mcode where (b.cash_no > 0 or b.credit_no > 0 or "
                  "b.counter_no > 0) and b.inv_date between ? and ?",
                  {month, last})
            .front();
    ASSERT_GT(booked["lines"].toInt(), 100);

    struct Case {
        const char* what;
        StockPlan plan;
        int sale;  // the sale value's place among the grand total's figures
        int cost;  // the cost's, or -1
    };
    std::vector<Case> cases;
    for (const auto& [what, grouping] :
         {std::pair{"sales by bill", SalesGrouping::bill}, std::pair{"sales by day", SalesGrouping::day}}) {
        SalesCriteria c;
        c.sale_type = SaleType::all;
        c.sale_type_text = "ALL";
        c.grouping = grouping;
        c.summary = true;
        c.from_text = from_text;
        c.to_text = to_text;
        c.output = OutputChoice::draft_print;
        cases.push_back({what, plan_sales(c), 0, -1});
    }
    {
        ProductSalesCriteria c;
        c.format = ProductSalesFormat::summary;
        c.doctor = {true, true, " ALL", -1};
        c.customer = {true, true, " ALL", -1};
        c.from_text = from_text;
        c.to_text = to_text;
        c.output = OutputChoice::draft_print;
        cases.push_back({"sales by product", plan_product_sales(c), 0, -1});
    }
    for (const auto& [what, format] : {std::pair{"profit by bill", ProfitFormat::bills},
                                       std::pair{"profit by day", ProfitFormat::days},
                                       std::pair{"profit by month", ProfitFormat::months}}) {
        ProfitCriteria c;
        c.format = format;
        c.from_text = from_text;
        c.to_text = to_text;
        c.output = OutputChoice::draft_print;
        cases.push_back({what, plan_profits(c, sum_.dt1, sum_.dt2), 0, 1});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Money> total = grand_total(c.plan);
        ASSERT_GT(int(total.size()), std::max(c.sale, c.cost));
        EXPECT_EQ(total[size_t(c.sale)].fmt2(), Money::from_variant(booked["sale"]).fmt2());
        if (c.cost >= 0) {
            EXPECT_EQ(total[size_t(c.cost)].fmt2(), Money::from_variant(booked["cost"]).fmt2());
        }
    }
}

// The stock on the shelf at the year's end, valued at the landed cost
// without tax and printed by product, by batch, by supplier and by
// manufacturer, totals the trading account's closing stock of the year's
// last day (every stock row of the generated year is stock in hand).
TEST_F(SalesFigures, TheShelfStockTotalsTheClosingStock)
{
    ASSERT_EQ(db().scalar("select count(*) from inventory where stk_status >= 6 and a_sqty > 0").toInt(), 0);
    Money closing;
    int found = 0;
    for (const auto& side : account_reports::fill_trading(db(), sum_.dt2).sides)
        for (const auto& row : side.rows)
            if (row.name == "CLOSING STOCK" && row.amount) {
                closing = *row.amount;
                ++found;
            }
    ASSERT_EQ(found, 1);
    ASSERT_GT(closing, Money::whole(100000));

    struct Case {
        const char* what;
        Layout layout;
        Depth depth;
    };
    const Case cases[] = {
        {"by product", Layout::alphabetical, Depth::product_packing},
        {"by batch", Layout::alphabetical, Depth::product_packing_batch},
        {"by supplier", Layout::supplier, Depth::product_packing_batch},
        {"by manufacturer", Layout::manufacturer, Depth::product_packing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StockCriteria s;
        s.layout = c.layout;
        s.depth = c.depth;
        s.basis = ValueBasis::landed_cost;
        s.output = OutputChoice::draft_print;
        const std::vector<Money> total = grand_total(plan_current_stock(s, false));
        ASSERT_FALSE(total.empty());
        EXPECT_EQ(total.back().fmt2(), closing.fmt2());
    }
}

}  // namespace
}  // namespace tarvo::stock_reports
