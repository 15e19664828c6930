// SAVE of purchases and delivery notes against a real data file: the
// day-book rows of the accounts and returns panels, the stamping of the
// lines, the supplier's open bill, a second SAVE of a reopened purchase, the
// atomic reopening, and the rollback of a save that fails part-way.
#include "support/marks_releases.h"
#include "stock_in/accounts_panel.h"
#include "stock_in/stock_in_data.h"
#include "stock_in/stock_in_save.h"
#include "stock_in_fixture.h"

#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace tarvo::stock_in {
namespace {

using namespace tarvo::stock_in::test;

using Boxes = std::initializer_list<std::pair<Ctl, const char*>>;


// Runs the save engine against a data file and reads the tables back to see what each SAVE wrote.
// Lines are first added as drafts; a document then names their codes and the panel figures, and
// the save posts day-book rows, the supplier's bill and the marks on the lines together. A
// reopened purchase goes the other way: its rows become panel figures with their row codes, and
// its lines become drafts beside the saved ones. Several tests use a second connection as another
// workstation, where the marks on the rows decide who holds an entry.
class StockInSave : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        add_supplier(db(), 201, "ACME PHARMA");
        add_supplier(db(), 202, "ZENITH DRUGS");
        add_panel_account(db(), 301, "FREIGHT INWARD");
        add_panel_account(db(), 302, "DISCOUNT RECEIVED", 39);
        add_product(db(), 7, "PARACETAMOL 500", 10);
    }

    // Adds a draft of 2 packs of 10 for supplier 201 and returns its code. With the voucher number
    // left at 0 it belongs to no saved entry until a document naming the code is saved.
    long add_line(const StockInMember& m = purchase_member(), const QString& batch = "B1", long vno = 0)
    {
        EntryHeader h = entry_header(201, "INV-7");
        h.vno = vno;
        const WriteOutcome out = add_stock_line(db(), m, h, stock_line(7, 2, 0, 10, batch), user(), false);
        EXPECT_TRUE(out.ok) << out.prompt.toStdString();
        return out.code;
    }
    int user() const { return state.cur_user_id; }
    // Reads the counter without drawing from it, so this is the number the next new entry will
    // get.
    long long next_vno() { return db().scalar("select vno from sequences").toLongLong(); }

    // Gives amounts without row codes or accounts, as on a fresh screen: each figure becomes a new
    // day-book row, and an addition or deduction still needs its account set.
    static PanelFigures figures(Boxes boxes)
    {
        PanelFigures f;
        for (const auto& [c, text] : boxes) f.amount[c] = box_amount(text);
        return f;
    }
    static StockDocument document(const PanelFigures& f, std::vector<long> lines, long vno = 0)
    {
        StockDocument d;
        // The spaces around the number are deliberate: the day book and the bill keep them, the
        // stock lines do not.
        d.header = entry_header(201, " INV-7 ");
        d.header.vno = vno;
        d.due_date = QDate(2025, 6, 1);
        d.panels = f;
        d.line_codes = std::move(lines);
        return d;
    }
    SaveOutcome save(const StockDocument& d, const StockInMember& m = purchase_member())
    {
        return save_stock_entry(db(), m, d, user());
    }
    // The panels as reopening the purchase fills them: each loaded box's
    // figure and row, and the accounts of its additions and deductions.
    PanelFigures reopened(long vno)
    {
        PanelFigures f;
        for (const LoadedBox& b : panels_from_rows(read_panel_rows(db(), vno), 201).boxes) {
            f.amount[b.box] = box_amount(b.text);
            // The code ties the box to its row. With it a second save changes or deletes that row
            // in place; a box without one gets a new row.
            f.row_code[b.box] = b.code;
            if (b.account)
                f.account[b.box] = b.account;
        }
        return f;
    }
    // Ordered by code, which is the order the rows were written in; the tests compare by position.
    std::vector<QVariantMap> day_book(const QString& v_type)
    {
        return db().rows("select * from daybok where v_type = ? order by code", {v_type});
    }
    QVariantMap line(long code)
    {
        return db().rows("select * from inventory where code = ?", {qlonglong(code)}).at(0);
    }
    int count(const char* table)
    {
        return db().scalar(QString("select count(*) from %1").arg(table)).toInt();
    }
};

// The bill comes from the boxes together: 1000 + 50 - 0.30 = 1049.70. A new purchase draws one
// voucher number, and the day-book rows, the bill and both lines all carry it.
TEST_F(StockInSave, APurchasePostsItsBoxesStampsItsLinesAndOpensTheBill)
{
    const long l1 = add_line();
    const long l2 = add_line(purchase_member(), "B2");
    const long long before = next_vno();
    PanelFigures f = figures({{Ctl::txt_pur_4, "1000"}, {Ctl::txt_vat_4, "50"}, {Ctl::txt_round, "-0.30"}});
    f.mrp_tot4 = box_amount("1260.50");
    const SaveOutcome out = save(document(f, {l1, l2}));
    ASSERT_TRUE(out.ok) << out.prompt.toStdString();
    EXPECT_TRUE(out.claimed);
    EXPECT_EQ(out.vno, before);
    EXPECT_EQ(next_vno(), before + 1);

    // Amounts are stored without a sign. The purchase and its VAT credit the supplier through
    // payact; the round off of -0.30 becomes 0.30 with the sides exchanged, so that it credits
    // account 23 instead.
    const struct {
        int recact, payact;
        const char* amount;
    } expected[] = {{16, 201, "1000.00"}, {20, 201, "50.00"}, {201, 23, "0.30"}};
    const auto rows = day_book("PR");
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const QVariantMap& r = rows[i];
        EXPECT_EQ(r["vno"].toLongLong(), out.vno);
        EXPECT_EQ(r["recact"].toInt(), expected[i].recact) << i;
        EXPECT_EQ(r["payact"].toInt(), expected[i].payact) << i;
        EXPECT_EQ(amt(r["amount"]), amt(expected[i].amount)) << i;
        EXPECT_EQ(r["pur_act"].toInt(), 201);
        EXPECT_EQ(r["dn_act"].toInt(), 0);
        EXPECT_EQ(r["pur_bill_no"].toString(), " INV-7 ");  // as typed
        EXPECT_EQ(r["bill_dt"].toDate(), QDate(2025, 5, 1));
        EXPECT_EQ(r["vdate"].toDate(), QDate(2025, 5, 3));
        EXPECT_EQ(r["due_dt"].toDate(), QDate(2025, 6, 1));
        EXPECT_EQ(r["lr_no"].toString(), "-");
        EXPECT_TRUE(r["lr_date"].isNull());  // no L.R. number, no L.R. date
        EXPECT_EQ(r["narration"].toString(), "-");
        EXPECT_EQ(r["unact"].toInt(), 0);
        EXPECT_EQ(r["sl_no"].toInt(), 0);
    }
    EXPECT_EQ(amt(rows[0]["mrp_tot_4"]), amt("1260.50"));
    // The M.R.P. total belongs to the row of its own purchase box; the VAT row beside it stays at
    // zero.
    EXPECT_EQ(amt(rows[1]["mrp_tot_4"]), amt("0.00"));
    EXPECT_TRUE(day_book("DN").empty());

    const auto bills = db().rows("select * from outstandings");
    ASSERT_EQ(bills.size(), 1u);
    EXPECT_EQ(bills[0]["vno"].toLongLong(), out.vno);
    EXPECT_EQ(bills[0]["v_type"].toString(), "PR");
    EXPECT_EQ(bills[0]["party_act"].toInt(), 201);
    EXPECT_EQ(bills[0]["bill_no"].toString(), " INV-7 ");
    EXPECT_EQ(amt(bills[0]["ori_cr_amt"]), amt("1049.70"));
    EXPECT_EQ(amt(bills[0]["cr_amt"]), amt("1049.70"));  // open by the data file's own logic
    EXPECT_EQ(bills[0]["adj_no"].toInt(), 0);

    for (long code : {l1, l2}) {
        const QVariantMap r = line(code);
        EXPECT_EQ(r["vno"].toLongLong(), out.vno);
        EXPECT_EQ(r["supcode"].toInt(), 201);
        // Both lines are checked, since each must be stamped and released from its draft state.
        EXPECT_EQ(r["pur_bill_no"].toString(), "INV-7");  // trimmed on the lines
        EXPECT_EQ(r["pur_bill_dt"].toDate(), QDate(2025, 5, 1));
        EXPECT_EQ(r["modify"].toInt(), 0);
        EXPECT_EQ(r["unsaved"].toInt(), 0);
        EXPECT_EQ(r["un_act"].toInt(), 0);
        EXPECT_EQ(r["out_state"].toInt(), 0);
    }
}

// Fills all the boxes of both panels, so that each has its type, sides and amount checked on the
// way out and its figure on the way back.
TEST_F(StockInSave, ReturnsPostTheOtherWayAndComeBackIntoTheirBoxes)
{
    const long l1 = add_line();
    PanelFigures f = figures({
        {Ctl::txt_pur_4, "1000"},      {Ctl::txt_vat_4, "50"},     {Ctl::txt_pur_12, "200"},
        {Ctl::txt_vat_12, "27"},       {Ctl::txt_pur_0, "30"},     {Ctl::txt_pur_is, "40"},
        {Ctl::txt_cst, "1.60"},        {Ctl::txt_round, "0.40"},   {Ctl::txt_debit, "12"},
        {Ctl::txt_credit, "15"},       {Ctl::txt_prtn_4, "100"},   {Ctl::txt_vrtn_4, "5"},
        {Ctl::txt_prtn_12, "10"},      {Ctl::txt_vrtn_12, "1.35"}, {Ctl::txt_rtn_0, "3"},
        {Ctl::txt_rtn_is, "4"},        {Ctl::txt_rtn_cst, "0.16"}, {Ctl::txt_rtn_novat, "150"},
        {Ctl::txt_rtn_round, "-0.20"}, {Ctl::txt_rtn_debit, "7"},  {Ctl::txt_rtn_credit, "2"},
    });
    f.account = {
        {Ctl::txt_debit, 302}, {Ctl::txt_credit, 301}, {Ctl::txt_rtn_debit, 301}, {Ctl::txt_rtn_credit, 302}};
    f.mrp_tot4 = box_amount("1300");
    f.mrp_tot12 = box_amount("260");
    f.mrp_rtn_tot4 = box_amount("130");
    f.mrp_rtn_tot12 = box_amount("13");
    f.note_no = "CN 4";
    f.narration = "  FIRST BILL ";
    StockDocument d = document(f, {l1});
    d.lr_no = " LR-9 ";
    d.lr_date = QDate(2025, 5, 2);
    d.outside_state = true;
    // 1000 + 50 + 200 + 27 + 30 + 40 + 1.60 + 0.40 make 1349.00; less the deduction of 12 and plus
    // the addition of 15 that is 1352.00.
    EXPECT_EQ(panel_total(f), box_amount("1352.00"));
    // The returns panel counts its last two boxes the other way round: 273.51 from the goods and
    // tax boxes, less 0.20 round off, plus the debit of 7, less the credit of 2, gives 278.31.
    EXPECT_EQ(returns_total(f), box_amount("278.31"));
    const SaveOutcome out = save(d);
    ASSERT_TRUE(out.ok) << out.prompt.toStdString();

    // Each row: the box, its type and sides.
    const struct {
        Ctl box;
        const char* v_type;
        int recact, payact;
        const char* amount;
    } expected[] = {
        {Ctl::txt_pur_4, "PR", 16, 201, "1000.00"},    {Ctl::txt_vat_4, "PR", 20, 201, "50.00"},
        {Ctl::txt_pur_12, "PR", 17, 201, "200.00"},    {Ctl::txt_vat_12, "PR", 21, 201, "27.00"},
        {Ctl::txt_pur_0, "PR", 18, 201, "30.00"},      {Ctl::txt_pur_is, "PR", 19, 201, "40.00"},
        {Ctl::txt_cst, "PR", 22, 201, "1.60"},         {Ctl::txt_round, "PR", 23, 201, "0.40"},
        {Ctl::txt_debit, "PR", 201, 302, "12.00"},     {Ctl::txt_credit, "PR", 301, 201, "15.00"},
        {Ctl::txt_prtn_4, "DN", 201, 16, "100.00"},    {Ctl::txt_vrtn_4, "DN", 201, 20, "5.00"},
        {Ctl::txt_prtn_12, "DN", 201, 17, "10.00"},    {Ctl::txt_vrtn_12, "DN", 201, 21, "1.35"},
        {Ctl::txt_rtn_0, "DN", 201, 18, "3.00"},       {Ctl::txt_rtn_is, "DN", 201, 19, "4.00"},
        {Ctl::txt_rtn_cst, "DN", 201, 22, "0.16"},     {Ctl::txt_rtn_novat, "DN", 201, 26, "150.00"},
        {Ctl::txt_rtn_round, "DN", 23, 201, "0.20"},   {Ctl::txt_rtn_debit, "DN", 201, 301, "7.00"},
        {Ctl::txt_rtn_credit, "DN", 302, 201, "2.00"},
    };
    const auto rows = db().rows("select * from daybok order by code");
    // One row for each filled box, 21 in all, and no further row for the totals.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        const QVariantMap& r = rows[i];
        const std::string box = ctl_name(expected[i].box).toStdString();
        EXPECT_EQ(r["v_type"].toString(), expected[i].v_type) << box;
        EXPECT_EQ(r["recact"].toInt(), expected[i].recact) << box;
        EXPECT_EQ(r["payact"].toInt(), expected[i].payact) << box;
        EXPECT_EQ(amt(r["amount"]), amt(expected[i].amount)) << box;
        EXPECT_EQ(r["vno"].toLongLong(), out.vno) << box;
        EXPECT_EQ(r["out_state"].toInt(), 1) << box;
        EXPECT_EQ(r["narration"].toString(), "FIRST BILL") << box;
        EXPECT_EQ(r["lr_no"].toString(), "LR-9") << box;
        EXPECT_EQ(r["lr_date"].toDate(), QDate(2025, 5, 2)) << box;
        // A returns row carries the note number in the bill number column and the supplier in
        // dn_act; a purchase row has the bill number as typed and the supplier in pur_act. The
        // column not used is 0.
        const bool returns = QString(expected[i].v_type) == "DN";
        EXPECT_EQ(r["pur_bill_no"].toString(), returns ? "CN 4" : " INV-7 ") << box;
        EXPECT_EQ(r["pur_act"].toInt(), returns ? 0 : 201) << box;
        EXPECT_EQ(r["dn_act"].toInt(), returns ? 201 : 0) << box;
    }
    // Rows 2, 10 and 12 are txt_pur_12, txt_prtn_4 and txt_prtn_12: each M.R.P. total sits with
    // the goods of its own rate and panel.
    EXPECT_EQ(amt(rows[2]["mrp_tot_12"]), amt("260.00"));
    EXPECT_EQ(amt(rows[10]["mrp_tot_4"]), amt("130.00"));
    EXPECT_EQ(amt(rows[12]["mrp_tot_12"]), amt("13.00"));
    // The supplier is owed the purchase less the returns: 1352.00 - 278.31 = 1073.69.
    EXPECT_EQ(amt(db().scalar("select ori_cr_amt from outstandings")), amt("1073.69"));
    EXPECT_EQ(line(l1)["out_state"].toInt(), 1);

    // Reading the rows back gives every box its figure and row again.
    const SavedPanels back = panels_from_rows(read_panel_rows(db(), out.vno), 201);
    ASSERT_EQ(back.boxes.size(), std::size(expected));
    for (size_t i = 0; i < back.boxes.size(); ++i) {
        const LoadedBox& b = back.boxes[i];
        EXPECT_EQ(b.box, expected[i].box) << i;
        EXPECT_EQ(b.code, rows[i]["code"].toLongLong()) << i;
        // Compared with the figure typed, sign included. The row of the returns round off holds
        // 0.20, so the minus has to be recovered from its sides.
        EXPECT_EQ(box_amount(b.text), f.value(b.box)) << ctl_name(b.box).toStdString();
        if (QString(expected[i].v_type) == "DN") {
            EXPECT_EQ(b.note_no.value_or("?"), "CN 4");
        }
    }
    EXPECT_EQ(back.boxes[18].text, "-0.2");  // a negative round off as a plain number
    EXPECT_EQ(back.boxes[0].mrp->second, "1300.00");
    ASSERT_TRUE(back.header.has_value());
    EXPECT_EQ(back.header->input_date, QDate(2025, 5, 3));
    EXPECT_EQ(back.header->lr_no, "LR-9");
    EXPECT_EQ(back.header->narration, "FIRST BILL");
}

// Covers the three things a second save can do to a row. The result is 50 - 0.30 + 200 = 249.70 on
// the same bill, under the same voucher number and without touching the counter.
TEST_F(StockInSave, ASecondSaveChangesDeletesAndAddsRowsByTheirCodes)
{
    const long l1 = add_line();
    const SaveOutcome first = save(document(
        figures({{Ctl::txt_pur_4, "1000"}, {Ctl::txt_vat_4, "50"}, {Ctl::txt_round, "0.40"}}), {l1}));
    ASSERT_TRUE(first.ok);
    // Kept to compare codes later: a row changed in place has its old code, one deleted and
    // written again would not.
    const auto before = day_book("PR");
    const long long counter = next_vno();

    ASSERT_EQ(load_saved_entry(db(), purchase_member(), first.vno, user()).result, OpenResult::opened);
    // While the purchase is open its saved line carries the user's number in modify, which is what
    // holds it against others.
    EXPECT_EQ(line(l1)["modify"].toInt(), user());
    PanelFigures f = reopened(first.vno);
    // Shows that the figure came back with its row; the changes below depend on that link.
    EXPECT_EQ(f.code(Ctl::txt_pur_4), before[0]["code"].toLongLong());
    f.amount[Ctl::txt_pur_4] = Money{};              // its row goes
    f.amount[Ctl::txt_round] = box_amount("-0.30");  // its row turns round
    f.amount[Ctl::txt_pur_12] = box_amount("200");   // a row is added
    const SaveOutcome again = save(document(f, {l1}, first.vno));
    ASSERT_TRUE(again.ok) << again.prompt.toStdString();
    EXPECT_EQ(again.vno, first.vno);
    EXPECT_FALSE(again.claimed);
    EXPECT_EQ(next_vno(), counter);

    const auto after = day_book("PR");
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0]["code"], before[1]["code"]);  // VAT kept in place
    EXPECT_EQ(amt(after[0]["amount"]), amt("50.00"));
    EXPECT_EQ(after[1]["code"], before[2]["code"]);  // round off reversed in place
    EXPECT_EQ(after[1]["recact"].toInt(), 201);
    EXPECT_EQ(after[1]["payact"].toInt(), 23);
    EXPECT_EQ(amt(after[1]["amount"]), amt("0.30"));
    EXPECT_EQ(after[2]["recact"].toInt(), 17);
    // A higher code than any row of the first save marks this as a new row, not the deleted one
    // used again.
    EXPECT_GT(after[2]["code"].toLongLong(), before[2]["code"].toLongLong());
    // Looked up by code in the whole table, so the row cannot merely have moved to another type or
    // voucher.
    EXPECT_EQ(db().scalar("select count(*) from daybok where code = ?", {before[0]["code"]}).toInt(), 0);

    const auto bills = db().rows("select * from outstandings where vno = ?", {qlonglong(first.vno)});
    ASSERT_EQ(bills.size(), 1u);
    EXPECT_EQ(amt(bills[0]["ori_cr_amt"]), amt("249.70"));
    EXPECT_EQ(amt(bills[0]["cr_amt"]), amt("249.70"));
    EXPECT_EQ(line(l1)["modify"].toInt(), 0);
    EXPECT_EQ(line(l1)["vno"].toLongLong(), first.vno);

    // The round off set to 0 loses its row.
    f = reopened(first.vno);
    f.amount[Ctl::txt_round] = Money{};
    ASSERT_TRUE(save(document(f, {l1}, first.vno)).ok);
    // The VAT and the 12 box are left. A round off of zero must not stay behind as a row of 0.00
    // on either side.
    EXPECT_EQ(day_book("PR").size(), 2u);
    EXPECT_EQ(db().scalar("select count(*) from daybok where payact = 23 or recact = 23").toInt(), 0);
}

// A saved purchase of 20 packs opened on a second workstation and its line
// changed to 25 packs: before SAVE the saved line, the stock, the day book
// and the supplier's open bill stand as saved; every way out without SAVE
// (cancelled, the workstation gone and its marks released) leaves them so,
// with nobody holding the purchase. Saved, the line takes the 25 packs in
// place, under its code, the stock moving by the 5 packs.
TEST_F(StockInSave, ASavedPurchaseChangedAndAbandonedStaysAsSaved)
{
    const StockInMember& m = purchase_member();
    EntryHeader h = entry_header(201, "GM-7731");
    const WriteOutcome w = add_stock_line(db(), m, h, stock_line(7, 20, 0, 10, "B1"), user(), false);
    ASSERT_TRUE(w.ok);
    const SaveOutcome first = save(document(figures({{Ctl::txt_pur_4, "2770.82"}, {Ctl::txt_vat_4, "138.54"}}),
                                            {w.code}));
    ASSERT_TRUE(first.ok);
    // Puts all that the purchase touches into one string: the line, the stock of product 7, the
    // day-book rows and the bill. The modify and unsaved marks are left out because opening the
    // purchase may change them without changing what was saved.
    const auto state_of = [&] {
        return db()
            .scalar("select (select (to_jsonb(i) - 'modify' - 'unsaved')::text from inventory i where code = ?) "
                    "|| ' | ' || (select cur_stk from medicines where mcode = 7) || ' | ' || (select string_agg("
                    "recact || '>' || payact || ' ' || amount, ', ' order by code) from daybok where vno = ?) || "
                    "' | ' || (select string_agg(cr_amt || '/' || ori_cr_amt, ', ') from outstandings where vno = ?)",
                    {qlonglong(w.code), qlonglong(first.vno), qlonglong(first.vno)})
            .toString();
    };
    const QString saved = state_of();
    // 20 packs of 10 are 200 units. This also proves the snapshot has content: in SQL one null
    // part makes the whole joined text null, and two empty strings would compare equal below.
    ASSERT_TRUE(saved.contains("\"a_sqty\": 200")) << saved.toStdString();

    for (const char* way : {"cancelled", "released"}) {
        SCOPED_TRACE(way);
        // A separate connection with user 2 plays the second workstation, while the snapshots are
        // read through the first.
        Db other = file.open_another();
        const OpenedEntry opened = load_saved_entry(other, m, first.vno, 2);
        ASSERT_EQ(opened.result, OpenResult::opened);
        ASSERT_EQ(opened.lines.size(), 1u);
        const long draft = opened.lines[0].code;
        EXPECT_NE(draft, w.code) << "the screen works on a draft beside the saved line";
        EXPECT_EQ(opened.lines[0].vno, first.vno);
        EntryHeader again = h;
        // The header must name the voucher, so that the changed draft stays part of the saved
        // purchase and does not become a line of a new one.
        again.vno = first.vno;
        const WriteOutcome changed =
            modify_stock_line(other, m, again, stock_line(7, 25, 0, 10, "B1"), draft, 2, false);
        ASSERT_TRUE(changed.ok) << changed.prompt.toStdString();
        // Checked while the draft already says 25 packs: the change must not yet have reached the
        // stock or the saved line.
        EXPECT_EQ(state_of(), saved) << "nothing of the change before SAVE";

        if (QString(way) == "cancelled") {
            ASSERT_TRUE(cancel_saved_entry(other, m, first.vno, 2));
        } else {
            // The connection is closed first, so that the workstation is really gone when the
            // release looks for marks left behind. The release then runs from the surviving
            // connection.
            other.close();
            ASSERT_TRUE(tarvo::test::release_locked_data(db()));
        }
        EXPECT_EQ(state_of(), saved);
        // Covers both traces of an opened entry, marks on the saved line and drafts beside it. A
        // leftover would also spoil the next pass, which opens the same purchase.
        EXPECT_EQ(db().scalar("select count(*) from inventory where modify <> 0 or saved_entry <> 0").toInt(), 0);
    }

    // Saved: the line takes the change in place.
    const OpenedEntry opened = load_saved_entry(db(), m, first.vno, user());
    ASSERT_EQ(opened.result, OpenResult::opened);
    EntryHeader again = h;
    again.vno = first.vno;
    ASSERT_TRUE(modify_stock_line(db(), m, again, stock_line(7, 25, 0, 10, "B1"), opened.lines[0].code, user(),
                                  false)
                    .ok);
    // The document names the draft's code, not that of the saved line; the save carries the
    // draft's contents over to the saved line.
    ASSERT_TRUE(save(document(reopened(first.vno), {opened.lines[0].code}, first.vno)).ok);
    EXPECT_EQ(line(w.code)["p_sqty"].toInt(), 25);
    EXPECT_EQ(line(w.code)["a_sqty"].toInt(), 250);
    // The stock rises by the difference, 5 packs of 10, from 200 to 250. Posting the draft as a
    // new line would have given 450.
    EXPECT_EQ(db().scalar("select cur_stk from medicines where mcode = 7").toInt(), 250);
    // One row is left: the draft is gone once its contents are in the saved line.
    EXPECT_EQ(db().scalar("select count(*) from inventory").toInt(), 1);
}

// A saved purchase opened again on a second workstation, one of its lines
// cut, deleted or given another product while unsold, as MODIFY and DELETE
// allow; a bill then sells from the saved row before the SAVE. The SAVE is
// refused with the box MODIFY or DELETE gives for a sold line, nothing of it
// stays, and the entry waits in the form: closed, it stays as saved.
TEST_F(StockInSave, ALineSoldFromAfterItWasChangedRefusesTheSaveWithItsBox)
{
    const StockInMember& m = purchase_member();
    add_product(db(), 8, "D'CAL GEL", 5);
    struct Case {
        const char* change;
        int units_sold;
        const char* prompt;
        const char* title;
    };
    // The sale of 151 is the smallest that stops the cut. The saved row has 200 units and the cut
    // to 50 takes 150 away, so after selling 151 the 49 left would become -1. For a deleted line
    // or a changed product a single unit sold is enough.
    const Case cases[] = {
        {"cut", 151, "YOUR MODIFICATION LEADS TO NEGATIVE STOCK OF THE RECORD, HENCE NOT PERMITTED.",
         " TARVO : REGRET"},
        {"deleted", 1, "ROW CANNOT BE DELETED AS PRODUCT FROM THIS ENTRY IS SOLD.",
         "TARVO : INVALID OPERATION"},
        {"product", 1,
         "YOU ARE MODIFYING A RECORD WHICH HAS SOLD QUANTITY.  PRODUCT CANNOT BE CHANGED. TO DO SO YOU WILL "
         "HAVE TO "
         "MODIFY THE CORRESPONDING BILLS.",
         " TARVO : REGRET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Each pass saves a purchase of its own under its own bill number, since the earlier ones
        // stay in the data file.
        EntryHeader h = entry_header(201, QString("GM-%1").arg(c.change));
        const WriteOutcome w1 = add_stock_line(db(), m, h, stock_line(7, 20, 0, 10, "B1"), user(), false);
        const WriteOutcome w2 = add_stock_line(db(), m, h, stock_line(8, 12, 0, 5, "G1"), user(), false);
        ASSERT_TRUE(w1.ok && w2.ok);
        const SaveOutcome first = save(
            document(figures({{Ctl::txt_pur_4, "2770.82"}, {Ctl::txt_vat_4, "138.54"}}), {w1.code, w2.code}));
        ASSERT_TRUE(first.ok) << first.prompt.toStdString();

        Db other = file.open_another();
        const OpenedEntry opened = load_saved_entry(other, m, first.vno, 2);
        ASSERT_EQ(opened.result, OpenResult::opened);
        ASSERT_EQ(opened.lines.size(), 2u);
        const long draft = opened.lines[0].code;
        EntryHeader again = h;
        again.vno = first.vno;
        // The codes the screen would still show; a deleted line drops out of this list and so is
        // not named in the document.
        std::vector<long> shown{draft, opened.lines[1].code};
        const QString change(c.change);
        if (change == "cut") {
            // 20 packs of 10 to 5: 50 units, with nothing sold yet.
            ASSERT_TRUE(
                modify_stock_line(other, m, again, stock_line(7, 5, 0, 10, "B1"), draft, 2, false).ok);
        } else if (change == "deleted") {
            ASSERT_EQ(delete_stock_line(other, m, draft, 2), DeleteResult::deleted);
            shown.erase(shown.begin());
        } else {
            ASSERT_TRUE(
                modify_stock_line(other, m, again, stock_line(8, 20, 0, 10, "B1"), draft, 2, false).ok);
        }
        // Sells from the saved row, which is the one bills see while the draft waits on the other
        // workstation. It has to come after the change, because MODIFY and DELETE would otherwise
        // have refused at once.
        sell(db(), w1.code, c.units_sold);
        // Takes in all stock lines, drafts and marks included, and the stock of each product. Only
        // the time stamp is left out.
        const auto state_of = [&] {
            return db()
                .scalar(
                    "select string_agg((to_jsonb(i) - 'time_stamp')::text, ' ' order by code) || ' | ' || "
                    "(select string_agg(mcode || ':' || cur_stk, ' ' order by mcode) from medicines) "
                    "from inventory i")
                .toString();
        };
        // Taken after the sale, so that the sale counts as part of the state the refused SAVE must
        // leave.
        const QString before = state_of();

        const SaveOutcome out =
            save_stock_entry(other, m, document(reopened(first.vno), shown, first.vno), 2);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.prompt, c.prompt);
        EXPECT_EQ(out.title, c.title);
        EXPECT_EQ(out.style, mb_ok + mb_critical);
        // The entry already has its number, so a refused second SAVE draws none.
        EXPECT_FALSE(out.claimed);
        EXPECT_EQ(state_of(), before) << "nothing of the refused SAVE";

        ASSERT_TRUE(cancel_saved_entry(other, m, first.vno, 2));
        EXPECT_EQ(line(w1.code)["p_sqty"].toInt(), 20);
        EXPECT_EQ(line(w1.code)["mcode"].toInt(), 7);
        // The sale stands and the change does not: 49 units are left after the cut, 199 in the
        // other two cases.
        EXPECT_EQ(line(w1.code)["a_sqty"].toInt(), 200 - c.units_sold);
        EXPECT_EQ(db().scalar("select count(*) from inventory where modify <> 0 or saved_entry <> 0").toInt(),
                  0);
    }
}

// A purchase booked on order 12 opened again on a second workstation: one
// line changed (20 + 2 free packs to 25 + 3), one deleted, one added, each
// booked on the order as the screen does it. Abandoned, cancelled or
// released once that workstation is gone, the order has what the saved
// purchase booked on it, no more and no less.
TEST_F(StockInSave, AnAbandonedPurchaseGivesItsOrderBackWhatTheDraftsBooked)
{
    const StockInMember& m = purchase_member();
    add_product(db(), 8, "D'CAL GEL", 5);
    // Order 12 to Acme as its SAVE writes it: 40 + 4 packs of one, 30 of the other.
    db().run_sql(
        "insert into order_tbl (code, mcode, man_code, supcode, qty, fqty, ord_date, schm_disc, ord_no, avg_sal, "
        "ord_exe) values (1, 7, 0, 201, 40, 4, '2025-04-01', 0, 12, 0, 1), "
        "(2, 8, 0, 201, 30, 0, '2025-04-01', 0, 12, 0, 1)");
    // Reads what is booked on the order as one text, product:packs+free packs, so that both
    // products are compared at once.
    const auto booked = [&] {
        return db()
            .scalar("select string_agg(mcode || ':' || sup_qty1 || '+' || sup_fqty1, ' ' order by mcode) "
                    "from order_tbl where ord_no = 12")
            .toString();
    };
    EntryHeader h = entry_header(201, "GM-7731");
    h.ord_no = 12;
    // The last argument, true here, makes the line book its packs on the order named in the
    // header. The other tests pass false and leave orders alone.
    const WriteOutcome l7 = add_stock_line(db(), m, h, stock_line(7, 20, 2, 10, "B1"), user(), true);
    const WriteOutcome l8 = add_stock_line(db(), m, h, stock_line(8, 12, 0, 5, "G1"), user(), true);
    ASSERT_TRUE(l7.ok && l8.ok);
    const SaveOutcome first =
        save(document(figures({{Ctl::txt_pur_4, "2770.82"}, {Ctl::txt_vat_4, "138.54"}}), {l7.code, l8.code}));
    ASSERT_TRUE(first.ok);
    ASSERT_EQ(booked(), "7:20+2 8:12+0");

    for (const char* way : {"cancelled", "released"}) {
        SCOPED_TRACE(way);
        Db other = file.open_another();
        const OpenedEntry opened = load_saved_entry(other, m, first.vno, 2);
        ASSERT_EQ(opened.result, OpenResult::opened);
        ASSERT_EQ(opened.lines.size(), 2u);
        EntryHeader again = h;
        again.vno = first.vno;
        ASSERT_TRUE(modify_stock_line(other, m, again, stock_line(7, 25, 3, 10, "B1"), opened.lines[0].code, 2, true)
                        .ok);
        ASSERT_EQ(delete_stock_line(other, m, opened.lines[1].code, 2), DeleteResult::deleted);
        ASSERT_TRUE(add_stock_line(other, m, again, stock_line(8, 6, 0, 5, "G2"), 2, true).ok);
        // Product 7 goes from 20 + 2 to 25 + 3. Product 8 loses its 12 with the deleted line and
        // gains 6 from the added one. The order moves with the drafts at once, which is why giving
        // up the entry has to undo it.
        ASSERT_EQ(booked(), "7:25+3 8:6+0") << "the screen books as it goes";

        if (QString(way) == "cancelled") {
            ASSERT_TRUE(cancel_saved_entry(other, m, first.vno, 2));
        } else {
            other.close();
            ASSERT_TRUE(tarvo::test::release_locked_data(db()));
        }
        // Each kind of change needs its own undoing: the difference of the changed line, the full
        // quantity of the deleted one and the booking of the added one. The second pass starts
        // from these same figures.
        EXPECT_EQ(booked(), "7:20+2 8:12+0");
        EXPECT_EQ(db().scalar("select count(*) from inventory where modify <> 0 or saved_entry <> 0").toInt(), 0);
    }
}

// The bill keeps two amounts: ori_cr_amt is its full total and cr_amt what is still open. With 300
// settled, 1000 leaves 700 open, and after the total is raised to 1200 it leaves 900.
TEST_F(StockInSave, TheOpenAmountFollowsTheNewTotalLessItsSettlements)
{
    const long l1 = add_line();
    const SaveOutcome first = save(document(figures({{Ctl::txt_pur_4, "1000"}}), {l1}));
    ASSERT_TRUE(first.ok);
    // A payment settles 300 of the bill.
    db().run_sql(
        "insert into outstandings (vno, sl_no, v_type, party_act, bill_no, dr_amt, ori_dr_amt, adj_no) "
        "values (9000, 1, 'PV', 201, ?, 300, 300, ?)",
        {" INV-7 ", qlonglong(first.vno)});
    const char* open_sql = "select cr_amt from outstandings where vno = ? and adj_no = 0";
    EXPECT_EQ(amt(db().scalar(open_sql, {qlonglong(first.vno)})), amt("700"));

    ASSERT_EQ(load_saved_entry(db(), purchase_member(), first.vno, user()).result, OpenResult::opened);
    PanelFigures f = reopened(first.vno);
    f.amount[Ctl::txt_pur_4] = box_amount("1200");
    ASSERT_TRUE(save(document(f, {l1}, first.vno)).ok);
    // The bill is changed in place. A second row for the voucher would leave the payment set
    // against only one of them.
    EXPECT_EQ(db().scalar("select count(*) from outstandings where vno = ?", {qlonglong(first.vno)}).toInt(),
              1);
    EXPECT_EQ(amt(db().scalar("select ori_cr_amt from outstandings where vno = ?", {qlonglong(first.vno)})),
              amt("1200"));
    EXPECT_EQ(amt(db().scalar(open_sql, {qlonglong(first.vno)})), amt("900"));
}

TEST_F(StockInSave, NoAccountsMarksEveryRowAndAPurchaseWithoutValueMarksItsLines)
{
    // The mark on the rows and the bill follows the user's choice alone, while the lines are
    // marked by that choice or by a total of 0. The third case shows the two apart: the lines are
    // marked though accounts were wanted.
    const struct {
        bool no_accounts;
        const char* pur_4;
        int rows_unact, bill_unact, lines_un_act;
    } cases[] = {
        {false, "100", 0, 0, 0},
        {true, "100", 1, 1, 1},
        {false, "0", 0, 0, 1},  // total 0: unaccounted stock, the open bill keeps the mark
        {true, "0", 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pur_4) + (c.no_accounts ? " no accounts" : ""));
        // The queries below have no voucher condition, so what the previous case posted must go
        // first.
        db().run_sql("delete from daybok");
        db().run_sql("delete from outstandings");
        const long l1 = add_line();
        PanelFigures f = figures({{Ctl::txt_pur_4, c.pur_4}, {Ctl::txt_prtn_4, c.pur_4}});
        // Halves the returns figure, 50 against 100, so that a case with value has rows of both
        // types and a bill above zero.
        f.amount[Ctl::txt_prtn_4] = f.value(Ctl::txt_pur_4) / Money::whole(2);
        f.no_accounts = c.no_accounts;
        const SaveOutcome out = save(document(f, {l1}));
        ASSERT_TRUE(out.ok);
        for (const QVariantMap& r : db().rows("select * from daybok"))
            EXPECT_EQ(r["unact"].toInt(), c.rows_unact);
        EXPECT_EQ(db().scalar("select unact from outstandings").toInt(), c.bill_unact);
        EXPECT_EQ(line(l1)["un_act"].toInt(), c.lines_un_act);

        // Reopened and saved again, the mark stays.
        if (c.no_accounts && QString(c.pur_4) != "0") {
            const SavedPanels back = panels_from_rows(read_panel_rows(db(), out.vno), 201);
            ASSERT_TRUE(back.header.has_value());
            EXPECT_TRUE(back.header->no_accounts);
            ASSERT_EQ(load_saved_entry(db(), purchase_member(), out.vno, user()).result, OpenResult::opened);
            PanelFigures again = reopened(out.vno);
            // The mark is not among the figures that reopened() fills. It has to be carried over
            // from the header, or the second save would be made without it.
            again.no_accounts = back.header->no_accounts;
            ASSERT_TRUE(save(document(again, {l1}, out.vno)).ok);
            EXPECT_EQ(db().scalar("select count(*) from daybok where unact = 1").toInt(), 2);
            EXPECT_EQ(db().scalar("select unact from outstandings").toInt(), 1);
        }
    }
}

// Goes through failures on a new entry and then on a saved one. Each time the tables are compared
// with their state before the attempt, because some rows may already have been written when the
// failure comes.
TEST_F(StockInSave, AFailureAnywhereLeavesNothingOfTheSave)
{
    const long l1 = add_line();
    const long long counter = next_vno();
    // An addition with no account chosen fails after the purchase rows are written.
    PanelFigures f = figures({{Ctl::txt_pur_4, "1000"}, {Ctl::txt_vat_4, "50"}, {Ctl::txt_credit, "10"}});
    SaveOutcome out = save(document(f, {l1}));
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.prompt, "DATA CAN NOT BE UPDATED. TRY AGAIN.");
    EXPECT_EQ(out.style, mb_ok + mb_critical);
    EXPECT_EQ(count("daybok"), 0);
    EXPECT_EQ(count("outstandings"), 0);
    // The line is still the user's draft, with its mark and without a voucher number, so the same
    // entry can be saved once the cause is put right.
    EXPECT_EQ(line(l1)["unsaved"].toInt(), 3);
    EXPECT_EQ(line(l1)["modify"].toInt(), user());
    EXPECT_EQ(line(l1)["vno"].toInt(), 0);
    EXPECT_TRUE(out.claimed);  // the number was drawn before the transaction and stays used
    EXPECT_EQ(next_vno(), counter + 1);

    // A negative figure that got past the screen, or a line gone from the
    // data file, fail the same way.
    const long gone = add_line(purchase_member(), "B9");
    db().run_sql("delete from inventory where code = ?", {qlonglong(gone)});
    // In the second document l1 is in order and only the other line is missing; l1 must come out
    // as a draft all the same.
    for (const StockDocument& d :
         {document(figures({{Ctl::txt_pur_4, "1000"}, {Ctl::txt_pur_0, "-5"}}), {l1}),
          document(figures({{Ctl::txt_pur_4, "1000"}}), {l1, gone})}) {
        out = save(d);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(count("daybok"), 0);
        EXPECT_EQ(count("outstandings"), 0);
        EXPECT_EQ(line(l1)["unsaved"].toInt(), 3);
    }

    // A purchase saved before keeps its rows when its second SAVE fails.
    const SaveOutcome saved =
        save(document(figures({{Ctl::txt_pur_4, "1000"}, {Ctl::txt_vat_4, "50"}}), {l1}));
    ASSERT_TRUE(saved.ok);
    const auto rows = db().rows("select * from daybok order by code");
    ASSERT_EQ(load_saved_entry(db(), purchase_member(), saved.vno, user()).result, OpenResult::opened);
    f = reopened(saved.vno);
    // Clearing this box would delete a saved row, and the deduction added next has no account, so
    // the save fails. The deleted row has to be there again afterwards.
    f.amount[Ctl::txt_pur_4] = Money{};
    f.amount[Ctl::txt_debit] = box_amount("5");
    out = save(document(f, {l1}, saved.vno));
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(out.claimed);
    // Compares whole rows, codes included, so a row deleted and written afresh would be noticed.
    EXPECT_EQ(db().rows("select * from daybok order by code"), rows);
    EXPECT_EQ(amt(db().scalar("select ori_cr_amt from outstandings")), amt("1050"));
    EXPECT_EQ(line(l1)["modify"].toInt(), user());  // still the user's draft, to be saved again
}

// A delivery note draws its voucher number from the same counter as a purchase, but has its own
// columns for number and date on the lines.
TEST_F(StockInSave, ADeliveryNoteStampsItsLinesAndPostsNothing)
{
    const long l1 = add_line(delivery_member());
    const long long counter = next_vno();
    StockDocument d = document(figures({}), {l1});
    // The draft was added under INV-7 with other dates. The values found on the line below can
    // therefore come only from the header given to the save.
    d.header.bill_no = " DN-3 ";
    d.header.bill_date = QDate(2025, 5, 4);
    d.header.input_date = QDate(2025, 5, 6);
    const SaveOutcome out = save(d, delivery_member());
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.vno, counter);
    EXPECT_EQ(next_vno(), counter + 1);
    const QVariantMap r = line(l1);
    EXPECT_EQ(r["vno"].toLongLong(), counter);
    EXPECT_EQ(r["del_note_no"].toString(), "DN-3");
    EXPECT_EQ(r["del_note_dt"].toDate(), QDate(2025, 5, 4));
    EXPECT_EQ(r["vdate"].toDate(), QDate(2025, 5, 6));
    EXPECT_EQ(r["modify"].toInt(), 0);
    EXPECT_EQ(r["unsaved"].toInt(), 0);
    EXPECT_EQ(count("daybok"), 0);
    EXPECT_EQ(count("outstandings"), 0);
}

// Checks who may open an entry and what opening does to its lines: drafts appear beside them, the
// saved lines are marked with the user, and the entry leaves the other workstation's list.
TEST_F(StockInSave, ReopeningTakesTheLinesOnceAndOnlyFromTheList)
{
    const long l1 = add_line();
    const long l2 = add_line(purchase_member(), "B2");
    const SaveOutcome out = save(document(figures({{Ctl::txt_pur_4, "100"}}), {l1, l2}));
    ASSERT_TRUE(out.ok);
    add_line(purchase_member(), "B3");  // a draft of a new entry: not a saved one

    auto listed = list_saved_entries(db(), purchase_member(), 201);
    // One entry for two lines, and none for the draft B3.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].bill_no, "INV-7");
    EXPECT_EQ(listed[0].vno, out.vno);
    EXPECT_TRUE(list_saved_entries(db(), delivery_member(), 201).empty());
    EXPECT_TRUE(list_saved_entries(db(), purchase_member(), 202).empty());

    const OpenedEntry mine = load_saved_entry(db(), purchase_member(), out.vno, user());
    ASSERT_EQ(mine.result, OpenResult::opened);
    ASSERT_EQ(mine.lines.size(), 2u);
    // Drafts of the saved lines, in their order, beside them; the saved
    // lines are held as saved.
    EXPECT_EQ(line(mine.lines[0].code)["saved_row"].toLongLong(), l1);
    EXPECT_EQ(mine.lines[1].batch, "B2");
    EXPECT_EQ(line(mine.lines[1].code)["unsaved"].toInt(), 3);
    EXPECT_EQ(line(l2)["unsaved"].toInt(), 0);

    // Another workstation, with a list read before, is refused and changes nothing.
    Db other = file.open_another();
    EXPECT_EQ(load_saved_entry(other, purchase_member(), out.vno, 2).result, OpenResult::refused);
    EXPECT_EQ(line(l1)["modify"].toInt(), user());
    EXPECT_EQ(line(l2)["modify"].toInt(), user());
    // An entry that is open somewhere is no longer offered to others.
    EXPECT_TRUE(list_saved_entries(other, purchase_member(), 201).empty());
    // Number 0 is shared by the drafts of new entries, B3 among them, so it must not open as
    // though it were a saved purchase.
    EXPECT_EQ(load_saved_entry(other, purchase_member(), 0, 2).result, OpenResult::refused);
    // The number exists, but as a purchase; asked for as a delivery note it is refused too.
    EXPECT_EQ(load_saved_entry(other, delivery_member(), out.vno, 2).result, OpenResult::refused);
}

// Two workstations choose the same entry at the same moment: the second
// waits for the first one's rows and then finds them taken.
TEST_F(StockInSave, TwoWorkstationsOpeningTogetherOneIsRefused)
{
    const long l1 = add_line();
    const SaveOutcome out = save(document(figures({{Ctl::txt_pur_4, "100"}}), {l1}));
    ASSERT_TRUE(out.ok);

    Db first = file.open_another();
    first.begin();
    // Marks the lines as opening would, inside a transaction left uncommitted. Its row locks are
    // what the second workstation has to wait behind.
    first.run_sql("update inventory set modify = 5, unsaved = 3 where vno = ?", {qlonglong(out.vno)});

    // Starts as a result the test does not accept, so a thread that never gets its answer cannot
    // pass.
    OpenResult second = OpenResult::failed;
    const ConnParams params = file.params();
    std::thread opener([&] {
        // The thread needs a connection of its own, since it stands blocked while the other two
        // are in use.
        Db mine = Db::open(params);
        second = load_saved_entry(mine, purchase_member(), out.vno, 6).result;
        mine.close();
    });
    // Wait until the opener stands behind the first workstation's rows.
    EXPECT_TRUE(tarvo::test::wait_until_blocked_by(db(), first.backend_pid()));
    first.commit();
    // Joined before the result is read, as the thread writes it.
    opener.join();
    EXPECT_EQ(second, OpenResult::refused);
    // The first workstation's mark stands; user 6 has not written over it.
    EXPECT_EQ(line(l1)["modify"].toInt(), 5);
}

// Both numbers belong to drafts not yet saved, and they count as used already. Case and outer
// spaces are ignored, but the apostrophe counts, so INV-O9 is another number, and a number used by
// one supplier stays free for the other.
TEST_F(StockInSave, BillNumbersAreFoundWhateverTheirCase)
{
    EntryHeader h = entry_header(201, "inv-o'9");
    ASSERT_TRUE(add_stock_line(db(), purchase_member(), h, stock_line(7, 1, 0, 10), user(), false).ok);
    h = entry_header(202, "ZB-1");
    ASSERT_TRUE(add_stock_line(db(), purchase_member(), h, stock_line(7, 1, 0, 10), user(), false).ok);
    const struct {
        long supcode;
        const char* typed;
        bool used;
    } cases[] = {
        {201, "INV-O'9", true}, {201, " inv-o'9 ", true}, {201, "INV-O9", false},
        {202, "zb-1", true},    {201, "ZB-1", false},     {202, "inv-o'9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bill_number_used(db(), purchase_member(), c.supcode, c.typed), c.used) << c.typed;
}

// The list is sorted by name and not by code: account 302 comes before 301. The two suppliers are
// accounts as well and must not be offered, so the count of 2 rules them out along with the
// liability.
TEST_F(StockInSave, ThePanelAccountsAreTheUsersIncomeAndExpenseAccounts)
{
    add_panel_account(db(), 303, "capital introduced", 12);  // a liability: not offered
    const auto accounts = list_panel_accounts(db());
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].text, "DISCOUNT RECEIVED");
    EXPECT_EQ(accounts[1].text, "FREIGHT INWARD");
    EXPECT_EQ(accounts[1].code, 301);
}

}  // namespace
}  // namespace tarvo::stock_in
