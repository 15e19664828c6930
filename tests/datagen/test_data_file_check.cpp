#include "datagen/generator.h"
#include "data_check/data_file_check.h"
#include "maintenance/year_end.h"
#include "support/test_db.h"

#include <QScopeGuard>

#include <set>

using namespace tarvo;
using namespace tarvo::test;

namespace {

// A small year with every kind of document the checker reads: purchases,
// cash, counter and credit bills, receipts, returns on cash bills and
// credit notes.
gen::Sizes small_year()
{
    gen::Sizes s;
    s.products = 200;
    s.manufacturers = 8;
    s.suppliers = 5;
    s.customers = 6;
    s.bills = 40;
    s.lines_per_bill = 5;
    s.credit_bills_per_customer = 6;
    s.sale_bills = 60;
    s.returns_per_thousand_bills = 100;
    s.seed = 3;
    return s;
}

std::set<QString> kinds_of(const std::vector<check::Problem>& problems)
{
    std::set<QString> kinds;
    for (const check::Problem& p : problems) kinds.insert(p.kind);
    return kinds;
}

class DataFileCheckTest : public DataFileTest {};

TEST_F(DataFileCheckTest, AGeneratedYearHasNoProblem)
{
    const gen::Summary s = gen::generate_year(db(), small_year());
    ASSERT_GT(s.credit_bills, 0);
    ASSERT_GT(s.bill_returns, 0);
    ASSERT_GT(s.credit_notes, 0);
    const std::vector<check::Problem> problems = check::check_data_file(db());
    EXPECT_TRUE(problems.empty()) << check::describe(problems).toStdString();
}

// The next year made from a generated one carries the closing year's last
// three months of sales without their bills: no problem either.
TEST_F(DataFileCheckTest, TheNextYearOfAGeneratedOneHasNoProblem)
{
    gen::generate_year(db(), small_year());
    const auto year = db().rows("select dt1, dt2 from super limit 1");
    ASSERT_EQ(year.size(), 1u);
    RollOver roll;
    roll.next.name = file.name() + "next";
    roll.next.dt1 = year[0].value("dt1").toDate().addYears(1);
    roll.next.dt2 = year[0].value("dt2").toDate().addYears(1);
    Db admin = Db::open(server_params());
    auto drop_next = qScopeGuard([&] {
        admin.run_sql("drop database if exists " + quote_identifier(roll.next.name) + " with (force)");
        drop_data_file_roles(admin, roll.next.name);
    });
    const RollOverResult r = roll_over(harness_server(), file.params(), roll);
    ASSERT_TRUE(r.created) << r.error.toStdString() << r.differences.join("\n").toStdString();
    Db next = Db::open(server_params(roll.next.name));
    ASSERT_GT(next.scalar("select count(*) from avg_sale").toInt(), 0) << "the carried months";
    const std::vector<check::Problem> problems = check::check_data_file(next);
    EXPECT_TRUE(problems.empty()) << check::describe(problems).toStdString();
    // A month of the new year's own is still checked.
    next.run_sql("insert into avg_sale (mcode, month_year, s_qty) select mcode, ?, 5 from avg_sale limit 1",
                 {roll.next.dt1.month() * 10000 + roll.next.dt1.year()});
    EXPECT_EQ(kinds_of(check::check_data_file(next)), std::set<QString>{check::kind::monthly_sales});
}

// The sales loaded with the triggers off and what they keep written
// set-based give the same data file as the sales through the triggers.
TEST_F(DataFileCheckTest, AYearThroughTheTriggersIsTheYearMadeSetBased)
{
    gen::Sizes sizes = small_year();
    sizes.through_triggers = false;
    gen::generate_year(db(), sizes);
    TestDataFile through;
    sizes.through_triggers = true;
    gen::generate_year(through.db(), sizes);

    EXPECT_EQ(gen::content_digest(db()), gen::content_digest(through.db()));
    for (Db* file : {&db(), &through.db()}) {
        const std::vector<check::Problem> problems = check::check_data_file(*file);
        EXPECT_TRUE(problems.empty()) << check::describe(problems).toStdString();
    }
    // The triggers are on again for the program's own saves.
    EXPECT_EQ(db().scalar("select count(*) from pg_trigger t join pg_class c on c.oid = t.tgrelid"
                          " where not t.tgisinternal and t.tgenabled = 'D'"
                          " and c.relname in ('bills', 'inventory', 'daybok', 'outstandings')")
                  .toLongLong(),
              0);
}

// One fault planted at a time, in a transaction taken back afterwards: the
// checker names it, and nothing else.
TEST_F(DataFileCheckTest, NamesEachPlantedFaultAndNothingElse)
{
    gen::generate_year(db(), small_year());
    struct Planted {
        const char* fault;
        QString kind;
        const char* sql;
        std::set<QString> also = {};  // what the fault breaks besides, by its nature
        bool open_triggers_off = false;  // planted as a writer with the open amounts' triggers off
    };
    const Planted faults[] = {
        {"a cash number on two bills", check::kind::number_on_two_documents,
         "with a as (select cash_no, min(inv_date) as day from bills where op = 2 group by cash_no"
         "           having count(*) >= 2 order by cash_no limit 1),"
         "     b as (select cash_no, vno from bills where op = 2 and inv_date <> (select day from a)"
         "           order by cash_no desc limit 1) "
         "update bills set cash_no = b.cash_no, vno = b.vno from a, b "
         "where bills.code = (select max(code) from bills l where l.op = 2 and l.cash_no = a.cash_no)"},
        {"a gap in the credit-bill numbers", check::kind::number_gap,
         "with gone as (select o.vno from outstandings o where o.v_type = 'SR' and o.adj_no = 0"
         "              and not exists (select 1 from outstandings s where s.adj_no = o.vno)"
         "              order by o.vno limit 1),"
         "     rows as (delete from daybok where vno = (select vno from gone)) "
         "delete from bills where vno = (select vno from gone)"},
        {"a batch one unit off", check::kind::batch_stock,
         "update inventory set a_sqty = a_sqty + 1 where code = (select min(invt_ref) from bills)"},
        {"a credit bill's day-book row 0.01 off", check::kind::credit_bill_posting,
         "update daybok set amount = amount + 0.01"
         " where code = (select min(code) from daybok where v_type = 'SR' and c_act > 0)"},
        {"a day's cash-sales voucher row 0.01 off", check::kind::day_sales_voucher,
         "update daybok set amount = amount + 0.01"
         " where code = (select min(code) from daybok where v_type = 'SR' and p_act = 99)"},
        {"a return's amount changed after its day's voucher", check::kind::day_returns_voucher,
         "update inventory set row_amt = row_amt + 0.01"
         " where code = (select max(code) from inventory where cr_note_no > 0)"},
        {"an open row without day-book rows", check::kind::open_row_without_daybook,
         "insert into outstandings (vno, v_type, party_act, ori_cr_amt, adj_no)"
         " select 0, 'PR', min(supcode), 100, 0 from inventory where op = 3",
         {check::kind::ledger_not_open_items}},
        {"a receipt's day-book row deleted, its settlement left", check::kind::settlement_without_daybook,
         "delete from daybok where code = (select min(d.code) from daybok d where d.v_type = 'RV' and exists "
         "(select 1 from outstandings s where s.vno = d.vno and s.sl_no = d.sl_no and s.adj_no <> 0))",
         {check::kind::ledger_not_open_items}},
        {"a settlement a paisa below its receipt", check::kind::ledger_not_open_items,
         "update outstandings set cr_amt = cr_amt - 0.01, ori_cr_amt = ori_cr_amt - 0.01 where code = "
         "(select min(code) from outstandings where adj_no <> 0 and v_type = 'RV' and cr_amt >= 0.01)"},
        {"a bill's kept sale value 0.0001 off", check::kind::bill_sums,
         "update bill_sums set sale = sale + 0.0001 where (inv_date, op, cash_no, credit_no, counter_no) = "
         "(select inv_date, op, cash_no, credit_no, counter_no from bill_sums where inv_date is not null "
         "order by inv_date, op, cash_no, credit_no, counter_no limit 1)"},
        {"a bill's kept row gone", check::kind::bill_sums,
         "delete from bill_sums where (inv_date, op, cash_no, credit_no, counter_no) = "
         "(select inv_date, op, cash_no, credit_no, counter_no from bill_sums where inv_date is not null "
         "order by inv_date desc, op, cash_no, credit_no, counter_no limit 1)"},
        {"a voucher's kept effect a paisa off", check::kind::voucher_effects,
         "update voucher_effects set cents = cents + 1 where (act, vno) = "
         "(select act, vno from voucher_effects order by act, vno limit 1)"},
        {"a voucher's kept effect gone", check::kind::voucher_effects,
         "delete from voucher_effects where (act, vno) = "
         "(select act, vno from voucher_effects order by act desc, vno desc limit 1)"},
        {"a product's kept month of sales 0.0001 off", check::kind::product_month_sums,
         "update product_month_sums set sale = sale + 0.0001 where (month, mcode, op, cash, credit, counter) "
         "= "
         "(select month, mcode, op, cash, credit, counter from product_month_sums "
         "order by month, mcode, op, cash, credit, counter limit 1)"},
        {"a product's kept month gone", check::kind::product_month_sums,
         "delete from product_month_sums where (month, mcode, op, cash, credit, counter) = "
         "(select month, mcode, op, cash, credit, counter from product_month_sums "
         "order by month desc, mcode, op, cash, credit, counter limit 1)"},
        {"a saved line still held", check::kind::saved_line_held,
         "update bills set modify = 3 where code = (select min(code) from bills where op = 2)"},
        // The data file refuses the next three at commit; the plants are
        // taken back before that, and the open amounts' triggers are off
        // for them as for a writer that switched them off.
        {"a receipt row without its credited account", check::kind::voucher_unbalanced,
         "update daybok set payact = 0 where code = (select min(code) from daybok where v_type = 'RV')",
         {check::kind::daybook_row, check::kind::ledger_not_open_items}},
        {"a settlement naming a voucher without an open row", check::kind::settlement_without_open_row,
         "update outstandings set adj_no = adj_no + 1000000 where code = (select min(code) from outstandings"
         " where adj_no <> 0)",
         {check::kind::open_row_amount}, true},
        {"an open amount below zero", check::kind::open_amount_out_of_range,
         "update outstandings set dr_amt = -1 where code = (select min(code) from outstandings"
         " where v_type = 'SR' and adj_no = 0)",
         {check::kind::open_row_amount, check::kind::ledger_not_open_items}, true},
    };
    for (const Planted& f : faults) {
        db().begin();
        if (f.open_triggers_off)
            db().run_sql("alter table outstandings disable trigger user");
        EXPECT_GT(db().run_sql(f.sql), 0) << f.fault;
        const std::vector<check::Problem> problems = check::check_data_file(db());
        db().rollback();
        std::set<QString> kinds = f.also;
        kinds.insert(f.kind);
        EXPECT_EQ(kinds_of(problems), kinds) << f.fault << "\n"
                                                                 << check::describe(problems).toStdString();
    }
    const std::vector<check::Problem> after = check::check_data_file(db());
    EXPECT_TRUE(after.empty()) << check::describe(after).toStdString();
}

// A credit bill saved again for another customer after a receipt settled
// part of it: the data file refuses, the receipt being the first
// customer's, and the file keeps no problem.
TEST_F(DataFileCheckTest, ACreditBillWithAReceiptKeepsItsCustomer)
{
    gen::generate_year(db(), small_year());
    const auto settled = db().rows(
        "select o.vno, o.party_act, (select min(code) from reg_cust where code <> o.party_act) as other "
        "from outstandings o where o.v_type = 'SR' and o.adj_no = 0 "
        "and exists (select 1 from outstandings s where s.adj_no = o.vno) order by o.vno limit 1");
    ASSERT_EQ(settled.size(), 1u);
    const QVariant vno = settled[0]["vno"], other = settled[0]["other"];
    ASSERT_GT(other.toLongLong(), 0);
    db().begin();
    db().run_sql("update bills set cuscode = ? where op = 3 and vno = ?", {other.toString(), vno});
    try {
        db().run_sql("update daybok set recact = ?, c_act = ? where vno = ? and v_type = 'SR' and c_act > 0",
                     {other, other, vno});
        ADD_FAILURE() << "the bill went to another customer with his receipt";
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlstate(), "TV003");
    }
    db().rollback();
    EXPECT_EQ(db().scalar("select party_act from outstandings where vno = ? and adj_no = 0", {vno}),
              settled[0]["party_act"]);
    const std::vector<check::Problem> problems = check::check_data_file(db());
    EXPECT_TRUE(problems.empty()) << check::describe(problems).toStdString();
}

}  // namespace
