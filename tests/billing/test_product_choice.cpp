// The product choice: batches from the bill month on, the group's good and
// expired stock, the manufacturer with its rack and each supplier once, and
// the 30 days' sales and receipts.
#include "billing/product_choice.h"
#include "billing_fixture.h"

#include <gtest/gtest.h>

namespace tarvo::billing {
namespace {

using namespace tarvo::billing::test;

const QDate bill_date(2025, 6, 15);

class Choice : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        db().run_sql(
            "insert into ledger_acts (code, name, type, ph) values (201, 'Acme Pharma', 23, '111'), "
            "(202, 'Bharat Agencies', 23, '222'), (203, 'ACME PHARMA', 23, '333')");
        db().run_sql("insert into sup_det (sup_code, man_code) values (203, 1), (202, 1)");
        add_group_products(db());
        add_product(db(), {.mcode = 9, .name = "Dolo", .packing = 1, .man = 1, .rack = 4});
        // Expiring in the bill month (4 units), in March 2026 (a purchase of
        // one pack of 10, and none),
        // the month before the bill (7).
        add_batch(db(), {.code = 51,
                         .mcode = 7,
                         .batch = "MAR-A",
                         .exp_dt = QDate(2026, 3, 1),
                         .units = 1,
                         .rate = "9.5",
                         .supcode = 201,
                         .op = 3});
        add_batch(db(), {.code = 52,
                         .mcode = 7,
                         .batch = "JUN",
                         .exp_dt = QDate(2025, 6, 1),
                         .units = 4,
                         .rate = "9.25",
                         .supcode = 201});
        add_batch(db(), {.code = 53, .mcode = 7, .batch = "MAR-B", .exp_dt = QDate(2026, 3, 1), .units = 0});
        add_batch(db(), {.code = 54, .mcode = 7, .batch = "MAY", .exp_dt = QDate(2025, 5, 1), .units = 7});
        add_batch(db(), {.code = 55, .mcode = 8, .exp_dt = QDate(2024, 12, 1), .units = 3});
    }
};

TEST_F(Choice, BatchesFromTheBillMonthOnEarliestFirst)
{
    const ProductChoice c = choose_product(db(), cashbill_member(), 7, bill_date, false, bill_date);
    ASSERT_EQ(c.batches.size(), 2u);
    EXPECT_EQ(c.batches[0].batch, "JUN");
    EXPECT_EQ(c.batches[1].batch, "MAR-A");
    EXPECT_EQ(c.stock, 14);
    EXPECT_EQ(c.packing, "10");
    EXPECT_EQ(c.min_stk, 20);
    EXPECT_TRUE(c.below_minimum());
    EXPECT_EQ(c.preset_quantity(), "");
    EXPECT_FALSE(c.history);

    const QStringList june = g3_cells(c.batches[0]);
    EXPECT_EQ(june[g3_exp], "Jun-2025");
    EXPECT_EQ(june[g3_rate], "9.2500");
    EXPECT_EQ(june[g3_code], "52");
    EXPECT_EQ(june[g3_sup], "ACME PHARMA");
    EXPECT_EQ(june[g3_pq], "") << "opening stock has no purchase quantities";
    EXPECT_EQ(g3_cells(c.batches[1])[g3_pq], "1--0");
}

TEST_F(Choice, GroupMakerAndEachSupplierOnce)
{
    const ProductChoice c = choose_product(db(), cashbill_member(), 7, bill_date, false, bill_date);
    ASSERT_EQ(c.group.size(), 2u);
    EXPECT_EQ(c.group[0].name, "CALPOL");
    EXPECT_EQ(c.group[0].sqty, 0);
    EXPECT_EQ(c.group[0].eqty, 3);
    EXPECT_EQ(c.group[1].sqty, 14);
    EXPECT_EQ(c.group[1].eqty, 7);
    EXPECT_TRUE(c.group_holds_expired());

    ASSERT_TRUE(c.maker);
    EXPECT_EQ(c.maker->manufacturer, "CIPLA");
    EXPECT_EQ(c.maker->rack, "SHELF A");
    // The stock's supplier in capitals; the manufacturer's two, but the one
    // already shown (by name in capitals) left out.
    ASSERT_EQ(c.suppliers.size(), 2u);
    EXPECT_EQ(c.suppliers[0].name, "ACME PHARMA");
    EXPECT_EQ(c.suppliers[0].phone, "111");
    EXPECT_EQ(c.suppliers[1].name, "Bharat Agencies");

    const ProductChoice single = choose_product(db(), cashbill_member(), 9, bill_date, false, bill_date);
    EXPECT_TRUE(single.group.empty()) << "group 0 has no group grid";
    EXPECT_TRUE(single.batches.empty());
    EXPECT_EQ(single.preset_quantity(), "1");
}

TEST_F(Choice, ThirtyDaysOfSalesAndReceipts)
{
    const QDate today(2025, 6, 20);
    // Sold: two saved lines today, one of a debit note (not a sale), a
    // line of a bill still in progress (no sale), one 29 days back, one 30
    // days back (outside).
    write_draft(db(), {.mcode = 7, .qty = 2, .bill_no = 11, .inv_date = today});
    write_draft(db(), {.op = 1, .mcode = 7, .qty = 3, .bill_no = 12, .inv_date = today});
    write_draft(db(), {.mcode = 7, .qty = 9, .inv_date = today});
    write_draft(db(), {.mcode = 7, .qty = 5, .bill_no = 13, .inv_date = today.addDays(-29)});
    write_draft(db(), {.mcode = 7, .qty = 6, .bill_no = 14, .inv_date = today.addDays(-30)});
    db().run_sql("insert into bills (code, op, debit_no, mcode, sqty, inv_date) values (900, 10, 1, 7, 8, ?)",
                 {today});
    // Received: a purchase of 2 + 1 packs of 10 and a return of 4 units the same day.
    add_batch(db(), {.code = 71, .mcode = 7, .units = 2, .op = 3, .vdate = today.addDays(-1)});
    db().run_sql("update inventory set p_fqty = 1 where code = 71");
    add_batch(db(), {.code = 72, .mcode = 7, .units = 4, .op = 2, .vdate = today.addDays(-1)});

    const ProductChoice c = choose_product(db(), counter_member(), 7, bill_date, true, today);
    ASSERT_TRUE(c.history);
    const DailyFigures& h = *c.history;
    EXPECT_EQ(h.sold[29], 5);
    EXPECT_EQ(h.sold[0], 5);
    EXPECT_EQ(h.sold_total, 10);
    EXPECT_EQ(h.received[28], 34);
    EXPECT_EQ(h.received_total, 34);
    EXPECT_EQ(g6_headings(today).front(), "22");
    EXPECT_EQ(g6_headings(today).at(29), "20");
    EXPECT_EQ(g6_headings(today).back(), "STOCK/PUR");
}

}  // namespace
}  // namespace tarvo::billing
