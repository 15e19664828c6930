// The credit bill's rules on the engine: what ADD decides, asks and writes
// for a credit line, the batches the product choice offers at which rate,
// the order request of a product without stock, and two workstations
// selling a batch's last units at once.
#include "billing/line_entry.h"
#include "billing/order_request.h"
#include "billing/product_choice.h"
#include "credit_fixture.h"
#include "support/sessions.h"

#include <gtest/gtest.h>

namespace tarvo::credit_sales {
namespace {

using namespace tarvo::credit_sales::test;
using billing::AddDecision;
using billing::BatchRow;
using billing::EntryField;
using billing::EntryQuestion;
using billing::LineWrite;
using billing::SaleEntry;

// The batch row as the batch grid shows it: stock-row 51 of product 7.
BatchRow batch_row(long a_sqty = 10, QDate exp = QDate(2026, 3, 1), const char* p_rate = "30")
{
    // These values are built by hand and not read from the data file, so the stock in the row can
    // differ from the stock on file, just as a grid goes stale while it is shown. The default
    // p_rate of 30 is for a pack of 10, that is 3.00 a unit, which keeps the usual sale rate of 10
    // above cost.
    BatchRow b;
    b.code = 51;
    b.a_sqty = a_sqty;
    b.exp_dt = exp;
    b.batch = "B1";
    b.mrp_in = Money::whole(50);
    b.tax_rate = Money::whole(5);
    b.p_rate = Money::from_text(p_rate);
    return b;
}

SaleEntry entry(long qty, const char* rate, const BatchRow& b, const char* disc = "0")
{
    // Product and packing agree with the batch row above. Slot 3 is the one that the written row
    // must carry in its instance column.
    SaleEntry e;
    e.slot = 3;
    e.batch = b;
    e.mcode = 7;
    e.product = "PARACETAMOL 500>>10";
    e.qty = qty;
    e.rate = Money::from_text(rate);
    e.disc = Money::from_text(disc);
    e.packing = 10;
    e.bill_date = QDate(2025, 6, 15);
    return e;
}

// ---------------------------------------------------------------- ADD's checks

struct AddCase {
    // The name doubles as the test's name, so it may hold only letters, digits and underscores.
    const char* what;
    // Quantity and discount are given as typed text, because decide_add does the reading itself.
    // An empty discount stands for none.
    const char* sqty;
    const char* disc;
    int user;
    AddDecision::Road road;
    // The box's prompt, or empty when ADD goes on without a box.
    const char* box;
};
void PrintTo(const AddCase& c, std::ostream* os)
{
    *os << c.what;
}

class CreditAddChecks : public ::testing::TestWithParam<AddCase> {};

// Needs no data file: the decision rests on the bill date, the two typed texts and the limits
// taken from the shared state.
TEST_P(CreditAddChecks, NoQuantityBelowOneAndTheDiscountLimit)
{
    const AddCase& c = GetParam();
    SharedState s;
    s.fin_yr_start = QDate(2025, 4, 1);
    s.fin_yr_end = QDate(2026, 3, 31);
    s.user_discount = 5;
    s.cur_user_id = c.user;
    // The date is chosen by the case's name. The year ends on 31 March 2026, so 1 April is the
    // first day outside it; renaming that case would put it back inside the year.
    const QDate bill = QString(c.what) == "after_the_year" ? QDate(2026, 4, 1) : QDate(2025, 6, 15);
    const AddDecision d =
        billing::decide_add(credit_bill_member(), billing::bill_limits(s), bill, c.sqty, c.disc, 0);
    EXPECT_EQ(d.road, c.road);
    // The box is optional. A missing one is compared as an empty prompt, so a case that expects no
    // box fails if one turns up.
    EXPECT_EQ(d.box ? d.box->prompt : QString(), QString(c.box));
}

// The edges are what count here. A discount of 5 equals the limit of user 5 and passes, while 8 is
// over it. User 1 may give 8, yet 100 is refused even for that user, so the two discount checks
// are separate.
INSTANTIATE_TEST_SUITE_P(
    Entries, CreditAddChecks,
    ::testing::Values(AddCase{"after_the_year", "1", "", 5, AddDecision::refused, "INVALID DATE"},
                      AddCase{"half_a_unit", "0.5", "", 5, AddDecision::refused, "INVALID QUANTITY"},
                      AddCase{"a_return", "-2", "", 5, AddDecision::refused, "INVALID QUANTITY"},
                      AddCase{"discount_100", "2", "100", 1, AddDecision::refused, "INVALID DISCOUNT"},
                      AddCase{"over_the_limit", "2", "8", 5, AddDecision::refused, "NO PERMISSION"},
                      AddCase{"super_user_over_the_limit", "2", "8", 1, AddDecision::sale, ""},
                      AddCase{"one_unit", "1", "5", 5, AddDecision::sale, ""}),
    [](const ::testing::TestParamInfo<AddCase>& i) { return std::string(i.param.what); });

// ---------------------------------------------------------------- the line's plan

struct PlanCase {
    const char* what;
    SaleEntry e;
    // The field that ADD sends the user back to, or none when the line may go on.
    EntryField stop;
    // The prompts in the order they are to be asked. The comparison is of whole lists, so an extra
    // question or a changed order fails too.
    std::vector<QString> questions;
    // Kept apart from the questions: a line can be marked as low priced without a question being
    // asked in the plan.
    bool low_price;
};
void PrintTo(const PlanCase& c, std::ostream* os)
{
    *os << c.what;
}

class CreditPlans : public ::testing::TestWithParam<PlanCase> {};

// The plan is worked out from the entry alone and writes nothing, so it can be tested without a
// data file. The stock it compares with is the one in the batch row.
TEST_P(CreditPlans, SilentChecksThenQuestions)
{
    const PlanCase& c = GetParam();
    const billing::SalePlan p = billing::plan_sale_line(credit_bill_member(), c.e);
    EXPECT_EQ(p.stop, c.stop);
    std::vector<QString> asked;
    for (const EntryQuestion& q : p.questions) asked.push_back(q.prompt);
    EXPECT_EQ(asked, c.questions);
    EXPECT_EQ(bool(p.low_price), c.low_price);
}

const QDate june_expiry(2025, 6, 1);  // the bill month itself
// Selling exactly the 10 units in stock passes, and 11 stops at the quantity without a question.
// The price mark includes equality: with a unit cost of 5.00, a rate of 5.00 is marked and 5.01 is
// not. The zero rate is held against the default cost of 3.00 a unit.
INSTANTIATE_TEST_SUITE_P(
    Lines, CreditPlans,
    ::testing::Values(
        PlanCase{"all_the_stock", entry(10, "10", batch_row(10)), EntryField::none, {}, false},
        PlanCase{
            "a_unit_more_than_the_stock", entry(11, "10", batch_row(10)), EntryField::txt_sqty, {}, false},
        PlanCase{"expiring_this_month",
                 entry(1, "10", batch_row(10, june_expiry)),
                 EntryField::none,
                 {"CURRENT MONTH EXPIRY. PROCEED?"},
                 false},
        // No expiry question for a zero rate; the price test still holds it
        // against the unit cost.
        PlanCase{"zero_rate_asks_only_that",
                 entry(1, "0", batch_row(10, june_expiry)),
                 EntryField::none,
                 {"SALE RATE IS ZERO. PROCEED?"},
                 true},
        // 50.00 a pack of 10 costs 5.00 a unit.
        PlanCase{"at_the_unit_cost",
                 entry(1, "5.00", batch_row(10, QDate(2026, 3, 1), "50")),
                 EntryField::none,
                 {},
                 true},
        PlanCase{"a_paisa_above_it",
                 entry(1, "5.01", batch_row(10, QDate(2026, 3, 1), "50")),
                 EntryField::none,
                 {},
                 false}),
    [](const ::testing::TestParamInfo<PlanCase>& i) { return std::string(i.param.what); });

// ---------------------------------------------------------------- the row written

class CreditLineWrites : public CreditBillTest {
protected:
    // The stock row has code 51, the same as in batch_row(), so the entries built by hand point at
    // a real batch.
    CreditLineWrites()
    {
        add_batch(db(), {.code = 51, .mcode = 7, .units = 10});
        // The last row key used, so the first line written gets 701.
        db().run_sql("update sequences set bills_code = 700");
    }

    // Takes a line the way ADD does, from entry to plan to write, on the test's own connection
    // unless another is given. The tests with two sessions pass one in, since a connection must
    // not be used by two threads at once.
    LineWrite add(long qty, const char* rate, const char* disc, const char* vat, Db* on = nullptr)
    {
        BatchRow b = batch_row();
        // The rate of tax is taken from the batch and not from the entry, so the case's value has
        // to be put there before the entry is built.
        b.tax_rate = Money::from_text(vat);
        const SaleEntry e = entry(qty, rate, b, disc);
        return billing::write_sale_line(on ? *on : db(), credit(), e, billing::plan_sale_line(credit(), e),
                                        5);
    }

    // Gives an empty map when there is no such row, and its values then read as zero. Check that
    // the write succeeded before relying on a column expected to be 0.
    QVariantMap bill_row(long code)
    {
        const auto rows = db().rows("select * from bills where code = ?", {qlonglong(code)});
        return rows.empty() ? QVariantMap{} : rows.front();
    }
    // The units still to be sold, read from the data file and not from the batch row held in
    // memory.
    long a_sqty() { return number("select a_sqty from inventory where code = 51"); }
};

TEST_F(CreditLineWrites, ADraftLineOfTheUsersSlot)
{
    // Three units at 10 with 10 % discount and 5 % tax. The amounts are left to the tests by class
    // further down; here it is the row's ownership that counts.
    const LineWrite w = add(3, "10", "10", "5");
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.code, 701);
    const QVariantMap r = bill_row(w.code);
    EXPECT_EQ(as_long(r.value("op")), 3);
    // A draft has no bill number yet. Until it is saved, the user in modify and the slot in
    // instance tell whose line it is.
    EXPECT_EQ(as_long(r.value("credit_no")), 0);
    EXPECT_EQ(as_long(r.value("modify")), 5);
    EXPECT_EQ(as_long(r.value("userid")), 5);
    EXPECT_EQ(as_long(r.value("instance")), 3);
    EXPECT_EQ(as_long(r.value("invt_ref")), 51);
    // Stock goes down as soon as the draft is written, 10 less 3, and does not wait for the bill
    // to be saved. Another counter can therefore not sell the same units.
    EXPECT_EQ(a_sqty(), 7);
    // The key sequence has moved on to the code that the write reported.
    EXPECT_EQ(last_row_key(db(), "bills_code"), 701);
}

TEST_F(CreditLineWrites, AFailedWriteSaysCheckData)
{
    // The lines' keys have run out.
    db().scalar("select setval('bills_code_seq', 9223372036854775807)");
    // The line itself is in order and there is stock for it, so what fails is the insert, when the
    // sequence has no further value to give.
    const LineWrite w = add(1, "10", "0", "5");
    EXPECT_FALSE(w.ok);
    ASSERT_TRUE(w.refusal);
    EXPECT_TRUE(w.refusal->prompt.startsWith("CHECK DATA\n")) << "with the data file's reason";
    // Everything after the first line break is the reason, compared whole, so a reason of several
    // lines must come through uncut.
    EXPECT_EQ(w.refusal->prompt.section('\n', 1), w.reason);
    // The write is all or nothing: no bill row is left and the batch still has its 10 units.
    EXPECT_EQ(number("select count(*) from bills"), 0);
    EXPECT_EQ(a_sqty(), 10);
}

struct AmountCase {
    const char* what;
    long qty;
    const char* rate;
    const char* disc;
    const char* vat;
    // Column names with their expected values. Just the columns that matter to the case are
    // listed, and others go unchecked.
    std::vector<std::pair<const char*, const char*>> columns;
};
void PrintTo(const AmountCase& c, std::ostream* os)
{
    *os << c.what;
}

// Takes the stock and the helpers from CreditLineWrites and adds the case as a parameter, so that
// each case writes to the data file with the batch in place.
class CreditLineAmounts : public CreditLineWrites, public ::testing::WithParamInterface<AmountCase> {};

TEST_P(CreditLineAmounts, TheRowCarriesTheLineByItsClass)
{
    const AmountCase& c = GetParam();
    const LineWrite w = add(c.qty, c.rate, c.disc, c.vat);
    ASSERT_TRUE(w.ok);
    const QVariantMap r = bill_row(w.code);
    // Both sides are compared as money and not as text, so "30" matches a column stored with
    // decimals.
    for (const auto& [column, value] : c.columns)
        EXPECT_EQ(Money::from_variant(r.value(column)), Money::from_text(value)) << column;
}

// Discount comes off before tax. Low: 3 at 10 is 30, less 3 is 27, 5 % of that is 1.35, total
// 28.35. High: 20 less 2 is 18, 14 % is 2.52, total 20.52. The tax rate decides which set of
// columns and which accounts are filled. The rate of 8 falls in no class, and its amounts and
// accounts are all expected as 0.
INSTANTIATE_TEST_SUITE_P(
    Classes, CreditLineAmounts,
    ::testing::Values(AmountCase{"low",
                                 3,
                                 "10",
                                 "10",
                                 "5",
                                 {{"sale4_amt", "30"},
                                  {"disc_4", "3"},
                                  {"vat4_amt", "1.35"},
                                  {"row_amt", "28.35"},
                                  {"sale12_amt", "0"},
                                  {"sale_act", "2"},
                                  {"tax_act", "12"}}},
                      AmountCase{
                          "exempt",
                          2,
                          "7.50",
                          "0",
                          "0",
                          {{"sale0_amt", "15"}, {"row_amt", "15"}, {"sale_act", "4"}, {"tax_act", "0"}}},
                      AmountCase{"high",
                                 2,
                                 "10",
                                 "10",
                                 "14",
                                 {{"sale12_amt", "20"},
                                  {"disc_12", "2"},
                                  {"vat12_amt", "2.52"},
                                  {"row_amt", "20.52"},
                                  {"sale_act", "3"},
                                  {"tax_act", "13"}}},
                      AmountCase{"no_class",
                                 1,
                                 "10",
                                 "0",
                                 "8",
                                 {{"sale4_amt", "0"},
                                  {"sale12_amt", "0"},
                                  {"sale0_amt", "0"},
                                  {"vat4_amt", "0"},
                                  {"row_amt", "0"},
                                  {"sale_act", "0"},
                                  {"tax_act", "0"}}}),
    [](const ::testing::TestParamInfo<AmountCase>& i) { return std::string(i.param.what); });

// Two workstations add the batch's last five units at the same moment: the
// data file lets one line through and refuses the other whole. Both stand
// behind a third session's hold of the batch, each having read the five
// units in stock, and are let go together.
TEST_F(CreditLineWrites, TwoWorkstationsSellTheLastUnitsAtOnce)
{
    // The purchased units are cut to 5 while the batch row in memory still says 10. The plans
    // therefore let both sales through, and it is left to the write to find that the stock is
    // short.
    db().run_sql("update inventory set p_sqty = 5 where code = 51");
    Db holder = file.open_another();
    holder.begin();
    // This row lock makes both writes wait at the batch. Without it one sale could be finished
    // before the other had begun, and nothing would be tested at once.
    holder.scalar("select code from inventory where code = 51 for update");
    // Filled in by the two sessions' steps and read after run_steps has returned, when both are
    // done.
    LineWrite here;
    LineWrite there;
    const ConnParams params = file.params();
    // Each sale must be seen waiting for the holder before the next step starts, and the first is
    // checked once more before the commit lets them go. Which of them then gets the batch first is
    // not fixed.
    EXPECT_TRUE(tarvo::test::run_steps(db(),
                                       {tarvo::test::beside("holder", holder), tarvo::test::on("here", params),
                                        tarvo::test::on("there", params)},
                                       {
                                           {"here", [&](Db& own) { here = add(5, "10", "0", "5", &own); },
                                            tarvo::test::blocks("holder")},
                                           {"there", [&](Db& own) { there = add(5, "10", "0", "5", &own); },
                                            tarvo::test::blocks("holder")},
                                           {"here", tarvo::test::StillBlocked{"holder"}},
                                           {"holder", "commit"},
                                       }));

    // Exactly one may succeed, and the test does not care which.
    ASSERT_NE(here.ok, there.ok);
    const LineWrite& refused = here.ok ? there : here;
    EXPECT_TRUE(refused.short_of_stock);
    ASSERT_TRUE(refused.refusal);
    // The count in the message is the stock at the moment of refusal, after the other sale, and
    // neither the 10 in the batch row nor the 5 there at the start.
    EXPECT_EQ(refused.refusal->prompt, "NOT ENOUGH STOCK IN BATCH B1. UNITS IN STOCK: 0");
    EXPECT_EQ(number("select count(*) from bills where op = 3"), 1);
    // Five units less the one sale of five. Had both gone through, the stock would stand at -5.
    EXPECT_EQ(a_sqty(), 0);
}

// ---------------------------------------------------------------- product choice

// A bill of 15 March 2025: batches from March 2025 on, in stock, earliest
// expiry first; February's and a sold-out one are not offered.
TEST_F(CreditBillTest, TheBatchesFromTheBillMonthOn)
{
    // The batches are added out of expiry order, January 2026 before March 2025, so a list in
    // order of entry would not pass.
    add_batch(db(), {.code = 61, .mcode = 7, .batch = "JAN26", .exp_dt = QDate(2026, 1, 1), .units = 4});
    add_batch(db(), {.code = 62, .mcode = 7, .batch = "FEB25", .exp_dt = QDate(2025, 2, 1), .units = 6});
    add_batch(db(), {.code = 63, .mcode = 7, .batch = "MAR25", .exp_dt = QDate(2025, 3, 1), .units = 2});
    add_batch(db(), {.code = 64, .mcode = 7, .batch = "SOLD", .exp_dt = QDate(2025, 6, 1), .units = 0});
    // Purchase rate and tax are set for JAN26 alone, the batch whose rate is read below.
    db().run_sql("update inventory set p_rate = 10, p_tax = 5 where code = 61");

    const QDate bill(2025, 3, 15);
    // MAR25 expires on the 1st, before the bill's date of the 15th, and is still offered: expiry
    // is compared by month and not by day.
    const billing::ProductChoice c = billing::choose_product(db(), credit(), 7, bill, false, bill);
    std::vector<QString> listed;
    for (const BatchRow& b : c.batches) listed.push_back(b.batch);
    EXPECT_EQ(listed, (std::vector<QString>{"MAR25", "JAN26"}));
    // 2 of MAR25 and 4 of JAN26. The 6 units of February's batch are left out of the total as well
    // as out of the list.
    EXPECT_EQ(c.stock, 6);
    EXPECT_EQ(c.batches.back().rate.fmt4(), "10.0000") << "the sale rate";

    // "Bill on P.Rate+Tax": landed cost 10 with 5 % purchase tax.
    ASSERT_EQ(Money::from_variant(db().scalar("select l_cost from inventory where code = 61")),
              Money::whole(10));
    // The same choice with the last argument true, which takes the rate from the cost instead of
    // the sale rate.
    const billing::ProductChoice at_cost =
        billing::choose_product(db(), credit(), 7, bill, false, bill, true);
    // 10 plus 5 % is 10.50. The last batch in the list is JAN26, the one with the known cost.
    EXPECT_EQ(at_cost.batches.back().rate.fmt4(), "10.5000");
}

// ---------------------------------------------------------------- order request

TEST_F(CreditBillTest, AnOrderRequestForAProductWithoutStock)
{
    // No batch of product 7 is added in this test, so it has no stock. The level of 40 must turn
    // up in the request.
    db().run_sql("update medicines set ord_level = 40 where mcode = 7");
    const billing::OrderOffer first = billing::offer_order_request(db(), credit(), 7);
    // An offer carries either a notice of a pending request or a question, and a first request
    // gets the question.
    EXPECT_FALSE(first.pending);
    ASSERT_TRUE(first.question);
    EXPECT_EQ(first.question->prompt, "NO STOCK FOUND. REQUEST FOR ORDER?");
    EXPECT_EQ(first.question->title, "TARVO");

    // The day is passed in and not read from the clock, which keeps the stored date and day number
    // fixed.
    const QDate today(2025, 6, 15);
    EXPECT_EQ(billing::add_order_request(db(), credit(), 7, 5, today).prompt, "ORDER ADDED");
    const auto rows = db().rows("select * from req_ord_tbl");
    ASSERT_EQ(rows.size(), 1u);
    const QVariantMap& r = rows.front();
    // The level of 40 is copied from the product, and ord_qty starts at 0 because nothing has been
    // ordered yet. The day is stored a second time as a number, year first: 15 June 2025 becomes
    // 20250615.
    const std::pair<const char*, long> expected[] = {
        {"mcode", 7},   {"ord_qty", 0},  {"ord_level", 40}, {"man_code", 1}, {"pro_day", 20250615},
        {"user_id", 5}, {"req_form", 3}, {"req_kind", 3},   {"supcode", 0},  {"packing", 10}};
    for (const auto& [column, value] : expected) EXPECT_EQ(as_long(r.value(column)), value) << column;
    EXPECT_EQ(r.value("pro_date").toDate(), today);

    // The request just added still has an ordered quantity of 0, and that makes it pending. The
    // user is told so and is not asked again.
    const billing::OrderOffer again = billing::offer_order_request(db(), credit(), 7);
    ASSERT_TRUE(again.pending);
    EXPECT_EQ(again.pending->prompt, "NO STOCK FOUND. ORDER ALREADY ADDED.");
    EXPECT_FALSE(again.question);

    // Once something is ordered on the request, a new one may be raised.
    db().run_sql("update req_ord_tbl set ord_qty = 10");
    // With 10 ordered the earlier request no longer blocks, though its row is still in the table.
    EXPECT_TRUE(billing::offer_order_request(db(), credit(), 7).question);
}

}  // namespace
}  // namespace tarvo::credit_sales
