// SAVE of a sale bill against the data file: the numbers and the credit
// note, the stamps reaching exactly the slot's lines and the listed
// returns, a saved bill under modification, the party values, the checks
// before the transaction, what a new bill writes before it takes its
// number, and two workstations saving at once.
#include "billing/bill_save.h"
#include "billing/figures.h"
#include "billing_fixture.h"
#include "modify_fixture.h"
#include "core/msgbox.h"
#include "core/saved_lines.h"
#include "support/sessions.h"

#include <gtest/gtest.h>

namespace tarvo::billing {
namespace {

using namespace tarvo::billing::test;
using tarvo::test::blocks;
using tarvo::test::fails;
using tarvo::test::on;
using tarvo::test::racing;
using tarvo::test::run_steps;

const QDate bill_day(2025, 6, 15);

class BillSave : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        add_group_products(db());
        db().run_sql(
            "update sequences set cash_bill_no = 120, counter_bill_no = 40, vno = 5000, cr_note_no = 7");
    }

    static SaveRequest request(int slot, std::vector<long> lines, std::vector<long> returns = {})
    {
        SaveRequest r;
        r.slot = slot;
        r.line_codes = std::move(lines);
        r.return_codes = std::move(returns);
        r.user_id = 5;
        SaveParty p;
        p.adr1 = "ravi";
        r.stamp = stamp_values(p, bill_day);
        return r;
    }

    long number(const QString& sql, const QVariantList& params = {})
    {
        return as_long(db().scalar(sql, params));
    }
    QString sequences()
    {
        const QVariantMap s = db().rows("select * from sequences").front();
        return QString("%1/%2/%3/%4")
            .arg(s["cash_bill_no"].toString(), s["counter_bill_no"].toString(), s["vno"].toString(),
                 s["cr_note_no"].toString());
    }
    QVariantMap return_row(long code)
    {
        return db().rows("select * from inventory where code = ?", {qlonglong(code)}).front();
    }
};

// Slot 3 holds two lines, slot 1 a third; the user holds one return.
TEST_F(BillSave, ANewBillAndItsCreditNote)
{
    struct Case {
        const char* what;
        int op;
        bool with_returns;
        long bill_no, cr_note_no;
        const char* sequences;
        int return_unsaved, return_modify;
        long return_vno;
    };
    const Case cases[] = {
        {"cash bill, Yes", 2, true, 120, 7, "121/40/5002/8", 0, 0, 5001},
        {"cash bill, No", 2, false, 120, 0, "121/40/5001/7", 2, 5, 0},
        {"counter bill, Yes", 1, true, 40, 7, "120/41/5002/8", 2, 0, 5001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().run_sql("delete from bills");
        db().run_sql("delete from inventory");
        db().run_sql(
            "update sequences set cash_bill_no = 120, counter_bill_no = 40, vno = 5000, cr_note_no = 7");
        const long a = write_draft(db(), {.op = c.op, .slot = 3, .mcode = 7, .qty = 2});
        const long b = write_draft(db(), {.op = c.op, .slot = 3, .mcode = 8});
        const long other = write_draft(db(), {.op = c.op, .slot = 1, .mcode = 7});
        write_return(db(), 41, 5, 7, 2, "10", "5");
        const SaleBillMember& m = member_for_op(c.op);

        const SaveOutcome o = save_bill(
            db(), m, request(3, {a, b}, c.with_returns ? std::vector<long>{41} : std::vector<long>{}));
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(o.bill.bill_no, c.bill_no);
        EXPECT_EQ(o.bill.vno, 5000);
        EXPECT_EQ(o.bill.cr_note_no, c.cr_note_no);
        const QString select =
            QString(
                "select count(*) from bills where code in (?, ?) and %1 = ? and vno = 5000 "
                "and modify = 0 and cust_name = 'RAVI' and inv_date = ?")
                .arg(m.bill_no_column);
        EXPECT_EQ(number(select, {qlonglong(a), qlonglong(b), qlonglong(c.bill_no), bill_day}), 2);
        EXPECT_EQ(number("select modify from bills where code = ?", {qlonglong(other)}), 5) << "slot 1 stays";
        EXPECT_EQ(sequences(), c.sequences);
        const QVariantMap r = return_row(41);
        EXPECT_EQ(r["unsaved"].toInt(), c.return_unsaved);
        EXPECT_EQ(r["modify"].toInt(), c.return_modify);
        EXPECT_EQ(r["cr_note_no"].toLongLong(), c.cr_note_no);
        EXPECT_EQ(r["vno"].toLongLong(), c.return_vno);
        EXPECT_EQ(r["bills_code"].toLongLong(), c.return_vno);
    }
}

// The return stamp takes the rows the return grid listed, not whatever the
// user holds: a purchase draft and a credit-note line typed elsewhere after
// the bill form opened stay as they were.
TEST_F(BillSave, OnlyTheListedReturnsGoOnTheCreditNote)
{
    const long a = write_draft(db(), {.slot = 1, .mcode = 7});
    write_return(db(), 41, 5, 7, 2, "10", "5");
    write_return(db(), 42, 5, 8, 1, "10", "5");  // the credit-note screen's line
    db().run_sql(
        "insert into inventory (code, op, unsaved, modify, userid, mcode, batch, p_sqty, packing) "
        "values (43, 3, 3, 5, 5, 7, 'P9', 1, 10)");

    ASSERT_TRUE(save_bill(db(), cashbill_member(), request(1, {a}, {41})).ok);
    EXPECT_EQ(number("select cr_note_no from inventory where code = 41"), 7);
    for (long code : {42, 43}) {
        const QVariantMap r = return_row(code);
        EXPECT_EQ(r["modify"].toInt(), 5) << code;
        EXPECT_EQ(r["cr_note_no"].toInt(), 0) << code;
        EXPECT_EQ(r["unsaved"].toInt(), code == 42 ? 2 : 3) << code;
    }
}

// After "Release Locked Data" the slot's rows are no longer the user's; a
// return deleted meanwhile cannot be numbered. Either way nothing is written.
TEST_F(BillSave, StampsThatMissARowWriteNothing)
{
    const long a = write_draft(db(), {.slot = 1, .mcode = 7});
    const long b = write_draft(db(), {.slot = 1, .mcode = 8});
    write_return(db(), 41, 5, 7, 2, "10", "5");

    db().run_sql("update bills set modify = 0 where code = ?", {qlonglong(b)});
    EXPECT_FALSE(save_bill(db(), cashbill_member(), request(1, {a, b}, {41})).ok);
    db().run_sql("update bills set modify = 5 where code = ?", {qlonglong(b)});
    EXPECT_FALSE(save_bill(db(), cashbill_member(), request(1, {a, b}, {41, 99})).ok);

    EXPECT_EQ(sequences(), "120/40/5000/7");
    EXPECT_EQ(number("select count(*) from bills where cash_no = 0 and modify = 5"), 2);
    EXPECT_EQ(return_row(41)["unsaved"].toInt(), 2);
    EXPECT_EQ(save_failed_box().prompt, "DATA CAN NOT BE UPDATED. TRY AGAIN.");
}

// A SAVE that fails after its stamp (the counters' row is gone) writes
// nothing: the lines stay the slot's drafts, no kept figure moved, no
// provisional number left anywhere.
TEST_F(BillSave, ASaveWithoutTheCountersRowLeavesTheDrafts)
{
    const long a = write_draft(db(), {.slot = 1, .mcode = 7, .qty = 2});
    const long b = write_draft(db(), {.slot = 1, .mcode = 8});
    const QString kept = "select (select count(*) from bill_sums) || '/' || "
                         "(select count(*) from product_month_sums) || '/' || "
                         "(select count(*) from bill_patients) || '/' || "
                         "(select coalesce(sum(s_qty), 0) from avg_sale)";
    const QString before = db().scalar(kept).toString();
    db().run_sql("delete from sequences");
    SaveRequest r = request(1, {a, b});
    SaveParty p;
    p.adr1 = "O'NEIL'S";
    r.stamp = stamp_values(p, bill_day);
    EXPECT_FALSE(save_bill(db(), cashbill_member(), r).ok);

    EXPECT_EQ(number("select count(*) from bills where cash_no = 0 and vno = 0 and modify = 5 and instance = 1"), 2);
    EXPECT_EQ(number("select count(*) from bills where cash_no >= 2000000000"), 0);
    EXPECT_EQ(db().scalar(kept).toString(), before);
}

// A member's posting step runs inside the transaction: its failure undoes the bill.
TEST_F(BillSave, APostingStepThatFailsUndoesTheSave)
{
    const long a = write_draft(db(), {.slot = 1, .mcode = 7});
    SaleBillMember m = cashbill_member();
    static long posted_bill = 0;
    m.posting.step = [](Db& t, const SaleBillMember&, const SavedBill& bill) {
        posted_bill = bill.bill_no;
        t.run_sql("insert into no_such_table values (1)");
    };
    EXPECT_FALSE(save_bill(db(), m, request(1, {a})).ok);
    EXPECT_EQ(posted_bill, 120);
    EXPECT_EQ(sequences(), "120/40/5000/7");
    EXPECT_EQ(number("select modify from bills where code = ?", {qlonglong(a)}), 5);
}

// Bill 415 (voucher 900) opened for modification keeps its numbers; a
// return the user held from before stays pending.
TEST_F(BillSave, ABillUnderModificationKeepsItsNumbers)
{
    write_saved_line(db(), {.slot = 2, .mcode = 7, .bill_no = 415, .vno = 900});
    const std::vector<long> drafts = open_for_modification(db(), cashbill_member(), 415, 5, 2);
    write_return(db(), 41, 5, 7, 2, "10", "5");
    SaveRequest r = request(2, drafts);
    r.modified = true;
    r.bill_no = 415;
    r.vno = 900;
    const SaveOutcome o = save_bill(db(), cashbill_member(), r);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.bill.bill_no, 415);
    EXPECT_EQ(number("select count(*) from bills where cash_no = 415 and vno = 900 and modify = 0"), 1);
    EXPECT_EQ(sequences(), "120/40/5000/7");
    EXPECT_EQ(return_row(41)["modify"].toInt(), 5);
    EXPECT_EQ(return_row(41)["cr_note_no"].toInt(), 0);
}

TEST_F(BillSave, ThePartyAsTheStampWritesIt)
{
    struct Case {
        const char* what;
        SaveParty party;
        const char *cuscode, *cust_name, *cust_adr1, *doc_name, *cr_note_name;
    };
    SaveParty blank;
    SaveParty typed;
    typed.adr1 = " ravi kumar ";
    typed.doc_adr = "dr. jose";
    SaveParty chosen;
    chosen.customer_chosen = true;
    chosen.cuscode = 501;
    chosen.customer_text = "ABRAHAM JOSE ";
    chosen.adr1 = "MG ROAD";
    chosen.doctor_chosen = true;
    chosen.doc_code = 3;
    const Case cases[] = {
        {"a blank patient", blank, "0", "-", "-", "-", "-"},
        {"a typed patient", typed, "0", "RAVI KUMAR", "ravi kumar", "DR. JOSE", "ravi kumar"},
        {"a chosen customer", chosen, "501", "-", "MG ROAD", "-", "ABRAHAM JOSE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BillStamp s = stamp_values(c.party, bill_day);
        EXPECT_EQ(s.cuscode, c.cuscode);
        EXPECT_EQ(s.cust_name, c.cust_name);
        EXPECT_EQ(s.cust_adr1, c.cust_adr1);
        EXPECT_EQ(s.doc_name, c.doc_name);
        EXPECT_EQ(s.cr_note_name, c.cr_note_name);
        EXPECT_EQ(s.cust_adr2, "-");
    }

    // Typed text reaches the data file as typed, apostrophe and all.
    const long a = write_draft(db(), {.slot = 1, .mcode = 7});
    SaveRequest r = request(1, {a});
    SaveParty p;
    p.adr1 = "d'souza";
    r.stamp = stamp_values(p, bill_day);
    ASSERT_TRUE(save_bill(db(), cashbill_member(), r).ok);
    EXPECT_EQ(db().scalar("select cust_name from bills where code = ?", {qlonglong(a)}).toString(),
              "D'SOUZA");
}

TEST_F(BillSave, TheChecksBeforeTheTransaction)
{
    state.fin_yr_start = QDate(2025, 4, 1);
    state.fin_yr_end = QDate(2026, 3, 31);
    state.def_bill_date = QDate(2025, 7, 1);
    SaveParty nobody;
    SaveParty patient;
    patient.adr1 = "RAVI";
    SaveParty patient_and_doctor = patient;
    patient_and_doctor.doc_adr = "DR. JOSE";
    struct Case {
        const char* what;
        int op, kle_gkk, p_name;
        QDate date;
        SaveParty party;
        const char* prompt;  // none: passes
        EntryField focus;
    };
    const Case cases[] = {
        {"before the year", 2, 0, 0, QDate(2025, 3, 31), nobody, "INVALID DATE", EntryField::tex},
        {"after the year", 1, 0, 0, QDate(2026, 4, 1), nobody, "INVALID DATE", EntryField::tex},
        {"before the latest bill", 2, 1, 0, QDate(2025, 6, 30), nobody,
         "INVALID DATE. Date should be on or after 01/07/25", EntryField::tex},
        {"the counter bill has no earliest date", 1, 1, 1, QDate(2025, 6, 30), nobody, nullptr,
         EntryField::none},
        {"no patient", 2, 0, 1, QDate(2025, 7, 1), nobody, "INVALID DATA", EntryField::txt_adr1},
        {"no doctor", 2, 0, 1, QDate(2025, 7, 1), patient, "INVALID DATA", EntryField::combo_doc},
        {"both", 2, 1, 1, QDate(2025, 7, 1), patient_and_doctor, nullptr, EntryField::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state.opt_kle_gkk = c.kle_gkk;
        state.opt_p_name = c.p_name;
        const std::optional<SaveRefusal> r =
            check_save_party(member_for_op(c.op), bill_limits(state), c.date, c.party);
        if (!c.prompt) {
            EXPECT_FALSE(r.has_value());
            continue;
        }
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->box.prompt, c.prompt);
        EXPECT_EQ(r->focus, c.focus);
    }
    EXPECT_EQ(nothing_to_save(cashbill_member()).focus, EntryField::product);
    EXPECT_EQ(nothing_to_save(counter_member()).focus, EntryField::none);
}

// A new bill's SAVE stamps its lines, and with them writes their kept
// figures (their products' units and sums of the month), before it takes
// the counters' row: a SAVE that waits for the row (another workstation
// holds it) holds those rows already, and once let go ends under the next
// number, its bill's sums under that number.
TEST_F(BillSave, ANewBillWritesItsKeptFiguresBeforeItTakesTheNumber)
{
    // An earlier bill of the product: its month's rows stand.
    const long earlier = write_draft(db(), {.slot = 1, .mcode = 7});
    ASSERT_TRUE(save_bill(db(), cashbill_member(), request(1, {earlier})).ok);
    const long a = write_draft(db(), {.slot = 1, .mcode = 7, .qty = 2});
    const long b = write_draft(db(), {.slot = 1, .mcode = 8});

    const ConnParams p = file.params();
    SaveOutcome saved;
    EXPECT_TRUE(run_steps(
        db(), {on("holder", p), on("clerk", p), on("looker", p)},
        {
            {"holder", "begin"},
            {"holder", "select 1 from sequences for update"},
            {"clerk",
             [&](Db& own) {
                 saved = save_bill(own, cashbill_member(), request(1, {a, b}));
             },
             blocks("holder")},
            // While it waits, the product's kept rows are the clerk's.
            {"looker", "select 1 from avg_sale where mcode = 7 for update nowait", fails("55P03")},
            {"looker", "select 1 from product_month_sums where mcode = 7 for update nowait", fails("55P03")},
            {"holder", "rollback"},
        }));
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(saved.bill.bill_no, 121);
    EXPECT_EQ(number("select count(*) from bills where cash_no = 121 and vno = 5001 and modify = 0"), 2);
    EXPECT_EQ(number("select lines from bill_sums where cash_no = 121"), 2);
    EXPECT_EQ(number("select count(*) from bill_sums where cash_no > 121"), 0);
    EXPECT_EQ(sequences(), "122/40/5002/7");
}

// Two new bills whose lowest line keys are 100,000,000 apart (the row keys
// raised through the counters' row) carry one provisional number between
// their stamps and their numbers. Saved at once, the first waiting for the
// counters' row while the second stamps: each ends under its own number
// with its own sums and patient, and no provisional number is left.
TEST_F(BillSave, TwoNewBillsOfOneProvisionalNumberSaveAtOnce)
{
    const long a = write_draft(db(), {.slot = 1, .mcode = 7, .qty = 3});
    db().run_sql("update sequences set bills_code = ?", {qlonglong(a + 100000000 - 1)});
    const long b = write_draft(db(), {.user = 6, .slot = 2, .mcode = 8, .qty = 100000});
    ASSERT_EQ(b, a + 100000000);

    SaveOutcome first, second;
    SaveRequest ra = request(1, {a});
    SaveRequest rb = request(2, {b});
    rb.user_id = 6;
    SaveParty party;
    party.adr1 = "O'NEIL'S";
    rb.stamp = stamp_values(party, bill_day);
    const ConnParams p = file.params();
    EXPECT_TRUE(run_steps(
        db(), {on("holder", p), on("first", p), on("second", p)},
        {
            {"holder", "begin"},
            {"holder", "select 1 from sequences for update"},
            {"first", [&](Db& own) { first = save_bill(own, cashbill_member(), ra); }, blocks("holder")},
            // The second waits for the first's stamp, or for the counters' row.
            {"second", [&](Db& own) { second = save_bill(own, cashbill_member(), rb); }, blocks()},
            {"holder", "rollback"},
        }));
    ASSERT_TRUE(first.ok);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(first.bill.bill_no, 120);
    EXPECT_EQ(second.bill.bill_no, 121);
    EXPECT_EQ(number("select cash_no from bills where code = ?", {qlonglong(a)}), 120);
    EXPECT_EQ(number("select cash_no from bills where code = ?", {qlonglong(b)}), 121);
    EXPECT_EQ(number("select sqty from bill_sums where cash_no = 120"), 3);
    EXPECT_EQ(number("select sqty from bill_sums where cash_no = 121"), 100000);
    EXPECT_EQ(number("select count(*) from bill_sums"), 2);
    EXPECT_EQ(number("select count(*) from bills where cash_no >= 2000000000 or vno >= 2000000000"), 0);
    EXPECT_EQ(number("select count(*) from bill_patients where cust_name = 'O''NEIL''S'"), 1);
    EXPECT_EQ(number("select sum(s_qty) from avg_sale"), 100003);
    EXPECT_EQ(sequences(), "122/40/5002/7");
}

// Two workstations save 100 bills each, every pair of SAVEs at the same
// time: each pair begins while another session holds the counters' row,
// both SAVEs are seen waiting for it, and they are let go together, each
// through at its first try. Each workstation sells products of its own to
// a patient set of its own, so that neither waits for the other before the
// numbers (the first SAVE of a new set makes its row, which a second of
// the same set waits for). Every number from 120 on is issued once, each
// bill's lines under one number and one voucher number, no voucher number
// on two bills.
TEST_F(BillSave, TwoWorkstationsNeverShareOrSkipANumber)
{
    add_product(db(), {.mcode = 9, .name = "Dolo 650", .man = 1, .rack = 4, .group = 3});
    add_product(db(), {.mcode = 10, .name = "O'Brien's Syrup", .packing = 1, .man = 1, .rack = 4, .group = 3});
    // The second workstation's customer gives a patient set of his own.
    SaveParty walk_in;
    walk_in.adr1 = "D'SOUZA";
    const ConnParams p = file.params();
    std::vector<QString> failures(2);
    const auto desk = [](int i) { return QString(i == 0 ? "first" : "second"); };
    std::vector<tarvo::test::Step> steps;
    std::vector<long> drafts[2];
    for (int round = 0; round < 100; ++round) {
        for (int i = 0; i < 2; ++i)
            steps.push_back({desk(i), [&, i](Db& own) {
                                 const int user = 5 + i;
                                 drafts[i] = {write_draft(own, {.user = user, .slot = 1, .mcode = 7 + 2 * i}),
                                              write_draft(own, {.user = user, .slot = 1, .mcode = 8 + 2 * i})};
                             }});
        steps.push_back({"holder", "begin"});
        steps.push_back({"holder", "select 1 from sequences for update"});
        for (int i = 0; i < 2; ++i)
            steps.push_back({desk(i),
                             [&, i](Db& own) {
                                 SaveRequest r = request(1, drafts[i]);
                                 r.user_id = 5 + i;
                                 if (i == 1)
                                     r.stamp = stamp_values(walk_in, bill_day);
                                 const SaveOutcome o = save_bill(own, cashbill_member(), r);
                                 if (!o.ok)
                                     failures[size_t(i)] = "a SAVE failed";
                                 else if (o.tries != 1)
                                     failures[size_t(i)] = "a SAVE was tried again";
                             },
                             blocks("holder")});
        steps.push_back({desk(0), tarvo::test::StillBlocked{"holder"}});
        steps.push_back({"holder", "commit"});
    }
    EXPECT_TRUE(run_steps(db(), {on("holder", p), racing(desk(0), p), racing(desk(1), p)}, steps));
    EXPECT_TRUE(failures[0].isEmpty()) << failures[0].toStdString();
    EXPECT_TRUE(failures[1].isEmpty()) << failures[1].toStdString();

    EXPECT_EQ(number("select count(distinct cash_no) from bills"), 200);
    EXPECT_EQ(number("select min(cash_no) from bills"), 120);
    EXPECT_EQ(number("select max(cash_no) from bills"), 319);
    EXPECT_EQ(number("select count(*) from (select cash_no from bills group by cash_no "
                     "having count(*) <> 2 or count(distinct vno) <> 1 or count(distinct userid) <> 1) x"),
              0);
    EXPECT_EQ(number("select count(distinct vno) from bills"), 200);
    EXPECT_EQ(number("select count(*) from bills where modify <> 0"), 0);
    EXPECT_EQ(sequences(), "320/40/5200/7");
}

// A new bill's SAVE held up at its numbers (a third session holds the
// counters' row) has written its products' months of sales. Meanwhile
// another workstation adds lines of the same products from the same
// batches without waiting for it, and its SAVE of them writes its own
// rows of those months and comes to the numbers behind the third session,
// not behind the first SAVE. Both bills count in full.
TEST_F(BillSave, ASaveHeldAtItsNumbersKeepsNoOtherWorkstationWaitingAtItsProducts)
{
    const ConnParams p = file.params();
    add_batch(db(), {.code = 71, .mcode = 7, .batch = "B7", .units = 100});
    add_batch(db(), {.code = 81, .mcode = 8, .batch = "B8", .units = 100});
    // The products' month has its rows already: a bill saved before.
    SaveRequest before = request(1, {write_draft(db(), {.user = 4, .slot = 1, .mcode = 7, .invt_ref = 71}),
                                     write_draft(db(), {.user = 4, .slot = 1, .mcode = 8, .invt_ref = 81})});
    before.user_id = 4;
    ASSERT_TRUE(save_bill(db(), cashbill_member(), before).ok);
    std::vector<long> drafts[2];
    bool saved[2] = {false, false};
    const auto save_as = [&](int i) {
        return [&, i](Db& own) {
            SaveRequest r = request(1, drafts[i]);
            r.user_id = 5 + i;
            saved[i] = save_bill(own, cashbill_member(), r).ok;
        };
    };
    const auto add_as = [&](int i) {
        return [&, i](Db& own) {
            drafts[i] = {
                write_draft(own, {.user = 5 + i, .slot = 1, .mcode = 7, .qty = 2 + i, .invt_ref = 71}),
                write_draft(own, {.user = 5 + i, .slot = 1, .mcode = 8, .invt_ref = 81})};
        };
    };
    EXPECT_TRUE(run_steps(db(), {on("holder", p), on("first", p), on("second", p)},
                          {
                              {"first", add_as(0)},
                              {"holder", "begin"},
                              {"holder", "select 1 from sequences for update"},
                              {"first", save_as(0), blocks("holder")},
                              {"second", add_as(1)},
                              {"second", save_as(1), blocks("holder")},
                              {"first", tarvo::test::StillBlocked{"holder"}},
                              {"holder", "commit"},
                          }));
    EXPECT_TRUE(saved[0]);
    EXPECT_TRUE(saved[1]);
    EXPECT_EQ(number("select sum(s_qty) from avg_sale where mcode = 7"), 6);
    EXPECT_EQ(number("select count(*) from avg_sale where mcode = 7"), 2);
    EXPECT_EQ(number("select sum(lines) from product_month_sums where mcode = 8"), 3);
    EXPECT_EQ(number("select count(*) from product_month_sums where mcode = 8"), 2);
    EXPECT_EQ(number("select sum(sqty) from bills where mcode = 7 and cash_no > 0"), 6);
    EXPECT_EQ(number("select a_sqty from inventory where code = 71"), 94);
    // The month's sales by product as the reports and the order quantities
    // read them whole from its kept rows: the lines'.
    const QDate day = db().scalar("select min(inv_date) from bills where cash_no > 0").toDate();
    const QDate month(day.year(), day.month(), 1);
    const BoundRows sold = sale_rows_by_product(month, month.addMonths(1));
    ASSERT_TRUE(sold.sql.contains("product_month_sums"));
    EXPECT_EQ(number("select sum(sqty) from (" + sold.sql + ") x where mcode = 7", sold.params), 6);
    EXPECT_EQ(number("select count(*) from (" + sold.sql + ") x where mcode = 8", sold.params), 1);
    for (const KeptSummary& k : kept_summaries)
        EXPECT_EQ(tarvo::test::kept_summary_drift(db(), k), "") << k.table;
}

// The names' trigram index gathers the entries of the lines written in a
// list, which the write that takes it past its bound merges into the index
// there and then. The numbers hold the counters' row, which every other
// workstation's SAVE waits for: they leave the merge to the next ADD. The
// bound they set is one every server takes: a server built with 32-bit
// longs refuses one above 2097151 kB, and the SAVE with it.
TEST_F(BillSave, TheNumbersLeaveTheNamesListToTheNextAdd)
{
    SaleBillMember m = cashbill_member();
    static long bound = 0;
    m.posting.step = [](Db& t, const SaleBillMember&, const SavedBill&) {
        bound = as_long(t.scalar(
            "select setting::bigint from pg_catalog.pg_settings where name = 'gin_pending_list_limit'"));
    };
    db().run_sql("create extension if not exists pageinspect");
    db().run_sql("alter table bills set (autovacuum_enabled = false)");
    const auto pending = [&] {
        return number("select n_pending_pages from gin_metapage_info(get_raw_page('bills_cust_name_trgm', 0))");
    };
    std::vector<long> lines;
    for (int i = 0; i < 200; ++i) lines.push_back(write_draft(db(), {.slot = 3, .mcode = 7}));
    db().scalar("select gin_clean_pending_list('bills_cust_name_trgm')");
    // The least bound the server takes: a list of nine pages is merged.
    db().run_sql("set gin_pending_list_limit = 64");
    SaveRequest r = request(3, lines);
    SaveParty p;
    p.adr1 = "Maria D'Souza, 12 Church Street, Margao";
    r.stamp = stamp_values(p, bill_day);
    ASSERT_TRUE(save_bill(db(), m, r).ok);
    EXPECT_GT(bound, 4096);
    EXPECT_LE(bound, 2097151);
    // The stamp merged its own entries as they went past the bound; the
    // numbers wrote the 200 lines' entries again and merged none of them.
    EXPECT_GT(pending(), 9);
    write_draft(db(), {.slot = 4, .mcode = 7});
    EXPECT_EQ(pending(), 0);
    db().run_sql("reset gin_pending_list_limit");
}

}  // namespace
}  // namespace tarvo::billing
