// Two workstations over a saved bill opened for modification, one step at a
// time: the clerk adds a line to it and deletes the bill's own lines, and
// then his program ends before SAVE (started again, or "Release Locked
// Data" run on another workstation meanwhile), or his SAVE is refused as
// below what was received against the bill. Through every one the bill
// keeps its number in the data file, and once saved the checker passes.
#include "billing/bill_modify.h"
#include "billing/bill_save.h"
#include "billing/billing_fixture.h"
#include "billing/line_commands.h"
#include "billing/line_entry.h"
#include "billing/members.h"
#include "billing/product_choice.h"
#include "billing/sale_bill_data.h"
#include "core/dates.h"
#include "credit_sales/credit_bill.h"
#include "main_window/main_window_logic.h"
#include "data_check/data_file_check.h"

#include <gtest/gtest.h>

namespace tarvo::test {
namespace {

using namespace tarvo::billing;

constexpr int clerk = 2;  // a user with no session of his own here: his program has ended

class ModifiedBillMeetings : public DataFileTest {
protected:
    void SetUp() override
    {
        billing::test::add_group_products(db());
        billing::test::add_batch(db(), {.code = 61,
                                        .mcode = 7,
                                        .batch = "B12",
                                        .exp_dt = QDate(today.year() + 1, today.month(), 1),
                                        .units = 500});
        db().run_sql("insert into city (code, name) values (4, 'KOCHI')");
        db().run_sql(
            "insert into reg_cust (code, name, addr1, addr2, phone, city) values "
            "(501, 'D''SOUZA MEDICALS', 'MG ROAD', '-', '98470', 4)");
    }

    // ADD of `qty` units of Paracetamol 500 into the slot, as the screen writes it.
    long add(const SaleBillMember& m, BillSlots& bill, int slot, long qty)
    {
        const ProductChoice c = choose_product(db(), m, 7, today, false, today);
        if (c.batches.empty())
            return 0;
        SaleEntry e;
        e.slot = slot;
        e.batch = c.batches.front();
        e.mcode = 7;
        e.product = "Paracetamol 500>>" + c.packing;
        e.qty = qty;
        e.rate = e.batch->rate;
        e.packing = 10;
        e.bill_date = today;
        e.bill_no = bill.mark(slot).bill_no;
        const SalePlan plan = plan_sale_line(m, e);
        const LineWrite w = write_sale_line(db(), m, e, plan, clerk);
        if (!w.ok)
            return 0;
        bill.append(sale_bill_line(e, plan, w.code));
        return w.code;
    }

    // SAVE of the slot for D'Souza Medicals; a saved slot is emptied.
    SaveOutcome save(const SaleBillMember& m, BillSlots& bill, int slot)
    {
        const SlotMark mark = bill.mark(slot);
        SaveParty party;
        party.customer_chosen = true;
        party.cuscode = 501;
        party.customer_text = "D'SOUZA MEDICALS";
        party.adr1 = "D'Souza";
        SaveRequest r;
        r.slot = slot;
        r.line_codes = bill.codes(slot);
        r.user_id = clerk;
        r.modified = mark.bill_no != 0;
        r.bill_no = mark.bill_no;
        r.vno = mark.vno;
        r.stamp = stamp_values(party, r.modified ? parse_short_date(mark.date) : today);
        const SaveOutcome o = save_bill(db(), m, r);
        if (o.ok) {
            for (long code : bill.codes(slot)) bill.remove(code);
            empty_saved_slot(bill, slot, today);
        }
        return o;
    }

    // A bill of two lines saved from slot 1, then opened again into slot 2:
    // a line of `added` units put on it (added there, or moved in from a new
    // bill in slot 3) and both its own lines deleted.
    long saved_then_changed(const SaleBillMember& m, BillSlots& bill, long added, bool moved_in = false)
    {
        add(m, bill, 1, 4);
        add(m, bill, 1, 6);
        const SaveOutcome saved = save(m, bill, 1);
        EXPECT_TRUE(saved.ok);
        const ClaimOutcome c = claim_saved_bill(db(), m, saved.bill.bill_no, clerk, 2);
        EXPECT_EQ(c.kind, ClaimOutcome::claimed);
        take_claimed_bill(bill, 2, c.bill);
        const std::vector<long> own = bill.codes(2);
        const long line = add(m, bill, moved_in ? 3 : 2, added);
        EXPECT_NE(line, 0);
        if (moved_in) {
            EXPECT_EQ(move_sale_line(db(), m, bill, line, 3, clerk, "2", true).moved, 2);
            bill.move(line, 2);
        }
        for (long code : own) {
            EXPECT_TRUE(delete_sale_line(db(), m, bill, 2, code, clerk).done);
            bill.remove(code);
        }
        return saved.bill.bill_no;
    }

    long lines_of(const SaleBillMember& m, long bill_no)
    {
        return db()
            .scalar("select count(*) from bills where op = ? and " + number_column(m) + " = ?",
                    {m.op, qlonglong(bill_no)})
            .toLongLong();
    }

    // What the checker finds of the numbers and of the credit bills' day-book rows.
    QString number_problems()
    {
        std::vector<check::Problem> found;
        for (const check::Problem& p : check::check_data_file(db()))
            if (p.kind == check::kind::number_gap || p.kind == check::kind::number_on_two_documents ||
                p.detail.contains("without a credit bill"))
                found.push_back(p);
        return check::describe(found);
    }

    QDate today = QDate::currentDate();
};

// The clerk's program ends before SAVE: started again, it shows the bill in
// its slot under its number; or another workstation's "Release Locked Data"
// gives the bill back whole, as it now stands.
TEST_F(ModifiedBillMeetings, AnEndedModificationLeavesTheBillUnderItsNumber)
{
    struct Case {
        const char* what;
        bool moved_in, released;
    };
    for (const Case& c : {Case{"added, program started again", false, false},
                          Case{"added, released elsewhere", false, true},
                          Case{"moved in, program started again", true, false},
                          Case{"moved in, released elsewhere", true, true}}) {
        SCOPED_TRACE(c.what);
        const bool released = c.released;
        const SaleBillMember& m = cashbill_member();
        BillSlots bill;
        const long number = saved_then_changed(m, bill, 3, c.moved_in);
        EXPECT_EQ(lines_of(m, number), 1) << "the added line stands on the bill from the start";

        if (released) {
            Db other = file.open_another();
            ASSERT_TRUE(release_locked_data(other));
            EXPECT_EQ(number_problems(), "");
            EXPECT_TRUE(check::check_data_file(db()).empty()) << check::describe(check::check_data_file(db())).toStdString();
            EXPECT_EQ(db().scalar("select count(*) from bills where modify <> 0").toLongLong(), 0);
            continue;
        }
        BillSlots restarted;
        take_drafts(restarted, load_drafts(db(), m, clerk));
        ASSERT_EQ(restarted.count(2), 1);
        EXPECT_EQ(restarted.mark(2).bill_no, number) << "the slot is read back as the saved bill";
        const SaveOutcome o = save(m, restarted, 2);
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(o.bill.bill_no, number);
        EXPECT_TRUE(check::check_data_file(db()).empty()) << check::describe(check::check_data_file(db())).toStdString();
    }
}

// A credit bill brought below what was received against it: SAVE is
// refused and changes nothing, the bill keeps its number and its day-book
// rows their bill; the clerk puts units back and it saves.
TEST_F(ModifiedBillMeetings, ARefusedSaveOfACreditBillLeavesItUnderItsNumber)
{
    const SaleBillMember& m = credit_sales::credit_bill_member();
    BillSlots bill;
    const long number = saved_then_changed(m, bill, 1);
    const long vno = bill.mark(2).vno;
    // 40.00 received against the bill of 10 units at 10.00 less VAT.
    db().run_sql(
        "insert into outstandings (vno, sl_no, v_type, party_act, bill_no, cr_amt, ori_cr_amt, adj_no) "
        "values (?, 1, 'RV', 501, ?, 40, 40, ?)",
        {qlonglong(vno + 50), QString::number(number), qlonglong(vno)});
    const QString before = db().scalar("select string_agg(b::text, ';' order by code) from bills b").toString();

    const SaveOutcome refused = save(m, bill, 2);
    ASSERT_FALSE(refused.ok);
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(refused.refusal->prompt, "AMOUNT RECEIVED AGAINST THIS BILL EXCEEDS THE BILL AMOUNT.");
    EXPECT_EQ(db().scalar("select string_agg(b::text, ';' order by code) from bills b").toString(), before);
    EXPECT_EQ(lines_of(m, number), 1);
    EXPECT_EQ(number_problems(), "");

    ASSERT_NE(add(m, bill, 2, 6), 0);
    const SaveOutcome o = save(m, bill, 2);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(lines_of(m, number), 2);
    EXPECT_EQ(number_problems(), "");
}

}  // namespace
}  // namespace tarvo::test
