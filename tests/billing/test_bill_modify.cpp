// Modify against the data file: the free slot and the number, the claim of
// a saved bill's rows for one user and slot, a bill held elsewhere or
// carrying a credit note, two workstations pressing Modify at once, and the
// bill written back by SAVE under its own numbers.
#include "billing/bill_modify.h"
#include "billing/bill_save.h"
#include "billing/figures.h"
#include "billing/line_commands.h"
#include "billing_fixture.h"
#include "core/msgbox.h"

#include <gtest/gtest.h>

namespace tarvo::billing {
namespace {

using namespace tarvo::billing::test;

// Sets just the key and the slot, which is all the slot tests need; every other field keeps its
// default.
BillLine line_in(long code, int slot)
{
    BillLine l;
    l.code = code;
    l.slot = slot;
    return l;
}

class BillModify : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        add_group_products(db());
        add_batch(db(), {.code = 61, .mcode = 7, .batch = "B12", .units = 50});
        add_batch(db(), {.code = 62, .mcode = 8, .batch = "C1", .units = 50});
        // The counters stand past bill 120 and voucher 5000, which the saved bill already uses.
        // The last test expects 121 and 5002 to be unchanged after SAVE, so these values and its
        // expectations have to change together.
        db().run_sql(
            "update sequences set cash_bill_no = 121, counter_bill_no = 40, vno = 5002, cr_note_no = 7");
    }

    // Cash bill 120 (voucher 5000) of five lines, saved by user 9.
    std::vector<long> saved_bill_120()
    {
        std::vector<long> codes;
        const int qty[] = {1, 2, 3, 4, 5};
        // Lines alternate between product 7 from batch 61 (quantities 1, 3, 5) and product 8 from
        // batch 62 (2, 4). The quantities all differ, so a test can tell from the quantity alone
        // which line it is looking at. Just the last line is taxed at 14 %.
        for (int i = 0; i < 5; ++i)
            codes.push_back(write_draft(db(), {.user = 9,
                                               .slot = 2,
                                               .mcode = i % 2 ? 8 : 7,
                                               .qty = qty[i],
                                               .tax_rate = i == 4 ? "14" : "5",
                                               .bill_no = 120,
                                               .vno = 5000,
                                               .invt_ref = i % 2 ? 62 : 61}));
        // Setting modify and instance to 0 frees the rows, without which no claim would succeed.
        // The VAT written here deliberately disagrees with the tax rate: the last line gets 0.5 ×
        // 5 = 2.50, where 14 % of 50.00 would be 7.00, so a stored figure can be told from a
        // recalculated one.
        db().run_sql(
            "update bills set modify = 0, instance = 0, cust_name = 'RAVI', cust_adr1 = 'ravi', "
            "cust_city = 'KOCHI', doc_name = 'DR JOSE', cuscode = '0', "
            "sale4_amt = sqty * rate, vat4_amt = 0.5 * sqty where cash_no = 120");
        return codes;
    }

    long number(const QString& sql, const QVariantList& params = {})
    {
        return as_long(db().scalar(sql, params));
    }
    long a_sqty(long code)
    {
        // The key is cast to qlonglong because a plain long is ambiguous among QVariant's
        // constructors.
        return number("select a_sqty from inventory where code = ?", {qlonglong(code)});
    }
};

TEST(ModifyStartTest, AFreeSlotComesBeforeTheNumber)
{
    struct Case {
        std::vector<int> busy;
        const char* typed;
        ModifyStart::Kind kind;
        int slot;
        // An empty prompt stands for no message box at all, as the comparison in the loop shows.
        const char* prompt;
    };
    // With slots 2 and 4 busy the lowest free one, 1, is taken; with 1 to 3 busy it is 4. All
    // eight busy gives none_free even when nothing was typed. An unusable number, zero included,
    // still reports the free slot but brings no box, and "120abc" counts as 120 by its leading
    // digits.
    const Case cases[] = {
        {{}, "120", ModifyStart::open, 1, ""},
        {{2, 4}, "120", ModifyStart::open, 1, ""},
        {{1, 2, 3}, "120", ModifyStart::open, 4, ""},
        {{1, 2, 3, 4, 5, 6, 7, 8}, "120", ModifyStart::none_free, 0, "NONE OF THE ID IS FREE"},
        {{1, 2, 3, 4, 5, 6, 7, 8}, "", ModifyStart::none_free, 0, "NONE OF THE ID IS FREE"},
        {{}, "", ModifyStart::no_number, 1, ""},
        {{}, "abc", ModifyStart::no_number, 1, ""},
        {{}, "0", ModifyStart::no_number, 1, ""},
        {{}, "120abc", ModifyStart::open, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("busy %1, typed '%2'").arg(c.busy.size()).arg(c.typed).toStdString());
        BillSlots bill;
        long code = 1;
        // A single line is enough to make a slot busy.
        for (int s : c.busy) bill.append(line_in(code++, s));
        const ModifyStart start = plan_modify(bill, c.typed);
        EXPECT_EQ(start.kind, c.kind);
        EXPECT_EQ(start.slot, c.slot);
        EXPECT_EQ(start.box ? start.box->prompt : QString(), c.prompt);
        if (c.kind == ModifyStart::open) {
            EXPECT_EQ(start.number, 120);
        }
    }
}

TEST(ModifyStartTest, ABillOpenHereIsNotOpenedTwice)
{
    BillSlots bill;
    bill.append(line_in(1, 3));
    // The line itself is given no bill number, so the match with the typed 120 has to come from
    // the slot's mark. Slots 1 and 2 are free here, yet the open bill wins over them.
    bill.mark(3).bill_no = 120;
    const ModifyStart start = plan_modify(bill, "120");
    EXPECT_EQ(start.kind, ModifyStart::already_open);
    ASSERT_TRUE(start.box);
    EXPECT_EQ(start.box->prompt, "BILL OPENED FOR MODIFICATION IN ID NO 3");
    EXPECT_EQ(start.box->style, mb_information);
    EXPECT_EQ(start.box->title, "TARVO");
}

// The claim holds every saved line for the user and the slot and writes a
// draft copy of each beside it, in the saved lines' order: the slot shows
// the drafts, the saved lines and the stock stay as saved.
TEST_F(BillModify, TheClaimTakesEveryRowForTheUserAndTheSlot)
{
    const std::vector<long> codes = saved_bill_120();
    // Stock is read after the bill is written and before the claim, so a difference later could
    // come from the claim alone.
    const long stock61 = a_sqty(61);
    const long stock62 = a_sqty(62);
    // The bill was written by user 9 in slot 2 and is claimed by user 5 for slot 1, so both
    // columns must change for the counts below to hold.
    const ClaimOutcome c = claim_saved_bill(db(), cashbill_member(), 120, 5, 1);
    ASSERT_EQ(c.kind, ClaimOutcome::claimed);
    EXPECT_EQ(
        number("select count(*) from bills where cash_no = 120 and vno = 5000 and op = 2 and modify = 5 "
               "and instance = 1"),
        5);
    EXPECT_EQ(number("select count(*) from bills where cash_no = 0 and vno = 0 and op = 2 and modify = 5 "
                     "and instance = 1 and saved_bill = 120"),
              5);
    // Five saved lines and five drafts; the total would show a stray row that the two filtered
    // counts miss.
    EXPECT_EQ(number("select count(*) from bills"), 10);
    EXPECT_EQ(a_sqty(61), stock61);
    EXPECT_EQ(a_sqty(62), stock62);

    EXPECT_EQ(c.bill.bill_no, 120);
    EXPECT_EQ(c.bill.vno, 5000);
    EXPECT_EQ(c.bill.inv_date, QDate(2025, 6, 15));
    EXPECT_EQ(c.bill.party.cust_name, "RAVI");
    EXPECT_EQ(c.bill.party.cust_city, "KOCHI");
    EXPECT_EQ(c.bill.party.doc_name, "DR JOSE");
    ASSERT_EQ(c.bill.lines.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // A key above the highest saved one proves that the slot shows a new row and not the saved
        // line itself.
        EXPECT_GT(c.bill.lines[i].code, codes.back()) << "a draft";
        EXPECT_EQ(number("select saved_units from bills where code = ?", {qlonglong(c.bill.lines[i].code)}),
                  number("select sqty from bills where code = ?", {qlonglong(codes[i])}))
            << "in code order";
        EXPECT_EQ(c.bill.lines[i].slot, 1);
    }
    // The class columns as stored (the update above wrote VAT 0.50 a unit),
    // the amount worked out afresh: 5 × 10.00 at 14 %.
    const QStringList last = g1_cells(c.bill.lines[4]);
    EXPECT_EQ(last[0], "Paracetamol 500>>10");
    EXPECT_EQ(last[4], "5");
    // 5 × 10.00 = 50.00 plus 14 %, 7.00, gives 57.00.
    EXPECT_EQ(last[5], "57.00");
    EXPECT_EQ(last[9], "50.0000");
    // The stored 0.5 × 5, not the 7.00 that went into the amount.
    EXPECT_EQ(last[15], "2.5000");

    BillSlots bill;
    // A line in slot 2 comes first, so that taking the bill into slot 1 is seen to add to the list
    // and not replace it: 1 + 5 = 6.
    bill.append(line_in(999, 2));
    take_claimed_bill(bill, 1, c.bill);
    EXPECT_EQ(bill.lines().size(), 6u) << "appended after the other slots' lines";
    EXPECT_TRUE(bill.mark(1).modified);
    EXPECT_EQ(bill.mark(1).bill_no, 120);
    EXPECT_EQ(bill.mark(1).vno, 5000);
    EXPECT_EQ(bill.mark(1).date, "15/06/25");
    bill.switch_slot("1");
    EXPECT_EQ(bill.mod_mode, -1);
    EXPECT_TRUE(slot_file_text(bill, 1, "CLERK").endsWith(": MODIFY True: BILLNO:120\r\n"));
    // One mention for each of slot 1's five lines; the line in slot 2 adds none.
    EXPECT_EQ(slot_file_text(bill, 1, "CLERK").count("BILLNO:120"), 5);
}

// A bill held by a workstation, of another member, or not saved at all is
// not found; nothing changes.
TEST_F(BillModify, ABillHeldOrMissingIsRefused)
{
    saved_bill_120();
    // One held line of the five, the one with the highest key, must be enough to refuse the whole
    // bill.
    db().run_sql("update bills set modify = 7, instance = 3 where code = (select max(code) from bills)");
    struct Case {
        const char* what;
        const SaleBillMember& m;
        long number;
    };
    const Case cases[] = {
        {"one row held elsewhere", cashbill_member(), 120},
        {"no such counter bill", counter_member(), 120},
        {"no such cash bill", cashbill_member(), 121},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ClaimOutcome o = claim_saved_bill(db(), c.m, c.number, 5, 1);
        EXPECT_EQ(o.kind, ClaimOutcome::not_found);
        ASSERT_TRUE(o.box);
        EXPECT_EQ(o.box->prompt, "NO BILL FOUND OR OPENED FOR MODIFICATION ON OTHER COMPUTER.");
        EXPECT_EQ(o.box->title, "");
        // Four of the five rows stay free, the fifth being held by user 7. A claim that took rows
        // before it met the held one would leave fewer.
        EXPECT_EQ(number("select count(*) from bills where modify = 0 and instance = 0"), 4);
    }
}

TEST_F(BillModify, ABillWithACreditNoteOpensOnlyIntoAnEmptyForm)
{
    saved_bill_120();
    write_return(db(), 41, 9, 7, 2, "10", "5", 5001);
    write_return(db(), 42, 9, 8, 1, "10", "0", 5001);
    // The returns carry 5001, one past the bill's voucher 5000, the way SAVE numbers a bill and
    // its credit note. The lookup below is still made with the bill's own 5000.
    db().run_sql("update inventory set cr_note_no = 7 where code in (41, 42)");

    const ClaimOutcome refused = claim_saved_bill(db(), cashbill_member(), 120, 5, 1, true);
    EXPECT_EQ(refused.kind, ClaimOutcome::has_credit_notes);
    ASSERT_TRUE(refused.box);
    EXPECT_EQ(refused.box->prompt, "THIS HAS CREDIT NOTES AND SHOULD BE OPENED IN EMPTY BILLS.");
    EXPECT_EQ(refused.box->style, mb_critical);
    EXPECT_EQ(number("select count(*) from bills where modify = 0"), 5);

    // The same claim with the last argument false goes through, which also depends on the refusal
    // above having left the rows free.
    const ClaimOutcome c = claim_saved_bill(db(), cashbill_member(), 120, 5, 1, false);
    ASSERT_EQ(c.kind, ClaimOutcome::claimed);
    const BillReturns r = saved_bill_returns(db(), c.bill.vno);
    EXPECT_EQ(r.cr_note_no, 7);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].code, 41);
    // 2 × 10.00 = 20.00 plus 5 %, 1.00, gives 21.00.
    EXPECT_EQ(r.lines[0].amount.fmt2(), "21.00");
    EXPECT_EQ(number("select count(*) from inventory where code in (41, 42) and modify = 0 and unsaved = 0"),
              2)
        << "read only";
    // A voucher without returns yields credit note number 0.
    EXPECT_EQ(saved_bill_returns(db(), 4000).cr_note_no, 0);
}

// Two workstations press Modify on bill 120 at the same moment, again and
// again, both while another session holds the bill's rows: each time exactly
// one holds every row, the other is refused.
TEST_F(BillModify, TwoWorkstationsNeverBothClaimABill)
{
    saved_bill_120();
    const ConnParams params = file.params();
    for (int round = 0; round < 20; ++round) {
        // Both start as failed, so a claim that never ran cannot pass for a success or for a
        // proper refusal.
        ClaimOutcome::Kind kinds[2] = {ClaimOutcome::failed, ClaimOutcome::failed};
        Db holder = Db::open(params);
        holder.begin();
        // The row locks make both claims queue up behind this session, so that they really meet
        // instead of running one after the other.
        holder.run_sql("select 1 from bills where cash_no = 120 for update");
        tarvo::test::workstations_released_together(2, params, db(), holder, [&](Db& own, int i) {
            // Users 5 and 6 both ask for slot 1, so the modify column is what tells the winner's
            // rows from the loser's.
            kinds[i] = claim_saved_bill(own, cashbill_member(), 120, 5 + i, 1).kind;
            return true;
        });
        ASSERT_EQ(int(kinds[0] == ClaimOutcome::claimed) + int(kinds[1] == ClaimOutcome::claimed), 1)
            << round;
        // The loser must get the ordinary refusal; failed here would mean that the collision
        // surfaced as an error.
        EXPECT_EQ(kinds[0] == ClaimOutcome::claimed ? kinds[1] : kinds[0], ClaimOutcome::not_found);
        const int winner = kinds[0] == ClaimOutcome::claimed ? 5 : 6;
        EXPECT_EQ(number("select count(*) from bills where modify = ? and instance = 1 and cash_no = 120", {winner}),
                  5);
        EXPECT_EQ(number("select count(*) from bills where modify = ? and instance = 1 and saved_bill = 120",
                         {winner}),
                  5);
        // The cancel has to free the saved lines and remove the drafts, or the next round would
        // find the bill held and have no winner.
        ASSERT_TRUE(cancel_modification(db(), cashbill_member(), 120, winner, 1));
        EXPECT_EQ(number("select count(*) from bills where modify <> 0 or cash_no = 0"), 0);
    }
}

// Opened, one line deleted and one added, saved: the bill keeps its number
// and voucher number, nothing is drawn from sequences but the drafts' keys,
// the deleted line's units are back in its batch at SAVE, not before.
TEST_F(BillModify, SaveWritesTheBillBackUnderItsNumbers)
{
    const std::vector<long> codes = saved_bill_120();
    const long before = a_sqty(62);
    const ClaimOutcome c = claim_saved_bill(db(), cashbill_member(), 120, 5, 1);
    ASSERT_EQ(c.kind, ClaimOutcome::claimed);
    BillSlots bill;
    take_claimed_bill(bill, 1, c.bill);
    bill.switch_slot("1");

    // The second line: 2 units of product 8 from batch 62, the batch whose stock is followed here.
    const long cut = c.bill.lines[1].code;
    ASSERT_TRUE(delete_sale_line(db(), cashbill_member(), bill, 1, cut, 5).done);
    // Deleting in the data file and removing from the form's list are separate steps; without this
    // one the deleted draft's key would still be among the codes sent to SAVE.
    bill.remove(cut);
    EXPECT_EQ(a_sqty(62), before) << "the saved line keeps its units until SAVE";
    const long added =
        write_draft(db(), {.user = 5, .slot = 1, .mcode = 7, .qty = 1, .saved_bill = 120, .invt_ref = 61});

    SaveRequest r;
    r.slot = 1;
    r.line_codes = bill.codes(1);
    // The added draft was written straight to the data file and is unknown to the form, so its key
    // is appended by hand: four remaining drafts plus this one make five.
    r.line_codes.push_back(added);
    r.user_id = 5;
    // With modified set, SAVE keeps the bill and voucher numbers given below and leaves the
    // counters alone.
    r.modified = true;
    r.bill_no = bill.cur_bill_no;
    r.vno = bill.mark(1).vno;
    SaveParty p;
    p.adr1 = "ravi";
    r.stamp = stamp_values(p, QDate(2025, 6, 15));
    ASSERT_TRUE(save_bill(db(), cashbill_member(), r).ok);

    EXPECT_EQ(number("select count(*) from bills where cash_no = 120 and vno = 5000 and modify = 0"), 5);
    EXPECT_EQ(number("select count(*) from bills"), 5) << "the saved lines went, the drafts took their place";
    // The bill lives on under the drafts' keys, so a saved line's key must not be relied on after
    // a modification.
    for (long code : codes)
        EXPECT_EQ(number("select count(*) from bills where code = ?", {qlonglong(code)}), 0);
    EXPECT_EQ(number("select count(*) from bills where saved_bill <> 0 or saved_units <> 0"), 0);
    // Just the 2 units of the deleted line come back; the 4 units of the other line from this
    // batch stay sold.
    EXPECT_EQ(a_sqty(62), before + 2);
    EXPECT_EQ(number("select cash_bill_no from sequences"), 121);
    EXPECT_EQ(number("select vno from sequences"), 5002);
}

}  // namespace
}  // namespace tarvo::billing
