// The order screen's statements against a data file: gathering, sales,
// saving (numbers under a lock, opened orders written only as read),
// opening, deleting and the status cycle between two workstations.
#include "order_fixture.h"
#include "orders/order_data.h"

#include <QSqlDatabase>
#include <algorithm>
#include <gtest/gtest.h>

namespace tarvo::orders {
namespace {

using test::OrderYearTest;

class OrderData : public OrderYearTest {};

QStringList products(const OrderSheet& rows)
{
    QStringList out;
    for (const OrderRow& r : rows) out << r[col_product];
    return out;
}

TEST_F(OrderData, GetProductsListsTheShortOnesWithTheirNewestFreeGoods)
{
    Gathering g;
    g.supcode = 301;
    const OrderSheet rows = gather_short_products(db(), g);
    // ASPIRIN and two history rows, then CALPOL; BROMO is not short, DIGENE discontinued.
    ASSERT_EQ(products(rows), QStringList({"ASPIRIN", "", "", "CALPOL"}));
    EXPECT_EQ(rows[0][col_serial], "1");
    EXPECT_EQ(rows[3][col_serial], "2");
    EXPECT_EQ(rows[0][col_ord], "7");
    EXPECT_EQ(rows[0][col_lat_shm], "4 + 2 / 0.00");
    EXPECT_EQ(rows[0][col_shm_date], "05/03/26");
    EXPECT_EQ(rows[0][col_supplier], "ALPHA PHARMA");
    EXPECT_EQ(rows[1][col_lat_shm], "3 + 0 / 1.50");
    EXPECT_EQ(rows[1][col_supplier], "BETA PHARMA");
    EXPECT_EQ(rows[2][col_shm_date], "05/01/26");
    EXPECT_TRUE(rows[1][col_mcode].isEmpty());

    g.history_rows = 1;
    g.all_products = true;
    EXPECT_EQ(products(gather_short_products(db(), g)), QStringList({"ASPIRIN", "BROMO", "CALPOL"}));

    g.supcode = 302;
    EXPECT_TRUE(gather_short_products(db(), g).empty());
}

TEST_F(OrderData, ProductsOnAnOrderLeaveOrStayMarkedByTheOrderFlow)
{
    db().run_sql(
        "insert into order_tbl (code, ord_no, mcode, supcode, qty, ord_can) values (1, 1, 1, 301, 5, 2), "
        "(2, 2, 3, 301, 5, 0)");
    Gathering g;
    g.supcode = 301;
    g.history_rows = 1;
    EXPECT_TRUE(gather_short_products(db(), g).empty()) << "any line, whatever its status, leaves it out";
    g.kle_gkk = 1;
    const OrderSheet rows = gather_short_products(db(), g);
    ASSERT_EQ(products(rows), QStringList({"ASPIRIN", "CALPOL"}));
    EXPECT_FALSE(rows[0].on_pending) << "its line is cancelled";
    EXPECT_TRUE(rows[1].on_pending);
}

TEST_F(OrderData, SalesOfTheMonthOrOfAHalfOpenRange)
{
    db().run_sql(
        "insert into avg_sale (mcode, month_year, s_qty) values (1, 122007, 11), (1, 12008, 22), "
        "(2, 122007, 5)");
    SalesPeriod p;
    p.today = QDate(2008, 1, 20);
    EXPECT_EQ(period_sales(db(), p, {1, 2, 3}), (std::map<long long, double>{{1, 11}, {2, 5}}));
    p.kind = SalesPeriod::this_month;
    EXPECT_EQ(period_sales(db(), p, {1, 2}), (std::map<long long, double>{{1, 22}}));

    db().run_sql("alter table bills disable trigger user");
    const char* sale = "insert into bills (code, op, inv_date, mcode, sqty) values (?, ?, ?, 1, ?)";
    db().run_sql(sale, {1, 2, QDate(2009, 3, 1), 4});
    db().run_sql(sale, {2, 1, QDate(2009, 3, 31), 3});
    db().run_sql(sale, {3, 2, QDate(2009, 4, 1), 100});   // the To day is left out
    db().run_sql(sale, {4, 10, QDate(2009, 3, 10), 50});  // a debit note is no sale
    // Saved lines, each under a number of its kind.
    db().run_sql("update bills set cash_no = case op when 2 then code else 0 end, counter_no = case op when 1 "
                 "then code else 0 end, credit_no = case op when 3 then code else 0 end, debit_no = case op "
                 "when 10 then code else 0 end");
    // Written past the triggers: the kept months follow, as a tool's repair puts them.
    db().scalar("select product_month_sums_refill()");
    p.kind = SalesPeriod::date_range;
    p.from = QDate(2009, 3, 1);
    p.to = QDate(2009, 4, 1);
    EXPECT_EQ(period_sales(db(), p, {1}), (std::map<long long, double>{{1, 7}}));
}

// Every product of a supplier is a sheet of thousands: its sales are the
// period's sums of every product, kept for the sheet's own, and are what
// the products asked for a few at a time find: a product sold 1,00,000 in
// the month, one sold only outside the sheet or the period, a debit note,
// lines on the first day of a range and on the day after it.
TEST_F(OrderData, ASheetOfThousandsTakesTheSalesItsProductsFindAFewAtATime)
{
    std::vector<long long> sheet{1, 2, 3};
    for (long long c = 1000; c < 1700; ++c) sheet.push_back(c);
    db().run_sql(
        "insert into avg_sale (mcode, month_year, s_qty) values (1, 22009, 100000), (1, 12009, 5), "
        "(1000, 22009, 7), (1699, 22009, 3), (5000, 22009, 40), (2, 12009, 9)");
    db().run_sql("alter table bills disable trigger user");
    const char* sale = "insert into bills (code, op, inv_date, mcode, sqty) values (?, ?, ?, ?, ?)";
    int code = 0;
    for (auto [op, day, mcode, qty] : {std::tuple{2, QDate(2009, 3, 1), 1, 100000},
                                       {3, QDate(2009, 3, 31), 1, 4},
                                       {1, QDate(2009, 3, 15), 1000, 2},
                                       {10, QDate(2009, 3, 10), 1000, 50},
                                       {2, QDate(2009, 4, 1), 1699, 8},
                                       {2, QDate(2009, 3, 2), 5000, 6},
                                       {2, QDate(2009, 2, 28), 2, 1}})
        db().run_sql(sale, {++code, op, day, mcode, qty});
    // Saved lines, each under a number of its kind.
    db().run_sql("update bills set cash_no = case op when 2 then code else 0 end, counter_no = case op when 1 "
                 "then code else 0 end, credit_no = case op when 3 then code else 0 end, debit_no = case op "
                 "when 10 then code else 0 end");
    // Written past the triggers: the kept months follow, as a tool's repair puts them.
    db().scalar("select product_month_sums_refill()");
    SalesPeriod month;
    month.today = QDate(2009, 3, 20);
    SalesPeriod range;
    range.kind = SalesPeriod::date_range;
    range.from = QDate(2009, 3, 1);
    range.to = QDate(2009, 4, 1);
    const std::pair<SalesPeriod, std::map<long long, double>> cases[] = {
        {month, {{1, 100000}, {1000, 7}, {1699, 3}}},
        {range, {{1, 100004}, {1000, 2}}},
    };
    for (const auto& [period, expected] : cases) {
        std::map<long long, double> few_at_a_time;
        for (size_t i = 0; i < sheet.size(); i += 100) {
            const std::vector<long long> part(sheet.begin() + long(i),
                                              sheet.begin() + long(std::min(sheet.size(), i + 100)));
            for (const auto& [mcode, qty] : period_sales(db(), period, part)) few_at_a_time[mcode] = qty;
        }
        EXPECT_EQ(few_at_a_time, expected) << int(period.kind);
        EXPECT_EQ(period_sales(db(), period, sheet), expected) << int(period.kind);
    }
}

// A range of dates takes its whole months from each product's kept months
// of sales and the days at its edges from the lines: whatever the range,
// the sums are the lines'. Lines of 1,00,000 units on the year's first and
// last days and a month's edges, a debit note, a line being entered (a
// draft, no sale), lines changed, moved to another month and deleted.
TEST_F(OrderData, ARangesSalesAreItsLinesWhateverMonthsItSpans)
{
    const char* sale =
        "insert into bills (code, op, cash_no, counter_no, credit_no, debit_no, inv_date, mcode, "
        "sqty) values (?, ?, ?, ?, ?, ?, ?, ?, ?)";
    struct Line {
        int op, cash, counter, credit, debit;
        QDate day;
        int mcode, qty;
    };
    const Line lines[] = {
        {2, 1, 0, 0, 0, QDate(2026, 4, 1), 1, 100000}, {1, 0, 2, 0, 0, QDate(2026, 4, 30), 1, 3},
        {3, 0, 0, 3, 0, QDate(2026, 5, 1), 2, 7},      {2, 4, 0, 0, 0, QDate(2026, 5, 15), 1, 2},
        {10, 0, 0, 0, 5, QDate(2026, 5, 20), 1, 50},   {2, 0, 0, 0, 0, QDate(2026, 6, 30), 2, 9},
        {2, 6, 0, 0, 0, QDate(2026, 7, 1), 3, 1},      {1, 0, 7, 0, 0, QDate(2027, 3, 31), 1, 100000},
        {3, 0, 0, 8, 0, QDate(2027, 3, 1), 2, 4},
    };
    int code = 100;
    for (const Line& l : lines)
        db().run_sql(sale, {++code, l.op, l.cash, l.counter, l.credit, l.debit, l.day, l.mcode, l.qty});
    db().run_sql("update bills set sqty = 11 where code = 104");                // units changed
    db().run_sql("update bills set inv_date = '2026-06-01' where code = 103");  // to another month
    db().run_sql("delete from bills where code = 107");                         // deleted

    const std::vector<long long> few{1, 2, 3};
    std::vector<long long> thousands{1, 2, 3};
    for (long long c = 1000; c < 1600; ++c) thousands.push_back(c);
    const QDate ranges[][2] = {
        {QDate(2026, 4, 1), QDate(2027, 4, 1)},    // the year
        {QDate(2026, 5, 1), QDate(2026, 6, 1)},    // one month
        {QDate(2026, 4, 30), QDate(2026, 7, 2)},   // a month's last day to the next but one's first
        {QDate(2026, 5, 15), QDate(2026, 5, 16)},  // one day
        {QDate(2026, 4, 2), QDate(2026, 6, 1)},    // a month and its first day short
        {QDate(2026, 4, 1), QDate(2026, 4, 30)},   // a month's last day short
        {QDate(2027, 3, 1), QDate(2027, 4, 1)},    // the year's last month
    };
    for (const auto& r : ranges) {
        SalesPeriod p;
        p.kind = SalesPeriod::date_range;
        p.from = r[0];
        p.to = r[1];
        std::map<long long, double> lines_sum;
        for (Recordset rs = db().open_query("select mcode, sum(sqty) as q from bills where op < 10 and "
                                            "(cash_no > 0 or counter_no > 0 or credit_no > 0) and "
                                            "inv_date >= ? and inv_date < ? group by mcode",
                                            {p.from, p.to});
             !rs.eof(); rs.move_next())
            lines_sum[rs.integer("mcode")] = rs["q"].toDouble();
        const std::string trace =
            p.from.toString(Qt::ISODate).toStdString() + " to " + p.to.toString(Qt::ISODate).toStdString();
        EXPECT_FALSE(lines_sum.empty()) << trace;
        EXPECT_EQ(period_sales(db(), p, few), lines_sum) << trace;
        EXPECT_EQ(period_sales(db(), p, thousands), lines_sum) << trace;
    }
}

TEST_F(OrderData, GetAvgSalesAddsWhatSellsFasterThanItsStock)
{
    db().run_sql("insert into avg_sale (mcode, month_year, s_qty) values (2, ?, 45)",
                 {month_key(QDate::currentDate().addMonths(-1))});
    SalesPeriod p;
    p.today = QDate::currentDate();
    SalesGathering found = gather_by_sales(db(), 301, p);
    EXPECT_FALSE(found.none);
    ASSERT_EQ(found.rows.size(), 1u);
    EXPECT_EQ(found.rows[0][col_product], "BROMO");
    EXPECT_EQ(found.rows[0][col_serial], "0");
    EXPECT_EQ(found.rows[0][col_avg_sale], "45");
    EXPECT_EQ(found.rows[0][col_ord], "3");  // (45 - 20) / 10 rounded up
    EXPECT_TRUE(gather_by_sales(db(), 302, p).none);
}

TEST_F(OrderData, RemoveNeverPurchasedTakesHistoryRowsToo)
{
    Gathering g;
    g.supcode = 301;
    OrderSheet rows = gather_short_products(db(), g);
    remove_never_purchased(db(), rows);
    EXPECT_EQ(products(rows), QStringList({"ASPIRIN"}));
}

TEST_F(OrderData, LevelsAreWholeNumbersOrNotWritten)
{
    EXPECT_TRUE(write_levels(db(), 1, "60", ""));
    EXPECT_EQ(db().scalar("select min_stk || '/' || ord_level from medicines where mcode = 1").toString(),
              "60/0");
    for (const char* bad : {"-1", "2.5", "12abc", "1; drop table medicines", "99999999999"})
        EXPECT_FALSE(write_levels(db(), 1, bad, "5")) << bad;
    EXPECT_TRUE(write_level(db(), 1, LevelKind::ord_level, "120"));
    EXPECT_EQ(db().scalar("select min_stk || '/' || ord_level from medicines where mcode = 1").toString(),
              "60/120");
}

OrderRow line(long long mcode, const QString& ord, const QString& shm = "0")
{
    OrderRow r;
    r[col_mcode] = QString::number(mcode);
    r[col_ord] = ord;
    r[col_shm] = shm;
    r[col_avg_sale] = "9";
    return r;
}

OrderRow history()
{
    OrderRow r;
    r[col_lat_shm] = "2 + 1 / 0.00";
    return r;
}

OrderSaved save(Db& db, const OrderSheet& rows, int opened = 0, bool authorise = true, bool loose = false)
{
    SaveOrder o;
    o.loose = loose;
    o.supcode = 301;
    o.date = QDate(2026, 3, 20);
    o.authorise = authorise;
    o.opened_no = opened;
    o.rows = &rows;
    return save_order(db, o);
}

TEST_F(OrderData, NewOrderTakesTheNextNumberAndKeys)
{
    db().run_sql("insert into order_tbl (code, ord_no, mcode, supcode, qty) values (40, 11, 9, 301, 1)");
    const OrderSheet rows = {line(1, "7"), history(), line(2, "0"), line(3, "2", "1"), line(4, "0", "3")};
    const OrderSaved s = save(db(), rows);
    ASSERT_EQ(s.kind, OrderSaved::saved);
    EXPECT_EQ(s.ord_no, 12);
    EXPECT_EQ(s.lines, 3);
    EXPECT_EQ(
        db().rows("select code, mcode, qty, fqty, man_code, schm_disc::int as sd, ord_exe, ord_can, avg_sal "
                  "from order_tbl where ord_no = 12 order by code")
            .size(),
        3u);
    EXPECT_EQ(
        db().scalar(
                "select string_agg(code || ':' || mcode || ':' || qty || '+' || fqty || ':' || man_code || "
                "':' || schm_disc::int || ':' || ord_exe || ':' || ord_can || ':' || avg_sal || ':' || "
                "ord_date, ' ' order by code) from order_tbl where ord_no = 12")
            .toString(),
        "41:1:7+0:0:0:1:0:9:2026-03-20 42:3:2+1:0:0:1:0:9:2026-03-20 43:4:0+3:0:0:1:0:9:2026-03-20");

    const OrderSheet only_history = {history(), history()};
    EXPECT_EQ(save(db(), only_history).kind, OrderSaved::nothing);
    EXPECT_EQ(order_saved_text(save(db(), {})), "NOTHING TO SAVE");
}

TEST_F(OrderData, NegativeQuantitiesAreRefused)
{
    for (const OrderRow& bad : {line(1, "-2"), line(1, "2", "-1")}) {
        const OrderSaved s = save(db(), {line(3, "1"), bad});
        EXPECT_EQ(s.kind, OrderSaved::negative);
        EXPECT_EQ(order_saved_text(s), "NEGATIVE QUANTITY NOT ALLOWED.");
    }
    EXPECT_EQ(db().scalar("select count(*) from order_tbl").toInt(), 0);
}

// Order lines hold whole packs or units: 2.5 is never saved as 2, nor 0.4
// as a line of 0 that prints.
TEST_F(OrderData, FractionalQuantitiesAreRefusedNeverCut)
{
    for (const OrderRow& bad : {line(1, "2.5"), line(1, "0.4"), line(1, "2", "0.5")}) {
        const OrderSaved s = save(db(), {line(3, "1"), bad});
        EXPECT_EQ(s.kind, OrderSaved::fractional);
        EXPECT_EQ(order_saved_text(s), "FRACTIONAL QUANTITY NOT ALLOWED.");
    }
    EXPECT_EQ(db().scalar("select count(*) from order_tbl").toInt(), 0);
    ASSERT_EQ(save(db(), {line(1, "2.0"), line(3, "3")}).kind, OrderSaved::saved);
    EXPECT_EQ(db().scalar("select string_agg(qty::text, ',' order by mcode) from order_tbl").toString(),
              "2,3");
}

// Four workstations save at once, each having begun and waiting for the
// order numbers' turn while another session holds it and keeps the orders
// from being written: each order takes a number of its own.
TEST_F(OrderData, SimultaneousSavesTakeTwoNumbers)
{
    Db holder = file.open_another();
    holder.begin();
    holder.scalar("select public.tarvo_take_turn('order_numbers', 0)");
    holder.run_sql("lock table order_tbl in share mode");
    std::vector<int> numbers(4), tries(4);
    const std::vector<QString> failures =
        tarvo::test::workstations_released_together(4, file.params(), db(), holder, [&](Db& own, int w) {
            const OrderSheet rows = {line(1, "1"), line(3, "2")};
            const OrderSaved s = save(own, rows);
            numbers[size_t(w)] = s.ord_no;
            tries[size_t(w)] = s.tx.tries;
            return s.kind == OrderSaved::saved;
        });
    for (const QString& f : failures) EXPECT_TRUE(f.isEmpty()) << f.toStdString();
    // One after the other at the turn: none met another's number or keys.
    EXPECT_EQ(tries, (std::vector<int>{1, 1, 1, 1}));
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(db().scalar("select count(distinct code) from order_tbl").toInt(), 8);
}

TEST_F(OrderData, OpenedOrderIsRewrittenOnlyAsItWasRead)
{
    ASSERT_EQ(save(db(), {line(1, "7"), line(3, "2")}).kind, OrderSaved::saved);
    std::optional<OpenedOrder> a = open_order(db(), 1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->supcode, 301);
    EXPECT_TRUE(a->authorised);
    ASSERT_EQ(a->rows.size(), 2u + rows_for_new_products);
    EXPECT_EQ(a->rows[0][col_product], "ASPIRIN");
    EXPECT_EQ(a->rows[0][col_ord], "7");
    EXPECT_EQ(a->rows[0][col_status], "Pending");
    EXPECT_EQ(a->rows[0][col_code], "1");
    EXPECT_FALSE(open_order(db(), 5));

    Db other = file.open_another();
    std::optional<OpenedOrder> b = open_order(other, 1);

    // A: CALPOL's line to 0 (deleted), ASPIRIN to 8, BROMO added in an empty row.
    a->rows[1][col_ord] = "0";
    a->rows[0][col_ord] = "8";
    fill_chosen_product(db(), a->rows[2], 2);
    EXPECT_EQ(a->rows[2][col_pack], "10");
    a->rows[2][col_ord] = "3";
    const OrderSaved s = save(db(), a->rows, 1, false);
    ASSERT_EQ(s.kind, OrderSaved::saved);
    EXPECT_EQ(s.lines, 3);
    EXPECT_EQ(
        db().scalar(
                "select string_agg(code || ':' || mcode || ':' || qty || ':' || ord_exe, ' ' order by code) "
                "from order_tbl where ord_no = 1")
            .toString(),
        "1:1:8:0 2:2:3:0");

    // B read the order before A's SAVE: its SAVE writes nothing.
    b->rows[0][col_shm] = "1";
    const OrderSaved refused = save(other, b->rows, 1);
    EXPECT_EQ(refused.kind, OrderSaved::changed);
    EXPECT_EQ(order_saved_text(refused), "ORDER CHANGED ON OTHER COMPUTER. OPEN IT AGAIN.");
    EXPECT_EQ(db().scalar("select sum(fqty) from order_tbl").toInt(), 0);
}

// An opened order of supplier 301 saved under another supplier would hold
// two suppliers' lines under one number: nothing is written.
TEST_F(OrderData, AnOpenedOrderKeepsItsSupplier)
{
    ASSERT_EQ(save(db(), {line(1, "7")}).kind, OrderSaved::saved);
    std::optional<OpenedOrder> a = open_order(db(), 1);
    ASSERT_TRUE(a);
    fill_chosen_product(db(), a->rows[1], 2);
    a->rows[1][col_ord] = "3";
    SaveOrder o;
    o.supcode = 302;
    o.date = QDate(2026, 3, 20);
    o.opened_no = 1;
    o.rows = &a->rows;
    EXPECT_EQ(save_order(db(), o).kind, OrderSaved::changed);
    EXPECT_EQ(db().scalar("select string_agg(distinct supcode::text, ',') from order_tbl where ord_no = 1")
                  .toString(),
              "301");
    EXPECT_EQ(db().scalar("select count(*) from order_tbl").toInt(), 1);
}

TEST_F(OrderData, StatusClickWritesOnlyOverTheStatusShown)
{
    ASSERT_EQ(save(db(), {line(1, "7")}).kind, OrderSaved::saved);
    Db other = file.open_another();
    const auto a = cycle_status(db(), 1, "Pending");
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->changed_elsewhere);
    EXPECT_EQ(a->status, "Concluded");
    const auto b = cycle_status(other, 1, "Pending");
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->changed_elsewhere);
    EXPECT_EQ(b->status, "Concluded");
    EXPECT_EQ(db().scalar("select ord_can from order_tbl where code = 1").toInt(), 1);
    // The cycle: Concluded, Cancelled, Pending.
    EXPECT_EQ(cycle_status(db(), 1, "Concluded")->status, "Cancelled");
    EXPECT_EQ(db().scalar("select ord_can from order_tbl where code = 1").toInt(), 2);
    EXPECT_EQ(cycle_status(db(), 1, "Cancelled")->status, "Pending");
    EXPECT_EQ(db().scalar("select ord_can from order_tbl where code = 1").toInt(), 0);
    EXPECT_FALSE(cycle_status(db(), 0, ""));
}

TEST_F(OrderData, PreviousOrdersAndDelete)
{
    ASSERT_EQ(save(db(), {line(1, "7")}).kind, OrderSaved::saved);
    ASSERT_EQ(save(db(), {line(3, "1")}).kind, OrderSaved::saved);
    db().run_sql("insert into order_tbl (code, ord_no, mcode, supcode, qty) values (9, 3, 1, 999, 1)");
    const auto list = previous_orders(db());
    ASSERT_EQ(list.size(), 2u) << "an order of a supplier no longer there is left out";
    EXPECT_EQ(list[0].text, "2-alpha pharma");
    EXPECT_EQ(list[0].key, 2);
    EXPECT_TRUE(order_exists(db(), 2));
    EXPECT_TRUE(delete_order(db(), 2).ok);
    EXPECT_FALSE(order_exists(db(), 2));
    EXPECT_TRUE(order_exists(db(), 1));
}

// The printed order: its pending and concluded lines, not the cancelled
// one, each saying whether its quantity is packs or loose units; an order
// opened again comes back in the unit it was saved in.
TEST_F(OrderData, ThePrintedOrderLeavesOutCancelledLinesAndSaysItsUnit)
{
    tarvo::test::PrintToFiles printers;
    for (bool loose : {false, true}) {
        SCOPED_TRACE(loose);
        const OrderSaved s = save(db(), {line(1, "17"), line(2, "4"), line(3, "25")}, 0, true, loose);
        ASSERT_EQ(s.kind, OrderSaved::saved);
        const long long calpol =
            db().scalar("select code from order_tbl where ord_no = ? and mcode = 3", {s.ord_no}).toLongLong();
        ASSERT_TRUE(cycle_status(db(), calpol, "Pending"));
        ASSERT_TRUE(cycle_status(db(), calpol, "Concluded"));  // now Cancelled
        const long long bromo =
            db().scalar("select code from order_tbl where ord_no = ? and mcode = 2", {s.ord_no}).toLongLong();
        ASSERT_TRUE(cycle_status(db(), bromo, "Pending"));  // Concluded: still on the order
        const size_t jobs = printers.jobs().size();
        const ReportResult r = run_order_report(state, order_print_run(s.ord_no, false, false));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.records, 2);
        ASSERT_EQ(printers.jobs().size(), jobs + 1);
        const QString text = tarvo::test::pdf_text(printers.jobs().back().file);
        EXPECT_TRUE(text.contains("aspirin")) << text.toStdString();
        EXPECT_TRUE(text.contains("bromo"));
        EXPECT_FALSE(text.contains("calpol"));
        EXPECT_EQ(text.count(loose ? "Units" : "Packs"), 2) << text.toStdString();
        EXPECT_FALSE(text.contains(loose ? "Packs" : "Units"));
        const std::optional<OpenedOrder> opened = open_order(db(), s.ord_no);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->loose, loose);
    }
}

TEST_F(OrderData, PrintRunFollowsLaserAndScreen)
{
    const ReportRun laser = order_print_run(12, true, true);
    EXPECT_EQ(template_relative_path(laser), "sal_rpts/order_manage_s.rpt");
    EXPECT_EQ(laser.selection, "{order_tbl.ord_no}=12 and {order_tbl.ord_can}<>2");
    EXPECT_EQ(laser.output, ReportOutput::preview);
    EXPECT_EQ(laser.zoom, 114);
    const ReportRun draft = order_print_run(12, false, false);
    EXPECT_EQ(template_relative_path(draft), "sal_rpts/order_manage.rpt");
    EXPECT_EQ(draft.output, ReportOutput::printer);
}

}  // namespace
}  // namespace tarvo::orders
