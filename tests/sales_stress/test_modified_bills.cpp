// Two workstations over a saved bill opened for modification, one step at a
// time. The clerk works on his own session: he adds a line to the bill and
// deletes the bill's own lines, or cuts a paid credit bill below what was
// received against it, whose SAVE is refused; then the modification ends
// without SAVE: cancelled, his program killed (and started again), or
// "Release Locked Data" run on another workstation once it has died.
// Through every one the bill, its units in stock, its day-book rows and its
// open row stay as saved, and the checker, run whole, passes once nobody
// holds the bill.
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
#include "data_check/data_file_check.h"
#include "main_window/main_window_logic.h"
#include "startup/startup_fixture.h"
#include "vouchers/members.h"
#include "vouchers/voucher_lines.h"

#include <QThread>
#include <gtest/gtest.h>
#include <optional>

namespace tarvo::test {
namespace {

using namespace tarvo::billing;

constexpr int clerk = 2;

enum class WayOut { cancel, killed_and_started_again, released_elsewhere };

const char* way_name(WayOut w)
{
    return w == WayOut::cancel                     ? "cancelled"
           : w == WayOut::killed_and_started_again ? "killed, started again"
                                                   : "released elsewhere";
}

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
        db().run_sql("insert into ledger_acts (code, name, type, city) values (501, 'D''SOUZA MEDICALS', 24, 4)");
        users.emplace(db(), file.name());
        users->add(clerk, "clerk", "clerk's pw");
        log_on();
    }

    // The clerk's program started: his own session.
    void log_on()
    {
        desk = Db::open(harness_access().as_user(file.name(), users->role(clerk), "clerk's pw"));
        desk.run_sql("set lock_timeout = 2000");
    }

    // ADD of `qty` units of Paracetamol 500 into the slot, as the screen writes it.
    long add(const SaleBillMember& m, BillSlots& bill, int slot, long qty)
    {
        const ProductChoice c = choose_product(desk, m, 7, today, false, today);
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
        const LineWrite w = write_sale_line(desk, m, e, plan, clerk);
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
        const SaveOutcome o = save_bill(desk, m, r);
        if (o.ok) {
            for (long code : bill.codes(slot)) bill.remove(code);
            empty_saved_slot(bill, slot, today);
        }
        return o;
    }

    // A bill of 4 and 6 units saved from slot 1 and opened again into slot 2.
    SaveOutcome saved_and_opened(const SaleBillMember& m, BillSlots& bill)
    {
        add(m, bill, 1, 4);
        add(m, bill, 1, 6);
        const SaveOutcome saved = save(m, bill, 1);
        EXPECT_TRUE(saved.ok);
        open(m, bill, saved.bill.bill_no);
        return saved;
    }

    void open(const SaleBillMember& m, BillSlots& bill, long number)
    {
        const ClaimOutcome c = claim_saved_bill(desk, m, number, clerk, 2);
        ASSERT_EQ(c.kind, ClaimOutcome::claimed);
        take_claimed_bill(bill, 2, c.bill);
    }

    // The whole amount of a saved credit bill received against it, as the
    // receipt screen writes it.
    void receive_whole(long vno, long number)
    {
        const QVariant open = db().scalar("select dr_amt from outstandings where vno = ? and adj_no = 0",
                                          {qlonglong(vno)});
        ASSERT_TRUE(open.isValid());
        vouchers::VoucherLine l;
        l.vdate = today;
        l.account = 501;
        l.cash = 1;
        l.account_credited = true;
        l.category = vouchers::Category::against_ref;
        l.bill_vno = vno;
        l.bill_text = QString::number(number);
        l.amount = Money::from_variant(open);
        ASSERT_EQ(vouchers::add_voucher_line(db(), vouchers::receipt_member(), 0, 1, l).result,
                  vouchers::AddResult::added);
    }

    // The bill's lines (every column but the marks of whoever holds them),
    // its batch's and product's units, its day-book rows, its open row and
    // the month's sales, as the data file holds them now.
    QString as_saved(const SaleBillMember& m, long number, long vno, bool with_stock = true)
    {
        const QString lines =
            db().scalar("select string_agg((to_jsonb(b) - 'modify' - 'instance')::text, ';' order by code) "
                        "from bills b where op = ? and " +
                            number_column(m) + " = ?",
                        {m.op, qlonglong(number)})
                .toString();
        const QString stock =
            db().scalar("select i.a_sqty || '/' || m.cur_stk from inventory i join medicines m on m.mcode = "
                        "i.mcode where i.code = 61")
                .toString();
        const QString books =
            db().scalar("select string_agg(recact || '>' || payact || ' ' || amount, ', ' order by code) "
                        "from daybok where vno = ?",
                        {qlonglong(vno)})
                .toString();
        const QString open = db().scalar("select string_agg(party_act || ' ' || dr_amt || '/' || ori_dr_amt, "
                                         "', ') from outstandings where vno = ? and adj_no = 0",
                                         {qlonglong(vno)})
                                 .toString();
        const QString sales =
            db().scalar("select string_agg(month_year || ' ' || s_qty, ', ') from avg_sale where mcode = 7")
                .toString();
        if (!with_stock)
            return QStringList{lines, books, open}.join(" | ");
        return QStringList{lines, stock, books, open, sales}.join(" | ");
    }

    long stock() { return db().scalar("select a_sqty from inventory where code = 61").toLongLong(); }

    void expect_checker_passes()
    {
        const std::vector<check::Problem> problems = check::check_data_file(db());
        EXPECT_TRUE(problems.empty()) << check::describe(problems).toStdString();
    }

    // The clerk's program dies: his session ends, and the test waits until
    // the server no longer counts it.
    void kill()
    {
        const qlonglong pid = desk.backend_pid();
        desk.close();
        for (int i = 0; i < 500 && db().scalar("select 1 from pg_stat_activity where pid = ?", {pid}).isValid(); ++i)
            QThread::msleep(10);
    }

    // The modification ends without SAVE the way named.
    void end_without_save(WayOut way, const SaleBillMember& m, BillSlots& bill, long number)
    {
        switch (way) {
            case WayOut::cancel:
                ASSERT_TRUE(cancel_modification(desk, m, number, clerk, 2));
                break;
            case WayOut::killed_and_started_again: {
                kill();
                log_on();
                // Started again, the clerk finds his modification in its
                // slot, and cancels it.
                BillSlots restarted;
                take_drafts(restarted, load_drafts(desk, m, clerk));
                EXPECT_EQ(restarted.mark(2).bill_no, number);
                EXPECT_EQ(restarted.count(2), bill.count(2));
                ASSERT_TRUE(cancel_modification(desk, m, number, clerk, 2));
                break;
            }
            case WayOut::released_elsewhere: {
                kill();
                Db other = file.open_another();
                ASSERT_TRUE(release_locked_data(other));
                break;
            }
        }
        for (long code : bill.codes(2)) bill.remove(code);
        empty_saved_slot(bill, 2, today);
    }

    QDate today = QDate::currentDate();
    std::optional<TestUsers> users;
    Db desk;
};

// A paid credit bill cut under modification: SAVE is refused and changes
// nothing; each way out leaves the bill, its stock, its day-book rows and
// its open row as saved.
TEST_F(ModifiedBillMeetings, APaidCreditBillCutAndRefusedStaysAsSaved)
{
    const SaleBillMember& m = credit_sales::credit_bill_member();
    for (WayOut way : {WayOut::cancel, WayOut::killed_and_started_again, WayOut::released_elsewhere}) {
        SCOPED_TRACE(way_name(way));
        BillSlots bill;
        add(m, bill, 1, 4);
        add(m, bill, 1, 6);
        const SaveOutcome first = save(m, bill, 1);
        ASSERT_TRUE(first.ok);
        const long number = first.bill.bill_no;
        receive_whole(first.bill.vno, number);
        const QString saved = as_saved(m, number, first.bill.vno);
        open(m, bill, number);

        const long six = bill.codes(2).back();
        ASSERT_TRUE(delete_sale_line(desk, m, bill, 2, six, clerk).done);
        bill.remove(six);
        EXPECT_EQ(as_saved(m, number, first.bill.vno), saved) << "a cut before SAVE";
        const SaveOutcome refused = save(m, bill, 2);
        ASSERT_FALSE(refused.ok);
        ASSERT_TRUE(refused.refusal);
        EXPECT_EQ(refused.refusal->prompt, "AMOUNT RECEIVED AGAINST THIS BILL EXCEEDS THE BILL AMOUNT.");
        EXPECT_EQ(as_saved(m, number, first.bill.vno), saved) << "after the refused SAVE";
        EXPECT_EQ(bill.count(2), 1) << "the modification stays on the screen";

        if (way != WayOut::cancel) {
            kill();
            EXPECT_EQ(as_saved(m, number, first.bill.vno), saved) << "killed";
            log_on();
        }
        end_without_save(way, m, bill, number);
        EXPECT_EQ(as_saved(m, number, first.bill.vno), saved);
        EXPECT_EQ(db().scalar("select count(*) from bills where modify <> 0 or saved_bill <> 0").toLongLong(), 0);
        expect_checker_passes();
    }
}

// A cash bill with a line added and both its own lines deleted, abandoned:
// the bill as saved whichever way the modification ends.
TEST_F(ModifiedBillMeetings, ACashBillCutAndAbandonedStaysAsSaved)
{
    const SaleBillMember& m = cashbill_member();
    for (WayOut way : {WayOut::cancel, WayOut::killed_and_started_again, WayOut::released_elsewhere}) {
        SCOPED_TRACE(way_name(way));
        BillSlots bill;
        const SaveOutcome first = saved_and_opened(m, bill);
        const long number = first.bill.bill_no;
        // The saved state as the data file held it before Modify: the marks aside.
        const QString saved = as_saved(m, number, first.bill.vno);
        const QString as_saved_before_lines = as_saved(m, number, first.bill.vno, false);
        const long stock_before = stock();
        const std::vector<long> own = bill.codes(2);
        ASSERT_NE(add(m, bill, 2, 3), 0);
        for (long code : own) {
            ASSERT_TRUE(delete_sale_line(desk, m, bill, 2, code, clerk).done);
            bill.remove(code);
        }
        EXPECT_EQ(as_saved(m, number, first.bill.vno, false), as_saved_before_lines)
            << "the bill's lines as saved";
        EXPECT_EQ(stock() , stock_before - 3) << "only the added line's units are out";
        end_without_save(way, m, bill, number);
        EXPECT_EQ(as_saved(m, number, first.bill.vno), saved);
        EXPECT_EQ(db().scalar("select count(*) from bills where modify <> 0 or saved_bill <> 0").toLongLong(), 0);
        expect_checker_passes();
    }
}

// The clerk's program ends before SAVE and starts again: the bill comes
// back into its slot as he left it, and saves under its number.
TEST_F(ModifiedBillMeetings, AModificationReadBackAfterAKillSavesUnderItsNumber)
{
    const SaleBillMember& m = cashbill_member();
    BillSlots bill;
    const long number = saved_and_opened(m, bill).bill.bill_no;
    const long line = add(m, bill, 3, 3);
    ASSERT_NE(line, 0);
    EXPECT_EQ(move_sale_line(desk, m, bill, line, 3, clerk, "2", true).moved, 2);
    ASSERT_TRUE(delete_sale_line(desk, m, bill, 2, bill.codes(2).front(), clerk).done);
    kill();
    log_on();
    BillSlots restarted;
    take_drafts(restarted, load_drafts(desk, m, clerk));
    ASSERT_EQ(restarted.count(2), 2);
    EXPECT_EQ(restarted.mark(2).bill_no, number) << "the slot is read back as the saved bill";
    const SaveOutcome o = save(m, restarted, 2);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.bill.bill_no, number);
    EXPECT_EQ(db().scalar("select string_agg(sqty::text, ',' order by code) from bills where cash_no = ?",
                          {qlonglong(number)})
                  .toString(),
              "6,3");
    expect_checker_passes();
}

// A credit bill brought below what was received against it: SAVE is
// refused and changes nothing, the bill keeps its number and its day-book
// rows their bill; the clerk puts units back and it saves.
TEST_F(ModifiedBillMeetings, ARefusedSaveOfACreditBillLeavesItUnderItsNumber)
{
    const SaleBillMember& m = credit_sales::credit_bill_member();
    BillSlots bill;
    add(m, bill, 1, 4);
    add(m, bill, 1, 6);
    const SaveOutcome first = save(m, bill, 1);
    ASSERT_TRUE(first.ok);
    const long number = first.bill.bill_no;
    receive_whole(first.bill.vno, number);
    open(m, bill, number);
    for (long code : bill.codes(2)) {
        if (bill.count(2) == 1)
            break;
        ASSERT_TRUE(delete_sale_line(desk, m, bill, 2, code, clerk).done);
        bill.remove(code);
    }
    const QString before = db().scalar("select string_agg(b::text, ';' order by code) from bills b").toString();

    const SaveOutcome refused = save(m, bill, 2);
    ASSERT_FALSE(refused.ok);
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(refused.refusal->prompt, "AMOUNT RECEIVED AGAINST THIS BILL EXCEEDS THE BILL AMOUNT.");
    EXPECT_EQ(db().scalar("select string_agg(b::text, ';' order by code) from bills b").toString(), before);

    ASSERT_NE(add(m, bill, 2, 4), 0);
    const SaveOutcome o = save(m, bill, 2);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.bill.bill_no, number);
    EXPECT_EQ(db().scalar("select count(*) from bills where credit_no = ?", {qlonglong(number)}).toLongLong(), 2);
    expect_checker_passes();
}

}  // namespace
}  // namespace tarvo::test
