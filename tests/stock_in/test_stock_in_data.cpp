// The stock-in engine against a real data file: ADD, MODIFY and DELETE of a
// line, order bookings, the user's drafts, the product search and the
// earlier batches and purchases of a product.
#include "stock_in/stock_in_data.h"
#include "stock_in_fixture.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace tarvo::stock_in {
namespace {

using namespace tarvo::stock_in::test;

// The base class supplies the data file, the connection db() and state, whose cur_user_id the
// tests take as the user; SetUp puts in what the stock lines refer to.
class StockInData : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        // Tests lean on these rows: packs of 10 and 5 turn packs into units, both names start with
        // PARA for the search, and the manufacturers differ so that it can be narrowed to one.
        add_supplier(db(), 201, "ACME PHARMA", "2.50", "RAVI");
        add_manufacturer(db(), 1, "CIPLA");
        add_manufacturer(db(), 2, "SUN");
        add_product(db(), 7, "PARACETAMOL 500", 10, 1);
        add_product(db(), 8, "PARAFFIN GEL", 5, 2);
    }

    // Adds as the current user over db(). The line comes before the header here, the other way
    // round from add_stock_line.
    WriteOutcome add(const StockInMember& m, const StockLine& l, const EntryHeader& h,
                     bool order_mode = false)
    {
        return add_stock_line(db(), m, h, l, state.cur_user_id, order_mode);
    }
    long long inv_code() { return last_row_key(db(), "inv_code"); }
    // For a line that exists: the first row is taken without a look at the count, so the DELETE
    // test queries for itself to see that a line is gone.
    QVariantMap row(long code)
    {
        return db().rows("select * from inventory where code = ?", {qlonglong(code)}).at(0);
    }
    // What is still open on the order is qty less supplied. sup_fqty1 is not named and takes the
    // table's default. Supplier 201 is the one the tests put in the entry header.
    void add_order(int ord_no, long mcode, int qty, int fqty, int supplied)
    {
        const long long code = db().scalar("select coalesce(max(code), 0) + 1 from order_tbl").toLongLong();
        db().run_sql(
            "insert into order_tbl (code, mcode, supcode, qty, fqty, sup_qty1, ord_no, ord_exe, ord_can) "
            "values (?, ?, 201, ?, ?, ?, ?, 1, 0)",
            {code, qlonglong(mcode), qty, fqty, supplied, ord_no});
    }
    QVariantMap order(int ord_no, long mcode)
    {
        return db()
            .rows("select * from order_tbl where ord_no = ? and mcode = ?", {ord_no, qlonglong(mcode)})
            .at(0);
    }
};

TEST_F(StockInData, AddWritesTheLineAsTheUsersDraft)
{
    const long long before = inv_code();
    const WriteOutcome out = add(purchase_member(), stock_line(7, 2, 1, 10), entry_header(201));
    ASSERT_TRUE(out.ok) << out.prompt.toStdString();
    EXPECT_EQ(out.code, before + 1);
    EXPECT_EQ(inv_code(), before + 1);
    const QVariantMap r = row(out.code);
    // op and unsaved both carry the purchase's 3, and modify holds the user's id: together they
    // mark the row as this user's draft.
    EXPECT_EQ(r["op"].toInt(), 3);
    EXPECT_EQ(r["unsaved"].toInt(), 3);
    EXPECT_EQ(r["modify"].toInt(), state.cur_user_id);
    EXPECT_EQ(r["userid"].toInt(), state.cur_user_id);
    // Stock is kept in units: 2 packs and 1 free, 10 to the pack, make 30. The product's own
    // cur_stk has to rise by the same amount with the same ADD.
    EXPECT_EQ(r["a_sqty"].toInt(), 30);
    EXPECT_EQ(r["supcode"].toInt(), 201);
    EXPECT_EQ(r["pur_bill_no"].toString(), "INV-1");
    EXPECT_EQ(r["pur_bill_dt"].toDate(), QDate(2025, 5, 1));
    EXPECT_EQ(r["vdate"].toDate(), QDate(2025, 5, 2));  // the line's own input date
    EXPECT_EQ(r["exp_dt"].toDate(), QDate(2026, 2, 1));
    EXPECT_EQ(r["tax_act"].toInt(), 12);
    EXPECT_EQ(r["sale_act"].toInt(), 2);
    EXPECT_EQ(r["tag"].toString(), "FIRST BILL");
    EXPECT_EQ(db().scalar("select cur_stk from medicines where mcode = 7").toInt(), 30);
}

TEST_F(StockInData, DeliveryLinesTakeTheNoteColumnsAndTheInputDate)
{
    EntryHeader h = entry_header(201, "   ");  // a blank number keeps the table's default
    const WriteOutcome out = add(delivery_member(), stock_line(7, 1, 0, 10), h);
    ASSERT_TRUE(out.ok);
    // This member fills del_note_no and del_note_dt and leaves pur_bill_dt null. vdate comes from
    // the header's input date, 3 May, where the purchase takes the line's 2 May.
    const QVariantMap r = row(out.code);
    EXPECT_EQ(r["op"].toInt(), 4);
    EXPECT_EQ(r["unsaved"].toInt(), 4);
    EXPECT_EQ(r["del_note_no"].toString(), "-");
    EXPECT_EQ(r["del_note_dt"].toDate(), QDate(2025, 5, 1));
    EXPECT_TRUE(r["pur_bill_dt"].isNull());
    EXPECT_EQ(r["vdate"].toDate(), QDate(2025, 5, 3));
    EXPECT_EQ(r["tag"].toString(), "-");
}

TEST_F(StockInData, AccountsOfTheBatchFollowItsVatRate)
{
    // A default Money is 0. That rate has a sale account, 4, but no tax account, so tax_act reads
    // 0.
    StockLine exempt = stock_line(7, 1, 0, 10);
    exempt.tax_rate = Money{};
    const QVariantMap r = row(add(purchase_member(), exempt, entry_header(201)).code);
    EXPECT_EQ(r["sale_act"].toInt(), 4);
    EXPECT_EQ(r["tax_act"].toInt(), 0);
}

TEST_F(StockInData, AddGivesUpAfter76Tries)
{
    // Product 7 is held in another connection's open transaction, so the ADD cannot get through
    // and tries again up to its limit. The rollback ends the hold, and the row count shows that
    // none of the 76 tries left a line behind.
    HeldCounter held = hold_product(file, 7);
    const long long rows_before = db().scalar("select count(*) from inventory").toLongLong();

    const WriteOutcome out = add_stock_line(held.impatient, purchase_member(), entry_header(201),
                                            stock_line(7, 1, 0, 10), 1, false);
    held.holder.rollback();
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.tries, 76);
    EXPECT_EQ(out.prompt, "DATA CAN NOT BE UPDATED. TRY AGAIN.");
    EXPECT_EQ(out.title, "TARVO ");
    EXPECT_EQ(db().scalar("select count(*) from inventory").toLongLong(), rows_before);
}

TEST_F(StockInData, TwoWorkstationsGetDifferentKeys)
{
    Db other = file.open_another();
    const WriteOutcome a = add(purchase_member(), stock_line(7, 1, 0, 10), entry_header(201));
    const WriteOutcome b =
        add_stock_line(other, delivery_member(), entry_header(201), stock_line(8, 1, 0, 5), 2, false);
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_NE(a.code, b.code);
}

// The key each ADD names is the row it wrote, for every member (a customer
// return's row goes through the return writer), with two workstations adding
// in turn.
TEST_F(StockInData, EachAddNamesTheRowItWroteFromEitherWorkstation)
{
    Db other = file.open_another();
    const struct {
        const StockInMember* member;
        int op;
    } cases[] = {{&purchase_member(), 3}, {&delivery_member(), 4}, {&cr_note_member(), 2}, {&opening_member(), 1}};
    std::vector<long> codes;
    int n = 0;
    for (const auto& c : cases)
        for (Db* desk : {&db(), &other}) {
            // The apostrophe would end a quoted SQL string, so the batch has to reach the database
            // as a value; the number makes each row recognisable.
            const QString batch = QString("O'NEIL-%1").arg(++n);
            const WriteOutcome out =
                add_stock_line(*desk, *c.member, entry_header(201), stock_line(7, 2, 0, 10, batch), n, false);
            ASSERT_TRUE(out.ok) << out.prompt.toStdString();
            const QVariantMap r = row(out.code);
            EXPECT_EQ(r["batch"].toString(), batch);
            EXPECT_EQ(r["op"].toInt(), c.op);
            EXPECT_EQ(r["userid"].toInt(), n);
            EXPECT_EQ(out.a_sqty, r["a_sqty"].toLongLong());
            // xmin is PostgreSQL's own column for the transaction that wrote the current version
            // of a row. The version handed back must match it, so that a later write shows as a
            // difference.
            EXPECT_EQ(out.version, db().scalar("select xmin::text from inventory where code = ?",
                                               {qlonglong(out.code)}).toString());
            codes.push_back(out.code);
        }
    // A set drops duplicates, so equal sizes mean eight different keys; the count after it shows
    // one row for each ADD and no more.
    EXPECT_EQ(std::set<long>(codes.begin(), codes.end()).size(), codes.size());
    EXPECT_EQ(db().scalar("select count(*) from inventory").toInt(), int(codes.size()));
}

TEST_F(StockInData, OrderModeBooksWhatIsStillOpen)
{
    // 10 ordered with 4 supplied leaves 6 open, so 7 is refused with that figure. attempted is
    // false as well: this refusal does not count as a try at writing.
    add_order(12, 7, 10, 0, 4);
    EntryHeader h = entry_header(201);
    h.ord_no = 12;
    WriteOutcome out = add(purchase_member(), stock_line(7, 7, 0, 10), h, true);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.prompt, "Qty should not exceed 6");
    EXPECT_EQ(out.focus, Ctl::txt_p_qty);
    EXPECT_FALSE(out.attempted);

    // The 6 open packs bring the order to its 10. The 2 free ones are booked although none were
    // ordered: the limit holds for qty.
    out = add(purchase_member(), stock_line(7, 6, 2, 10), h, true);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(order(12, 7)["sup_qty1"].toInt(), 10);
    EXPECT_EQ(order(12, 7)["sup_fqty1"].toInt(), 2);
    EXPECT_EQ(row(out.code)["ord_no"].toInt(), 12);

    // A fully supplied order line is no longer found, so the answer is the same as for product 8,
    // which was not ordered.
    out = add(purchase_member(), stock_line(7, 1, 0, 10), h, true);
    EXPECT_EQ(out.prompt, "Product not found in this order");
    out = add(purchase_member(), stock_line(8, 1, 0, 5), h, true);
    EXPECT_EQ(out.prompt, "Product not found in this order");
}

TEST_F(StockInData, ModifyChangesEverythingOfAnUnsoldLine)
{
    const long code = add(purchase_member(), stock_line(7, 2, 0, 10), entry_header(201)).code;
    // Product, batch, pack and rate change at once: 3 + 1 packs of 5 make 20 units. The old 20
    // must leave product 7 as these arrive at product 8, or the stock totals would not match the
    // lines.
    StockLine l = stock_line(8, 3, 1, 5, "B9");
    l.tax_rate = Money::from_text("13.5");
    const WriteOutcome out = modify_stock_line(db(), purchase_member(), entry_header(201), l, code, 1, false);
    ASSERT_TRUE(out.ok) << out.prompt.toStdString();
    EXPECT_EQ(out.sold_units, 0);
    const QVariantMap r = row(code);
    EXPECT_EQ(r["mcode"].toInt(), 8);
    EXPECT_EQ(r["batch"].toString(), "B9");
    EXPECT_EQ(r["a_sqty"].toInt(), 20);
    EXPECT_EQ(r["tax_act"].toInt(), 13);
    EXPECT_EQ(r["sale_act"].toInt(), 3);
    EXPECT_EQ(r["unsaved"].toInt(), 3);  // still the user's draft
    EXPECT_EQ(db().scalar("select cur_stk from medicines where mcode = 7").toInt(), 0);
    EXPECT_EQ(db().scalar("select cur_stk from medicines where mcode = 8").toInt(), 20);

    // A rate of 0 names a sale account but no tax account, so only sale_act has a new value to
    // take.
    l.tax_rate = Money{};
    ASSERT_TRUE(modify_stock_line(db(), purchase_member(), entry_header(201), l, code, 1, false).ok);
    EXPECT_EQ(row(code)["sale_act"].toInt(), 4);
    EXPECT_EQ(row(code)["tax_act"].toInt(), 13);  // left as it was
}

TEST_F(StockInData, ModifyOfASoldLineKeepsItsProductAndItsSoldUnits)
{
    // 2 packs of 10, 10 units sold.
    const long code = add(purchase_member(), stock_line(7, 2, 0, 10), entry_header(201)).code;
    // The cases share this one line and run in order: the refusals must leave it at 20 units with
    // 10 sold, or the accepted case would start from something else.
    sell(db(), code, 10);
    // Units decide, not packs: 1 free pack of 5 is fewer than the 10 sold and is refused, while 1
    // pack of 10 covers them exactly and leaves 0 in stock.
    const struct {
        const char* name;
        StockLine line;
        const char* refusal;  // empty: accepted
    } cases[] = {
        {"another product", stock_line(8, 2, 0, 10),
         "YOU ARE MODIFYING A RECORD WHICH HAS SOLD QUANTITY.  PRODUCT CANNOT BE CHANGED. TO DO SO YOU WILL "
         "HAVE "
         "TO MODIFY THE CORRESPONDING BILLS."},
        {"fewer units than sold", stock_line(7, 0, 1, 5),
         "YOUR MODIFICATION LEADS TO NEGATIVE STOCK OF THE RECORD, HENCE NOT PERMITTED."},
        {"exactly the sold units", stock_line(7, 1, 0, 10), ""},
    };
    for (const auto& c : cases) {
        const WriteOutcome out =
            modify_stock_line(db(), purchase_member(), entry_header(201), c.line, code, 1, false);
        if (QString(c.refusal).isEmpty()) {
            ASSERT_TRUE(out.ok) << c.name << ": " << out.prompt.toStdString();
            EXPECT_EQ(out.sold_units, 10) << c.name;
        } else {
            EXPECT_FALSE(out.ok) << c.name;
            EXPECT_EQ(out.prompt.toStdString(), c.refusal) << c.name;
            EXPECT_EQ(out.title, " TARVO : REGRET") << c.name;
        }
    }
    EXPECT_EQ(row(code)["a_sqty"].toInt(), 0);
    EXPECT_EQ(row(code)["p_sqty"].toInt(), 1);
}

TEST_F(StockInData, ModifyOfASavedLineLeavesItSaved)
{
    const long code = add(purchase_member(), stock_line(7, 2, 0, 10), entry_header(201)).code;
    // Saved as voucher 5 and no longer held: not this screen's to change.
    db().run_sql("update inventory set modify = 0, unsaved = 0, vno = 5 where code = ?", {qlonglong(code)});
    // not_held gives the reason for this refusal: the row's modify no longer names user 1. The
    // quantity must stay at 2.
    const WriteOutcome refused =
        modify_stock_line(db(), purchase_member(), entry_header(201), stock_line(7, 3, 0, 10), code, 1, false);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.not_held);
    EXPECT_EQ(row(code)["p_sqty"].toInt(), 2);
    // Opened again by the user, as "Prev" opens it: MODIFY writes the draft
    // beside the saved line, which keeps its values, marks and number.
    const OpenedEntry opened = load_saved_entry(db(), purchase_member(), 5, 1);
    ASSERT_EQ(opened.result, OpenResult::opened);
    const long draft = opened.lines.at(0).code;
    ASSERT_TRUE(
        modify_stock_line(db(), purchase_member(), entry_header(201), stock_line(7, 3, 0, 10), draft, 1, false)
            .ok);
    const QVariantMap r = row(code);
    EXPECT_EQ(r["p_sqty"].toInt(), 2);
    EXPECT_EQ(r["modify"].toInt(), 1);
    EXPECT_EQ(r["unsaved"].toInt(), 0);
    EXPECT_EQ(r["vno"].toInt(), 5);
    const QVariantMap d = row(draft);
    // The draft has the new 3 packs but an a_sqty of 0, so its units do not add to the stock
    // beside the saved line. saved_entry ties it to voucher 5.
    EXPECT_EQ(d["p_sqty"].toInt(), 3);
    EXPECT_EQ(d["a_sqty"].toInt(), 0);
    EXPECT_EQ(d["saved_entry"].toInt(), 5);
    EXPECT_EQ(d["unsaved"].toInt(), 3);
}

TEST_F(StockInData, ModifyMovesTheOrderedQuantities)
{
    // Order of 20 + 2 free, 10 supplied by this line.
    add_order(12, 7, 20, 2, 0);
    EntryHeader h = entry_header(201);
    h.ord_no = 12;
    const long code = add(purchase_member(), stock_line(7, 10, 0, 10), h, true).code;
    ASSERT_EQ(order(12, 7)["sup_qty1"].toInt(), 10);

    // The line's own booking counts as open again: 20 ordered, less 10 supplied, plus the 10 given
    // back, allows 20, so 25 is refused.
    WriteOutcome out = modify_stock_line(db(), purchase_member(), h, stock_line(7, 25, 0, 10), code, 1, true);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.prompt, "Qty should not exceed 20");
    EXPECT_EQ(order(12, 7)["sup_qty1"].toInt(), 10);  // rolled back

    // The old booking is replaced, not added to: 10 - 10 + 12 = 12. The order is kept right even
    // when the other member changes the line.
    out = modify_stock_line(db(), delivery_member(), h, stock_line(7, 12, 1, 10), code, 1, true);
    ASSERT_TRUE(out.ok) << out.prompt.toStdString();
    EXPECT_EQ(order(12, 7)["sup_qty1"].toInt(), 12);
    EXPECT_EQ(order(12, 7)["sup_fqty1"].toInt(), 1);
}

TEST_F(StockInData, DeleteRemovesAnUnsoldLineAndGivesItsOrderBack)
{
    add_order(12, 7, 20, 2, 0);
    EntryHeader h = entry_header(201);
    h.ord_no = 12;
    // Books 10 and 2 free on the order; DELETE has to take both off again, back to 0.
    const long code = add(purchase_member(), stock_line(7, 10, 2, 10), h, true).code;
    EXPECT_EQ(delete_stock_line(db(), purchase_member(), code, 1), DeleteResult::deleted);
    EXPECT_TRUE(db().rows("select 1 from inventory where code = ?", {qlonglong(code)}).empty());
    EXPECT_EQ(order(12, 7)["sup_qty1"].toInt(), 0);
    EXPECT_EQ(order(12, 7)["sup_fqty1"].toInt(), 0);
    // A second DELETE finds no row, and its result differs from that of a refusal.
    EXPECT_EQ(delete_stock_line(db(), purchase_member(), code, 1), DeleteResult::vanished);
}

TEST_F(StockInData, DeleteRefusesALineSoldFrom)
{
    const long code = add(purchase_member(), stock_line(7, 2, 0, 10), entry_header(201)).code;
    sell(db(), code, 1);
    EXPECT_EQ(delete_stock_line(db(), purchase_member(), code, 1), DeleteResult::sold);
    EXPECT_EQ(row(code)["a_sqty"].toInt(), 19);
}

TEST_F(StockInData, DraftsComeBackPerUserAndPerForm)
{
    // Of the four drafts added here two count: C belongs to the delivery note and D to user 2, so
    // the purchase of user 1 gets back A and B, in the order they were added.
    const long first = add(purchase_member(), stock_line(7, 1, 0, 10, "A"), entry_header(201)).code;
    const long second = add(purchase_member(), stock_line(8, 2, 0, 5, "B"), entry_header(201)).code;
    add(delivery_member(), stock_line(7, 3, 0, 10, "C"), entry_header(201));
    Db other = file.open_another();
    add_stock_line(other, purchase_member(), entry_header(201), stock_line(7, 4, 0, 10, "D"), 2, false);
    db().run_sql("update medicines set packing = 12 where mcode = 7");

    EXPECT_TRUE(has_drafts(db(), 1, 3));
    EXPECT_FALSE(has_drafts(db(), 3, 3));
    const std::vector<StoredLine> lines = load_unsaved_lines(db(), purchase_member(), 1, 3);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].code, first);
    EXPECT_EQ(lines[1].code, second);
    EXPECT_EQ(lines[0].mname, "PARACETAMOL 500");
    EXPECT_EQ(lines[0].packing, 10);  // the line's own packing, whatever the product's is now
    EXPECT_EQ(lines[0].bill_no, "INV-1");
    EXPECT_EQ(lines[0].vdate, QDate(2025, 5, 2));
    EXPECT_EQ(load_unsaved_lines(db(), delivery_member(), 1, 4).size(), 1u);
}

TEST_F(StockInData, ProductSearch)
{
    add_product(db(), 9, "Parvovac", 1, 1);
    add_product(db(), 10, "PARA OLD", 1, 1, 0, 1);  // discontinued
    // Beside 500 MG TAB this shows how a typed % is taken: as an SQL wildcard, 50% would find
    // both.
    add_product(db(), 11, "50% GEL", 1, 1);
    add_product(db(), 12, "500 MG TAB", 1, 1);
    // As a wildcard, the _ in PAR_ would stand for one character and match PARACETAMOL too.
    add_product(db(), 13, "PAR_X", 1, 1);
    const long stocked = add(purchase_member(), stock_line(7, 2, 0, 10), entry_header(201)).code;
    StockLine broken = stock_line(8, 1, 0, 5);
    broken.stk_status = 7;  // not for sale: no stock in the list
    add(purchase_member(), broken, entry_header(201));
    ASSERT_GT(stocked, 0);

    // Puts name and stock in one string, so a product without stock ends in a bare colon. A
    // manufacturer of 0 means no restriction.
    auto names = [&](const QString& typed, long man = 0, int limit = product_search_limit) {
        QStringList out;
        for (const ProductMatch& p : list_matching_products(db(), typed, man, limit))
            out << p.name + ":" + p.stock;
        return out;
    };
    // The order is part of the result: by name, with _ after the letters. Lower-case typing finds
    // the names, and Parvovac comes out in capitals.
    EXPECT_EQ(names("par"), (QStringList{"PARACETAMOL 500:20", "PARAFFIN GEL:", "PARVOVAC:", "PAR_X:"}));
    EXPECT_EQ(names("PAR", 2), (QStringList{"PARAFFIN GEL:"}));
    EXPECT_EQ(names("50%"), (QStringList{"50% GEL:"}));  // "%" is the character, not a wildcard
    EXPECT_EQ(names("PAR_"), (QStringList{"PAR_X:"}));
    EXPECT_EQ(names("par", 0, 2), (QStringList{"PARACETAMOL 500:20", "PARAFFIN GEL:"}));
    EXPECT_TRUE(names("XYZ").isEmpty());
    const std::vector<ProductMatch> one = list_matching_products(db(), "PARAC", 0);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].mcode, 7);
    EXPECT_EQ(one[0].packing, "10");
    EXPECT_EQ(one[0].manufacturer, "CIPLA");
}

TEST_F(StockInData, EarlierBatchesAndPreviousPurchases)
{
    // Seven purchases of product 7 on successive days; the fifth has no bill date.
    for (int i = 1; i <= 7; ++i) {
        // Rate, bill date and line date follow i, so a wrong row shows in the figures: B6 costs
        // 96.00, was billed on 6 April and entered on 6 May.
        StockLine l = stock_line(7, i, 0, 10, QString("B%1").arg(i));
        l.line_date = QDate(2025, 5, i);
        l.p_rate = Money::whole(90 + i);
        EntryHeader h = entry_header(201, QString("INV-%1").arg(i));
        h.bill_date = QDate(2025, 4, i);
        add(purchase_member(), l, h);
    }
    db().run_sql("update inventory set pur_bill_dt = null where batch = 'B5'");
    db().run_sql("update inventory set supcode = 0 where batch = 'B7'");  // no supplier: not an earlier batch

    const std::vector<BatchEntry> batches = earlier_batches(db(), 7);
    // Six of the seven qualify and the list stops at five, latest first: B6 down to B2. B5 stays
    // in, since a bill date is not asked for here.
    ASSERT_EQ(batches.size(), 5u);
    EXPECT_EQ(batches[0].text, "MRP IN: 105.00 Batch : B6");
    EXPECT_EQ(batches[4].text, "MRP IN: 105.00 Batch : B2");

    const std::vector<PreviousPurchase> prev = previous_purchases(db(), 7);
    // The other way about from the batches: B5 is left out for want of a bill date, and B7 counts
    // although it has no supplier. That gives B7, B6, B4, B3, B2.
    ASSERT_EQ(prev.size(), 5u);
    EXPECT_EQ(prev[0].batch, "B7");
    EXPECT_EQ(prev[1].batch, "B6");
    EXPECT_EQ(prev[3].batch, "B3");
    EXPECT_EQ(prev[4].batch, "B2");
    const auto cells = previous_purchase_cells(prev[1]);
    // 96.00 a pack of 10 sold at 10.50 a unit: 9.4 % on cost, 8.57 % of the sale rate.
    EXPECT_EQ(cells[0], "9.4");
    EXPECT_EQ(cells[1], "8.57");
    EXPECT_EQ(cells[4], "96.00");
    EXPECT_EQ(cells[5], "5");
    // 10.50 with 5 % VAT is 11.025, rounded up to 11.03.
    EXPECT_EQ(cells[10], "11.03");
    EXPECT_EQ(cells[11], "RAVI");
    EXPECT_EQ(cells[12], "ACME PHARMA");
    EXPECT_EQ(cells[13], "INV-6");
    EXPECT_EQ(cells[14], "06/04/25");

    PreviousPurchase no_pack = prev[0];
    no_pack.packing = 0;
    EXPECT_EQ(previous_purchase_cells(no_pack)[0], "INVALID PARAMETER");
    EXPECT_EQ(previous_purchase_cells(no_pack)[1], "INVALID PARAMETER");

    // The code carried by a list entry is the key for reading the whole batch; an unknown code
    // gives no value.
    const std::optional<EarlierBatch> b = read_earlier_batch(db(), batches[0].code);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->batch, "B6");
    EXPECT_EQ(b->tax_type, 1);
    EXPECT_FALSE(read_earlier_batch(db(), 99999).has_value());
}

TEST_F(StockInData, ListsAndSwitches)
{
    add_rack(db(), 5, "Shelf a");
    EXPECT_EQ(list_suppliers(db()).at(0).text, "ACME PHARMA");
    EXPECT_EQ(list_manufacturers(db()).front().text, "CIPLA");
    EXPECT_EQ(list_racks(db()).back().text, "Shelf a");  // as stored
    EXPECT_EQ(supplier_discount(db(), 201), Money::from_text("2.5"));

    db().run_sql("insert into users (userid, user1, password) values (2, 'clerk', 'x')");
    // No row is added for either user before these two calls: user 1 has the switch all the same,
    // and for user 2 it is off.
    EXPECT_TRUE(user_switch_on(db(), 1, "all_modify_pur"));
    EXPECT_FALSE(user_switch_on(db(), 2, "all_modify_pur"));
    // A row alone is not enough: permit -1 turns the switch on, 0 leaves it off.
    db().run_sql(
        "insert into protect (mnu_name, user_id, permit) values ('all_modify_pur', 2, -1), "
        "('all_modify_del', 2, 0)");
    EXPECT_TRUE(user_switch_on(db(), 2, "all_modify_pur"));
    EXPECT_FALSE(user_switch_on(db(), 2, "all_modify_del"));
}

}  // namespace
}  // namespace tarvo::stock_in
