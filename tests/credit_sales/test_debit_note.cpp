// The debit note as a member of the sale-bill engine, against the data
// file: its suppliers, its batch list at cost, its line, its SAVE without a
// posting, its drafts, and the finder's look-ups.
#include "billing/bill_modify.h"
#include "billing/line_entry.h"
#include "billing/product_choice.h"
#include "credit_sales/debit_finder.h"
#include "debit_fixture.h"

#include <gtest/gtest.h>

namespace tarvo::credit_sales {
namespace {

using namespace tarvo::credit_sales::test;

// The engine's customer list carries suppliers here. MEDI LINK 802 comes before SUN PHARMA DIST
// 801, so the order follows the name and not the code. Joining text and code into one string
// checks membership, order and codes together.
TEST_F(DebitNoteTest, RefreshListsTheSuppliersOfGroup23AndItsSubgroups)
{
    const billing::RefreshedLists l = billing::refresh_lists(db(), debit(), state.sel_datafile);
    // The lists are optional, so this must hold before the loop dereferences customers.
    ASSERT_TRUE(l.customers);
    QStringList names;
    for (const billing::ListEntry& e : *l.customers) names << QString("%1 %2").arg(e.text).arg(e.code);
    EXPECT_EQ(names.join(", "), "MEDI LINK 802, SUN PHARMA DIST 801");
    EXPECT_TRUE(l.data_files);
    EXPECT_TRUE(l.finished);
}

// Stock decides which batches are listed, not expiry: batch 40 has already run out of date but
// holds 6 units and is listed, while batch 41 is good for another year but holds none and is left
// out.
TEST_F(DebitNoteTest, EveryBatchInStockAtItsLandedCostExpiredToo)
{
    const QDate today = QDate::currentDate();
    // Year and month are both taken from the shifted date, so a run in January lands in December
    // of the year before. Deriving the date from today keeps the batch expired whenever the test
    // runs.
    const QDate last_month(today.addMonths(-1).year(), today.addMonths(-1).month(), 1);
    stock(40, sun_pharma, 6, last_month, "7.25");
    stock(41, sun_pharma, 0, today.addYears(1));
    const billing::ProductChoice c =
        billing::choose_product(db(), debit(), 7, today, false, today.addDays(-1));
    ASSERT_EQ(c.batches.size(), 1u);
    EXPECT_EQ(c.batches[0].code, 40);
    EXPECT_EQ(c.batches[0].rate.fmt4(), "7.2500");
    EXPECT_TRUE(c.maker);
}

// No batch is stocked for product 7, so the choice comes back with neither maker nor suppliers.
// The test before this one, with a single batch in stock, does get a maker; callers must expect
// these parts to be empty.
TEST_F(DebitNoteTest, AProductWithoutStockRowsStopsAfterTheBatchList)
{
    const billing::ProductChoice c =
        billing::choose_product(db(), debit(), 7, QDate::currentDate(), false, QDate::currentDate());
    EXPECT_TRUE(c.batches.empty());
    EXPECT_FALSE(c.maker);
    EXPECT_TRUE(c.suppliers.empty());
}

TEST_F(DebitNoteTest, TheHistoryEndsYesterdayCountingPacksBelowDeliveryNotes)
{
    const QDate yesterday = QDate::currentDate().addDays(-1);
    // Both rows are dated yesterday and so fall into the same last column of the history. They
    // differ in op: if the row with op 4 were counted too, the column would show (3 + 2) × 10 =
    // 50.
    billing::test::add_batch(db(), {.code = 40, .mcode = 7, .units = 3, .op = 1, .vdate = yesterday});
    billing::test::add_batch(db(), {.code = 41, .mcode = 7, .units = 2, .op = 4, .vdate = yesterday});
    const billing::ProductChoice c =
        billing::choose_product(db(), debit(), 7, QDate::currentDate(), true, yesterday);
    ASSERT_TRUE(c.history);
    EXPECT_EQ(c.history->received.back(), 30);  // 3 × the row's packing of 10, the delivery note left out
    EXPECT_EQ(billing::history_dates(yesterday).back(), yesterday);
}

// Builds a line in memory and writes nothing. Its batch carries code 40, so a test that goes on to
// write the line must first put batch 40 into the inventory itself. Quantity, rate and expiry are
// left to the caller; the 13.5 tax and the packing of 10 are fixed.
billing::SaleEntry debit_entry(long qty, const char* rate, const QDate& exp)
{
    billing::BatchRow b;
    b.code = 40;
    b.a_sqty = 10;
    b.batch = "S40";
    b.exp_dt = exp;
    b.tax_rate = Money::from_text("13.5");
    b.p_rate = Money::from_text("200");  // far above the rate: no price question on a return
    billing::SaleEntry e;
    e.slot = 1;
    e.batch = b;
    e.mcode = 7;
    e.product = "PARACETAMOL 500>>10";
    e.qty = qty;
    e.rate = Money::from_text(rate);
    e.packing = 10;
    e.bill_date = QDate::currentDate();
    return e;
}

TEST_F(DebitNoteTest, ALineAtCostAsksOnlyAboutAZeroRate)
{
    const QDate this_month(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    const billing::SalePlan p = billing::plan_sale_line(debit(), debit_entry(4, "12.5", this_month));
    EXPECT_TRUE(p.questions.empty());
    EXPECT_FALSE(p.low_price);
    EXPECT_EQ(p.amounts.gross.fmt4(), "50.0000");
    EXPECT_EQ(p.amounts.vat12.fmt4(), "6.7500");
    EXPECT_EQ(p.amounts.amount.fmt2(), "56.75");
    EXPECT_EQ(billing::sale_account(p.amounts.vat_class), 3);
    EXPECT_EQ(billing::output_vat_account(p.amounts.vat_class), 13);
    const billing::SalePlan zero = billing::plan_sale_line(debit(), debit_entry(1, "0", this_month));
    ASSERT_EQ(zero.questions.size(), 1u);
    EXPECT_EQ(zero.questions[0].prompt, "SALE RATE IS ZERO. PROCEED?");

    // The write refers to batch 40 in the data file, so the row has to be there first. The entry
    // is built again with the same values as the one behind plan p; entry and plan must describe
    // the same line.
    stock(40, sun_pharma, 10, this_month);
    const billing::SaleEntry e = debit_entry(4, "12.5", this_month);
    const billing::LineWrite w = billing::write_sale_line(db(), debit(), e, p, 5);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(number("select op from bills where code = ?", {qlonglong(w.code)}), 10);
    // No return is typed on a debit note.
    const billing::AddDecision d =
        billing::decide_add(debit(), billing::bill_limits(state), QDate::currentDate(), "-2", "0", 0);
    EXPECT_NE(d.road, billing::AddDecision::customer_return);
}

// Starts the three counters at values far apart, so a number drawn from the wrong one shows up at
// once in a check.
class DebitSave : public DebitNoteTest {
protected:
    void SetUp() override
    {
        db().run_sql("update sequences set debit_note_no = 30, vno = 5000, cr_note_no = 7");
    }
    // Writes one draft line with op 10 into the given slot and returns its code. Those codes are
    // what a save request lists, so a draft whose code is not passed on stays outside the note.
    long debit_line(int slot, int qty, const char* rate, const char* vat, long mcode = 7)
    {
        return billing::test::write_draft(db(), {.op = 10,
                                                 .slot = slot,
                                                 .mcode = mcode,
                                                 .qty = qty,
                                                 .rate = rate,
                                                 .tax_rate = vat,
                                                 .inv_date = QDate()});
    }
};

// An empty party is refused by a check that runs apart from save_bill. The refusal carries both
// the box to show and the field that takes the focus afterwards, here the supplier's combo.
TEST_F(DebitSave, WithoutASupplierInvalidData)
{
    const std::optional<billing::SaveRefusal> r = billing::check_save_party(
        debit(), billing::bill_limits(state), QDate::currentDate(), billing::SaveParty{});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->box.prompt, "INVALID DATA");
    EXPECT_EQ(r->box.style, 0);
    EXPECT_TRUE(r->box.title.isEmpty());
    EXPECT_EQ(r->focus, billing::EntryField::combo_cust);
}

TEST_F(DebitSave, ANoteIsNumberedAndStampedWithoutADayBookRow)
{
    const std::vector<long> lines = {debit_line(2, 4, "12.5", "13.5"), debit_line(2, 10, "1.2345", "12.5")};
    // A draft in another slot, deliberately left out of the request, to show that the save touches
    // the listed lines and nothing else.
    const long other = debit_line(1, 1, "3", "0");
    billing::SaveOutcome o = billing::save_bill(db(), debit(), debit_request(2, lines));
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.bill.bill_no, 30);
    EXPECT_EQ(o.bill.vno, 5000);
    // A counter holds the next number to give out: the note takes 30 and leaves 31, and vno takes
    // 5000 and leaves 5001. Both lines of the note share the one pair.
    EXPECT_EQ(number("select debit_note_no from sequences"), 31);
    EXPECT_EQ(number("select vno from sequences"), 5001);
    for (long code : lines) {
        const QVariantMap r = db().rows("select * from bills where code = ?", {qlonglong(code)}).front();
        EXPECT_EQ(r["debit_no"].toInt(), 30);
        EXPECT_EQ(r["vno"].toInt(), 5000);
        EXPECT_EQ(r["cuscode"].toString(), "801");
        EXPECT_EQ(r["cust_name"].toString(), "-");
        EXPECT_EQ(r["modify"].toInt(), 0);
        EXPECT_EQ(r["userid"].toInt(), 5);
        EXPECT_EQ(r["inv_date"].toDate(), QDate(2025, 6, 15));
    }
    // The line in slot 1 still has modify 5 and so is still a draft, whereas the saved lines went
    // to 0.
    EXPECT_EQ(number("select modify from bills where code = ?", {qlonglong(other)}), 5);
    EXPECT_EQ(number("select count(*) from daybok"), 0);
    EXPECT_EQ(number("select count(*) from outstandings"), 0);

    // Opened again and saved: the same numbers, still nothing posted.
    billing::SaveRequest again = debit_request(2, open_for_modification(db(), debit(), 30, 5, 2));
    // A reopened note brings its own numbers along in the request. With modified set, the save
    // keeps 30 and leaves the counter at 31, and the count of two shows that the lines were not
    // duplicated.
    again.modified = true;
    again.bill_no = 30;
    again.vno = 5000;
    o = billing::save_bill(db(), debit(), again);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(number("select count(*) from bills where debit_no = 30 and modify = 0"), 2);
    EXPECT_EQ(number("select debit_note_no from sequences"), 31);
    EXPECT_EQ(number("select count(*) from daybok"), 0);
}

// MODIFY opens a saved note into a slot through the engine's claim, by the
// note's own number column; a second claim finds it held.
TEST_F(DebitSave, ASavedNoteIsOpenedForModificationOnce)
{
    const std::vector<long> lines = {debit_line(2, 4, "12.5", "13.5"), debit_line(2, 10, "1.2345", "12.5")};
    ASSERT_TRUE(billing::save_bill(db(), debit(), debit_request(2, lines)).ok);
    // The arguments after the kind are the note's number, the user and the slot. The note was
    // saved from slot 2 and is claimed into slot 1, so its rows must change instance as well as go
    // back to modify 5.
    const billing::ClaimOutcome c = billing::claim_saved_bill(db(), debit(), 30, 5, 1);
    ASSERT_EQ(c.kind, billing::ClaimOutcome::claimed);
    EXPECT_EQ(c.bill.vno, 5000);
    EXPECT_EQ(c.bill.lines.size(), 2u);
    EXPECT_EQ(number("select count(*) from bills where debit_no = 30 and modify = 5 and instance = 1"), 2);
    // Once claimed, the rows no longer have modify 0, and another user's claim gets the same
    // answer as for a number that does not exist.
    EXPECT_EQ(billing::claim_saved_bill(db(), debit(), 30, 6, 1).kind, billing::ClaimOutcome::not_found);
    EXPECT_EQ(billing::claim_saved_bill(db(), credit(), 30, 5, 2).kind, billing::ClaimOutcome::not_found)
        << "a credit bill of that number is another document";
}

// One save yields two documents. The return held as inventory row 90 takes credit note number 7
// and a vno of its own, 5001, so the counter moves from 5000 to 5002. The return's row gets the
// supplier's name, while a note's own lines carry "-" there.
TEST_F(DebitSave, HeldReturnsBecomeACreditNoteInTheSuppliersName)
{
    billing::test::write_return(db(), 90, 5, 8, 2, "5", "5");
    billing::SaveRequest r = debit_request(1, {debit_line(1, 1, "3", "0")});
    r.return_codes = {90};
    const billing::SaveOutcome o = billing::save_bill(db(), debit(), r);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.bill.cr_note_no, 7);
    const QVariantMap ret = db().rows("select * from inventory where code = 90").front();
    EXPECT_EQ(ret["cust_name"].toString(), "SUN PHARMA DIST");
    EXPECT_EQ(ret["vno"].toInt(), 5001);
    EXPECT_EQ(number("select vno from sequences"), 5002);
}

// The draft in slot 3 already has a bill number and a vno, which tells a reopened note from a new
// one like that in slot 1. Loading filters by kind, so the op 3 draft in slot 4 is not among the
// two.
TEST_F(DebitSave, DraftsOfANoteUnderModificationMarkTheirSlot)
{
    debit_line(1, 1, "3", "0");
    billing::test::write_draft(db(), {.op = 10, .slot = 3, .mcode = 7, .bill_no = 12, .vno = 400});
    billing::test::write_draft(db(), {.op = 3, .slot = 4, .mcode = 7});  // a credit bill's
    const std::vector<billing::DraftLine> d = billing::load_drafts(db(), debit(), 5);
    ASSERT_EQ(d.size(), 2u);
    billing::BillSlots bill;
    billing::take_drafts(bill, d);
    EXPECT_FALSE(bill.mark(1).modified);
    EXPECT_TRUE(bill.mark(3).modified);
}

class DebitFinder : public DebitSave {
protected:
    // Note 30 of MEDI LINK (a supplier of a subgroup): 56.75 of product 7
    // and 13.89 of product 8; note 31 of SUN PHARMA DIST.
    void SetUp() override
    {
        // The base set-up has to run first: it puts the counter at 30, from which the two saves
        // below draw 30 and 31 in that order.
        DebitSave::SetUp();
        // The finder shows a user's name, so user 5, who saves the notes, needs a row here.
        db().run_sql("insert into users (userid, user1) values (5, 'COUNTER2')");
        billing::SaveOutcome o = billing::save_bill(
            db(), debit(),
            debit_request(1, {debit_line(1, 4, "12.5", "13.5"), debit_line(1, 10, "1.2345", "12.5", 8)},
                          medi_link));
        ASSERT_TRUE(o.ok);
        // The finder's totals need stored amounts, which are set here. Line one gives 50 + 6.75 =
        // 56.75; line two gives 12.345 + 1.5431 = 13.8881, and together 70.6381 shows as 70.64.
        // Rounding to four places comes before the tax is worked out.
        db().run_sql(
            "update bills b set sale12_amt = round(b.sqty * b.rate, 4), "
            "vat12_amt = round(round(b.sqty * b.rate, 4) * b.tax_rate / 100, 4) where debit_no = 30");
        o = billing::save_bill(db(), debit(), debit_request(1, {debit_line(1, 1, "3", "0")}));
        ASSERT_TRUE(o.ok);
    }
};

// Without a product the amount is the whole note's, 70.64. With product 7 the same note is found,
// but its amount shrinks to that product's lines, 56.75. The lines of a note are fetched by its
// number alone, so both come back.
TEST_F(DebitFinder, ASupplierOfASubgroupFindsItsNoteAndAProductItsShare)
{
    QStringList offered;
    for (const billing::ListEntry& e : finder_suppliers(db())) offered << e.text;
    EXPECT_TRUE(offered.contains("MEDI LINK"));

    std::vector<FoundDebitNote> found = find_debit_notes(db(), medi_link, std::nullopt);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].debit_no, 30);
    EXPECT_EQ(found[0].amount.fmt2(), "70.64");
    EXPECT_EQ(found[0].date, QDate(2025, 6, 15));
    EXPECT_EQ(found[0].user, "COUNTER2");
    EXPECT_EQ(found[0].supplier, "MEDI LINK");

    found = find_debit_notes(db(), medi_link, 7L);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].amount.fmt2(), "56.75");

    const std::vector<DebitNoteLine> lines = debit_note_lines(db(), 30);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].product, "Paracetamol 500 >> 10");
    EXPECT_EQ(lines[1].qty, 10);
    EXPECT_EQ(lines[1].rate.fmt4(), "1.2345");

    // A supplier code without notes gives an empty list, not an error.
    EXPECT_TRUE(find_debit_notes(db(), 803, std::nullopt).empty());
}

TEST_F(DebitFinder, NotesNewestFirst)
{
    // Note 31 belongs to the other supplier, so it is moved to 802 to give one supplier two notes
    // to order. The column is compared as text, hence the quotes.
    db().run_sql("update bills set cuscode = '802' where debit_no = 31");
    const std::vector<FoundDebitNote> found = find_debit_notes(db(), medi_link, std::nullopt);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].debit_no, 31);
    EXPECT_EQ(found[1].debit_no, 30);
}

}  // namespace
}  // namespace tarvo::credit_sales
