// The sales reports that print a line per group are read grouped: the data
// file sums each group's lines and the layout adds up the sums. Whatever
// the values, every figure is the one the same template prints when every
// line is read and added up in the program.
#include "report/layout.h"
#include "report/query.h"
#include "stock_fixture.h"

#include <gtest/gtest.h>

namespace tarvo::stock_reports {
namespace {

using namespace tarvo::report;

class GroupedReports : public test::StockYearTest {
protected:
    GroupedReports()
    {
        // A second product "P" of another maker and a sale a shop has at
        // the year end: a bill of 1,00,000, prices of four places less a
        // discount of seven and a half per cent, lines on several days.
        db().run_sql("insert into medicines (mcode, mname, packing, man) values (3, 'P', 10, 2)");
        db().run_sql(
            "insert into inventory (code, op, vdate, mcode, supcode, batch, exp_dt, p_sqty, p_fqty, packing, "
            "p_rate, p_tax, tax_rate, tax_type, mrp_in, rate, un_act, stk_status, modify) "
            "values (5, 3, '2026-03-01', 3, 301, 'C1', '2027-03-01', 100, 0, 10, 80, 5, 5, 1, 100000, "
            "100000, 0, 1, 0)");
        // Exempt lines with their amounts as a bill saves them (the gross,
        // the discount to four places, the amount to the paisa).
        const char* sale =
            "insert into bills (code, op, cash_no, credit_no, counter_no, debit_no, inv_date, mcode, batch, "
            "invt_ref, sqty, rate, disc, sale0_amt, disc_0, row_amt, modify) "
            "values (?, ?, ?, ?, ?, 0, ?, 3, 'C1', 5, ?, ?, ?, ?, ?, ?, 0)";
        struct Line {
            int code, op, cash, credit, counter;
            QDate day;
            int units;
            const char* rate;
            const char* disc;
            const char* gross;
            const char* off;
            const char* amount;
        };
        const Line lines[] = {
            {11, 2, 7, 0, 0, QDate(2026, 3, 2), 1, "100000", "0", "100000", "0", "100000"},
            {12, 2, 7, 0, 0, QDate(2026, 3, 2), 3, "33.3333", "7.5", "99.9999", "7.5", "92.5"},
            {13, 2, 8, 0, 0, QDate(2026, 3, 5), 7, "12.3457", "2.5", "86.4199", "2.1605", "84.26"},
            {14, 3, 0, 4, 0, QDate(2026, 3, 5), 2, "0.0833", "0", "0.1666", "0", "0.17"},
            {15, 1, 0, 0, 9, QDate(2026, 3, 31), 11, "1.9999", "12.5", "21.9989", "2.7499", "19.25"},
        };
        for (const Line& l : lines)
            db().run_sql(sale, {l.code, l.op, l.cash, l.credit, l.counter, l.day, l.units, l.rate, l.disc, l.gross,
                                l.off, l.amount});
    }

    struct Laid {
        Document doc;
        size_t rows = 0;  // rows the statement returned
    };

    // The template laid out over the year's sale lines, read grouped or line by line.
    Laid lay(const QString& relative, bool grouped, const QString& more_selection = QString())
    {
        const Template t = load_template(tarvo::test::source_dir() + "/reports/" + relative);
        std::map<QString, NodePtr> formulas = t.formulas;
        formulas["hd1"] = parse_formula("'Sales'");
        formulas["co_name"] = parse_formula("''");
        const NodePtr selection = parse_formula(
            "({bills.cash_no}>0 or {bills.credit_no}>0 or {bills.counter_no}>0) and {bills.inv_date} >= "
            "Date(2026,03,01) and {bills.inv_date} < Date(2026,04,01)" +
            more_selection);
        const BuiltQuery q = build_query(t, read_catalog(db(), t), formulas, selection, nullptr, grouped);
        EXPECT_EQ(q.rollup.active(), grouped) << relative.toStdString();
        LayoutInput in;
        in.tmpl = &t;
        in.data = fetch(db(), q);
        const size_t rows = in.data.rows.size();
        in.formulas = formulas;
        return {lay_out(std::move(in)), rows};
    }
};

TEST_F(GroupedReports, EveryFigureIsTheSumOfTheLines)
{
    const char* templates[] = {
        "sal_rpts/prod_sal_sum.rpt",    "sal_rpts/prod_sal_sum_s.rpt", "sal_rpts/sal_day_sum.rpt",
        "sal_rpts/sal_bil_sum.rpt",     "sal_rpts/PROFIT_daywise.rpt", "sal_rpts/PROFIT_monwise.rpt",
        "sal_rpts/PROFIT_BILLWISE.rpt", "sal_rpts/prod_sal_cat.rpt",   "sal_rpts/sal_man_sum.rpt",
    };
    for (const char* name : templates) {
        const Laid grouped = lay(name, true);
        const Laid lines = lay(name, false);
        EXPECT_EQ(grouped.doc.plain_text(), lines.doc.plain_text()) << name;
        EXPECT_EQ(grouped.doc.records, lines.doc.records) << name;
        EXPECT_EQ(lines.doc.records, 8) << name;
        EXPECT_LT(grouped.rows, lines.rows) << name << ": the data file did not group";
    }
}

// The day-wise summary prints the month's saved lines, read from the kept
// sums or from the lines: a draft on a day of the month (a line being
// entered, a saved line's copy under modification) and a sale the day
// before the month change nothing.
TEST_F(GroupedReports, TheDayWiseSummaryLeavesOutDraftsAndOtherDays)
{
    const QString before = lay("sal_rpts/sal_day_sum.rpt", false).doc.plain_text();
    const char* line =
        "insert into bills (code, op, cash_no, credit_no, counter_no, debit_no, inv_date, mcode, batch, "
        "invt_ref, sqty, rate, disc, modify) values (?, 2, ?, 0, 0, 0, ?, 3, 'C1', 5, ?, ?, 0, ?)";
    db().run_sql(line, {21, 0, QDate(2026, 3, 2), 4, "1000", 5});
    db().run_sql(line, {22, 0, QDate(2026, 3, 5), 9, "99.99", 7});
    db().run_sql(line, {23, 21, QDate(2026, 2, 28), 1, "100000", 0});
    for (bool grouped : {true, false})
        EXPECT_EQ(lay("sal_rpts/sal_day_sum.rpt", grouped).doc.plain_text(), before) << grouped;
    EXPECT_TRUE(before.contains("02/03/26")) << before.toStdString();
}

// The reports of a line per bill read each bill's kept sums where all they
// select, group by and print outside a total is what a bill's row keeps, and
// the lines otherwise: a kept sum planted off shows which was read.
TEST_F(GroupedReports, ABillReportReadsTheKeptSumsWhereTheSelectionAllows)
{
    db().run_sql("update bill_sums set sale = sale + 1000, cost = cost + 1000 where cash_no = 7");
    struct Case {
        const char* tmpl;
        const char* more_selection;
        bool kept;
    };
    const Case cases[] = {
        {"sal_rpts/PROFIT_BILLWISE.rpt", "", true},
        {"sal_rpts/sal_bil_sum.rpt", "", true},
        {"sal_rpts/PROFIT_daywise.rpt", "", true},
        {"sal_rpts/sal_bil_sum.rpt", " and {bills.cash_no} = 7", true},
        {"sal_rpts/PROFIT_BILLWISE.rpt", " and {bills.mcode} = 3", false},
        {"sal_rpts/sal_bil_sum.rpt", " and {medicines.man} = 2", false},
        {"sal_rpts/sal_bil_sum.rpt", " and {bills.doc_code} = 0", false},
        {"sal_rpts/prod_sal_sum.rpt", "", false},  // a line per product
    };
    for (const Case& c : cases) {
        const Laid grouped = lay(c.tmpl, true, c.more_selection);
        const Laid lines = lay(c.tmpl, false, c.more_selection);
        EXPECT_EQ(grouped.doc.plain_text() != lines.doc.plain_text(), c.kept) << c.tmpl << c.more_selection;
        EXPECT_EQ(grouped.doc.records, lines.doc.records) << c.tmpl << c.more_selection;
    }
}

// A report of a line per bill reads the kept rows in the order of their
// index (day, kind, number), as the layout takes them: the data file hands
// a year's bills over without sorting them first.
TEST_F(GroupedReports, TheKeptRowsOfABillReportComeInTheirIndexsOrder)
{
    // The statement's plan, its marks bound to the values' texts.
    db().run_sql(
        "create function pg_temp.plan_of(q text, p text[]) returns text language plpgsql as $f$ "
        "declare plan text; begin execute 'explain (format json) ' || q into plan "
        "using p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]; return plan; end $f$");
    struct Case {
        const char* tmpl;
        const char* selection;
    };
    const Case cases[] = {
        {"sal_rpts/PROFIT_BILLWISE.rpt",
         "({bills.cash_no}>0 or {bills.credit_no}>0 or {bills.counter_no}>0) and {bills.inv_date} >= "
         "Date(2025,04,01) and {bills.inv_date} < Date(2026,04,01)"},
        {"sal_rpts/sal_bil_sum.rpt",
         "{bills.cash_no}>0 and {bills.inv_date} >= Date(2025,04,01) and {bills.inv_date} < "
         "Date(2026,04,01)"},
        {"sal_rpts/sal_bil_sum.rpt", "{bills.counter_no}>0 and {bills.inv_date} = Date(2026,03,31)"},
    };
    for (const Case& c : cases) {
        const Template t = load_template(tarvo::test::source_dir() + "/reports/" + c.tmpl);
        std::map<QString, NodePtr> formulas = t.formulas;
        formulas["hd1"] = parse_formula("'Sales'");
        formulas["co_name"] = parse_formula("''");
        const BuiltQuery q =
            build_query(t, read_catalog(db(), t), formulas, parse_formula(c.selection), nullptr, true);
        ASSERT_TRUE(q.sql.contains("bill_sums")) << c.tmpl;
        ASSERT_LE(q.params.size(), 8) << c.tmpl;
        EXPECT_TRUE(q.in_index_order) << c.tmpl;
        QString numbered;
        int mark = 0;
        for (const QChar ch : q.sql) numbered += ch == '?' ? "$" + QString::number(++mark) : QString(ch);
        QStringList values;
        for (const QVariant& v : q.params) values << v.toString();
        db().begin();
        // Planned as the reading plans rows in an index's order: only the
        // lack of an index in the order makes the plan sort.
        db().run_sql("set local enable_sort = off");
        db().run_sql("set local enable_incremental_sort = off");
        const QString plan = db().scalar("select pg_temp.plan_of(?, string_to_array(?, chr(1)))",
                                         {numbered, values.join(QChar(1))})
                                 .toString();
        db().rollback();
        EXPECT_FALSE(plan.contains("Sort\"")) << c.tmpl << ": " << plan.toStdString();
        EXPECT_TRUE(plan.contains("bill_sums_order")) << c.tmpl << ": " << plan.toStdString();
    }
    // Not in the index's order alone, or not over a span of days: the server
    // is left to sort, rather than walk the whole index for a few rows.
    const Template bills = load_template(tarvo::test::source_dir() + "/reports/sal_rpts/sal_bil_sum.rpt");
    Template sorted_after = bills;
    sorted_after.sort = {SortKey{parse_formula("{bills.cash_no}"), true}};
    const struct {
        const Template& t;
        const char* selection;
    } others[] = {
        {sorted_after, "{bills.cash_no}>0 and {bills.inv_date} >= Date(2025,04,01) and {bills.inv_date} < "
                       "Date(2026,04,01)"},
        {bills, "{bills.cash_no} = 7"},
        {bills, "{bills.cash_no}>0 and {bills.inv_date} >= Date(2025,04,01)"},
    };
    for (const auto& c : others) {
        std::map<QString, NodePtr> formulas = c.t.formulas;
        formulas["hd1"] = parse_formula("'Sales'");
        formulas["co_name"] = parse_formula("''");
        const BuiltQuery q =
            build_query(c.t, read_catalog(db(), c.t), formulas, parse_formula(c.selection), nullptr, true);
        ASSERT_TRUE(q.sql.contains("bill_sums")) << c.selection;
        EXPECT_FALSE(q.in_index_order) << c.selection;
    }
}

// A sum printed in several bands (a bill's line and the grand total, the
// profit beside the sale and the cost) is formed once by the data file.
TEST_F(GroupedReports, EachSumIsFormedOnce)
{
    struct Case {
        const char* tmpl;
        int sums;  // units and value; the profits' cost besides
    };
    const Case cases[] = {
        {"sal_rpts/PROFIT_BILLWISE.rpt", 3},
        {"sal_rpts/PROFIT_daywise.rpt", 3},
        {"sal_rpts/sal_bil_sum.rpt", 2},
        {"sal_rpts/prod_sal_sum.rpt", 2},
    };
    for (const Case& c : cases) {
        const Template t = load_template(tarvo::test::source_dir() + "/reports/" + c.tmpl);
        std::map<QString, NodePtr> formulas = t.formulas;
        formulas["hd1"] = parse_formula("'Sales'");
        formulas["co_name"] = parse_formula("''");
        const BuiltQuery q = build_query(t, read_catalog(db(), t), formulas, nullptr, nullptr, true);
        ASSERT_TRUE(q.rollup.active()) << c.tmpl;
        int sums = 0;
        for (const QString& f : q.fields) sums += f.startsWith("sum(") ? 1 : 0;
        EXPECT_EQ(sums, c.sums) << c.tmpl << ": " << q.sql.toStdString();
    }
}

// The figures themselves: the two products named "P" each on a line of its
// own, the year's value the sum of the lines' values as the data file holds them.
TEST_F(GroupedReports, ProductWiseSalesOfTwoProductsOfOneName)
{
    const QStringList text = lay("sal_rpts/prod_sal_sum.rpt", true).doc.plain_text().split('\n');
    const QString total =
        db().scalar(
                "select to_char(sum(row_amt - round(vat4_amt + vat12_amt, 2)), 'FM9999999990.00') from bills "
                "where cash_no > 0 or credit_no > 0 or counter_no > 0")
            .toString();
    // 98.50 of the first P; of the second the lines' amounts (exempt: no
    // VAT to take off) 100000 + 92.50 + 84.26 + 0.17 + 19.25 = 100196.18 in
    // 24 units.
    EXPECT_EQ(total, "100294.68");
    EXPECT_EQ(text.count("P"), 2) << text.join('\n').toStdString();
    EXPECT_TRUE(text.contains(total)) << text.join('\n').toStdString();
    EXPECT_TRUE(text.contains("98.50")) << text.join('\n').toStdString();
    EXPECT_TRUE(text.contains("100196.18")) << text.join('\n').toStdString();
    EXPECT_TRUE(text.contains("24")) << text.join('\n').toStdString();
}

}  // namespace
}  // namespace tarvo::stock_reports
