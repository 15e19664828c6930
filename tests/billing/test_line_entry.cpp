// What ADD makes of a typed line: its checks, the sale line written into the
// user's slot with its stock taken from the batch, the customer return
// written as an unsaved stock row, and the rate fields' arithmetic.
#include "billing/bill_slots.h"
#include "billing/figures.h"
#include "billing/line_commands.h"
#include "billing/line_entry.h"
#include "billing/sale_bill_data.h"
#include "billing_fixture.h"
#include "core/shared_state.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace tarvo::billing {
namespace {

using namespace tarvo::billing::test;

// ---------------------------------------------------------------- ADD

struct AddCase {
    // This name ends each generated test's name, so it must be unique within the suite and hold
    // just letters, digits and underscores; GoogleTest rejects anything else.
    const char* what;
    QDate date;
    const char* sqty;
    const char* disc;
    int user;
    // Handed on as `c.unlocked != 0`, so -1 counts as unlocked just as 1 would.
    int unlocked;
    int mod_mode;
    AddDecision::Road road;
    const char* box;  // empty: none
    EntryField focus;
    // Compared when the line is not refused; the 0 in the refused cases is a filler and says
    // nothing about `d.qty`.
    long qty;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in a
// failure message; without it a struct like this is shown as raw bytes.
void PrintTo(const AddCase& c, std::ostream* os)
{
    *os << c.what;
}

class AddChecks : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddChecks, DateQuantityAndDiscountFirst)
{
    const AddCase& c = GetParam();
    SharedState s;
    s.fin_yr_start = QDate(2025, 4, 1);
    s.fin_yr_end = QDate(2026, 3, 31);
    s.opt_kle_gkk = 1;
    // The default bill date lies inside the financial year, so a date can pass the year's bounds
    // and still be refused: 9 June 2025 is within the year but a day before this one.
    s.def_bill_date = QDate(2025, 6, 10);
    s.user_discount = 5;
    s.cur_user_id = c.user;
    const AddDecision d =
        decide_add(cashbill_member(), bill_limits(s, c.unlocked != 0), c.date, c.sqty, c.disc, c.mod_mode);
    EXPECT_EQ(d.road, c.road);
    // A null QString equals an empty one, so a decision without a box matches a case whose `box`
    // is "".
    EXPECT_EQ(d.box ? d.box->prompt : QString(), QString(c.box));
    EXPECT_EQ(d.focus, c.focus);
    if (d.road != AddDecision::refused) {
        EXPECT_EQ(d.qty, c.qty);
    }
    // Only the refusal for lack of permission asks for the discount box to be emptied; "INVALID
    // DISCOUNT" leaves what was typed so that it can be corrected.
    EXPECT_EQ(d.empty_discount, QString(c.box) == "NO PERMISSION");
}

// Inside the financial year and after the default bill date, so a case using it passes the date
// check and reaches the check it is meant for.
const QDate in_june(2025, 6, 15);
// Quantities round half to even: 2.5 becomes 2, 3.5 becomes 4, -2.5 becomes -2, and 0.4 becomes 0,
// which is refused. The user's own limit is 5 percent: user 5 is refused at 10 but passes at
// exactly 5, while user 1 may go up to 99, yet not to 99.5. A negative quantity takes the return
// road, where 10 percent passes for user 5; with `mod_mode` at -1 the same road ends in `nothing`.
INSTANTIATE_TEST_SUITE_P(
    Entries, AddChecks,
    ::testing::Values(
        AddCase{"after_year_end", QDate(2026, 4, 1), "2", "", 5, 0, 0, AddDecision::refused, "INVALID DATE",
                EntryField::tex, 0},
        AddCase{"before_default_date", QDate(2025, 6, 9), "2", "", 5, 0, 0, AddDecision::refused,
                "INVALID DATE. Date should be on or after 10/06/25", EntryField::tex, 0},
        AddCase{"empty_quantity", in_june, "", "", 5, 0, 0, AddDecision::refused, "INVALID QUANTITY",
                EntryField::txt_sqty, 0},
        AddCase{"fraction_shown_as_0", in_june, "0.4", "", 5, 0, 0, AddDecision::refused, "INVALID QUANTITY",
                EntryField::txt_sqty, 0},
        AddCase{"discount_99_5", in_june, "2", "99.5", 1, 0, 0, AddDecision::refused, "INVALID DISCOUNT",
                EntryField::txt_disc, 0},
        AddCase{"discount_below_0", in_june, "2", "-1", 1, 0, 0, AddDecision::refused, "INVALID DISCOUNT",
                EntryField::txt_disc, 0},
        AddCase{"discount_99_super_user", in_june, "2", "99", 1, 0, 0, AddDecision::sale, "",
                EntryField::none, 2},
        AddCase{"over_user_limit", in_june, "2", "10", 5, 0, 0, AddDecision::refused, "NO PERMISSION",
                EntryField::txt_disc, 0},
        AddCase{"supervisor_unlocked", in_june, "2", "10", 5, -1, 0, AddDecision::sale, "", EntryField::none,
                2},
        AddCase{"within_limit", in_june, "2.5", "5", 5, 0, 0, AddDecision::sale, "", EntryField::none, 2},
        AddCase{"half_to_even_up", in_june, "3.5", "", 5, 0, 0, AddDecision::sale, "", EntryField::none, 4},
        AddCase{"return_not_limited", in_june, "-2.5", "10", 5, 0, 0, AddDecision::customer_return, "",
                EntryField::none, -2},
        AddCase{"return_in_modification", in_june, "-2", "", 5, 0, -1, AddDecision::nothing, "",
                EntryField::none, -2}),
    [](const ::testing::TestParamInfo<AddCase>& i) { return std::string(i.param.what); });

TEST(AddNotice, TheCountReachingTheLimit)
{
    // The notice comes when the count reaches the limit, not one line before it. A limit of 0
    // means there is none, so 30 lines bring no notice.
    EXPECT_FALSE(items_notice(7, 8));
    EXPECT_TRUE(items_notice(8, 8));
    EXPECT_FALSE(items_notice(30, 0));
}

// ---------------------------------------------------------------- plan

BatchRow batch_of(long a_sqty, const char* p_rate = "30", QDate exp = QDate(2026, 3, 1))
{
    BatchRow b;
    b.a_sqty = a_sqty;
    // The default expiry, March 2026, lies well after the June 2025 bill date that `entry()` sets,
    // so the expiry question comes up only in cases that pass a date of their own.
    b.exp_dt = exp;
    b.batch = "B1";
    b.mrp_in = Money::from_text("50");
    b.tax_rate = Money::whole(5);
    // The purchase rate is for a whole pack. With the packing of 10 set by `entry()`, the default
    // 30 is 3 a unit, below the usual sale rate of 10, so ordinary cases do not raise the low
    // price question.
    b.p_rate = Money::from_text(p_rate);
    // The same code as the stock row that `LineWrites::SetUp` adds, so a line built from this
    // batch draws on a row that is really in the data file.
    b.code = 51;
    return b;
}

// Builds a line that passes the checks as long as the quantity fits the batch and the rate is
// sound. Cases then spoil one thing at a time, so a stop can be traced to that one change.
SaleEntry entry(long qty, const char* rate, const BatchRow& b)
{
    SaleEntry e;
    e.slot = 3;
    e.batch = b;
    e.mcode = 7;
    e.product = "PARACETAMOL 500>>10";
    e.qty = qty;
    e.rate = Money::from_text(rate);
    e.packing = 10;
    e.bill_date = QDate(2025, 6, 15);
    return e;
}

struct PlanCase {
    const char* what;
    SaleEntry e;
    // The field that stops the line; `none` means the plan goes through, possibly with questions
    // still to be asked.
    EntryField stop;
    // Prompts in the order they are asked. The vectors are compared whole, so an extra, missing or
    // swapped question fails the case.
    std::vector<QString> questions;
    // The low price question is held apart from the list, in `SalePlan::low_price`; here it
    // matters only whether it is there, not what it says.
    bool low_price;
};
void PrintTo(const PlanCase& c, std::ostream* os)
{
    *os << c.what;
}

class SalePlans : public ::testing::TestWithParam<PlanCase> {};

TEST_P(SalePlans, ChecksInTheirOrder)
{
    const PlanCase& c = GetParam();
    const SalePlan p = plan_sale_line(cashbill_member(), c.e);
    EXPECT_EQ(p.stop, c.stop);
    std::vector<QString> asked;
    for (const EntryQuestion& q : p.questions) asked.push_back(q.prompt);
    EXPECT_EQ(asked, c.questions);
    EXPECT_EQ(bool(p.low_price), c.low_price);
}

// Takes the entry by value and returns the changed copy, which lets a case alter one field inside
// the braces of the table below.
SaleEntry with(SaleEntry e, const std::function<void(SaleEntry&)>& change)
{
    change(e);
    return e;
}

// Stock may be sold down to nothing: 10 of 10 passes, 11 stops at the quantity. The price test
// compares the rate after discount with the purchase rate of a unit, 50 / 10 = 5. Equal counts as
// low, 5.01 does not, and 5.50 less 10 percent is 4.95, which does. A packing of 0 leaves no unit
// rate to compare with, so even a rate of 1 raises no question.
INSTANTIATE_TEST_SUITE_P(
    Lines, SalePlans,
    ::testing::Values(
        PlanCase{"all_the_stock", entry(10, "10", batch_of(10)), EntryField::none, {}, false},
        PlanCase{"one_unit_more", entry(11, "10", batch_of(10)), EntryField::txt_sqty, {}, false},
        PlanCase{"no_slot",
                 with(entry(1, "10", batch_of(10)), [](SaleEntry& e) { e.slot = 0; }),
                 EntryField::txt_id,
                 {},
                 false},
        PlanCase{"no_batch",
                 with(entry(1, "10", batch_of(10)), [](SaleEntry& e) { e.batch.reset(); }),
                 EntryField::product,
                 {},
                 false},
        PlanCase{"no_product",
                 with(entry(1, "10", batch_of(10)), [](SaleEntry& e) { e.mcode = 0; }),
                 EntryField::product,
                 {},
                 false},
        PlanCase{"rate_below_0", entry(1, "-1", batch_of(10)), EntryField::txt_rate, {}, false},
        PlanCase{"expires_this_month",
                 entry(1, "10", batch_of(10, "30", QDate(2025, 6, 1))),
                 EntryField::none,
                 {"CURRENT MONTH EXPIRY. PROCEED?"},
                 false},
        // A zero rate asks about the rate, then about the price, never about the expiry.
        PlanCase{"zero_rate",
                 entry(1, "0", batch_of(10, "30", QDate(2025, 6, 1))),
                 EntryField::none,
                 {"SALE RATE IS ZERO. PROCEED?"},
                 true},
        PlanCase{"at_unit_purchase_rate", entry(1, "5", batch_of(10, "50")), EntryField::none, {}, true},
        PlanCase{"a_paisa_above", entry(1, "5.01", batch_of(10, "50")), EntryField::none, {}, false},
        PlanCase{"discount_takes_it_below",
                 with(entry(1, "5.5", batch_of(10, "50")), [](SaleEntry& e) { e.disc = Money::whole(10); }),
                 EntryField::none,
                 {},
                 true},
        PlanCase{"no_packing_no_price_test",
                 with(entry(1, "1", batch_of(10, "50")), [](SaleEntry& e) { e.packing = 0; }),
                 EntryField::none,
                 {},
                 false}),
    [](const ::testing::TestParamInfo<PlanCase>& i) { return std::string(i.param.what); });

// ---------------------------------------------------------------- writing

class LineWrites : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        add_product(db(), {.mcode = 7, .name = "Paracetamol 500", .packing = 10});
        // Ten units, the same figure as the default `shown_stock` of `add()`, so screen and data
        // file agree unless a test makes them differ.
        add_batch(db(), {.code = 51, .mcode = 7, .units = 10});
        // Sets the last keys given out: the first sale line written gets 701 and the first return
        // 901, numbers the tests below rely on.
        db().run_sql("update sequences set bills_code = 700, inv_code = 900");
    }

    // ADD of a sale line as the form runs it, by user 5.
    LineWrite add(const SaleBillMember& m, long qty, const char* rate, const char* disc, const char* vat,
                  Db* on = nullptr, long shown_stock = 10)
    {
        // `shown_stock` is what the user's grid shows, not what the data file holds. Passing a
        // figure that is out of date lets the plan accept a line that the write must then refuse.
        BatchRow b = batch_of(shown_stock);
        b.tax_rate = Money::from_text(vat);
        SaleEntry e = entry(qty, rate, b);
        e.disc = Money::from_text(disc);
        return write_sale_line(on ? *on : db(), m, e, plan_sale_line(m, e), 5);
    }

    // The table name is joined into the text because a placeholder can stand only for a value. A
    // code without a row gives an empty map, as `front()` must not be called on an empty result.
    QVariantMap row(const QString& table, long code)
    {
        const auto rows = db().rows("select * from " + table + " where code = ?", {qlonglong(code)});
        return rows.empty() ? QVariantMap{} : rows.front();
    }

    long a_sqty() { return as_long(db().scalar("select a_sqty from inventory where code = 51")); }
};

struct AmountCase {
    const char* what;
    long qty;
    const char* rate;
    const char* disc;
    const char* vat;
    // Only the columns listed are compared. Both sides go through `Money`, so "31.5" matches the
    // stored amount however many decimals the column returns.
    std::vector<std::pair<const char*, const char*>> columns;
};
void PrintTo(const AmountCase& c, std::ostream* os)
{
    *os << c.what;
}

// `LineWrites` already brings in the GoogleTest base class, so the parameter is added through
// `WithParamInterface`; `TestWithParam` would bring in that base a second time.
class SaleLineRows : public LineWrites, public ::testing::WithParamInterface<AmountCase> {};

TEST_P(SaleLineRows, TheRowCarriesTheLineByItsClass)
{
    const AmountCase& c = GetParam();
    const LineWrite w = add(cashbill_member(), c.qty, c.rate, c.disc, c.vat);
    ASSERT_TRUE(w.ok);
    const QVariantMap r = row("bills", w.code);
    for (const auto& [column, value] : c.columns)
        EXPECT_EQ(Money::from_variant(r.value(column)), Money::from_text(value)) << column;
}

// The low class worked through: 3 x 10.5 = 31.5, less 10 percent (3.15) is 28.35, plus 5 percent
// VAT (1.4175) is 29.7675, stored as 29.77. VAT keeps its four decimals; only the row's amount is
// rounded. Halves go up here, 10.125 to 10.13, unlike quantities, which round half to even. A VAT
// rate of 8 belongs to no class: the row is still written with its quantity, but its amounts and
// class numbers are 0.
INSTANTIATE_TEST_SUITE_P(
    Classes, SaleLineRows,
    ::testing::Values(
        AmountCase{"low",
                   3,
                   "10.5",
                   "10",
                   "5",
                   {{"sale4_amt", "31.5"},
                    {"disc_4", "3.15"},
                    {"vat4_amt", "1.4175"},
                    {"row_amt", "29.77"},
                    {"sale_act", "2"},
                    {"tax_act", "12"},
                    {"sale12_amt", "0"},
                    {"rate", "10.5"},
                    {"disc", "10"}}},
        AmountCase{"high",
                   3,
                   "10",
                   "10",
                   "12.5",
                   {{"sale12_amt", "30"},
                    {"disc_12", "3"},
                    {"vat12_amt", "3.375"},
                    {"row_amt", "30.38"},
                    {"sale_act", "3"},
                    {"tax_act", "13"},
                    {"tax_rate", "12.5"}}},
        AmountCase{"exempt",
                   1,
                   "10.125",
                   "0",
                   "0",
                   {{"sale0_amt", "10.125"}, {"row_amt", "10.13"}, {"sale_act", "4"}, {"tax_act", "0"}}},
        AmountCase{"no_class",
                   1,
                   "10",
                   "0",
                   "8",
                   {{"sale4_amt", "0"},
                    {"sale12_amt", "0"},
                    {"sale0_amt", "0"},
                    {"row_amt", "0"},
                    {"sale_act", "0"},
                    {"tax_act", "0"},
                    {"sqty", "1"}}}),
    [](const ::testing::TestParamInfo<AmountCase>& i) { return std::string(i.param.what); });

// A discount typed with more places than the line stores prices the line
// at the stored rate: the line added, the row saved and the line reopened
// show one amount.
TEST_F(LineWrites, ALineIsPricedAtTheDiscountItStores)
{
    // At 100 with no VAT, 10.125 is stored as 10.13 and leaves 89.87; priced at the typed figure
    // it would be 89.875, shown as 89.88. Likewise 7.555 must give 92.44, not 92.45. The third
    // case rounds down, where both ways give 89.88.
    const struct {
        const char *typed, *stored, *amount;
    } cases[] = {{"10.125", "10.13", "89.87"}, {"7.555", "7.56", "92.44"}, {"10.124", "10.12", "89.88"}};
    // Amounts as shown at ADD, kept by row key, so that the reopened lines can be matched whatever
    // order they load in.
    std::map<long, Money> shown;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        BatchRow b = batch_of(10);
        b.tax_rate = Money{};
        SaleEntry e = entry(1, "100", b);
        e.disc = Money::from_text(c.typed);
        const SalePlan plan = plan_sale_line(cashbill_member(), e);
        const LineWrite w = write_sale_line(db(), cashbill_member(), e, plan, 5);
        ASSERT_TRUE(w.ok);
        const BillLine added = sale_bill_line(e, plan, w.code);
        EXPECT_EQ(added.disc, Money::from_text(c.stored));
        EXPECT_EQ(added.shown_amount(), Money::from_text(c.amount));
        const QVariantMap r = row("bills", w.code);
        EXPECT_EQ(Money::from_variant(r.value("disc")), Money::from_text(c.stored));
        EXPECT_EQ(Money::from_variant(r.value("row_amt")), Money::from_text(c.amount));
        shown[w.code] = added.shown_amount();
    }
    // Fresh slots filled only from the data file, as when the screen is opened again. The drafts
    // are asked for user 5, under whom the lines were written.
    BillSlots reopened;
    take_drafts(reopened, load_drafts(db(), cashbill_member(), 5));
    for (const auto& [code, amount] : shown) {
        // Must be an ASSERT: the next line dereferences the result, which is empty if the draft
        // did not come back.
        ASSERT_TRUE(reopened.line(code)) << code;
        EXPECT_EQ(reopened.line(code)->shown_amount(), amount) << code;
    }
}

TEST_F(LineWrites, EachMemberWritesItsOwnLineIntoTheSlot)
{
    for (const SaleBillMember* m : {&cashbill_member(), &counter_member()}) {
        // Read anew for each member, since both sell from the same batch: 10 goes to 7, then to 4.
        const long before = a_sqty();
        const LineWrite w = add(*m, 3, "10", "0", "5");
        ASSERT_TRUE(w.ok) << m->form_name.toStdString();
        const QVariantMap r = row("bills", w.code);
        EXPECT_EQ(as_long(r.value("op")), m->op);
        EXPECT_EQ(as_long(r.value("instance")), 3);
        EXPECT_EQ(as_long(r.value("modify")), 5);
        EXPECT_EQ(as_long(r.value("userid")), 5);
        EXPECT_EQ(as_long(r.value("invt_ref")), 51);
        EXPECT_EQ(r.value("exp_dt").toDate(), QDate(2026, 3, 1));
        EXPECT_EQ(a_sqty(), before - 3);
    }
    // One key for each line: 701 for the first member, 702 for the second, both from the same
    // sequence.
    EXPECT_EQ(last_row_key(db(), "bills_code"), 702);
    EXPECT_EQ(as_long(db().scalar("select min(code) from bills")), 701);
}

// Workstation B sells 3 of the batch's 5; A, whose grid still shows 5, asks
// for 4. The data file refuses A's line whole, at once, with what is left.
TEST_F(LineWrites, TheDataFileHasTheLastWordOnStock)
{
    db().run_sql("update inventory set p_sqty = 5 where code = 51");
    Db b = file.open_another();
    // Sold over B's own connection, so A's side learns of it only through the data file.
    ASSERT_TRUE(add(cashbill_member(), 3, "10", "0", "5", &b, 5).ok);
    const long key_after_b = as_long(db().scalar("select max(code) from bills"));

    // A's plan still passes, as 4 is within the 5 shown; the refusal can come only from the write,
    // which finds 5 - 3 = 2 left.
    const LineWrite w = add(cashbill_member(), 4, "10", "0", "5", nullptr, 5);
    EXPECT_FALSE(w.ok);
    // Sets a stock refusal apart from other failed writes, so a caller need not read the prompt to
    // tell them apart.
    EXPECT_TRUE(w.short_of_stock);
    ASSERT_TRUE(w.refusal);
    EXPECT_EQ(w.refusal->prompt, "NOT ENOUGH STOCK IN BATCH B1. UNITS IN STOCK: 2");
    EXPECT_EQ(w.refusal->title, "TARVO");
    EXPECT_EQ(a_sqty(), 2);
    EXPECT_EQ(as_long(db().scalar("select count(*) from bills")), 1);
    EXPECT_EQ(as_long(db().scalar("select max(code) from bills")), key_after_b);
}

// Workstation A shows a customer return of B's in its batch grid; B deletes
// the return before A's ADD. The line would sell units no batch holds: the
// data file refuses it as stock gone.
TEST_F(LineWrites, NoSaleFromABatchDeletedMeanwhile)
{
    Db b = file.open_another();
    write_return(b, 41, 6, 7, 3, "10", "5");
    BillSlots screen_b;
    // `delete_return_line` works on B's slots as well as on the data file, so the return is first
    // listed there as B's screen would have it.
    ReturnLine r;
    r.code = 41;
    screen_b.append_return(r);
    // A's copy of the row, taken before the delete: it still shows 3 units, so a plan for 2
    // passes.
    BatchRow shown = batch_of(3);
    shown.code = 41;
    shown.batch = "R1";
    ASSERT_TRUE(delete_return_line(b, screen_b, 1, 41, 6).done);

    SaleEntry e = entry(2, "10", shown);
    const LineWrite w = write_sale_line(db(), cashbill_member(), e, plan_sale_line(cashbill_member(), e), 5);
    EXPECT_FALSE(w.ok);
    EXPECT_TRUE(w.short_of_stock);
    ASSERT_TRUE(w.refusal);
    // A stock row that no longer exists counts as 0 units left and gets the ordinary shortage
    // message, not "CHECK DATA".
    EXPECT_EQ(w.refusal->prompt, "NOT ENOUGH STOCK IN BATCH R1. UNITS IN STOCK: 0");
    EXPECT_EQ(as_long(db().scalar("select count(*) from bills")), 0);
}

// "CHECK DATA", and beneath it the data file's reason, on every member.
TEST_F(LineWrites, AFailedWriteSaysCheckDataAndWhy)
{
    // The lines' keys have run out.
    db().scalar("select setval('bills_code_seq', 9223372036854775807)");
    // The sequence stands at the largest 64-bit number, so neither member's write can draw another
    // key.
    for (const SaleBillMember* m : {&cashbill_member(), &counter_member()}) {
        const LineWrite w = add(*m, 1, "10", "0", "5");
        EXPECT_FALSE(w.ok);
        ASSERT_TRUE(w.refusal);
        // Checked on its own because the comparison below would also hold for an empty reason,
        // with nothing under "CHECK DATA".
        EXPECT_FALSE(w.reason.isEmpty());
        EXPECT_EQ(w.refusal->prompt, "CHECK DATA\n" + w.reason.trimmed()) << m->form_name.toStdString();
    }
    EXPECT_EQ(as_long(db().scalar("select count(*) from bills")), 0);
}

// ---------------------------------------------------------------- returns

ReturnEntry return_of(long qty, const char* rate, const char* disc, const char* vat)
{
    ReturnEntry e;
    e.mcode = 7;
    e.product = "PARACETAMOL 500>>10";
    e.qty = qty;
    // The blanks are deliberate: the stored row must hold "R7".
    e.batch = " R7 ";
    e.exp_text = "05/27";
    e.mrp = Money::from_text("112.50");
    // Both rates start out equal and above zero, so a check case can clear one or both and see
    // which field stops the line.
    e.unit_rate = Money::from_text(rate);
    e.rate = Money::from_text(rate);
    e.disc = Money::from_text(disc);
    e.tax_rate = Money::from_text(vat);
    e.packing = 10;
    e.bill_date = QDate(2025, 6, 15);
    return e;
}

TEST_F(LineWrites, AReturnIsAnUnsavedStockRowOfTheUser)
{
    const LineWrite w = write_return_line(db(), return_of(3, "10", "10", "5"), 5);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.code, 901);
    const QVariantMap r = row("inventory", w.code);
    // The amounts for 3 units at 10: 30, less 10 percent is 27, 5 percent VAT on that is 1.35,
    // together 28.35. The units returned become stock at once, so `a_sqty` equals `p_sqty`. With
    // `incl` at 0 the MRP is taken as it stands, and `mrp` and `mrp_in` are both 112.5.
    const std::pair<const char*, const char*> expected[] = {
        {"op", "2"},          {"unsaved", "2"},     {"modify", "5"},   {"userid", "5"},
        {"p_sqty", "3"},      {"p_fqty", "0"},      {"a_sqty", "3"},   {"vat4_pur", "30"},
        {"vat4_amt", "1.35"}, {"row_amt", "28.35"}, {"sale_act", "2"}, {"tax_act", "12"},
        {"tax_type", "1"},    {"stk_status", "1"},  {"mrp", "112.5"},  {"mrp_in", "112.5"},
        {"incl", "0"},        {"p_rate", "10"},     {"p_tax", "5"},    {"packing", "10"}};
    for (const auto& [column, value] : expected)
        EXPECT_EQ(Money::from_variant(r.value(column)), Money::from_text(value)) << column;
    EXPECT_EQ(r.value("batch").toString(), "R7");
    EXPECT_EQ(r.value("exp_dt").toDate(), QDate(2027, 5, 1));
    EXPECT_EQ(r.value("vdate").toDate(), QDate(2025, 6, 15));
    // The grid line is worked out from the entry, not read back from the row, so this holds the
    // two calculations to the same amount.
    EXPECT_EQ(return_grid_line(return_of(3, "10", "10", "5"), w.code).amount, Money::from_text("28.35"));

    ReturnEntry incl = return_of(1, "10", "0", "12.5");
    // With VAT included, `mrp` is stored without it: 112.50 / 1.125 = 100.
    incl.incl = true;
    const QVariantMap i = row("inventory", write_return_line(db(), incl, 5).code);
    EXPECT_EQ(Money::from_variant(i.value("mrp")), Money::whole(100));
    EXPECT_EQ(as_long(i.value("incl")), 1);
    EXPECT_EQ(as_long(i.value("tax_act")), 13);
}

struct ReturnCheckCase {
    const char* what;
    // Applied to a return that is otherwise good, so the field changed here is the cause of the
    // stop.
    std::function<void(ReturnEntry&)> change;
    EntryField stop;
    // Empty also where the line stops without a message: a blank batch only sends the focus to its
    // field.
    const char* box;
};
void PrintTo(const ReturnCheckCase& c, std::ostream* os)
{
    *os << c.what;
}
class ReturnChecks : public ::testing::TestWithParam<ReturnCheckCase> {};

TEST_P(ReturnChecks, FieldsInTheirOrder)
{
    const ReturnCheckCase& c = GetParam();
    ReturnEntry e = return_of(2, "10", "0", "5");
    c.change(e);
    const ReturnCheck r = check_return_line(e);
    EXPECT_EQ(r.stop, c.stop);
    EXPECT_EQ(r.box ? r.box->prompt : QString(), QString(c.box));
}

// Some cases spoil several fields to fix the order of the checks. With MRP, unit rate and rate all
// zero the stop is at the MRP; with only the two rates zero it is at the unit rate. Swapping those
// checks would move the focus and fail the case.
INSTANTIATE_TEST_SUITE_P(
    Fields, ReturnChecks,
    ::testing::Values(
        ReturnCheckCase{"good", [](ReturnEntry&) {}, EntryField::none, ""},
        ReturnCheckCase{"blank_batch", [](ReturnEntry& e) { e.batch = "  "; }, EntryField::txt_batch, ""},
        ReturnCheckCase{"month_13", [](ReturnEntry& e) { e.exp_text = "13/27"; }, EntryField::tex_exp,
                        "INVALID EXP DATE"},
        ReturnCheckCase{"mrp_before_rates", [](ReturnEntry& e) { e.mrp = e.unit_rate = e.rate = Money{}; },
                        EntryField::txt_mrp, "INVALID RATE"},
        ReturnCheckCase{"unit_rate", [](ReturnEntry& e) { e.unit_rate = e.rate = Money{}; },
                        EntryField::txt_s_rate, "INVALID RATE"},
        ReturnCheckCase{"rate", [](ReturnEntry& e) { e.rate = Money{}; }, EntryField::txt_rate,
                        "INVALID RATE"},
        ReturnCheckCase{"product", [](ReturnEntry& e) { e.mcode = 0; }, EntryField::Combo_prod,
                        "INVALID PRODUCT"}),
    [](const ::testing::TestParamInfo<ReturnCheckCase>& i) { return std::string(i.param.what); });

// ---------------------------------------------------------------- rate fields

struct UnitRateCase {
    const char* what;
    const char* packing;
    const char* mrp;
    bool inclusive;
    const char* vat;
    const char* unit;  // empty: both boxes emptied
};
void PrintTo(const UnitRateCase& c, std::ostream* os)
{
    *os << c.what;
}
class UnitRates : public ::testing::TestWithParam<UnitRateCase> {};

TEST_P(UnitRates, FromTheMrpOfAPack)
{
    const UnitRateCase& c = GetParam();
    const std::optional<Money> u = unit_rate_from_mrp(Money::from_text(c.packing), Money::from_text(c.mrp),
                                                      c.inclusive, Money::from_text(c.vat));
    // Compared as text with four decimals, so "0.0000", a rate of zero, stays distinct from "", no
    // rate at all.
    EXPECT_EQ(u ? u->fmt4() : QString(), QString(c.unit));
}

INSTANTIATE_TEST_SUITE_P(
    Mrp, UnitRates,
    ::testing::Values(UnitRateCase{"inclusive_12_5", "10", "112", true, "12.5", "9.9556"},
                      UnitRateCase{"inclusive_14", "10", "112", true, "14", "9.8246"},
                      UnitRateCase{"inclusive_13_5", "10", "113.5", true, "13.5", "10.0000"},
                      UnitRateCase{"exclusive", "10", "112", false, "12.5", "11.2000"},
                      UnitRateCase{"vat_6", "10", "112", true, "6", "0.0000"},
                      UnitRateCase{"no_mrp", "10", "", true, "5", ""},
                      UnitRateCase{"no_packing", "", "112", true, "5", ""}),
    [](const ::testing::TestParamInfo<UnitRateCase>& i) { return std::string(i.param.what); });

TEST(PackPrice, MadeAUnitRateAtTheBatchsVat)
{
    // 112.5 / 1.125 = 100 for the pack, and 10 for each of its ten units.
    EXPECT_EQ(unit_rate_of_pack_price(Money::from_text("112.5"), Money::from_text("12.5"), 10).fmt4(),
              "10.0000");
    // A packing of 0 is not divided by: 105 / 1.05 = 100 is returned as it is.
    EXPECT_EQ(unit_rate_of_pack_price(Money::from_text("105"), Money::whole(5), 0).fmt4(), "100.0000");
}

TEST_F(LineWrites, ARateWrittenBackOnlyByRight)
{
    EXPECT_EQ(write_batch_rate(db(), false, 51, Money::whole(12)).prompt, "NO PERMISSION");
    // The stored rate is read back because the message alone would not show that the refused write
    // left the row untouched.
    EXPECT_EQ(Money::from_variant(db().scalar("select rate from inventory where code = 51")),
              Money::whole(10));
    // A code of 0 means no batch is chosen; even with the right there is no row to write to.
    EXPECT_EQ(write_batch_rate(db(), true, 0, Money::whole(12)).prompt, "NOTHING TO UPDATE");
    EXPECT_EQ(write_batch_rate(db(), true, 51, Money::whole(12)).prompt, "UPDATED");
    EXPECT_EQ(Money::from_variant(db().scalar("select rate from inventory where code = 51")),
              Money::whole(12));

    // Unlike the rate, the minimum stock is written without a right being passed in.
    EXPECT_EQ(write_min_stock(db(), 7, 25).prompt, "UPDATED");
    EXPECT_EQ(as_long(db().scalar("select min_stk from medicines where mcode = 7")), 25);
}

TEST_F(LineWrites, ATypedBatchFillsTheReturnFields)
{
    db().run_sql("update inventory set incl = 1, mrp_in = 56, tax_rate = 12.5 where code = 51");
    // The typed batch is matched without regard to surrounding blanks or letter case: " b1 " finds
    // "B1".
    const std::optional<KnownBatch> b = find_batch(db(), 7, " b1 ");
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->incl);
    EXPECT_EQ(b->mrp_in, Money::whole(56));
    EXPECT_EQ(b->exp_dt, QDate(2026, 3, 1));
    // An unknown batch gives an empty result, not an error.
    EXPECT_FALSE(find_batch(db(), 7, "B2"));
}

}  // namespace
}  // namespace tarvo::billing
