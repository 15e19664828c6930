#include "year_end_fixture.h"

#include "account_reports/final_accounts.h"
#include "core/datafile.h"
#include "core/stock_figures.h"
#include "data_check/data_file_check.h"
#include "datagen/generator.h"
#include "maintenance/kept_figures.h"
#include "maintenance/rates_and_tax.h"
#include "maintenance/service_tools.h"
#include "maintenance/table_copy.h"
#include "maintenance/year_carry.h"
#include "maintenance/year_end.h"
#include "masters/reg_customers.h"
#include "startup/datafile_list.h"
#include "stock_in/members.h"
#include "stock_in/stock_in_data.h"
#include "stock_in/stock_in_save.h"
#include "startup/startup_fixture.h"
#include "support/sessions.h"

#include <QThread>
#include <thread>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::masters;

namespace {

class YearEndTest : public ::testing::Test {
protected:
    YearFiles files;
    Db closing = Db::open(server_params(files.closing));

    RollOverResult roll(bool new_tax_rules = false, const RollOverStatus& status = {})
    {
        Db admin = Db::open(server_params());
        RollOver r;
        r.next = next_year_of(files.closing, QDate(2009, 4, 1), QDate(2010, 3, 31));
        r.new_tax_rules = new_tax_rules;
        return roll_over(harness_server(), server_params(files.closing), r, status);
    }
    Db open_next() { return Db::open(server_params(files.next)); }

    // Three batches: a purchase of 2 packs of 12 of which 14 units were
    // sold, a sold-out purchase and a delivery note with its 5 units; the
    // sales of the closing year's months, a day book row and a bill.
    void stock_year()
    {
        closing.run_sql(
            "insert into medicines (mcode, mname, packing) values (1, 'PARACETAMOL', 12), (2, 'SYRUP', 12), "
            "(3, 'BANDAGE', 5)");
        closing.run_sql(
            "insert into inventory (code, vno, mcode, op, p_sqty, p_fqty, packing, p_rate, disc, tax_rate, mrp_in, "
            "tax_type, p_tax, batch, modify) values "
            "(1, 10, 1, 3, 2, 0, 12, 120, 10, 5, 240, 1, 5, 'B1', 2), (2, 11, 2, 3, 1, 0, 12, 60, 0, 5, 120, 1, 5, "
            "'B2', 0), (3, 12, 3, 4, 1, 0, 5, 50, 0, 5, 100, 1, 5, 'B3', 0)");
        closing.run_sql(
            "insert into bills (code, mcode, sqty, invt_ref, op, cash_no, inv_date) values "
            "(1, 1, 14, 1, 2, 1, '2010-01-15'), (2, 2, 12, 2, 2, 2, '2010-02-10'), (3, 1, 0, 1, 2, 3, '2010-03-01')");
        closing.run_sql(
            "insert into avg_sale (month_year, s_qty, mcode) values (42009, 5, 1), (122009, 6, 1), (32010, 7, 2)");
        closing.run_sql("insert into daybok (vno, v_type, recact, payact, amount) values (13, 'RV', 1, 2, 10)");
        closing.run_sql("insert into city (name) values ('KOCHI'), ('TRICHUR')");
        closing.run_sql("update sequences set cash_bill_no = 3, vno = 14, inv_code = 3");
    }

    // A supplier, a rack and two products of one name, for purchases
    // through the stock-in engine.
    void syrup_masters()
    {
        closing.run_sql("insert into ledger_acts (code, name, type) values (201, 'O''NEIL''S PHARMA', 23)");
        closing.run_sql("insert into rak (code, name) values (1, 'A1')");
        closing.run_sql("insert into medicines (mcode, mname, packing) values (1, 'O''NEIL''S COUGH SYRUP', 10), "
                        "(2, 'O''NEIL''S COUGH SYRUP', 10)");
    }

    // A line of packs of 10, 5 % tax on the MRP of the quantity charged.
    static tarvo::stock_in::StockLine syrup_line(const QString& batch, long mcode, int charged, int free,
                                                 const char* rate, int mrp, const QDate& day)
    {
        tarvo::stock_in::StockLine l;
        l.mcode = mcode;
        l.batch = batch + QString::number(mcode);
        l.exp_dt = QDate(2012, 2, 1);
        l.p_sqty = charged;
        l.p_fqty = free;
        l.packing = 10;
        l.p_rate = Money::from_text(rate);
        l.mrp = Money::whole(mrp);
        l.mrp_in = l.mrp * Money::from_text("1.05");  // with its tax
        l.rate = l.mrp_in * Money::from_text("0.1");  // a unit's
        l.p_tax = Money::whole(5);
        l.tax_rate = Money::whole(5);
        l.tax_type = 3;  // tax on the MRP of the quantity charged
        l.stk_status = 1;
        l.rak_id = 1;
        l.line_date = day;
        return l;
    }

    // The supplier's bill `bill_no` of `day`.
    static tarvo::stock_in::EntryHeader syrup_bill(const char* bill_no, const QDate& day)
    {
        tarvo::stock_in::EntryHeader h;
        h.supcode = 201;
        h.bill_no = bill_no;
        h.bill_date = day;
        h.input_date = day;
        return h;
    }
};

}  // namespace

TEST(NextYear, NameAndDatesAYearOn)
{
    const struct {
        const char* closing;
        QDate dt1, dt2;
        const char* name;
        bool acceptable;
    } cases[] = {
        {"shop0910", {2009, 4, 1}, {2010, 3, 31}, "shop1011", true},
        {"shop", {2010, 4, 1}, {2011, 3, 31}, "shop1112", true},
        {"0910", {2009, 4, 1}, {2010, 3, 31}, "1011", false},  // no name the server's tools can take
        {"my_shop_2009", {2009, 1, 1}, {2009, 12, 31}, "my_shop_1010", true},
    };
    for (const auto& c : cases) {
        const NextYear n = next_year_of(c.closing, c.dt1, c.dt2);
        EXPECT_EQ(n.name, c.name) << c.closing;
        EXPECT_EQ(n.dt1, c.dt1.addYears(1));
        EXPECT_EQ(n.dt2, c.dt2.addYears(1));
        EXPECT_EQ(is_listed_database_name(n.name), c.acceptable) << c.closing;
    }
}

TEST_F(YearEndTest, CarriesTheStockAsOpeningStockAndStartsTheBooksEmpty)
{
    stock_year();
    TestUsers users(closing, files.closing);
    users.add(2, "clerk", "clerk pw");
    const QVariant landed = closing.scalar("select l_cost_no_tax from inventory where code = 1");

    const RollOverResult r = roll();
    ASSERT_TRUE(r.created) << r.error.toStdString() << r.differences.join("\n").toStdString();
    Db next = open_next();

    const auto rows = next.rows(
        "select code, op, p_sqty, p_fqty, disc, p_rate, a_sqty, modify from inventory order by code");
    ASSERT_EQ(rows.size(), 2u);  // the sold-out batch stays behind
    EXPECT_EQ(rows[0].value("code").toInt(), 1);
    EXPECT_EQ(rows[0].value("op").toInt(), 1);
    EXPECT_EQ(rows[0].value("p_sqty").toInt(), 10);
    EXPECT_EQ(rows[0].value("p_fqty").toInt(), 0);
    EXPECT_EQ(rows[0].value("disc").toDouble(), 0);
    EXPECT_EQ(Money::from_variant(rows[0].value("p_rate")), Money::from_variant(landed));
    EXPECT_EQ(rows[0].value("a_sqty").toInt(), 10);
    EXPECT_EQ(rows[0].value("modify").toInt(), 0);
    EXPECT_EQ(rows[1].value("code").toInt(), 3);
    EXPECT_EQ(rows[1].value("op").toInt(), 4);
    EXPECT_EQ(rows[1].value("p_sqty").toInt(), 1);
    EXPECT_EQ(rows[1].value("a_sqty").toInt(), 5);
    EXPECT_EQ(next.scalar("select cur_stk from medicines where mcode = 1").toInt(), 10);
    EXPECT_EQ(next.scalar("select cur_stk from medicines where mcode = 2").toInt(), 0);

    const auto months = next.rows("select month_year from avg_sale order by month_year");
    ASSERT_EQ(months.size(), 3u);
    EXPECT_EQ(months[0].value("month_year").toInt(), 12010);
    EXPECT_EQ(months[1].value("month_year").toInt(), 22010);
    EXPECT_EQ(months[2].value("month_year").toInt(), 32010);

    const auto firm = next.rows("select co_name, dt1, dt2, package1 from super");
    ASSERT_EQ(firm.size(), 1u);
    EXPECT_EQ(firm[0].value("co_name").toString(), "Kalmir Medicals");
    EXPECT_EQ(firm[0].value("dt1").toDate(), QDate(2010, 4, 1));
    EXPECT_EQ(firm[0].value("dt2").toDate(), QDate(2011, 3, 31));
    EXPECT_EQ(firm[0].value("package1").toInt(), 2);
    for (const char* t : {"daybok", "bills", "outstandings"})
        EXPECT_EQ(next.scalar(QString("select count(*) from %1").arg(t)).toInt(), 0) << t;
    const auto seq = next.rows("select inv_code, vno, cash_bill_no, cr_note_no from sequences");
    ASSERT_EQ(seq.size(), 1u);
    EXPECT_EQ(seq[0].value("inv_code").toInt(), 4);
    EXPECT_EQ(seq[0].value("vno").toInt(), 13);
    EXPECT_EQ(seq[0].value("cash_bill_no").toInt(), 1);
    EXPECT_EQ(seq[0].value("cr_note_no").toInt(), 1);
    // Balances are carried later, logged on to the new year.
    const int as_rolled = year_stock | year_masters | year_sales | year_bills;
    EXPECT_TRUE(compare_years(closing, next, as_rolled).isEmpty())
        << compare_years(closing, next, as_rolled).join("\n").toStdString();

    // The new year works: a sale lowers the carried batch, a new city gets
    // a code of its own, and the copied user logs on with his password.
    next.run_sql("insert into bills (code, mcode, sqty, invt_ref, op, inv_date) values (1, 1, 3, 1, 2, '2010-04-02')");
    EXPECT_EQ(next.scalar("select a_sqty from inventory where code = 1").toInt(), 7);
    EXPECT_EQ(next.scalar("select cur_stk from medicines where mcode = 1").toInt(), 7);
    EXPECT_GT(next.scalar("insert into city (name) values ('NEW') returning code").toInt(),
              closing.scalar("select max(code) from city").toInt());
    Db clerk = Db::open(harness_access().as_user(files.next, user_role_of(next, 2), "clerk pw"));
    EXPECT_EQ(clerk.scalar("select count(*) from inventory").toInt(), 2);
    // What the new year sold is counted back: the carry still agrees.
    EXPECT_TRUE(compare_years(closing, next, year_stock | year_sales).isEmpty());
}

TEST_F(YearEndTest, NewTaxRulesMoveTwelveAndThirteenAndHalfToFourteen)
{
    closing.run_sql("insert into medicines (mcode, mname, packing) values (4, 'VIT C', 10)");
    closing.run_sql(
        "insert into inventory (code, mcode, op, p_sqty, packing, p_rate, tax_rate, mrp_in, rate) values "
        "(1, 4, 3, 1, 10, 80, 12.5, 114, 9), (2, 4, 3, 1, 10, 80, 13.5, 114, 9), (3, 4, 3, 1, 10, 80, 4, 114, 9)");
    const RollOverResult r = roll(true);
    ASSERT_TRUE(r.created) << r.error.toStdString() << r.differences.join("\n").toStdString();
    Db next = open_next();
    const auto rows = next.rows("select code, rate::text as rate, tax_rate::text as tax from inventory order by code");
    ASSERT_EQ(rows.size(), 3u);
    for (int i : {0, 1}) {
        EXPECT_EQ(rows[i].value("rate").toString(), "10.0000");
        EXPECT_EQ(rows[i].value("tax").toString(), "14.00");
    }
    EXPECT_EQ(rows[2].value("rate").toString(), "9.0000");
    EXPECT_EQ(rows[2].value("tax").toString(), "4.00");
    EXPECT_EQ(next.scalar("select package1 from super").toInt(), 222);
    EXPECT_EQ(next.scalar("select name from ledger_acts where code = 3").toString(), "Vat Sales 14%");
    EXPECT_EQ(next.scalar("select name from ledger_acts where code = 21").toString(), "I/P VAT 14%");
    // Unticked, the rates and names stay as they were (another roll-over).
    drop_data_file(files.next);
    ASSERT_TRUE(roll(false).created);
    Db again = open_next();
    EXPECT_EQ(again.scalar("select tax_rate::text from inventory where code = 1").toString(), "12.50");
    EXPECT_EQ(again.scalar("select name from ledger_acts where code = 3").toString(), "VAT SALES 12.5%");
}

TEST_F(YearEndTest, AFailureInTheLastCopyLeavesNoFileAndTheClosingOneUntouched)
{
    stock_year();
    const QString before = gen::content_digest(closing);
    std::vector<QString> statuses;
    const RollOverResult r = roll(false, [&](const QString& text, int) {
        statuses.push_back(text);
        if (text == "COPYING USERS")
            throw DbError("23505", "duplicate key value violates unique constraint \"users_pkey\"");
    });
    EXPECT_FALSE(r.created);
    EXPECT_TRUE(r.error.contains("users_pkey")) << r.error.toStdString();
    Db admin = Db::open(server_params());
    EXPECT_FALSE(data_file_exists(admin, files.next));
    EXPECT_EQ(gen::content_digest(closing), before);
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(statuses[0], "CREATING DATABASE");
    EXPECT_EQ(statuses[1], "DATABASE CREATED SUCCUSFULLY");
}

TEST_F(YearEndTest, CopyEngineKeepsKeysAndValuesAndRefusesAKeyThatIsThere)
{
    closing.run_sql(
        "insert into random_tbl (name, city, doctor) values ('O''BRIEN', 'KOCHI', NULL), (?, 'X', 'DR. \"Y\"')",
        {QString::fromUtf8("ŚRĪ ñame")});
    const RollOverResult r = roll();
    ASSERT_TRUE(r.created) << r.error.toStdString();
    Db next = open_next();
    const QStringList columns = common_columns(closing, next, "random_tbl");
    EXPECT_EQ(table_digest(closing, "random_tbl", columns), table_digest(next, "random_tbl", columns));
    EXPECT_TRUE(next.scalar("select doctor is null from random_tbl where name = 'O''BRIEN'").toBool());

    // Into a table that holds the keys already: refused, with the key named.
    next.begin();
    try {
        copy_table(closing, next, {"random_tbl", "code > ?", {0}, false});
        ADD_FAILURE() << "a key already there was copied";
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlstate(), "23505");
        EXPECT_TRUE(e.message().contains("random_tbl_pkey")) << e.message().toStdString();
    }
    next.rollback();
    EXPECT_EQ(next.scalar("select count(*) from random_tbl").toInt(), 2);
}

// ---- Closing balances ----

namespace {

class CarryTest : public YearEndTest {
protected:
    void SetUp() override
    {
        // A customer (500 opening, 120.50 debited, 100.25 credited), a
        // supplier (-2000, 1500, 2500), the sales and purchases of the year,
        // cash, and a capital that makes the openings agree.
        closing.run_sql("update ledger_acts set opbal = 1500 where code = 28");
        closing.run_sql(
            "insert into ledger_acts (code, name, type, opbal, op_dt) values "
            "(201, 'SUPPLIER', 23, -2000, '2009-04-01')");
        RegCustInput ravi;
        ravi.boxes.insert("name", "RAVI");
        ravi.boxes.insert("phone", "111");
        const SaveResult made = add_regular_customer(closing, ravi, {});
        ASSERT_TRUE(made.ok()) << made.tx.message.toStdString();
        customer = made.key;
        closing.run_sql("update ledger_acts set opbal = 500, op_dt = '2009-06-01' where code = ?", {customer});
        closing.run_sql(
            "insert into daybok (vno, v_type, vdate, recact, payact, amount) values "
            "(1, 'SR', '2009-05-01', ?, 2, 120.50), (2, 'RV', '2009-06-01', 1, ?, 100.25), "
            "(3, 'PV', '2009-07-01', 201, 1, 1500), (4, 'PR', '2009-08-01', 17, 201, 2500)",
            {customer, customer});
        // A group below an income group whose own type is not an income
        // (a data file's own tree): its account is no income account.
        closing.run_sql(
            "insert into ledger_grps (code, name, d_type, p_type, parent) values (101, 'SHOP RENT IN', "
            "'Sales Accounts', '-', 31)");
        closing.run_sql(
            "insert into ledger_acts (code, name, type, opbal, op_dt) values (402, 'RENT IN', 101, 0, "
            "'2009-04-01')");
        closing.run_sql("insert into daybok (vno, v_type, recact, payact, amount) values (5, 'RV', 1, 402, 40)");
        const RollOverResult r = roll();
        ASSERT_TRUE(r.created) << r.error.toStdString() << r.differences.join("\n").toStdString();
        next = open_next();
    }
    Money opening(long long code)
    {
        return Money::from_variant(next.scalar("select opbal from ledger_acts where code = ?", {code}));
    }

    long long customer = 0;
    Db next;
};

}  // namespace

TEST_F(CarryTest, ClosingBalancesOpenTheYearAndTheResultGoesToProfitAndLoss)
{
    // The new year: an account of its own, one the previous year lacks, and
    // the customer's phone changed on the customer screen.
    next.run_sql(
        "insert into ledger_acts (code, name, type, opbal, op_dt) values (300, 'NEW BANK', 26, 77, '2010-04-01'), "
        "(301, 'STRAY', 26, 5, '2009-05-01')");
    const std::optional<RegCustRow> row = load_regular_customer(next, customer);
    ASSERT_TRUE(row);
    RegCustInput changed;
    changed.boxes = row->boxes;
    changed.boxes["phone"] = "222";
    ASSERT_TRUE(modify_regular_customer(next, customer, changed, {}).ok());

    for (int run = 0; run < 2; ++run) {
        const BalancesCarried c = carry_closing_balances(closing, next, QDate(2010, 4, 1));
        EXPECT_EQ(c.not_found, QStringList{"STRAY"});
        EXPECT_EQ(c.result.fmt2(), "2379.50");  // purchases 2500 less sales 120.50: a loss
        EXPECT_EQ(opening(customer).fmt2(), "520.25");
        EXPECT_EQ(opening(201).fmt2(), "-3000.00");
        EXPECT_EQ(opening(2).fmt2(), "0.00");
        EXPECT_EQ(opening(17).fmt2(), "0.00");
        EXPECT_EQ(opening(402).fmt2(), "-40.00");
        EXPECT_EQ(opening(1).fmt2(), "-1359.75");
        EXPECT_EQ(opening(100).fmt2(), "2379.50");
        EXPECT_EQ(opening(300).fmt2(), "77.00");
        EXPECT_EQ(opening(301).fmt2(), "5.00");
        EXPECT_EQ(Money::from_variant(next.scalar("select sum(opbal) from ledger_acts where code not in (300, 301)"))
                      .fmt2(),
                  "0.00");
    }
    const QStringList d = compare_years(closing, next, year_balances);
    ASSERT_EQ(d.size(), 1);  // only the stray account
    EXPECT_TRUE(d[0].contains("301")) << d[0].toStdString();
}

// The year's result carried to account 100 is the final accounts' net
// result, the stock's gain in it: the closing stock (at landed cost) less
// the opening stock. The new year's openings with its opening stock then
// agree as the closing year's did.
TEST_F(YearEndTest, TheCarriedResultTakesInTheYearsStock)
{
    // 100 units of opening stock at 10.25 (in the capital), 30 sold; a
    // purchase of 2 packs of 10 at 120 a pack; the year's sales 500.
    closing.run_sql("insert into medicines (mcode, mname, packing) values (1, 'PARACETAMOL', 10)");
    closing.run_sql(
        "insert into inventory (code, mcode, op, vdate, p_sqty, p_fqty, packing, p_rate, batch) values "
        "(1, 1, 1, '2009-04-01', 100, 0, 10, 10.25, 'OP1'), (2, 1, 3, '2009-05-01', 2, 0, 10, 120, 'B2')");
    closing.run_sql(
        "insert into bills (code, mcode, sqty, invt_ref, op, cash_no, inv_date) values "
        "(1, 1, 30, 1, 2, 1, '2009-06-01')");
    closing.run_sql("update sequences set inv_code = 2, bills_code = 1");
    closing.run_sql("update ledger_acts set opbal = -1025 where code = 28");
    closing.run_sql("insert into daybok (vno, v_type, vdate, recact, payact, amount) values "
                    "(20, 'SR', '2009-06-01', 1, 2, 500)");
    EXPECT_EQ(stock_gain_of_year(closing, QDate(2010, 3, 31)).fmt2(), "-67.50");  // 957.50 less 1025.00

    const RollOverResult r = roll();
    ASSERT_TRUE(r.created) << r.error.toStdString() << r.differences.join("\n").toStdString();
    Db next = open_next();
    const BalancesCarried c = carry_closing_balances(closing, next, QDate(2010, 4, 1));
    EXPECT_EQ(c.result.fmt2(), "-432.50");  // a profit: sales 500 less the stock's loss of 67.50
    EXPECT_EQ(Money::from_variant(next.scalar("select opbal from ledger_acts where code = 100")).fmt2(), "-432.50");
    EXPECT_EQ(opening_stock_value(next, QDate(2010, 4, 1)).fmt2(), "957.50");
    EXPECT_EQ((Money::from_variant(next.scalar("select sum(opbal) from ledger_acts")) +
               opening_stock_value(next, QDate(2010, 4, 1)))
                  .fmt2(),
              "0.00");
    EXPECT_TRUE(compare_years(closing, next, year_balances).isEmpty())
        << compare_years(closing, next, year_balances).join("\n").toStdString();
}

// A bill held open for modification at the year's end (its saved line a
// unit more, a line of 2 added, as the screen leaves its drafts) sells
// nothing: the carried result and the new year's stock are the year's as
// saved. An expired batch goes into the new year with its units but is no
// stock in hand: neither the closing nor the new opening stock values it.
TEST_F(YearEndTest, TheYearEndsWithTheStockAsSavedAndInHand)
{
    closing.run_sql("insert into medicines (mcode, mname, packing) values (1, 'O''NEIL''S SYRUP', 10)");
    closing.run_sql(
        "insert into inventory (code, mcode, op, vdate, p_sqty, p_fqty, packing, p_rate, batch, stk_status) values "
        "(1, 1, 1, '2009-04-01', 100, 0, 10, 10.25, 'OP1', 1), (2, 1, 3, '2009-05-01', 2, 0, 10, 120, 'B2', 1), "
        "(3, 1, 3, '2009-05-02', 1, 0, 10, 50, 'X3', 8)");
    closing.run_sql(
        "insert into bills (code, mcode, sqty, invt_ref, op, cash_no, vno, inv_date, modify, instance) values "
        "(1, 1, 30, 1, 2, 1, 7, '2009-06-01', 5, 1)");
    closing.run_sql(
        "insert into bills (code, mcode, sqty, invt_ref, op, cash_no, vno, inv_date, modify, instance, saved_bill, "
        "saved_units) values (2, 1, 31, 1, 2, 0, 0, '2009-06-01', 5, 1, 1, 30), "
        "(3, 1, 2, 2, 2, 0, 0, '2009-06-01', 5, 1, 1, 0)");
    closing.run_sql("update sequences set inv_code = 4, bills_code = 4");
    closing.run_sql("update ledger_acts set opbal = -1025 where code = 28");
    ASSERT_EQ(closing.scalar("select a_sqty from inventory where code = 1").toInt(), 69);
    EXPECT_EQ(stock_gain_of_year(closing, QDate(2010, 3, 31)).fmt2(), "-67.50");  // 957.50 less 1025.00

    const RollOverResult r = roll();
    ASSERT_TRUE(r.created) << r.error.toStdString() << r.differences.join("\n").toStdString();
    Db next = open_next();
    std::map<int, int> units;
    for (const QVariantMap& row : next.rows("select code, a_sqty, p_sqty from inventory order by code")) {
        units[row.value("code").toInt()] = row.value("a_sqty").toInt();
        EXPECT_EQ(row.value("p_sqty").toInt(), row.value("a_sqty").toInt()) << row.value("code").toInt();
    }
    EXPECT_EQ(units, (std::map<int, int>{{1, 70}, {2, 20}, {3, 10}}));
    EXPECT_EQ(opening_stock_value(next, QDate(2010, 4, 1)).fmt2(), "957.50");
    const BalancesCarried c = carry_closing_balances(closing, next, QDate(2010, 4, 1));
    EXPECT_EQ(c.result.fmt2(), "67.50");
    EXPECT_EQ((Money::from_variant(next.scalar("select sum(opbal) from ledger_acts")) +
               opening_stock_value(next, QDate(2010, 4, 1)))
                  .fmt2(),
              "0.00");
    EXPECT_TRUE(compare_years(closing, next, year_balances).isEmpty())
        << compare_years(closing, next, year_balances).join("\n").toStdString();
}

// Every kind of stock row the roll-over carries (opening stock, a
// purchase, a customer return, a delivery note, an expired batch) opens the
// new year at what the old year closed with: on the new year's first day,
// nothing entered, the trading account shows the one stock on both sides
// and no profit or loss, and the balance sheet no opening difference.
TEST_F(YearEndTest, EveryKindOfStockRowOpensTheYearAsTheLastOneClosed)
{
    using namespace tarvo::stock_in;
    using namespace tarvo::account_reports;
    syrup_masters();
    // The supplier's account opened with the year, as the master screen opens one.
    closing.run_sql("update ledger_acts set op_dt = '2009-04-01' where code = 201");
    closing.run_sql("insert into medicines (mcode, mname, packing) values (3, 'D''SOUZA''S BANDAGE', 10)");
    const QDate day(2010, 3, 2);
    const auto save = [&](const StockInMember& m, const EntryHeader& h, const std::vector<StockLine>& lines,
                          Money account_amount) {
        StockDocument doc;
        doc.header = h;
        doc.due_date = day.addDays(30);
        if (&m == &cr_note_member())
            doc.cust_name = "-";  // the walk-in customer
        for (const StockLine& l : lines) {
            const WriteOutcome w = add_stock_line(closing, m, h, l, 1, false);
            EXPECT_TRUE(w.ok) << w.prompt.toStdString();
            doc.line_codes.push_back(w.code);
        }
        doc.panels.amount[Ctl::txt_pur_4] = account_amount;
        const SaveOutcome saved = save_stock_entry(closing, m, doc, 1);
        EXPECT_TRUE(saved.ok) << saved.prompt.toStdString();
        return doc.line_codes;
    };
    // Two packs of 10 at 1,00,000 a pack; an expired pack beside them.
    StockLine expired = syrup_line("X", 1, 1, 0, "50", 100, day);
    expired.stk_status = 8;
    const std::vector<long> bought = save(purchase_member(), syrup_bill("O'NEIL'S 12", day),
                                          {syrup_line("P", 1, 2, 0, "100000", 150000, day), expired},
                                          Money::whole(200050));
    // A delivery note of 12 packs of 10 at 1,271.16 a pack, not yet a purchase.
    const std::vector<long> delivered =
        save(delivery_member(), syrup_bill("DN'4", day), {syrup_line("D", 2, 12, 0, "1271.16", 1500, day)}, {});
    // Three units the walk-in customer brought back at 47.62.
    StockLine returned = syrup_line("R", 1, 3, 0, "47.62", 50, day);
    returned.packing = 1;
    EntryHeader note;
    note.supcode = cr_note_member().party_code;
    note.bill_no = "0";
    note.bill_date = note.input_date = day;
    save(cr_note_member(), note, {returned}, {});
    // Opening stock of the year: 100 units at 10.25, in the capital.
    const WriteOutcome opening = add_stock_line(closing, opening_member(), EntryHeader{},
                                                syrup_line("O", 3, 100, 0, "10.25", 15, QDate(2009, 4, 1)), 1, false);
    ASSERT_TRUE(opening.ok) << opening.prompt.toStdString();
    closing.run_sql("update ledger_acts set opbal = -1025 where code = 28");
    // Sold: 7 of the purchase, 12 of the delivery note, 30 of the opening stock.
    closing.run_sql("insert into bills (code, mcode, sqty, invt_ref, op, cash_no, inv_date) values "
                    "(1, 1, 7, ?, 2, 1, '2010-03-05'), (2, 2, 12, ?, 2, 2, '2010-03-06'), "
                    "(3, 3, 30, ?, 2, 3, '2010-03-07')",
                    {qlonglong(bought[0]), qlonglong(delivered[0]), qlonglong(opening.code)});
    // 13 × 10,000.00 + 108 × 127.116 + 3 × 47.62 + 70 × 10.25; the expired
    // pack is no stock in hand.
    const QString closing_stock = "144588.89";
    ASSERT_EQ(closing_stock_value(closing, QDate(2010, 3, 31)).fmt2(), closing_stock);

    const RollOverResult r = roll();
    ASSERT_TRUE(r.created) << r.error.toStdString() << r.differences.join("\n").toStdString();
    Db next = open_next();
    ASSERT_EQ(next.scalar("select count(*) from inventory where op = 4").toInt(), 1);
    carry_closing_balances(closing, next, QDate(2010, 4, 1));

    const QDate first_day(2010, 4, 1);
    const Statement trading = fill_trading(next, first_day);
    const Statement balance = fill_balance_sheet(next, first_day);
    ASSERT_EQ(trading.sides.size(), 4u);
    ASSERT_EQ(balance.sides.size(), 2u);
    const auto amounts = [](const StatementSide& s, const QString& name) {
        QStringList out;
        for (const StatementRow& row : s.rows)
            if (row.name == name && row.amount)
                out << row.amount->fmt2();
        return out;
    };
    EXPECT_EQ(amounts(trading.sides[0], "OPENING STOCK"), QStringList{closing_stock});
    EXPECT_EQ(amounts(trading.sides[1], "CLOSING STOCK"), QStringList{closing_stock});
    for (const Statement* s : {&trading, &balance})
        for (const StatementSide& side : s->sides)
            for (int i = 0; i < 2; ++i)
                EXPECT_FALSE(side.footer[size_t(i)].amount)
                    << side.footer[size_t(i)].name.toStdString() << " " << side.footer[size_t(i)].amount->fmt2().toStdString();
    EXPECT_EQ(balance.opening_difference.fmt2(), "0.00");
    EXPECT_TRUE(compare_years(closing, next, year_stock | year_balances).isEmpty())
        << compare_years(closing, next, year_stock | year_balances).join("\n").toStdString();
}

TEST_F(CarryTest, PendingBillsCarriedOnceWithTheirOpenAndFullAmounts)
{
    closing.run_sql(
        "insert into outstandings (vno, v_type, party_act, bill_no, bill_dt, dr_amt, ori_dr_amt, cr_amt, "
        "ori_cr_amt, adj_no, narration) values "
        "(5, 'SR', ?, 'C1', '2010-02-01', 300, 1000, 0, 0, 0, 'CREDIT BILL'), "
        "(6, 'PR', 201, 'P9', '2010-03-01', 0, 0, 200, 200, 0, '-'), "
        "(7, 'CN', ?, 'N1', '2010-03-02', 0, 0, 50, 50, 0, '-'), "
        "(8, 'SR', ?, 'C2', '2010-03-03', 400, 400, 0, 0, 0, '-')",
        {customer, customer, customer});
    // Bill C2 settled in full.
    closing.run_sql(
        "insert into outstandings (vno, v_type, party_act, cr_amt, adj_no) values (9, 'RV', ?, 400, 8)", {customer});
    ASSERT_EQ(closing.scalar("select dr_amt from outstandings where vno = 8").toInt(), 0);
    next.run_sql("update sequences set vno = 41");

    const BillsCarried c = carry_pending_bills(closing, next, QDate(2010, 4, 1));
    EXPECT_EQ(c.outcome, BillsCarried::Outcome::carried);
    EXPECT_EQ(c.rows, 2);
    const auto rows = next.rows(
        "select vno, old_vno, v_type, dr_amt::text as dr, ori_dr_amt::text as ori_dr, cr_amt::text as cr, adj_no, "
        "sl_no, narration from outstandings order by vno");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].value("vno").toInt(), 41);
    EXPECT_EQ(rows[0].value("old_vno").toInt(), 5);
    EXPECT_EQ(rows[0].value("v_type").toString(), "SR");
    EXPECT_EQ(rows[0].value("dr").toString(), "300.00");
    EXPECT_EQ(rows[0].value("ori_dr").toString(), "1000.00");
    EXPECT_EQ(rows[0].value("narration").toString(), "CREDIT BILL");
    EXPECT_EQ(rows[1].value("vno").toInt(), 42);
    EXPECT_EQ(rows[1].value("old_vno").toInt(), 6);
    EXPECT_EQ(rows[1].value("cr").toString(), "200.00");
    EXPECT_EQ(next.scalar("select vno from sequences").toInt(), 43);
    EXPECT_TRUE(compare_years(closing, next, year_bills).isEmpty())
        << compare_years(closing, next, year_bills).join("\n").toStdString();

    EXPECT_EQ(carry_pending_bills(closing, next, QDate(2010, 4, 1)).outcome, BillsCarried::Outcome::done_before);
    EXPECT_EQ(next.scalar("select count(*) from outstandings").toInt(), 2);
    // The triggers are on again: a receipt against the carried bill lowers it.
    next.run_sql("insert into outstandings (vno, v_type, party_act, cr_amt, adj_no) values (43, 'RV', ?, 100, 41)",
                 {customer});
    EXPECT_EQ(next.scalar("select dr_amt::text from outstandings where vno = 41").toString(), "200.00");
    EXPECT_TRUE(compare_years(closing, next, year_bills).isEmpty());
}

TEST_F(CarryTest, TwoWorkstationsCarryingAtOnceCarryOnce)
{
    closing.run_sql(
        "insert into outstandings (vno, v_type, party_act, bill_no, bill_dt, dr_amt, ori_dr_amt, adj_no) values "
        "(5, 'SR', ?, 'C1', '2010-02-01', 300, 1000, 0)",
        {customer});
    // A third connection holds the table while both start, so they meet.
    std::vector<BillsCarried::Outcome> outcomes(2);
    const QString prev = files.closing, now = files.next;
    const auto carry = [&](int i) {
        return [&, i](Db& current) {
            Db previous = Db::open(server_params(prev));
            outcomes[i] = carry_pending_bills(previous, current, QDate(2010, 4, 1)).outcome;
        };
    };
    const auto open_now = [&] { return Db::open(server_params(now)); };
    EXPECT_TRUE(run_steps(next, {on("holder", open_now), on("first", open_now), on("second", open_now)},
                          {
                              {"holder", "begin"},
                              {"holder", "lock table outstandings in share row exclusive mode"},
                              {"first", carry(0), blocks("holder")},
                              {"second", carry(1), blocks("holder")},
                              {"holder", "rollback"},
                          }));
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), BillsCarried::Outcome::carried), 1);
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), BillsCarried::Outcome::done_before), 1);
    EXPECT_EQ(next.scalar("select count(*) from outstandings").toInt(), 1);
}

TEST_F(CarryTest, NothingOpenBeforeChangesNothing)
{
    EXPECT_EQ(carry_pending_bills(closing, next, QDate(2010, 4, 1)).outcome, BillsCarried::Outcome::none_open);
    EXPECT_EQ(next.scalar("select count(*) from outstandings").toInt(), 0);
    // The triggers are on: a settlement still moves an open amount.
    next.run_sql("insert into outstandings (vno, v_type, party_act, dr_amt, ori_dr_amt, adj_no) values "
                 "(60, 'SR', 201, 100, 100, 0)");
    next.run_sql("insert into outstandings (vno, v_type, party_act, cr_amt, adj_no) values (61, 'RV', 201, 30, 60)");
    EXPECT_EQ(next.scalar("select dr_amt::text from outstandings where vno = 60").toString(), "70.00");
}

// A small generated year: every kind of document, a few of each.
static gen::Sizes small_year()
{
    gen::Sizes s;
    s.products = 60;
    s.manufacturers = 6;
    s.suppliers = 5;
    s.customers = 8;
    s.bills = 20;
    s.lines_per_bill = 3;
    s.credit_bills_per_customer = 4;
    s.sale_bills = 60;
    return s;
}

TEST_F(YearEndTest, AGeneratedYearRolledOverAndCarriedAgreesWithTheClosingOne)
{
    gen::generate_year(closing, small_year());
    const RollOverResult r = roll();
    ASSERT_TRUE(r.created) << r.error.toStdString() << r.differences.join("\n").toStdString();
    Db next = open_next();
    carry_closing_balances(closing, next, QDate(2010, 4, 1));
    EXPECT_EQ(carry_pending_bills(closing, next, QDate(2010, 4, 1)).outcome, BillsCarried::Outcome::carried);
    const QStringList d = compare_years(closing, next);
    EXPECT_TRUE(d.isEmpty()) << d.join("\n").toStdString();
    // The openings with the opening stock agree as the closing year's did:
    // account 100 took the stock's gain, the new year opens with the stock.
    EXPECT_EQ(Money::from_variant(next.scalar("select sum(opbal) from ledger_acts")) +
                  opening_stock_value(next, QDate(2010, 4, 1)),
              Money::from_variant(closing.scalar("select sum(opbal) from ledger_acts")) +
                  opening_stock_value(closing, QDate(2010, 3, 31)));
}

// The service tools' refill of the landed costs, run in the new year,
// leaves the carried batches at what they were bought at: the opening stock
// is the closing stock's value whatever the carried rows' prices now say
// (a scheme discount, free goods, tax on the MRP). A batch bought in the new
// year is still put right from its prices.
TEST_F(YearEndTest, TheRefillOfLandedCostsKeepsTheCarriedBatchesCosts)
{
    gen::generate_year(closing, small_year());
    // A purchase of 10 packs of 10 with 2 free, a 10 % scheme discount and
    // tax on the MRP, 25 units of it sold.
    const long long code = closing.scalar("select max(code) + 1 from inventory").toLongLong();
    closing.run_sql("insert into medicines (mcode, mname, packing) values (9001, 'O''NEIL''S COUGH SYRUP', 10)");
    closing.run_sql(
        "insert into inventory (code, vno, mcode, supcode, op, vdate, p_sqty, p_fqty, packing, p_rate, schm_disc, "
        "disc, tax_type, p_tax, mrp, mrp_in, tax_rate, batch) values "
        "(?, 900, 9001, 1, 3, '2010-03-02', 10, 2, 10, 850, 10, 5, 3, 5, 1000, 1050, 5, 'CS1')",
        {code});
    closing.run_sql("insert into bills (code, mcode, sqty, invt_ref, op, cash_no, inv_date) values "
                    "((select coalesce(max(code), 0) + 1 from bills), 9001, 25, ?, 2, 9001, '2010-03-20')",
                    {code});
    const RollOverResult r = roll();
    ASSERT_TRUE(r.created) << r.error.toStdString() << r.differences.join("\n").toStdString();
    Db next = open_next();
    const Money opening = opening_stock_value(next, QDate(2010, 4, 1));
    // A purchase of the new year whose costs were lost.
    next.run_sql("insert into inventory (code, vno, mcode, supcode, op, vdate, p_sqty, packing, p_rate, tax_type, "
                 "p_tax, batch) values ((select max(code) + 1 from inventory), 5000, 9001, 1, 3, '2010-04-05', 1, 10, "
                 "800, 1, 5, 'CS2')");
    const long long bought = next.scalar("select max(code) from inventory").toLongLong();
    const QVariant bought_costs = next.scalar("select l_cost_tax from inventory where code = ?", {bought});
    next.begin();
    write_past_triggers(next, [&] {
        next.run_sql("update inventory set l_cost_tax = 0, l_cost_no_tax = 0 where code = ?", {bought});
        // Opening stock brought in from an older program's file, without
        // costs until the refill works them out.
        next.run_sql("insert into inventory (code, mcode, op, vdate, p_sqty, a_sqty, packing, p_rate, batch) "
                     "values (?, 9001, 1, '2010-03-31', 4, 4, 10, 80, 'OLD1')",
                     {bought + 1});
        next.run_sql("update medicines set cur_stk = cur_stk + 4 where mcode = 9001");
    });
    next.commit();
    ASSERT_EQ(next.scalar("select l_cost_tax from inventory where code = ?", {bought}).toDouble(), 0);

    // A sale of the new year from the carried batch.
    next.run_sql("insert into bills (code, mcode, sqty, invt_ref, op, inv_date) values "
                 "(1, 9001, 3, ?, 2, '2010-04-06')",
                 {code});

    // The checker lists the two, and not the carried batches, whose prices
    // (the batch of the scheme discount among them) give other costs.
    const auto costs_listed = [&] {
        QStringList batches;
        for (const check::Problem& p : check::check_data_file(next))
            if (p.kind == check::kind::landed_cost)
                batches << p.detail.section(':', 0, 0);
        return batches;
    };
    ASSERT_GT(next.scalar("select count(*) from inventory i cross join lateral inventory_set_costs(i) c "
                          "where i.code = ? and i.l_cost_tax <> c.l_cost_tax",
                          {code})
                  .toInt(),
              0);
    EXPECT_EQ(costs_listed(), (QStringList{QString("batch %1").arg(bought), QString("batch %1").arg(bought + 1)}));

    restore_kept_figures(next, {KeptScope::landed_costs | KeptScope::bill_lines, {}, {}});
    EXPECT_EQ(costs_listed(), QStringList{});

    QStringList d = compare_years(closing, next, year_stock);
    d.removeAll(QString("STOCK ROW %1 IS NOT A CARRIED ROW.").arg(bought + 1));
    EXPECT_TRUE(d.isEmpty()) << d.join("\n").toStdString();
    EXPECT_EQ(opening_stock_value(next, QDate(2010, 4, 1)), opening + Money::whole(320));  // and 4 units at 80
    EXPECT_EQ(next.scalar("select l_cost_tax from inventory where code = ?", {bought}), bought_costs);
    EXPECT_EQ(Money::from_variant(next.scalar("select l_cost_no_tax from inventory where code = ?", {bought + 1})),
              Money::whole(80));
    EXPECT_EQ(next.scalar("select l_cost_tax from bills where code = 1").toString(),
              closing.scalar("select l_cost_tax from inventory where code = ?", {code}).toString());
}

// Free stock bought at no rate with tax on the MRP of the quantity charged
// (none) costs nothing, and so do its units carried into the next year,
// though the rewritten prices (its units charged at a rate of nothing) give
// that tax. The checker lists none of it and the refill leaves it at
// nothing; the batch bought at 1,00,000 a pack beside it keeps its costs.
TEST_F(YearEndTest, FreeStockIsCarriedAtNoCost)
{
    using namespace tarvo::stock_in;
    syrup_masters();
    const auto line = [](long mcode, int charged, int free, const char* rate, const QDate& day) {
        return syrup_line("F", mcode, charged, free, rate, 500, day);
    };
    const QDate day(2010, 3, 2);
    const EntryHeader h = syrup_bill("O'NEIL'S 7", day);
    StockDocument doc;
    doc.header = h;
    doc.due_date = day.addDays(30);
    for (const StockLine& l : {line(1, 0, 5, "0", day), line(2, 2, 0, "100000", day)}) {
        const WriteOutcome w = add_stock_line(closing, purchase_member(), h, l, 1, false);
        ASSERT_TRUE(w.ok) << w.prompt.toStdString();
        doc.line_codes.push_back(w.code);
    }
    doc.panels.amount[Ctl::txt_pur_4] = Money::whole(200000);
    const SaveOutcome saved = save_stock_entry(closing, purchase_member(), doc, 1);
    ASSERT_TRUE(saved.ok) << saved.prompt.toStdString();
    // Free units taken in as the accounts' opening stock, before the year.
    const WriteOutcome opening = add_stock_line(closing, opening_member(), EntryHeader{},
                                                line(1, 0, 7, "0", QDate(2009, 3, 31)), 1, false);
    ASSERT_TRUE(opening.ok) << opening.prompt.toStdString();
    const long free_bought = doc.line_codes[0];
    const long paid = doc.line_codes[1];
    const QString costs = "select concat_ws('/', l_cost_no_tax, l_cost_tax, l_cost, l_cost_shm) from inventory "
                          "where code = ?";
    ASSERT_EQ(closing.scalar(costs, {qlonglong(free_bought)}).toString(), QString("0.0000/0.0000/0.0000/0.0000"));
    const QString paid_costs = closing.scalar(costs, {qlonglong(paid)}).toString();

    const RollOverResult r = roll();
    ASSERT_TRUE(r.created) << r.error.toStdString() << r.differences.join("\n").toStdString();
    Db next = open_next();
    // Its rewritten prices give a cost: the tax on the MRP of its units.
    ASSERT_GT(next.scalar("select (inventory_set_costs(i)).l_cost_tax from inventory i where code = ?",
                          {qlonglong(free_bought)})
                  .toDouble(),
              0);
    const std::vector<check::Problem> problems = check::check_data_file(next);
    EXPECT_TRUE(problems.empty()) << check::describe(problems).toStdString();

    restore_kept_figures(next, {KeptScope::landed_costs | KeptScope::bill_lines, {}, {}});
    for (const long code : {free_bought, opening.code})
        EXPECT_EQ(next.scalar(costs, {qlonglong(code)}).toString(), QString("0.0000/0.0000/0.0000/0.0000")) << code;
    EXPECT_EQ(next.scalar(costs, {qlonglong(paid)}).toString(), paid_costs);
}

// The tools that rewrite the stock's prices in the new year, a new VAT
// rate (its MRP for tax) and the products' packing put right on the opening
// stock, leave the carried batches at what they were bought at: the
// opening stock keeps its value. Opening stock entered on the screen,
// dated before its year, still takes the costs its changed prices give.
TEST_F(YearEndTest, CarriedCostsOutlastANewVatRateAndPacking)
{
    using namespace tarvo::stock_in;
    syrup_masters();
    const auto line = [](long mcode, int charged, int free, const char* rate, const QDate& day) {
        StockLine l = syrup_line("C", mcode, charged, free, rate, 1000, day);
        l.schm_disc = Money::whole(10);
        l.disc = Money::whole(5);
        return l;
    };
    const QDate day(2010, 3, 2);
    const EntryHeader h = syrup_bill("O'NEIL'S 9", day);
    const WriteOutcome bought = add_stock_line(closing, purchase_member(), h, line(1, 10, 2, "850", day), 1, false);
    ASSERT_TRUE(bought.ok) << bought.prompt.toStdString();
    StockDocument doc;
    doc.header = h;
    doc.due_date = day.addDays(30);
    doc.line_codes = {bought.code};
    doc.panels.amount[Ctl::txt_pur_4] = Money::whole(7268);
    const SaveOutcome saved = save_stock_entry(closing, purchase_member(), doc, 1);
    ASSERT_TRUE(saved.ok) << saved.prompt.toStdString();
    // Opening stock before the year, its rate put right on the screen: its
    // costs follow (55.50 less the 10 % scheme and 5 %, then 60.00).
    const QDate before_year(2009, 3, 31);
    const WriteOutcome opening =
        add_stock_line(closing, opening_member(), EntryHeader{}, line(2, 7, 0, "55.50", before_year), 1, false);
    ASSERT_TRUE(opening.ok) << opening.prompt.toStdString();
    const QString cost_before_tax = "select l_cost_no_tax::text from inventory where code = ?";
    EXPECT_EQ(closing.scalar(cost_before_tax, {qlonglong(opening.code)}).toString(), "47.4525");
    ASSERT_TRUE(modify_stock_line(closing, opening_member(), EntryHeader{}, line(2, 7, 0, "60", before_year),
                                  opening.code, 1, false)
                    .ok);
    EXPECT_EQ(closing.scalar(cost_before_tax, {qlonglong(opening.code)}).toString(), "51.3000");

    const RollOverResult r = roll();
    ASSERT_TRUE(r.created) << r.error.toStdString() << r.differences.join("\n").toStdString();
    Db next = open_next();
    const QString costs = "select string_agg(concat_ws('/', code, l_cost_no_tax, l_cost_tax, l_cost, l_cost_shm), "
                          "' ' order by code) from inventory";
    const QString carried = next.scalar(costs).toString();
    const Money opening_value = opening_stock_value(next, QDate(2010, 4, 1));

    EXPECT_EQ(change_tax_rate(next, Money::whole(5), Money::whole(6)), 2);
    next.run_sql("update medicines set packing = 12 where mcode = 1");
    EXPECT_EQ(repair_opening_packing(next).rows, 1);
    EXPECT_EQ(next.scalar(costs).toString(), carried);
    EXPECT_EQ(opening_stock_value(next, QDate(2010, 4, 1)), opening_value);
    const std::vector<check::Problem> problems = check::check_data_file(next);
    EXPECT_TRUE(problems.empty()) << check::describe(problems).toStdString();
}

TEST_F(CarryTest, AFailedReadOfThePreviousYearChangesNothing)
{
    next.run_sql("update ledger_acts set opbal = 12 where code = ?", {customer});
    Db not_a_data_file = Db::open(server_params());  // no ledger accounts to read
    EXPECT_THROW(carry_closing_balances(not_a_data_file, next, QDate(2010, 4, 1)), DbError);
    EXPECT_EQ(opening(customer).fmt2(), "12.00");
    EXPECT_FALSE(next.in_transaction());
}

TEST_F(CarryTest, CarriedPurchaseBillsAloneRefuseASecondCarry)
{
    closing.run_sql(
        "insert into outstandings (vno, v_type, party_act, bill_no, bill_dt, cr_amt, ori_cr_amt, adj_no) values "
        "(6, 'PR', 201, 'P9', '2010-03-01', 200, 200, 0)");
    EXPECT_EQ(carry_pending_bills(closing, next, QDate(2010, 4, 1)).outcome, BillsCarried::Outcome::carried);
    EXPECT_TRUE(pending_bills_carried(next, QDate(2010, 4, 1)));
    EXPECT_EQ(carry_pending_bills(closing, next, QDate(2010, 4, 1)).outcome, BillsCarried::Outcome::done_before);
    EXPECT_EQ(next.scalar("select count(*) from outstandings").toInt(), 1);
}

TEST_F(YearEndTest, CompareYearsNamesWhatDiffers)
{
    stock_year();
    ASSERT_TRUE(roll().created);
    Db next = open_next();
    const struct {
        const char* change;
        const char* found;
    } cases[] = {
        {"update inventory set a_sqty = 9 where code = 1", "STOCK ROW 1: 10 UNITS BEFORE, 9 NOW."},
        {"delete from inventory where code = 3", "STOCK ROW 3 NOT CARRIED."},
        {"update inventory set l_cost_tax = l_cost_tax + 1 where code = 1", "STOCK ROW 1: COSTS"},
        {"update medicines set cur_stk = 11 where mcode = 1", "PRODUCT 1: CUR_STK 11, ITS BATCHES HOLD 10."},
        {"update city set name = 'KOCHIN' where name = 'KOCHI'", "TABLE CITY DIFFERS: 3 ROWS BEFORE, 3 NOW."},
        {"delete from avg_sale where month_year = 22010", "MONTHLY SALES OF JANUARY TO MARCH DIFFER."},
        {"insert into avg_sale (month_year, s_qty, mcode) values (122009, 1, 1)",
         "1 ROWS OF MONTHLY SALES BEFORE THE YEAR."},
    };
    for (const auto& c : cases) {
        next.begin();
        next.run_sql(c.change);
        const QStringList d = compare_years(closing, next, year_stock | year_masters | year_sales);
        next.rollback();
        ASSERT_EQ(d.size(), 1) << c.change << ": " << d.join(" / ").toStdString();
        EXPECT_TRUE(d[0].startsWith(c.found)) << d[0].toStdString();
    }
}
