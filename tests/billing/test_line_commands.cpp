// Lines already written: the slot item file, a bill's profit, and the
// deletes and moves of sale lines and customer returns, each one
// transaction that leaves everything as it was when it fails.
#include "billing/figures.h"
#include "billing/line_commands.h"
#include "billing_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarvo::billing {
namespace {

using namespace tarvo::billing::test;

// Builds a line in memory only; no row is written. The amounts are worked out from quantity, rate,
// discount and tax, so that step has to follow those assignments.
BillLine line_of(long code, int slot, const char* product = "PARACETAMOL 500>>10", long qty = 2)
{
    BillLine l;
    l.product = product;
    l.batch = "B12";
    l.rate = Money::whole(10);
    l.qty = qty;
    l.mrp_in = Money::from_text("12.5");
    l.tax_rate = Money::whole(5);
    l.amounts = price_sale_line(qty, l.rate, l.disc, l.tax_rate);
    l.code = code;
    l.slot = slot;
    return l;
}

TEST(SlotFile, OneTextLinePerLineOfTheSlot)
{
    BillSlots bill;
    bill.append(line_of(1, 3));
    // A line of slot 4 between two of slot 3 shows that the text picks by slot and keeps the order
    // of the grid.
    bill.append(line_of(2, 4, "CALPOL>>1"));
    bill.append(line_of(3, 3, "CALPOL>>1", 1));
    EXPECT_EQ(slot_file_text(bill, 3, "COUNTER2"),
              "PARACETAMOL 500>>10: BATCH:B12: MRP:12.50: QTY:2: DISC:0.00: USER:COUNTER2\r\n"
              "CALPOL>>1: BATCH:B12: MRP:12.50: QTY:1: DISC:0.00: USER:COUNTER2\r\n");
    // With mod_mode at -1 the text line gains the MODIFY and BILLNO fields. It is set back to 0
    // below, so that the file's line ends at the user's name.
    bill.mod_mode = -1;
    bill.cur_bill_no = 415;
    EXPECT_EQ(
        slot_file_text(bill, 4, "COUNTER2"),
        "CALPOL>>1: BATCH:B12: MRP:12.50: QTY:2: DISC:0.00: USER:COUNTER2: MODIFY True: BILLNO:415\r\n");

    QTemporaryDir dir;
    bill.mod_mode = 0;
    ASSERT_TRUE(rewrite_slot_file(dir.path(), counter_member(), bill, 4, "RAVI É"));
    QFile f(dir.filePath("counterbillidno4.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith("USER:RAVI \xC9\r\n")) << "single-byte, CR LF";
    ASSERT_TRUE(rewrite_slot_file(dir.path(), counter_member(), bill, 5, "RAVI"));
    EXPECT_EQ(QFile(dir.filePath("counterbillidno5.txt")).size(), 0) << "an empty slot writes an empty file";
}

class LineCommands : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        add_product(db(), {.mcode = 7, .name = "Paracetamol 500", .packing = 10});
        add_batch(db(), {.code = 51, .mcode = 7, .units = 20});
    }

    // A line of slot 3 written as ADD writes it, taken into the slots.
    long add(BillSlots& bill, int slot = 3, long bill_no = 0)
    {
        // Writes the row and takes the line into the slots under the same code. The commands work
        // on both, so a line in only one of them would not stand for a written line.
        const long code =
            write_draft(db(), {.slot = slot, .mcode = 7, .qty = 2, .bill_no = bill_no, .invt_ref = 51});
        bill.append(line_of(code, slot));
        return code;
    }
    // The argument is pasted into the SQL as it stands, so it may carry a where clause, as the
    // last test uses it.
    long count(const char* table) { return as_long(db().scalar(QString("select count(*) from ") + table)); }
    long a_sqty(long code)
    {
        return as_long(db().scalar("select a_sqty from inventory where code = ?", {qlonglong(code)}));
    }
};

TEST_F(LineCommands, TheProfitOfTheBillInTheSlot)
{
    // Bought at 6 a unit without tax.
    db().run_sql(
        "insert into inventory (code, mcode, batch, exp_dt, p_sqty, packing, p_rate, op) "
        "values (60, 7, 'P6', '2026-03-01', 20, 10, 6, 1)");
    // Only this line counts: 2 x (10 - 6) = 8.00, with the 5 percent tax left out. The line of
    // slot 3 and the op 1 line would each add 5 x 4 = 20 if slot or bill type were ignored.
    write_draft(db(), {.slot = 2, .mcode = 7, .qty = 2, .rate = "10", .tax_rate = "5", .invt_ref = 60});
    write_draft(db(), {.slot = 3, .mcode = 7, .qty = 5, .rate = "10", .invt_ref = 60});
    write_draft(db(), {.op = 1, .slot = 2, .mcode = 7, .qty = 5, .rate = "10", .invt_ref = 60});
    EXPECT_EQ(profit_prompt(bill_profit(db(), cashbill_member(), 5, 2)), "PROFIT AMOUNT IN THIS BILL=8.00");
    EXPECT_EQ(profit_prompt(bill_profit(db(), cashbill_member(), 5, 4)), "PROFIT AMOUNT IN THIS BILL=0.00");
}

TEST_F(LineCommands, DeletingALineGivesItsStockBack)
{
    BillSlots bill;
    const long code = add(bill);
    // Writing the draft of 2 has already taken the batch from 20 to 18; the delete must bring it
    // back to 20.
    EXPECT_EQ(a_sqty(51), 18);
    EXPECT_TRUE(delete_sale_line(db(), cashbill_member(), bill, 3, code, 5).done);
    EXPECT_EQ(a_sqty(51), 20);
    EXPECT_EQ(count("bills"), 0);

    // A saved bill opened for modification keeps its last line.
    BillSlots saved;
    const long kept = add(saved, 2, 415);
    // The bill number on the slot's mark is what makes this a saved bill. Without it the slot
    // would count as a draft, whose only line may go, as above.
    saved.mark(2).bill_no = 415;
    const LineChange c = delete_sale_line(db(), cashbill_member(), saved, 2, kept, 5);
    EXPECT_FALSE(c.done);
    EXPECT_EQ(c.box->prompt, "LAST ROW IN THIS BILL CAN NOT BE DELETED.");
    EXPECT_EQ(count("bills"), 1);
}

// One answer to the question for the new slot. A moved of 0 means the line stays in slot 2, and an
// empty box means no message is expected.
struct MoveCase {
    const char* what;
    const char* answer;
    bool answered;
    int from_saved_bill;
    int moved;
    const char* box;
};
// Lets GoogleTest show a case by its name; without it the struct would be printed as raw bytes. It
// has to stay in the namespace of MoveCase to be found.
void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.what;
}
class Moves : public LineCommands, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Moves, ALineToAnotherSlot)
{
    const MoveCase& c = GetParam();
    BillSlots bill;
    const long code = add(bill, 2);
    if (c.from_saved_bill)
        bill.mark(2).bill_no = 415;
    const MoveOutcome o = move_sale_line(db(), cashbill_member(), bill, code, 2, 5, c.answer, c.answered);
    EXPECT_EQ(o.moved, c.moved);
    EXPECT_EQ(o.box ? o.box->prompt : QString(), QString(c.box));
    // The row itself is checked too: after a refusal it must still be in slot 2.
    EXPECT_EQ(as_long(db().scalar("select instance from bills")), c.moved ? c.moved : 2);
}

// The answer 4.5 goes to 4 because halves round to the even number; rounding up would give 5.
// Naming the same slot does nothing and shows no box. The cancel case carries a valid "5", so only
// the answered flag can stop it. GoogleTest allows just letters, digits and underscores in the
// names.
INSTANTIATE_TEST_SUITE_P(
    Answers, Moves,
    ::testing::Values(
        MoveCase{"to_five", "5", true, 0, 5, ""}, MoveCase{"half_to_even", "4.5", true, 0, 4, ""},
        MoveCase{"same_slot", "2", true, 0, 0, ""}, MoveCase{"nine", "9", true, 0, 0, "INVALID ID"},
        MoveCase{"letter", "x", true, 0, 0, "ERROR"}, MoveCase{"cancel", "5", false, 0, 0, "ERROR"},
        MoveCase{"out_of_a_saved_bill", "5", true, 1, 0,
                 "BILL OPENED FOR MODIFICATION AND SHIFTING NOT POSSIBLE"}),
    [](const ::testing::TestParamInfo<MoveCase>& i) { return std::string(i.param.what); });

TEST_F(LineCommands, ClearingASlotIsAllOrNothing)
{
    BillSlots bill;
    std::vector<long> codes;
    // Four lines of 2 in slot 3 and one in slot 4 take 10 of the 20 units.
    for (int i = 0; i < 4; ++i) codes.push_back(add(bill));
    add(bill, 4);
    const ClearPlan p = plan_clear(bill, 3);
    EXPECT_EQ(p.codes, codes);
    EXPECT_EQ(clear_question(3), "DELETE ALL THE ITEMS IN ID NO 3?");

    // Another workstation holds the third line: nothing goes.
    Db other = file.open_another();
    other.begin();
    other.run_sql("select code from bills where code = ? for update", {qlonglong(codes[2])});
    // The lock is released further down in this same thread, so without a timeout the clear would
    // wait for ever. After 50 ms the statement fails instead.
    db().run_sql("set lock_timeout = 50");
    const LineChange held = clear_lines(db(), cashbill_member(), bill, 3, p.codes, 5);
    other.rollback();
    EXPECT_FALSE(held.done);
    EXPECT_EQ(held.box->prompt, "NOT DELETED RETRY");
    // Still five rows and 10 units: deletes made before the held line was reached must be undone
    // as well.
    EXPECT_EQ(count("bills"), 5);
    EXPECT_EQ(a_sqty(51), 10);

    // The same plan works once the lock is gone. Four lines give back 8 units, 10 + 8 = 18, and
    // the line of slot 4 stays.
    EXPECT_TRUE(clear_lines(db(), cashbill_member(), bill, 3, p.codes, 5).done);
    EXPECT_EQ(count("bills"), 1);
    EXPECT_EQ(a_sqty(51), 18);
}

TEST_F(LineCommands, ASavedBillKeepsItsTopmostLine)
{
    BillSlots bill;
    const long top = add(bill, 3, 415);
    const long second = add(bill, 3, 415);
    const long third = add(bill, 3, 415);
    bill.mark(3).bill_no = 415;
    bill.mod_mode = -1;
    // In a saved bill the plan skips the first line, so clearing the slot can't leave the bill
    // without lines.
    EXPECT_EQ(plan_clear(bill, 3).codes, (std::vector<long>{second, third}));
    EXPECT_NE(plan_clear(bill, 3).codes.front(), top);

    BillSlots one;
    add(one, 2, 416);
    one.mark(2).bill_no = 416;
    one.mod_mode = -1;
    // With a single line nothing is left to clear, so the plan carries a refusal.
    EXPECT_EQ(plan_clear(one, 2).refusal->prompt, "LAST ROW IN THIS BILL CAN NOT BE DELETED.");
}

TEST_F(LineCommands, AReturnGoesOnlyWhileNothingOfItIsSold)
{
    write_return(db(), 41, 5, 7, 3, "10", "5");
    write_return(db(), 42, 5, 7, 3, "10", "5");
    // Sells one unit out of return 42 through invt_ref; return 41 stays unsold and may be deleted.
    write_draft(db(), {.mcode = 7, .qty = 1, .invt_ref = 42});
    BillSlots bill;
    for (long code : {41, 42}) {
        ReturnLine r;
        r.code = code;
        bill.append_return(r);
    }
    const LineChange sold = delete_return_line(db(), bill, 1, 42, 5);
    EXPECT_FALSE(sold.done);
    EXPECT_EQ(sold.box->prompt, "ITEM CAN NOT BE DELETED AS SOLD.");
    EXPECT_TRUE(delete_return_line(db(), bill, 1, 41, 5).done);
    EXPECT_EQ(as_long(db().scalar("select count(*) from inventory where code in (41, 42)")), 1);

    BillSlots saved;
    ReturnLine r;
    r.code = 42;
    saved.append_return(r);
    saved.mod_mode = -1;
    // Return 42 is also sold, yet the prompt is about the last row: during modification that check
    // comes first.
    EXPECT_EQ(delete_return_line(db(), saved, 1, 42, 5).box->prompt, "LAST ROW IN MODIFICATION NOT PERMITTED.");
    // A code that isn't in the slots is passed over without a message.
    EXPECT_FALSE(delete_return_line(db(), BillSlots{}, 1, 42, 5).box);

    // Another clerk's pending return is not this grid's to delete.
    write_return(db(), 44, 6, 7, 1, "10", "5");
    BillSlots mine;
    ReturnLine theirs;
    theirs.code = 44;
    mine.append_return(theirs);
    // The row belongs to clerk 6 and the call is made for clerk 5. Having it in the grid is not
    // enough: the delete reports not_held and the row stays.
    const LineChange not_mine = delete_return_line(db(), mine, 1, 44, 5);
    EXPECT_FALSE(not_mine.done);
    EXPECT_TRUE(not_mine.not_held);
    EXPECT_EQ(count("inventory where code = 44"), 1);
}

}  // namespace
}  // namespace tarvo::billing
