/*
 * Runs the updates that bring vouchers, racks, suppliers and monthly quantities from an older data
 * file into the present database. A test seeds the present tables, gives the older ones as lines
 * of text in `old`, runs the update and compares the rows, joined into one string, with those
 * expected. An update that reads older tables but is not handed `old` needs stage() between
 * old.set() and the call.
 */
#include "old_file_fixture.h"

#include "maintenance/old_data_updates.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

class OldUpdatesTest : public OldFileTest {
protected:
    const QString daybok_header =
        "vouctype,vno,Date,recact,payact,amount,bill_dt,billno,due_dt,narration,adj1,"
        "adj1_vtype";
    // Sets the first number free to give out, not the last one used: from 41, two vouchers take 41
    // and 42 and leave 43.
    void vno_counter(int vno) { db().run_sql("update sequences set vno = ?", {vno}); }
    // In PostgreSQL a null joined with || makes the whole piece null, and string_agg passes nulls
    // over. A line without its old_vno would therefore be missing from the text, not shown with a
    // gap.
    QString lines(const QString& v_type)
    {
        return text(
            "select string_agg(vno || '/' || sl_no || ' ' || recact || '>' || payact || ' ' || old_vno, ',' "
            "order by vno, sl_no) from daybok where v_type = ?",
            {v_type});
    }
};

}  // namespace

TEST_F(OldUpdatesTest, ContraVouchersTakeTheNextNumbersOnceOnly)
{
    vno_counter(41);
    old.set(
        "daybok", daybok_header,
        {"\"CE\",7,\"2011-05-01 00:00:00\",51,52,100,,,,\"CASH\",0,",
         "\"CE\",7,\"2011-05-01 00:00:00\",1,2,5,,,,,0,", "\"CE\",9,\"2011-05-02 00:00:00\",53,1,20,,,,,0,",
         "\"PV\",8,\"2011-05-02 00:00:00\",53,1,20,,,,,0,"});
    stage(voucher_import_needs());
    import_old_vouchers(db(), contra_import());
    // Both lines of old voucher 7 share number 41 and differ in sl_no. Accounts 52 and 53 come in
    // 60 higher, as 112 and 113, while 51, 1 and 2 keep their numbers. The PV voucher is left out.
    EXPECT_EQ(lines("CE"), "41/1 51>112 7,41/2 1>2 7,42/1 113>1 9");
    EXPECT_EQ(count("select vno from sequences"), 43);
    EXPECT_EQ(db().scalar("select vdate from daybok where vno = 42").toDate(), QDate(2011, 5, 2));

    EXPECT_TRUE(import_old_vouchers(db(), contra_import()).empty());
    EXPECT_EQ(count("select count(*) from daybok"), 3);
    EXPECT_EQ(count("select vno from sequences"), 43);
}

TEST_F(OldUpdatesTest, APaymentSettlesTheImportedBillItNames)
{
    vno_counter(600);
    db().run_sql(
        "insert into outstandings (vno, v_type, party_act, bill_no, ori_cr_amt) values (500, 'PR', 112, "
        "'B1', "
        "1100)");
    old.set("daybok", daybok_header,
            {"\"PV\",20,\"2011-06-01 00:00:00\",52,1,300,,\"B1\",,,500,\"PR\"",
             "\"PV\",21,\"2011-06-02 00:00:00\",52,1,40,,,,,0,"});
    stage(voucher_import_needs());
    import_old_vouchers(db(), payment_import());
    // The bill's own row, with adj_no 0, is left with 1100 - 300 = 800. The payment gets a second
    // row under its number 600, with the bill's 500 as adj_no.
    EXPECT_EQ(text("select cr_amt::text from outstandings where vno = 500 and adj_no = 0"), "800.00");
    EXPECT_EQ(text("select string_agg(vno || ' ' || adj_no || ' ' || dr_amt || ' ' || ori_dr_amt || ' ' || "
                   "party_act, "
                   "',') from outstandings where adj_no <> 0"),
              "600 500 300.00 300.00 112");
    EXPECT_EQ(count("select count(*) from outstandings where vno = 601"), 0) << "a line that settles nothing";
}

TEST_F(OldUpdatesTest, ReferenceRowsOncePerProductFromItsLatestPurchase)
{
    product(1, 10);
    product(2, 10);
    // Row 33 is later than 31 and so stands for product 1. Product 2 gets no row: 35 has supplier
    // 0 and 37 has op 1.
    old.set("inventory",
            "bar_code,prno,mcode,sup_code,op,vDate,pur_bill_no,pur_bill_dt,del_note_no,exp_Dt,batch,pur_rate,"
            "unit_rate,mrp,ch_vat,extra1,counter,row_amt",
            {"31,4,1,5,0,\"2010-01-01 00:00:00\",\"X\",,,,\"B\",1,1,1,5,,1,0",
             "33,9,1,5,0,\"2010-03-01 00:00:00\",\"Y'2\",,,,\"B\\\\2\",40,5,52.5,5,\"3.5 off\",2,0",
             "35,9,2,0,0,\"2010-03-01 00:00:00\",,,,,,1,1,1,5,,3,0",
             "37,9,2,5,1,\"2010-03-01 00:00:00\",,,,,,1,1,1,5,,4,0"});
    stage(reference_rows_needs());
    for (int run = 0; run < 2; ++run) {
        const ReferenceRows r = fill_reference_rows(db());
        EXPECT_EQ(r.products, 2);
        EXPECT_EQ(r.changes.rows("inventory"), run == 0 ? 1 : 0);
    }
    // The older bar code is negated and supplier 5 becomes 65. The quote and backslashes are
    // dropped, "3.5 off" is read as 3.50, and mrp loses its 5 % tax: 52.5 / 1.05 = 50.
    EXPECT_EQ(text("select string_agg(code || ' ' || supcode || ' ' || pur_bill_no || ' ' || batch || ' ' || "
                   "disc || "
                   "' ' || mrp || ' ' || a_sqty, ',') from inventory"),
              "-33 65 Y2 B2 3.50 50.0000 0");
}

TEST_F(OldUpdatesTest, RacksMadeAnewAndFoundCleanedAlike)
{
    product(1, 10);
    product(2, 10);
    product(3, 10);
    db().run_sql("update medicines set rack_id = 9");
    db().run_sql("insert into rak (code, name) values (9, 'OLD')");
    // Backslashes and outer spaces must go both from the rack names and from the names products
    // are matched by, or products 1 and 2 would find no rack. Racks are numbered from 1 in name
    // order, after 0 DEFAULT.
    old.set("medicines", "mcode,ext2", {"1,\"Shelf\\\\A \"", "2,\" B\"", "3,", "4,\"b\""});
    stage(rack_needs());
    update_rack_ids(db());
    EXPECT_EQ(text("select string_agg(code || ' ' || name, ',' order by code) from rak"),
              "0 DEFAULT,1 B,2 ShelfA");
    EXPECT_EQ(text("select string_agg(mcode || ':' || rack_id, ',' order by mcode) from medicines"),
              "1:2,2:1,3:9");
}

TEST_F(OldUpdatesTest, CreditBillCustomersAccountedStockAndDefinedSuppliers)
{
    db().run_sql("insert into bills (code, credit_no, op, cuscode) values (1, 5, 3, '0'), (2, 6, 3, '0')");
    stock(900, 1, 3, 1, 1);
    stock(902, 1, 3, 1, 1);
    old.set("bills", "code,inv_no_credit", {"70,5", "70,5", "40,6", "0,0"});
    old.set("inventory", "bar_code,ex_long", {"900,1", "902,0", "0,1"});
    old.set("MANUFACTURERS", "man_code,sup1,sup2,sup3", {"3,12,12,0", "4,5,6,5"});
    stage({{"bills", {"code", "inv_no_credit"}},
           {"inventory", {"bar_code", "ex_long"}},
           {"manufacturers", {"man_code", "sup1", "sup2", "sup3"}}});
    customers_from_credit_bills(db());
    // Customer 70 becomes 130 but 40 stays as it is. The repeated line for credit number 5 does no
    // harm to the result.
    EXPECT_EQ(text("select string_agg(credit_no || ':' || cuscode, ',' order by code) from bills"),
              "5:130,6:40");
    db().run_sql("update inventory set un_act = 1 where code = 900");
    correct_accounted_stock(db());
    EXPECT_EQ(text("select string_agg(code || ':' || un_act, ',' order by code) from inventory"),
              "900:0,902:1");
    // This row must go, as the table is filled anew. Maker 3 names supplier 12 twice and 0 once,
    // which leaves the single row 72; maker 4 gets 65 and 66.
    db().run_sql("insert into sup_det (sup_code, man_code) values (99, 99)");
    fill_defined_suppliers(db());
    EXPECT_EQ(
        text("select string_agg(sup_code || '>' || man_code, ',' order by man_code, sup_code) from sup_det"),
        "72>3,65>4,66>4");
}

TEST_F(OldUpdatesTest, PaymentVoucherImportNumbersPastStockBillsAndTheCounter)
{
    vno_counter(100);
    stock(1, 1, 3, 1, 1);
    // The counter says 100, but stock reaches 120 and bills 150, so numbering starts at 151 and
    // leaves the counter at 153.
    db().run_sql("update inventory set vno = 120");
    db().run_sql("insert into bills (code, vno) values (1, 150)");
    old.set("daybok", daybok_header,
            {"\"PV\",300,\"2011-06-01 00:00:00\",52,12,50,,\"Q1\",,,0,",
             "\"CE\",301,\"2011-06-01 00:00:00\",1,2,5,,,,,0,",
             "\"PV\",302,\"2011-06-02 00:00:00\",52,1,70,,,,,300,\"PV\""});
    import_payment_vouchers(db(), old, "old.mdb");
    EXPECT_EQ(lines("PV"), "151/1 112>12 300,152/1 112>1 302");
    EXPECT_EQ(count("select vno from sequences"), 153);
    EXPECT_EQ(text("select string_agg(vno || ' ' || bill_no || ' ' || cr_amt, ',') from outstandings"),
              "152 Q1 0.00");
    // Old voucher 302 adjusts old voucher 300, so the link has to follow 300 to its new number,
    // 151.
    EXPECT_EQ(count("select adj_vno from daybok where vno = 152"), 151);

    EXPECT_TRUE(import_payment_vouchers(db()).empty());
    EXPECT_EQ(count("select count(*) from outstandings"), 1);
}

TEST_F(OldUpdatesTest, PurchaseAndSalesHistoryOfFixedMonths)
{
    product(1, 10);
    product(2, 10);
    db().run_sql(
        "insert into inventory (code, mcode, op, p_sqty, p_fqty, packing, vdate) values "
        "(1, 1, 3, 2, 1, 10, '2007-05-03'), (2, 1, 1, 5, 0, 1, '2007-05-20'), (3, 2, 3, 1, 0, 10, "
        "'2007-08-01')");
    sell(1, 1, 3, QDate(2007, 5, 9));
    sell(2, 1, 4, QDate(2007, 6, 9));
    // Drafts are no sales: a new bill's line of 2 and the draft of the
    // saved line of 3, revised to 5, of a bill under modification.
    db().run_sql("insert into bills (code, mcode, invt_ref, sqty, rate, op, inv_date, saved_bill, saved_units) "
                 "values (3, 1, 1, 2, 12, 2, '2007-05-10', 0, 0), (4, 1, 1, 5, 12, 2, '2007-05-09', 1, 3)");
    db().run_sql("insert into avg_sale (month_year, p_qty, s_qty, mcode) values (12020, 1, 1, 9)");
    rebuild_purchase_history_2007_08(db());
    // month_year is the month followed by the year, 52007 for May 2007. Free packs count too, and
    // packs become units: (2 + 1) x 10 + 5 x 1 = 35. The row for product 9 is cleared.
    EXPECT_EQ(text("select string_agg(month_year || ' ' || p_qty || ' ' || s_qty || ' ' || mcode, ',' "
                   "order by mcode, month_year) from avg_sale"),
              "52007 35 0 1,82007 10 0 2");
    // Has to come after the rebuild, which clears the table and would take these sales with it.
    update_sales_history_2007_08(db());
    EXPECT_EQ(text("select string_agg(month_year || ' ' || p_qty || ' ' || s_qty, ',' order by month_year) "
                   "from avg_sale where mcode = 1"),
              "52007 35 3,62007 0 4")
        << "a month of sales only gets its row";
    EXPECT_EQ(count("select count(*) from pg_trigger where tgname = 'temp'"), 0);

    // Product 1 bought 24: 2 packs of 10 from the op 0 row, plus 3 + 1 from the op 1 row, taken
    // without its packing. The April row is outside the month, and the op 10 sale is not counted.
    // Product 2 still gets a row of zeros.
    old.set("inventory", "mcode,op,pur_sqty,pur_fqty,packing,vdate",
            {"1,0,2,0,10,\"2009-03-04 00:00:00\"", "1,1,3,1,10,\"2009-03-05 00:00:00\"",
             "1,0,9,0,10,\"2009-04-05 00:00:00\""});
    old.set("bills", "medcode,op,sqty,inv_date",
            {"1,2,6,\"2009-03-07 00:00:00\"", "1,10,9,\"2009-03-07 00:00:00\""});
    rebuild_purchase_history_march_2009(db(), old, "old.mdb");
    update_sales_history_march_2009(db(), old, "old.mdb");
    EXPECT_EQ(text("select string_agg(month_year || ' ' || p_qty || ' ' || s_qty || ' ' || mcode, ',' "
                   "order by mcode) from avg_sale"),
              "32009 24 6 1,32009 0 0 2");
}
