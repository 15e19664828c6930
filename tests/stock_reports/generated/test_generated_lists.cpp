// Lists over a small generated year, whose rows are written as the program
// writes them: the purchase list's amounts against the lines' own values,
// and the sales of one customer, chosen from the list or typed.
#include "small_year.h"
#include "core/dates.h"
#include "datagen/generator.h"
#include "report/document.h"
#include "report/report_test_support.h"
#include "credit_note_opening/stock_lists.h"
#include "stock_in/class_totals.h"
#include "stock_in/line_amounts.h"
#include "stock_in/members.h"
#include "stock_in/stock_in_print.h"
#include "stock_reports/stock_plans.h"
#include "stock_reports/stock_runs.h"
#include "support/test_db.h"

#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

namespace tarvo::stock_reports {
namespace {

// GoogleTest builds a new fixture for each test, so each one generates its own year and starts
// with an empty list of print jobs. The tests work out their expected figures from the database or
// from the printed rows, not from fixed constants.
class GeneratedLists : public tarvo::test::DataFileTest {
protected:
    GeneratedLists()
    {
        // A fixed seed and 120 sale bills. The tests pick their customer, purchase and dates by
        // query, so a change of either number can shift what they land on; their guards on row
        // counts then tell whether enough data is left to prove anything.
        gen::Sizes s = tarvo::test::small_generated_year(120, 7);
        sum_ = gen::generate_year(db(), s);
        state.app_path = tarvo::test::source_dir();
        // The financial year is taken from the generated data, so this has to follow
        // generate_year. The purchase list's plan is given these two dates as its year.
        state.fin_yr_start = sum_.dt1;
        state.fin_yr_end = sum_.dt2;
    }

    // Its dt1 and dt2 bound the generated year; the tests take their report periods from them.
    gen::Summary sum_;
    // Catches what goes to the printer as files. Jobs pile up over a test, so a test that prints
    // more than once reads the last one.
    tarvo::test::PrintToFiles printers_;
    tarvo::test::CatchPreviews previews_;
};

// The purchase list's grand total is the sum of the lines' values as the
// entry screen totals them (the lines keep no amount of their own).
TEST_F(GeneratedLists, PurchaseListPrintsTheLinesValues)
{
    // The last month of purchases.
    const QDate to = db().scalar("select max(vdate) from inventory where op = 3").toDate();
    // max() over no purchases gives null, which turns into an invalid date; stop here rather than
    // list a meaningless period.
    ASSERT_TRUE(to.isValid());
    // Both ends count, so this is up to 31 days: a last purchase on 31 March gives 1 to 31 March.
    // The start is held at the year's first day, so that the period never reaches back before it.
    const QDate from = std::max(to.addDays(-30), sum_.dt1);
    Money expected;
    int lines = 0;
    for (Recordset rs =
             db().open_query("select p_sqty, p_fqty, p_rate, p_tax, disc, schm_disc, tax_type, mrp "
                             "from inventory where op = 3 and vdate between ? and ?",
                             {from, to});
         !rs.eof(); rs.move_next()) {
        // The line's stored quantities, rates and discounts go through compute_line_amounts, so
        // the expected total doesn't come from the report's own arithmetic.
        stock_in::LineAmountInputs in;
        in.tax_type = int(rs.integer("tax_type"));
        in.qty = int(rs.integer("p_sqty"));
        in.fqty = int(rs.integer("p_fqty"));
        in.mrp_for_tax = Money::from_variant(rs["mrp"]);
        in.p_rate = Money::from_variant(rs["p_rate"]);
        in.p_tax = Money::from_variant(rs["p_tax"]);
        in.disc = Money::from_variant(rs["disc"]);
        in.schm_disc = Money::from_variant(rs["schm_disc"]);
        stock_in::AmountCells cells;
        stock_in::compute_line_amounts(cells, in, stock_in::UntaxedRule::tax_zero);
        // The cells hold text, so what is summed is each line's amount as its cell gives it. A
        // printed total summed from unrounded amounts could differ by some paise.
        expected += Money::from_text(cells[stock_in::amt_total]);
        ++lines;
    }
    // An empty period would let a list of nothing agree with a total of nothing, so a fair number
    // of lines and a positive sum are required first.
    ASSERT_GT(lines, 5);
    ASSERT_GT(expected, Money::whole(0));

    const credit_note_opening::ListPlan plan = credit_note_opening::plan_purchase_list(
        {fmt_short_date(from), fmt_short_date(to), credit_note_opening::ListDisplay::draft_print},
        state.fin_yr_start, state.fin_yr_end);
    ASSERT_FALSE(plan.refusal);
    const ReportResult r = credit_note_opening::print_list(state, plan);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The list reads one record for each purchase line, with no grouping by bill or product.
    EXPECT_EQ(r.records, lines);
    // Exactly one job, so the file read below is surely this list's.
    ASSERT_EQ(printers_.jobs().size(), 1u);
    const QString text = tarvo::test::pdf_text(printers_.jobs()[0].file);
    const QRegularExpressionMatch m = QRegularExpression(R"(GRAND TOTAL\s+(-?[0-9.]+))").match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    // Compared as text, so the two decimals must be printed as well as the value being right.
    EXPECT_EQ(m.captured(1), expected.fmt2());
}

// A customer's sales, the customer chosen from the list (its code on the
// bills, kept as text) or typed on cash bills (code "0" and the name).
TEST_F(GeneratedLists, SalesOfOneCustomer)
{
    // One whole month, two months into the year: a year opening on 1 April gives 1 to 30 June.
    // Stepping a month on and a day back keeps the end right whatever the month's length.
    const QDate from = sum_.dt1.addMonths(2);
    const QDate to = from.addMonths(1).addDays(-1);
    // The customer with the most credit bill lines in the month. The count is of rows in bills,
    // which are lines, so a bill of four lines adds 4 to n. The code is text on the bills and is
    // cast to meet the ledger's number.
    const std::vector<QVariantMap> listed = db().rows(
        "select b.cuscode::integer as code, a.name, count(*) as n from bills b join ledger_acts a "
        "on a.code = b.cuscode::integer where b.credit_no > 0 and b.inv_date between ? and ? "
        "group by b.cuscode, a.name order by count(*) desc limit 1",
        {from, to});
    ASSERT_EQ(listed.size(), 1u);
    const QVariantMap cust = listed[0];
    // Typed names have no code to group by, so they are folded by trimming and upper case: "Ram "
    // and "RAM" count as one customer. A name of "-" is left out. The report has to find the same
    // number of lines from the folded name.
    const std::vector<QVariantMap> typed = db().rows(
        "select upper(trim(cust_name)) as name, count(*) as n from bills where cash_no > 0 and cuscode = '0' "
        "and cust_name <> '-' and inv_date between ? and ? group by upper(trim(cust_name)) "
        "order by count(*) desc limit 1",
        {from, to});
    ASSERT_EQ(typed.size(), 1u);
    const QVariantMap walk_in = typed[0];

    struct Case {
        const char* what;
        SaleType type;
        QString sale_type_text;
        ListChoice choice;
        long long lines;
    };
    // The listed customer carries a ledger code, the typed one code 0, which leaves the name alone
    // to tell him apart.
    const Case cases[] = {
        {"listed",
         SaleType::credit,
         "Credit Sales",
         {true, false, cust["name"].toString(), cust["code"].toLongLong()},
         cust["n"].toLongLong()},
        {"typed",
         SaleType::cash,
         "Cash Sales",
         {true, false, walk_in["name"].toString(), 0},
         walk_in["n"].toLongLong()},
    };
    // Two reports are asked for the same customer, dates and sale type, and both must read the
    // number of lines counted by the queries above.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SalesCriteria s;
        s.grouping = SalesGrouping::customer;
        s.sale_type = c.type;
        s.sale_type_text = c.sale_type_text;
        s.choice = c.choice;
        s.from_text = fmt_short_date(from);
        s.to_text = fmt_short_date(to);
        ReportResult r = show_stock_report(state, plan_sales(s));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.records, c.lines);

        ProductSalesCriteria p;
        p.sale_type = c.type;
        // The choice of all doctors, so that only the customer, sale type and dates narrow the
        // lines.
        p.doctor = {true, true, " ALL", -1};
        p.customer = c.choice;
        p.from_text = s.from_text;
        p.to_text = s.to_text;
        r = show_stock_report(state, plan_product_sales(p));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.records, c.lines);
    }
}

// The numbers a printed line ends with, as printed: "5 123.45 100.00 23.45".
std::vector<QString> trailing_numbers(const QString& line)
{
    // Words are taken from the right until one isn't a plain number, and each is put in front to
    // keep the printed order: "Total : 100.00 23.45" gives 100.00, 23.45. A name ending in a
    // number adds that number at the front, so callers count their columns from the end.
    std::vector<QString> out;
    // The whole word must match, so a date, a percentage or a figure with thousands commas ends
    // the walk.
    static const QRegularExpression number(R"(^-?[0-9]+(\.[0-9]+)?$)");
    const QStringList words = line.split(' ', Qt::SkipEmptyParts);
    for (auto it = words.rbegin(); it != words.rend() && number.match(*it).hasMatch(); ++it) out.insert(out.begin(), *it);
    return out;
}

// Every column of a printed report foots: the report printed over the whole
// generated year to a PDF file and read back with pdftotext, each row's
// printed figures, added up, are the printed total under them (a category's
// "Total :", the "Grand Total :"), and a profit is the printed sale less the
// printed cost.
TEST_F(GeneratedLists, EveryPrintedColumnFoots)
{
    // A plan with the shape of its printed rows, which lets one loop check all the reports.
    struct Case {
        const char* what;
        StockPlan plan;
        int columns;  // the figures a row ends with
        bool profit;  // the last is the sale less the cost before it
    };
    std::vector<Case> cases;
    for (const auto& [what, format] : {std::pair{"profit by bill with its items", ProfitFormat::bill_items},
                                       std::pair{"profit by bill", ProfitFormat::bills},
                                       std::pair{"profit by day", ProfitFormat::days},
                                       std::pair{"profit by month", ProfitFormat::months}}) {
        ProfitCriteria c;
        c.format = format;
        c.from_text = fmt_short_date(sum_.dt1);
        c.to_text = fmt_short_date(sum_.dt2);
        // Draft print sends the report to the printer, where printers_ catches it as a file to
        // read back.
        c.output = OutputChoice::draft_print;
        // Of a profit row's four figures the second is the sale, the third the cost and the fourth
        // the profit.
        cases.push_back({what, plan_profits(c, sum_.dt1, sum_.dt2), 4, true});
    }
    for (const auto& [what, format] : {std::pair{"product-wise sales", ProductSalesFormat::summary},
                                       std::pair{"product-wise sales by category", ProductSalesFormat::categories}}) {
        ProductSalesCriteria c;
        c.format = format;
        c.doctor = {true, true, " ALL", -1};
        c.customer = {true, true, " ALL", -1};
        c.from_text = fmt_short_date(sum_.dt1);
        c.to_text = fmt_short_date(sum_.dt2);
        c.output = OutputChoice::draft_print;
        cases.push_back({what, plan_product_sales(c), 2, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.plan.refusal);
        // Jobs from earlier cases are still in the list. The count must grow by exactly one, or
        // back() could be the previous report's file.
        const size_t printed = printers_.jobs().size();
        const ReportResult r = show_stock_report(state, c.plan);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_EQ(printers_.jobs().size(), printed + 1);
        const QString text = tarvo::test::pdf_text(printers_.jobs().back().file);
        // Two running sums for each column: section starts again after each category total, whole
        // runs to the end of the report.
        std::vector<Money> section(size_t(c.columns)), whole(size_t(c.columns));
        int rows = 0, totals = 0, grand = 0;
        for (const QString& line : text.split('\n')) {
            const std::vector<QString> n = trailing_numbers(line);
            // Headings and other text end with too few figures and are passed over. Page lines are
            // named because they can end with numbers too and would be added up as rows.
            if (int(n.size()) < c.columns || line.contains("Page "))
                continue;
            std::vector<Money> v;
            // Only the last figures are taken, so a number at the end of a name doesn't shift the
            // columns.
            for (size_t i = n.size() - size_t(c.columns); i < n.size(); ++i) v.push_back(Money::from_text(n[i]));
            // Tested before "Total :", which "Grand Total :" also contains; the other way round,
            // the grand total would be held against the last section's sum.
            if (line.contains("Grand Total")) {
                ++grand;
                for (int i = 0; i < c.columns; ++i)
                    EXPECT_EQ(v[size_t(i)].fmt2(), whole[size_t(i)].fmt2()) << "column " << i << ": " << line.toStdString();
            } else if (line.contains("Total :")) {
                ++totals;
                for (int i = 0; i < c.columns; ++i)
                    EXPECT_EQ(v[size_t(i)].fmt2(), section[size_t(i)].fmt2()) << "column " << i << ": " << line.toStdString();
                // Rows of 10.00 and 5.00 must meet a total of 15.00; the next category then starts
                // from zero, while whole keeps the 15.00.
                section.assign(size_t(c.columns), Money{});
            } else {
                ++rows;
                for (int i = 0; i < c.columns; ++i) {
                    section[size_t(i)] += v[size_t(i)];
                    whole[size_t(i)] += v[size_t(i)];
                }
            }
            // Outside the branches above, so it holds for total lines as well as rows: 123.45 less
            // 100.00 must print as 23.45.
            if (c.profit) {
                EXPECT_EQ(v[3].fmt2(), (v[1] - v[2]).fmt2()) << line.toStdString();
            }
        }
        // The sums are compared only when a total line is met, so a report without one would pass
        // unchecked but for this count.
        EXPECT_EQ(grand, 1) << text.left(3000).toStdString();
        EXPECT_GT(rows, 5);
        // Made a std::string so that the text is compared, not two pointers. More than one
        // category total is needed to show that section starts again properly.
        if (c.what == std::string("product-wise sales by category")) {
            EXPECT_GT(totals, 1);
        }
    }
}

// A generated year's purchase with schemes, printed and read back with
// pdftotext: each line shows its scheme and discount, its value is what the
// entry screen totals it at, the values add up to the lines' total, which
// with the round-off, additions and deductions is the PURCHASE TOTAL, and
// each class's M.R.P. total is the M.R.P. of its packs.
TEST_F(GeneratedLists, ThePrintedPurchaseFoots)
{
    // The lowest numbered purchase with at least four lines, a scheme on some line and a discount
    // on some line, not necessarily the same one. The same year gives the same purchase each run.
    const std::vector<QVariantMap> found =
        db().rows("select vno, min(supcode) as supcode from inventory where op = 3 and vno > 0 group by vno "
                  "having count(*) >= 4 and bool_or(schm_disc > 0) and bool_or(disc > 0) order by vno limit 1");
    ASSERT_EQ(found.size(), 1u);
    const long vno = long(found[0]["vno"].toLongLong());
    const stock_in::StockInMember& m = stock_in::purchase_member();
    // Takes the same VAT scheme and four_is_low as class_of_rate below, so the print and the
    // expected class totals sort rates into classes by one rule.
    stock_in::fill_purchase_lines(db(), vno, m.op, state.vat_scheme, m.summary.four_is_low);
    ReportRun run = stock_in::stock_entry_print_run(
        m, vno, stock_in::purchase_print_formulas(db(), vno, long(found[0]["supcode"].toLongLong())));
    run.output = ReportOutput::printer;
    const ReportResult r = run_report(state, run);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString text = tarvo::test::pdf_text(printers_.jobs().back().file);

    // The lines as the entry screen works them out, in code order.
    std::vector<QStringList> expected;
    // Index 0 is the low class, 1 the high.
    Money mrp[2];
    for (const QVariantMap& l : db().rows("select * from inventory where vno = ? and op = 3 order by code", {qlonglong(vno)})) {
        stock_in::LineAmountInputs in;
        in.tax_type = l["tax_type"].toInt();
        in.qty = l["p_sqty"].toInt();
        in.fqty = l["p_fqty"].toInt();
        in.mrp_for_tax = Money::from_variant(l["mrp"]);
        in.p_rate = Money::from_variant(l["p_rate"]);
        in.p_tax = Money::from_variant(l["p_tax"]);
        in.disc = Money::from_variant(l["disc"]);
        in.schm_disc = Money::from_variant(l["schm_disc"]);
        stock_in::AmountCells cells;
        stock_in::compute_line_amounts(cells, in, stock_in::UntaxedRule::tax_zero);
        // The six texts stand in the order of the last six figures of a printed line. The M.R.P.
        // shown is mrp_in, while the amount was worked out from mrp.
        expected.push_back({Money::from_variant(l["p_rate"]).fmt2(), in.schm_disc.fmt2(), in.disc.fmt2(),
                            in.p_tax.fmt2(), Money::from_variant(l["mrp_in"]).fmt2(), cells[stock_in::amt_total]});
        const stock_in::SummaryRow cls = stock_in::class_of_rate(state.vat_scheme, in.p_tax, m.summary.four_is_low);
        // Lines of other classes enter neither total. Free packs count too, and each line is
        // rounded before it is added: an mrp_in of 12.50 with 10 packs and 2 free adds 150.00.
        if (cls == stock_in::sum_low || cls == stock_in::sum_high)
            mrp[cls == stock_in::sum_low ? 0 : 1] +=
                (Money::from_variant(l["mrp_in"]) * Money::whole(in.qty + in.fqty)).round2();
    }
    std::vector<QStringList> printed;
    Money values;
    QMap<QString, Money> labelled;
    for (const QString& line : text.split('\n')) {
        // labelled keeps the last figure met for a label, so reading on would replace the
        // purchase's own figures.
        if (line.contains("Note No :"))
            break;  // the returns' own round-off and additions follow
        const std::vector<QString> n = trailing_numbers(line);
        // A purchase line starts with a number and ends with seven or more; the last six are the
        // ones compared. This keeps out total lines, which start with their label.
        if (n.size() >= 7 && QRegularExpression(R"(^\s*[0-9]+\s)").match(line).hasMatch()) {
            QStringList row;
            for (size_t i = n.size() - 6; i < n.size(); ++i) row << n[i];
            printed.push_back(row);
            values += Money::from_text(row.back());
        }
        for (const char* label : {"Lines Total :", "Round Off :", "Additions :", "Deductions :", "PURCHASE TOTAL :"})
            if (line.contains(label) && !n.empty())
                labelled[label] = Money::from_text(n.back());
    }
    EXPECT_EQ(printed, expected) << text.toStdString();
    EXPECT_EQ(labelled.value("Lines Total :").fmt2(), values.fmt2());
    // A label that wasn't printed reads as zero, so a purchase without deductions still foots. The
    // round-off carries its own sign and is added: 1000.00 + 0.40 + 20.00 - 10.40 = 1010.00.
    EXPECT_EQ((labelled.value("Lines Total :") + labelled.value("Round Off :") + labelled.value("Additions :") -
               labelled.value("Deductions :"))
                  .fmt2(),
              labelled.value("PURCHASE TOTAL :").fmt2())
        << text.toStdString();
    // A class without lines in this purchase has a zero total and isn't looked for.
    for (const Money& total : mrp)
        if (!total.is_zero()) {
            EXPECT_TRUE(text.contains(total.fmt2())) << total.fmt2().toStdString() << "\n" << text.toStdString();
        }
}

}  // namespace
}  // namespace tarvo::stock_reports
