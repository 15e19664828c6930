// One figure for the same sales and the same stock in every report, as an
// accountant reconciling the printed reports finds it: over a generated
// year the sales of its busiest month printed bill by bill, day by day,
// product by product and as the month's profit, and the stock on the
// shelf printed in every grouping against the trading account's closing
// stock. Each figure is read from the report printed to a PDF file.
#include "small_year.h"
#include "account_reports/final_accounts.h"
#include "core/dates.h"
#include "core/day_postings.h"
#include "core/vat_classes.h"
#include "report/bill_printers.h"
#include "report/document.h"
#include "datagen/generator.h"
#include "report/report_test_support.h"
#include "stock_reports/stock_plans.h"
#include "stock_reports/stock_runs.h"
#include "support/test_db.h"

#include <QRegularExpression>
#include <map>
#include <tuple>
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

    QDate busiest_month()
    {
        return db().scalar("select date_trunc('month', inv_date)::date from bills "
                           "where cash_no > 0 or credit_no > 0 or counter_no > 0 "
                           "group by 1 order by count(*) desc, 1 limit 1")
            .toDate();
    }

    // The sales of a month of one sale type printed a line per bill or per
    // day: each line's label ("Cash 12", "03/05/26") with its value.
    std::map<QString, QString> printed_sales(SaleType type, SalesGrouping grouping, const QDate& month)
    {
        SalesCriteria c;
        c.sale_type = type;
        c.sale_type_text = type == SaleType::cash ? "Cash Sales" : "Credit Sales";
        c.grouping = grouping;
        c.summary = true;
        c.from_text = fmt_short_date(month);
        c.to_text = fmt_short_date(month.addMonths(1).addDays(-1));
        c.output = OutputChoice::draft_print;
        const size_t printed = printers_.jobs().size();
        const ReportResult r = show_stock_report(state, plan_sales(c));
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        std::map<QString, QString> out;
        if (!r.ok || printers_.jobs().size() != printed + 1)
            return out;
        static const QRegularExpression bill_line(
            R"(^\s*((?:Cash|Credit) [0-9]+)\s+[0-9]{2}/[0-9]{2}/[0-9]{2}\s+-?[0-9]+\s+(-?[0-9]+\.[0-9]{2})\s*$)");
        static const QRegularExpression day_line(
            R"(^\s*([0-9]{2}/[0-9]{2}/[0-9]{2})\s+-?[0-9]+\s+(-?[0-9]+\.[0-9]{2})\s*$)");
        const QRegularExpression& line = grouping == SalesGrouping::bill ? bill_line : day_line;
        for (const QString& l : tarvo::test::pdf_text(printers_.jobs().back().file).split('\n')) {
            const QRegularExpressionMatch m = line.match(l);
            if (m.hasMatch())
                out[m.captured(1)] = m.captured(2);
        }
        return out;
    }

    gen::Summary sum_;
    tarvo::test::PrintToFiles printers_;
    tarvo::test::CatchPreviews previews_;
};

// The busiest month's sales, all types: the value of the sales by bill, by
// day and by product, and the sale value of the profit by bill, by day and
// by month, are one figure, the bills' amounts less their VAT as printed
// (each bill's VAT of a class rounded once); the three profits' costs are
// one figure too. A draft of the month is in none of them.
TEST_F(SalesFigures, TheSameSalesAreOneFigureInEveryReport)
{
    const QDate month = busiest_month();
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
    // The bills as printed: each one's lines' amounts less its VAT of each
    // class rounded once; the lines' costs, each to the paisa.
    const QVariantMap booked =
        db().rows("select sum(x.amount - round(x.vat4, 2) - round(x.vat12, 2))::text as sale, sum(x.cost)::text "
                  "as cost, sum(x.lines) as lines from (select sum(b.row_amt) as amount, sum(b.vat4_amt) as vat4, "
                  "sum(b.vat12_amt) as vat12, sum(round(b.l_cost_no_tax * b.sqty, 2)) as cost, count(*) as lines "
                  "from bills b join medicines m on m.mcode = b.mcode where (b.cash_no > 0 or b.credit_no > 0 or "
                  "b.counter_no > 0) and b.inv_date between ? and ? "
                  "group by b.op, b.cash_no, b.credit_no, b.counter_no) x",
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

// Each bill and each day of the busiest month in the sales by bill and by
// day is what the books and the bills say: a cash bill's value is its
// printed Gross less Discount with its Round Off (the month's cash bills
// printed as a range), a credit bill's the sales its voucher credits, and
// a day's cash sales what the day's sales voucher credits the sales.
TEST_F(SalesFigures, EachBillAndDayIsWhatItsPrintAndItsVoucherSay)
{
    const QDate month = busiest_month();
    ASSERT_TRUE(month.isValid());
    const QDate last = month.addMonths(1).addDays(-1);
    const QString sales_accounts = QString("(%1, %2, %3)")
                                       .arg(sale_account(VatClass::low))
                                       .arg(sale_account(VatClass::high))
                                       .arg(sale_account(VatClass::exempt));
    std::map<QString, QString> expected;
    // The cash bills as printed, Format 1: each one's figures after its
    // number, a caption and then its figure.
    state.load_options();
    state.cust_opt_rec.bill_format = 1;
    const QVariantMap range =
        db().rows("select min(cash_no) as lo, max(cash_no) as hi, count(distinct cash_no) as bills from bills "
                  "where cash_no > 0 and inv_date between ? and ?",
                  {month, last})
            .front();
    ASSERT_GT(range["bills"].toInt(), 20);
    const ReportResult print = print_cash_bill_range(state, range["lo"].toInt(), range["hi"].toInt());
    ASSERT_TRUE(print.ok && print.document) << print.error.toStdString();
    const QStringList l = print.document->plain_text().split('\n');
    QString bill;
    std::map<QString, Money> figures;
    const auto close_bill = [&] {
        if (!bill.isEmpty())
            expected["Cash " + bill] = (figures["Gross :"] - figures["Discount :"] + figures["Round Off :"]).fmt2();
        figures.clear();
    };
    for (int i = 0; i + 1 < l.size(); ++i) {
        const QString s = l[i].simplified();
        if (s.startsWith("Bill No : ") && s.mid(10) != bill) {
            close_bill();
            bill = s.mid(10);
        }
        if (s == "Gross :" || s == "Discount :" || s == "Round Off :")
            figures[s] = Money::from_text(l[i + 1].simplified());
    }
    close_bill();
    ASSERT_EQ(int(expected.size()), range["bills"].toInt());
    // The credit bills' vouchers.
    for (const QVariantMap& r :
         db().rows("select 'Credit ' || b.credit_no as bill, (select sum(d.amount) from daybok d where d.vno = b.vno "
                   "and d.payact in " + sales_accounts + ")::text as sales from (select distinct credit_no, vno "
                   "from bills where credit_no > 0 and inv_date between ? and ?) b",
                   {month, last}))
        expected[r["bill"].toString()] = Money::from_variant(r["sales"]).fmt2();

    std::map<QString, QString> printed = printed_sales(SaleType::cash, SalesGrouping::bill, month);
    const std::map<QString, QString> credit = printed_sales(SaleType::credit, SalesGrouping::bill, month);
    printed.insert(credit.begin(), credit.end());
    ASSERT_GT(credit.size(), 0u);
    // The day vouchers of the cash sales.
    std::map<QString, QString> expected_days;
    for (const QVariantMap& r :
         db().rows("select to_char(vdate, 'DD/MM/YY') as day, sum(amount)::text as sales from daybok "
                   "where v_type = 'SR' and p_act = ? and payact in " + sales_accounts +
                   " and vdate between ? and ? group by vdate",
                   {day_voucher_mark, month, last}))
        expected_days[r["day"].toString()] = Money::from_variant(r["sales"]).fmt2();
    const std::map<QString, QString> days = printed_sales(SaleType::cash, SalesGrouping::day, month);
    ASSERT_GT(days.size(), 20u);

    using Lines = const std::map<QString, QString>*;
    for (const auto& [what, want, got] : {std::tuple<const char*, Lines, Lines>{"bills", &expected, &printed},
                                          std::tuple<const char*, Lines, Lines>{"days", &expected_days, &days}}) {
        QStringList differ;
        for (const auto& [key, value] : *want) {
            const auto it = got->find(key);
            const QString shown = it == got->end() ? QString("none") : it->second;
            if (shown != value)
                differ << key + ": " + value + " booked, " + shown + " in the report";
        }
        EXPECT_EQ(want->size(), got->size()) << what;
        EXPECT_TRUE(differ.isEmpty()) << what << " that differ (" << differ.size() << "): "
                                      << differ.mid(0, 8).join("; ").toStdString();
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
