// The stock reports against the stock year of the fixture: what each SHOW
// prints, the work tables of the statements as on a date, and two
// workstations running them at once.
#include "report/document.h"
#include "stock_fixture.h"
#include "core/dates.h"
#include "core/stock_figures.h"
#include "core/work_tables.h"
#include "stock_reports/sales_lists.h"
#include "stock_reports/stock_runs.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <map>

namespace tarvo::stock_reports {
namespace {

using test::StockYearTest;

class StockStatements : public StockYearTest {
protected:
    // The work table's rows as (product, units, price) on a connection.
    static std::vector<std::tuple<int, int, QString>> rows_of(Db& db, const QString& table,
                                                              const QVariantList& params = {})
    {
        std::vector<std::tuple<int, int, QString>> out;
        for (Recordset rs = db.open_query("select mcode, sqty, l_cost_no_tax from " + table +
                                              " order by mcode, sqty",
                                          params);
             !rs.eof(); rs.move_next())
            out.emplace_back(int(rs.integer("mcode")), int(rs.integer("sqty")),
                             QString::number(rs.value("l_cost_no_tax").toDouble(), 'f', 2));
        return out;
    }

    ReportResult show(const StockPlan& plan)
    {
        const ReportResult r = show_stock_report(state, plan);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return r;
    }

    // The document's texts, blanks run together as the page shows them.
    static QStringList lines(const ReportResult& r)
    {
        QStringList out;
        if (r.document)
            for (const QString& l : r.document->plain_text().split('\n')) out << l.simplified();
        return out;
    }
    // The document's text for a failure's message; a report that made none
    // says why instead.
    static std::string text_of(const ReportResult& r)
    {
        return r.document ? text_of(r) : "no document: " + r.error.toStdString();
    }
    static bool has_line(const ReportResult& r, const QString& text)
    {
        return lines(r).contains(text.simplified());
    }

    // The printed lines: the texts that stand at one height of a page, left
    // to right, blanks run together.
    static QStringList printed_rows(const ReportResult& r)
    {
        QStringList out;
        if (!r.document)
            return out;
        for (int i = 0; i < r.document->page_count(); ++i) {
            std::map<long, std::vector<report::DrawOp>> at;  // by the top, in hundredths of a millimetre
            for (const report::DrawOp& op : r.document->page(i).ops)
                if (op.kind == report::DrawOp::Kind::text)
                    at[std::lround(op.rect.top() * 100)].push_back(op);
            for (auto& [top, ops] : at) {
                std::sort(ops.begin(), ops.end(),
                          [](const report::DrawOp& a, const report::DrawOp& b) { return a.rect.left() < b.rect.left(); });
                QStringList texts;
                for (const report::DrawOp& op : ops) texts << op.text;
                out << texts.join(' ').simplified();
            }
        }
        return out;
    }

    // The batches with units as on a day (dd/mm/yy) as the stock as on a
    // day reads them, the lines after the day read `way`.
    std::vector<std::tuple<int, int, QString>> rows_read(LaterUnits way, const QString& day)
    {
        return rows_of(db(), "(" + stock_as_on_rows(way) + ") s where s.sqty > 0",
                       stock_as_on_params(parse_short_date(day)));
    }

    StockPlan as_on(const QString& day, ValueBasis basis = ValueBasis::landed_cost)
    {
        StockCriteria c;
        c.as_on_text = day;
        c.basis = basis;
        return plan_stock_as_on(c);
    }
};

using Rows = std::vector<std::tuple<int, int, QString>>;

// The units of each batch at the end of the day: taken in on or before it,
// less what was sold or returned up to it, whatever came after.
TEST_F(StockStatements, StockAsOnADay)
{
    struct Case {
        QString day;
        Rows rows;
        QString value;
    };
    const Case cases[] = {
        {"28/02/26", {{2, 10, "5.00"}}, "50.00"},
        {"01/03/26", {{1, 20, "8.00"}, {2, 10, "5.00"}}, "210.00"},
        {"03/03/26", {{1, 15, "8.00"}, {2, 10, "5.00"}}, "170.00"},
        {"31/03/26", {{1, 8, "8.00"}, {2, 10, "5.00"}}, "114.00"},
    };
    for (const Case& k : cases) {
        const ReportResult r = show(as_on(k.day));
        EXPECT_EQ(rows_of(db(), "stk_rpt"), k.rows) << k.day.toStdString();
        EXPECT_TRUE(lines(r).contains(k.value)) << k.day.toStdString() << "\n"
                                                << text_of(r);
        // The lines after the day read by day or by batch alike.
        for (const LaterUnits way : {LaterUnits::by_day, LaterUnits::by_batch})
            EXPECT_EQ(rows_read(way, k.day), k.rows) << k.day.toStdString() << " way " << int(way);
    }
    const ReportResult r = show(as_on("03/03/26"));
    EXPECT_TRUE(has_line(r,
        "Alphabetical Shelf Stock  As On 03/03/26. Stock Value Based On Landed Cost ( Tax Not Included ). "))
        << text_of(r);
    ASSERT_EQ(previews_.requests().size(), 5u);
    EXPECT_FALSE(previews_.requests().back().options.has_group_tree);
    EXPECT_EQ(previews_.requests().back().page_mm, QSizeF(215.6, 304.8));
    EXPECT_TRUE(state.rpt_window_options.has_refresh);

    // The data file keeps no table of the report's: it was the connection's own.
    Db other = file.open_another();
    EXPECT_TRUE(other.scalar("select to_regclass('stk_rpt')").isNull());
}

// A cash bill held open for modification sells nothing before its SAVE:
// its draft copy one unit more and a line of 4 added (as the screen leaves
// them, dated with the saved bill) have taken their units from the batch,
// yet every statement as on a day counts the bill as saved, the day before
// the drafts' own too (their units given back once).
TEST_F(StockStatements, ABillHeldOpenCountsAsSaved)
{
    db().run_sql("update bills set modify = 5, instance = 1 where cash_no = 1");
    db().run_sql(
        "insert into bills (code, op, cash_no, credit_no, counter_no, debit_no, inv_date, mcode, batch, invt_ref, "
        "sqty, rate, disc, modify, instance, saved_bill, saved_units) values "
        "(5, 2, 0, 0, 0, 0, '2026-03-02', 1, 'B1', 1, 6, 10, 0, 5, 1, 1, 5), "
        "(6, 2, 0, 0, 0, 0, '2026-03-02', 1, 'B1', 1, 4, 10, 0, 5, 1, 1, 0)");
    ASSERT_EQ(db().scalar("select a_sqty from inventory where code = 1").toInt(), 3);
    struct Case {
        QString day;
        Rows rows;
        QString value;
    };
    const Case cases[] = {
        {"01/03/26", {{1, 20, "8.00"}, {2, 10, "5.00"}}, "210.00"},
        {"02/03/26", {{1, 15, "8.00"}, {2, 10, "5.00"}}, "170.00"},
        {"31/03/26", {{1, 8, "8.00"}, {2, 10, "5.00"}}, "114.00"},
    };
    for (const Case& k : cases) {
        const ReportResult r = show(as_on(k.day));
        EXPECT_EQ(rows_of(db(), "stk_rpt"), k.rows) << k.day.toStdString();
        EXPECT_TRUE(lines(r).contains(k.value)) << k.day.toStdString() << "\n"
                                                << text_of(r);
        for (const LaterUnits way : {LaterUnits::by_day, LaterUnits::by_batch})
            EXPECT_EQ(rows_read(way, k.day), k.rows) << k.day.toStdString() << " way " << int(way);
        BankCriteria bank;
        bank.as_on_text = k.day;
        bank.percent_text = "10";
        show(plan_bank_statement(bank));
        EXPECT_EQ(db().scalar("select sum(sqty) from bnk_stk_rpt").toInt(),
                  std::get<1>(k.rows[0]) + std::get<1>(k.rows[1]))
            << k.day.toStdString();
    }
}

// Every line a shop has is given back alike whether the lines after the
// day are read by day or by batch, the batches sold out or short as much
// as the others: batch B3 of P taken in on 04/03 and sold from on 05/03;
// returns on cash bills on 03/03 and 04/03; and a bill being made with
// lines undated, dated 01/03 and dated 10/03, sold at none of them.
TEST_F(StockStatements, TheLinesAfterTheDayAreGivenBackAlikeByDayOrByBatch)
{
    db().run_sql(
        "insert into inventory (code, op, vdate, mcode, supcode, batch, exp_dt, p_sqty, p_fqty, packing, "
        "p_rate, p_tax, tax_rate, tax_type, mrp_in, rate, un_act, stk_status, modify) "
        "values (3, 3, '2026-03-04', 1, 301, 'B3', '2026-09-01', 1, 0, 10, 80, 5, 5, 1, 100, 10, 0, 1, 0)");
    db().run_sql(
        "insert into bills (code, op, cash_no, credit_no, counter_no, debit_no, inv_date, mcode, batch, invt_ref, "
        "sqty, rate, disc, modify) values "
        "(5, 2, 2, 0, 0, 0, '2026-03-05', 1, 'B3', 3, 4, 10, 0, 0), "
        "(6, 2, 3, 0, 0, 0, '2026-03-03', 1, 'B1', 1, -1, 10, 0, 0), "
        "(7, 2, 4, 0, 0, 0, '2026-03-04', 1, 'B1', 1, -2, 10, 0, 0), "
        "(8, 2, 0, 0, 0, 0, null, 1, 'B1', 1, 1, 10, 0, 0), "
        "(9, 2, 0, 0, 0, 0, '2026-03-01', 1, 'B1', 1, 2, 10, 0, 0), "
        "(10, 2, 0, 0, 0, 0, '2026-03-10', 1, 'B1', 1, 3, 10, 0, 0)");
    ASSERT_EQ(db().scalar("select string_agg(a_sqty::text, ' ' order by code) from inventory").toString(),
              "5 10 6");
    struct Case {
        QString day;
        Rows rows;  // every batch taken in before the day's end, sold out or not
        QString closing;
    };
    const Case cases[] = {
        {"28/02/26", {{2, 10, "5.00"}}, "50.00"},
        {"01/03/26", {{1, 20, "8.00"}, {2, 10, "5.00"}}, "210.00"},
        {"02/03/26", {{1, 15, "8.00"}, {2, 10, "5.00"}}, "170.00"},
        {"03/03/26", {{1, 16, "8.00"}, {2, 10, "5.00"}}, "178.00"},
        {"04/03/26", {{1, 10, "8.00"}, {1, 18, "8.00"}, {2, 10, "5.00"}}, "274.00"},
        {"05/03/26", {{1, 6, "8.00"}, {1, 15, "8.00"}, {2, 10, "5.00"}}, "218.00"},
        {"31/03/26", {{1, 6, "8.00"}, {1, 11, "8.00"}, {2, 10, "5.00"}}, "186.00"},
    };
    for (const Case& k : cases) {
        const QDate day = parse_short_date(k.day);
        for (const LaterUnits way : {LaterUnits::by_day, LaterUnits::by_batch})
            EXPECT_EQ(rows_of(db(), "(" + stock_as_on_rows(way) + ") s", stock_as_on_params(day)), k.rows)
                << k.day.toStdString() << " way " << int(way);
        EXPECT_EQ(closing_stock_value(db(), day).fmt2(), k.closing) << k.day.toStdString();
    }
}

// The year end as on a date ties out with what the current stock prints.
TEST_F(StockStatements, CurrentStockTiesOutWithTheYearEnd)
{
    StockCriteria c;
    c.basis = ValueBasis::landed_cost;
    const ReportResult now = show(plan_current_stock(c, false));
    const ReportResult year_end = show(as_on("31/03/26"));
    EXPECT_TRUE(lines(now).contains("114.00"));
    EXPECT_TRUE(lines(year_end).contains("114.00"));
    EXPECT_EQ(now.records, 2);
}

// A batch whose landed cost has more than two places: the statement as on
// a date keeps it whole and rounds only the value, so it prints what the
// current stock prints on the same day.
TEST_F(StockStatements, AsOnADayValuesEachBatchAtItsFullCost)
{
    db().run_sql(
        "insert into inventory (code, op, vdate, mcode, supcode, batch, exp_dt, p_sqty, p_fqty, packing, "
        "p_rate, p_tax, tax_rate, tax_type, mrp_in, rate, un_act, stk_status, modify) "
        "values (3, 3, '2026-03-10', 2, 301, 'B3', '2026-09-01', 7, 0, 10, 88.89, 5, 5, 1, 100, 10, 0, 1, 0)");
    const Money cost = Money::from_variant(db().scalar("select l_cost_no_tax from inventory where code = 3"));
    ASSERT_EQ(cost, Money::from_text("8.889"));
    StockCriteria c;
    c.basis = ValueBasis::landed_cost;
    const ReportResult now = show(plan_current_stock(c, false));
    const ReportResult year_end = show(as_on("31/03/26"));
    EXPECT_EQ(Money::from_variant(db().scalar("select l_cost_no_tax from stk_rpt where sqty = 70")), cost);
    // 8 x 8.00 + 10 x 5.00 + 70 x 8.889 (seven packs of ten)
    EXPECT_TRUE(lines(now).contains("736.23")) << text_of(now);
    EXPECT_TRUE(lines(year_end).contains("736.23")) << text_of(year_end);

    BankCriteria bank;
    bank.as_on_text = "31/03/26";
    bank.percent_text = "10";
    show(plan_bank_statement(bank));
    EXPECT_EQ(Money::from_variant(db().scalar("select l_cost_no_tax from bnk_stk_rpt where sqty = 70")),
              Money::from_text("9.7779"));
}

// Two makers' products of one name and packing are two products: each has
// its line, in the current stock and in the stock as on a day.
TEST_F(StockStatements, ProductsOfOneNameFromTwoMakersAreNotMerged)
{
    db().run_sql("insert into medicines (mcode, mname, packing, man) values (3, 'P', 10, 2)");
    db().run_sql(
        "insert into inventory (code, op, vdate, mcode, supcode, batch, exp_dt, p_sqty, p_fqty, packing, "
        "p_rate, p_tax, tax_rate, tax_type, mrp_in, rate, un_act, stk_status, modify) "
        "values (3, 3, '2026-03-01', 3, 301, 'B3', '2027-03-01', 3, 0, 10, 60, 5, 5, 1, 100, 10, 0, 1, 0)");
    StockCriteria c;
    c.depth = Depth::product_packing;
    StockCriteria on = c;
    on.as_on_text = "31/03/26";
    for (const ReportResult& r : {show(plan_current_stock(c, false)), show(plan_stock_as_on(on))}) {
        const QStringList l = lines(r);
        EXPECT_EQ(l.count("P"), 2) << l.join('|').toStdString();
        EXPECT_TRUE(l.contains("8"));
        EXPECT_TRUE(l.contains("30"));
    }
}

// A list by batch is read record by record; summed on the server by group
// it prints the same lines: a batch taken in twice one line of both, the
// names in their order whatever their case, the threshold on each batch.
TEST_F(StockStatements, AListByBatchPrintsAsWhenReadGrouped)
{
    db().run_sql("insert into medicines (mcode, mname, packing, man) values (3, 'o''neil''s syrup', 10, 2)");
    const QString row =
        "insert into inventory (code, op, vdate, mcode, supcode, batch, exp_dt, p_sqty, p_fqty, packing, "
        "p_rate, p_tax, tax_rate, tax_type, mrp_in, rate, un_act, stk_status, modify) "
        "values (?, 3, ?, ?, 301, ?, ?, ?, 0, 10, 60, 5, 5, 1, 100, 10, 0, 1, 0)";
    db().run_sql(row, {3, QDate(2026, 3, 5), 1, "B1", QDate(2026, 3, 1), 1});
    db().run_sql(row, {4, QDate(2026, 3, 5), 3, "b9", QDate(2027, 1, 1), 2});
    StockCriteria current;
    current.basis = ValueBasis::landed_cost;
    StockCriteria above = current;
    above.threshold = Threshold::quantity;
    above.threshold_text = "9";
    struct Case {
        const char* what;
        StockPlan plan;
    };
    std::vector<Case> cases = {{"current stock", plan_current_stock(current, false)},
                               {"current stock over 9 units", plan_current_stock(above, false)}};
    for (StockCriteria on : {current, above}) {
        on.as_on_text = "31/03/26";
        cases.push_back(
            {on.threshold == Threshold::none ? "as on" : "as on, over 9 units", plan_stock_as_on(on)});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.plan.run.by_record);
        const QStringList by_record = printed_rows(show(c.plan));
        c.plan.run.by_record = false;
        const QStringList grouped = printed_rows(show(c.plan));
        EXPECT_EQ(by_record, grouped);
        const QString joined = by_record.join('|');
        EXPECT_EQ(by_record.filter(QRegularExpression("^P 10 B1 ")).size(), 1) << joined.toStdString();
        EXPECT_LT(joined.indexOf("|o'neil's syrup"), joined.indexOf("|P "));
        EXPECT_LT(joined.indexOf("|P "), joined.indexOf("|Q "));
    }
}

TEST_F(StockStatements, CurrentStockCriteria)
{
    // Defaults: both batches, the draft layout on 8.5 x 12 in at 114.
    StockCriteria c;
    ReportResult r = show(plan_current_stock(c, false));
    EXPECT_TRUE(r.template_path.endsWith("stk_rpts/cstk_alp_PPB.rpt"));
    EXPECT_EQ(r.records, 2);
    EXPECT_EQ(previews_.requests().back().zoom, 114);
    EXPECT_TRUE(previews_.requests().back().options.has_print_setup);
    c.output = OutputChoice::screen;
    r = show(plan_current_stock(c, false));
    EXPECT_TRUE(r.template_path.endsWith("stk_rpts/cstk_alp_PPB_s.rpt"));
    EXPECT_EQ(previews_.requests().back().zoom, 100);

    // Quantity below 9: B1's 8 units, not B2's 10.
    c = StockCriteria();
    c.threshold = Threshold::quantity;
    c.comparison = "<";
    c.threshold_text = "  9 ";
    r = show(plan_current_stock(c, false));
    EXPECT_TRUE(lines(r).contains("B1"));
    EXPECT_FALSE(lines(r).contains("B2"));
    EXPECT_TRUE(has_line(r, "Report Criteria  :  Quantity  < 9."));

    // Landed cost in the accounted-only view: B1 alone, 64.00.
    c = StockCriteria();
    c.basis = ValueBasis::landed_cost;
    r = show(plan_current_stock(c, true));
    EXPECT_TRUE(lines(r).contains("B1"));
    EXPECT_FALSE(lines(r).contains("B2"));
    EXPECT_TRUE(lines(r).contains("64.00"));

    // Taken in from 10/02/26 to 28/02/26: B2 alone.
    c = StockCriteria();
    c.input_dates = true;
    c.from_text = "10/02/26";
    c.to_text = "28/02/26";
    r = show(plan_current_stock(c, false));
    EXPECT_TRUE(lines(r).contains("B2"));
    EXPECT_FALSE(lines(r).contains("B1"));
    EXPECT_TRUE(r.template_path.endsWith("stk_rpts/cstk_alp_PPB_pur.rpt"));
}

// A threshold keeps the rows of the innermost group whose sum meets it: P's
// one batch holds 8 units (landed 8.00, sale rate 10 a unit), Q's 10 units
// (landed 5.00, sale rate 6).
TEST_F(StockStatements, AThresholdKeepsTheGroupsWhoseSumMeetsIt)
{
    struct Case {
        Threshold kind;
        Depth depth;
        const char* cmp;
        const char* typed;
        ValueBasis basis;
        bool p, q;
    };
    const Case cases[] = {
        {Threshold::quantity, Depth::product_packing_batch, "<", "9", ValueBasis::none, true, false},
        {Threshold::quantity, Depth::product_packing, ">", "9", ValueBasis::none, false, true},
        {Threshold::quantity, Depth::product_packing_batch, "=", "8", ValueBasis::none, true, false},
        // Landed cost where no basis is chosen: 64.00 and 50.00.
        {Threshold::value, Depth::product_packing_batch, ">", "60", ValueBasis::none, true, false},
        {Threshold::value, Depth::product_packing, "=", "50", ValueBasis::landed_cost, false, true},
        // At the sale rate: 80.00 and 60.00.
        {Threshold::value, Depth::product_packing, "<", "61", ValueBasis::sale_rate, false, true},
        // What follows the number keeps nothing of its own.
        {Threshold::quantity, Depth::product_packing_batch, ">", "9) or (1=1", ValueBasis::none, false, true},
    };
    for (const Case& k : cases) {
        StockCriteria c;
        c.threshold = k.kind;
        c.depth = k.depth;
        c.comparison = k.cmp;
        c.threshold_text = k.typed;
        c.basis = k.basis;
        const ReportResult r = show(plan_current_stock(c, false));
        const std::string what = std::string(k.cmp) + " " + k.typed;
        EXPECT_EQ(lines(r).contains("P"), k.p) << what << "\n" << text_of(r);
        EXPECT_EQ(lines(r).contains("Q"), k.q) << what << "\n" << text_of(r);
    }
}

TEST_F(StockStatements, ExpiredStock)
{
    ExpiredCriteria c;
    c.month_text = "03/26";
    ReportResult r = show(plan_expired_stock(c));
    EXPECT_TRUE(lines(r).contains("B1"));
    EXPECT_FALSE(lines(r).contains("B2"));
    EXPECT_TRUE(lines(r).contains("64.00"));
    EXPECT_TRUE(has_line(r, "Alphabetical Stock Expired On / Before  03/26. Stock Value Based On Landed "
                                  "Cost ( Tax Not Included ). "));
    EXPECT_TRUE(previews_.requests().back().options.has_group_tree);
    c.month_text = "02/26";
    r = show(plan_expired_stock(c));
    EXPECT_EQ(r.records, 0);
}

TEST_F(StockStatements, BankStatement)
{
    BankCriteria c;
    c.as_on_text = "03/03/26";
    c.percent_text = "12.5";
    const ReportResult r = show(plan_bank_statement(c));
    EXPECT_EQ(rows_of(db(), "bnk_stk_rpt"), (Rows{{1, 15, "9.00"}, {2, 10, "5.63"}}));
    EXPECT_TRUE(has_line(r, "Stock Statement For Bank As On  03/03/26 Grouped By Manufacturer."));
    EXPECT_TRUE(lines(r).contains("ALPHA LABS"));
    c.percent_text = "1\n";
    show(plan_bank_statement(c));
    EXPECT_EQ(rows_of(db(), "bnk_stk_rpt"), (Rows{{1, 15, "8.08"}, {2, 10, "5.05"}}));
}

// Two workstations fill their statements for different days, one statement
// in between the other's: each prints its own rows, and neither waits.
TEST_F(StockStatements, TwoWorkstationsAtOnce)
{
    SharedState b;
    b.msg = &msg;
    b.app_path = state.app_path;
    ConnParams quick = file.params();
    quick.lock_timeout_ms = 200;
    b.conn = Db::open(quick);

    const StockPlan a_plan = as_on("03/03/26");
    const StockPlan b_plan = as_on("31/03/26");
    state.conn.begin();  // A has made its table and holds it open
    recreate_work_table(state.conn, "stk_rpt");
    ASSERT_EQ(fill_stock_as_on(b.conn, b_plan.as_on), FillResult::filled);
    state.conn.rollback();
    ASSERT_EQ(fill_stock_as_on(state.conn, a_plan.as_on), FillResult::filled);
    ASSERT_EQ(fill_stock_as_on(b.conn, b_plan.as_on), FillResult::filled);

    const ReportResult a_printed = show_stock_report(state, [&] {
        StockPlan p = a_plan;
        p.work_table = WorkTable::none;  // filled above
        return p;
    }());
    const ReportResult b_printed = show_stock_report(b, [&] {
        StockPlan p = b_plan;
        p.work_table = WorkTable::none;
        return p;
    }());
    ASSERT_TRUE(a_printed.ok && b_printed.ok);
    EXPECT_TRUE(a_printed.document->plain_text().split('\n').contains("25"));
    EXPECT_TRUE(b_printed.document->plain_text().split('\n').contains("18"));

    BankCriteria bank;
    bank.percent_text = "1";
    bank.as_on_text = "03/03/26";
    const StockPlan a_bank = plan_bank_statement(bank);
    bank.as_on_text = "31/03/26";
    const StockPlan b_bank = plan_bank_statement(bank);
    ASSERT_EQ(fill_bank_statement(state.conn, a_bank.as_on, 1), FillResult::filled);
    ASSERT_EQ(fill_bank_statement(b.conn, b_bank.as_on, 1), FillResult::filled);
    EXPECT_EQ(rows_of(state.conn, "bnk_stk_rpt"), (Rows{{1, 15, "8.08"}, {2, 10, "5.05"}}));
    EXPECT_EQ(rows_of(b.conn, "bnk_stk_rpt"), (Rows{{1, 8, "8.08"}, {2, 10, "5.05"}}));
}

// A statement that cannot be filled prints nothing and leaves no table of
// half the stock: the create and the fill are one transaction.
TEST_F(StockStatements, AFailedFillPrintsNothing)
{
    ASSERT_EQ(fill_stock_as_on(db(), QDate(2026, 3, 3)), FillResult::filled);
    db().run_sql("alter table bills rename to bills_away");
    msg.expect("NETWORK BUSY. PLEASE TRY AGAIN LATER.");
    ReportResult r = show_stock_report(state, as_on("31/03/26"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(msg.shown().back().title, "TARVO : INFORMATION");
    EXPECT_EQ(msg.shown().back().style, mb_critical);
    // The earlier table is as it was: nothing of the failed fill.
    EXPECT_EQ(rows_of(db(), "stk_rpt"), (Rows{{1, 15, "8.00"}, {2, 10, "5.00"}}));

    BankCriteria bank;
    bank.as_on_text = "31/03/26";
    bank.percent_text = "1";
    msg.expect("NETWORK BUSY. TRY AGAIN.");
    r = show_stock_report(state, plan_bank_statement(bank));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(previews_.requests().empty());
    tarvo::test::expect_boxes_done(msg);
}

// A data file of an older version that still has a table of the work
// table's name keeps it: the statement shadows it for its own connection.
TEST_F(StockStatements, AnOlderDataFilesTableIsShadowedNotDropped)
{
    db().run_sql("create table stk_rpt (code integer, mcode integer, sqty integer)");
    db().run_sql("insert into stk_rpt values (0, 99, 99)");
    show(as_on("03/03/26"));
    EXPECT_EQ(rows_of(db(), "stk_rpt"), (Rows{{1, 15, "8.00"}, {2, 10, "5.00"}}));
    Db other = file.open_another();
    EXPECT_EQ(other.scalar("select count(*) from public.stk_rpt").toInt(), 1);
}

// The preview's refresh button lays the same report out again from the
// work table as it is now.
TEST_F(StockStatements, RefreshRunsTheSameReportAgain)
{
    show(as_on("03/03/26"));
    ASSERT_EQ(previews_.requests().size(), 1u);
    const PreviewRequest& req = previews_.requests().back();
    ASSERT_TRUE(req.refresh);
    // Another batch of Q taken in before the day: 10 more units at 5.00.
    db().run_sql(
        "insert into inventory (code, op, vdate, mcode, supcode, batch, exp_dt, p_sqty, p_fqty, packing, "
        "p_rate, p_tax, tax_rate, tax_type, mrp_in, rate, un_act, stk_status, modify) "
        "values (5, 3, '2026-03-01', 2, 301, 'B4', '2026-04-01', 1, 0, 10, 50, 5, 5, 1, 60, 6, 1, 1, 0)");
    const auto again = req.refresh();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->plain_text().split('\n').contains("220.00"));  // 15 x 8 + 20 x 5
}

// Each preview keeps to its own SHOW: refreshing the preview of an earlier
// day after a later SHOW still shows the earlier day's stock, not the rows
// the later SHOW put in the work table; the same for the bank's statement.
TEST_F(StockStatements, RefreshOfAnOlderPreviewShowsItsOwnDay)
{
    BankCriteria bank;
    bank.as_on_text = "03/03/26";
    bank.percent_text = "10";
    struct Case {
        const char* what;
        StockPlan earlier, later;
    };
    BankCriteria bank_later = bank;
    bank_later.as_on_text = "30/09/25";
    const Case cases[] = {
        {"stock as on", as_on("03/03/26"), as_on("30/09/25")},
        {"bank statement", plan_bank_statement(bank), plan_bank_statement(bank_later)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReportResult first = show(c.earlier);
        ASSERT_GT(first.records, 0);
        ASSERT_TRUE(first.document);
        const PreviewRequest earlier = previews_.requests().back();
        EXPECT_EQ(show(c.later).records, 0);  // nothing in stock on 30/09/25
        ASSERT_TRUE(earlier.refresh);
        const auto again = earlier.refresh();
        ASSERT_TRUE(again);
        EXPECT_EQ(again->records, first.records);
        EXPECT_EQ(again->plain_text(), first.document->plain_text());
    }
}

// The opening stock of a range of days: the To day whole, nothing of the
// day after it; the short-supplied stock at its purchase rate.
TEST_F(StockStatements, OpeningAndShortSuppliedStock)
{
    const char* row =
        "insert into inventory (code, op, vdate, mcode, supcode, batch, exp_dt, p_sqty, p_fqty, packing, "
        "p_rate, stk_status, modify) values (?, ?, ?, 2, 301, ?, '2026-06-01', ?, 0, 10, ?, ?, 0)";
    db().run_sql(row, {3, 1, QDate(2026, 3, 5), "OP5", 4, "5", 1});
    db().run_sql(row, {4, 1, QDate(2026, 3, 6), "OP6", 7, "5", 1});
    db().run_sql(row, {5, 3, QDate(2026, 3, 1), "SS1", 3, "40", 6});

    OpeningStockCriteria o;
    o.from_text = "01/03/26";
    o.to_text = "05/03/26";
    o.output = OutputChoice::draft_print;
    ReportResult r = show(plan_opening_stock(o));
    EXPECT_TRUE(lines(r).contains("OP5"));
    EXPECT_FALSE(lines(r).contains("OP6"));
    EXPECT_FALSE(lines(r).contains("B1"));  // a purchase, not opening stock
    EXPECT_TRUE(printers_.jobs().empty());
    ASSERT_EQ(previews_.requests().size(), 1u);
    EXPECT_FALSE(previews_.requests().back().options.has_refresh);
    EXPECT_TRUE(state.rpt_window_options.has_refresh);

    r = show(plan_short_supply({}));
    EXPECT_TRUE(lines(r).contains("SS1"));
    EXPECT_FALSE(lines(r).contains("B1"));
    EXPECT_TRUE(lines(r).contains("120.00"));  // 3 packs at 40.00
    EXPECT_TRUE(lines(r).contains("ALPHA PHARMA"));
}

// The batches in stock of products without a sale since the day; two
// workstations asking for different days at once each get their own list.
TEST_F(StockStatements, ProductsNotSold)
{
    NotSoldCriteria c;
    c.since_text = "01/03/26";
    ReportResult r = show(plan_products_not_sold(c));
    EXPECT_TRUE(lines(r).contains("B2"));
    EXPECT_FALSE(lines(r).contains("B1"));  // P sold on 02/03
    EXPECT_TRUE(lines(r).contains("50.00"));

    SharedState b;
    b.msg = &msg;
    b.app_path = state.app_path;
    b.conn = file.open_another();
    c.since_text = "08/03/26";
    const StockPlan later = plan_products_not_sold(c);
    ASSERT_EQ(make_not_sold_view(b.conn, later.as_on), FillResult::filled);
    c.since_text = "01/03/26";
    ASSERT_EQ(make_not_sold_view(state.conn, plan_products_not_sold(c).as_on), FillResult::filled);
    StockPlan shown = later;
    shown.work_table = WorkTable::none;  // made above
    r = show_stock_report(b, shown);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(lines(r).contains("B1"));  // nothing sold since 08/03
    EXPECT_TRUE(lines(r).contains("B2"));
    EXPECT_EQ(db().scalar("select count(*) from test").toInt(), 4);  // P's row with its four lines
    EXPECT_EQ(b.conn.scalar("select count(*) from test").toInt(), 0);
    EXPECT_TRUE(file.open_another().scalar("select to_regclass('test')").isNull());
}

// The profit of the saved sale lines: the value the bill screens measure
// less the landed cost, bill by bill; a debit note is no sale.
TEST_F(StockStatements, BillwiseProfits)
{
    ProfitCriteria c;
    c.from_text = "01/03/26";
    c.to_text = "06/03/26";
    ReportResult r = show(plan_profits(c, state.fin_yr_start, state.fin_yr_end));
    EXPECT_TRUE(has_line(r, "Billwise Profits From 01/03/26 To 06/03/26."));
    for (const char* figure : {"50.00", "28.50", "20.00", "98.50", "40.00", "24.00", "16.00", "80.00", "10.00",
                               "4.50", "4.00", "18.50"})
        EXPECT_TRUE(lines(r).contains(figure)) << figure << "\n" << text_of(r);
    EXPECT_EQ(r.records, 3);
    c.to_text = "07/03/26";
    r = show(plan_profits(c, state.fin_yr_start, state.fin_yr_end));
    EXPECT_EQ(r.records, 3);
    EXPECT_TRUE(lines(r).contains("98.50"));
}

// The product-wise sales: the saved sale lines of the range, a debit note
// none of them; a doctor typed on the bills matched by code 0 and name.
TEST_F(StockStatements, ProductSales)
{
    const char* sale =
        "insert into bills (code, op, cash_no, inv_date, mcode, batch, invt_ref, sqty, rate, sale0_amt, row_amt, "
        "doc_name, doc_code, modify) values (?, 2, ?, '2026-03-10', 2, 'B2', 2, 1, 6, 6, 6, ?, 0, 0)";
    db().run_sql(sale, {5, 2, "dr. o'neil"});
    db().run_sql(sale, {6, 3, "DR RAO"});

    const ProductSalesLists lists = product_sales_lists(db());
    std::vector<QString> doctors;
    for (const auto& e : lists.doctors) doctors.push_back(e.text);
    ASSERT_GE(doctors.size(), 3u);
    EXPECT_EQ(doctors.front(), " ALL");  // the data file has its doctor "-"
    EXPECT_NE(std::find(doctors.begin(), doctors.end(), "DR. O'NEIL"), doctors.end());

    // A product's line (name, packing, units, value) and the grand total,
    // as the summary prints them; no other product's line.
    const auto product_lines = [](const ReportResult& r) {
        QStringList out;
        for (const QString& l : printed_rows(r))
            if (l.startsWith("P ") || l.startsWith("Q ") || l.startsWith("Grand Total"))
                out << l;
        return out;
    };
    ProductSalesCriteria c;
    c.doctor = {true, true, "ALL", -1};
    c.customer = {true, true, " ALL", -1};
    c.from_text = "01/03/26";
    c.to_text = "06/03/26";
    ReportResult r = show(plan_product_sales(c));
    EXPECT_EQ(r.records, 3);
    // P's cash 5, credit 3 (50.00 + 28.50) and counter 2 units.
    const QStringList march_sales = {"P 10 10 98.50", "Grand Total : 10 98.50"};
    EXPECT_EQ(product_lines(r), march_sales) << text_of(r);
    c.to_text = "07/03/26";
    r = show(plan_product_sales(c));
    EXPECT_EQ(r.records, 3);
    EXPECT_EQ(product_lines(r), march_sales) << "the debit note of 07/03 is no sale\n"
                                             << text_of(r);

    c.to_text = "31/03/26";
    c.doctor = {true, false, "DR. O'NEIL", 0};
    r = show(plan_product_sales(c));
    EXPECT_EQ(r.records, 1);
    EXPECT_EQ(product_lines(r), (QStringList{"Q 10 1 6.00", "Grand Total : 1 6.00"}))
        << text_of(r);
    EXPECT_TRUE(has_line(r, "Sales - Productwise Summary, Prescribed By Dr DR. O'NEIL,From 01/03/26 To 31/03/26"));
}

// The sales by day of each sale type: the saved lines of the type alone.
TEST_F(StockStatements, DaywiseSalesOfEachType)
{
    struct Case {
        SaleType type;
        const char* text;
        const char* day;
        const char* units;
        const char* value;
    };
    const Case cases[] = {
        {SaleType::cash, "Cash Sales", "02/03/26", "5", "50.00"},
        {SaleType::credit, "Credit Sales", "05/03/26", "3", "28.50"},
        {SaleType::counter, "Counter Sales", "06/03/26", "2", "20.00"},
    };
    for (const Case& k : cases) {
        SalesCriteria c;
        c.sale_type = k.type;
        c.sale_type_text = k.text;
        c.from_text = "01/03/26";
        c.to_text = "06/03/26";
        const ReportResult r = show(plan_sales(c));
        EXPECT_EQ(r.records, 1) << k.text;
        EXPECT_TRUE(lines(r).contains(k.day)) << k.text;
        EXPECT_TRUE(lines(r).contains(k.units)) << k.text;
        EXPECT_TRUE(lines(r).contains(k.value)) << k.text;
    }
}

}  // namespace
}  // namespace tarvo::stock_reports
