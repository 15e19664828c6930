/*
 * Puts rows of stock taken in and of sales straight into a data file with SQL and checks the
 * figures the database itself derives from them. A row of inventory gives a batch its units left,
 * these add up to the product's stock in medicines, and a row of bills takes units from the batch
 * its invt_ref names. The same rows give unit costs, effective prices and the monthly sales in
 * avg_sale. The tests work on the two products that SetUp inserts and choose the row codes
 * themselves, so a code must not be used twice within a table of one data file.
 */
#include "core/datafile.h"
#include "support/test_db.h"

#include <QThread>
#include <atomic>
#include <thread>

using namespace tarvo;
using namespace tarvo::test;

namespace {

class StockTest : public DataFileTest {
protected:
    void SetUp() override
    {
        db().run_sql(
            "insert into medicines (mcode, mname, packing) values (1, 'PARACETAMOL', 10), (2, 'ASPIRIN', "
            "15)");
    }

    // The quantities go in as given, packs or units as `op` has it; a_sqty is left out of the
    // statement, so that what the tests read back is the database's own figure.
    void stock_in(int code, int mcode, int op, int qty, int free, int packing)
    {
        db().run_sql(
            "insert into inventory (code, mcode, op, p_sqty, p_fqty, packing, batch) "
            "values (?, ?, ?, ?, ?, ?, 'B1')",
            {code, mcode, op, qty, free, packing});
    }
    // A saved line, numbered by its code in its kind's number column.
    void sell(int code, int invt_ref, int qty, int op = 2, QDate date = QDate(2009, 3, 15))
    {
        // The product is copied from the batch, so the line cannot name another one. A batch code
        // that does not exist selects no row, and then no line is inserted and no error raised.
        // One number column at most is filled: sell(2, 1, 3, 3) gives credit_no 2 and leaves the
        // other three 0.
        db().run_sql(
            "insert into bills (code, op, cash_no, counter_no, credit_no, debit_no, mcode, invt_ref, sqty, inv_date) "
            "select ?, ?, ?, ?, ?, ?, mcode, code, ?, ? from inventory where code = ?",
            {code, op, op == 2 ? code : 0, op == 1 ? code : 0, op == 3 ? code : 0, op == 10 ? code : 0, qty, date,
             invt_ref});
    }
    // A batch that is not there reads as 0, the same as one sold out.
    int a_sqty(int code)
    {
        return db().scalar("select a_sqty from inventory where code = ?", {code}).toInt();
    }
    int cur_stk(int mcode)
    {
        return db().scalar("select cur_stk from medicines where mcode = ?", {mcode}).toInt();
    }
    // The key is the month followed by the four-digit year, without a leading zero: March 2009 is
    // 32009, December 122009. The sum gives 0 both for a month without a row and for one whose row
    // has come down to 0.
    int sold_in(int mcode, int month_key)
    {
        return db()
            .scalar("select coalesce(sum(s_qty), 0) from avg_sale where mcode = ? and month_year = ?",
                    {mcode, month_key})
            .toInt();
    }
};

struct StockInCase {
    const char* what;
    int op, qty, free, packing;
    // Units, not packs. Kinds 3 and 4 multiply by the packing, (2 + 1) × 10 = 30, while kinds 1
    // and 2 count the quantity as it stands, so 10 at a packing of 15 stays 10.
    int expected_units;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StockInCase; elsewhere a failing case would be printed as raw bytes.
void PrintTo(const StockInCase& c, std::ostream* os)
{
    *os << c.what;
}

class StockInUnits : public StockTest, public ::testing::WithParamInterface<StockInCase> {};

}  // namespace

// The product's stock is compared with this one batch's units, which holds only while product 1
// has no other batch.
TEST_P(StockInUnits, NewRowCarriesItsUnitsAndTheProductFollows)
{
    const StockInCase& c = GetParam();
    stock_in(1, 1, c.op, c.qty, c.free, c.packing);
    EXPECT_EQ(a_sqty(1), c.expected_units);
    EXPECT_EQ(cur_stk(1), c.expected_units);
}

// The cases are named by their index because a GoogleTest name may hold only letters, digits and
// underscores, and the descriptions have spaces and plus signs.
INSTANTIATE_TEST_SUITE_P(Cases, StockInUnits,
                         ::testing::Values(StockInCase{"purchase 2 + 1 free packs of 10", 3, 2, 1, 10, 30},
                                           StockInCase{"opening stock 10 + 0 units", 1, 10, 0, 10, 10},
                                           StockInCase{"opening stock counts units whatever the packing", 1,
                                                       10, 0, 15, 10},
                                           StockInCase{"purchase of 10 packs of 15", 3, 10, 0, 15, 150},
                                           StockInCase{"customer return of 3 units", 2, 3, 0, 10, 3},
                                           StockInCase{"delivery note 1 + 1 packs of 12", 4, 1, 1, 12, 24}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(StockTest, BillLinesTakeAndGiveBackStock)
{
    stock_in(1, 1, 3, 2, 1, 10);   // 30 units
    stock_in(2, 1, 1, 10, 0, 10);  // 10 units
    struct Step {
        const char* sql;
        int batch1, batch2;
    };
    // The steps build on each other, so their order matters and each pair of numbers is the state
    // after all steps so far. Batch 1 goes 30 − 4 = 26, back to 30 on the delete, then 30 − 6 = 24
    // and 30 − 2 = 28 as the line is revised. The last step makes it (3 + 1) × 10 = 40 units taken
    // in, less the 5 sold, 35.
    const Step steps[] = {
        {"insert into bills (code, op, mcode, invt_ref, sqty, inv_date) values (1, 2, 1, 1, 4, '2009-03-15')",
         26, 10},
        {"delete from bills where code = 1", 30, 10},
        {"insert into bills (code, op, mcode, invt_ref, sqty, inv_date) values (1, 2, 1, 1, 4, '2009-03-15')",
         26, 10},
        {"update bills set sqty = 6 where code = 1", 24, 10},
        {"update bills set sqty = 2 where code = 1", 28, 10},
        {"update bills set invt_ref = 2 where code = 1", 30, 8},  // another batch chosen
        {"update bills set invt_ref = 1, sqty = 5 where code = 1", 25, 10},
        {"insert into bills (code, op, mcode, invt_ref, sqty) values (2, 10, 1, 2, 3)", 25, 7},  // debit note
        {"update inventory set p_sqty = 3 where code = 1", 35, 7},  // quantity taken in raised, sales kept
    };
    for (const Step& s : steps) {
        db().run_sql(s.sql);
        EXPECT_EQ(a_sqty(1), s.batch1) << s.sql;
        EXPECT_EQ(a_sqty(2), s.batch2) << s.sql;
        EXPECT_EQ(cur_stk(1), s.batch1 + s.batch2) << s.sql;
    }
    EXPECT_EQ(cur_stk(1), db().scalar("select sum(a_sqty) from inventory where mcode = 1").toInt());
    EXPECT_EQ(cur_stk(2), 0);
    // A batch nothing is sold from, moved to another product, takes its
    // stock along.
    db().run_sql("delete from bills where code = 2");
    // With the debit note deleted batch 2 is back at 10 units, so product 1 goes from 45 to 35 and
    // product 2 from 0 to 10.
    db().run_sql("update inventory set mcode = 2 where code = 2");
    EXPECT_EQ(cur_stk(1), 35);
    EXPECT_EQ(cur_stk(2), 10);
    db().run_sql("delete from inventory where code = 2");
    EXPECT_EQ(cur_stk(2), 0);
}

TEST_F(StockTest, NoChangeMayTakeABatchBelowZero)
{
    stock_in(1, 1, 3, 2, 1, 10);  // 30 units
    sell(1, 1, 26);
    // Each statement would leave a batch negative: with 26 of 30 units sold, 4 − 5 and 30 − 31 are
    // both −1, a stock-in of nothing gives −26, and a new batch of −1 pack gives −10.
    const char* refused[] = {
        "insert into bills (code, op, mcode, invt_ref, sqty) values (2, 2, 1, 1, 5)",  // a sale past zero
        "update bills set sqty = 31 where code = 1",
        "update inventory set p_sqty = 0, p_fqty = 0 where code = 1",  // stock-in lowered below what was sold
        "update inventory set a_sqty = -1 where code = 1",
        "insert into inventory (code, mcode, op, p_sqty, packing) values (9, 1, 3, -1, 10)",
    };
    for (const char* sql : refused) {
        try {
            db().run_sql(sql);
            ADD_FAILURE() << "accepted: " << sql;
        } catch (const DbError& e) {
            // The SQLSTATE is compared so that a statement failing for some other reason does not
            // pass as a refusal.
            EXPECT_EQ(e.sqlstate(), sqlstate_stock_below_zero) << sql;
            EXPECT_FALSE(e.transient());
        }
        // Read again after each statement: a refused one must leave neither the batch nor the
        // product changed, and the next one counts on these 4 units.
        EXPECT_EQ(a_sqty(1), 4) << sql;
        EXPECT_EQ(cur_stk(1), 4) << sql;
    }
    sell(2, 1, 4);  // the last units exactly
    // Zero itself is allowed: 30 − 26 − 4.
    EXPECT_EQ(a_sqty(1), 0);
}

TEST_F(StockTest, TwoWorkstationsSellingTheLastUnitsOfABatchOnlyOneSucceeds)
{
    stock_in(1, 1, 3, 1, 0, 10);                                                                 // 10 units
    db().run_sql("insert into bills (code, op, mcode, invt_ref, sqty) values (1, 2, 1, 1, 4)");  // 6 left

    // A connection of its own, since the two sales must be in separate transactions that overlap.
    Db first = file.open_another();
    first.begin();
    first.run_sql("insert into bills (code, op, mcode, invt_ref, sqty) values (2, 2, 1, 1, 6)");

    // The second workstation sells the same 6 units while the first has not
    // committed: its statement waits for the batch row.
    const SecondWorkstation second = run_behind_first(file.params(), db(), first,
        "insert into bills (code, op, mcode, invt_ref, sqty) values (3, 1, 1, 1, 6)");
    // Without the wait the two sales would merely have run one after the other, and the refusal
    // below would say nothing about sales made at the same time.
    EXPECT_TRUE(second.waited) << "the second workstation never waited for the first";

    EXPECT_FALSE(second.ran);
    EXPECT_EQ(second.sqlstate, sqlstate_stock_below_zero);
    EXPECT_EQ(a_sqty(1), 0);
    // The 4 units sold at the start and the first workstation's 6; the refused line left no row.
    EXPECT_EQ(db().scalar("select sum(sqty) from bills").toInt(), 10);
}

TEST_F(StockTest, LandedCostsOfABatchFollowTheStockInArithmetic)
{
    // 10 packs + 2 free of 10 units, rate 100, scheme 10 %, discount 5 %,
    // purchase tax 5 %, MRP for tax 120: net rate 85.50 a pack, value 855.00,
    // 120 units; the tax by tax type is 42.75, 51.30, 60.00, 72.00.
    struct Case {
        int tax_type;
        const char* with_tax;
    };
    // The cost with tax is (855.00 + tax) / 120, to four places: type 1 gives 897.75 / 120 =
    // 7.48125, kept as 7.4813, and type 4 gives 927.00 / 120 = 7.7250. Type 0 adds no tax and
    // stays at 855.00 / 120 = 7.1250.
    const Case cases[] = {{1, "7.4813"}, {2, "7.5525"}, {3, "7.6250"}, {4, "7.7250"}, {0, "7.1250"}};
    int code = 1;
    for (const Case& c : cases) {
        db().run_sql(
            "insert into inventory (code, mcode, op, p_sqty, p_fqty, packing, p_rate, schm_disc, disc, "
            "p_tax, mrp, tax_type) values (?, 1, 3, 10, 2, 10, 100, 10, 5, 5, 120, ?)",
            {code, c.tax_type});
        // Read as text so that the four decimals are compared exactly, without a detour through
        // floating point.
        const auto r = db().rows(
            "select l_cost_no_tax::text as nt, l_cost_tax::text as t, l_cost::text as l, "
            "l_cost_shm::text as s from inventory where code = ?",
            {code});
        EXPECT_EQ(r[0].value("nt").toString(), "7.1250") << c.tax_type;
        EXPECT_EQ(r[0].value("t").toString(), c.with_tax) << c.tax_type;
        // These two leave the free packs out: 85.50 / 10 after both discounts, and 90.00 / 10
        // after the scheme alone. The tax type does not touch them.
        EXPECT_EQ(r[0].value("l").toString(), "8.5500");
        EXPECT_EQ(r[0].value("s").toString(), "9.0000");
        ++code;
    }
    // Opening stock is entered in units: the rate is a unit's.
    db().run_sql(
        "insert into inventory (code, mcode, op, p_sqty, packing, p_rate) values (20, 1, 1, 4, 10, 2.5)");
    EXPECT_EQ(db().scalar("select l_cost_no_tax::text from inventory where code = 20").toString(), "2.5000");
}

TEST_F(StockTest, BillLineCarriesEffectivePricesAndTheBatchCost)
{
    db().run_sql(
        "insert into inventory (code, mcode, op, p_sqty, packing, p_rate, p_tax, tax_type) "
        "values (1, 1, 3, 10, 10, 80, 5, 1)");  // 8.00 a unit, 8.40 with tax
    // 3 units at 10.50, 10 % discount, 5 % VAT.
    db().run_sql(
        "insert into bills (code, op, mcode, invt_ref, sqty, rate, disc, tax_rate, sale4_amt, disc_4, "
        "vat4_amt, row_amt) values (1, 2, 1, 1, 3, 10.5, 10, 5, 31.5, 3.15, 1.4175, 29.77)");
    // Reads the row anew at each call, so the checks after an update see the new figures.
    auto line = [&] {
        return db().rows(
            "select eff_sal_price_no_tax::text as p, eff_sal_price_tax::text as pt, "
            "l_cost_no_tax::text as c, l_cost_tax::text as ct from bills where code = 1")[0];
    };
    // (31.50 − 3.15) / 3 = 9.45 without tax; with the VAT of 1.4175 it is 29.7675 / 3 = 9.9225.
    EXPECT_EQ(line().value("p").toString(), "9.4500");
    EXPECT_EQ(line().value("pt").toString(), "9.9225");
    EXPECT_EQ(line().value("c").toString(), "8.0000");
    EXPECT_EQ(line().value("ct").toString(), "8.4000");
    // The profit the bill screens show: 3 × 9.45 − 3 × 8.00.
    EXPECT_EQ(
        db().scalar("select (sum(eff_sal_price_no_tax*sqty)-sum(l_cost_no_tax*sqty))::numeric(10,2)::text "
                    "from bills")
            .toString(),
        "4.35");
    // A lowered quantity rewrites the amounts; the prices follow.
    db().run_sql("update bills set sqty = 2, sale4_amt = 21, disc_4 = 2.1, vat4_amt = 0.945 where code = 1");
    // (21 − 2.10) / 2 is again 9.45, because the amounts were lowered together with the quantity.
    EXPECT_EQ(line().value("p").toString(), "9.4500");
    // A new purchase rate of the batch reaches the lines sold from it.
    db().run_sql("update inventory set p_rate = 90 where code = 1");
    EXPECT_EQ(line().value("c").toString(), "9.0000");
    // A line without the class amounts is priced from its rate.
    db().run_sql(
        "insert into bills (code, op, mcode, invt_ref, sqty, rate, disc, tax_rate) "
        "values (2, 1, 1, 1, 1, 20, 10, 12.5)");
    // 20 less 10 % is 18, and 12.5 % tax on it makes 20.25.
    EXPECT_EQ(db().scalar("select eff_sal_price_tax::text from bills where code = 2").toString(), "20.2500");
}

TEST_F(StockTest, MonthlySalesFollowTheSaleLines)
{
    stock_in(1, 1, 3, 10, 0, 10);
    sell(1, 1, 4, 2, QDate(2009, 3, 15));
    sell(2, 1, 3, 3, QDate(2009, 3, 31));
    sell(3, 1, 2, 10, QDate(2009, 3, 31));  // a debit note is no sale
    EXPECT_EQ(sold_in(1, 32009), 7);
    db().run_sql("update bills set inv_date = '2009-12-01' where code = 1");
    EXPECT_EQ(sold_in(1, 32009), 3);
    EXPECT_EQ(sold_in(1, 122009), 4);
    db().run_sql("update bills set sqty = 5 where code = 1");
    EXPECT_EQ(sold_in(1, 122009), 5);
    db().run_sql("delete from bills where code = 2");
    EXPECT_EQ(sold_in(1, 32009), 0);
    // sold_in adds rows up, so only a count shows that the month is kept in a single row.
    EXPECT_EQ(db().scalar("select count(*) from avg_sale where mcode = 1 and month_year = 122009").toInt(),
              1);
    // A draft is no sale until SAVE numbers it.
    db().run_sql("insert into bills (code, op, mcode, invt_ref, sqty, inv_date) values (4, 2, 1, 1, 1, '2009-03-20')");
    EXPECT_EQ(sold_in(1, 32009), 0);
    db().run_sql("update bills set cash_no = 4 where code = 4");
    EXPECT_EQ(sold_in(1, 32009), 1);
}

TEST_F(StockTest, SwitchedOffTriggersKeepTheValuesWritten)
{
    // In PostgreSQL `all` takes in the internal triggers that enforce foreign keys too, and
    // switching those off needs a superuser.
    db().run_sql("alter table inventory disable trigger all");
    db().run_sql(
        "insert into inventory (code, mcode, op, p_sqty, packing, a_sqty, l_cost_no_tax) "
        "values (1, 1, 3, 2, 10, 7, 1.5)");
    db().run_sql("alter table inventory enable trigger all");
    // The 2 packs of 10 would have made 20 units; the 7 written stays, and switching the triggers
    // on again does not go back over rows already there.
    EXPECT_EQ(a_sqty(1), 7);
    EXPECT_EQ(cur_stk(1), 0);
    EXPECT_EQ(db().scalar("select l_cost_no_tax::text from inventory").toString(), "1.5000");
    // The service tool's recomputation of a product's stock.
    db().run_sql(
        "update medicines set cur_stk = (select coalesce(sum(a_sqty),0) from inventory i "
        "where i.mcode = medicines.mcode)");
    EXPECT_EQ(cur_stk(1), 7);
    // Back on, the next sale counts from the carried value.
    sell(1, 1, 2);
    // 7 − 2: the sale is taken from the stored figure and not from the 20 units the stock-in
    // quantities would give.
    EXPECT_EQ(a_sqty(1), 5);
    EXPECT_EQ(cur_stk(1), 5);
}
