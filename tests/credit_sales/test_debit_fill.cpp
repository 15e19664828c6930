// The debit note's fills from expiring stock against the data file: the
// quantity each kind takes, the expiry limit, the lines' amounts and rows,
// the free slot, the refusals, a batch lost meanwhile, and two
// workstations filling from one supplier at once.
#include "debit_fixture.h"

#include <gtest/gtest.h>

namespace tarvo::credit_sales {
namespace {

using namespace tarvo::credit_sales::test;

class DebitFill : public DebitNoteTest {
protected:
    QString lines_of(int slot)
    {
        QStringList out;
        for (const QVariantMap& r : db().rows("select invt_ref, sqty from bills where op = 10 and modify = 5 "
                                              "and instance = ? order by code",
                                              {slot}))
            out << r["invt_ref"].toString() + ":" + r["sqty"].toString();
        return out.join(' ');
    }
};

struct QuantityCase {
    FillKind kind;
    bool loose;
    int units;
    QString expected;  // "inventory code:units", empty for no line
};

TEST_F(DebitFill, EachKindTakesItsQuantity)
{
    const QuantityCase cases[] = {
        {FillKind::returnable_packs, false, 25, "40:20"},  // whole packs of the master's 10
        {FillKind::supplier_units, false, 25, "40:25"},   {FillKind::all_suppliers, false, 25, "40:25"},
        {FillKind::all_suppliers, true, 25, "40:5"},  // the units beyond the whole packs
        {FillKind::all_suppliers, true, 20, ""},          {FillKind::returnable_packs, false, 8, ""},
    };
    int slot = 0;
    for (const QuantityCase& c : cases) {
        ++slot;
        db().run_sql("delete from bills");
        db().run_sql("delete from inventory");
        stock(40, sun_pharma, c.units, QDate(2025, 3, 1));
        const FillOutcome o = fill(c.kind, sun_pharma, "06/25", slot, c.loose);
        EXPECT_EQ(lines_of(slot), c.expected) << slot;
        EXPECT_EQ(o.written.size(), c.expected.isEmpty() ? 0u : 1u) << slot;
        EXPECT_FALSE(o.box && o.box->prompt.startsWith("CHECK DATA")) << slot;
    }
}

TEST_F(DebitFill, TheLimitMonthAndEarlierByExpiryThenRow)
{
    stock(44, sun_pharma, 5, QDate(2025, 7, 1));
    stock(43, sun_pharma, 5, QDate(2025, 6, 28));
    stock(42, sun_pharma, 5, QDate(2024, 12, 1));
    stock(41, sun_pharma, 5, QDate(2024, 3, 1));
    stock(45, sun_pharma, 5, QDate(2024, 3, 1));
    stock(46, medi_link, 5, QDate(2024, 3, 1));  // another supplier's
    fill(FillKind::supplier_units, sun_pharma);
    EXPECT_EQ(lines_of(1), "41:5 45:5 42:5 43:5");
}

TEST_F(DebitFill, ALineIsADraftAtLandedCostPricedByItsClass)
{
    stock(40, sun_pharma, 10, QDate(2025, 1, 1), "1.2345", "12.5");
    stock(41, sun_pharma, 3, QDate(2025, 2, 1), "2", "5");
    stock(42, sun_pharma, 2, QDate(2025, 3, 1), "3", "0");
    const FillOutcome o = fill(FillKind::supplier_units, sun_pharma, "06/25", 4);
    ASSERT_EQ(o.written.size(), 3u);
    EXPECT_EQ(o.written[0].shown_amount().fmt2(), "13.89");
    EXPECT_EQ(o.written[0].product, "PARACETAMOL 500>>10");
    EXPECT_EQ(o.written[0].slot, 4);
    const QVariantMap r =
        db().rows("select * from bills where code = ?", {qlonglong(o.written[0].code)}).front();
    EXPECT_EQ(r["op"].toInt(), 10);
    EXPECT_EQ(r["modify"].toInt(), 5);
    EXPECT_EQ(r["userid"].toInt(), 5);
    EXPECT_EQ(r["instance"].toInt(), 4);
    EXPECT_EQ(r["invt_ref"].toInt(), 40);
    EXPECT_EQ(r["batch"].toString(), "S40");
    EXPECT_EQ(r["exp_dt"].toDate(), QDate(2025, 1, 1));
    EXPECT_EQ(Money::from_variant(r["rate"]).fmt4(), "1.2345");
    EXPECT_EQ(Money::from_variant(r["sale12_amt"]).fmt4(), "12.3450");
    EXPECT_EQ(Money::from_variant(r["vat12_amt"]).fmt4(), "1.5431");
    EXPECT_EQ(Money::from_variant(r["row_amt"]).fmt2(), "13.89");
    EXPECT_EQ(r["sale_act"].toInt(), 3);
    EXPECT_EQ(r["tax_act"].toInt(), 13);
    // The note's date, as on a line added by hand: the draft counts on its day.
    EXPECT_EQ(r["inv_date"].toDate(), QDate(2025, 6, 14));
    EXPECT_EQ(units_left(40), 0);
    // A low-class line followed by an exempt one: each fills its own class only.
    const QVariantMap exempt =
        db().rows("select * from bills where code = ?", {qlonglong(o.written[2].code)}).front();
    EXPECT_EQ(Money::from_variant(exempt["sale0_amt"]).fmt4(), "6.0000");
    for (const char* c : {"sale4_amt", "disc_4", "vat4_amt"})
        EXPECT_TRUE(Money::from_variant(exempt[c]).is_zero()) << c;
    EXPECT_EQ(exempt["sale_act"].toInt(), 4);
    EXPECT_EQ(exempt["tax_act"].toInt(), 0);
}

TEST_F(DebitFill, TheLowestFreeSlot)
{
    billing::BillSlots bill;
    EXPECT_EQ(bill.first_free_slot(), 1);
    for (int s : {1, 2}) {
        billing::BillLine l;
        l.slot = s;
        l.code = s;
        bill.append(l);
    }
    EXPECT_EQ(bill.first_free_slot(), 3);
    for (int s = 3; s <= 8; ++s) {
        billing::BillLine l;
        l.slot = s;
        l.code = s;
        bill.append(l);
    }
    EXPECT_EQ(bill.first_free_slot(), 0);
    EXPECT_EQ(no_free_slot_box().prompt, "NONE OF THE ID IS FREE");
    EXPECT_EQ(no_supplier_chosen_box().prompt, "INVALID SELECTION");
}

TEST_F(DebitFill, RefusalsWriteNothing)
{
    stock(40, sun_pharma, 5, QDate(2025, 3, 1));
    FillOutcome o = fill(FillKind::supplier_units, medi_link);
    ASSERT_TRUE(o.box);
    EXPECT_EQ(o.box->prompt, "NO RECORDS FOUND");
    EXPECT_EQ(o.box->title, "TARVO");
    o = fill(FillKind::supplier_units, sun_pharma, "13/25");
    EXPECT_TRUE(o.limit_refused);
    EXPECT_FALSE(o.box);
    o = fill(FillKind::all_suppliers, 0, "  /  ");
    EXPECT_TRUE(o.limit_refused);
    EXPECT_EQ(number("select count(*) from bills"), 0);

    db().run_sql("delete from ledger_acts where code in (801, 802)");
    o = fill(FillKind::all_suppliers, 0);
    ASSERT_TRUE(o.box);
    EXPECT_EQ(o.box->prompt, "NO SUPPLIER ACCOUNTS FOUND.");
    EXPECT_EQ(number("select count(*) from bills"), 0);
}

TEST_F(DebitFill, AllSuppliersIntoOneSlotSupplierAfterSupplier)
{
    stock(40, medi_link, 5, QDate(2024, 1, 1));
    stock(41, sun_pharma, 5, QDate(2025, 3, 1));
    stock(42, sun_pharma, 5, QDate(2024, 3, 1));
    stock(43, 0, 5, QDate(2024, 3, 1));  // no supplier
    const FillOutcome o = fill(FillKind::all_suppliers, 0, "06/25", 2);
    EXPECT_FALSE(o.box);
    EXPECT_EQ(lines_of(2), "42:5 41:5 40:5");
}

// The batch's stock goes to another workstation while the fill runs: the
// data file refuses the line, a retry could not succeed, so the fill ends at
// once and keeps what it wrote.
TEST_F(DebitFill, ABatchLostMeanwhileEndsTheFillAtOnce)
{
    stock(40, sun_pharma, 5, QDate(2024, 1, 1));
    stock(41, sun_pharma, 5, QDate(2024, 2, 1));
    stock(42, sun_pharma, 5, QDate(2024, 3, 1));
    db().run_sql("create sequence fill_tries");
    db().run_sql(
        "create function lose_batch() returns trigger language plpgsql as $$ begin "
        "if new.invt_ref = 41 then perform nextval('fill_tries'); "
        "update inventory set a_sqty = 1 where code = 41; end if; return new; end $$");
    // Named to run before the data file's own stock trigger.
    db().run_sql(
        "create trigger a_lose_batch before insert on bills for each row execute function lose_batch()");
    const FillOutcome o = fill(FillKind::supplier_units, sun_pharma);
    ASSERT_TRUE(o.box);
    EXPECT_TRUE(o.box->prompt.startsWith("CHECK DATA\n") && o.box->prompt.size() > 11) << o.box->prompt.toStdString();
    EXPECT_EQ(o.box->style, 0);
    EXPECT_EQ(o.focus, billing::EntryField::Combo_prod);
    EXPECT_EQ(number("select last_value from fill_tries"), 1);
    ASSERT_EQ(o.written.size(), 1u);
    ASSERT_EQ(o.unwritten.size(), 2u);
    EXPECT_EQ(o.unwritten.front().inv_code, 41);
    EXPECT_EQ(lines_of(1), "40:5");
}

// Both workstations have read the supplier's batches and wait to write their
// first lines while another session holds those batches; let go together,
// each unit goes to one note.
TEST_F(DebitFill, TwoWorkstationsFillingFromOneSupplier)
{
    for (int i = 0; i < 12; ++i) stock(40 + i, sun_pharma, 5 + i, QDate(2024, 1 + i % 12, 1));
    Db holder = file.open_another();
    holder.begin();
    holder.run_sql("select 1 from inventory where supcode = ? for update", {qlonglong(sun_pharma)});
    std::vector<FillOutcome> outcomes(2);
    const std::vector<QString> failures =
        tarvo::test::workstations_released_together(2, file.params(), db(), holder, [&](Db& own, int i) {
            FillRequest r;
            r.kind = FillKind::supplier_units;
            r.supplier = sun_pharma;
            r.limit_text = "12/24";
            r.slot = 1;
            r.user_id = 5 + i;
            outcomes[size_t(i)] = fill_debit_note(own, r);
            return true;
        });
    EXPECT_TRUE(failures[0].isEmpty()) << failures[0].toStdString();
    EXPECT_TRUE(failures[1].isEmpty()) << failures[1].toStdString();
    EXPECT_EQ(number("select count(*) from inventory where a_sqty < 0"), 0);
    // No unit in both notes: what the lines took is what left the batches.
    EXPECT_EQ(number("select coalesce(sum(sqty), 0) from bills where op = 10"),
              number("select sum(p_sqty - a_sqty) from inventory"));
    EXPECT_EQ(
        number("select count(*) from (select invt_ref from bills group by invt_ref having count(*) > 1) d"),
        0);
    // A workstation that comes second may find every batch already taken.
    for (const FillOutcome& o : outcomes) {
        if (o.box) {
            EXPECT_TRUE(o.box->prompt.startsWith("CHECK DATA\n") || o.box->prompt == "NO RECORDS FOUND") << o.box->prompt.toStdString();
        }
    }
    EXPECT_EQ(long(outcomes[0].written.size() + outcomes[1].written.size()), 12);
}

}  // namespace
}  // namespace tarvo::credit_sales
