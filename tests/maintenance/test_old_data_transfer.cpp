/*
 * Checks the transfer that replaces what a data file holds with the contents of an older one. The
 * older year stands in `old` as canned text; `stage` loads it into temporary tables, and the
 * transfer reads them on the same connection, so staging comes first. The tests compare the copied
 * rows, renumbered accounts and refilled figures, and carry one result on into the next year. They
 * also check that a refused transfer changes nothing and that other connections see the old
 * products until it commits.
 */
#include "old_file_fixture.h"

#include "core/dates.h"
#include "data_check/data_file_check.h"
#include "datagen/generator.h"
#include "maintenance/kept_figures.h"
#include "maintenance/old_data_transfer.h"
#include "maintenance/year_end.h"
#include "support/next_year.h"


#include <QThread>
#include <thread>

using namespace tarvo;
using namespace tarvo::test;

namespace {

class TransferTest : public OldFileTest {
protected:
    void SetUp() override
    {
        older_year(old);
        // What the data file held before: it goes.
        product(77, 10, "OLD PRODUCT");
        stock(5, 77, 3, 2, 10);
    }
    // Stages anew on each call, so a test may change `old` and call again. A DbError from either
    // step reaches the caller.
    Transferred transfer()
    {
        stage(transfer_needs());
        return transfer_old_data_file(db());
    }
    // Runs the transfer and expects it refused with `words` first.
    void expect_refused(const QString& words)
    {
        // The digest is compared afterwards, so rows written before the failure and left behind
        // would show, whichever table they are in.
        const QString before = gen::content_digest(db());
        try {
            transfer();
            FAIL() << "transferred";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().startsWith(words)) << e.message().toStdString();
        }
        EXPECT_EQ(gen::content_digest(db()), before);
    }
};

}  // namespace

TEST_F(TransferTest, TheOlderFileReplacesTheDataFile)
{
    const Transferred t = transfer();
    EXPECT_EQ(text("select string_agg(prod_cat_code || ' ' || prod_cat_name, ',') from prod_cat"),
              "0 UNDEFINED");
    // Ordered by the number, not by its text, which would put 410032 first.
    EXPECT_EQ(text("select string_agg(code::text, ',' order by code) from inventory"), "900,902,410032");
    // The supplier of a stock line must take the same shift as the account itself, which is found
    // as 112 in ledger_acts below.
    EXPECT_EQ(count("select supcode from inventory where code = 900"), 112);
    EXPECT_EQ(count("select supcode from inventory where code = 410032"), 0) << "no supplier";
    // In SQL a null anywhere in a || chain makes the whole result null, so these joined texts also
    // show that none of the columns is null.
    EXPECT_EQ(text("select pur_bill_no || '|' || batch || '|' || disc || '|' || mrp from inventory where "
                   "code = 900"),
              "B1|A1|2.00|60.0000");
    EXPECT_EQ(count("select cr_note_no from inventory where code = 902"), 7);
    EXPECT_EQ(count("select tax_type from inventory where code = 900"), 1) << "the high class";
    // Bill 1 draws on this stock line, yet the quantity stays 100: copying an old bill line must
    // not lower the stock as a new sale does.
    EXPECT_EQ(count("select a_sqty from inventory where code = 900"), 100) << "as the older file holds it";
    EXPECT_EQ(text("select mname || '|' || packing || '|' || discontinue from medicines where mcode = 1"),
              "PARA500|10|0");
    EXPECT_EQ(count("select discontinue from medicines where mcode = 2"), 1);
    EXPECT_EQ(count("select count(*) from medicines where mcode = 77"), 0);
    EXPECT_EQ(text("select man_name from manufactures where man_code = 1"), "CIPLA");
    EXPECT_EQ(count("select count(*) from manufactures where man_code = 0"), 1);

    // Accounts above 51 only, shifted; the city with blanks around it found.
    EXPECT_EQ(text("select string_agg(code::text, ',' order by code) from ledger_acts where code > 101"),
              "112,130");
    EXPECT_EQ(text("select c.name from ledger_acts a join city c on c.code = a.city where a.code = 112"),
              "PUNE");
    EXPECT_EQ(text("select name || '|' || licence1 || '|' || opbal from ledger_acts where code = 112"),
              "SUPPLIERS ONE|L1|-500.00");
    EXPECT_EQ(text("select name from city where code = 0"), "UNDEFINED");
    EXPECT_EQ(text("select string_agg(code || ' ' || name, ',' order by code) from doctors"),
              "0 -,1 DR A,2 DR B");

    // Bill lines: the customer found by name, the sales boy, the passed-over line.
    EXPECT_EQ(t.bills_passed_over, 1);
    // A customer matched to an account is kept by its code, 130, with dashes for name and address.
    // In bill 2 "walk in" matches no account, so the code is 0 and the typed name and address
    // stay.
    EXPECT_EQ(
        text("select cuscode || '|' || cust_name || '|' || cust_adr1 || '|' || sales_boy || '|' || invt_ref "
             "|| '|' || doc_name from bills where code = 1"),
        "130|-|-|3500|900|DR A");
    EXPECT_EQ(
        text("select cuscode || '|' || cust_name || '|' || cust_adr1 || '|' || sales_boy || '|' || invt_ref "
             "from bills where code = 2"),
        "0|walk in|Near Gate|31000|410032");
    EXPECT_EQ(count("select count(*) from bills where code = 3"), 0);
    // The row amount is the sale and its tax together: 12.0000 + 1.5000 = 13.50.
    EXPECT_EQ(text("select sale12_amt || '|' || vat12_amt || '|' || row_amt || '|' || tax_act from bills "
                   "where code = 1"),
              "12.0000|1.5000|13.50|13");

    // The purchase voucher and its open bill.
    EXPECT_EQ(text("select string_agg(recact::text, ',' order by code) from daybok where vno = 500"),
              "16,20,30");
    EXPECT_EQ(text("select party_act || '|' || cr_amt || '|' || bill_no from outstandings where vno = 500"),
              "112|1100.00|B1");
    EXPECT_EQ(count("select count(*) from daybok where v_type = 'CE'"), 0);
    // A return to the supplier: its party takes the shift as a purchase's does.
    EXPECT_EQ(
        text("select v_type || ' ' || recact || '>' || payact || ' ' || pur_act from daybok where vno = 502"),
        "DN 112>16 112");
    EXPECT_EQ(count("select count(*) from outstandings where vno = 502"), 0);

    // The year of the last bill, the running numbers past what was copied.
    EXPECT_EQ(t.dt1, QDate(2011, 4, 1));
    EXPECT_EQ(t.dt2, QDate(2012, 3, 31));
    // The year is not only returned but also written to the data file itself.
    EXPECT_EQ(db().scalar("select dt1 from super").toDate(), QDate(2011, 4, 1));
    // One counter is held against three tables, so it must lie past the highest number in all of
    // them. PostgreSQL's greatest passes over nulls, so a table without rows would do no harm.
    EXPECT_GT(count("select vno from sequences"),
              count("select greatest((select max(vno) from bills), "
                    "(select max(vno) from daybok), (select max(vno) from inventory))"));
    EXPECT_EQ(count("select cash_bill_no from sequences"), 3);

    // The kept figures: the product's stock, the lines' costs, the month's sales.
    EXPECT_EQ(count("select cur_stk from medicines where mcode = 1"), 120);
    EXPECT_NE(text("select l_cost_no_tax from bills where code = 1"), "0.0000");
    // The key is the month followed by the year: 22012 is February 2012, which lies in the year
    // found above.
    EXPECT_EQ(count("select s_qty from avg_sale where mcode = 1 and month_year = 22012"), 2);
    // Counts the two lines copied, not the one passed over.
    EXPECT_EQ(t.changes.rows("bills"), 2);
}

// The older file's opening stock without a date (10 units and 2 free at 5
// less 5 %) is opening stock of no date after the transfer; rolled into
// the next year, its units keep the costs it was brought in at, which its
// rewritten prices do not give: the checker lists nothing, the refill
// changes nothing.
TEST_F(TransferTest, UndatedOpeningStockRolledOverKeepsItsCosts)
{
    // Adds one more line to the canned export text. Its batch is OP'2, but the queries below look
    // for OP2: the transfer drops the apostrophe.
    old.tables_["inventory"] +=
        "6,1,1,0,1,0,,,,,10,2,\"2013-01-01 00:00:00\",\"OP'2\",12,5,1,11.25,12.5,\"5\",,0\n";
    transfer();
    // Joins the four costs into one text, so a change in any of them shows. concat_ws skips nulls,
    // so four null costs would give an empty text, which the check below refuses.
    const QString costs = "select concat_ws('/', l_cost_no_tax, l_cost_tax, l_cost, l_cost_shm) from inventory "
                          "where batch = 'OP2' and vdate is null";
    const QString brought_in = text(costs);
    ASSERT_FALSE(brought_in.isEmpty());
    const tarvo::test::NextYear year(file.name(), file.params());
    ASSERT_TRUE(year.made()) << year.why_not();
    Db next = year.open();
    ASSERT_EQ(next.scalar(costs).toString(), brought_in);
    // What its rewritten prices give differs.
    ASSERT_NE(next.scalar("select concat_ws('/', c.l_cost_no_tax, c.l_cost_tax, c.l_cost, c.l_cost_shm) from "
                          "inventory i cross join lateral inventory_set_costs(i) c where i.batch = 'OP2'")
                  .toString(),
              brought_in);
    // Gathers the details instead of counting them, so a failure prints which costs were listed.
    // Problems of other kinds are left out.
    QStringList listed;
    for (const check::Problem& p : check::check_data_file(next))
        if (p.kind == check::kind::landed_cost)
            listed << p.detail;
    EXPECT_EQ(listed, QStringList{});
    restore_kept_figures(next, {KeptScope::landed_costs | KeptScope::bill_lines, {}, {}});
    EXPECT_EQ(next.scalar(costs).toString(), brought_in);
}

TEST_F(TransferTest, EveryTriggerIsOnAfterwardsAndASaleLowersStock)
{
    transfer();
    // PostgreSQL marks a disabled trigger with D. The internal ones, which serve constraints, are
    // not counted.
    EXPECT_EQ(count("select count(*) from pg_trigger t join pg_class c on c.oid = t.tgrelid "
                    "where not t.tgisinternal and t.tgenabled = 'D'"),
              0);
    sell(50, 900, 4, QDate(2012, 2, 11));
    // The sale of 4 lowers the stock line from 100 to 96 and the product's stock from 120 to 116,
    // so the triggers work and are not merely marked as on.
    EXPECT_EQ(count("select a_sqty from inventory where code = 900"), 96);
    EXPECT_EQ(count("select cur_stk from medicines where mcode = 1"), 116);
}

TEST_F(TransferTest, AFileLackingAColumnOrAFailingStepChangesNothing)
{
    // This refusal comes from staging, before the transfer itself begins.
    old.set("inventory", "counter,bar_code");
    expect_refused("THE OLDER DATA FILE'S TABLE INVENTORY HAS NO COLUMN");

    // Puts the whole older year back, so that the next refusal has one cause only.
    older_year(old);
    // Two accounts share code 52. No column is missing, so staging succeeds and the failure comes
    // in the middle of the transfer.
    old.set("ledger_Acts",
            "CODE,name,Type,kst,cst,opbal,op_dt,addr1,addr2,CITY,state,pin,ph,licence1,licence2,contact",
            {"52,\"A\",23,,,0,,,,,,,,,,", "52,\"B\",23,,,0,,,,,,,,,,"});
    expect_refused("LEDGER_ACTS TRANFER FAILURE. NO DATA CHANGED.");
    // A failed transfer must not leave a trigger switched off either, or later sales would no
    // longer lower the stock.
    EXPECT_EQ(count("select count(*) from pg_trigger t join pg_class c on c.oid = t.tgrelid "
                    "where not t.tgisinternal and t.tgenabled = 'D'"),
              0);
}

TEST_F(TransferTest, AnotherWorkstationSeesTheOldProductsOrTheNewNeverNone)
{
    // A workstation holding the running numbers keeps the transfer waiting
    // half-way, after the products were replaced.
    Db holder = file.open_another();
    // The row lock lasts until the commit below; without an open transaction it would end with the
    // select.
    holder.begin();
    holder.rows("select * from sequences for update");
    const ConnParams params = file.params();
    QString failure;
    // The worker opens its own connection and stages there, because the temporary tables of
    // another session are out of its reach.
    std::thread worker([&] {
        try {
            Db d = Db::open(params);
            CannedReader r;
            older_year(r);
            stage_old_data_file(d, r, "old.mdb", transfer_needs());
            transfer_old_data_file(d);
        } catch (const DbError& e) {
            // An exception leaving a thread's function ends the whole program, so the error is
            // kept as text and looked at only after the join.
            failure = e.message();
        }
    });
    // An EXPECT and not an ASSERT: returning here would destroy a thread not yet joined, which
    // ends the program, and the holder must still commit to let the worker go on.
    EXPECT_TRUE(wait_until_blocked_by(db(), holder.backend_pid()));
    Db reader = file.open_another();
    // This read must also not wait. Had the transfer emptied the table with a truncate, its lock
    // would hold the select up while the worker itself waits for the holder.
    EXPECT_EQ(reader.scalar("select string_agg(mcode::text, ',') from medicines").toString(), "77");
    holder.commit();
    worker.join();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(reader.scalar("select string_agg(mcode::text, ',' order by mcode) from medicines").toString(),
              "1,2");
}

TEST(FinancialYearOf, TheAprilToMarchYearOfADay)
{
    // A day from January to March belongs to the year begun the April before, so 10 February 2012
    // gives 1 April 2011 to 31 March 2012. The other two cases show that the first and last days
    // belong to that same year.
    EXPECT_EQ(financial_year_of(QDate(2012, 2, 10)), std::make_pair(QDate(2011, 4, 1), QDate(2012, 3, 31)));
    EXPECT_EQ(financial_year_of(QDate(2011, 4, 1)), std::make_pair(QDate(2011, 4, 1), QDate(2012, 3, 31)));
    EXPECT_EQ(financial_year_of(QDate(2012, 3, 31)), std::make_pair(QDate(2011, 4, 1), QDate(2012, 3, 31)));
}
