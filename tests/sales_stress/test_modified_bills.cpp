// Two workstations over a saved bill opened for modification, one step at a
// time. The clerk works on his own session: he adds a line to the bill and
// deletes the bill's own lines, or cuts a paid credit bill below what was
// received against it, whose SAVE is refused; then the modification ends
// without SAVE: cancelled, his program killed (and started again), or
// "Release Locked Data" run on another workstation once it has died.
// Through every one the bill, its units in stock, its day-book rows and its
// open row stay as saved, and the checker, run whole, passes once nobody
// holds the bill. And the SAVE of a bill opened again meets another
// workstation's ADD of its product without a deadlock.
//
// Writes whose answer was lost on the way back (the COMMIT reached the
// server, which committed, and the clerk's connection was cut before the
// answer came) are done once and told as done; and a modification released
// from another computer while the clerk's connection was away is told as
// released when it opens again.
#include "billing/bill_modify.h"
#include "billing/bill_save.h"
#include "billing/billing_fixture.h"
#include "billing/line_commands.h"
#include "billing/line_entry.h"
#include "billing/line_revision.h"
#include "billing/members.h"
#include "billing/product_choice.h"
#include "billing/sale_bill_data.h"
#include "core/dates.h"
#include "credit_sales/credit_bill.h"
#include "core/user_sessions.h"
#include "credit_sales/daily_vouchers.h"
#include "data_check/data_file_check.h"
#include "support/marks_releases.h"
#include "orders/order_data.h"
#include "stock_reports/sold_items.h"
#include "stock_reports/transaction_graph.h"
#include "stock_in/members.h"
#include "stock_in/stock_in_data.h"
#include "stock_in/stock_in_save.h"
#include "startup/logon.h"
#include "startup/startup_fixture.h"
#include "support/commit_cut_proxy.h"
#include "support/sessions.h"
#include "vouchers/members.h"
#include "vouchers/voucher_lines.h"

#include <QTemporaryFile>
#include <unistd.h>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <ranges>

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
    void log_on() { log_on(clerk_logon()); }
    void log_on(const ConnParams& logon)
    {
        desk = Db::open(logon);
        desk.run_sql("set lock_timeout = 2000");
    }
    ConnParams clerk_logon()
    {
        return harness_access().as_user(file.name(), users->role(clerk), "clerk's pw");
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

    // SAVE of the slot for D'Souza Medicals, a new bill with the `returns`
    // as its credit note (the clerk answers Yes); a saved slot is emptied.
    SaveOutcome save(const SaleBillMember& m, BillSlots& bill, int slot, const std::vector<long>& returns = {})
    {
        return save(desk, m, bill, slot, returns);
    }
    SaveOutcome save(Db& on, const SaleBillMember& m, BillSlots& bill, int slot,
                     const std::vector<long>& returns = {})
    {
        SaveRequest r = billing::test::slot_save_request(bill, slot, clerk, 501, "D'SOUZA MEDICALS", today);
        r.return_codes = returns;
        const SaveOutcome o = save_bill(on, m, r);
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
        const int pid = desk.backend_pid();
        desk.close();
        EXPECT_TRUE(session_ended(db(), pid));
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
                EXPECT_EQ(load_returns(desk, clerk, restarted.mark(2).vno + 1, 2).size(), bill.returns().size())
                    << "the returns as he left them";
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
        bill.clear_returns();
        empty_saved_slot(bill, 2, today);
    }

    // A customer return of `units` of Calpol, typed on the bill as a
    // negative quantity: the clerk's pending return, as ADD writes it.
    long take_back(long units, const QString& batch)
    {
        ReturnEntry e;
        e.mcode = 8;
        e.product = "Calpol>>1";
        e.qty = units;
        e.batch = batch;
        e.exp_text = QDate(today.year() + 2, 1, 1).toString("MM/yy");
        e.mrp = Money::from_text("52.50");
        e.unit_rate = Money::from_text("50");
        e.rate = Money::from_text("50");
        e.tax_rate = Money::whole(5);
        e.incl = true;
        e.packing = 1;
        e.bill_date = today;
        EXPECT_EQ(check_return_line(e).stop, EntryField::none);
        const LineWrite w = write_return_line(desk, e, clerk);
        EXPECT_TRUE(w.ok);
        return w.code;
    }

    // A bill of 4 units with two returns (3 and 2 units of Calpol) on its
    // credit note, saved from slot 1, the day's vouchers created, and the
    // bill opened again into slot 2 with the drafts of its returns in the grid.
    SaveOutcome saved_with_returns_and_opened(const SaleBillMember& m, BillSlots& bill)
    {
        add(m, bill, 1, 4);
        const std::vector<long> returns = {take_back(3, "D'SOUZA-1"), take_back(2, "D'SOUZA-2")};
        const SaveOutcome saved = save(m, bill, 1, returns);
        EXPECT_TRUE(saved.ok);
        EXPECT_GT(saved.bill.cr_note_no, 0);
        create_vouchers();
        open(m, bill, saved.bill.bill_no);
        bill.mod_mode = -1;
        for (ReturnLine& r : load_returns(desk, clerk, bill.returns_key(2), 2)) bill.append_return(std::move(r));
        EXPECT_EQ(bill.returns().size(), 2u);
        return saved;
    }

    void create_vouchers()
    {
        const credit_sales::VoucherRun run = credit_sales::create_day_vouchers(db(), today, today, false);
        ASSERT_TRUE(run.ok) << run.message.toStdString();
    }

    // The returns stored under `key` (every column), the units in stock of
    // every product, the day book's customer-return rows and every open
    // row, as the data file holds them now.
    QString returns_as_saved(long key)
    {
        return db()
            .scalar("select (select string_agg(to_jsonb(i)::text, ';' order by code) from inventory i "
                    "where bills_code = ?) || ' | ' || (select string_agg(mcode || ':' || cur_stk, ' ' order by "
                    "mcode) from medicines) || ' | ' || (select string_agg(recact || '>' || payact || ' ' || "
                    "amount, ', ' order by code) from daybok where v_type = 'CN') || ' | ' || (select "
                    "string_agg(concat_ws(' ', vno, v_type, party_act, dr_amt, cr_amt, ori_dr_amt, ori_cr_amt, "
                    "adj_no), ', ' order by code) from outstandings)",
                    {qlonglong(key)})
            .toString();
    }

    long drafts_left()
    {
        return db().scalar("select count(*) from inventory where saved_entry <> 0").toLongLong() +
               db().scalar("select count(*) from bills where modify <> 0 or saved_bill <> 0").toLongLong();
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

// A saved document changes only at SAVE: a cash bill with a line added and
// both its own lines deleted, abandoned, is the bill as saved whichever way
// the modification ends.
TEST_F(ModifiedBillMeetings, ASavedCashBillChangesOnlyAtSave)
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

// A saved cash, counter or credit bill with two returns on its credit note,
// the day's vouchers created: under modification a return is deleted.
// Nothing of the credit note changes before SAVE (its return rows, the
// units in stock, the day book's return rows, the open rows), and each way
// out without SAVE leaves it so, with no draft left behind.
TEST_F(ModifiedBillMeetings, ASavedBillsCreditNoteChangesOnlyAtSave)
{
    for (const SaleBillMember* m : {&cashbill_member(), &counter_member(), &credit_sales::credit_bill_member()}) {
        for (WayOut way : {WayOut::cancel, WayOut::killed_and_started_again, WayOut::released_elsewhere}) {
            SCOPED_TRACE(m->form_name.toStdString() + ", " + way_name(way));
            BillSlots bill;
            const SaveOutcome first = saved_with_returns_and_opened(*m, bill);
            const long number = first.bill.bill_no;
            const long key = first.bill.vno + 1;
            // The credit note as saved; the open rows and vouchers of the
            // day as its vouchers left them.
            const QString saved = as_saved(*m, number, first.bill.vno, false) + " || " + returns_as_saved(key);

            const long gone = bill.returns().back().code;
            const LineChange del = delete_return_line(desk, bill, 2, gone, clerk);
            ASSERT_TRUE(del.done) << (del.box ? del.box->prompt.toStdString() : std::string());
            bill.remove_return(gone);
            EXPECT_EQ(as_saved(*m, number, first.bill.vno, false) + " || " + returns_as_saved(key), saved)
                << "a return deleted before SAVE";
            EXPECT_EQ(delete_return_line(desk, bill, 2, bill.returns().front().code, clerk).box->prompt,
                      "LAST ROW IN MODIFICATION NOT PERMITTED.");

            if (way != WayOut::cancel) {
                kill();
                EXPECT_EQ(as_saved(*m, number, first.bill.vno, false) + " || " + returns_as_saved(key), saved)
                    << "killed";
                log_on();
            }
            end_without_save(way, *m, bill, number);
            EXPECT_EQ(as_saved(*m, number, first.bill.vno, false) + " || " + returns_as_saved(key), saved);
            EXPECT_EQ(drafts_left(), 0);
            expect_checker_passes();
            if (way == WayOut::released_elsewhere)
                log_on();  // the clerk's next day
        }
    }
}

// The deleted return goes at SAVE, with its units, and the day's vouchers
// made again follow it. A return whose batch was sold from after it was
// deleted on the screen stops the SAVE, which then changes nothing.
TEST_F(ModifiedBillMeetings, AReturnDeletedFromASavedBillGoesAtSaveUnlessSoldMeanwhile)
{
    const SaleBillMember& m = cashbill_member();
    BillSlots bill;
    const SaveOutcome first = saved_with_returns_and_opened(m, bill);
    const long key = first.bill.vno + 1;
    const auto units_of = [&](const char* batch) {
        return db().scalar("select coalesce(sum(a_sqty), 0) from inventory where batch = ?", {batch}).toLongLong();
    };
    const long calpol = db().scalar("select cur_stk from medicines where mcode = 8").toLongLong();
    ASSERT_EQ(units_of("D'SOUZA-2"), 2);
    const long gone = bill.returns().back().code;
    ASSERT_TRUE(delete_return_line(desk, bill, 2, gone, clerk).done);
    bill.remove_return(gone);
    const SaveOutcome o = save(m, bill, 2);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.bill.cr_note_no, first.bill.cr_note_no);
    EXPECT_EQ(db().scalar("select string_agg(batch, ',') from inventory where bills_code = ?", {qlonglong(key)})
                  .toString(),
              "D'SOUZA-1");
    EXPECT_EQ(units_of("D'SOUZA-2"), 0);
    EXPECT_EQ(db().scalar("select cur_stk from medicines where mcode = 8").toLongLong(), calpol - 2);
    EXPECT_EQ(drafts_left(), 0);
    create_vouchers();
    expect_checker_passes();

    // Another bill, its second return deleted on the screen; meanwhile the
    // counter sells a unit of that return's batch.
    BillSlots again;
    const SaveOutcome second = saved_with_returns_and_opened(m, again);
    const auto second_as_saved = [&] {
        return as_saved(m, second.bill.bill_no, second.bill.vno, false) + " || " +
               db().scalar("select string_agg(to_jsonb(i)::text, ';' order by code) from inventory i "
                           "where bills_code = ?",
                           {qlonglong(second.bill.vno + 1)})
                   .toString();
    };
    const long sold = again.returns().back().code;
    ASSERT_TRUE(delete_return_line(desk, again, 2, sold, clerk).done);
    again.remove_return(sold);
    const ProductChoice c = choose_product(db(), m, 8, today, false, today);
    SaleEntry e;
    e.slot = 1;
    for (const BatchRow& b : c.batches)
        if (b.batch == "D'SOUZA-2" && b.a_sqty > 0)
            e.batch = b;
    ASSERT_TRUE(e.batch);
    e.mcode = 8;
    e.product = "Calpol>>1";
    e.qty = 1;
    e.rate = e.batch->rate;
    e.packing = 1;
    e.bill_date = today;
    ASSERT_TRUE(write_sale_line(db(), m, e, plan_sale_line(m, e), 1).ok);
    const QString saved = second_as_saved();
    ASSERT_TRUE(saved.contains("\"a_sqty\": 1, ")) << saved.toStdString();

    const SaveOutcome refused = save(m, again, 2);
    ASSERT_FALSE(refused.ok);
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(refused.refusal->prompt, "ITEM CAN NOT BE DELETED AS SOLD.");
    EXPECT_EQ(second_as_saved(), saved) << "nothing of the refused SAVE";
    EXPECT_EQ(load_returns(desk, clerk, second.bill.vno + 1, 2).size(), 1u) << "the modification stays on the screen";
    ASSERT_TRUE(cancel_modification(desk, m, second.bill.bill_no, clerk, 2));
    EXPECT_EQ(db().scalar("select count(*) from inventory where bills_code = ?", {qlonglong(second.bill.vno + 1)})
                  .toLongLong(),
              2);
    EXPECT_EQ(db().scalar("select count(*) from inventory where saved_entry <> 0").toLongLong(), 0);
}

// A customer credit note saved and opened again by the clerk: a quantity
// changed and a line added on its drafts, then his program dies. The note
// stands as saved in the data file meanwhile (its rows but the mark of who
// holds them, and the units in stock), its drafts are not returns pending
// on his sale bills, and "Release Locked Data" elsewhere drops the drafts
// and frees the note as saved.
TEST_F(ModifiedBillMeetings, ACreditNoteLeftUnderModificationStaysAsSaved)
{
    const stock_in::StockInMember& note = stock_in::cr_note_member();
    const auto note_line = [&](int units, const QString& batch) {
        stock_in::StockLine l;
        l.mcode = 8;
        l.batch = batch;
        l.exp_dt = QDate(today.year() + 2, today.month(), 1);
        l.p_sqty = units;
        l.packing = 1;
        l.p_rate = l.rate = Money::from_text("47.62");
        l.mrp = Money::from_text("47.62");
        l.mrp_in = Money::from_text("50");
        l.p_tax = l.tax_rate = Money::whole(5);
        l.line_date = today;
        return l;
    };
    stock_in::EntryHeader h;
    h.supcode = note.party_code;
    h.bill_no = "0";
    h.bill_date = h.input_date = today;
    stock_in::StockDocument d;
    d.header = h;
    d.cust_name = "D'SOUZA MEDICALS";
    for (const auto& [units, batch] : {std::pair{3, "N'1"}, std::pair{2, "N'2"}}) {
        const stock_in::WriteOutcome w = stock_in::add_stock_line(desk, note, h, note_line(units, batch), clerk, false);
        ASSERT_TRUE(w.ok) << w.prompt.toStdString();
        d.line_codes.push_back(w.code);
    }
    const stock_in::SaveOutcome saved_note = stock_in::save_stock_entry(desk, note, d, clerk);
    ASSERT_TRUE(saved_note.ok) << saved_note.prompt.toStdString();
    create_vouchers();
    const auto note_as_saved = [&](bool with_marks) {
        return db()
            .scalar(QString("select (select string_agg((to_jsonb(i)%1)::text, ';' order by code) from inventory i "
                            "where cr_note_no = ?) || ' | ' || (select cur_stk from medicines where mcode = 8) || "
                            "' | ' || (select string_agg(recact || '>' || "
                            "payact || ' ' || amount, ', ' order by code) from daybok where v_type = 'CN')")
                        .arg(with_marks ? "" : " - 'modify'"),
                    {qlonglong(saved_note.number)})
            .toString();
    };
    const QString saved = note_as_saved(true);

    const stock_in::OpenedEntry opened = stock_in::load_saved_entry(desk, note, saved_note.number, clerk);
    ASSERT_EQ(opened.result, stock_in::OpenResult::opened);
    ASSERT_EQ(opened.lines.size(), 2u);
    stock_in::EntryHeader again = h;
    again.vno = saved_note.vno;
    ASSERT_TRUE(
        stock_in::modify_stock_line(desk, note, again, note_line(5, "N'1"), opened.lines[0].code, clerk, false).ok);
    ASSERT_TRUE(stock_in::add_stock_line(desk, note, again, note_line(1, "N'3"), clerk, false).ok);
    EXPECT_EQ(note_as_saved(false), QString(saved).replace(", \"modify\": 0", ""))
        << "the note's drafts change nothing of it";
    EXPECT_TRUE(load_returns(desk, clerk, 0, 1).empty()) << "nor are they returns pending on his bills";
    BillSlots bill;
    add(cashbill_member(), bill, 1, 4);
    std::vector<long> drafts;
    for (const QVariantMap& r :
         db().rows("select code from inventory where saved_entry = ? order by code", {qlonglong(saved_note.vno)}))
        drafts.push_back(long(r.value("code").toLongLong()));
    ASSERT_EQ(drafts.size(), 3u);
    const SaveOutcome taken = save(cashbill_member(), bill, 1, drafts);
    EXPECT_FALSE(taken.ok) << "a new bill takes none of them as its credit note";
    EXPECT_TRUE(taken.not_held);

    kill();
    EXPECT_EQ(note_as_saved(false), QString(saved).replace(", \"modify\": 0", "")) << "killed";
    Db other = file.open_another();
    ASSERT_TRUE(release_locked_data(other));
    EXPECT_EQ(note_as_saved(true), saved);
    EXPECT_EQ(db().scalar("select count(*) from inventory where saved_entry <> 0").toLongLong(), 0);
    expect_checker_passes();
}

// The clerk's SAVE of a bill opened again is held up at its bill's kept
// sums (a third session holds the row) once it has locked the batch its
// saved lines give their units back to and the product, and another
// workstation's ADD of the same product from another batch comes behind
// it. The two meet at the product's rows (its units in stock): taken in
// opposite orders they would deadlock, and one of them would be tried
// again. Both go through at their first try.
TEST_F(ModifiedBillMeetings, ASaveHeldUpAndAnAddOfItsProductMeetWithoutADeadlock)
{
    const SaleBillMember& m = cashbill_member();
    billing::test::add_batch(db(), {.code = 62,
                                    .mcode = 7,
                                    .batch = "B14",
                                    .exp_dt = QDate(today.year() + 2, today.month(), 1),
                                    .units = 300});
    BillSlots bill;
    const SaveOutcome first = saved_and_opened(m, bill);
    ASSERT_TRUE(first.ok);
    ASSERT_EQ(
        db().scalar("select string_agg(distinct invt_ref::text, ',') from bills where cash_no = ? and op = ?",
                    {qlonglong(first.bill.bill_no), m.op})
            .toString(),
        "61");

    const ProductChoice c = choose_product(db(), m, 7, today, false, today);
    SaleEntry e;
    for (const BatchRow& b : c.batches)
        if (b.code == 62)
            e.batch = b;
    ASSERT_TRUE(e.batch.has_value());
    e.slot = 1;
    e.mcode = 7;
    e.product = "Paracetamol 500>>" + c.packing;
    e.qty = 5;
    e.rate = e.batch->rate;
    e.packing = 10;
    e.bill_date = today;
    const SalePlan plan = plan_sale_line(m, e);
    ASSERT_EQ(plan.stop, EntryField::none);

    // The clerk's program started on his own session; the other
    // workstation's on its own.
    const ConnParams logon = clerk_logon();
    desk.close();
    SaveOutcome saved;
    LineWrite added;
    EXPECT_TRUE(run_steps(
        db(),
        {on("holder", file.params()),
         on("clerk",
            [&] {
                Db own = Db::open(logon);
                own.run_sql("set lock_timeout = 2000");
                return own;
            }),
         on("counter", file.params())},
        {
            {"holder", "begin"},
            {"holder",
             QString("select 1 from bill_sums where cash_no = %1 for update").arg(first.bill.bill_no)},
            {"clerk", [&](Db& own) { saved = save(own, m, bill, 2); }, blocks("holder")},
            {"counter", [&](Db& own) { added = write_sale_line(own, m, e, plan, clerk + 1); },
             blocks("clerk")},
            {"holder", "rollback"},
        }));
    EXPECT_TRUE(saved.ok);
    EXPECT_EQ(saved.tries, 1);
    EXPECT_TRUE(added.ok) << added.reason.toStdString();
    EXPECT_EQ(added.failed_tries, 0) << added.reason.toStdString();
    EXPECT_EQ(db().scalar("select a_sqty from inventory where code = 61").toLongLong(), 490);
    EXPECT_EQ(db().scalar("select a_sqty from inventory where code = 62").toLongLong(), 295);
}


// The clerk's connection runs through a proxy that can lose a COMMIT's
// answer, and opens again as the log-on's does.
class LostReplies : public ModifiedBillMeetings {
protected:
    void SetUp() override
    {
        proxy.emplace(file.params().port);
        ModifiedBillMeetings::SetUp();
        ConnParams through = clerk_logon();
        through.port = proxy->port();
        log_on(through);
        desk.reconnect_when_lost(log_on_reconnection(QString(), clerk, users->role(clerk)));
    }
    void TearDown() override
    {
        desk.close();
        proxy.reset();
    }

    // The next COMMIT's answer is lost: at once, or with the clerk's old
    // session still standing on the server (it has not yet seen the loss),
    // which the reconnection must not take for a second log-on.
    void lose_next_answer(bool session_stays)
    {
        proxy->cut_next_commit(session_stays);
        cuts_expected = proxy->cuts() + 1;
    }
    void expect_answer_lost() { EXPECT_EQ(proxy->cuts(), cuts_expected) << "no answer was lost"; }

    long count(const QString& sql, const QVariantList& params = {})
    {
        return db().scalar(sql, params).toLongLong();
    }

    std::optional<CommitCutProxy> proxy;
    int cuts_expected = 0;
};

const char* stays_name(bool session_stays)
{
    return session_stays ? "the old session still standing" : "the old session gone";
}

TEST_F(LostReplies, AnAdvanceReceiptWhoseAnswerWasLostIsWrittenOnce)
{
    for (bool session_stays : {false, true}) {
        SCOPED_TRACE(stays_name(session_stays));
        vouchers::VoucherLine l;
        l.vdate = today;
        l.account = 501;
        l.cash = 1;
        l.account_credited = true;
        l.category = vouchers::Category::advance;
        l.bill_text = "ADVANCE";
        l.amount = Money::from_text(session_stays ? "1,50,000" : "150");
        const long before = count("select count(*) from outstandings where bill_no = 'ADVANCE'");
        lose_next_answer(session_stays);
        const vouchers::AddOutcome o = vouchers::add_voucher_line(desk, vouchers::receipt_member(), 0, 1, l);
        expect_answer_lost();
        ASSERT_EQ(o.result, vouchers::AddResult::added) << o.prompt.toStdString();
        EXPECT_EQ(count("select count(*) from outstandings where bill_no = 'ADVANCE'"), before + 1);
        EXPECT_EQ(count("select count(*) from outstandings where vno = ? and bill_no = 'ADVANCE'", {qlonglong(o.vno)}),
                  1)
            << "the voucher the screen was told";
    }
    expect_checker_passes();
}

TEST_F(LostReplies, ALineAddWhoseAnswerWasLostWritesOneLine)
{
    const SaleBillMember& m = cashbill_member();
    for (bool session_stays : {false, true}) {
        SCOPED_TRACE(stays_name(session_stays));
        BillSlots bill;
        const long stock_before = stock();
        const long lines_before = count("select count(*) from bills where modify = ?", {clerk});
        lose_next_answer(session_stays);
        const long code = add(m, bill, 1, 3);
        expect_answer_lost();
        ASSERT_NE(code, 0);
        EXPECT_EQ(count("select count(*) from bills where modify = ?", {clerk}), lines_before + 1);
        EXPECT_EQ(count("select sqty from bills where code = ? and modify = ?", {qlonglong(code), clerk}), 3);
        EXPECT_EQ(stock(), stock_before - 3);
        ASSERT_TRUE(save(m, bill, 1).ok);
    }
    expect_checker_passes();
}

TEST_F(LostReplies, ANewCashBillWhoseSaveAnswerWasLostIsToldItsNumber)
{
    const SaleBillMember& m = cashbill_member();
    for (bool session_stays : {false, true}) {
        SCOPED_TRACE(stays_name(session_stays));
        BillSlots bill;
        const long four = add(m, bill, 1, 4);
        const long six = add(m, bill, 1, 6);
        const long next = count("select cash_bill_no from sequences");
        lose_next_answer(session_stays);
        const SaveOutcome o = save(m, bill, 1);
        expect_answer_lost();
        ASSERT_TRUE(o.ok) << "not held: " << o.not_held;
        EXPECT_EQ(o.bill.bill_no, next);
        EXPECT_EQ(db().scalar("select string_agg(code || ':' || sqty, ' ' order by code) from bills where op = 2 "
                              "and cash_no = ? and modify = 0",
                              {qlonglong(next)})
                      .toString(),
                  QString("%1:4 %2:6").arg(four).arg(six));
        EXPECT_EQ(count("select cash_bill_no from sequences"), next + 1) << "one number taken";
    }
    EXPECT_EQ(drafts_left(), 0);
    expect_checker_passes();
}

// The SAVE's COMMIT was answered, and the statement after it that puts the
// SAVE on disk lost its answer: the bill is saved, and told saved with its
// number, not as a SAVE that may have been done.
TEST_F(LostReplies, ASaveWhoseFlushAnswerWasLostIsToldSaved)
{
    for (const SaleBillMember* m : {&cashbill_member(), &credit_sales::credit_bill_member()})
        for (bool session_stays : {false, true}) {
            SCOPED_TRACE(m->form_name.toStdString() + ", " + stays_name(session_stays));
            BillSlots bill;
            const long four = add(*m, bill, 1, 4);
            proxy->cut_next_answer_to("pg_logical_emit_message", session_stays);
            cuts_expected = proxy->cuts() + 1;
            const SaveOutcome o = save(*m, bill, 1);
            expect_answer_lost();
            ASSERT_TRUE(o.ok) << "not held: " << o.not_held;
            EXPECT_EQ(count(QString("select count(*) from bills where code = ? and modify = 0 and %1 = ?")
                                .arg(m->bill_no_column),
                            {qlonglong(four), qlonglong(o.bill.bill_no)}),
                      1);
        }
    EXPECT_EQ(drafts_left(), 0);
    expect_checker_passes();
}

TEST_F(LostReplies, AModifiedCreditBillWhoseSaveAnswerWasLostIsSavedAsModified)
{
    const SaleBillMember& m = credit_sales::credit_bill_member();
    for (bool session_stays : {false, true}) {
        SCOPED_TRACE(stays_name(session_stays));
        BillSlots bill;
        const SaveOutcome first = saved_and_opened(m, bill);
        const long number = first.bill.bill_no;
        const long added = add(m, bill, 2, 5);
        ASSERT_NE(added, 0);
        lose_next_answer(session_stays);
        const SaveOutcome o = save(m, bill, 2);
        expect_answer_lost();
        ASSERT_TRUE(o.ok) << "not held: " << o.not_held;
        EXPECT_EQ(o.bill.bill_no, number);
        EXPECT_EQ(db().scalar("select string_agg(sqty::text, ' ' order by sqty) from bills where op = 3 and "
                              "credit_no = ? and modify = 0",
                              {qlonglong(number)})
                      .toString(),
                  "4 5 6");
        EXPECT_EQ(count("select count(*) from outstandings where vno = ? and adj_no = 0", {qlonglong(o.bill.vno)}), 1);
    }
    EXPECT_EQ(drafts_left(), 0);
    expect_checker_passes();
}

// A failed COMMIT ends its transaction: nothing is rolled back after it (the
// server would only warn that no transaction is in progress).
TEST_F(LostReplies, AFailedCommitIsNotRolledBackAgain)
{
    desk.run_sql("create temp table parent (code integer primary key)");
    desk.run_sql("create temp table child (code integer references parent deferrable initially deferred)");
    QTemporaryFile said;
    ASSERT_TRUE(said.open());
    const int kept_stderr = ::dup(2);
    ::dup2(said.handle(), 2);
    const TxOutcome out = run_in_transaction(desk, retry_limit_once, [](Db& d) {
        d.run_sql("insert into child values (?)", {7});
    });
    ::fflush(stderr);
    ::dup2(kept_stderr, 2);
    ::close(kept_stderr);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.sqlstate, "23503");
    EXPECT_FALSE(desk.in_transaction());
    said.seek(0);
    EXPECT_FALSE(said.readAll().contains("no transaction in progress"));
    EXPECT_EQ(desk.scalar("select count(*) from child").toInt(), 0);
}

// The clerk's connection is away (a restart ended his session) while he
// modifies a saved bill, and "Release Locked Data" on another computer finds
// him gone and gives the bill back as saved: when his connection opens
// again he is told so, and nothing he then does is written on the bill.
TEST_F(LostReplies, ABillReleasedWhileTheConnectionWasAwayIsToldAsReleased)
{
    const SaleBillMember& m = cashbill_member();
    BillSlots bill;
    const SaveOutcome first = saved_and_opened(m, bill);
    const QString saved = as_saved(m, first.bill.bill_no, first.bill.vno, false);
    ASSERT_NE(add(m, bill, 2, 3), 0);
    const int pid = desk.session_pid();
    ASSERT_TRUE(db().scalar("select pg_terminate_backend(?)", {pid}).toBool());
    ASSERT_TRUE(session_ended(db(), pid));
    Db other = file.open_another();
    ASSERT_TRUE(release_locked_data(other));
    try {
        save(m, bill, 2);
        ADD_FAILURE() << "the SAVE went on as if nothing happened";
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlstate(), marks_released_state);
        EXPECT_EQ(e.message(), "YOUR BILL WAS RELEASED FROM ANOTHER COMPUTER.");
    }
    EXPECT_FALSE(desk.lost()) << "the connection stands again";
    EXPECT_EQ(as_saved(m, first.bill.bill_no, first.bill.vno, false), saved);
    // Told once: the next command meets the rows as the data file has them.
    EXPECT_TRUE(save(m, bill, 2).not_held);
    expect_checker_passes();
}

// The clerk's ADD to a saved bill under modification commits, its answer is
// lost, and while his connection is away "Release Locked Data" on another
// computer gives the bill back as saved. His connection opens again and
// learns that the ADD was done: the ADD stands as done, and his next command
// is told that the bill was released before it writes anything.
TEST_F(LostReplies, ABillReleasedWhileACommittedAnswerWasLostIsToldAtTheNextCommand)
{
    const SaleBillMember& m = cashbill_member();
    BillSlots bill;
    const SaveOutcome first = saved_and_opened(m, bill);
    const QString saved = as_saved(m, first.bill.bill_no, first.bill.vno, false);
    // The program's wait while the end of the COMMIT is asked after: the
    // clerk's lost session ends, and the release runs elsewhere meanwhile.
    bool released = false;
    const int pid = desk.session_pid();
    desk.wait_with([&](const std::function<void()>& work) {
        if (!released) {
            EXPECT_TRUE(session_ended(db(), pid));
            Db other = file.open_another();
            released = release_locked_data(other) &&
                       other.scalar("select 1 from released_marks where userid = ?", {clerk}).isValid();
        }
        work();
    });
    lose_next_answer(false);
    const long added = add(m, bill, 2, 3);
    expect_answer_lost();
    ASSERT_TRUE(released);
    EXPECT_NE(added, 0) << "the ADD was done";
    try {
        save(m, bill, 2);
        ADD_FAILURE() << "the SAVE went on as if nothing happened";
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlstate(), marks_released_state);
        EXPECT_EQ(e.message(), "YOUR BILL WAS RELEASED FROM ANOTHER COMPUTER.");
    }
    EXPECT_EQ(as_saved(m, first.bill.bill_no, first.bill.vno, false), saved);
    EXPECT_TRUE(save(m, bill, 2).not_held) << "told once";
    expect_checker_passes();
}

}  // namespace
}  // namespace tarvo::test

namespace tarvo::test {
namespace {

using namespace tarvo::billing;

// Every reading of sales of Paracetamol 500 (product 7) as the screens and
// reports make it: the sold item list, the order screen's sales of a
// period (whole months from the kept sums, days from the lines, this
// month's units), the 30-day transaction graph with today in it, the bill
// screen's history of the product, the history grid's row of every kind.
QString sales_readings(Db& db, const SaleBillMember& m, const QDate& today)
{
    QStringList out;
    const QString day = today.toString("dd/MM/yy");
    for (const stock_reports::SoldItemRow& r :
         stock_reports::list_sold_items(db, day, day, stock_reports::SoldCriterion::all,
                                        stock_reports::SoldGrouping::manufacturer)
             .rows)
        if (r.is_product())
            out << "sold items " + r.mname + " " + QString::number(r.sold);
    const QDate month(today.year(), today.month(), 1);
    for (const orders::SalesPeriod& p :
         {orders::SalesPeriod{orders::SalesPeriod::date_range, today, month, month.addMonths(1)},
          orders::SalesPeriod{orders::SalesPeriod::date_range, today, today, today.addDays(1)},
          orders::SalesPeriod{orders::SalesPeriod::this_month, today, {}, {}}})
        for (const auto& [mcode, units] : orders::period_sales(db, p, {7}))
            out << "period sales " + QString::number(mcode) + " " + QString::number(units);
    const stock_reports::TransactionGraph g = stock_reports::transaction_graph(db, today.addDays(1));
    out << "graph " + g.days.back().shown + " " + g.total_text();
    const ProductChoice c = choose_product(db, m, 7, today, true, today);
    out << "history " + QString::number(c.history ? c.history->sold_total : -1);
    out << "all kinds " + QString::number(daily_units_all_kinds(db, 7, today).back());
    return out.join("\n");
}

// A saved cash bill of 4 and 6 units, opened for modification: its line of
// 6 cut and a line of 3 added, and a new bill of 2 begun in another slot.
// Every reading of sales reads the bill as saved and the new bill as
// nothing, under the modification and after each way out without SAVE;
// after SAVE, the bill as saved anew.
TEST_F(ModifiedBillMeetings, EveryReadingOfSalesCountsSavedLinesOnly)
{
    const SaleBillMember& m = cashbill_member();
    for (WayOut way : {WayOut::cancel, WayOut::killed_and_started_again, WayOut::released_elsewhere}) {
        SCOPED_TRACE(way_name(way));
        const QString before = sales_readings(db(), m, today);
        BillSlots bill;
        const long number = saved_and_opened(m, bill).bill.bill_no;
        const QString saved = sales_readings(db(), m, today);
        EXPECT_NE(saved, before) << "the saved bill sold 10 units";
        const long six = bill.codes(2).back();
        ASSERT_TRUE(delete_sale_line(desk, m, bill, 2, six, clerk).done);
        bill.remove(six);
        ASSERT_NE(add(m, bill, 2, 3), 0);
        ASSERT_NE(add(m, bill, 3, 2), 0);
        EXPECT_EQ(sales_readings(db(), m, today), saved) << "a line cut, a line added, a new bill begun";
        ASSERT_TRUE(delete_sale_line(desk, m, bill, 3, bill.codes(3).front(), clerk).done);
        bill.remove(bill.codes(3).front());
        end_without_save(way, m, bill, number);
        EXPECT_EQ(sales_readings(db(), m, today), saved);
        if (way == WayOut::released_elsewhere)
            log_on();
    }
    BillSlots bill;
    const long number = saved_and_opened(m, bill).bill.bill_no;
    ASSERT_TRUE(delete_sale_line(desk, m, bill, 2, bill.codes(2).back(), clerk).done);
    bill.remove(bill.codes(2).back());
    const QString modified = sales_readings(db(), m, today);
    ASSERT_TRUE(save(m, bill, 2).ok);
    EXPECT_NE(sales_readings(db(), m, today), modified) << "the cut counts from SAVE";
    EXPECT_EQ(db().scalar("select sum(sqty) from bills where cash_no = ?", {qlonglong(number)}).toLongLong(), 4);
    expect_checker_passes();
}

// A saved line's draft revised below its saved units and above them, step
// by step: the batch keeps the saved line's units, and gives out only
// what the draft has above them, until SAVE; every way out without SAVE
// leaves the stock as saved, and SAVE takes the revised units.
TEST_F(ModifiedBillMeetings, ASavedLineRevisedDownAndUpKeepsItsStockUntilSave)
{
    const SaleBillMember& m = cashbill_member();
    enum class Out { cancel, killed, released, save };
    for (Out out : {Out::cancel, Out::killed, Out::released, Out::save}) {
        SCOPED_TRACE(int(out));
        BillSlots bill;
        const long number = saved_and_opened(m, bill).bill.bill_no;
        const long saved_stock = stock();
        const long six = bill.codes(2).back();
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(step_quantity(desk, m, bill, six, -1, clerk).done);
        EXPECT_EQ(stock(), saved_stock) << "revised down to 2: nothing back before SAVE";
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(step_quantity(desk, m, bill, six, +1, clerk).done);
        EXPECT_EQ(stock(), saved_stock) << "up again to 5";
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(step_quantity(desk, m, bill, six, +1, clerk).done);
        EXPECT_EQ(stock(), saved_stock - 2) << "up to 8: the 2 above the saved 6 taken";
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(step_quantity(desk, m, bill, six, -1, clerk).done);
        EXPECT_EQ(stock(), saved_stock) << "down to 3";
        switch (out) {
            case Out::cancel:
                end_without_save(WayOut::cancel, m, bill, number);
                break;
            case Out::killed:
                end_without_save(WayOut::killed_and_started_again, m, bill, number);
                break;
            case Out::released:
                end_without_save(WayOut::released_elsewhere, m, bill, number);
                log_on();
                break;
            case Out::save:
                ASSERT_TRUE(save(m, bill, 2).ok);
                break;
        }
        EXPECT_EQ(stock(), out == Out::save ? saved_stock + 3 : saved_stock);
        EXPECT_EQ(db().scalar("select count(*) from bills where modify <> 0 or saved_bill <> 0").toLongLong(), 0);
        expect_checker_passes();
    }
}

// The checker runs while the shop works: a saved bill held by a clerk
// whose drafts of it stand beside it, or whose session is live, is a
// modification in progress and no fault; held with neither, it is.
TEST_F(ModifiedBillMeetings, TheCheckerTellsAModificationInProgressFromAHeldBill)
{
    const SaleBillMember& m = cashbill_member();
    const auto held_faults = [this] {
        QStringList out;
        for (const check::Problem& p : check::check_data_file(db())) out << p.kind + ": " + p.detail;
        return out.join("\n");
    };
    BillSlots bill;
    long number = saved_and_opened(m, bill).bill.bill_no;
    EXPECT_EQ(held_faults(), "") << "drafts beside it, his session live";
    kill();
    EXPECT_EQ(held_faults(), "") << "his program killed: his drafts wait for his next log-on";
    log_on();
    end_without_save(WayOut::cancel, m, bill, number);

    // Its drafts gone from under it (no line command leaves a saved bill
    // without lines).
    number = saved_and_opened(m, bill).bill.bill_no;
    ASSERT_EQ(db().run_sql("delete from bills where modify = ? and saved_bill = ? and cash_no = 0",
                           {clerk, qlonglong(number)}),
              2);
    EXPECT_EQ(held_faults(), "") << "no draft, his session live";
    kill();
    QStringList held;
    for (const QVariant& code :
         db().rows("select code from bills where cash_no = ? order by code", {qlonglong(number)}) |
             std::views::transform([](const QVariantMap& r) { return r.value("code"); }))
        held << check::kind::saved_line_held + ": bill line " + code.toString() + " held by " +
                    QString::number(clerk);
    QStringList found = held_faults().split("\n");
    found.sort();
    EXPECT_EQ(found, held)        << "no draft, no session";
}

}  // namespace
}  // namespace tarvo::test
