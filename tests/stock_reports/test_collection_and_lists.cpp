// Cash collection by user, the transaction graph, the sold item list and
// the age-wise list, against the data file.
#include "stock_fixture.h"
#include "stock_reports/agewise.h"
#include "stock_reports/cash_collection.h"
#include "stock_reports/sold_items.h"
#include "stock_reports/transaction_graph.h"

#include "core/work_tables.h"
#include "report/document.h"

#include <gtest/gtest.h>
#include <map>

namespace tarvo::stock_reports {
namespace {

using test::StockYearTest;

// CLERK (user 2) sells on cash bills 7 and 8, another user on bill 9, and
// CLERK takes back goods on credit note 4.
class CashCollectionTest : public StockYearTest {
protected:
    CashCollectionTest()
    {
        db().run_sql("insert into users (userid, user1) values (2, 'clerk'), (3, 'other')");
        const char* line =
            "insert into bills (code, op, cash_no, inv_date, mcode, batch, invt_ref, sqty, rate, modify, userid, "
            "sale4_amt, disc_4, vat4_amt, sale12_amt, disc_12, vat12_amt, sale0_amt, disc_0, row_amt) "
            "values (?, 2, ?, ?, 1, 'B1', 1, 1, 10, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        const QDate d(2026, 3, 10);
        db().run_sql(line, {11, 7, d, 2, "100", "5", "4.75", "0", "0", "0", "0", "0", "99.75"});
        db().run_sql(line, {12, 7, d, 2, "0", "0", "0", "200", "0", "25", "0", "0", "225"});
        db().run_sql(line, {13, 7, d, 2, "0", "0", "0", "0", "0", "0", "10", "0", "10"});
        db().run_sql(line, {14, 8, d.addDays(1), 2, "50", "0", "2.5", "0", "0", "0", "0", "0", "52.5"});
        db().run_sql(line, {15, 9, d.addDays(1), 3, "70", "0", "3.5", "0", "0", "0", "0", "0", "73.5"});
        db().run_sql("insert into inventory (code, op, vdate, mcode, batch, exp_dt, p_sqty, p_fqty, packing, "
                     "cr_note_no, userid, vat4_pur, vat4_amt, row_amt, modify) values (20, 2, ?, 1, 'B1', ?, 1, 0, "
                     "10, 4, 2, 20, 1, 21, 0)",
                     {d, QDate(2026, 3, 1)});
    }

    CashColCriteria clerk(const QString& from, const QString& to) const
    {
        CashColCriteria c;
        c.userid = 2;
        c.user_text = "CLERK";
        c.cash_from = from;
        c.cash_to = to;
        c.note_from = "4";
        c.note_to = "4";
        return c;
    }
};

TEST_F(CashCollectionTest, AUsersBillsAndNotesMakeTheCollection)
{
    const CashCollection c = cash_collection(db(), clerk("7", "9"));
    EXPECT_TRUE(c.warnings.empty());
    ASSERT_EQ(c.bills.size(), 2u);
    EXPECT_EQ(c.bills[0].cells(), QStringList({" 7", "10/03/26", "95.00", "200.00", "10.00", "4.75", "25.00",
                                               "334.75"}));
    EXPECT_EQ(c.bills[1].cells()[7], "52.50");
    ASSERT_EQ(c.notes.size(), 1u);
    EXPECT_EQ(c.notes[0].cells()[2], "20.00");
    EXPECT_EQ(c.label3, "CASH SALES  : 387.25");
    EXPECT_EQ(c.label4, "CREDIT NOTES  :  21.00");
    EXPECT_EQ(c.label5, "TOTAL COLLECTION  :  366.25");

    // "ALL" counts the other user's bill too; numbers by their leading digits.
    CashColCriteria all = clerk("7abc", "9");
    all.userid.reset();
    EXPECT_EQ(cash_collection(db(), all).label3, "CASH SALES  : 460.75");
}

TEST_F(CashCollectionTest, WarningsAndRangesThatStop)
{
    const CashCollection zero = cash_collection(db(), clerk("0", "0"));
    ASSERT_EQ(zero.warnings.size(), 2u);
    EXPECT_EQ(zero.warnings[0].text, "INVALID BILL NO");
    EXPECT_EQ(zero.warnings[0].title, "TARVO : INVALID DATA");
    EXPECT_EQ(zero.warnings[1].field, "Text2");
    EXPECT_FALSE(zero.stop);
    EXPECT_TRUE(zero.bills.empty());
    EXPECT_EQ(zero.label5, "TOTAL COLLECTION  :  -21.00");

    CashColCriteria reversed = clerk("9", "7");
    const CashCollection r = cash_collection(db(), reversed);
    EXPECT_TRUE(r.stop);
    EXPECT_EQ(r.warnings.back().text, "'FROM ' VALUE SHOULD BE LESS THAN OR EQUAL TO ' TO ' VALUE");

    CashColCriteria notes = clerk("7", "9");
    notes.note_to = "";
    const CashCollection n = cash_collection(db(), notes);
    ASSERT_EQ(n.warnings.size(), 2u);
    EXPECT_EQ(n.warnings[0].title, "TARVO");
    EXPECT_EQ(n.warnings[1].text, "' FROM ' VALUE SHOULD BE LESSER OR EQUAL TO ' TO ' VALUE");
    EXPECT_TRUE(n.stop);
}

TEST_F(CashCollectionTest, PrintFillsTheWorkstationsOwnTableAndChoosesTheTemplate)
{
    const CashColCriteria c = clerk("7", "9");
    const CashCollection shown = cash_collection(db(), c);
    // Another workstation prints its own collection at the same time.
    Db other = file.open_another();
    recreate_work_table(other, "cash_col");
    other.run_sql("insert into pg_temp.cash_col (op, bill_cr_no, amount) values (1, 99, 1)");

    const ReportResult r = print_cash_collection(state, c, shown, true, true);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.template_path.endsWith("sal_rpts/cash_col_sum_s.rpt")) << r.template_path.toStdString();
    ASSERT_EQ(previews_.requests().size(), 1u);
    EXPECT_EQ(previews_.requests()[0].window, QRect(0, 0, 1024, 728));
    EXPECT_EQ(previews_.requests()[0].zoom, 114);
    EXPECT_TRUE(previews_.requests()[0].document->plain_text().contains(
        "Credit Notes No :   4  -   4."));
    EXPECT_EQ(cash_col_headings_formulas(c, true).first,
              "'Report Of Cash Collection Summary  - User CLERK  From Bill No: 7 To Bill No : 9'");
    EXPECT_EQ(db().scalar("select string_agg(op || ':' || bill_cr_no, ',' order by op, bill_cr_no) from cash_col")
                  .toString(),
              "1:7,1:8,2:4");
    EXPECT_EQ(other.scalar("select count(*) from cash_col").toInt(), 1);
}

TEST_F(StockYearTest, TheGraphSumsTheThirtyDaysBeforeToday)
{
    const QDate today(2026, 3, 20);
    db().run_sql("delete from bills");
    const char* line = "insert into bills (code, op, cash_no, counter_no, inv_date, mcode, batch, invt_ref, sqty, "
                       "rate, modify) values (?, ?, ?, ?, ?, 1, 'B1', 1, 1, ?, ?)";
    db().run_sql(line, {21, 2, 21, 0, today.addDays(-3), "10.4", 0});
    db().run_sql(line, {22, 1, 0, 22, today.addDays(-30), "10.4", 0});
    db().run_sql(line, {25, 1, 0, 0, today.addDays(-30), "7", 5});  // still being entered: no sale
    db().run_sql(line, {23, 2, 23, 0, today, "99", 0});            // today: not yet
    db().run_sql(line, {24, 10, 0, 0, today.addDays(-2), "50", 0});  // a debit note
    const TransactionGraph g = transaction_graph(db(), today);
    ASSERT_EQ(g.days.size(), 30u);
    EXPECT_EQ(g.days.front().day, today.addDays(-30));
    EXPECT_EQ(g.days.back().day, today.addDays(-1));
    EXPECT_EQ(g.days.front().shown, "10.40");
    EXPECT_EQ(g.days[27].value, Money::from_text("10.4"));
    EXPECT_TRUE(g.days[28].value.is_zero());
    EXPECT_EQ(g.total_text(), " 20");
    EXPECT_EQ(add_rounded_even(0, Money::from_text("2.5")), 2);
    EXPECT_EQ(add_rounded_even(0, Money::from_text("3.5")), 4);
}

// Each day of the graph is its own saved lines: the day before the first
// and today stay out, and a draft on a day of the graph (a line being
// entered, the copy of a saved line under modification) is no sale.
TEST_F(StockYearTest, TheGraphsDaysHoldTheirSavedLinesOnly)
{
    const QDate today(2026, 3, 31);
    db().run_sql("delete from bills");
    const char* line = "insert into bills (code, op, cash_no, credit_no, counter_no, inv_date, mcode, batch, "
                     "invt_ref, sqty, rate, modify) values (?, ?, ?, ?, ?, ?, 1, 'B1', 1, ?, ?, ?)";
    struct Line {
        int code, op, cash, credit, counter, days_ago, units;
        const char* rate;
        int modify;
    };
    const Line lines[] = {
        {31, 2, 31, 0, 0, 31, 1, "100000", 0},  // the day before the first: out
        {32, 2, 32, 0, 0, 30, 2, "12.25", 0},   // the first day
        {33, 3, 0, 33, 0, 15, 3, "0.5", 0},     // a credit bill
        {34, 1, 0, 0, 34, 15, 1, "7", 0},       // a counter bill
        {35, 2, 0, 0, 0, 15, 4, "1000", 5},     // a line being entered: no sale
        {36, 2, 0, 0, 0, 1, 1, "999.99", 7},    // a saved line's copy under modification
        {37, 2, 37, 0, 0, 1, 1, "0.01", 0},     // the last day
        {38, 2, 38, 0, 0, 0, 1, "5", 0},        // today: not yet
    };
    for (const Line& l : lines)
        db().run_sql(line, {l.code, l.op, l.cash, l.credit, l.counter, today.addDays(-l.days_ago), l.units,
                            l.rate, l.modify});
    const TransactionGraph g = transaction_graph(db(), today);
    ASSERT_EQ(g.days.size(), 30u);
    std::map<int, QString> shown;  // days ago: the day's figure
    for (size_t i = 0; i < g.days.size(); ++i)
        if (!g.days[i].value.is_zero())
            shown[int(g.days[i].day.daysTo(today))] = g.days[i].shown;
    EXPECT_EQ(shown, (std::map<int, QString>{{30, "24.50"}, {15, "8.50"}, {1, "0.01"}}));
    EXPECT_EQ(g.total_text(), " 32");  // 24, then 32.5 to the even 32
}

// P sold on credit bills (3, 4) and a cash bill (5) in March; its stock
// came 10 packs from supplier A and 25 from B.
class SoldItemsTest : public StockYearTest {
protected:
    SoldItemsTest()
    {
        db().run_sql("delete from bills");
        db().run_sql("insert into ledger_acts (code, name, type, ph) values (102, 'SUPPLIER A', 23, '111'), "
                     "(103, 'SUPPLIER B', 23, '222')");
        db().run_sql("insert into inventory (code, op, vdate, mcode, supcode, batch, exp_dt, p_sqty, p_fqty, "
                     "packing, modify) values (5, 3, ?, 1, 102, 'A1', ?, 10, 0, 10, 0), (6, 3, ?, 1, 103, 'B9', ?, "
                     "20, 5, 10, 0)",
                     {QDate(2026, 2, 1), QDate(2027, 1, 1), QDate(2026, 2, 2), QDate(2027, 1, 1)});
        const char* line = "insert into bills (code, op, inv_date, mcode, batch, invt_ref, sqty, rate, modify) "
                           "values (?, ?, ?, 1, 'A1', 5, ?, 10, 0)";
        db().run_sql(line, {31, 3, QDate(2026, 3, 3), 3});
        db().run_sql(line, {32, 3, QDate(2026, 3, 10), 4});
        db().run_sql(line, {33, 2, QDate(2026, 3, 31), 5});
        db().run_sql(line, {34, 10, QDate(2026, 3, 12), 7});  // a debit note: not sold
        // Saved lines, each under a number of its kind.
        db().run_sql("update bills set cash_no = case op when 2 then code else 0 end, counter_no = case op when 1 "
                     "then code else 0 end, credit_no = case op when 3 then code else 0 end, debit_no = case op "
                     "when 10 then code else 0 end");
    }
};

TEST_F(SoldItemsTest, SalesOfThePeriodByManufacturerAndBySupplier)
{
    const SoldItemList by_man = list_sold_items(db(), "01/03/26", "31/03/26", SoldCriterion::all,
                                                SoldGrouping::manufacturer);
    ASSERT_FALSE(by_man.refusal);
    ASSERT_EQ(by_man.rows.size(), 2u);
    EXPECT_EQ(by_man.rows[0].heading, "ALPHA LABS");
    EXPECT_EQ(by_man.rows[1].sold, 12);
    EXPECT_EQ(by_man.label3(), "No of items : 1");

    const SoldItemList by_sup = list_sold_items(db(), "01/03/26", "31/03/26", SoldCriterion::all,
                                                SoldGrouping::supplier);
    ASSERT_EQ(by_sup.rows.size(), 1u);
    EXPECT_EQ(by_sup.rows[0].heading, "SUPPLIER B Ph.222");
    const auto suppliers = product_suppliers(db(), 1);
    ASSERT_EQ(suppliers.size(), 3u);
    EXPECT_EQ(suppliers[0].first, "SUPPLIER B");
}

TEST_F(SoldItemsTest, CriteriaDatesAndNothingSold)
{
    db().run_sql("update medicines set cur_stk = 20 where mcode = 1");
    // The stock (20) is not below what sold (12): the product goes and its
    // manufacturer's heading with it.
    EXPECT_TRUE(list_sold_items(db(), "01/03/26", "31/03/26", SoldCriterion::below_sold, SoldGrouping::manufacturer)
                    .rows.empty());
    db().run_sql("update medicines set cur_stk = 11 where mcode = 1");
    EXPECT_EQ(list_sold_items(db(), "01/03/26", "31/03/26", SoldCriterion::below_sold, SoldGrouping::manufacturer)
                  .rows.size(),
              2u);

    const SoldItemList none = list_sold_items(db(), "01/01/26", "31/01/26", SoldCriterion::all,
                                              SoldGrouping::manufacturer);
    ASSERT_TRUE(none.refusal);
    EXPECT_EQ(none.refusal->text, "NO PRODUCTS SOLD DURING THE SPECIFIED DURATION.");
    EXPECT_EQ(none.refusal->title, "TARVO: INFORMATION");
    const SoldItemList reversed = list_sold_items(db(), "31/03/26", "01/03/26", SoldCriterion::all,
                                                  SoldGrouping::manufacturer);
    ASSERT_TRUE(reversed.refusal);
    EXPECT_EQ(reversed.refusal->text, "INVALID DATE");
    EXPECT_EQ(reversed.refusal->field, "tex1");
    EXPECT_EQ(list_sold_items(db(), "01/03/26", "__/__/__", SoldCriterion::all, SoldGrouping::manufacturer)
                  .refusal->field,
              "tex");
}

// A period's sales are its whole months' and its edge days', read apart:
// each period gives the units of its own days.
TEST_F(SoldItemsTest, ThePeriodsUnitsAreThoseOfItsOwnDays)
{
    const struct {
        const char *from, *to;
        long long sold;  // 0: nothing sold
    } cases[] = {
        {"01/03/26", "31/03/26", 12}, {"03/03/26", "31/03/26", 12}, {"04/03/26", "31/03/26", 9},
        {"01/03/26", "30/03/26", 7},  {"01/02/26", "30/04/26", 12}, {"15/02/26", "10/03/26", 7},
        {"01/01/26", "03/03/26", 3},  {"31/03/26", "30/04/26", 5},  {"11/03/26", "30/03/26", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.to);
        const SoldItemList l = list_sold_items(db(), c.from, c.to, SoldCriterion::all, SoldGrouping::manufacturer);
        long long sold = 0;
        for (const SoldItemRow& r : l.rows) sold += r.is_product() ? r.sold : 0;
        EXPECT_EQ(sold, c.sold);
        EXPECT_EQ(bool(l.refusal), c.sold == 0);
    }
}

// Names in small and capital letters stand in the one order of every list,
// the report engine's: by their letters without regard to case, capitals
// first of two alike ("alpha labs" beside "ALPHA LABS", "antacid" before
// "P"), in the sold item list by manufacturer and by supplier and in the
// age-wise list.
TEST_F(SoldItemsTest, NamesStandInTheOneOrderOfEveryList)
{
    db().run_sql("insert into manufactures (man_code, man_name) values (3, 'alpha labs'), (4, 'Beta Pharma')");
    db().run_sql("update ledger_acts set name = 'supplier b' where code = 103");
    db().run_sql("insert into ledger_acts (code, name, type, ph) values (104, 'Stockist', 23, '333')");
    db().run_sql("insert into medicines (mcode, mname, packing, man) values (3, 'q tab', 10, 3), "
                 "(4, 'Cream', 10, 4), (5, 'antacid', 10, 1)");
    for (int m : {3, 4, 5}) {
        db().run_sql("insert into inventory (code, op, vdate, pur_bill_dt, mcode, supcode, batch, exp_dt, p_sqty, "
                     "p_fqty, packing, modify) values (?, 3, ?, ?, ?, ?, 'X', ?, 10, 0, 10, 0)",
                     {m + 4, QDate(2026, 2, 1), QDate(2026, 2, 1), m, m == 4 ? 104 : 102, QDate(2027, 1, 1)});
        db().run_sql("insert into bills (code, op, cash_no, inv_date, mcode, batch, invt_ref, sqty, rate, modify) "
                     "values (?, 2, ?, ?, ?, 'X', ?, 1, 10, 0)",
                     {40 + m, 40 + m, QDate(2026, 3, 15), m, m + 4});
    }
    const auto listed = [](const SoldItemList& l) {
        QStringList out;
        for (const SoldItemRow& r : l.rows) out << (r.is_product() ? r.heading + "/" + r.mname : r.heading);
        return out;
    };
    EXPECT_EQ(listed(list_sold_items(db(), "01/03/26", "31/03/26", SoldCriterion::all, SoldGrouping::manufacturer)),
              QStringList({"ALPHA LABS", "/antacid", "/P", "alpha labs", "/q tab", "Beta Pharma", "/Cream"}));
    EXPECT_EQ(listed(list_sold_items(db(), "01/03/26", "31/03/26", SoldCriterion::all, SoldGrouping::supplier)),
              QStringList({"Stockist Ph.333/Cream", "SUPPLIER A Ph.111/antacid", "SUPPLIER A Ph.111/q tab",
                           "supplier b Ph.222/P"}));
    QStringList aged;
    for (const AgeRow& a : agewise_list(db(), QDate(2026, 6, 30))) aged << a.mname;
    EXPECT_EQ(aged, QStringList({"antacid", "Cream", "q tab"}));
}

// A list whose first makers' rows are long and the others' short: the
// work table's early pages keep room that the short rows take once a page
// is full, so the rows do not lie in the table as they went in. The print
// reads them in the list's order all the same, each product under its own
// maker, by manufacturer and by supplier.
TEST_F(SoldItemsTest, ThePrintReadsTheRowsInTheListsOrder)
{
    for (const SoldGrouping grouping : {SoldGrouping::manufacturer, SoldGrouping::supplier}) {
        SCOPED_TRACE(grouping == SoldGrouping::manufacturer ? "by manufacturer" : "by supplier");
        std::vector<SoldItemRow> rows;
        QStringList expected;
        for (int m = 0; m < 60; ++m) {
            const bool long_rows = m < 20;
            const QString maker = QString("MAKER %1 D'SOUZA").arg(m, 3, 10, QChar('0')) +
                                  QString(long_rows ? 40 + m : 0, 'M');
            if (grouping == SoldGrouping::manufacturer) {
                SoldItemRow heading;
                heading.heading = maker;
                heading.man_code = m + 1;
                rows.push_back(heading);
                expected << maker.left(9);
            }
            for (int p = 0; p < 3 + (m * 5) % 13; ++p) {
                SoldItemRow r;
                r.mname = QString("P%1.%2 ").arg(m, 3, 10, QChar('0')).arg(p, 2, 10, QChar('0')) +
                          QString(long_rows ? 60 + p : p, 'X');
                r.packing = 10;
                r.sold = 100000;
                r.cur_stk = p;
                r.mcode = m * 100 + p + 1;
                r.man_code = m + 1;
                r.supplier = maker.left(50);
                r.phone = long_rows ? QString("0484 2%1").arg(p, 6, 10, QChar('0')) + QString(30, '9') : "-";
                if (grouping == SoldGrouping::supplier)
                    r.heading = maker + " Ph." + r.phone.left(4);
                rows.push_back(r);
                expected << r.mname.left(7);
            }
        }
        const size_t before = previews_.requests().size();
        const ReportResult r =
            print_sold_items(state, rows, grouping, SoldCriterion::all, true, true, "01/03/26", "31/03/26");
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // The table holds its rows out of the list's order: the fixture shows the fault.
        QStringList held;
        for (const QVariantMap& k : db().rows("select mname from kalmir where mname <> '-'"))
            held << k.value("mname").toString().left(7);
        EXPECT_NE(held, expected.filter(QRegularExpression("^P")));
        const QString text = previews_.requests().at(before).document->plain_text();
        QStringList printed;
        static const QRegularExpression product(R"(P\d{3}\.\d{2} )");
        for (const QString& line : text.split('\n')) {
            if (grouping == SoldGrouping::manufacturer && line.trimmed().startsWith("MAKER "))
                printed << line.trimmed().left(9);
            const qsizetype at = line.indexOf(product);
            if (at >= 0)
                printed << line.mid(at, 7);
        }
        ASSERT_EQ(printed.size(), expected.size());
        EXPECT_EQ(printed, expected);
    }
}

TEST_F(SoldItemsTest, PrintCopiesTheListIntoItsOwnTable)
{
    const SoldItemList list = list_sold_items(db(), "01/03/26", "31/03/26", SoldCriterion::all,
                                              SoldGrouping::manufacturer);
    // Another workstation's list stays its own.
    Db other = file.open_another();
    recreate_work_table(other, "kalmir");
    other.run_sql("insert into pg_temp.kalmir (mname) values ('OTHER')");
    const ReportResult r = print_sold_items(state, list.rows, SoldGrouping::manufacturer, SoldCriterion::below_sold,
                                            true, false, "01/03/26", "31/03/26");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.template_path.endsWith("sal_rpts/sold_item.rpt"));
    const QString text = previews_.requests().at(0).document->plain_text();
    EXPECT_TRUE(text.contains("Sold item list between 01/03/26 and 31/03/26 Less than Sold Qty"));
    EXPECT_TRUE(text.contains("12"));
    EXPECT_EQ(db().scalar("select string_agg(man_name || '/' || mname || '/' || sname, ',') from kalmir")
                  .toString(),
              "ALPHA LABS/-/-,-/P/SUPPLIER B");
    EXPECT_EQ(other.scalar("select string_agg(mname, ',') from kalmir").toString(), "OTHER");
}

// A shop's March: two products named D'SOUZA'S BALM of one manufacturer
// (one line of the list), CROCIN of two manufacturers (two lines), sales of
// 1,00,000 units, bills on the first and the last day of the period and
// either side of it, batches expiring on those days; suppliers of 1,10,000
// units against 1,00,000, one without an account, one of the shop's own
// codes (101 and below, never a supplier).
class SoldItemsShopTest : public StockYearTest {
protected:
    SoldItemsShopTest()
    {
        db().run_sql("delete from bills");
        db().run_sql("insert into manufactures (man_code, man_name) values (3, 'O''NEIL PHARMA')");
        db().run_sql("insert into ledger_acts (code, name, type, ph) values (102, 'SUPPLIER A', 23, '111'), "
                     "(103, 'D''COSTA & SONS', 23, '222')");
        // The stocks are the data file's own, from the batches less the sales.
        db().run_sql("insert into medicines (mcode, mname, packing, man, min_stk) values "
                     "(10, 'D''SOUZA''S BALM', 1, 1, 0), (11, 'D''SOUZA''S BALM', 1, 1, 0), "
                     "(12, 'CROCIN', 10, 2, 50), (13, 'CROCIN', 15, 3, 1500)");
        struct Stock {
            int code, mcode, supcode, units, free;
            QDate expiry;
        } stock[] = {
            {20, 11, 102, 100000, 0, QDate(2026, 3, 1)}, {21, 11, 103, 100000, 10000, QDate(2026, 3, 31)},
            {22, 10, 102, 5, 0, QDate(2026, 3, 1)},      {23, 13, 105, 30, 0, QDate(2026, 3, 31)},
            {24, 13, 102, 20, 5, QDate(2026, 3, 1)},     {25, 13, 101, 999, 0, QDate(2026, 3, 1)},
            {26, 12, 103, 10, 0, QDate(2026, 3, 31)},
        };
        for (const Stock& r : stock)
            db().run_sql("insert into inventory (code, op, vdate, mcode, supcode, batch, exp_dt, p_sqty, p_fqty, "
                         "packing, modify) values (?, 3, ?, ?, ?, 'X', ?, ?, ?, 1, 0)",
                         {r.code, QDate(2026, 2, 1), r.mcode, r.supcode, r.expiry, r.units, r.free});
        struct Sale {
            int op, mcode, batch, qty;
            QDate day;
        } sales[] = {
            {2, 11, 21, 100000, QDate(2026, 3, 1)}, {3, 11, 21, 7, QDate(2026, 3, 31)},
            {2, 10, 22, 3, QDate(2026, 3, 15)},     {1, 12, 26, 10, QDate(2026, 3, 31)},
            {2, 13, 25, 5, QDate(2026, 3, 1)},      {2, 13, 23, 9, QDate(2026, 2, 28)},
            {2, 13, 23, 4, QDate(2026, 4, 1)},      {10, 13, 23, 6, QDate(2026, 3, 10)},  // a debit note
        };
        int code = 40;
        for (const Sale& b : sales)
            db().run_sql("insert into bills (code, op, inv_date, mcode, batch, invt_ref, sqty, rate, modify) "
                         "values (?, ?, ?, ?, 'X', ?, ?, 10, 0)",
                         {++code, b.op, b.day, b.mcode, b.batch, b.qty});
        // Saved lines, each under a number of its kind.
        db().run_sql("update bills set cash_no = case op when 2 then code else 0 end, counter_no = case op when 1 "
                     "then code else 0 end, credit_no = case op when 3 then code else 0 end, debit_no = case op "
                     "when 10 then code else 0 end");
    }

    // The product rows as "heading/name/sold/stock/supplier".
    static QStringList shown(const SoldItemList& l)
    {
        QStringList out;
        for (const SoldItemRow& r : l.rows)
            out << (r.is_product() ? QString("%1/%2/%3/%4/%5")
                                         .arg(r.heading, r.mname)
                                         .arg(r.sold)
                                         .arg(r.cur_stk)
                                         .arg(r.supplier)
                                   : "[" + r.heading + "]");
        return out;
    }
};

TEST_F(SoldItemsShopTest, EachCriterionAndGroupingOverAShopsMonth)
{
    const QString balm = "D'SOUZA'S BALM", crocin = "CROCIN";
    struct Case {
        SoldCriterion criterion;
        SoldGrouping grouping;
        QStringList rows;
    } cases[] = {
        {SoldCriterion::all,
         SoldGrouping::manufacturer,
         {"[ALPHA LABS]", "/" + balm + "/100010/109993/D'COSTA & SONS", "[BETA LABS]", "/" + crocin + "/10/0/D'COSTA & SONS",
          "[O'NEIL PHARMA]", "/" + crocin + "/5/1030/"}},
        {SoldCriterion::all,
         SoldGrouping::supplier,
         {"/" + crocin + "/5/1030/", "D'COSTA & SONS Ph.222/" + balm + "/100010/109993/D'COSTA & SONS",
          "D'COSTA & SONS Ph.222/" + crocin + "/10/0/D'COSTA & SONS"}},
        {SoldCriterion::zero_stock, SoldGrouping::manufacturer, {"[BETA LABS]", "/" + crocin + "/10/0/D'COSTA & SONS"}},
        {SoldCriterion::below_min,
         SoldGrouping::manufacturer,
         {"[BETA LABS]", "/" + crocin + "/10/0/D'COSTA & SONS", "[O'NEIL PHARMA]", "/" + crocin + "/5/1030/"}},
        {SoldCriterion::below_half_min,
         SoldGrouping::manufacturer,
         {"[BETA LABS]", "/" + crocin + "/10/0/D'COSTA & SONS"}},
        {SoldCriterion::below_sold,
         SoldGrouping::manufacturer,
         {"[BETA LABS]", "/" + crocin + "/10/0/D'COSTA & SONS"}},
    };
    for (const Case& c : cases) {
        const SoldItemList l = list_sold_items(db(), "01/03/26", "31/03/26", c.criterion, c.grouping);
        ASSERT_FALSE(l.refusal) << int(c.criterion);
        EXPECT_EQ(shown(l), c.rows) << int(c.criterion) << " " << int(c.grouping);
    }
}

// The main supplier of each product is what the list found when it asked
// product by product, and its sums what it found by joining every bill line
// to its product: the earlier statement, kept here, against today's, under
// each criterion of the stock.
TEST_F(SoldItemsShopTest, TheMainSuppliersAreThoseOfTheStatementPerProduct)
{
    struct Case {
        SoldCriterion criterion;
        const char* condition;  // the earlier statement's own
        int products;
    } cases[] = {
        {SoldCriterion::all, "", 3},
        {SoldCriterion::zero_stock, " and cur_stk = 0", 1},
        {SoldCriterion::below_min, " and cur_stk < min_stk", 2},
        {SoldCriterion::below_half_min, " and cur_stk < (min_stk / 2)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.criterion));
        const auto earlier = db().rows(
            QString("select g.*, s.name as sname, s.ph from (select max(man_name) as man_name, man_code, "
                    "max(cur_stk) as cur_stk, sum(sqty) as sqty, max(mname) as mname, max(packing) as packing, "
                    "max(medicines.mcode) as mcode from manufactures, medicines, bills where bills.op < 10%1 and "
                    "manufactures.man_code = medicines.man and medicines.mcode = bills.mcode and inv_date >= ? and "
                    "inv_date < ? group by man_name, man_code, mname) g left join lateral (select l.name, l.ph "
                    "from (select supcode, sum(p_sqty + p_fqty) as p_qty from inventory where supcode > 101 and "
                    "mcode = g.mcode group by supcode order by p_qty desc limit 1) m left join ledger_acts l on "
                    "l.code = m.supcode) s on true order by g.man_name, g.mname")
                .arg(c.condition),
            {QDate(2026, 3, 1), QDate(2026, 4, 1)});
        QStringList expected;
        for (const QVariantMap& r : earlier)
            expected << QString("%1/%2/%3/%4/%5/%6")
                            .arg(r.value("mcode").toString(), r.value("mname").toString(),
                                 r.value("sqty").toString(), r.value("cur_stk").toString(),
                                 r.value("sname").toString(), r.value("ph").toString());
        ASSERT_EQ(expected.size(), c.products);
        QStringList now;
        for (const SoldItemRow& r :
             list_sold_items(db(), "01/03/26", "31/03/26", c.criterion, SoldGrouping::manufacturer).rows)
            if (r.is_product())
                now << QString("%1/%2/%3/%4/%5/%6")
                           .arg(r.mcode)
                           .arg(r.mname)
                           .arg(r.sold)
                           .arg(r.cur_stk)
                           .arg(r.supplier, r.phone);
        EXPECT_EQ(now, expected);
    }
}

TEST_F(StockYearTest, TheAgeOfAProductIsTheDaysSinceItsLastBill)
{
    const QDate today(2026, 6, 30);
    db().run_sql("delete from bills");
    db().run_sql("delete from inventory");
    struct Case {
        const char* name;
        int bought_days_ago;
        int billed_days_ago;  // -1: never
        int column;           // -1: not listed
    } cases[] = {
        {"A29", 100, 29, -1}, {"B30", 100, 30, 4}, {"C59", 100, 59, 4}, {"D60", 100, 60, 5},
        {"E89", 100, 89, 5},  {"F90", 100, 90, 6}, {"G-NS", 40, -1, 7}, {"H-NEW", 20, -1, -1},
    };
    int code = 100;
    for (const Case& c : cases) {
        ++code;
        db().run_sql("insert into medicines (mcode, mname, packing, man) values (?, ?, 10, 1)", {code, c.name});
        db().run_sql("insert into inventory (code, op, vdate, pur_bill_dt, mcode, batch, exp_dt, p_sqty, p_fqty, "
                     "packing, modify) values (?, 3, ?, ?, ?, 'X', ?, 1, 0, 10, 0)",
                     {code, today.addDays(-c.bought_days_ago), today.addDays(-c.bought_days_ago), code,
                      QDate(2027, 1, 1)});
        if (c.billed_days_ago >= 0)
            db().run_sql("insert into bills (code, op, cash_no, inv_date, mcode, batch, invt_ref, sqty, rate, modify) "
                         "values (?, 2, 1, ?, ?, 'X', ?, 1, 10, 0)",
                         {code, today.addDays(-c.billed_days_ago), code, code});
    }
    const std::vector<AgeRow> rows = agewise_list(db(), today);
    for (const Case& c : cases) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const AgeRow& r) { return r.mname == c.name; });
        if (c.column < 0) {
            EXPECT_EQ(it, rows.end()) << c.name;
            continue;
        }
        ASSERT_NE(it, rows.end()) << c.name;
        EXPECT_EQ(it->band_column(), c.column) << c.name;
        EXPECT_EQ(it->cells()[size_t(c.column)], c.billed_days_ago < 0 ? "N.S" : QString::number(c.billed_days_ago))
            << c.name;
    }
    const auto stocks = product_stocks(db(), {102, 103});
    ASSERT_EQ(stocks.size(), 2u);
    EXPECT_EQ(stocks[0].second, 9);  // one pack of ten less the unit sold
    EXPECT_EQ(list_csv({"a", "b"}, {{"x,y", "z\"q"}}), "a,b\r\n\"x,y\",\"z\"\"q\"\r\n");
}

// The list is what the statement that read every bought product's last
// bill found, after the program dropped those billed within 30 days: the
// earlier statement, kept here, against today's, over a shop's products:
// two of one name with apostrophes, one bought on the last day that counts
// and one the day after, bills of every kind (a debit note, a line still
// being entered) on either side of the 30 days, one dated after today,
// batches of 1,00,000 units and a product never bought.
TEST_F(StockYearTest, TheListIsTheProductsOfTheEarlierStatementNotBilledFor30Days)
{
    const QDate today(2026, 3, 31);
    db().run_sql("insert into manufactures (man_code, man_name) values (3, 'O''NEIL PHARMA')");
    db().run_sql(
        "insert into medicines (mcode, mname, packing, man) values "
        "(10, 'D''SOUZA''S BALM', 1, 3), (11, 'D''SOUZA''S BALM', 15, 1), (12, 'CROCIN', 10, 2), "
        "(13, 'ZINCOVIT', 10, 3), (14, 'ASPIRIN', 10, 1), (15, 'BENADRYL', 1, 2), (16, 'NEVER', 1, 1), "
        "(17, 'O''NEIL''S GEL', 1, 3)");
    struct Bought {
        int code, mcode, days_ago;
    } bought[] = {{10, 10, 200}, {11, 11, 31}, {12, 11, 100}, {13, 12, 30},
                  {14, 13, 365}, {15, 14, 45}, {16, 14, 0},   {17, 15, 60}, {18, 17, 31}};
    for (const Bought& b : bought)
        db().run_sql(
            "insert into inventory (code, op, vdate, pur_bill_dt, mcode, batch, exp_dt, p_sqty, p_fqty, "
            "packing, modify) values (?, 3, ?, ?, ?, 'X', ?, 100000, 0, 1, 0)",
            {b.code, today.addDays(-b.days_ago), today.addDays(-b.days_ago), b.mcode, QDate(2027, 3, 31)});
    db().run_sql("insert into inventory (code, op, vdate, mcode, batch, exp_dt, p_sqty, packing, modify) "
                 "values (19, 1, ?, 16, 'X', '2027-03-31', 100000, 1, 0)",
                 {today.addDays(-400)});
    struct Sale {
        int op, mcode, days_ago, modify;
    } sales[] = {{2, 10, 30, 0}, {2, 10, 200, 0}, {10, 11, 45, 0}, {3, 11, 31, 0},
                 {1, 12, 31, 0}, {2, 13, -5, 0},  {2, 13, 300, 0}, {2, 14, 90, 5},
                 {2, 15, 30, 0}, {2, 15, 29, 7},  {2, 16, 1, 0}};
    int code = 50;
    for (const Sale& b : sales) {
        // Each sold from its product's first batch (the one never bought,
        // from opening stock of its own with no bill date).
        const int batch =
            b.mcode == 16 ? 19 : std::find_if(std::begin(bought), std::end(bought), [&](const Bought& r) {
                                     return r.mcode == b.mcode;
                                 })->code;
        db().run_sql(
            "insert into bills (code, op, cash_no, inv_date, mcode, batch, invt_ref, sqty, rate, modify) "
            "values (?, ?, 1, ?, ?, 'X', ?, 2, 10, ?)",
            {++code, b.op, today.addDays(-b.days_ago), b.mcode, batch, b.modify});
    }
    QStringList expected;
    for (const QVariantMap& r : db().rows(
             "select p.*, (select max(inv_date) from bills b where b.mcode = p.mcode) as last_bill from "
             "(select inventory.mcode as mcode, max(mname) as mname, max(medicines.packing) as pack, "
             "max(man_code) as manc, max(man_name) as mann from medicines, inventory, manufactures "
             "where man = man_code and medicines.mcode = inventory.mcode and pur_bill_dt < ? "
             "group by inventory.mcode) p order by p.mname, p.mcode",
             {today.addDays(-30)})) {
        const QVariant last = r.value("last_bill");
        const int days = last.isNull() ? -1 : int(last.toDate().daysTo(today));
        if (!last.isNull() && days < 30)
            continue;
        expected << QString("%1/%2/%3/%4/%5/%6")
                        .arg(r.value("mcode").toString(), r.value("mname").toString(),
                             r.value("pack").toString(), r.value("manc").toString(),
                             r.value("mann").toString())
                        .arg(days);
    }
    ASSERT_EQ(expected.size(), 4) << expected.join(' ').toStdString();
    QStringList now;
    for (const AgeRow& a : agewise_list(db(), today))
        now << QString("%1/%2/%3/%4/%5/%6")
                   .arg(a.mcode)
                   .arg(a.mname)
                   .arg(a.packing)
                   .arg(a.man_code)
                   .arg(a.man_name)
                   .arg(a.days);
    EXPECT_EQ(now, expected);
}

}  // namespace
}  // namespace tarvo::stock_reports
