// Two workstations and the lines of one bill: after its marks were
// released and another workstation claimed the saved bill, every line
// command of the first one (Del, CLEAR ID, the quantity keys, "D&is",
// Half, move, SAVE) finds the line no longer his, changes nothing and asks
// for the slot to be read again.
#include "billing/bill_modify.h"
#include "billing/bill_save.h"
#include "billing/figures.h"
#include "billing/held_lines.h"
#include "billing/line_commands.h"
#include "billing/line_revision.h"
#include "billing_fixture.h"

#include <gtest/gtest.h>

namespace tarvo::billing {
namespace {

using namespace tarvo::billing::test;

constexpr int clerk_a = 5;
constexpr int clerk_b = 6;

class HeldLines : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        add_group_products(db());
        add_batch(db(), {.code = 61, .mcode = 7, .batch = "B12", .units = 50});
        db().run_sql("update sequences set cash_bill_no = 120, vno = 5000, cr_note_no = 7");
    }

    // Cash bill 120 of three lines, saved by clerk A through SAVE.
    std::vector<long> saved_bill()
    {
        std::vector<long> codes;
        for (int q : {1, 2, 3})
            codes.push_back(
                write_draft(db(), {.user = clerk_a, .slot = 1, .mcode = 7, .qty = q, .invt_ref = 61}));
        SaveRequest r;
        r.slot = 1;
        r.line_codes = codes;
        r.user_id = clerk_a;
        SaveParty p;
        p.adr1 = "D'Souza";
        r.stamp = stamp_values(p, QDate(2025, 6, 15));
        EXPECT_TRUE(save_bill(db(), cashbill_member(), r).ok);
        return codes;
    }

    // What the data file holds of the bill's lines, for comparing before and after.
    QString lines_state()
    {
        QStringList out;
        for (const QVariantMap& r :
             db().rows("select code, sqty, disc, modify, instance, cash_no, saved_bill from bills order by code"))
            out << QString("%1:%2:%3:%4:%5:%6:%7")
                       .arg(r["code"].toString(), r["sqty"].toString(), r["disc"].toString(),
                            r["modify"].toString(), r["instance"].toString(), r["cash_no"].toString(),
                            r["saved_bill"].toString());
        out << "stock " + db().scalar("select a_sqty from inventory where code = 61").toString();
        return out.join(' ');
    }
};

// A command of clerk A's screen, and whether it asked for the slot again.
struct Command {
    const char* what;
    std::function<bool(Db&, BillSlots&, const std::vector<long>&)> run;
};

const Command commands[] = {
    {"Del",
     [](Db& db, BillSlots& b, const std::vector<long>& c) {
         const LineChange o = delete_sale_line(db, cashbill_member(), b, 1, c[1], clerk_a);
         return !o.done && o.not_held;
     }},
    {"CLEAR ID",
     [](Db& db, BillSlots& b, const std::vector<long>&) {
         const ClearPlan p = plan_clear(b, 1);
         const LineChange o = clear_lines(db, cashbill_member(), b, 1, p.codes, clerk_a);
         return !o.done && o.not_held;
     }},
    {"plus key",
     [](Db& db, BillSlots& b, const std::vector<long>& c) {
         const StepOutcome o = step_quantity(db, cashbill_member(), b, c[0], 1, clerk_a);
         return !o.done && o.not_held;
     }},
    {"D&is",
     [](Db& db, BillSlots& b, const std::vector<long>&) {
         const SlotChange o = discount_slot(db, cashbill_member(), b, 1, Money::whole(5), clerk_a);
         return !o.ok && o.not_held;
     }},
    {"Half",
     [](Db& db, BillSlots& b, const std::vector<long>&) {
         const SlotChange o = halve_slot(db, cashbill_member(), b, 1, clerk_a, {});
         return !o.ok && o.not_held;
     }},
    {"SAVE",
     [](Db& db, BillSlots& b, const std::vector<long>&) {
         SaveRequest r;
         r.slot = 1;
         r.line_codes = b.codes(1);
         r.user_id = clerk_a;
         r.modified = true;
         r.bill_no = b.mark(1).bill_no;
         r.vno = b.mark(1).vno;
         r.stamp = stamp_values(SaveParty{}, QDate(2025, 6, 15));
         const SaveOutcome o = save_bill(db, cashbill_member(), r);
         return !o.ok && o.not_held;
     }},
};

TEST_F(HeldLines, ASavedBillReleasedAndClaimedElsewhereIsNoLongerTheFirstClerks)
{
    for (const Command& cmd : commands) {
        SCOPED_TRACE(cmd.what);
        // Each command on a bill 120 of its own.
        db().run_sql("delete from bills");
        db().run_sql("update sequences set cash_bill_no = 120, vno = 5000");
        const std::vector<long> codes = saved_bill();
        const ClaimOutcome a = claim_saved_bill(db(), cashbill_member(), 120, clerk_a, 1);
        ASSERT_EQ(a.kind, ClaimOutcome::claimed);
        BillSlots screen_a;
        take_claimed_bill(screen_a, 1, a.bill);
        screen_a.switch_slot("1");

        // The marks released as "Release Locked Data" releases a user gone
        // (his drafts of the bill dropped, its saved lines freed),
        // workstation B opens the same bill in its slot 2.
        db().run_sql("with d as (delete from bills where saved_bill <> 0 and modify <> 0) "
                     "update bills set modify = 0 where modify <> 0 and cash_no <> 0");
        Db b = file.open_another();
        ASSERT_EQ(claim_saved_bill(b, cashbill_member(), 120, clerk_b, 2).kind, ClaimOutcome::claimed);
        const QString before = lines_state();

        std::vector<long> shown;
        for (const BillLine& l : a.bill.lines) shown.push_back(l.code);
        ASSERT_EQ(shown.size(), codes.size());
        EXPECT_TRUE(cmd.run(db(), screen_a, shown));
        EXPECT_EQ(lines_state(), before) << "nothing of B's bill changed";
    }
}

// A draft line released by a clerk's own other session, or moved to another
// slot meanwhile, is no longer where his screen shows it.
TEST_F(HeldLines, ADraftLineElsewhereIsNotMoved)
{
    const long code = write_draft(db(), {.user = clerk_a, .slot = 2, .mcode = 7, .qty = 2, .invt_ref = 61});
    BillSlots screen;
    BillLine l;
    l.code = code;
    l.slot = 2;
    screen.append(l);
    // The same clerk's other session moved it to slot 4.
    Db other = file.open_another();
    ASSERT_EQ(move_sale_line(other, cashbill_member(), screen, code, 2, clerk_a, "4", true).moved, 4);
    const MoveOutcome o = move_sale_line(db(), cashbill_member(), screen, code, 2, clerk_a, "5", true);
    EXPECT_EQ(o.moved, 0);
    EXPECT_TRUE(o.not_held);
    EXPECT_EQ(o.box->prompt, line_not_held_box().prompt);
    EXPECT_EQ(as_long(db().scalar("select instance from bills")), 4);
}

}  // namespace
}  // namespace tarvo::billing
