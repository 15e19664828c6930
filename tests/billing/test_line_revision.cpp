// Lines changed after they were added, against the data file: the quantity
// keys one unit at a time, the answer to "TYPE REVISED QUANTITY", the
// bill-wide discount and the halving of a slot, each line's row rewritten
// with its amounts and the batch's stock following.
#include "billing/figures.h"
#include "billing/line_revision.h"
#include "billing/sale_bill_data.h"
#include "billing_fixture.h"
#include "core/msgbox.h"

#include <gtest/gtest.h>

namespace tarvo::billing {
namespace {

using namespace tarvo::billing::test;

// Runs the line changes against a real data file and compares three things after them: the stored
// row, the slots held in memory and the batch's stock. A test writes its drafts first, then loads
// them with opened(), since the slots are filled from the rows as they stand at that moment. The
// changes go through those slots, while row() and stock() read the data file afresh. Everything is
// done as user 5 on batch 61, which starts at 40 units.
class LineRevision : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        state.cur_user_id = 5;
        add_group_products(db());
        add_batch(db(), {.code = 61, .mcode = 7, .units = 40});
    }

    // The drafts as the form holds them once opened.
    BillSlots opened()
    {
        BillSlots b;
        take_drafts(b, load_drafts(db(), cashbill_member(), 5));
        return b;
    }
    // Writing a draft also takes its quantity out of batch 61, so stock expectations count from
    // the units left after it. The returned code is the key for row() and for finding the line in
    // its slot.
    long draft(int slot, int qty, const char* disc, const char* tax_rate)
    {
        return write_draft(
            db(), {.slot = slot, .mcode = 7, .qty = qty, .disc = disc, .tax_rate = tax_rate, .invt_ref = 61});
    }
    // The code must exist: front() on an empty result is undefined.
    QVariantMap row(long code)
    {
        return db().rows("select * from bills where code = ?", {qlonglong(code)}).front();
    }
    long stock() { return as_long(db().scalar("select a_sqty from inventory where code = 61")); }
};

TEST_F(LineRevision, TheAnswerToTheRevisedQuantity)
{
    struct Case {
        const char* answer;
        bool answered;
        long old_qty;
        Revision::Kind kind;
        int count, step;
    };
    // The count is the number of one-unit writes and the step their direction. Halves end on the
    // even number here: 2.5 takes 3 down to 2, 3.5 takes 1 up to 4. Zero deletes the line, while a
    // negative, blank, non-numeric or too large answer, or a cancelled prompt, changes nothing.
    const Case cases[] = {
        {"5", true, 3, Revision::steps, 2, 1},      {"3", true, 3, Revision::steps, 0, 1},
        {"1", true, 3, Revision::steps, 2, -1},     {"2.5", true, 3, Revision::steps, 1, -1},
        {"3.5", true, 1, Revision::steps, 3, 1},    {"0", true, 3, Revision::delete_line, 0, 0},
        {"-2", true, 3, Revision::nothing, 0, 0},   {"", true, 3, Revision::nothing, 0, 0},
        {"five", true, 3, Revision::nothing, 0, 0}, {"40000", true, 3, Revision::nothing, 0, 0},
        {"5", false, 3, Revision::nothing, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const Revision r = plan_revision(c.old_qty, c.answer, c.answered);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.count, c.count);
        // An answer equal to the old quantity gives no steps, so its direction carries no meaning
        // and is not compared.
        if (c.kind == Revision::steps && c.count > 0) {
            EXPECT_EQ(r.step, c.step);
        }
    }
}

// Each unit is its own write; the amounts are those of the new quantity in
// the line's VAT class, the stock follows, and the minus key stops at one.
TEST_F(LineRevision, TheQuantityKeys)
{
    struct Case {
        const char* what;
        int qty;
        const char *disc, *tax_rate;
        int steps, step;
        long qty_after;
        const char* row_amt;
    };
    // At a rate of 10 the first case ends at 5 units: 50 less 10 % is 45, plus 5 % VAT is 47.25.
    const Case cases[] = {
        {"Enter on 3, answer 5", 3, "10", "5", 2, 1, 5, "47.25"},
        {"plus on 2 at VAT 14", 2, "10", "14", 1, 1, 3, "30.78"},
        {"minus on 1", 1, "0", "5", 1, -1, 1, "0.00"},
        {"minus on 4, exempt", 4, "0", "0", 1, -1, 3, "30.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Deleting the drafts gives their units back, which is why each case can count its stock
        // from 40 again.
        db().run_sql("delete from bills");
        const long code = draft(1, c.qty, c.disc, c.tax_rate);
        BillSlots b = opened();
        // The slots carry the new quantity from one step to the next, so two steps on 3 go through
        // 4 to 5.
        for (int i = 0; i < c.steps; ++i) step_quantity(db(), cashbill_member(), b, code, c.step, 5);
        const QVariantMap r = row(code);
        EXPECT_EQ(r["sqty"].toLongLong(), c.qty_after);
        EXPECT_EQ(b.line(code)->qty, c.qty_after);
        EXPECT_EQ(stock(), 40 - c.qty_after);
        // For the line that stays at one, the amounts are not compared.
        if (c.qty_after != c.qty) {
            EXPECT_EQ(Money::from_variant(r["row_amt"]).fmt2(), c.row_amt);
            EXPECT_EQ(b.line(code)->shown_amount().fmt2(), c.row_amt);
        }
    }
    // The high class of VAT 14: 30.0000 less 3.0000, VAT 3.7800; the others 0.
    db().run_sql("delete from bills");
    const long code = draft(1, 2, "10", "14");
    BillSlots b = opened();
    ASSERT_TRUE(step_quantity(db(), cashbill_member(), b, code, 1, 5).done);
    const QVariantMap r = row(code);
    EXPECT_EQ(Money::from_variant(r["sale12_amt"]).fmt4(), "30.0000");
    EXPECT_EQ(Money::from_variant(r["disc_12"]).fmt4(), "3.0000");
    EXPECT_EQ(Money::from_variant(r["vat12_amt"]).fmt4(), "3.7800");
    EXPECT_EQ(Money::from_variant(r["sale4_amt"]).fmt4(), "0.0000");
}

TEST_F(LineRevision, AStepThatCannotBeWritten)
{
    // Set before the draft is written: the draft takes all 3 units and leaves 0, so one more
    // cannot be had.
    db().run_sql("update inventory set a_sqty = 3 where code = 61");
    const long code = draft(1, 3, "0", "5");
    BillSlots b = opened();
    StepOutcome o = step_quantity(db(), cashbill_member(), b, code, 1, 5);
    EXPECT_FALSE(o.done);
    EXPECT_TRUE(o.short_of_stock);
    ASSERT_TRUE(o.box.has_value());
    EXPECT_EQ(o.box->prompt, "NOT ENOUGH STOCK IN BATCH B1. UNITS IN STOCK: 0");
    EXPECT_EQ(b.line(code)->qty, 3);

    // Another failure: "CHECK DATA" with the data file's reason beneath it,
    // on every member.
    add_batch(db(), {.code = 62, .mcode = 7, .batch = "B2", .units = 10});
    const long counter_line =
        write_draft(db(), {.op = 1, .slot = 3, .mcode = 7, .qty = 3, .tax_rate = "5", .invt_ref = 62});
    BillSlots counter;
    take_drafts(counter, load_drafts(db(), counter_member(), 5));
    // A second connection holds row locks on both lines until its rollback, so the steps below
    // cannot write them.
    Db other = file.open_another();
    other.begin();
    other.run_sql("select code from bills where code in (?, ?) for update",
                  {qlonglong(code), qlonglong(counter_line)});
    // In milliseconds. Without it the step would wait for locks that this same thread releases
    // only later, and the test would hang.
    db().run_sql("set lock_timeout = 50");
    // A step down needs no stock, so the empty batch cannot be the cause of this failure.
    o = step_quantity(db(), cashbill_member(), b, code, -1, 5);
    EXPECT_FALSE(o.done);
    EXPECT_FALSE(o.not_held);
    EXPECT_TRUE(o.box->prompt.startsWith("CHECK DATA\n") && o.box->prompt.contains("lock"))
        << o.box->prompt.toStdString();
    o = step_quantity(db(), counter_member(), counter, counter_line, -1, 5);
    EXPECT_TRUE(o.box->prompt.startsWith("CHECK DATA\n") && o.box->prompt.contains("lock"))
        << o.box->prompt.toStdString();
    other.rollback();
    // Leaves one row in bills, which the last query, having no condition, relies on. It has to
    // follow the rollback, as the row was locked until then.
    db().run_sql("delete from bills where code = ?", {qlonglong(counter_line)});

    // Its locks released, the line is no longer the user's: nothing is
    // written and the slot is to be read again.
    db().run_sql("update bills set modify = 0");
    o = step_quantity(db(), cashbill_member(), b, code, -1, 5);
    EXPECT_FALSE(o.done);
    EXPECT_TRUE(o.not_held);
    EXPECT_EQ(o.box->prompt, "THIS LINE IS NO LONGER HELD BY YOU. THE BILL WILL BE RELOADED.");
    // Still 3: none of the failed steps reached the row.
    EXPECT_EQ(as_long(db().scalar("select sqty from bills")), 3);
}

TEST_F(LineRevision, TheBillWideDiscount)
{
    state.user_discount = 5;
    struct Case {
        const char* d;
        bool in_range;
        bool permitted;  // for user 5, limit 5
    };
    const Case cases[] = {{"0", true, true},   {"5", true, true},      {"5.5", true, false},
                          {"99", true, false}, {"99.5", false, false}, {"-1", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        const Money d = val(c.d);
        EXPECT_EQ(!check_discount_range(d).has_value(), c.in_range);
        // The user's limit is asked only for a discount within range, so the permitted flag of
        // 99.5 and -1 is not used.
        if (c.in_range) {
            EXPECT_EQ(!check_discount_limit(bill_limits(state), d).has_value(), c.permitted);
        }
    }
    EXPECT_EQ(check_discount_range(val("99.5"))->prompt, "INVALID DISCOUNT");
    EXPECT_EQ(check_discount_limit(bill_limits(state), val("5.5"))->prompt, "NO PERMISSION");
    // With the second argument true, 20 passes although the user's limit is 5.
    EXPECT_FALSE(check_discount_limit(bill_limits(state, true), val("20")).has_value());
    // User 1 is not bound by the limit: 99 passes with user_discount still at 5.
    state.cur_user_id = 1;
    EXPECT_FALSE(check_discount_limit(bill_limits(state), val("99")).has_value());

    // 3 × 10.00 at VAT 12.5 with 10 %: 30.375, stored 30.38; slot 2 keeps its line.
    const long a = draft(1, 3, "0", "12.5");
    const long b = draft(1, 1, "0", "0");
    const long other = draft(2, 2, "0", "5");
    BillSlots bill = opened();
    // Each line is priced again at its own VAT rate: the first becomes 30.38, the exempt one 9.00,
    // and the slot's label shows their sum, 39.38.
    ASSERT_TRUE(discount_slot(db(), cashbill_member(), bill, 1, val("10"), 5).ok);
    EXPECT_EQ(Money::from_variant(row(a)["row_amt"]).fmt2(), "30.38");
    EXPECT_EQ(Money::from_variant(row(a)["vat12_amt"]).fmt4(), "3.3750");
    EXPECT_EQ(Money::from_variant(row(a)["disc"]).fmt2(), "10.00");
    EXPECT_EQ(Money::from_variant(row(b)["row_amt"]).fmt2(), "9.00");
    EXPECT_EQ(bill.label_caption(1), "39.38");
    EXPECT_EQ(Money::from_variant(row(other)["disc"]).fmt2(), "0.00");
    EXPECT_EQ(bill.line(other)->disc, Money{});

    // A line no longer held ends the command and has the slot read again.
    db().run_sql("update bills set modify = 0 where code = ?", {qlonglong(b)});
    // The lines are written one after another and a failure does not undo those before it: the
    // first is already back at no discount, 30 plus 3.75 VAT, when the second is refused.
    const SlotChange c = discount_slot(db(), cashbill_member(), bill, 1, val("0"), 5);
    EXPECT_FALSE(c.ok);
    EXPECT_TRUE(c.not_held);
    EXPECT_EQ(c.box->prompt, "THIS LINE IS NO LONGER HELD BY YOU. THE BILL WILL BE RELOADED.");
    EXPECT_EQ(Money::from_variant(row(a)["row_amt"]).fmt2(), "33.75") << "the line before it is written";
}

TEST_F(LineRevision, ReducingASlotToHalf)
{
    // Halving rounds up, so 5 gives 3 and a line of one unit stays at one instead of falling to
    // zero.
    for (long q : {0L, 1L, 2L, 5L, 8L}) EXPECT_EQ(half_of(q), q == 0 ? 0 : (q + 1) / 2) << q;

    std::vector<long> codes;
    for (int q : {8, 5, 2, 1}) codes.push_back(draft(1, q, "0", "5"));
    const long priced = draft(1, 5, "10", "5");
    const long other = draft(3, 6, "0", "5");
    // Slot 1 holds 8 + 5 + 2 + 1 + 5 units and slot 3 holds 6, 27 in all.
    ASSERT_EQ(stock(), 40 - 27);
    BillSlots bill = opened();
    int sounds = 0;
    // The callback runs once for each line of the slot, not for each unit: five times for nine
    // units given back, the line that stays at one included.
    ASSERT_TRUE(halve_slot(db(), cashbill_member(), bill, 1, 5, [&sounds] { ++sounds; }).ok);
    EXPECT_EQ(sounds, 5);
    const long expected[] = {4, 3, 1, 1};
    for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(row(codes[i])["sqty"].toLongLong(), expected[i]);
    // The discount is kept and the amounts follow the new quantity: 30 less 3 is 27, plus 1.35 VAT
    // is 28.35.
    EXPECT_EQ(row(priced)["sqty"].toLongLong(), 3);
    EXPECT_EQ(Money::from_variant(row(priced)["row_amt"]).fmt2(), "28.35");
    EXPECT_EQ(Money::from_variant(row(priced)["vat4_amt"]).fmt4(), "1.3500");
    EXPECT_EQ(row(other)["sqty"].toLongLong(), 6);
    EXPECT_EQ(stock(), 40 - 18) << "the batch nine units richer, the priced line's two among them";
}

}  // namespace
}  // namespace tarvo::billing
