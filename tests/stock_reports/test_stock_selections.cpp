// The rows each stock and sales report's SHOW selects: its plan run over a
// small data file through the report's own template, rows in and out at
// each bound of its dates (the day before, the first day, the last day, the
// day after) and of each kind of line or stock it keeps or drops.
#include "report/query.h"
#include "report/report.h"
#include "stock_fixture.h"
#include "stock_reports/stock_plans.h"

#include <gtest/gtest.h>
#include <algorithm>

namespace tarvo::stock_reports {
namespace {

using namespace tarvo::report;

class StockSelections : public test::StockYearTest {
protected:
    StockSelections()
    {
        // A batch of P to sell from, and a maker whose code is not its row.
        db().run_sql("insert into manufactures (man_code, man_name) values (4, 'D''SOUZA LABS')");
        db().run_sql("insert into medicines (mcode, mname, packing, man) values (7, 'R', 10, 4)");
        stock(5, QDate(2026, 3, 1), 7, QDate(2027, 3, 1), 1000, 0);
    }

    // A taking in (op 3; 1: an opening stock entry) of `packs` packs of 10
    // on `day`, its units left as taken.
    void stock(int code, const QDate& day, int mcode, const QDate& expiry, int packs, int unaccounted,
               int op = 3)
    {
        db().run_sql(
            "insert into inventory (code, op, vdate, mcode, supcode, batch, exp_dt, p_sqty, p_fqty, packing, "
            "p_rate, p_tax, tax_rate, tax_type, mrp_in, rate, un_act, stk_status, modify) "
            "values (?, ?, ?, ?, 301, ?, ?, ?, 0, 10, 80, 5, 5, 1, 100, 10, ?, 1, 0)",
            {code, op, day, mcode, QString("S%1").arg(code), expiry, packs, unaccounted});
    }

    // A sale line of a unit of product R (batch 5) or P (B1): `kind` "cash", "credit", "counter",
    // "debit" or "draft" (a line being entered).
    struct Sale {
        int code;
        const char* kind;
        QDate day;
        int mcode = 7;
        int doc_code = 0;
        const char* doc_name = "-";
        const char* cuscode = "0";
        const char* cust_name = "-";
        int sales_boy = 0;
        int userid = 2;
    };
    void sell(const Sale& s)
    {
        const QString k = s.kind;
        const int op = k == "cash" ? 2 : k == "credit" ? 3 : k == "counter" ? 1 : k == "debit" ? 10 : 2;
        db().run_sql(
            "insert into bills (code, op, cash_no, credit_no, counter_no, debit_no, inv_date, mcode, batch, "
            "invt_ref, sqty, rate, disc, modify, doc_code, doc_name, cuscode, cust_name, sales_boy, userid) "
            "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 10, 0, 0, ?, ?, ?, ?, ?, ?)",
            {s.code, op, k == "cash" ? s.code : 0, k == "credit" ? s.code : 0, k == "counter" ? s.code : 0,
             k == "debit" ? s.code : 0, s.day, s.mcode, s.mcode == 7 ? "S5" : "B1", s.mcode == 7 ? 5 : 1,
             s.doc_code, QString(s.doc_name), QString(s.cuscode), QString(s.cust_name), s.sales_boy,
             s.userid});
    }

    // The keys (`key`, a field of the template's tables) of the rows the
    // plan's template reads under its selection, in order, as one text.
    QString selected(const StockPlan& p, const QString& key)
    {
        EXPECT_FALSE(p.refusal);
        Template t = load_template(
            find_template(tarvo::test::source_dir() + "/reports", template_relative_path(p.run)));
        std::map<QString, NodePtr> formulas = t.formulas;
        for (const auto& [name, text] : p.run.formulas) formulas[name] = parse_formula(text);
        // Read with the rows: the layout sorts by it.
        t.sort.push_back({parse_formula("{" + key + "}"), false});
        const BuiltQuery q =
            build_query(t, read_catalog(db(), t), formulas, parse_formula(p.run.selection), nullptr, false);
        const DataSet d = fetch(db(), q);
        const int column = d.index.value(key, -1);
        EXPECT_GE(column, 0) << key.toStdString() << " not among "
                             << QStringList(d.fields.begin(), d.fields.end()).join(",").toStdString();
        std::vector<qint64> keys;
        for (size_t r = 0; column >= 0 && r < d.rows.size(); ++r)
            keys.push_back(d.rows.at(r, column).as_int());
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        QStringList out;
        for (qint64 k : keys) out << QString::number(k);
        return out.join(' ');
    }
};

// Accounted stock alone in the accounted-only view (B2 is unaccounted).
TEST_F(StockSelections, CurrentStockAccountedOnly)
{
    StockCriteria c;
    EXPECT_EQ(selected(plan_current_stock(c, false), "inventory.code"), "1 2 5");
    EXPECT_EQ(selected(plan_current_stock(c, true), "inventory.code"), "1 5");
}

// Stock taken in between the typed days, the To day whole; unaccounted
// stock in the accounted-only view never.
TEST_F(StockSelections, CurrentStockTakenInBetweenTwoDays)
{
    stock(10, QDate(2025, 3, 31), 1, QDate(2027, 1, 1), 1, 0);
    stock(11, QDate(2025, 4, 1), 1, QDate(2027, 1, 1), 1, 0);
    stock(12, QDate(2026, 3, 31), 1, QDate(2027, 1, 1), 1, 0);
    stock(13, QDate(2026, 4, 1), 1, QDate(2027, 1, 1), 1, 0);
    stock(14, QDate(2025, 9, 1), 1, QDate(2027, 1, 1), 1, 1);
    StockCriteria c;
    c.layout = Layout::rack;
    c.depth = Depth::product_packing;
    c.basis = ValueBasis::mrp;
    c.input_dates = true;
    c.from_text = "01/04/25";
    c.to_text = "31/03/26";
    EXPECT_EQ(selected(plan_current_stock(c, true), "inventory.code"), "1 5 11 12");
}

// Stock left that expires in or before the month typed.
TEST_F(StockSelections, ExpiredStockOfTheMonthAndBefore)
{
    stock(10, QDate(2026, 1, 5), 1, QDate(2026, 2, 1), 1, 0);  // before
    stock(11, QDate(2026, 1, 5), 1, QDate(2026, 4, 1), 1, 0);  // the month after
    stock(12, QDate(2026, 1, 5), 1, QDate(2026, 3, 1), 0, 0);  // of the month, none left
    ExpiredCriteria c;
    c.month_text = "03/26";
    // B1 (03/26, 8 left) and the one before; B2 expires 04/26.
    EXPECT_EQ(selected(plan_expired_stock(c), "inventory.code"), "1 10");
}

// Opening stock entries between the typed days, the To day whole; stock
// taken in by a purchase never.
TEST_F(StockSelections, OpeningStockBetweenTwoDays)
{
    stock(10, QDate(2025, 3, 31), 1, QDate(2027, 1, 1), 1, 0, 1);
    stock(11, QDate(2025, 4, 1), 1, QDate(2027, 1, 1), 1, 0, 1);
    stock(12, QDate(2026, 3, 31), 1, QDate(2027, 1, 1), 1, 0, 1);
    stock(13, QDate(2026, 4, 1), 1, QDate(2027, 1, 1), 1, 0, 1);
    OpeningStockCriteria o;
    o.from_text = "01/04/25";
    o.to_text = "31/03/26";
    EXPECT_EQ(selected(plan_opening_stock(o), "inventory.code"), "11 12");
}

// The saved lines of cash, credit and counter bills from the first day to
// the last, whole: never a debit note's, a draft's, or a day outside.
TEST_F(StockSelections, ProfitsAndProductSalesTakeSavedSalesBetweenTwoDays)
{
    for (const Sale& s : {Sale{100, "cash", QDate(2026, 2, 28)}, Sale{101, "cash", QDate(2026, 3, 1)},
                          Sale{102, "credit", QDate(2026, 3, 3)}, Sale{103, "counter", QDate(2026, 3, 6)},
                          Sale{104, "cash", QDate(2026, 3, 7)}, Sale{105, "debit", QDate(2026, 3, 3)},
                          Sale{106, "draft", QDate(2026, 3, 3)}})
        sell(s);
    // The fixture's own: cash 1 (02/03), credit 2 (05/03), counter 3 (06/03).
    const char* saved = "1 2 3 101 102 103";
    for (ProfitFormat f : {ProfitFormat::bill_items, ProfitFormat::bills, ProfitFormat::days,
                           ProfitFormat::months, ProfitFormat::doctors}) {
        ProfitCriteria c;
        c.format = f;
        c.from_text = "1/3/26";
        c.to_text = "06/03/26";
        EXPECT_EQ(selected(plan_profits(c, QDate(2025, 4, 1), QDate(2026, 3, 31)), "bills.code"), saved)
            << int(f);
    }
    ProductSalesCriteria c;
    c.doctor = {true, true, " ALL", -1};
    c.customer = {true, true, " ALL", -1};
    c.from_text = "01/03/26";
    c.to_text = "06/03/26";
    EXPECT_EQ(selected(plan_product_sales(c), "bills.code"), saved);
    SalesCriteria s;
    s.from_text = "01/03/26";
    s.to_text = "06/03/26";
    s.sale_type = SaleType::credit;
    EXPECT_EQ(selected(plan_sales(s), "bills.code"), "2 102");
    s.sale_type = SaleType::counter;
    EXPECT_EQ(selected(plan_sales(s), "bills.code"), "3 103");
}

// One type, one product, a doctor typed (any case, blanks around, no code)
// and a listed customer (by code or by the name written on the bill).
TEST_F(StockSelections, ProductSalesOfADoctorAndACustomer)
{
    const QDate d(2026, 3, 4);
    for (const Sale& s : {
             Sale{110, "cash", d, 7, 0, " Dr. O'Neil ", "150", "-"},
             Sale{111, "cash", d, 7, 0, "DR. O'NEIL", "0", "CITY CLINIC"},
             Sale{112, "cash", d, 7, 0, "DR. O'NEIL", "151", "OTHER"},              // another customer
             Sale{113, "cash", d, 7, 3, "DR. O'NEIL", "150", "-"},                  // a listed doctor
             Sale{114, "cash", d, 7, 0, "DR. RAO", "150", "-"},                     // another doctor
             Sale{115, "credit", d, 7, 0, "DR. O'NEIL", "150", "-"},                // another type
             Sale{116, "cash", d, 1, 0, "DR. O'NEIL", "150", "-"},                  // another product
             Sale{117, "cash", QDate(2026, 3, 7), 7, 0, "DR. O'NEIL", "150", "-"},  // the day after
         })
        sell(s);
    ProductSalesCriteria c;
    c.sale_type = SaleType::cash;
    c.format = ProductSalesFormat::days;
    c.mcode = 7;
    c.doctor = {true, false, "dr. o'neil ", 0};
    c.customer = {true, false, "CITY CLINIC", 150};
    c.from_text = "01/03/26";
    c.to_text = "06/03/26";
    EXPECT_EQ(selected(plan_product_sales(c), "bills.code"), "110 111");
}

// Each grouping's choice keeps its own lines of cash bills between the days.
TEST_F(StockSelections, SalesGroupingsKeepTheChosenLines)
{
    const QDate d(2026, 3, 4);
    for (const Sale& s : {
             Sale{120, "cash", d, 7, 3, "DR RAO", "0", "city clinic ", 7, 1},
             Sale{121, "cash", d, 1, 0, "dr. o'neil", "0", "-", 0, 2},
             Sale{122, "credit", d, 7, 3, "DR RAO", "0", "CITY CLINIC", 7, 1},
             Sale{123, "cash", QDate(2026, 2, 28), 7, 3, "DR RAO", "0", "CITY CLINIC", 7, 1},
         })
        sell(s);
    struct Case {
        SalesGrouping grouping;
        bool summary;
        ListChoice choice;
        const char* selected;
    };
    const Case cases[] = {
        {SalesGrouping::bill, false, {}, "1 120 121"},
        {SalesGrouping::category, true, {true, true, "All", -1}, "1 120 121"},
        {SalesGrouping::manufacturer, false, {true, false, "D'SOUZA LABS", 4}, "120"},
        {SalesGrouping::product, true, {true, false, "P > 10", 1}, "1 121"},
        {SalesGrouping::batch, true, {true, false, "P > 10 ", 1}, "1 121"},
        {SalesGrouping::doctor, true, {true, false, "dr. o'neil", 0}, "121"},
        {SalesGrouping::doctor, false, {true, false, "DR RAO", 3}, "120"},
        {SalesGrouping::customer, false, {true, false, "city clinic", 0}, "120"},
        {SalesGrouping::sales_boy, true, {true, true, "All", -1}, "1 120 121"},
        {SalesGrouping::sales_boy, true, {true, false, "7", 7}, "120"},
        {SalesGrouping::user, true, {true, false, "admin", 1}, "120"},
    };
    for (const Case& k : cases) {
        SalesCriteria s;
        s.from_text = "01/03/26";
        s.to_text = "06/03/26";
        s.grouping = k.grouping;
        s.summary = k.summary;
        s.choice = k.choice;
        EXPECT_EQ(selected(plan_sales(s), "bills.code"), k.selected)
            << template_relative_path(plan_sales(s).run).toStdString();
    }
}

}  // namespace
}  // namespace tarvo::stock_reports
