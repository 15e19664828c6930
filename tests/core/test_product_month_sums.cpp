// Each product's months of sales as the bills' triggers keep them: after
// every kind of write of a line (a new line, its units, price or VAT changed, a
// line saved onto a bill, moved to another month, kind or product, a line of
// no day, a line taken out) the kept rows are those of grouping the lines,
// and two workstations selling one product in one month at once are both
// counted, neither waiting for the other.
#include "support/test_db.h"

#include <atomic>
#include <thread>

using namespace tarvo;
using namespace tarvo::test;

namespace {

class ProductMonthSums : public DataFileTest {
protected:
    void SetUp() override
    {
        // Two products of one name.
        db().run_sql(
            "insert into medicines (mcode, mname, packing) values (1, 'D''SOUZA SYRUP', 10), "
            "(2, 'D''SOUZA SYRUP', 15)");
        db().run_sql(
            "insert into inventory (code, mcode, op, p_sqty, p_fqty, packing, batch) values "
            "(1, 1, 3, 1000, 0, 10, 'B1'), (2, 2, 3, 1000, 0, 15, 'B2')");
    }

    // The kept rows that differ from the lines' grouping, both ways.
    QString drift()
    {
        return kept_summary_drift(db(), product_month_sums_summary);
    }
};

}  // namespace

TEST_F(ProductMonthSums, EveryWriteOfALineKeepsItsMonthsSums)
{
    struct Step {
        const char* what;
        const char* sql;
    };
    const Step steps[] = {
        {"a line of 1,00,000 a unit on the year's first day, being entered (no bill number yet)",
         "insert into bills (code, op, cash_no, inv_date, mcode, invt_ref, sqty, rate) "
         "values (1, 2, 0, '2026-04-01', 1, 1, 1, 100000)"},
        {"the line saved onto a cash bill", "update bills set cash_no = 7 where code = 1"},
        {"a line of the other product of the name at 12 crore with 12.5 % VAT",
         "insert into bills (code, op, cash_no, inv_date, mcode, invt_ref, sqty, rate, sale12_amt, vat12_amt, "
         "row_amt) values (2, 2, 7, '2026-04-30', 2, 2, 3, 120000000, 360000000, 45000000, 405000000)"},
        {"a price of four places less a discount",
         "update bills set rate = 33.3333, disc = 7.5, sale12_amt = 99.9999, disc_12 = 7.5, vat12_amt = 11.5625, "
         "row_amt = 104.06 where code = 2"},
        {"the units changed",
         "update bills set sqty = 4, sale12_amt = 133.3332, disc_12 = 10, vat12_amt = 15.4167, row_amt = 138.75 "
         "where code = 2"},
        {"the VAT alone put right", "update bills set vat12_amt = 15.4249 where code = 2"},
        {"a flag changed, nothing summed", "update bills set checked = 1 where code = 1"},
        {"a line moved to the next month", "update bills set inv_date = '2026-05-01' where code = 2"},
        {"a line moved to the year's last day", "update bills set inv_date = '2027-03-31' where code = 2"},
        {"a line made a credit sale", "update bills set op = 3, cash_no = 0, credit_no = 4 where code = 2"},
        {"a line of the other product, from its batch", "update bills set mcode = 1, invt_ref = 1 where code = 2"},
        {"a counter sale in the same month",
         "insert into bills (code, op, counter_no, inv_date, mcode, invt_ref, sqty, rate, sale0_amt, row_amt) "
         "values (3, 1, 9, '2027-03-15', 1, 1, 2, 0.0833, 0.1666, 0.17)"},
        {"a line of no known product",
         "insert into bills (code, op, cash_no, inv_date, mcode, sqty, rate) "
         "values (4, 2, 7, '2026-04-01', 99, 5, 10)"},
        {"a line without units",
         "insert into bills (code, op, cash_no, inv_date, mcode, invt_ref, sqty, rate) "
         "values (5, 2, 8, '2026-04-02', 1, 1, null, 10)"},
        {"a line of no day",
         "insert into bills (code, op, cash_no, inv_date, mcode, invt_ref, sqty, rate) "
         "values (6, 2, 9, null, 1, 1, 2, 10)"},
        {"the first line deleted", "delete from bills where code = 1"},
    };
    for (const Step& s : steps) {
        EXPECT_GT(db().run_sql(s.sql), 0) << s.what;
        EXPECT_EQ(drift(), "") << s.what;
    }
    // The figures themselves, as the lines have them: the year's last
    // month holds the credit line and the counter line of product 1 apart.
    EXPECT_EQ(
        db().scalar("select string_agg(concat_ws(' ', month, mcode, op, cash, credit, counter, lines, sqty, "
                    "sale::numeric(20, 2)), '; ' order by month, op) from product_month_sums "
                    "where month = '2027-03-01'")
            .toString(),
        db().scalar("select string_agg(concat_ws(' ', '2027-03-01', mcode, op, cash_no > 0, credit_no > 0, "
                    "counter_no > 0, 1, sqty, row_amt - round(vat4_amt + vat12_amt, 2)), '; ' order by op) "
                    "from bills where inv_date >= '2027-03-01'")
            .toString());
    EXPECT_EQ(
        db().scalar("select sqty_lines || '/' || lines from product_month_sums where month = '2026-04-01' "
                    "and mcode = 1 and cash = false and op = 2")
            .toString(),
        "")
        << "the line saved onto its bill left no row behind as a line being entered";
    EXPECT_EQ(
        db().scalar("select sqty_lines || '/' || lines from product_month_sums where month = '2026-04-01' "
                    "and mcode = 1 and cash")
            .toString(),
        "0/1");
    EXPECT_EQ(db().scalar("select count(*) from product_month_sums where mcode = 99").toInt(), 1);
}

TEST_F(ProductMonthSums, TwoWorkstationsWritingOneProductsMonthAtOnceAreBothCountedWithoutWaiting)
{
    // Debit notes of two batches of one product on two days: no other row
    // the triggers keep (the month's units count sales only, the bill's sums
    // are each day's) is shared. The month's row is there before.
    db().run_sql(
        "insert into inventory (code, mcode, op, p_sqty, p_fqty, packing, batch) values "
        "(3, 1, 3, 1000, 0, 10, 'B3')");
    db().run_sql(
        "insert into bills (code, op, debit_no, inv_date, mcode, invt_ref, sqty, rate, sale0_amt, row_amt) "
        "values (1, 10, 5, '2026-04-01', 1, 1, 2, 10.5, 21, 21)");
    Db first = file.open_another();
    first.begin();
    first.run_sql("update bills set sale0_amt = 42, row_amt = 42 where code = 1");

    // The second workstation's line of the same product, month and kind
    // goes into another row of the month while the first holds its row.
    Db second = file.open_another();
    second.run_sql("set lock_timeout = 200");
    second.run_sql(
        "insert into bills (code, op, debit_no, inv_date, mcode, invt_ref, sqty, rate, sale0_amt, row_amt) "
        "values (2, 10, 6, '2026-04-30', 1, 3, 3, 0.0833, 0.2499, 0.25)");
    EXPECT_EQ(db().scalar("select count(*) from product_month_sums where mcode = 1").toInt(), 2);
    // Two lines of a month no line is kept in yet, saved at once: the
    // month's first rows, each workstation its own.
    db().run_sql(
        "insert into bills (code, op, debit_no, inv_date, mcode, invt_ref, sqty, rate, sale0_amt, row_amt) "
        "values (3, 10, 0, '2026-05-02', 2, 2, 1, 10, 10, 10), (4, 10, 0, '2026-05-03', 2, 2, 1, 10, 10, 10)");
    first.run_sql("update bills set debit_no = 7 where code = 3");
    second.run_sql("update bills set debit_no = 8 where code = 4");
    first.commit();
    EXPECT_EQ(db().scalar("select count(*) || ' ' || sum(lines) from product_month_sums where mcode = 2").toString(),
              "2 2");

    const QString month =
        "select sum(lines) || ' ' || sum(sqty) || ' ' || sum(sale) from product_month_sums "
        "where mcode = 1";
    EXPECT_EQ(db().scalar(month).toString(), "2 5 42.2500");
    EXPECT_EQ(drift(), "");

    // A line taken out while another workstation holds every row of the
    // month goes into a row of its own, the month netting there; then the
    // last line taken out leaves the month netting to nothing.
    Db holder = file.open_another();
    holder.begin();
    holder.run_sql("select 1 from product_month_sums where mcode = 1 for no key update");
    Db third = file.open_another();
    third.run_sql("set lock_timeout = 200");
    third.run_sql("delete from bills where code = 1");
    holder.commit();
    EXPECT_EQ(db().scalar("select count(*) from product_month_sums where mcode = 1").toInt(), 3);
    EXPECT_EQ(db().scalar(month).toString(), "1 3 0.2500");
    EXPECT_EQ(drift(), "");
    db().run_sql("delete from bills where code = 2");
    EXPECT_EQ(
        db().scalar("select coalesce(sum(lines), 0) || ' ' || coalesce(sum(sqty), 0) from product_month_sums "
                    "where mcode = 1")
            .toString(),
        "0 0");
    EXPECT_EQ(drift(), "");
}
