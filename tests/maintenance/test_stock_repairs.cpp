/*
 * Plants rows in a test database, runs a stock, day book or bill repair on them, and compares what
 * the repair reports with what the tables then hold. Disagreements that the triggers would keep
 * from arising are written between a disable and an enable of the inventory table's user triggers;
 * left off, a product's stock would no longer follow its batches. Several repairs run a second
 * time and must find nothing more, while the duplicate-line delete needs a run for each surplus
 * row. The test of two workstations uses threads with connections of their own and joins them
 * before reading their results.
 */
#include "service_fixture.h"

#include "maintenance/stock_repairs.h"

#include <thread>

using namespace tarvo;
using namespace tarvo::test;

TEST_F(ServiceTest, TheChecksCountWithoutChangingAnything)
{
    // An empty table gives 0, so a caller needs no separate case for a file without stock.
    EXPECT_EQ(highest_stock_code(db()), 0);
    db().run_sql("insert into ledger_acts (code, name, type) values (201, 'SUPPLIER', 23)");
    product(1, 10);
    product(2, 10);
    stock(1, 1, 3, 2, 10);
    stock(7, 2, 3, 1, 10);
    db().run_sql("update inventory set supcode = 201 where code = 1");
    db().run_sql("update inventory set supcode = 305 where code = 7");
    stock(3, 3, 1, 5, 1);  // a product without its row
    // Batch 1 held 2 packs of 10; 4 sold leaves 16 units, and product 1's cur_stk follows to 16.
    sell(1, 1, 4);
    EXPECT_EQ(highest_stock_code(db()), 7);
    EXPECT_EQ(suppliers_without_account(db()), QList<long long>{305});
    // The one disagreement is product 3, which has a batch but no medicines row to compare it
    // with.
    EXPECT_EQ(count_stock_disagreements(db()), 1);
    EXPECT_EQ(count_batches_off_bills(db()), 0);
    db().run_sql("update medicines set cur_stk = 3 where mcode = 2");
    db().run_sql("alter table inventory disable trigger user");
    // With the triggers off this changes the batch alone: it says 20 while cur_stk stays at 16 and
    // the bills leave 20 - 4 = 16. That adds product 1 to the disagreements, after product 2 (3
    // against 10), and puts one batch off its bills.
    db().run_sql("update inventory set a_sqty = 20 where code = 1");
    db().run_sql("alter table inventory enable trigger user");
    EXPECT_EQ(count_stock_disagreements(db()), 3);
    EXPECT_EQ(count_batches_off_bills(db()), 1);
}

TEST_F(ServiceTest, ReferenceRowsBecomePurchasesWithTheirUnitsWhereTheyAre)
{
    product(1, 10);
    // Both rows start as op 1, where the quantity counts units and the rate is a unit's: row 5 has
    // 3 units at 100.0000. Row -4 becomes op 3, where the rate is a pack's, so its cost turns into
    // 100 / 10 = 10.0000 while its units stay 0.
    stock(-4, 1, 1, 0, 10);
    stock(5, 1, 1, 3, 10);
    const Changes c = set_reference_rows_purchases(db());
    EXPECT_EQ(c.rows("inventory"), 1);
    EXPECT_EQ(text("select string_agg(code || ':' || op || ':' || a_sqty || ':' || l_cost_no_tax, ' ' order by code) "
                   "from inventory"),
              "-4:3:0:10.0000 5:1:3:100.0000");
    // A trigger left disabled would stay so for later sessions too, as the setting is stored with
    // the table.
    EXPECT_EQ(text("select count(*) from all_triggers where status = 'DISABLED'"), "0");
}

TEST_F(ServiceTest, AStockRowTakesItsProductsPackingAndKeepsItsUnits)
{
    product(1, 10);
    stock(1, 1, 3, 2, 5);  // 2 packs of 5 at 100: 20.0000 a unit
    sell(1, 1, 5);
    ASSERT_EQ(text("select l_cost_no_tax::text from bills"), "20.0000");
    // The units left are kept, not worked out again from the packs: 5 stay 5, though 2 packs of
    // the new 10 less 5 sold would give 15. The cost a unit does follow the packing, 100 / 10, and
    // the bill line already sold from the batch takes the same cost.
    const Changes c = set_inventory_packing(db());
    EXPECT_EQ(c.text(), "INVENTORY: 1 ROW\nBILLS: 1 ROW");
    EXPECT_EQ(text("select packing || ':' || a_sqty || ':' || l_cost_no_tax from inventory"), "10:5:10.0000");
    EXPECT_EQ(text("select l_cost_no_tax::text from bills"), "10.0000");
    EXPECT_EQ(text("select cur_stk from medicines"), "5");
    EXPECT_TRUE(set_inventory_packing(db()).empty());
}

TEST_F(ServiceTest, APackingRepairAndASaleOnAnotherWorkstationBothComplete)
{
    product(1, 10);
    stock(1, 1, 3, 2, 5);
    sell(1, 1, 5);
    // The till's transaction stays open on its own connection, so its locks are held while the
    // repair starts.
    Db till = file.open_another();
    till.begin();
    sell(till, 2, 1, 2);  // not yet committed
    Changes c;
    std::string failure;
    const ConnParams params = file.params();
    std::thread repair([&] {
        Db mine = Db::open(params);
        // An exception leaving a thread's function would end the whole test program, so the
        // message is kept and checked after the join.
        try {
            c = set_inventory_packing(mine);
        } catch (const DbError& e) {
            failure = e.message().toStdString();
        }
        mine.close();
    });
    // The commit waits until the repair is seen to be blocked; otherwise the two might run one
    // after the other and the test would pass without their ever meeting.
    EXPECT_TRUE(wait_until_blocked_by(db(), till.backend_pid()));
    till.commit();
    repair.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(c.rows("inventory"), 1);
    // 10 bought less 5 and 2 sold leaves 3: the repair must work from the units as they are after
    // its wait, or the till's sale would be lost.
    EXPECT_EQ(text("select packing || ':' || a_sqty from inventory"), "10:3");
    EXPECT_EQ(text("select cur_stk from medicines"), "3");

    // The other way round: the repair first, the sale waits for it.
    db().run_sql("update medicines set packing = 20");
    Db repairing = file.open_another();
    repairing.begin();
    // The repair's statements are written out here so that the transaction can be held open.
    // Disabling a trigger takes a table lock that conflicts with row writes and lasts until the
    // commit, so the sale has to wait.
    repairing.run_sql("alter table inventory disable trigger user");
    repairing.run_sql("update inventory set packing = 20");
    repairing.run_sql("alter table inventory enable trigger user");
    std::thread sale([&] {
        Db mine = Db::open(params);
        sell(mine, 3, 1, 1);
        mine.close();
    });
    EXPECT_TRUE(wait_until_blocked_by(db(), repairing.backend_pid()));
    repairing.commit();
    sale.join();
    EXPECT_EQ(text("select packing || ':' || a_sqty from inventory"), "20:2");
    EXPECT_EQ(text("select cur_stk from medicines"), "2");
}

TEST_F(ServiceTest, DuplicateStockCodesGoPastTheHighestAndInvCodeTwoFurther)
{
    product(1, 10);
    stock(1, 1, 3, 1, 10);
    stock(9, 1, 3, 1, 10);
    // With no duplicates no row changes, yet inv_code is still set to the highest code plus two: 9
    // + 2 = 11.
    StockRenumbered r = renumber_duplicate_stock_codes(db());
    EXPECT_EQ(r.rows, 0);
    EXPECT_EQ(text("select inv_code from sequences"), "11");

    // The key would refuse a second row with code 1, so it goes before the duplicates are planted.
    drop_key("inventory");
    stock(1, 1, 3, 2, 10);
    stock(1, 1, 3, 3, 10);
    r = renumber_duplicate_stock_codes(db());
    // One of the three rows coded 1 keeps its code; the others take 10 and 11, the next after the
    // highest, and inv_code becomes 11 + 2 = 13. The units don't move: 1 + 1 + 2 + 3 packs of 10
    // are still 70.
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(r.inv_code, 13);
    EXPECT_EQ(text("select string_agg(code || ':' || p_sqty, ' ' order by code) from inventory"), "1:1 9:1 10:2 11:3");
    EXPECT_EQ(text("select inv_code from sequences"), "13");
    EXPECT_EQ(text("select cur_stk from medicines"), "70");
}

TEST_F(ServiceTest, ReturnRowsGetTheirAmountsAtTheirOwnRate)
{
    product(1, 10);
    const struct {
        const char* tax_rate;
        int p_sqty;
        const char* p_rate;
        const char* disc;
        // The purchase value is before the discount and the tax is on what remains: 2 at 50 is
        // 100, less 10 % is 90, 4 % of it is 3.6000, together 93.60. Rates 4 and 5 go to the vat4
        // columns, 12.5 to 14 to vat12, and 0 to te_pur. The row total is rounded to two places:
        // 10.1 + 1.3635 gives 11.46.
        const char* figures;  // vat4_pur vat12_pur te_pur vat4_amt vat12_amt row_amt tax_act sale_act
    } cases[] = {
        {"4", -2, "50", "10", "100.0000 0.0000 0.0000 3.6000 0.0000 93.60 12 2"},
        {"5", -2, "50", "10", "100.0000 0.0000 0.0000 4.5000 0.0000 94.50 12 2"},
        {"12.5", 3, "20", "0", "0.0000 60.0000 0.0000 0.0000 7.5000 67.50 13 3"},
        {"13.5", 1, "10.1", "0", "0.0000 10.1000 0.0000 0.0000 1.3635 11.46 13 3"},
        {"14", 1, "100", "0", "0.0000 100.0000 0.0000 0.0000 14.0000 114.00 13 3"},
        {"0", 2, "50", "10", "0.0000 0.0000 100.0000 0.0000 0.0000 90.00 7 4"},
        {"7", 2, "50", "10", "0.0000 0.0000 0.0000 0.0000 0.0000 0.00 7 9"},  // no class: left
    };
    int code = 0;
    for (const auto& c : cases) {
        ++code;
        // The accounts start at 7 and 9 so that the figures show which of them the repair writes:
        // at rate 0 tax_act keeps its 7, and at rate 7 both stay.
        db().run_sql("insert into inventory (code, mcode, op, cr_note_no, p_sqty, p_rate, disc, tax_rate, tax_act, "
                     "sale_act) values (?, 1, 2, 1, ?, ?, ?, ?, 7, 9)",
                     {code, std::abs(c.p_sqty), QString(c.p_rate), QString(c.disc), QString(c.tax_rate)});
    }
    // A quantity written below zero, as older data files hold them.
    db().run_sql("alter table inventory disable trigger user");
    db().run_sql("update inventory set p_sqty = -p_sqty where code <= 2");
    db().run_sql("alter table inventory enable trigger user");
    db().run_sql("insert into inventory (code, mcode, op, cr_note_no, p_sqty, p_rate, tax_rate) "
                 "values (99, 1, 2, 0, 1, 10, 4)");  // a return not yet on a note
    const ReturnTotals r = fill_return_row_totals(db());
    // Six of the eight rows: rate 7 belongs to no class, and row 99 has no credit note number.
    EXPECT_EQ(r.rows, 6);
    EXPECT_EQ(r.changes.rows("inventory"), 6);
    // The codes are counted again from 1, in the order of insertion, to pair each case with its
    // row.
    code = 0;
    for (const auto& c : cases)
        EXPECT_EQ(text("select concat_ws(' ', vat4_pur, vat12_pur, te_pur, vat4_amt, vat12_amt, row_amt, tax_act, "
                       "sale_act) from inventory where code = ?",
                       {++code}),
                  c.figures)
            << c.tax_rate;
    EXPECT_EQ(text("select row_amt::text from inventory where code = 99"), "0.00");
    EXPECT_TRUE(fill_return_row_totals(db()).changes.empty());
}

TEST_F(ServiceTest, OfTwoPurchaseLinesOnOneAccountAndSideTheLowerCodedGoes)
{
    db().run_sql("insert into daybok (code, vno, v_type, recact, payact, amount) values "
                 "(1, 5, 'PR', 16, 201, 100), (2, 5, 'PR', 16, 201, 100), (3, 5, 'PR', 16, 201, 100), "
                 "(4, 5, 'PR', 20, 201, 4), (5, 6, 'PR', 201, 22, 1), (6, 6, 'PR', 201, 22, 1), "
                 "(7, 8, 'JV', 16, 1, 9), (8, 8, 'JV', 16, 1, 9)");
    // A run takes the lowest code of a group with the same voucher and accounts: 1 of the three
    // rows 1 to 3, and 5 of the pair 5 and 6. Row 4 has another recact, and 7 and 8 are a JV, so
    // they stay. The three need a second run, which takes 2.
    EXPECT_EQ(delete_duplicate_purchase_lines(db()).rows("daybok"), 2);
    EXPECT_EQ(text("select string_agg(code::text, ' ' order by code) from daybok"), "2 3 4 6 7 8");
    EXPECT_EQ(delete_duplicate_purchase_lines(db()).rows("daybok"), 1);
    EXPECT_EQ(text("select string_agg(code::text, ' ' order by code) from daybok"), "3 4 6 7 8");
}

TEST_F(ServiceTest, CreditBillsWithoutTheirSalesVoucherArePostedOnceAllOrNone)
{
    db().run_sql("insert into bills (code, credit_no, vno, op, cuscode, mcode, inv_date) values "
                 "(1, 7, 70, 3, '201', 1, '2025-05-06'), (2, 7, 70, 3, '201', 1, '2025-05-06'), "
                 "(3, 8, 80, 3, '201', 1, '2025-05-06'), (4, 9, 90, 3, '201', 1, '2025-05-06'), "
                 "(5, 0, 0, 2, '0', 1, '2025-05-06')");
    db().run_sql("insert into daybok (vno, v_type, recact, payact, amount, c_act) values (80, 'SR', 201, 2, 50, 201)");
    // A stand-in for the credit bill's posting step: one row per bill.
    QList<long long> posted;
    // Writes through the connection it is handed, so its rows belong to the caller's transaction
    // and go when that is rolled back.
    const CreditBillPosting post = [&](Db& d, long long vno) {
        posted << vno;
        d.run_sql("insert into daybok (vno, v_type, recact, payact, amount, c_act, bill_no) values "
                  "(?, 'SR', 201, 2, 10, 201, ?)",
                  {vno, QString::number(vno / 10)});
    };
    const CreditBillsPosted first = post_unposted_credit_bills(db(), post);
    // Bills 1 and 2 are lines of one voucher, 70, and post once; 80 has its SR row already, and
    // the last row has no credit number.
    EXPECT_EQ(posted, (QList<long long>{70, 90}));
    EXPECT_EQ(first.bills, 2);
    EXPECT_EQ(first.changes.text(), "DAYBOK: 2 ROWS");
    posted.clear();
    EXPECT_EQ(post_unposted_credit_bills(db(), post).bills, 0);
    EXPECT_TRUE(posted.isEmpty());

    // A bill the posting refuses leaves no voucher of any bill.
    db().run_sql("delete from daybok where vno in (70, 90)");
    const CreditBillPosting refusing = [&](Db& d, long long vno) {
        post(d, vno);
        // Fails on the second bill, after 70 and 90 have both been written, so the one row counted
        // afterwards, that of voucher 80, shows that the earlier bill was undone as well.
        if (vno == 90)
            d.run_sql("select 1 / 0");
    };
    EXPECT_THROW(post_unposted_credit_bills(db(), refusing), DbError);
    EXPECT_EQ(text("select count(*) from daybok"), "1");
}

// A summary the triggers keep, written past them (as a tool that switched
// them off may leave it): "Check Cur Stk Trigger" counts what differs and
// writes each summary anew through its refill; the repairs that write past
// the triggers put them right as they go.
TEST_F(ServiceTest, TheKeptSummariesAreCountedAndWrittenAnew)
{
    product(1, 10);
    stock(1, 1, 3, 2, 10);
    sell(1, 1, 4);
    // A June date puts this sale in another month than the first, which gives product_month_sums
    // two rows for the one product.
    sell(2, 1, 3, QDate(2025, 6, 30));
    db().run_sql("insert into daybok (vno, sl_no, vdate, v_type, recact, payact, amount) "
                 "values (1, 1, '2025-05-06', 'JV', 1, 2, 100000.75)");
    EXPECT_EQ(count_kept_summary_drifts(db()), 0);
    // Covers changed values, down to 0.0001, as well as deleted rows. The one voucher had two rows
    // in voucher_effects, so each of the four summaries is off by two.
    const auto plant = [&] {
        db().run_sql("update bill_sums set sale = sale + 0.0001");
        db().run_sql("delete from voucher_effects");
        db().run_sql("update product_month_sums set sqty = sqty + 1");
        db().run_sql("update bill_patients set cust_name = 'O''NEIL''S'");
    };
    plant();
    EXPECT_EQ(count_kept_summary_drifts(db()), 2 + 2 + 2 + 2);
    const Changes mended = mend_kept_summaries(db());
    EXPECT_EQ(mended.rows("bill_sums"), 2);
    EXPECT_EQ(mended.rows("voucher_effects"), 2);
    EXPECT_EQ(mended.rows("product_month_sums"), 2);
    EXPECT_EQ(mended.rows("bill_patients"), 2);
    EXPECT_EQ(count_kept_summary_drifts(db()), 0);
    EXPECT_TRUE(mend_kept_summaries(db()).empty());

    // The packing repair puts them right too.
    plant();
    // Sets the product's packing apart from its batch's 10, so the repair has a stock row to
    // write.
    db().run_sql("update medicines set packing = 5");
    set_inventory_packing(db());
    EXPECT_EQ(count_kept_summary_drifts(db()), 0);
}

// A batch's key past an integer's end (a clerk's nextval runs the stock
// rows' sequence there): the checks read it as they read any other, a
// batch whose units agree with its lines counted by none, one that
// disagrees by each.
TEST_F(ServiceTest, TheChecksReadABatchPastAnIntegersEnd)
{
    // One more than the largest 32-bit signed integer, 2147483647; a check that narrowed the key
    // would fail or miss the batch.
    const qlonglong past_end = 2147483648LL;
    product(1, 10, "O'NEIL'S SYRUP");
    db().run_sql("insert into inventory (code, mcode, op, p_sqty, packing, p_rate, tax_type, batch) "
                 "values (?, 1, 1, 100000, 1, '100', 1, 'B1')",
                 {past_end});
    // The 4 units sold leave 100000 - 4 = 99996 in the batch, which agrees with its bills until
    // the update below makes it 20.
    db().run_sql("insert into bills (code, cash_no, mcode, invt_ref, sqty, rate, op, inv_date, sale4_amt, row_amt) "
                 "values (?, 1, 1, ?, 4, 12, 2, '2025-05-06', 48, 48)",
                 {past_end + 1, past_end});
    EXPECT_EQ(highest_stock_code(db()), past_end);
    EXPECT_EQ(count_batches_off_bills(db()), 0);
    db().run_sql("alter table inventory disable trigger user");
    db().run_sql("update inventory set a_sqty = 20 where code = ?", {past_end});
    db().run_sql("alter table inventory enable trigger user");
    EXPECT_EQ(count_batches_off_bills(db()), 1);
}
