/*
 * Runs the maintenance tools straight on a data file, without their window. A test fills the
 * tables with product, stock, sell or plain SQL, calls a tool on db(), and compares both the row
 * counts the tool returns and the rows themselves, drawn together into one ordered string. Where a
 * repair needs damage to work on, the test first drops a key or switches triggers off, writes the
 * wrong rows, and has the triggers on again before it calls the tool. Several repairs are called a
 * second time, when they must find nothing left to write.
 */
#include "service_fixture.h"

#include "maintenance/kept_figures.h"
#include "maintenance/service_tools.h"

using namespace tarvo;
using namespace tarvo::test;

TEST_F(ServiceTest, ExecuteRunsTheStatementInOneTransactionAndTellsTheServersWords)
{
    product(1, 10);
    product(2, 10);
    product(3, 10);
    const Executed done = execute_statement(db(), "update medicines set box = 1 where mcode in (1, 2)");
    EXPECT_TRUE(done.ok);
    EXPECT_EQ(done.rows, 2);
    // Product 3 is outside the condition and keeps its 0, so the string shows which two rows the
    // count of 2 stands for.
    EXPECT_EQ(text("select string_agg(box::text, ' ' order by mcode) from medicines"), "1 1 0");

    // The first row is changed before the second fails: nothing stays.
    const Executed failed = execute_statement(db(), "update medicines set box = 10 / (mcode - 2)");
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.error.contains("division by zero")) << failed.error.toStdString();
    EXPECT_EQ(text("select string_agg(box::text, ' ' order by mcode) from medicines"), "1 1 0");
    // A statement the server cannot parse comes back as ok false too, not as an exception out of
    // the call.
    EXPECT_FALSE(execute_statement(db(), "updte medicines").ok);
}

TEST_F(ServiceTest, NamesLoseTheirStarsAndProductsWithoutStockAreDiscontinued)
{
    product(1, 10, "*PARA*CETAMOL");
    product(2, 10, "CROCIN");
    product(3, 10, "DOLO");
    db().run_sql("update medicines set discontinue = 1 where mcode = 2");
    stock(1, 2, 3, 1, 10);
    // The inner star goes as well as the leading one, and only the row that held stars is counted.
    EXPECT_EQ(strip_stars_from_names(db()).rows("medicines"), 1);
    EXPECT_EQ(text("select mname from medicines where mcode = 1"), "PARACETAMOL");
    // Products 1 and 3 have no stock and are marked. Product 2 has stock row 1 and keeps the mark
    // set by hand, so it is not counted.
    EXPECT_EQ(discontinue_unstocked(db()).text(), "MEDICINES: 2 ROWS");
    // With stock rows the mark stays as it was, 0 or 1.
    stock(2, 3, 3, 1, 10);
    db().run_sql("update medicines set discontinue = 0 where mcode = 3");
    // Product 3 has stock by now and product 1 is marked already, so there is no row to write.
    EXPECT_TRUE(discontinue_unstocked(db()).empty());
    EXPECT_EQ(text("select string_agg(discontinue::text, ' ' order by mcode) from medicines"), "1 1 0");
}

TEST_F(ServiceTest, ReplaceTakesTheChosenTableAndTextFieldOnly)
{
    product(1, 10, "D'SOUZA'S SYRUP");
    EXPECT_TRUE(data_file_tables(db()).contains("medicines"));
    // Two quotes are replaced in the one name, yet the count is 1: it counts rows, not places.
    EXPECT_EQ(replace_in_field(db(), "medicines", "mname", "'", "`").rows("medicines"), 1);
    EXPECT_EQ(text("select mname from medicines"), "D`SOUZA`S SYRUP");
    // The field named as the table names it; a number field, an unknown
    // table or nothing to find changes nothing.
    for (const auto& [table, field, find] : {std::tuple{"medicines", "MNAME", "`"}, {"medicines", "packing", "1"},
                                             {"no_table", "mname", "`"}, {"medicines", "mname", ""},
                                             {"medicines", "mname;drop", "`"}})
        EXPECT_TRUE(replace_in_field(db(), table, field, find, "x").empty()) << table << " " << field;
    // The backquote does occur in mname and the 1 in packing, so it was the spelling or the kind
    // of the field that stopped those replacements, not a search without a hit.
    EXPECT_EQ(text("select mname || packing from medicines"), "D`SOUZA`S SYRUP10");
}

TEST_F(ServiceTest, TheDayBookKeyRepairMovesTheSecondRowsPastTheHighestCode)
{
    db().run_sql("insert into daybok (code, vno, recact, payact, amount) values (7, 1, 1, 150, 10), "
                 "(100, 2, 1, 150, 20)");
    // Codes 7 and 100 are each used once, so the first run has nothing to move.
    Renumbered r = repair_daybook_keys(db());
    EXPECT_EQ(r.rows, 0);
    EXPECT_TRUE(r.changes.empty());

    // Without its key the table takes code 7 two more times, which is the damage the repair is
    // for.
    drop_key("daybok");
    db().run_sql("insert into daybok (code, vno, recact, payact, amount) values (7, 3, 1, 150, 30), "
                 "(7, 4, 1, 150, 40)");
    r = repair_daybook_keys(db());
    EXPECT_EQ(r.rows, 2);
    // Voucher 1 keeps code 7 as the first of the three. The highest code is 100, so vouchers 3 and
    // 4 move to 101 and 102 and nothing that was already unique changes.
    EXPECT_EQ(text("select string_agg(code || ':' || vno, ' ' order by code) from daybok"), "7:1 100:2 101:3 102:4");
    // A voucher written afterwards takes the next free code.
    EXPECT_EQ(text("insert into daybok (vno, recact, payact) values (5, 1, 150) returning code"), "103");
}

TEST_F(ServiceTest, RegularCustomersAreFilledFromTheCustomerAccounts)
{
    db().run_sql("insert into ledger_acts (code, name, type, addr1, city) values (201, 'D''SOUZA', 24, 'MG ROAD', 0), "
                 "(202, 'SUPPLIER', 23, '-', 0)");
    db().run_sql("insert into reg_cust (name, code) values ('GONE', 300)");
    // Account 201 has type 24 and is taken over with its address; 202 has type 23 and is not. GONE
    // has no account and is dropped, but the count of 1 below covers only the row written.
    const Changes c = fill_reg_cust_from_accounts(db());
    EXPECT_EQ(c.rows("reg_cust"), 1);
    EXPECT_EQ(text("select string_agg(code || ' ' || name || ' ' || addr1, ',') from reg_cust"), "201 D'SOUZA MG ROAD");
}

TEST_F(ServiceTest, OpeningStockTakesItsProductsPackingAndItsRateFromTheMrp)
{
    product(1, 10);
    product(2, 0);
    stock(1, 1, 1, 7, 5);
    stock(2, 2, 1, 3, 5);
    stock(3, 1, 3, 1, 5);  // a purchase is not opening stock
    // The three rows start from the same mrp and rate, so a difference between them afterwards
    // comes from the repair.
    db().run_sql("update inventory set mrp = 50, rate = 9");
    const Renumbered r = repair_opening_packing(db());
    EXPECT_EQ(r.rows, 2);
    // Row 1 takes packing 10 and the rate 50 / 10 = 5.00. Row 2 takes its product's packing of 0,
    // by which nothing can be divided, so its rate stays 9.00. The units 7 and 3 do not follow the
    // packing, since opening stock is counted in units here, while the purchase in row 3 has 1 x 5
    // = 5.
    EXPECT_EQ(text("select string_agg(code || ':' || packing || ':' || rate::numeric(10,2) || ':' || a_sqty, ' ' "
                   "order by code) from inventory"),
              "1:10:5.00:7 2:0:9.00:3 3:5:9.00:5");
}

TEST_F(ServiceTest, RenumberingMovesTheCodesAndTheirBillLinesButNoStock)
{
    db().run_sql("update super set dt1 = '2025-04-01', dt2 = '2026-03-31'");
    product(1, 10);
    for (int code = 1; code <= 3; ++code) stock(code, 1, 3, 2, 10);
    // Each stock row starts with 2 x 10 = 20 units, so these two sales leave 16 in code 1 and 15
    // in code 3.
    sell(1, 1, 4);
    sell(2, 3, 5);
    db().run_sql("update sequences set inv_code = 3");
    const StockRenumbered r = renumber_stock_codes(db(), 500 + 100);
    EXPECT_EQ(r.rows, 3);
    EXPECT_EQ(r.inv_code, 602);
    // The codes keep their order: 1, 2 and 3 become 600, 601 and 602. Pointing the bill lines at
    // the new codes must not take the sold units a second time, so the product's stock stays 16 +
    // 20 + 15 = 51.
    EXPECT_EQ(text("select string_agg(code || ':' || a_sqty, ' ' order by code) from inventory"),
              "600:16 601:20 602:15");
    EXPECT_EQ(text("select string_agg(invt_ref::text, ' ' order by code) from bills"), "600 602");
    EXPECT_EQ(text("select inv_code from sequences"), "602");
    EXPECT_EQ(text("select cur_stk from medicines"), "51");
    EXPECT_EQ(r.changes.rows("bills"), 2);
    // The triggers are on again: a later sale takes its stock and counts in
    // the month's sales.
    sell(3, 601, 2);
    EXPECT_EQ(text("select a_sqty from inventory where code = 601"), "18");
    // The sales add up to 4 + 5 + 2 = 11, so the renumbering neither counted the first two again
    // nor lost them.
    EXPECT_EQ(text("select s_qty from avg_sale where mcode = 1 and month_year = 52025"), "11");
    // A trigger left disabled would let later sales pass without touching the stock, and no error
    // would tell of it.
    EXPECT_EQ(text("select count(*) from all_triggers where status = 'DISABLED'"), "0");

    // Codes overlapping the old ones are no obstacle.
    EXPECT_EQ(renumber_stock_codes(db(), 601).rows, 3);
    // 601 and 602 are old and new codes at once here. Moved one at a time from the lowest, 600
    // would meet a 601 still in use.
    EXPECT_EQ(text("select string_agg(code::text, ' ' order by code) from inventory"), "601 602 603");
    // In the order of the bills the references were 600, 602 and 601, and each goes up by one.
    EXPECT_EQ(text("select string_agg(invt_ref::text, ' ' order by code) from bills"), "601 603 602");
}

TEST_F(ServiceTest, TheCityCleanUpKeepsTheFirstOfACodeAndRestartsTheSequence)
{
    // The key has to go before two rows can share code 5.
    drop_key("city");
    db().run_sql("insert into city (code, name) values (5, 'MYSORE'), (5, 'MYSORE AGAIN'), (9, 'UDUPI')");
    // The second pass finds no double and removes nothing, yet gives the same next code: one past
    // the highest, 9 + 1 = 10.
    for (int run = 0; run < 2; ++run) {
        const CitiesCleaned c = clean_up_cities(db());
        EXPECT_EQ(c.changes.rows("city"), run == 0 ? 1 : 0);
        EXPECT_EQ(c.next_code, 10);
    }
    // Of the two rows with code 5 the one inserted first stays. The row with code 0 was there
    // before the insert and is left alone.
    EXPECT_EQ(text("select string_agg(code || ' ' || name, ',' order by code) from city"), "0 -,5 MYSORE,9 UDUPI");
    EXPECT_EQ(text("insert into city (name) values ('HASSAN') returning code"), "10");
}

TEST_F(ServiceTest, CreditBillsBelow580TakeTheCustomerNamedOnThem)
{
    db().run_sql("insert into ledger_acts (code, name, type) values (201, 'D''SOUZA', 24), (202, 'RAVI', 24)");
    db().run_sql("insert into bills (code, credit_no, vno, cust_name, op, cuscode, mcode) values "
                 "(1, 5, 40, 'd''souza', 3, '0', 1), (2, 5, 40, 'd''souza', 3, '0', 1), (3, 6, 41, 'NOBODY', 3, '0', 1), "
                 "(4, 580, 42, 'RAVI', 3, '0', 1), (5, 7, 43, 'RAVI', 3, '201', 1)");
    // Rows of an older data file, written before the day book refused a
    // voucher without its debited account.
    db().run_sql("alter table daybok disable trigger daybok_balance_guard");
    db().run_sql("insert into daybok (vno, v_type, recact, payact, amount, c_act, vdate, bill_no) values "
                 "(40, 'SR', 0, 2, 100, 0, '2025-05-06', '5'), (40, 'SR', 0, 12, 4, 0, '2025-05-06', '5')");
    // On again before the tool is called, so the repair itself has to satisfy the guard.
    db().run_sql("alter table daybok enable trigger daybok_balance_guard");
    const CustomersRectified r = rectify_credit_bill_customers(db());
    // The bill without a customer is told by its credit_no, 6, not by its voucher, 41, or its
    // line's code, 3.
    EXPECT_EQ(r.not_found, QList<long long>{6});
    EXPECT_EQ(r.changes.text(), "BILLS: 2 ROWS\nDAYBOK: 2 ROWS");
    EXPECT_EQ(text("select string_agg(code || ':' || cuscode, ' ' order by code) from bills"),
              "1:201 2:201 3:0 4:0 5:201");
    // Both rows of voucher 40 move from 0 to 201, in recact and in c_act. Their amounts, 100 + 4,
    // make the 104.00 owed below.
    EXPECT_EQ(text("select string_agg(recact || '/' || c_act, ' ' order by code) from daybok"), "201/201 201/201");
    // The customer now owes the bill.
    EXPECT_EQ(text("select party_act || ' ' || dr_amt from outstandings where vno = 40"), "201 104.00");
}

TEST_F(ServiceTest, TheDayBookAccountCheckMakesTheMissingCreditedAccounts)
{
    db().run_sql("insert into daybok (vno, recact, payact, amount) values (1, 1, 150, 10), (2, 160, 1, 10), "
                 "(3, 160, 150, 5)");
    // Accounts 150 and 160 are each missing from two vouchers but are listed once. A missing
    // payact is made, with its code as its name and type 23; a missing recact is only reported, as
    // nothing is made for it.
    const AccountsChecked a = check_daybook_accounts(db());
    EXPECT_EQ(a.made, QList<long long>{150});
    EXPECT_EQ(a.recact_missing, QList<long long>{160});
    EXPECT_EQ(text("select name || ' ' || type from ledger_acts where code = 150"), "150 23");
    // The first run made 150, so it is no longer missing.
    EXPECT_TRUE(check_daybook_accounts(db()).made.isEmpty());
}

TEST_F(ServiceTest, TheVatConversionTakesTheHighestPurchaseTaxAndKeepsTheUnits)
{
    product(1, 10);
    product(2, 10);
    stock(1, 1, 3, 2, 5);  // packing 5: 10 units
    stock(2, 1, 3, 1, 10);
    stock(3, 2, 3, 1, 10);
    db().run_sql("update inventory set p_tax = 4, mrp_in = 104, mrp = 1 where code = 1");
    // Product 1 now has two stock rows with different purchase taxes, 4 and 0, which the
    // conversion has to bring to one.
    db().run_sql("update inventory set p_tax = 0, mrp_in = 52, mrp = 1 where code = 2");
    db().run_sql("update inventory set p_tax = 14, tax_rate = 14, mrp_in = 114, mrp = 80 where code = 3");
    // The sale leaves 10 - 4 = 6 units in row 1. A conversion that worked the units out again from
    // the packs bought would not arrive at 6.
    sell(1, 1, 4);
    const Changes c = convert_vat(db());
    EXPECT_EQ(c.rows("inventory"), 3);
    // Both rows of product 1 take the higher tax, 4, so their mrp becomes 104 / 1.04 = 100 and 52
    // / 1.04 = 50. Row 3 keeps its 80, although 114 / 1.14 would be 100. The rate is the mrp over
    // the packing: 10, 5 and 8. Row 1 goes from packing 5 to 10 and still has its 6 units.
    EXPECT_EQ(text("select string_agg(concat_ws(':', code, packing, p_tax, tax_rate, mrp, rate, a_sqty), ' ' "
                   "order by code) from inventory"),
              "1:10:4.00:4.00:100.0000:10.0000:6 2:10:4.00:4.00:50.0000:5.0000:10 "
              "3:10:14.00:14.00:80.0000:8.0000:10");
    // The costs follow the new packing, on the bill line too.
    EXPECT_EQ(text("select l_cost_no_tax::text from inventory where code = 1"), "10.0000");
    EXPECT_EQ(text("select l_cost_no_tax::text from bills where code = 1"), "10.0000");
    // The product's stock is the sum of its two rows, 6 + 10, and the new packing adds nothing to
    // it.
    EXPECT_EQ(text("select cur_stk from medicines where mcode = 1"), "16");
}

TEST_F(ServiceTest, RestoringTheKeptFiguresPutsRightWhatTheTriggersKeep)
{
    // The year starts on 1 April 2025, so the row for 32025 added below lies before it, and this
    // file has no bills to work it out from.
    db().run_sql("update super set dt1 = '2025-04-01', dt2 = '2026-03-31'");
    product(1, 10);
    product(2, 10);
    stock(1, 1, 3, 2, 10);
    stock(2, 2, 3, 2, 10);
    sell(1, 1, 3);
    sell(2, 2, 3);
    db().run_sql("insert into avg_sale (month_year, s_qty, mcode) values (32025, 7, 1)");  // carried from last year
    db().run_sql("insert into outstandings (vno, v_type, party_act, bill_no, ori_cr_amt, adj_no) values "
                 "(9, 'PR', 201, 'P1', 300, 0)");
    // The payment is set against voucher 9 through adj_no, so 300 - 100 = 200 of that bill stays
    // open.
    db().run_sql("insert into outstandings (vno, v_type, party_act, cr_amt, adj_no) values (10, 'PV', 201, 100, 9)");
    // This bill was 80 and has 50 open, but no payment here explains the difference. The 50 can
    // only be kept, not worked out.
    db().run_sql("insert into outstandings (vno, v_type, party_act, bill_no, cr_amt, ori_cr_amt, adj_no, old_vno) "
                 "values (11, 'PR', 201, 'OLD', 50, 80, 0, 3)");
    // One string for five kinds of kept figures, so a single comparison also shows a change where
    // none was wanted.
    const QString figures =
        "select concat_ws(' ', (select string_agg(l_cost_no_tax::text, ',' order by code) from inventory), "
        "(select string_agg(cur_stk::text, ',' order by mcode) from medicines), "
        "(select string_agg(eff_sal_price_no_tax || '/' || l_cost_no_tax, ',' order by code) from bills), "
        "(select string_agg(month_year || '=' || s_qty, ',' order by mcode, month_year) from avg_sale), "
        "(select string_agg(cr_amt::text, ',' order by code) from outstandings where adj_no = 0))";
    const QString right = text(figures);
    EXPECT_EQ(right, "10.0000,10.0000 17,17 12.0000/10.0000,12.0000/10.0000 32025=7,52025=3,52025=3 200.00,50.00");

    // The triggers of these tables keep the figures that are spoiled next. They are off for the
    // updates and on again before the repair is called.
    db().run_sql("alter table inventory disable trigger user");
    db().run_sql("alter table bills disable trigger user");
    db().run_sql("alter table outstandings disable trigger user");
    db().run_sql("update inventory set l_cost_no_tax = 1");
    db().run_sql("update medicines set cur_stk = 0");
    db().run_sql("update bills set eff_sal_price_no_tax = 0, l_cost_no_tax = 0");
    db().run_sql("update avg_sale set s_qty = 99");
    db().run_sql("update outstandings set cr_amt = 1 where adj_no = 0");
    // The products' months of sales value a line by its amounts, not by its
    // effective price: product 1's put wrong themselves.
    db().run_sql("update product_month_sums set sale = 0 where mcode = 1");
    db().run_sql("alter table inventory enable trigger user");
    db().run_sql("alter table bills enable trigger user");
    db().run_sql("alter table outstandings enable trigger user");

    // Product 1 only: product 2 stays as it was left.
    Changes c = restore_kept_figures(db(), {KeptScope::all, QList<long long>{1}, QList<long long>{}});
    EXPECT_EQ(c.text(), "BILLS: 1 ROW\nINVENTORY: 1 ROW\nMEDICINES: 1 ROW\nAVG_SALE: 1 ROW\nBILL_SUMS: 1 ROW\n"
                        "PRODUCT_MONTH_SUMS: 1 ROW");
    // With product 1 named and the last list empty, the outstandings are not touched and stay at
    // 1.00. Product 1's own 32025 stays at 99 as well, being before the year.
    EXPECT_EQ(text(figures), "10.0000,1.0000 17,0 12.0000/10.0000,0.0000/0.0000 32025=99,52025=3,52025=99 1.00,1.00");
    // Without a scope or lists the whole file is gone through: product 2 comes right and voucher 9
    // is back at 200.00. The two carried figures keep what was written over them, 99 and 1.00, as
    // no rows here tell what they were.
    c = restore_kept_figures(db(), {});
    EXPECT_EQ(c.rows("outstandings"), 1) << "a bill carried from last year keeps its open amount";
    EXPECT_EQ(text(figures), "10.0000,10.0000 17,17 12.0000/10.0000,12.0000/10.0000 32025=99,52025=3,52025=3 200.00,1.00");
    EXPECT_TRUE(restore_kept_figures(db(), {}).empty());
}

// A month of sales kept in parts, as workstations selling one product at
// once leave it: summed right, the repair leaves it; summed wrong, it
// writes the month back into one row, part 0.
TEST_F(ServiceTest, RestoringTheKeptFiguresTakesAMonthInPartsBySum)
{
    db().run_sql("update super set dt1 = '2025-04-01', dt2 = '2026-03-31'");
    product(1, 10);
    stock(1, 1, 3, 2, 10);
    sell(1, 1, 3);
    sell(2, 1, 4);
    // The rows as the repair writes them, part 0 (a sale writes its
    // session's part).
    db().run_sql("update avg_sale set part = 0 where mcode = 1");
    db().run_sql("update product_month_sums set part = 0 where mcode = 1");
    const QString month =
        "select string_agg(part || '=' || s_qty, ',' order by part) from avg_sale where mcode = 1";
    ASSERT_EQ(text(month), "0=7");
    const QString sums =
        "select string_agg(part || '=' || lines || '/' || sqty, ',' order by part) "
        "from product_month_sums where mcode = 1";
    ASSERT_EQ(text(sums), "0=2/7");
    // The 3 + 4 = 7 units sold are split as 2 and 5 over parts 0 and 9. The split does not follow
    // the two sales, as it is the sum that counts.
    db().run_sql("update avg_sale set s_qty = 2 where mcode = 1");
    db().run_sql("insert into avg_sale (month_year, p_qty, s_qty, mcode, part) values (52025, 0, 5, 1, 9)");
    // Part 0 gives up one line, 4 units and 1 of the sale amount. The part 9 inserted next holds
    // just that, so the two together still make 2 lines, 7 units and the same sale.
    db().run_sql(
        "update product_month_sums set lines = 1, sqty = 3, sqty_lines = 1, sale = sale - 1, sale_lines = 1 "
        "where mcode = 1");
    // Part 0 is the product's only row at this point, so the select yields one row, and the new
    // part shares its month, op and the other columns copied from it.
    db().run_sql(
        "insert into product_month_sums (month, mcode, op, cash, credit, counter, lines, sqty, sqty_lines, "
        "sale, sale_lines, part) select month, mcode, op, cash, credit, counter, 1, 4, 1, 1, 1, 9 "
        "from product_month_sums where mcode = 1");
    EXPECT_TRUE(restore_kept_figures(db(), {}).empty());
    EXPECT_EQ(text(month), "0=2,9=5");

    // Now the parts add up to 2 + 6 = 8 here and to 3 + 5 = 8 in the next table, against 7 units
    // sold.
    db().run_sql("update avg_sale set s_qty = 6 where mcode = 1 and part = 9");
    db().run_sql("update product_month_sums set sqty = 5 where mcode = 1 and part = 9");
    const Changes c = restore_kept_figures(db(), {});
    // The count is 1 in each table although part 9 goes as part 0 is written.
    EXPECT_EQ(c.rows("avg_sale"), 1);
    EXPECT_EQ(c.rows("product_month_sums"), 1);
    EXPECT_EQ(text(month), "0=7");
    EXPECT_EQ(text(sums), "0=2/7");
    EXPECT_TRUE(restore_kept_figures(db(), {}).empty());
}

// Each bill's kept sums, wrong, missing or left over after a write past the
// bills' triggers, are written anew from the lines; right, nothing is written.
TEST_F(ServiceTest, RestoringTheKeptFiguresPutsEachBillsSumsRight)
{
    product(1, 10, "D'SOUZA SYRUP");
    product(2, 10, "D'SOUZA SYRUP");
    stock(1, 1, 3, 20, 10);
    stock(2, 2, 3, 20, 10);
    sell(1, 1, 3, QDate(2025, 4, 1));
    sell(2, 2, 7, QDate(2025, 4, 1));
    sell(3, 2, 1, QDate(2026, 3, 31));
    const QString sums = "select string_agg(concat_ws(' ', inv_date, op, cash_no, lines, sqty, sale, cost), '; ' "
                         "order by inv_date) from bill_sums";
    const QString right = text(sums);
    // bill_sums_of_lines() works the sums out from the bill lines, so this shows that the kept
    // table was right before it is put wrong.
    EXPECT_EQ(right, text("select string_agg(concat_ws(' ', inv_date, op, cash_no, lines, sqty, sale, cost), '; ' "
                          "order by inv_date) from bill_sums_of_lines()"));

    db().run_sql("alter table bills disable trigger user");
    db().run_sql("update bills set sqty = 4 where code = 1");                    // a bill's sums wrong
    db().run_sql("update bills set inv_date = '2025-04-02' where code = 3");     // one missing, one left over
    db().run_sql("alter table bills enable trigger user");
    // Still the old sums: switching the triggers on again does not make up for what was written
    // while they were off.
    const QString moved = text(sums);

    const Changes c = restore_kept_figures(db(), {KeptScope::bill_sums, {}, {}});
    // One row for bill 1, whose sums changed, and two for bill 3, whose row of 2026-03-31 goes and
    // whose row of 2025-04-02 comes. Bill 2 is right and is not counted.
    EXPECT_EQ(c.text(), "BILL_SUMS: 3 ROWS");
    // Without this, the comparison that follows could hold for a table that had needed no repair.
    EXPECT_NE(text(sums), moved);
    EXPECT_EQ(text(sums), text("select string_agg(concat_ws(' ', inv_date, op, cash_no, lines, sqty, sale, cost), "
                               "'; ' order by inv_date) from bill_sums_of_lines()"));
    EXPECT_TRUE(restore_kept_figures(db(), {KeptScope::bill_sums, {}, {}}).empty());
}

// Each voucher's kept effects, wrong, missing or left over after a write past
// the day book's triggers, are written anew from the day book; right,
// nothing is written.
TEST_F(ServiceTest, RestoringTheKeptFiguresPutsEachVouchersEffectsRight)
{
    // The two accounts share a name, so only their codes keep their effects apart.
    db().run_sql(
        "insert into ledger_acts (code, name, type) values (161, 'D''SOUZA DRUGS', 23), "
        "(162, 'D''SOUZA DRUGS', 23)");
    db().run_sql(
        "insert into daybok (code, vno, vdate, v_type, recact, payact, amount, pur_bill_no) values "
        "(1, 7, '2025-04-01', 'PR', 16, 161, 100000, 'D''S-1'), "
        "(2, 8, '2026-03-31', 'PR', 16, 162, 0.75, 'D''S-2')");
    // Left open after "from", so that the same columns in the same order can be read from the kept
    // table and from the function that works them out.
    const QString effects =
        "select string_agg(concat_ws(' ', act, vno, vdate, lines, cents), '; ' "
        "order by act, vno) from ";
    EXPECT_EQ(text(effects + "voucher_effects"), text(effects + "voucher_effects_of_daybok()"));

    db().run_sql("alter table daybok disable trigger user");
    // The change is 5 cents on a large amount, so effects held with too little precision would not
    // show it.
    db().run_sql("update daybok set amount = 100000.05 where code = 1");    // a voucher's effects wrong
    db().run_sql("update daybok set vdate = '2026-03-30' where code = 2");  // one missing, one left over
    db().run_sql("alter table daybok enable trigger user");
    const QString moved = text(effects + "voucher_effects");

    // The scope holds the repair to this one table; the text checked next would name another table
    // if one had been written.
    const Changes c = restore_kept_figures(db(), {KeptScope::voucher_effects, {}, {}});
    EXPECT_EQ(c.text(), "VOUCHER_EFFECTS: 4 ROWS");
    EXPECT_NE(text(effects + "voucher_effects"), moved);
    EXPECT_EQ(text(effects + "voucher_effects"), text(effects + "voucher_effects_of_daybok()"));
    EXPECT_TRUE(restore_kept_figures(db(), {KeptScope::voucher_effects, {}, {}}).empty());
}

// Each product's kept months of sales, wrong, missing or left over after a
// write past the bills' triggers, are written anew from the lines; right,
// nothing is written.
TEST_F(ServiceTest, RestoringTheKeptFiguresPutsEachProductsMonthsRight)
{
    product(1, 10, "D'SOUZA SYRUP");
    product(2, 10, "D'SOUZA SYRUP");
    stock(1, 1, 3, 20, 10);
    stock(2, 2, 3, 20, 10);
    sell(1, 1, 3, QDate(2025, 4, 1));
    sell(2, 2, 7, QDate(2025, 4, 30));
    sell(3, 2, 1, QDate(2026, 3, 31));
    const QString months = "select string_agg(concat_ws(' ', month, mcode, op, cash, lines, sqty, sale), '; ' "
                           "order by month, mcode) from ";
    EXPECT_EQ(text(months + "product_month_sums"), text(months + "product_month_sums_of_lines()"));

    db().run_sql("alter table bills disable trigger user");
    db().run_sql("update bills set sqty = 4 where code = 1");                 // a month's sums wrong
    // One day later is enough to move the line into another month, from April to May.
    db().run_sql("update bills set inv_date = '2025-05-01' where code = 2");  // one missing, one left over
    db().run_sql("alter table bills enable trigger user");
    const QString moved = text(months + "product_month_sums");

    const Changes c = restore_kept_figures(db(), {KeptScope::product_month_sums, {}, {}});
    // Product 1's April row is written anew, product 2's April row goes and its May row comes,
    // which makes 3. Product 2's row for March 2026 is right and is not counted.
    EXPECT_EQ(c.text(), "PRODUCT_MONTH_SUMS: 3 ROWS");
    EXPECT_NE(text(months + "product_month_sums"), moved);
    EXPECT_EQ(text(months + "product_month_sums"), text(months + "product_month_sums_of_lines()"));
    EXPECT_TRUE(restore_kept_figures(db(), {KeptScope::product_month_sums, {}, {}}).empty());
}

TEST_F(ServiceTest, TheDiagnosisNamesTheUserTheTablesAndTheParametersButNoPassword)
{
    const Diagnosis d = catalog_diagnosis(db());
    EXPECT_EQ(d.server_user, db().params().user);
    EXPECT_EQ(d.tables, data_file_tables(db()).size());
    // The comparison above would also hold if both counts were 0, so a lower bound is checked as
    // well.
    EXPECT_GT(d.tables, 20);
    EXPECT_TRUE(d.parameters.contains("DATABASE = " + file.name()));
    for (const QString& p : d.parameters) {
        EXPECT_FALSE(p.contains("PASSWORD", Qt::CaseInsensitive)) << p.toStdString();
        // An empty text is contained in every string, so without this condition a log-on that has
        // no password would fail the test.
        if (!db().params().password.isEmpty()) {
            EXPECT_FALSE(p.contains(db().params().password)) << p.toStdString();
        }
    }
}
