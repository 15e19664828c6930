// Each sale bill's sums as the bills' triggers keep them: after every kind
// of write of a line (a new line, its units, price or amounts changed, a line moved
// to another bill, day or kind, a line of no known product, a line taken
// out) the kept sums are those of grouping the lines, and two workstations
// adding lines to one bill at once are both counted.
#include "core/datafile.h"
#include "support/test_db.h"

#include <QThread>
#include <atomic>
#include <thread>

using namespace tarvo;
using namespace tarvo::test;

namespace {

class BillSums : public DataFileTest {
protected:
    void SetUp() override
    {
        // Two products of one name.
        db().run_sql("insert into medicines (mcode, mname, packing) values (1, 'D''SOUZA SYRUP', 10), "
                     "(2, 'D''SOUZA SYRUP', 15)");
        db().run_sql("insert into inventory (code, mcode, op, p_sqty, p_fqty, packing, batch) values "
                     "(1, 1, 3, 1000, 0, 10, 'B1'), (2, 2, 3, 1000, 0, 15, 'B2')");
    }

    // The kept rows that differ from the lines' grouping, both ways.
    QString drift()
    {
        return kept_summary_drift(db(), bill_sums_summary);
    }
    QString kept(int cash_no)
    {
        return db()
            .scalar("select coalesce(string_agg(concat_ws(' ', inv_date, op, lines, sqty, sale::numeric(20, 2), "
                    "cost::numeric(20, 2)), '; ' "
                    "order by inv_date, op), '') from bill_sums where cash_no = ?",
                    {cash_no})
            .toString();
    }
};

}  // namespace

TEST_F(BillSums, EveryWriteOfALineKeepsItsBillsSums)
{
    struct Step {
        const char* what;
        const char* sql;
    };
    const Step steps[] = {
        {"a line of 1,00,000 a unit",
         "insert into bills (code, op, cash_no, inv_date, mcode, invt_ref, sqty, rate, sale0_amt, row_amt, "
         "l_cost_no_tax) values (1, 2, 7, '2026-04-01', 1, 1, 1, 100000, 100000, 100000, 90000)"},
        {"a second line, of the other product of the name, at 12 crore with 12.5 % VAT",
         "insert into bills (code, op, cash_no, inv_date, mcode, invt_ref, sqty, rate, sale12_amt, vat12_amt, "
         "row_amt, l_cost_no_tax) values (2, 2, 7, '2026-04-01', 2, 2, 3, 120000000, 360000000, 45000000, "
         "405000000, 0.3333)"},
        {"a price of four places less a discount",
         "update bills set rate = 33.3333, disc = 7.5, sale12_amt = 99.9999, disc_12 = 7.5, vat12_amt = 11.5625, "
         "row_amt = 104.06 where code = 2"},
        {"the units changed",
         "update bills set sqty = 4, sale12_amt = 133.3332, disc_12 = 10, vat12_amt = 15.4167, row_amt = 138.75 "
         "where code = 2"},
        {"the VAT alone put right", "update bills set vat12_amt = 15.4249 where code = 2"},
        {"a flag changed, nothing summed", "update bills set checked = 1 where code = 1"},
        {"a line moved to another bill", "update bills set cash_no = 8 where code = 2"},
        {"a line moved to the last day of the year", "update bills set inv_date = '2027-03-31' where code = 2"},
        {"a line of another kind", "update bills set op = 1 where code = 2"},
        {"a line of no known product",
         "insert into bills (code, op, cash_no, inv_date, mcode, sqty, rate) "
         "values (3, 2, 7, '2026-04-01', 99, 5, 10)"},
        {"a line without units",
         "insert into bills (code, op, cash_no, inv_date, mcode, invt_ref, sqty, rate) "
         "values (4, 2, 9, '2026-04-02', 1, 1, null, 10)"},
        {"the bill's last line deleted", "delete from bills where code = 1"},
        {"a bill of no day", "insert into bills (code, op, cash_no, inv_date, mcode, invt_ref, sqty, rate) "
                             "values (5, 2, 9, null, 1, 1, 2, 10)"},
    };
    for (const Step& s : steps) {
        EXPECT_GT(db().run_sql(s.sql), 0) << s.what;
        EXPECT_EQ(drift(), "") << s.what;
    }
    // The figures themselves, as the lines have them.
    EXPECT_EQ(kept(7), "");
    EXPECT_EQ(kept(8), db()
                           .scalar("select concat_ws(' ', inv_date, op, count(*), sum(sqty), "
                                   "sum(row_amt - round(vat4_amt + vat12_amt, 2)), "
                                   "sum(round(l_cost_no_tax * sqty, 2))) from bills where cash_no = 8 "
                                   "group by inv_date, op")
                           .toString());
    EXPECT_EQ(db().scalar("select sqty_lines || '/' || lines from bill_sums where cash_no = 9 and inv_date is not null")
                  .toString(),
              "0/1");
    EXPECT_EQ(db().scalar("select count(*) from bill_sums where cash_no = 9").toInt(), 2);
}

TEST_F(BillSums, TwoWorkstationsAddingLinesToOneBillAreBothCounted)
{
    Db first = file.open_another();
    first.begin();
    first.run_sql("insert into bills (code, op, cash_no, inv_date, mcode, invt_ref, sqty, rate) "
                  "values (1, 2, 5, '2026-04-01', 1, 1, 2, 10.5)");

    // The second workstation's line of the same new bill waits for the
    // first's row of the bill's sums, then adds to it.
    const SecondWorkstation second = run_behind_first(file.params(), db(), first,
        "insert into bills (code, op, cash_no, inv_date, mcode, invt_ref, sqty, rate) "
        "values (2, 2, 5, '2026-04-01', 2, 2, 3, 0.0833)");
    EXPECT_TRUE(second.waited) << "the second workstation never waited for the first";

    EXPECT_TRUE(second.ran) << second.message.toStdString();
    EXPECT_EQ(db().scalar("select lines || ' ' || sqty from bill_sums where cash_no = 5").toString(), "2 5");
    EXPECT_EQ(drift(), "");
}

// A draft (a line of a bill being made, or the copy of a saved line under
// modification) carries no number and is no sale: neither the bills' sums
// nor the products' months keep it, from its ADD through its revisions to
// its SAVE, which counts it under its number; a debit note's line counts
// from its SAVE too. After every write both summaries are what their
// lines give, and no kept row stands for drafts.
TEST_F(BillSums, DraftsAreKeptInNoSummary)
{
    // `no_number`: the kept rows of no sale number, each summary's kind and
    // lines (only a saved debit note's belong there).
    struct Step {
        const char* what;
        const char* sql;
        const char* no_number = "";
    };
    const Step steps[] = {
        {"a new bill's draft",
         "insert into bills (code, op, inv_date, mcode, invt_ref, sqty, rate, l_cost_no_tax) "
         "values (1, 2, '2026-04-01', 1, 1, 2, 100000, 90000)"},
        {"a second draft, of the other product of the name",
         "insert into bills (code, op, inv_date, mcode, invt_ref, sqty, rate) "
         "values (2, 2, '2026-04-01', 2, 2, 3, 12.5)"},
        {"a draft's units revised", "update bills set sqty = 4 where code = 2"},
        {"a draft taken out", "delete from bills where code = 2"},
        {"the bill saved", "update bills set cash_no = 7, vno = 40 where code = 1"},
        {"a draft copy of the saved line under modification",
         "insert into bills (code, op, inv_date, mcode, invt_ref, sqty, rate, sale0_amt, row_amt, saved_bill, "
         "saved_units) values (3, 2, '2026-04-01', 1, 1, 5, 100000, 500000, 500000, 7, 2)"},
        {"the copy revised", "update bills set sqty = 6, sale0_amt = 600000, row_amt = 600000 where code = 3"},
        {"the modification saved: the saved line goes, the copy takes its number",
         "with gone as (delete from bills where code = 1) update bills set cash_no = 7, saved_bill = 0, "
         "saved_units = 0 where code = 3"},
        {"a debit note's draft line",
         "insert into bills (code, op, inv_date, mcode, invt_ref, sqty, rate) "
         "values (4, 10, '2026-04-02', 2, 2, 1, 8)"},
        {"the debit note saved", "update bills set debit_no = 3 where code = 4", "10:1 10:1"},
    };
    for (const Step& s : steps) {
        EXPECT_GT(db().run_sql(s.sql), 0) << s.what;
        EXPECT_EQ(drift(), "") << s.what;
        EXPECT_EQ(kept_summary_drift(db(), product_month_sums_summary), "") << s.what;
        EXPECT_EQ(db().scalar("select concat_ws(' ', (select string_agg(op || ':' || lines, ' ') from bill_sums "
                              "where not (cash_no > 0 or credit_no > 0 or counter_no > 0)), (select "
                              "string_agg(op || ':' || lines, ' ') from product_month_sums "
                              "where not (cash or credit or counter)))")
                      .toString(),
                  s.no_number)
            << s.what;
    }
    EXPECT_EQ(kept(7), "2026-04-01 2 1 6 600000.00 0.00");
    EXPECT_EQ(db().scalar("select string_agg(concat_ws(' ', inv_date, op, lines, sqty), '; ') from bill_sums "
                          "where not (cash_no > 0 or credit_no > 0 or counter_no > 0)")
                  .toString(),
              "2026-04-02 10 1 1");
    EXPECT_EQ(db().scalar("select string_agg(concat_ws(' ', month, mcode, op, lines, sqty), '; ' order by op) "
                          "from product_month_sums")
                  .toString(),
              "2026-04-01 1 2 1 6; 2026-04-01 2 10 1 1");
}

// The drafts of one day, of two workstations' bills, meet at no kept row:
// while the first's ADD is not yet committed the second adds its own line
// and saves its bill without waiting.
TEST_F(BillSums, TwoWorkstationsDraftingOneDayDoNotWaitForEachOther)
{
    Db first = file.open_another();
    first.begin();
    first.run_sql("insert into bills (code, op, inv_date, mcode, invt_ref, sqty, rate) "
                  "values (1, 2, '2026-04-01', 1, 1, 2, 10.5)");
    Db second = file.open_another();
    second.run_sql("set lock_timeout = '3s'");
    for (const char* sql : {"insert into bills (code, op, inv_date, mcode, invt_ref, sqty, rate, sale0_amt, "
                            "row_amt) values (2, 2, '2026-04-01', 2, 2, 3, 0.0833, 0.2499, 0.25)",
                            "update bills set cash_no = 5, vno = 41 where code = 2"}) {
        try {
            second.run_sql(sql);
        } catch (const DbError& e) {
            ADD_FAILURE() << sql << ": " << e.sqlstate().toStdString() << " " << e.message().toStdString();
        }
    }
    first.commit();
    EXPECT_EQ(kept(5), "2026-04-01 2 1 3 0.25 0.00");
    EXPECT_EQ(drift(), "");
}
