// The credit note's and the opening stock's writes and reads against the
// data file: lines of units, the sold tests, the note's numbers at SAVE,
// opening a saved note again, and a sold bill read for its returns.
#include "billing/bill_save.h"
#include "billing/line_entry.h"
#include "billing/members.h"
#include "credit_note_opening/returns_data.h"
#include "returns_fixture.h"
#include "stock_in/class_totals.h"
#include "stock_in/stock_in_save.h"
#include "support/sessions.h"

#include <gtest/gtest.h>
#include <thread>

namespace tarvo::credit_note_opening {
namespace {

using namespace tarvo::credit_note_opening::test;
using namespace tarvo::stock_in;

// ---- The figures of the sale side's history list ----

TEST(EarlierStockCells, MarginsOnTheSaleRate)
{
    // In the first case a unit costs 80 / 10 = 8.00, less 10 % 7.20, which leaves 2.40 on a sale
    // rate of 9.60. That is 3.00 % of the pack rate 80 and 25.00 % of the sale rate. A sale rate
    // or a packing of 0 would mean dividing by nought, so both cells carry a text instead.
    const struct {
        const char* rate;
        const char* p_rate;
        const char* disc;
        int packing;
        const char *p_profit, *s_profit;
    } cases[] = {
        {"9.60", "80", "10", 10, "3.00", "25.00"},
        {"12", "100", "0", 10, "2.00", "16.67"},
        {"0", "80", "10", 10, "INVALID PARAMETER", "INVALID PARAMETER"},
        {"9.60", "80", "10", 0, "INVALID PARAMETER", "INVALID PARAMETER"},
    };
    for (const auto& c : cases) {
        PreviousPurchase r;
        r.rate = Money::from_text(c.rate);
        r.p_rate = Money::from_text(c.p_rate);
        r.disc = Money::from_text(c.disc);
        r.packing = c.packing;
        r.p_sqty = 5;
        r.p_fqty = 1;
        r.tax_rate = Money::from_text("12.5");
        r.bill_no = "X12";
        r.bill_dt = QDate(2025, 4, 1);
        // The other cells do not depend on the margins and must come out even where those are
        // invalid. The tax rate loses its trailing zero, and the date is written day first with a
        // two-digit year.
        const auto cells = earlier_stock_cells(r);
        EXPECT_EQ(cells[0], c.p_profit) << c.rate << " " << c.packing;
        EXPECT_EQ(cells[1], c.s_profit) << c.rate << " " << c.packing;
        EXPECT_EQ(cells[4], "5 + 1");
        EXPECT_EQ(cells[3], "01/04/25");
        EXPECT_EQ(cells[10], "12.5");
    }
}

TEST(ClassTotals, TheFiveRatesWhateverTheRegime)
{
    // The row is chosen by the VAT rate alone: 4 and 5 are low, 12.5 and 13.5 high, 0 is exempt
    // and 7 falls under other. The scheme is varied along with the rates to show that it has no
    // say.
    const struct {
        int vat_scheme;
        const char* p_tax;
        SummaryRow row;
    } cases[] = {{0, "5", sum_low},     {1, "4", sum_low},   {2, "12.5", sum_high},
                 {0, "13.5", sum_high}, {1, "7", sum_other}, {2, "0", sum_exempt}};
    for (const auto& c : cases) {
        GridRow r;
        r[col_p_tax] = c.p_tax;
        // The amounts are put in by hand, since only the choice of the row is tested here and not
        // how a line's amounts are worked out.
        r[col_basic_value] = r[col_total] = "100.00";
        ItemGrid grid;
        grid.append(r);
        // Both members read the same grid, so any difference between their cells comes from the
        // member's own settings.
        for (const StockInMember* m : {&cr_note_member(), &opening_member()}) {
            const SummaryCells cells = refresh_class_totals(grid, c.vat_scheme, *m);
            EXPECT_EQ(cells[c.row][scol_pur], QString("100.00")) << c.p_tax << " " << c.vat_scheme;
            // The opening stock has no totals row.
            EXPECT_EQ(cells[sum_totals][scol_pur].has_value(), m->summary.has_totals);
        }
    }
    // The captions do depend on the member: under the same scheme 1 the low class reads "4.0 %"
    // for opening stock and "5%" for the credit note.
    EXPECT_EQ(class_captions(opening_member(), 1), (QStringList{"4.0 %", "12.5 %", "0.0 %", "Other"}));
    EXPECT_EQ(class_captions(cr_note_member(), 1).first(), "5%");
}

// The sale value of a class: U RATE times the units. The credit note and the
// opening stock count units; a purchase counts packs of PACK units.
TEST(ClassTotals, TheSaleValueCountsUnitsOnceOnLinesOfUnits)
{
    // Five units at 0.95 sell for 4.75; five packs of ten sell for 5 x 10 x 0.95 = 47.50. The
    // purchase rates are set to the same value, per unit or per pack, so the profit is nought.
    // Counting the pack on a line of units would turn 4.75 into 47.50.
    const struct {
        const StockInMember* m;
        const char* qty;
        const char* p_rate;
        const char *sale, *profit;
    } cases[] = {
        {&cr_note_member(), "5", "0.95", "4.75", "0.00"},
        {&opening_member(), "5", "0.95", "4.75", "0.00"},
        {&purchase_member(), "5", "9.50", "47.50", "0.00"},  // five packs of ten
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m->form_name.toStdString() + " " + c.qty);
        GridRow r;
        r[col_p_tax] = "0";
        r[col_tax_type] = "1";
        r[col_pack] = "10";
        r[col_qty] = c.qty;
        r[col_fqty] = "0";
        r[col_pur_rate] = c.p_rate;
        r[col_u_rate] = "0.95";
        r[col_disc] = "0";
        r[col_p_sch_dis] = "0";
        // The totals add up amounts already standing in the row, so these have to be computed
        // before the row goes into the grid.
        compute_row_amounts(*c.m, r);
        ItemGrid grid;
        grid.append(r);
        const SummaryCells cells = refresh_class_totals(grid, 0, *c.m);
        // The line carries a VAT of 0, so its amounts are found in the exempt class.
        EXPECT_EQ(cells[sum_exempt][scol_sale_amt], QString(c.sale));
        EXPECT_EQ(cells[sum_exempt][scol_profit_amt], QString(c.profit));
    }
}

TEST(ClearLineFields, TheCreditNoteClearsItsTaxesTheOpeningStockKeepsThem)
{
    // An empty optional means that the update leaves the field alone, which is not the same as
    // writing "0.00" into it. The credit note resets its taxes each time, and keep_disc spares the
    // discount only; the opening stock keeps all three for the next line.
    const struct {
        const StockInMember* m;
        bool keep_disc;
        std::optional<QString> p_tax, tax_rate, disc;
    } cases[] = {
        {&cr_note_member(), false, "0.00", "0", "0.00"},
        {&cr_note_member(), true, "0.00", "0", std::nullopt},
        {&opening_member(), false, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const FieldUpdates u = clear_line_fields(*c.m, c.keep_disc);
        EXPECT_EQ(u.text_of(Ctl::txt_p_tax), c.p_tax) << c.m->form_name.toStdString();
        EXPECT_EQ(u.text_of(Ctl::txt_tax_rate), c.tax_rate) << c.m->form_name.toStdString();
        EXPECT_EQ(u.text_of(Ctl::txt_disc), c.disc) << c.m->form_name.toStdString() << c.keep_disc;
        // Batch, rack and earlier purchases belong to a single line, so they are cleared for both
        // members whatever the flag says.
        EXPECT_EQ(u.text_of(Ctl::txt_batch), QString(""));
        EXPECT_TRUE(u.rack_none && u.hide_prev_purchases);
    }
}

// ---- Lines of units: ADD, MODIFY, DELETE ----

class ReturnsData : public ReturnsTest {
protected:
    // A missing row gives an empty map, which is how the tests tell a deleted line from one that
    // stayed.
    QVariantMap row(long code)
    {
        const auto rows = db().rows("select * from inventory where code = ?", {qlonglong(code)});
        return rows.empty() ? QVariantMap() : rows[0];
    }
};

TEST_F(ReturnsData, OpeningStockLinesAreFinalAndCarryNoAmounts)
{
    // The two codes follow the VAT class: 4 and 5 give 12 and 2; 12.5, 13.5 and 14 give 13 and 3.
    // The exempt rate and an unlisted one such as 7 both have tax_act 0 and differ only in
    // sale_act, 4 against 0.
    const struct {
        const char* vat;
        int tax_act, sale_act;
    } cases[] = {{"4", 12, 2},  {"5", 12, 2}, {"12.5", 13, 3}, {"13.5", 13, 3},
                 {"14", 13, 3}, {"0", 0, 4},  {"7", 0, 0}};
    for (const auto& c : cases) {
        StockLine l = units_line(7, 5, 1);
        l.tax_rate = Money::from_text(c.vat);
        const QVariantMap r = row(add(opening_member(), l));
        // The line is final as soon as it is added: neither held by a user nor unsaved, with no
        // voucher number or bill date for a later SAVE to fill in.
        EXPECT_EQ(r["op"].toInt(), 1);
        EXPECT_EQ(r["modify"].toInt(), 0);
        EXPECT_EQ(r["unsaved"].toInt(), 0);
        EXPECT_EQ(r["vno"].toInt(), 0);
        EXPECT_TRUE(r["pur_bill_dt"].isNull());
        // The amounts stay nought although the line has a rate and a VAT, because opening stock
        // keeps no VAT-class figures.
        EXPECT_EQ(Money::from_variant(r["row_amt"]), Money{});
        EXPECT_EQ(Money::from_variant(r["vat4_pur"]), Money{});
        EXPECT_EQ(r["a_sqty"].toInt(), 6) << "5 + 1 units";
        EXPECT_EQ(r["tax_act"].toInt(), c.tax_act) << c.vat;
        EXPECT_EQ(r["sale_act"].toInt(), c.sale_act) << c.vat;
    }
}

TEST_F(ReturnsData, SoldUnitsLimitAChangeOnBothMembers)
{
    for (const StockInMember* m : {&cr_note_member(), &opening_member()}) {
        SCOPED_TRACE(m->form_name.toStdString());
        // Unsold: anything goes, and the line may go.
        long code = add(*m, units_line(7, 10));
        // The line grows from 10 to 12 units, and the credit note's amount has to grow with it: 12
        // x 10.00 = 120.00, plus 4 % VAT = 124.80.
        WriteOutcome out = modify_stock_line(db(), *m, EntryHeader{}, units_line(7, 12), code, 1, false);
        ASSERT_TRUE(out.ok) << out.prompt.toStdString();
        EXPECT_EQ(out.a_sqty, 12);
        EXPECT_EQ(row(code)["a_sqty"].toInt(), 12);
        // The credit note's VAT-class amounts follow the change; opening stock has none.
        EXPECT_EQ(Money::from_variant(row(code)["row_amt"]),
                  m->adding.writes_class_amounts ? Money::from_text("124.80") : Money{});
        EXPECT_EQ(delete_stock_line(db(), *m, code, 1), DeleteResult::deleted);

        // 4 of 10 units sold.
        code = add(*m, units_line(7, 10));
        sell(db(), code, 4);
        // With 4 units sold, 3 is too few, and another product is refused even with the quantity
        // unchanged. 6 is allowed and leaves 6 - 4 = 2 in stock. The allowed change stands last
        // because the checks after the loop read its outcome and the row it wrote.
        const struct {
            long mcode;
            int units;
            const char* refusal;
        } changes[] = {
            {7, 3, "YOUR MODIFICATION LEADS TO NEGATIVE STOCK OF THE RECORD, HENCE NOT PERMITTED."},
            {8, 10,
             "YOU ARE MODIFYING A RECORD WHICH HAS SOLD QUANTITY.  PRODUCT CANNOT BE CHANGED. TO DO SO YOU "
             "WILL HAVE TO MODIFY THE CORRESPONDING BILLS."},
            {7, 6, ""},
        };
        for (const auto& c : changes) {
            out = modify_stock_line(db(), *m, EntryHeader{}, units_line(c.mcode, c.units), code, 1, false);
            EXPECT_EQ(out.ok, QString(c.refusal).isEmpty()) << c.units;
            EXPECT_EQ(out.prompt, c.refusal);
        }
        EXPECT_EQ(row(code)["p_sqty"].toInt(), 6);
        EXPECT_EQ(out.a_sqty, 2);
        // A single sold unit is enough to stop DELETE, while MODIFY is still possible down to the
        // units sold.
        EXPECT_EQ(delete_stock_line(db(), *m, code, 1), DeleteResult::sold);
        EXPECT_FALSE(row(code).isEmpty());
    }
}

// The credit note's screen lists the user's pending return; on another
// workstation his cash bill's SAVE puts it on the bill's credit note. The
// screen's MODIFY and DELETE then find a saved return and leave it alone.
TEST_F(ReturnsData, AReturnSavedWithABillIsNoLongerTheCreditNotes)
{
    // Two lines are needed: the pending return that the bill will take over, and stock for the
    // bill to sell from.
    const long code = add(cr_note_member(), units_line(7, 3));
    const long stock = add(opening_member(), units_line(7, 10, 0, "OP1"));

    // A second connection to the same data file plays the other workstation.
    Db till = file.open_another();
    const billing::SaleBillMember& cash = billing::cashbill_member();
    billing::SaveRequest r;
    r.slot = 1;
    r.user_id = 1;
    billing::SaleEntry e;
    e.slot = 1;
    // The batch is filled in by hand to match the stock line added above, in place of picking it
    // from a list on the billing screen.
    e.batch = billing::BatchRow{};
    e.batch->code = stock;
    e.batch->batch = "OP1";
    e.batch->a_sqty = 10;
    e.batch->exp_dt = QDate::currentDate().addYears(1);
    e.batch->tax_rate = Money::whole(4);
    e.batch->rate = e.batch->mrp_in = Money::whole(10);
    e.mcode = 7;
    e.product = "PARACETAMOL 500>>10";
    e.qty = 1;
    e.rate = Money::whole(10);
    e.packing = 10;
    e.bill_date = QDate::currentDate();
    // The sale line is written before the bill is saved, because SAVE works on the codes of lines
    // that already exist.
    const billing::LineWrite sold =
        billing::write_sale_line(till, cash, e, billing::plan_sale_line(cash, e), 1);
    ASSERT_TRUE(sold.ok);
    r.line_codes = {sold.code};
    // The user's pending return goes along with the bill, and this is what takes it away from the
    // credit note.
    r.return_codes = {code};
    billing::SaveParty p;
    // The apostrophe would break any statement that pasted the name between quotes.
    p.adr1 = "O'Brien";
    r.stamp = billing::stamp_values(p, QDate::currentDate());
    ASSERT_TRUE(billing::save_bill(till, cash, r).ok);
    // The whole row is kept as SAVE left it, so the comparison at the end catches a change in any
    // column, not only in those a refused MODIFY is likely to touch.
    const QVariantMap saved = row(code);

    const WriteOutcome out =
        modify_stock_line(db(), cr_note_member(), EntryHeader{}, units_line(7, 5), code, 1, false);
    EXPECT_FALSE(out.ok);
    // not_held tells the screen that the line is gone from its user, which calls for a reload; a
    // line with sold units is refused with another result.
    EXPECT_TRUE(out.not_held);
    EXPECT_EQ(out.prompt, "THIS LINE IS NO LONGER HELD BY YOU. THE BILL WILL BE RELOADED.");
    EXPECT_EQ(delete_stock_line(db(), cr_note_member(), code, 1), DeleteResult::not_held);
    EXPECT_EQ(row(code), saved) << "the saved return as the bill's SAVE left it";
}

// Two workstations "&Open" the same product's opening stock. A makes the
// batch 7 units; B, from its older grid, renames the batch with the 5
// units it read. B's change is refused and A's 7 units stay.
TEST_F(ReturnsData, OpeningStockIsChangedOnlyAsTheGridReadIt)
{
    const long code = add(opening_member(), units_line(7, 5, 0, "OS1"));
    Db b = file.open_another();
    // Both grids are read before either side writes, so they start from the same version, and the
    // order of the two changes alone decides who is refused.
    const std::vector<StoredLine> seen_by_a = opening_batches(db(), 7);
    const std::vector<StoredLine> seen_by_b = opening_batches(b, 7);
    ASSERT_EQ(seen_by_a.size(), 1u);
    ASSERT_EQ(seen_by_a[0].version, seen_by_b[0].version);

    const WriteOutcome by_a =
        modify_stock_line(db(), opening_member(), EntryHeader{}, units_line(7, 7, 0, "OS1"), code, 1, false,
                          seen_by_a[0].version);
    ASSERT_TRUE(by_a.ok) << by_a.prompt.toStdString();
    // Every accepted change has to give the line a new version; otherwise B's older copy would
    // still look current.
    EXPECT_NE(by_a.version, seen_by_a[0].version);

    const WriteOutcome by_b =
        modify_stock_line(b, opening_member(), EntryHeader{}, units_line(7, 5, 0, "OS-1"), code, 2, false,
                          seen_by_b[0].version);
    EXPECT_FALSE(by_b.ok);
    // This refusal has its own flag: the line still exists and can be changed, but only after it
    // has been read again.
    EXPECT_TRUE(by_b.changed_elsewhere);
    EXPECT_EQ(by_b.prompt, "LINE CHANGED ON OTHER COMPUTER. IT IS READ AGAIN.");
    EXPECT_EQ(row(code)["p_sqty"].toInt(), 7);
    EXPECT_EQ(row(code)["batch"].toString(), "OS1");

    // Read again, B's change goes through over A's.
    const std::optional<StoredLine> again = read_stored_line(b, opening_member(), code);
    ASSERT_TRUE(again);
    // B now sees A's 7 units and sends them back with the new batch name, so both changes end up
    // in the row.
    EXPECT_EQ(again->p_sqty, 7);
    EXPECT_TRUE(modify_stock_line(b, opening_member(), EntryHeader{}, units_line(7, 7, 0, "OS-1"), code, 2,
                                  false, again->version)
                    .ok);
    EXPECT_EQ(row(code)["batch"].toString(), "OS-1");
}

TEST_F(ReturnsData, DeleteWaitsForASaleInBetweenAndThenRefuses)
{
    const long code = add(cr_note_member(), units_line(7, 10));
    Db till = file.open_another();
    // The sale is left in an open transaction, so its lock on the stock line is held until the
    // commit further down.
    till.begin();
    sell(till, code, 1);  // a sale on another workstation, not yet committed

    // The result starts as failed, so a thread that never got as far as the delete cannot pass for
    // a refusal.
    DeleteResult result = DeleteResult::failed;
    const ConnParams params = file.params();
    // The delete blocks, so it runs in a thread with a connection of its own, while this thread
    // uses db() to watch it and later commits the sale.
    std::thread deleting([&] {
        Db mine = Db::open(params);
        result = delete_stock_line(mine, cr_note_member(), code, 1);
        mine.close();
    });
    // The commit must not come before the delete is really waiting. Otherwise the delete might
    // start after the sale and find it in the ordinary way, and the wait would go untested.
    EXPECT_TRUE(tarvo::test::wait_until_blocked_by(db(), till.backend_pid()));
    till.commit();
    // The thread has to end before its result is read, as both threads use the same variable.
    deleting.join();
    EXPECT_EQ(result, DeleteResult::sold);
    EXPECT_FALSE(row(code).isEmpty());
    EXPECT_EQ(db().scalar("select count(*) from bills where invt_ref = ?", {qlonglong(code)}).toInt(), 1);
}

// ---- SAVE of a credit note ----

class CreditNoteSave : public ReturnsData {
protected:
    // A note with vno and number 0 is new and gets its numbers at SAVE; one opened again passes
    // the numbers it already has. Bill date and entry date are always the same day here.
    StockDocument note(const std::vector<long>& codes, const QDate& date, const QString& cust = "RAVI",
                       long vno = 0, long number = 0)
    {
        StockDocument d;
        d.header.supcode = 99;
        d.header.vno = vno;
        d.header.bill_no = QString::number(number);
        d.header.bill_date = d.header.input_date = date;
        d.cust_name = cust;
        d.line_codes = codes;
        return d;
    }
    SaveOutcome save(const StockDocument& d, int user = 1)
    {
        return save_stock_entry(db(), cr_note_member(), d, user);
    }
    // The counters hold the next numbers to give out, not the last ones given: they stand at 1 and
    // 1 before the first note and at 3 and 3 after two.
    std::pair<int, int> counters()
    {
        const auto r = db().rows("select cr_note_no, vno from sequences");
        return {r[0]["cr_note_no"].toInt(), r[0]["vno"].toInt()};
    }
};

TEST_F(CreditNoteSave, NotesAreNumberedInTurnAndKeepTheirNumbersWhenOpenedAgain)
{
    const QDate first_day(2025, 5, 6), second_day(2025, 5, 7);
    const long a = add(cr_note_member(), units_line(7, 3));
    SaveOutcome out = save(note({a}, first_day));
    ASSERT_TRUE(out.ok) << out.prompt.toStdString();
    EXPECT_EQ(out.number, 1);
    EXPECT_EQ(out.vno, 1);
    const long b = add(cr_note_member(), units_line(8, 2));
    // The second note is saved with a name of blanks only, to see what becomes of a customer who
    // was not entered.
    out = save(note({b}, second_day, "  "));
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.number, 2);
    EXPECT_EQ(out.vno, 2);

    const QVariantMap r = row(a);
    EXPECT_EQ(r["cr_note_no"].toInt(), 1);
    EXPECT_EQ(r["vno"].toInt(), 1);
    EXPECT_EQ(r["supcode"].toInt(), 99);
    EXPECT_EQ(r["un_act"].toInt(), 1);
    EXPECT_EQ(r["vdate"].toDate(), first_day);
    EXPECT_EQ(r["pur_bill_dt"].toDate(), first_day);
    EXPECT_EQ(r["cust_name"].toString(), "RAVI");
    EXPECT_EQ(r["modify"].toInt(), 0);
    EXPECT_EQ(r["unsaved"].toInt(), 0);
    EXPECT_EQ(row(b)["cust_name"].toString(), "-");  // a blank name keeps what the line held

    // The list shows the form's notes, newest number first.
    const std::vector<SavedEntry> listed = list_saved_entries(db(), cr_note_member(), 0);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].bill_no, "2---07/05/25");  // the name the line was given, "-"
    EXPECT_EQ(listed[1].bill_no, "1-RAVI-06/05/25");
    EXPECT_EQ(listed[1].key, 1);

    // Note 1 opened again, a line added to it, saved: the same numbers.
    const OpenedEntry opened = load_saved_entry(db(), cr_note_member(), 1, 1);
    ASSERT_EQ(opened.result, OpenResult::opened);
    ASSERT_EQ(opened.lines.size(), 1u);
    EXPECT_EQ(opened.lines[0].bill_no, "1");
    const long c = add(cr_note_member(), units_line(8, 1, 0, "R2"), 1);
    // The numbers 1 and 1 are passed back in, so SAVE takes none from the counters. It writes the
    // new date and name to the line that was already in the note as well as to the added one.
    out = save(note({a, c}, second_day, "RAVI K", 1, 1));
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.number, 1);
    EXPECT_EQ(out.vno, 1);
    EXPECT_EQ(row(c)["cr_note_no"].toInt(), 1);
    EXPECT_EQ(row(a)["cust_name"].toString(), "RAVI K");
    EXPECT_EQ(row(a)["vdate"].toDate(), second_day);
    // Two new notes moved the counters from 1 to 3; saving note 1 again did not move them.
    EXPECT_EQ(counters(), std::make_pair(3, 3));
}

TEST_F(CreditNoteSave, ANoteHeldElsewhereIsNotOpenedAgain)
{
    const long a = add(cr_note_member(), units_line(7, 3));
    ASSERT_TRUE(save(note({a}, QDate(2025, 5, 6))).ok);
    Db other = file.open_another();
    // User 2 opens the note first, and modify then carries his number. That mark makes the second
    // opening fail, and the refusal must not overwrite it.
    EXPECT_EQ(load_saved_entry(other, cr_note_member(), 1, 2).result, OpenResult::opened);
    // Whoever comes second, the note is the first one's.
    EXPECT_EQ(load_saved_entry(db(), cr_note_member(), 1, 1).result, OpenResult::refused);
    EXPECT_EQ(row(a)["modify"].toInt(), 2);
}

TEST_F(CreditNoteSave, TwoWorkstationsSavingAtOnceGetOneAndTwo)
{
    add(cr_note_member(), units_line(7, 3), 0, 1);
    add(cr_note_member(), units_line(8, 3), 0, 2);
    // Sorted by code, the first row is user 1's line and the second user 2's, so each save below
    // gets the line its own user holds.
    const auto codes = db().rows("select code, modify from inventory order by code");
    SaveOutcome first, second;
    const ConnParams params = file.params();
    // The inner function runs after saver has returned, so code and user are copied into it. The
    // outcome is held by reference, because the result has to land in first or second, which
    // outlive the steps.
    auto saver = [&](SaveOutcome& out, long code, int user) {
        return [&out, code, user, this](Db& own) {
            out = save_stock_entry(own, cr_note_member(), note({code}, QDate(2025, 5, 6)), user);
        };
    };
    EXPECT_TRUE(tarvo::test::run_steps(
        db(), {tarvo::test::on("holder", params), tarvo::test::on("one", params), tarvo::test::on("two", params)},
        {
            {"holder", "begin"},
            // Both wait for the counters.
            {"holder", "update sequences set cr_note_no = cr_note_no"},
            {"one", saver(first, codes[0]["code"].toLongLong(), 1), tarvo::test::blocks("holder")},
            {"two", saver(second, codes[1]["code"].toLongLong(), 2), tarvo::test::blocks()},
            {"holder", "commit"},
        }));
    ASSERT_TRUE(first.ok && second.ok);
    // Which of the two waiting saves goes first is not fixed, so the test checks the pair of
    // numbers and not who got which.
    EXPECT_EQ(std::min(first.number, second.number), 1);
    EXPECT_EQ(std::max(first.number, second.number), 2);
    EXPECT_NE(first.vno, second.vno);
}

TEST_F(CreditNoteSave, ASaleBillsReturnComesBackAndIsNumberedUnlessTheBillTookItFirst)
{
    // A return as a cash bill writes it: a draft of the same marks.
    auto bill_return = [this] {
        // The code is drawn from the shared counter, so this hand-written row cannot clash with
        // lines written by add.
        const long code =
            db().scalar("update sequences set inv_code = inv_code + 1 returning inv_code").toLongLong();
        db().run_sql(
            "insert into inventory (code, op, unsaved, modify, mcode, p_sqty, packing, stk_status, tax_type, "
            "batch) "
            "values (?, 2, 2, 1, 7, 2, 10, 1, 1, 'B9')",
            {qlonglong(code)});
        return code;
    };
    const long returned = bill_return();
    // The return appears among the credit note's own unsaved lines, because its marks are the same
    // as those of a draft typed on that screen.
    const std::vector<StoredLine> lines = load_unsaved_lines(db(), cr_note_member(), 1, 2);
    ASSERT_EQ(lines.size(), 1u);
    SaveOutcome out = save(note({returned}, QDate(2025, 5, 6)));
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(row(returned)["cr_note_no"].toInt(), 1);

    // Reloaded with a line of the note's own, then the bill's SAVE numbers
    // the return first: the note saves nothing and the bill's number stays.
    const long taken = bill_return();
    const long own = add(cr_note_member(), units_line(8, 1));
    ASSERT_EQ(load_unsaved_lines(db(), cr_note_member(), 1, 2).size(), 2u);
    // The update leaves the marks of a finished bill: a note number of its own and no user or
    // unsaved mark. The codes read before it are now out of date.
    db().run_sql(
        "update inventory set cr_note_no = 7, modify = 0, unsaved = 0, bills_code = 41 where code = ?",
        {qlonglong(taken)});
    out = save(note({taken, own}, QDate(2025, 5, 7)));
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.lines_lost);
    EXPECT_EQ(out.prompt, "DATA CAN NOT BE UPDATED. TRY AGAIN.");
    EXPECT_EQ(row(taken)["cr_note_no"].toInt(), 7);
    // SAVE takes all lines or none: the note's own line stays an unnumbered draft of user 1
    // although nothing was wrong with it. The counters remain at 2, where the first note left
    // them, so no number is lost.
    EXPECT_EQ(row(own)["cr_note_no"].toInt(), 0);
    EXPECT_EQ(row(own)["modify"].toInt(), 1);
    EXPECT_EQ(counters(), std::make_pair(2, 2));
}

TEST_F(CreditNoteSave, ASaveThatKeepsFailingGivesUp)
{
    const long a = add(cr_note_member(), units_line(7, 3));
    // Another connection holds the counter for the whole of the save, so every attempt runs into
    // the same lock.
    HeldCounter held = hold_counter(file, "cr_note_no");
    const SaveOutcome out =
        save_stock_entry(held.impatient, cr_note_member(), note({a}, QDate(2025, 5, 6)), 1);
    held.holder.rollback();
    EXPECT_FALSE(out.ok);
    // The first attempt is not a retry, hence one more than the limit.
    EXPECT_EQ(out.tries, retry_limit_bill_save + 1);
    EXPECT_EQ(out.prompt, "DATA CAN NOT BE UPDATED. TRY AGAIN.");
    // The line is still the user's draft and no number was used up, so the same note can be saved
    // later.
    EXPECT_EQ(row(a)["modify"].toInt(), 1);
    EXPECT_EQ(counters(), std::make_pair(1, 1));
}

TEST_F(CreditNoteSave, CountersAtZeroNumberNothing)
{
    const long a = add(cr_note_member(), units_line(7, 3));
    // A counter at 0 is an error and not a number to hand out. SAVE stops before it touches the
    // line or the other counter, which keeps its 1.
    db().run_sql("update sequences set cr_note_no = 0");
    const SaveOutcome out = save(note({a}, QDate(2025, 5, 6)));
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.prompt, "ERROR. INFORM THIS TO  KALMIR PLEASE");
    EXPECT_EQ(out.style, mb_ok);
    EXPECT_EQ(out.title, "");
    EXPECT_EQ(row(a)["modify"].toInt(), 1);
    EXPECT_EQ(counters(), std::make_pair(0, 1));
}

// ---- A sold bill read for its returns ----

TEST(BillNumberAnswer, OnlyAWholeNumberAboveNought)
{
    // A cancelled question gives nothing even when a good number was typed. Blanks around the
    // number are dropped, while 12.5 is refused and not cut to 12. The 0 in the table can stand
    // for a refusal because 0 is itself never accepted.
    const struct {
        const char* typed;
        bool ok;
        long number;  // 0: refused
    } cases[] = {{"12", true, 12}, {" 7 ", true, 7}, {"abc", true, 0}, {"0", true, 0},
                 {"", true, 0},    {"12", false, 0}, {"-3", true, 0},  {"12.5", true, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(bill_number_answer(c.typed, c.ok).value_or(0), c.number) << c.typed << " " << c.ok;
}

class SoldBills : public ReturnsData {
protected:
    // The column for the bill number is put into the text because a column name cannot be bound as
    // a value; everything that varies otherwise is bound. The name is written in small letters so
    // that the reader's capitals can be checked.
    void bill_line(long code, const char* number_column, long number, long mcode, const char* batch, int qty)
    {
        db().run_sql(
            QString("insert into bills (code, op, %1, inv_date, cust_name, mcode, batch, exp_dt, sqty, "
                    "rate, tax_rate, mrp_in) values (?, 2, ?, '2025-03-05', 'ravi', ?, ?, '2027-03-01', "
                    "?, 10.5, 5, 105)")
                .arg(number_column),
            {qlonglong(code), qlonglong(number), qlonglong(mcode), batch, qty});
    }
};

TEST_F(SoldBills, ACashOrCreditBillListsItsLines)
{
    // Cash bill 12 and credit bill 12 exist side by side, told apart only by the column that holds
    // the number. Each must list its own lines only.
    bill_line(1, "cash_no", 12, 7, "B1", 2);
    bill_line(2, "cash_no", 12, 8, "B2", 1);
    bill_line(3, "cash_no", 12, 7, "B3", 4);
    bill_line(4, "credit_no", 12, 8, "C1", 6);
    const std::optional<SoldBill> cash = read_sold_bill(db(), BillKind::cash, 12);
    ASSERT_TRUE(cash);
    EXPECT_EQ(cash->reference, "Cash Bill no: 12-05/03/25");
    EXPECT_EQ(cash->cust_name, "RAVI");
    ASSERT_EQ(cash->rows.size(), 3u);
    // The middle line is the one looked at, as its product differs from that of its neighbours: a
    // name, batch or quantity taken from the wrong line would show.
    const PickerRow& second = cash->rows[1];
    EXPECT_EQ(second[1], "PARAFFIN GEL");
    EXPECT_EQ(second[2], "B2");
    EXPECT_EQ(second[3], "10.50");
    EXPECT_EQ(second[4], "03/27");
    EXPECT_EQ(second[5], "5.00");
    EXPECT_EQ(second[6], "1");
    EXPECT_EQ(second[8], "8");
    EXPECT_EQ(second[9], "105.00");

    const std::optional<SoldBill> credit = read_sold_bill(db(), BillKind::credit, 12);
    ASSERT_TRUE(credit);
    EXPECT_EQ(credit->reference, "Credit Bill no: 12-05/03/25");
    EXPECT_EQ(credit->rows.size(), 1u);
    EXPECT_FALSE(read_sold_bill(db(), BillKind::cash, 13));

    // A line whose product is gone ends the list there.
    db().run_sql("delete from medicines where mcode = 8");
    const std::optional<SoldBill> broken = read_sold_bill(db(), BillKind::cash, 12);
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->product_missing);
    // The third line's product still exists, yet it is not listed: reading stops at the gap and
    // does not step over it, so one row is left of three.
    EXPECT_EQ(broken->rows.size(), 1u);
}

TEST_F(SoldBills, CustomersOfReturnsAndAProductsOpeningStock)
{
    EXPECT_TRUE(return_customers(db()).isEmpty());
    const long a = add(cr_note_member(), units_line(7, 3));
    db().run_sql("update inventory set cust_name = 'ravi' where code = ?", {qlonglong(a)});
    EXPECT_EQ(return_customers(db()), QStringList{"RAVI"});

    const long first = add(opening_member(), units_line(7, 5, 0, "OP1"));
    add(opening_member(), units_line(8, 5, 0, "OP2"));
    const long third = add(opening_member(), units_line(7, 2, 0, "OP3"));
    // The mark of a user 9 makes the third batch look held. It must still be listed, and reading
    // must not take the mark away or replace it.
    db().run_sql("update inventory set modify = 9 where code = ?", {qlonglong(third)});
    const std::vector<StoredLine> batches = opening_batches(db(), 7);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].code, first);
    EXPECT_EQ(batches[1].batch, "OP3");
    EXPECT_EQ(row(third)["modify"].toInt(), 9);  // read as it stands
}

}  // namespace
}  // namespace tarvo::credit_note_opening
