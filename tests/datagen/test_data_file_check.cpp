/*
 * Runs the data file checker over generated years and expects silence where the file is consistent
 * and the exact kind of problem where it is not. The generator fills a small year, a helper adds a
 * VAT debit note and a converted counter bill through the program's own writes, and SQL then
 * plants one fault at a time inside a transaction that is rolled back. Other tests check the next
 * year made from a generated one, compare loading through the triggers with set-based loading, and
 * see that a credit bill with a receipt cannot change its customer. The check before planting has
 * to find nothing, or each fault's result would be mixed with older problems.
 */
#include "billing/bill_modify.h"
#include "billing/bill_save.h"
#include "billing/line_commands.h"
#include "billing/line_entry.h"
#include "billing/members.h"
#include "billing/product_choice.h"
#include "credit_sales/counter_conversion.h"
#include "datagen/generator.h"
#include "data_check/data_file_check.h"
#include "maintenance/year_end.h"
#include "support/next_year.h"
#include "support/test_db.h"
#include "vouchers/vat_note.h"


#include <set>

using namespace tarvo;
using namespace tarvo::test;

namespace {

// A small year with every kind of document the checker reads: purchases,
// cash, counter and credit bills, receipts, returns on cash bills and
// credit notes.
gen::Sizes small_year()
{
    // The year is small to keep the tests quick to run, yet it has to hold what they look up:
    // returns on bills, credit notes, a supplier's bill open for more than 1000, and a credit bill
    // that a receipt has settled in part. Lowering a size can leave one of those queries without a
    // row.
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
    // A fixed seed, shared by both runs of the trigger comparison, whose digests can agree only if
    // the same year is drawn twice.
    s.seed = 3;
    return s;
}

// Reduces the problems to their distinct kinds. One fault may be reported for several rows, and
// the tests compare which kinds appear, not how many problems: three problems of one kind give a
// set of one.
std::set<QString> kinds_of(const std::vector<check::Problem>& problems)
{
    std::set<QString> kinds;
    for (const check::Problem& p : problems) kinds.insert(p.kind);
    return kinds;
}

class DataFileCheckTest : public DataFileTest {
protected:
    // What the generator does not make, through the program's own writes:
    // a VAT debit note settling a supplier's bill, and the counter bill of
    // the year's last counter day converted into a cash bill.
    void add_note_and_conversion()
    {
        // A purchase row with adj_no 0 is the bill's own open row, not a settlement of one. The
        // balance above 1000 leaves room for the note below, which comes to 812.50 + 32.50 =
        // 845.00. Ordering by vno makes the choice repeatable.
        const auto bill = db().rows(
            "select vno, party_act, bill_no, cr_amt from outstandings where v_type = 'PR' and adj_no = 0 "
            "and cr_amt > 1000 order by vno limit 1");
        ASSERT_EQ(bill.size(), 1u);
        vouchers::VatNote n;
        // Dated on the day book's last day, so the note stays within the generated year.
        n.vdate = db().scalar("select max(vdate) from daybok").toDate();
        n.supplier = bill[0]["party_act"].toLongLong();
        n.category = int(vouchers::Category::against_ref);
        n.bill_vno = bill[0]["vno"].toLongLong();
        n.bill_text = bill[0]["bill_no"].toString();
        n.bill_balance = Money::from_variant(bill[0]["cr_amt"]).fmt2();
        // The two amounts belong together: 32.50 is 4 % of 812.50.
        n.heads.amount[stock_in::Ctl::txt_prtn_4] = Money::from_text("812.50");
        n.heads.amount[stock_in::Ctl::txt_vrtn_4] = Money::from_text("32.50");
        // The apostrophe takes a quote character through the save as part of the note's number.
        n.heads.note_no = "D'SOUZA 7";
        const vouchers::NoteSave note = vouchers::save_vat_note(db(), n);
        ASSERT_TRUE(note.ok) << note.prompt.toStdString();

        // A counter bill of the year's last day of sales, converted the
        // same day, and a line added to it again through Modify.
        const QDate day = db().scalar("select max(inv_date) from bills").toDate();
        // The counter member governs the first line and its save; the cash member takes over once
        // the bill is converted. Each write must be given the member of the bill as it stands at
        // that moment.
        const billing::SaleBillMember& m = billing::counter_member();
        // The product needs a batch that has not expired on the day and holds more than 2 units,
        // since one unit is sold on the counter bill and another is added after the conversion.
        // The code breaks ties in stock, so the same product is chosen on each run.
        const auto product = db().rows(
            "select m.mcode, m.mname, m.packing from medicines m join inventory i on i.mcode = m.mcode "
            "where i.a_sqty > 2 and i.exp_dt > ? order by i.a_sqty desc, m.mcode limit 1",
            {day});
        ASSERT_EQ(product.size(), 1u);
        const long mcode = product[0]["mcode"].toLongLong();
        const int user = 2;
        const billing::ProductChoice choice = billing::choose_product(db(), m, mcode, day, false, day);
        ASSERT_FALSE(choice.batches.empty());
        billing::SaleEntry e;
        e.slot = 1;
        e.batch = choice.batches.front();
        e.mcode = mcode;
        e.product = product[0]["mname"].toString() + ">>" + choice.packing;
        e.qty = 1;
        e.rate = e.batch->rate;
        e.packing = product[0]["packing"].toInt();
        e.bill_date = day;
        // The line is written before there is a bill: the write returns the line's code, and the
        // save below gathers the lines by their codes and yields the bill number.
        const billing::LineWrite w = billing::write_sale_line(db(), m, e, billing::plan_sale_line(m, e), user);
        ASSERT_TRUE(w.ok);
        billing::SaveRequest r;
        r.slot = 1;
        r.line_codes = {w.code};
        r.user_id = user;
        // A default party stands for a sale with no customer chosen; the stamp carries the same
        // day as the line.
        r.stamp = billing::stamp_values(billing::SaveParty{}, day);
        const billing::SaveOutcome saved = billing::save_bill(db(), m, r);
        ASSERT_TRUE(saved.ok);
        const long counter_no = saved.bill.bill_no;
        const std::vector<long> listed{counter_no};
        // The range runs from the bill's number to itself, and the list names that one number, so
        // exactly one bill is converted. Equal first and last cash numbers confirm it below.
        const credit_sales::ConversionResult c =
            credit_sales::convert_counter_bills(db(), day, counter_no, counter_no, listed);
        ASSERT_TRUE(c.ok) << c.refusal.toStdString();
        ASSERT_EQ(c.first_no, c.last_no);

        // The cash bill it became opened again: a line added, the first one
        // deleted, saved. The bill keeps the counter number it left.
        const billing::SaleBillMember& cash = billing::cashbill_member();
        // The saved cash bill is claimed for this user into slot 2 before its lines are touched.
        // The added line, the deletion and the save that follow all name the same user and slot.
        const billing::ClaimOutcome claim = billing::claim_saved_bill(db(), cash, c.first_no, user, 2);
        ASSERT_EQ(claim.kind, billing::ClaimOutcome::claimed);
        billing::BillSlots held;
        billing::take_claimed_bill(held, 2, claim.bill);
        // The entry of the counter sale is used again with only its slot and bill number changed,
        // so the added line has the same batch, quantity and rate as the one it replaces.
        e.slot = 2;
        e.bill_no = c.first_no;
        const billing::LineWrite added =
            billing::write_sale_line(db(), cash, e, billing::plan_sale_line(cash, e), user);
        ASSERT_TRUE(added.ok);
        // The database write does not touch the slots held here, so the test keeps them in step
        // itself: the new line is appended after its write, and the old one removed after its
        // deletion. Otherwise codes(2) would hand the save a wrong set of lines.
        held.append(billing::sale_bill_line(e, billing::plan_sale_line(cash, e), added.code));
        ASSERT_EQ(claim.bill.lines.size(), 1u);
        const long first_line = claim.bill.lines.front().code;  // the saved line as the slot holds it
        ASSERT_TRUE(billing::delete_sale_line(db(), cash, held, 2, first_line, user).done);
        held.remove(first_line);
        billing::SaveRequest resave;
        resave.slot = 2;
        resave.line_codes = held.codes(2);
        resave.user_id = user;
        // Marks the save as one of an existing bill; the claimed bill's own number and vno go with
        // it, so that it is saved under them again.
        resave.modified = true;
        resave.bill_no = claim.bill.bill_no;
        resave.vno = claim.bill.vno;
        resave.stamp = billing::stamp_values(billing::SaveParty{}, day);
        ASSERT_TRUE(billing::save_bill(db(), cash, resave).ok);
        // One line was added and one deleted, so a single line remains. Its link is the counter
        // number made negative: a bill that left counter number 12 has link -12.
        ASSERT_EQ(db().scalar("select count(*) from bills where cash_no = ? and link = ?",
                              {qlonglong(c.first_no), -qlonglong(counter_no)})
                      .toInt(),
                  1);
    }
};

TEST_F(DataFileCheckTest, AGeneratedYearHasNoProblem)
{
    const gen::Summary s = gen::generate_year(db(), small_year());
    // An empty problem list would say little about documents the year does not contain, so their
    // presence is asserted first.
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
    // The next year is made from the file just generated; made() is asserted before opening it,
    // with the reason shown if it failed.
    const tarvo::test::NextYear year(file.name(), file.params());
    ASSERT_TRUE(year.made()) << year.why_not();
    Db next = year.open();
    ASSERT_GT(next.scalar("select count(*) from avg_sale").toInt(), 0) << "the carried months";
    // Carried batches whose rewritten prices give other costs keep their own.
    ASSERT_GT(next.scalar("select count(*) from inventory i cross join lateral inventory_set_costs(i) c "
                          "where (i.l_cost_no_tax, i.l_cost_tax) <> (c.l_cost_no_tax, c.l_cost_tax)")
                  .toInt(),
              0);
    const std::vector<check::Problem> problems = check::check_data_file(next);
    EXPECT_TRUE(problems.empty()) << check::describe(problems).toStdString();
    // A month of the new year's own is still checked.
    next.run_sql("insert into avg_sale (mcode, month_year, s_qty) select mcode, ?, 5 from avg_sale limit 1",
                 {year.starts().month() * 10000 + year.starts().year()});
    // The month inserted above is keyed as month times 10000 plus year, so April 2012 would be 4 *
    // 10000 + 2012 = 42012. Its quantity of 5 must be reported as a monthly sales problem, and the
    // carried months must still pass, or the set would differ.
    EXPECT_EQ(kinds_of(check::check_data_file(next)), std::set<QString>{check::kind::monthly_sales});
}

// The sales loaded with the triggers off and what they keep written
// set-based give the same data file as the sales through the triggers.
TEST_F(DataFileCheckTest, AYearThroughTheTriggersIsTheYearMadeSetBased)
{
    // Both runs use this one set of sizes, seed included, and differ in through_triggers alone.
    // The second goes into a data file of its own, so neither can build on rows of the other.
    gen::Sizes sizes = small_year();
    sizes.through_triggers = false;
    gen::generate_year(db(), sizes);
    TestDataFile through;
    sizes.through_triggers = true;
    gen::generate_year(through.db(), sizes);

    EXPECT_EQ(gen::content_digest(db()), gen::content_digest(through.db()));
    // Equal digests show that the two ways agree, not that they are right: both could carry the
    // same mistake. So each file goes through the checker as well.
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
    // The two debit note faults below need a row with vat_dn = 1, and this call supplies it.
    add_note_and_conversion();
    {
        const std::vector<check::Problem> before = check::check_data_file(db());
        ASSERT_TRUE(before.empty()) << check::describe(before).toStdString();
    }
    // One fault and what the checker must then say. The expected set is `kind` joined with `also`,
    // compared exactly, so a side effect left out of `also` fails the case just as a missed fault
    // does.
    struct Planted {
        const char* fault;
        QString kind;
        const char* sql;
        std::set<QString> also = {};  // what the fault breaks besides, by its nature
        bool open_triggers_off = false;  // planted as a writer with the open amounts' triggers off
        const char* guard_off = nullptr;  // a guard of the data file switched off first, as before it was
    };
    // Each statement picks its row by an ordering or by the lowest or highest code, never by a
    // fixed number, so it does not depend on the numbers the generator gave out. The cases do not
    // build on one another, as each is rolled back; a new one needs a statement that hits at least
    // one row and the full set of kinds it causes.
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
        // The owner's write of one cost, which no trigger works out again.
        {"a purchase's landed cost a paisa off", check::kind::landed_cost,
         "update inventory set l_cost = l_cost + 0.01 where code = (select min(code) from inventory where op = 3)"},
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
        {"a patient's kept row renamed", check::kind::bill_patients,
         "update bill_patients set cust_name = cust_name || ' O''NEIL''S' where ctid = "
         "(select ctid from bill_patients where cust_name <> '' order by cust_name, cust_adr2, cust_ph limit 1)"},
        {"a patient's kept row gone", check::kind::bill_patients,
         "delete from bill_patients where ctid = "
         "(select ctid from bill_patients order by cust_name desc, cust_adr2, cust_ph limit 1)"},
        {"the walk-in patient's kept set gone", check::kind::bill_patients,
         "delete from bill_patients where cust_name = '-'"},
        {"a counter bill gone", check::kind::number_gap,
         "delete from bills where op = 1 and counter_no = (select min(counter_no) from bills where op = 1 "
         "and counter_no > 0)"},
        {"a credit bill's open row gone", check::kind::receivable_gone,
         "delete from outstandings o where o.code = (select min(code) from outstandings r where r.v_type = 'SR'"
         " and r.adj_no = 0 and not exists (select 1 from outstandings s where s.adj_no = r.vno))"},
        // The supplier's ledger moves with the row, his open item not.
        {"a VAT debit note's head row 0.01 off", check::kind::debit_note_posting,
         "update daybok set amount = amount + 0.01"
         " where code = (select min(code) from daybok where v_type = 'DN' and vat_dn = 1)",
         {check::kind::ledger_not_open_items}},
        {"a VAT debit note's head row gone", check::kind::debit_note_posting,
         "delete from daybok where code = (select max(code) from daybok where v_type = 'DN' and vat_dn = 1)",
         {check::kind::ledger_not_open_items}},
        {"a sold-out batch gone under its lines", check::kind::line_without_batch,
         "delete from inventory where code = (select min(i.code) from inventory i where i.a_sqty = 0"
         " and exists (select 1 from bills b where b.invt_ref = i.code))"},
        // As a data file written before the data file refused it.
        {"a line sold from another product's batch", check::kind::line_of_other_product,
         "update bills set mcode = (select min(mcode) from medicines m where m.mcode <> bills.mcode) "
         "where code = (select max(code) from bills where op = 2)",
         {}, false, "alter table bills disable trigger bills_batch_of_product_change"},
        // Its kept sums follow it: the share alone is not its bill's.
        {"a cash bill line's VAT share a paisa off", check::kind::line_vat_share,
         "update bills set vat_share = vat_share + 0.01 where code = (select max(code) from bills "
         "where op = 2 and cash_no > 0)"},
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
        // Switching triggers off is transactional in PostgreSQL, so the rollback below switches
        // them on again for the next case. The same holds for the guard.
        if (f.open_triggers_off)
            db().run_sql("alter table outstandings disable trigger user");
        if (f.guard_off)
            db().run_sql(f.guard_off);
        // A statement that matched nothing would leave the file as it was and plant no fault.
        // Where a statement deletes in a WITH part too, the count is that of its main statement:
        // for the gap in the credit-bill numbers, the rows of bills and not those of daybok.
        EXPECT_GT(db().run_sql(f.sql), 0) << f.fault;
        // The check runs on the open transaction's own connection, so it sees the uncommitted
        // fault, and before a commit at which deferred rules would refuse it.
        const std::vector<check::Problem> problems = check::check_data_file(db());
        // Rolled back before the comparison, so the file is restored whatever the checker found.
        db().rollback();
        std::set<QString> kinds = f.also;
        kinds.insert(f.kind);
        EXPECT_EQ(kinds_of(problems), kinds) << f.fault << "\n"
                                                                 << check::describe(problems).toStdString();
    }
    // Shows that the rollbacks took back every plant, the last one included.
    const std::vector<check::Problem> after = check::check_data_file(db());
    EXPECT_TRUE(after.empty()) << check::describe(after).toStdString();
}

// A credit bill saved again for another customer after a receipt settled
// part of it: the data file refuses, the receipt being the first
// customer's, and the file keeps no problem.
TEST_F(DataFileCheckTest, ACreditBillWithAReceiptKeepsItsCustomer)
{
    gen::generate_year(db(), small_year());
    // Finds a credit bill's own open row (adj_no 0) that at least one settlement names through its
    // adj_no. The subquery picks the lowest customer code that is not the bill's own.
    const auto settled = db().rows(
        "select o.vno, o.party_act, (select min(code) from reg_cust where code <> o.party_act) as other "
        "from outstandings o where o.v_type = 'SR' and o.adj_no = 0 "
        "and exists (select 1 from outstandings s where s.adj_no = o.vno) order by o.vno limit 1");
    ASSERT_EQ(settled.size(), 1u);
    const QVariant vno = settled[0]["vno"], other = settled[0]["other"];
    // With no second customer the subquery gives null, which reads as 0 here and stops the test
    // before it tries to move the bill to nobody.
    ASSERT_GT(other.toLongLong(), 0);
    db().begin();
    // The bill's lines go to the other customer first, as a save would leave them. This stands
    // outside the try, so an error here fails the test and cannot pass for the expected refusal.
    db().run_sql("update bills set cuscode = ? where op = 3 and vno = ?", {other.toString(), vno});
    try {
        // The customer's posting has to follow the lines, and this is the statement the data file
        // must refuse. Both account columns change together, so the row itself stays consistent
        // and the receipt is what stands in the way.
        db().run_sql("update daybok set recact = ?, c_act = ? where vno = ? and v_type = 'SR' and c_act > 0",
                     {other, other, vno});
        ADD_FAILURE() << "the bill went to another customer with his receipt";
    } catch (const DbError& e) {
        // The state code tells this refusal from any other database error, which would also land
        // in the catch.
        EXPECT_EQ(e.sqlstate(), "TV003");
    }
    // After a failed statement PostgreSQL accepts no further query in the transaction, so the
    // rollback must come before the reads below. It also undoes the change to the bill's lines.
    db().rollback();
    // The open row still names the first customer, and the full check that follows shows that
    // bill, day book and receipt agree again.
    EXPECT_EQ(db().scalar("select party_act from outstandings where vno = ? and adj_no = 0", {vno}),
              settled[0]["party_act"]);
    const std::vector<check::Problem> problems = check::check_data_file(db());
    EXPECT_TRUE(problems.empty()) << check::describe(problems).toStdString();
}

}  // namespace
