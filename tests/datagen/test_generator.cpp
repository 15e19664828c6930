#include "credit_sales/daily_vouchers.h"
#include "datagen/demo.h"
#include "datagen/generator.h"
#include "masters/chart_of_accounts.h"
#include "masters/doctors.h"
#include "masters/firm.h"
#include "masters/products.h"
#include "masters/reg_customers.h"
#include "startup/server_setup.h"
#include "data_check/data_file_check.h"
#include "stock_in/stock_in_data.h"
#include "support/test_db.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

using namespace tarvo;
using namespace tarvo::test;

namespace {

gen::Sizes tiny(long long seed = 7)
{
    gen::Sizes s;
    s.products = 300;
    s.manufacturers = 12;
    s.suppliers = 6;
    s.customers = 10;
    s.bills = 40;
    s.lines_per_bill = 5;
    s.credit_bills_per_customer = 6;
    s.sale_bills = 60;
    s.seed = seed;
    return s;
}

long long num(Db& db, const QString& sql, const QVariantList& values = {})
{
    return db.scalar(sql, values).toLongLong();
}

class GeneratorTest : public DataFileTest {};

TEST_F(GeneratorTest, FillsTheRequestedSizes)
{
    const gen::Summary s = gen::generate_year(db(), tiny());
    EXPECT_EQ(s.products, 300);
    EXPECT_EQ(s.manufacturers, 12);
    EXPECT_EQ(s.suppliers, 6);
    EXPECT_EQ(s.customers, 10);
    EXPECT_EQ(s.bills, 40);
    EXPECT_GT(s.lines, 40);

    EXPECT_EQ(num(db(), "select count(*) from medicines"), 300);
    EXPECT_EQ(num(db(), "select count(distinct upper(mname)) from medicines"), 300);
    EXPECT_EQ(num(db(), "select count(*) from manufactures where man_code > 0"), 12);
    EXPECT_EQ(num(db(), "select count(*) from ledger_acts where type = 23"), 6);
    EXPECT_EQ(num(db(), "select count(*) from ledger_acts where type = 24"), 10);
    // Every regular customer is the ledger account of the same code and name.
    EXPECT_EQ(num(db(), "select count(*) from reg_cust r join ledger_acts a on a.code = r.code and a.name = r.name"
                        " and a.type = 24"),
              10);
    // New accounts stand above the delivered chart.
    EXPECT_EQ(num(db(), "select min(code) from ledger_acts where type in (23, 24)"), 102);
    EXPECT_EQ(num(db(), "select count(distinct vno) from inventory where op = 3"), 40);
    EXPECT_EQ(num(db(), "select count(*) from inventory"), s.lines + s.bill_returns + s.credit_notes);
}

TEST_F(GeneratorTest, KeepsTheDerivedValuesAndRunningNumbersConsistent)
{
    const gen::Summary s = gen::generate_year(db(), tiny());

    EXPECT_EQ(num(db(), "select count(*) from inventory where l_cost_tax <= 0"), 0);
    // A product's stock is the sum of its batches.
    EXPECT_EQ(num(db(), "select count(*) from medicines m where cur_stk <> "
                        "(select coalesce(sum(a_sqty), 0) from inventory i where i.mcode = m.mcode)"),
              0);
    EXPECT_GT(num(db(), "select count(*) from medicines where cur_stk > 0"), 0);

    // Every bill: one open supplier bill whose amount is what the voucher
    // credits the supplier, net; every voucher names its supplier on each row.
    EXPECT_EQ(num(db(), "select count(*) from outstandings where v_type = 'PR' and adj_no = 0"), 40);
    EXPECT_EQ(num(db(), "select count(*) from outstandings where v_type = 'PR' and (cr_amt <> ori_cr_amt or "
                        "ori_cr_amt <= 0)"),
              0);
    EXPECT_EQ(num(db(), "select count(*) from outstandings o where o.ori_cr_amt <> "
                        "(select sum(case when payact = pur_act then amount else -amount end) from daybok d "
                        " where d.vno = o.vno and d.v_type = 'PR')"),
              0);
    EXPECT_EQ(num(db(), "select count(*) from daybok where v_type = 'PR' and recact <> pur_act and payact <> pur_act"),
              0);
    EXPECT_EQ(num(db(), "select count(*) from daybok where v_type = 'PR' and amount <= 0"), 0);
    // The voucher's total is a whole amount after the round off.
    EXPECT_EQ(num(db(), "select count(*) from outstandings where v_type = 'PR' and ori_cr_amt <> round(ori_cr_amt)"), 0);
    // The lines' supplier and bill are the voucher's.
    EXPECT_EQ(num(db(), "select count(*) from inventory i join outstandings o on o.vno = i.vno"
                        " where i.supcode <> o.party_act or i.pur_bill_no <> o.bill_no"),
              0);

    // Running numbers: the last row key used, the next voucher number.
    EXPECT_EQ(num(db(), "select inv_code from sequences"), num(db(), "select max(code) from inventory"));
    EXPECT_EQ(num(db(), "select max(code) - min(code) + 1 from inventory"),
              s.lines + s.bill_returns + s.credit_notes);
    EXPECT_EQ(s.first_vno, 1);
    EXPECT_EQ(s.first_sale_vno, s.last_vno + 1);
    EXPECT_EQ(s.first_receipt_vno, s.last_sale_vno + 1);
    // Every voucher number below the next one is some document's.
    const char* const used_vnos = "select vno from bills union select vno from inventory union select vno from daybok";
    EXPECT_EQ(num(db(), QString("select count(*) from (%1) v where vno > 0").arg(used_vnos)),
              num(db(), "select vno - 1 from sequences"));
    EXPECT_EQ(num(db(), QString("select max(vno) + 1 from (%1) v").arg(used_vnos)),
              num(db(), "select vno from sequences"));

    // Everything inside the financial year; expiries after the purchase.
    EXPECT_EQ(num(db(), "select count(*) from inventory, super where vdate not between dt1 and dt2"
                        " or pur_bill_dt not between dt1 and dt2 or pur_bill_dt > vdate"),
              0);
    EXPECT_EQ(num(db(), "select count(*) from daybok, super where vdate not between dt1 and dt2"), 0);
    EXPECT_EQ(num(db(), "select count(*) from inventory where (op = 3 and exp_dt <= vdate)"
                        " or extract(day from exp_dt) <> 1"),
              0);
    // Saved purchases and returns, not anybody's drafts.
    EXPECT_EQ(num(db(), "select count(*) from inventory where op not in (2, 3) or unsaved <> 0 or modify <> 0"), 0);

    // Products and batches stand on racks, in categories and groups that exist.
    EXPECT_EQ(num(db(), "select count(*) from medicines m"
                        " where not exists (select 1 from rak r where r.code = m.rack_id)"
                        " or (m.category <> 0 and"
                        "     not exists (select 1 from prod_cat c where c.prod_cat_code = m.category))"
                        " or (m.med_group <> 0 and"
                        "     not exists (select 1 from generic g where g.gcode = m.med_group))"),
              0);
    EXPECT_EQ(num(db(), "select count(*) from inventory i"
                        " where not exists (select 1 from rak r where r.code = i.rak_id)"),
              0);
    // The masters numbered by the server go on after the rows written: the
    // user's next city or doctor (tables without a key) gets a code of its own.
    EXPECT_EQ(num(db(), "select count(*) from (values"
                        " (pg_sequence_last_value('city_code_seq'), (select max(code) from city)),"
                        " (pg_sequence_last_value('doctors_code_seq'), (select max(code) from doctors)),"
                        " (pg_sequence_last_value('generic_gcode_seq'), (select max(gcode) from generic)),"
                        " (pg_sequence_last_value('random_tbl_code_seq'), (select max(code) from random_tbl))"
                        ") v(last, top) where last is distinct from top"),
              0);
}

TEST_F(GeneratorTest, CreditBillsAreOpenUntilTheirReceiptsSettleTheOlderHalf)
{
    gen::Sizes sizes = tiny();
    sizes.credit_bills_per_customer = 6;
    const gen::Summary s = gen::generate_year(db(), sizes);
    // Credit bills share the stock with the cash and counter bills: a slot
    // none of whose bills can be served early in the year stays without one.
    EXPECT_LE(s.credit_bills, 60);
    EXPECT_GE(s.credit_bills, 54);
    EXPECT_EQ(s.receipts, 30);
    // Each bill debits its customer on its sale and VAT rows; the data file
    // opened one receivable per bill of what the rows debit him.
    EXPECT_EQ(num(db(), "select count(*) from outstandings where v_type = 'SR' and adj_no = 0"), s.credit_bills);
    EXPECT_EQ(num(db(), "select count(*) from outstandings o where o.v_type = 'SR' and o.ori_dr_amt <> "
                        "(select sum(amount) from daybok d where d.vno = o.vno and d.recact = d.c_act)"),
              0);
    EXPECT_EQ(num(db(), "select count(distinct party_act) from outstandings where v_type = 'SR'"), 10);
    // The three oldest bills of each customer are paid, the others open in full.
    EXPECT_EQ(num(db(), "select count(*) from outstandings o where o.v_type = 'SR' and o.dr_amt = 0 and "
                        "(select count(*) from outstandings n where n.v_type = 'SR' and n.party_act = o.party_act "
                        " and (n.bill_dt, n.vno) < (o.bill_dt, o.vno)) < 3"),
              30);
    EXPECT_EQ(num(db(), "select count(*) from outstandings where v_type = 'SR' and dr_amt = ori_dr_amt"),
              s.credit_bills - 30);
    // A receipt: cash debited, the customer credited, its settlement naming the bill.
    EXPECT_EQ(num(db(), "select count(*) from daybok d join outstandings s on s.vno = d.vno and s.sl_no = d.sl_no "
                        "join outstandings b on b.vno = s.adj_no and b.adj_no = 0 "
                        "where d.v_type = 'RV' and d.recact = 1 and d.payact = b.party_act and d.amount = s.cr_amt "
                        "and d.vdate >= b.bill_dt"),
              30);
}

TEST_F(GeneratorTest, SalesStayWithinStockAndKeepTheDerivedValues)
{
    const gen::Summary s = gen::generate_year(db(), tiny());
    EXPECT_LE(s.sale_bills, 60);
    EXPECT_GE(s.sale_bills, 57);
    EXPECT_EQ(num(db(), "select count(*) from bills"), s.sale_lines);
    EXPECT_EQ(s.last_bills_code - s.first_bills_code + 1, s.sale_lines);

    // Every check a query of offending rows, none expected.
    const std::vector<std::pair<const char*, const char*>> faults{
        {"batch below zero", "select code from inventory where a_sqty < 0"},
        {"batch stock is not purchases less sales",
         "select i.code from inventory i where i.a_sqty <> inventory_full_units(i.op, i.p_sqty, i.p_fqty, i.packing)"
         " - (select coalesce(sum(b.sqty), 0) from bills b where b.invt_ref = i.code)"},
        {"product stock is not the sum of its batches",
         "select mcode from medicines m where cur_stk <> "
         "(select coalesce(sum(a_sqty), 0) from inventory i where i.mcode = m.mcode)"},
        {"monthly sales are not the lines' units",
         "select coalesce(a.mcode, b.mcode) from avg_sale a full join"
         " (select mcode, extract(month from inv_date)::integer * 10000 + extract(year from inv_date)::integer"
         "         as month_year, sum(sqty) as qty from bills group by 1, 2) b"
         " on b.mcode = a.mcode and b.month_year = a.month_year"
         " where a.s_qty is distinct from b.qty::integer"},
        {"line sold from a batch of another product, not bought by then or expired before the bill's month",
         "select b.code from bills b left join inventory i on i.code = b.invt_ref"
         " where i.mcode is distinct from b.mcode or i.vdate > b.inv_date"
         " or i.exp_dt < date_trunc('month', b.inv_date) or i.batch <> b.batch"},
        // The bill screens offer the batches by expiry, then by row: a line
        // passes over one only when the lines before it sold it out.
        {"line not sold from the first batch offered",
         "select b.code from bills b join inventory i on i.code = b.invt_ref"
         " where exists (select 1 from inventory o where o.op = 3 and o.mcode = b.mcode and o.rate > 0"
         "  and o.vdate <= b.inv_date and o.exp_dt >= date_trunc('month', b.inv_date)"
         "  and (o.exp_dt, o.code) < (i.exp_dt, i.code)"
         "  and inventory_full_units(o.op, o.p_sqty, o.p_fqty, o.packing) >"
         "      (select coalesce(sum(x.sqty), 0) from bills x where x.invt_ref = o.code and x.code < b.code))"},
        {"line not saved as SAVE leaves it",
         "select code from bills where modify <> 0 or instance <> 0 or sqty < 1"
         " or (op = 2 and (cash_no < 1 or counter_no + credit_no <> 0))"
         " or (op = 1 and (counter_no < 1 or cash_no + credit_no <> 0))"
         " or (op = 3 and (credit_no < 1 or cash_no + counter_no <> 0))"
         " or op not in (1, 2, 3)"},
        {"line's amounts or derived prices wrong",
         "select code from bills where sale4_amt + sale12_amt + sale0_amt <> sqty * rate"
         " or row_amt <> round(sqty * rate + vat4_amt + vat12_amt, 2)"
         " or eff_sal_price_no_tax <> rate or l_cost_tax <= 0"},
        {"sale outside the financial year", "select code from bills, super where inv_date not between dt1 and dt2"},
        {"bill of more than five lines or of mixed days",
         "select op, cash_no, counter_no, credit_no from bills group by 1, 2, 3, 4"
         " having count(*) > 5 or count(distinct inv_date) > 1"},
    };
    for (const auto& [fault, sql] : faults)
        EXPECT_EQ(num(db(), QString("select count(*) from (%1) f").arg(sql)), 0) << fault;

    // Both kinds of bill, each numbered from 1 without gaps, and the running
    // numbers after them.
    for (const auto& [op, column, counter] :
         {std::tuple{2, "cash_no", "cash_bill_no"}, std::tuple{1, "counter_no", "counter_bill_no"},
          std::tuple{3, "credit_no", "credit_bill_no"}}) {
        const QString no = QString(column);
        const long long bills = num(db(), "select count(distinct " + no + ") from bills where op = ?", {op});
        EXPECT_GT(bills, 0) << column;
        EXPECT_EQ(num(db(), "select max(" + no + ") from bills where op = ?", {op}), bills) << column;
        EXPECT_EQ(num(db(), QString("select %1 from sequences").arg(counter)), bills + 1) << column;
    }
    EXPECT_EQ(num(db(), "select bills_code from sequences"), num(db(), "select max(code) from bills"));
    EXPECT_GT(num(db(), "select count(*) from bills where sqty > 1"), 0);
    // Nothing failed or was made again, so no voucher number lost its rows.
    EXPECT_EQ(num(db(), "select count(*) from generate_series(1, (select vno from sequences) - 1) g "
                        "where not exists (select 1 from bills where vno = g) "
                        "and not exists (select 1 from inventory where vno = g) "
                        "and not exists (select 1 from daybok where vno = g)"),
              0);
}

// The day vouchers the generator writes are those "Create Vouchers" writes
// over the same days: the same rows in the same order, under numbers of
// their own.
TEST_F(GeneratorTest, DayVouchersAreThoseCreateVouchersWrites)
{
    // Bills of a fortnight, many a day, so that the rounding of each bill's
    // VAT counts.
    gen::Sizes sizes = tiny();
    sizes.sale_bills = 300;
    sizes.returns_per_thousand_bills = 100;
    sizes.purchases_until = db().scalar("select dt1 + 14 from super").toDate();
    const gen::Summary s = gen::generate_year(db(), sizes);
    ASSERT_GT(s.bill_returns + s.credit_notes, 0);
    ASSERT_GT(num(db(), "select count(distinct cash_no) / count(distinct inv_date) from bills where cash_no > 0"), 5);
    // Every column but the row key, the voucher number and the writing user.
    const QString day_rows =
        "select (to_jsonb(d) - 'code' - 'vno' - 'userid')::text from daybok d"
        " where (v_type = 'SR' and p_act = 99) or (v_type = 'CN' and cn_act = 99) order by vdate, code";
    const auto texts = [&] {
        std::vector<QString> out;
        for (const QVariantMap& r : db().rows(day_rows)) out.push_back(r.first().toString());
        return out;
    };
    const auto vouchers_of_kind = [&](const char* v_type) {
        return num(db(), "select count(distinct vno) from daybok where v_type = ? and (p_act = 99 or cn_act = 99)",
                   {QString(v_type)});
    };
    const std::vector<QString> generated = texts();
    const long long sales = vouchers_of_kind("SR"), returns = vouchers_of_kind("CN");
    EXPECT_EQ(sales, num(db(), "select count(distinct inv_date) from bills where cash_no > 0"));
    EXPECT_EQ(returns, num(db(), "select count(distinct vdate) from inventory where cr_note_no > 0"));
    EXPECT_GT(returns, 0);
    EXPECT_EQ(s.day_vouchers, sales + returns);
    EXPECT_EQ(num(db(), "select vno from sequences"), num(db(), "select max(vno) from daybok") + 1);

    const credit_sales::VoucherRun run = credit_sales::create_day_vouchers(db(), s.dt1, s.dt2, false);
    ASSERT_TRUE(run.ok) << run.message.toStdString();
    EXPECT_EQ(generated, texts());
    EXPECT_EQ(vouchers_of_kind("SR"), sales);
    EXPECT_EQ(vouchers_of_kind("CN"), returns);

    // The checker takes what "Create Vouchers" writes as right, in the
    // accounted-only view too, where a batch bought unaccounted drops out.
    EXPECT_EQ(check::describe(check::check_data_file(db())).toStdString(), "");
    ASSERT_GT(db().run_sql("update inventory set un_act = 1"
                           " where code = (select min(invt_ref) from bills where cash_no > 0)"),
              0);
    ASSERT_TRUE(credit_sales::create_day_vouchers(db(), s.dt1, s.dt2, true).ok);
    EXPECT_NE(texts(), generated);
    EXPECT_EQ(check::describe(check::check_data_file(db())).toStdString(), "");

    // A return taken at a credit bill's SAVE credits that bill's customer.
    ASSERT_GT(db().run_sql("update inventory set bills_code = (select min(vno) + 1 from bills where credit_no > 0)"
                           " where code = (select min(code) from inventory where cr_note_no > 0)"),
              0);
    ASSERT_TRUE(credit_sales::create_day_vouchers(db(), s.dt1, s.dt2, false).ok);
    EXPECT_GT(num(db(), "select count(*) from daybok where v_type = 'CN' and cn_act = 99 and payact > 1"), 0);
    EXPECT_EQ(check::describe(check::check_data_file(db())).toStdString(), "");
}

TEST_F(GeneratorTest, PurchasesEndOnTheDayAskedFor)
{
    gen::Sizes s = tiny();
    const QDate dt1 = db().scalar("select dt1 from super").toDate();
    s.purchases_until = dt1.addDays(40);
    const gen::Summary sum = gen::generate_year(db(), s);
    EXPECT_EQ(sum.last_purchase_day, s.purchases_until);
    // Spread up to that day, none after it.
    for (const char* table : {"inventory", "daybok"}) {
        const QDate last = db().scalar(QString("select max(vdate) from %1").arg(table)).toDate();
        EXPECT_LE(last, s.purchases_until) << table;
        EXPECT_GE(last, s.purchases_until.addDays(-2)) << table;
    }
    EXPECT_EQ(num(db(), "select count(distinct vno) from inventory where op = 3"), 40);

    // A day before the year leaves nothing to spread the purchases over.
    TestDataFile other;
    s.purchases_until = dt1.addDays(-1);
    EXPECT_THROW(gen::generate_year(other.db(), s), std::invalid_argument);
    EXPECT_EQ(num(other.db(), "select count(*) from medicines"), 0);
}

TEST_F(GeneratorTest, SameSeedGivesTheSameData)
{
    gen::generate_year(db(), tiny(7));
    TestDataFile second;
    gen::generate_year(second.db(), tiny(7));
    TestDataFile other;
    gen::generate_year(other.db(), tiny(8));

    const QString digest = gen::content_digest(db());
    EXPECT_FALSE(digest.isEmpty());
    EXPECT_EQ(digest, gen::content_digest(second.db()));
    EXPECT_NE(digest, gen::content_digest(other.db()));
}

TEST_F(GeneratorTest, RefusesAFilledDataFileAndLeavesItAsItWas)
{
    gen::generate_year(db(), tiny());
    const QString before = gen::content_digest(db());
    EXPECT_THROW(gen::generate_year(db(), tiny()), std::invalid_argument);
    EXPECT_EQ(gen::content_digest(db()), before);

    gen::Sizes bad = tiny();
    bad.lines_per_bill = 0;
    EXPECT_FALSE(bad.problem().isEmpty());
    bad = tiny();
    bad.bills = 0;  // nothing to sell from
    EXPECT_FALSE(bad.problem().isEmpty());
}

// ---- The demo data file the install makes ----

// The harness server as the install sees its own: the program's role is a
// superuser, and `postgres` stands in for the maintenance database.
ServerAccess harness_access()
{
    const ConnParams p = server_params();
    ServerAccess a;
    a.host = p.host;
    a.port = p.port;
    a.admin_role = a.program_role = p.user;
    a.admin_password = a.program_password = p.password;
    a.maintenance_db = "postgres";
    return a;
}

// A demo data file of this test's own name, dropped at its end. No super
// password is given, so that no server role is made for its super user.
class DemoFileTest : public ::testing::Test {
protected:
    ~DemoFileTest() override
    {
        try {
            Db::open(access.as_program(access.maintenance_db))
                .run_sql("drop database if exists " + quote_identifier(name) + " with (force)");
        } catch (const DbError& e) {
            ADD_FAILURE() << "demo data file left behind: " << e.what();
        }
    }
    bool exists()
    {
        return Db::open(access.as_program(access.maintenance_db))
            .scalar("select 1 from pg_database where datname = ?", {name})
            .isValid();
    }

    ServerAccess access = harness_access();
    QString name = QString("demo_%1_%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(QRandomGenerator::global()->bounded(1000000));
    QDate today = QDate::currentDate();
};

// Rows beyond the placeholders every data file starts with (code 0).
long long real_rows(const std::vector<masters::ListEntry>& list)
{
    return std::count_if(list.begin(), list.end(), [](const masters::ListEntry& e) { return e.key > 0; });
}
long long real_rows(const std::vector<stock_in::ListEntry>& list)
{
    return std::count_if(list.begin(), list.end(), [](const stock_in::ListEntry& e) { return e.code > 0; });
}

TEST_F(DemoFileTest, MadeOnceWithRowsInEveryListTheScreensRead)
{
    const gen::DemoOutcome made = gen::make_demo_data_file(access, name, QString(), today);
    ASSERT_TRUE(made.made);
    Db demo = Db::open(access.as_program(name));
    // Read as the screens read it (the superuser's own path is the catalog's).
    demo.run_sql("set search_path = public, pg_catalog");
    EXPECT_EQ(demo.scalar("select co_name from super").toString(), "DEMO MEDICALS");

    // The lists as the screens read them.
    const std::vector<std::pair<const char*, std::function<long long(Db&)>>> lists{
        {"purchase: suppliers", [](Db& d) { return real_rows(stock_in::list_suppliers(d)); }},
        {"purchase: additions and deductions",
         [](Db& d) { return real_rows(stock_in::list_panel_accounts(d)); }},
        {"purchase: manufacturers", [](Db& d) { return real_rows(stock_in::list_manufacturers(d)); }},
        {"purchase: racks", [](Db& d) { return real_rows(stock_in::list_racks(d)); }},
        {"product: categories", [](Db& d) { return real_rows(masters::category_entries(d)); }},
        {"product: racks", [](Db& d) { return real_rows(masters::rack_entries(d)); }},
        {"product: product groups", [](Db& d) { return real_rows(masters::group_entries(d)); }},
        {"regular customer: customers", [](Db& d) { return real_rows(masters::customer_selection(d)); }},
        {"regular customer: cities", [](Db& d) { return real_rows(masters::customer_city_entries(d)); }},
        {"regular customer: doctors", [](Db& d) { return real_rows(masters::doctor_entries(d)); }},
    };
    for (const auto& [list, read] : lists) EXPECT_GT(read(demo), 0) << list;

    // The firm prints its address, phone, TIN and licence on its bills.
    const std::optional<masters::FirmParticulars> firm = masters::read_firm(demo);
    ASSERT_TRUE(firm.has_value());
    for (const char* column : {"addr1", "addr2", "city", "pin", "phone", "kst", "lis1"})
        EXPECT_NE(firm->value(column), "-") << column;

    // Doctors and customers go by names of many beginnings, so that the
    // letters typed into a list find the one meant.
    const auto first_letters = [](const std::vector<masters::ListEntry>& list) {
        std::set<QChar> letters;
        for (const masters::ListEntry& e : list)
            if (e.key > 0 && !e.text.isEmpty())
                letters.insert(e.text.at(0).toUpper());
        return letters.size();
    };
    EXPECT_GE(first_letters(masters::doctor_entries(demo)), 6u);
    EXPECT_GE(first_letters(masters::customer_selection(demo)), 6u);

    // Three typed letters find products in the purchase's product field.
    for (const char* typed : {"PAR", "amo", "Cet"})
        EXPECT_FALSE(stock_in::list_matching_products(demo, typed, 0).empty()) << typed;

    // The additions' expense accounts and the deductions' income accounts,
    // and a cash or bank account for the vouchers beside the delivered cash.
    for (const char* kind : {"Income", "Expense"})
        EXPECT_GT(num(demo,
                      "select count(*) from ledger_acts a join ledger_grps g on g.code = a.type"
                      " where a.code > ? and g.p_type = ?",
                      {default_account_max, kind}),
                  0)
            << kind;
    EXPECT_GT(num(demo,
                  "select count(*) from ledger_acts a join ledger_grps g on g.code = a.type"
                  " where a.code > ? and g.parent in (?, ?)",
                  {system_account_max, group_cash, group_bank}),
              0);

    // Of the running year, nothing bought after today.
    EXPECT_EQ(num(demo, "select count(*) from inventory where vdate > ?", {today}), 0);
    EXPECT_EQ(num(demo, "select count(*) from daybok d, super s where d.vdate not between s.dt1 and s.dt2"),
              0);

    // Made again: the demo is there, so nothing is made or written.
    const QString digest = gen::content_digest(demo);
    EXPECT_FALSE(gen::make_demo_data_file(access, name, QString(), today).made);
    EXPECT_EQ(gen::content_digest(demo), digest);
}

TEST_F(DemoFileTest, OnlyADemoMadeNowIsFilled)
{
    // A fill that fails takes its new file with it, so the next run makes
    // and fills the demo instead of finding an empty one.
    const QDate before_the_year = today.addYears(-1);
    EXPECT_THROW(gen::make_demo_data_file(access, name, QString(), before_the_year), std::invalid_argument);
    EXPECT_FALSE(exists());

    // A demo already there, as an earlier install or the program's start
    // made it, is never filled: the user may have begun working in it.
    ASSERT_TRUE(ensure_demo_data_file(access, name, QString()));
    EXPECT_FALSE(gen::make_demo_data_file(access, name, QString(), today).made);
    Db demo = Db::open(access.as_program(name));
    EXPECT_EQ(num(demo, "select (select count(*) from public.medicines) + (select count(*) from public.rak "
                        "where code > 0) + (select count(*) from public.ledger_acts where code > 101)"),
              0);
}

}  // namespace
