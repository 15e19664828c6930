// The VAT debit note: its heads posted through the purchase's row writer
// as "DN" rows marked vat_dn 1, its one settlement rewritten in place, the
// note opened again with its supplier, narration and category, saved again
// and deleted; what two workstations meet on one bill.
#include "stock_in/figures.h"
#include "support/focus.h"
#include "support/sessions.h"
#include "vouchers/forms/debit_note_vat.h"
#include "vouchers/vat_note.h"
#include "vouchers_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using tarvo::test::blocks;
using tarvo::test::has_focus;
using tarvo::test::on;
using tarvo::test::run_steps;

namespace tarvo::vouchers {
namespace {

using namespace tarvo::vouchers::test;
using HeadCtl = stock_in::Ctl;

constexpr long deduction_account = 130;

// Every test starts with one supplier owing nothing yet on notes and one purchase bill, number 800
// for 2000. The tests run check, save, load and delete against the database and read open_of(800)
// to see how much of that bill the notes have taken, so a test that adds another bill must not
// reuse 800.
class VatNoteTest : public VoucherTest {
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        add_account(supplier, "MEDI DISTRIBUTORS", 23);
        add_account(deduction_account, "DISCOUNT RECEIVED", 39);
        purchase(800, "P-9", QDate(2009, 5, 1), "2000");
    }

    // The note of the example against "P-9": 16 = 1000 (MRP 1200),
    // 20 = 40, a round off of -0.40 and a deduction of 10.
    VatNote example()
    {
        VatNote n;
        n.vdate = QDate(2009, 6, 1);
        n.supplier = supplier;
        n.category = int(Category::against_ref);
        n.bill_text = "P-9";
        n.bill_vno = 800;
        // The balance is read when the note is built, so it is a snapshot: a note saved by someone
        // else afterwards leaves this figure behind the stored one.
        n.bill_balance = open_of(800).fmt2();
        n.heads.amount[HeadCtl::txt_prtn_4] = rs("1000");
        n.heads.amount[HeadCtl::txt_vrtn_4] = rs("40");
        // The round off carries its own sign, while the deduction is entered as a positive figure
        // and subtracted by the total.
        n.heads.amount[HeadCtl::txt_rtn_round] = rs("-0.40");
        n.heads.amount[HeadCtl::txt_rtn_credit] = rs("10");
        n.heads.account[HeadCtl::txt_rtn_credit] = deduction_account;
        n.heads.mrp_rtn_tot4 = rs("1200");
        n.heads.note_no = "SN-4";
        n.heads.narration = "BREAKAGE";
        return n;
    }

    // The note as the screen holds it after opening it by number.
    VatNote reopened(long vno)
    {
        // The number must be that of a stored note, because the loaded value is read straight away
        // below.
        const std::optional<LoadedNote> l = load_vat_note(db(), vno);
        EXPECT_TRUE(l);
        VatNote n;
        n.vno = vno;
        n.vdate = l->vdate;
        n.supplier = l->supplier;
        n.category = l->category;
        n.bill_text = l->bill_text;
        n.bill_vno = l->bill_vno;
        // Bill 800 is read whatever the note's category, so the figure only means something for a
        // note made against that bill.
        n.bill_balance = open_of(800).fmt2();
        // The open balance already lacks what this note took, so the check needs the earlier
        // settlement as well. With 1010.40 open and 989.60 settled by the note, up to 2000 may be
        // taken.
        n.settled_before = l->settled;
        for (const stock_in::LoadedBox& b : l->boxes) {
            n.heads.amount[b.box] = stock_in::box_amount(b.text);
            // Each head brings back the code of its day book row, and saving again is expected to
            // leave those codes as they were.
            n.heads.row_code[b.box] = b.code;
            if (b.account > 0)
                n.heads.account[b.box] = b.account;
            // The MRP total comes attached to the row of a head, so it is picked out by the box it
            // belongs to.
            if (b.mrp && b.mrp->first == HeadCtl::txt_mrp_rtn_tot4)
                n.heads.mrp_rtn_tot4 = stock_in::box_amount(b.mrp->second);
            // The rows of a note repeat its number, so it does not matter which row sets it last.
            if (b.note_no)
                n.heads.note_no = *b.note_no;
        }
        n.heads.narration = l->narration;
        return n;
    }

    std::vector<QVariantMap> note_rows(long vno)
    {
        // Ordering by code gives the rows in a fixed order, which lets the tests address them by
        // index and compare codes before and after a save.
        return db().rows(
            "select code, recact, payact, amount, mrp_tot_4, vat_dn, dn_act, sl_no, narration, pur_bill_no, "
            "v_type from daybok where vno = ? order by code",
            {qlonglong(vno)});
    }

    NoteCheck check(const VatNote& n) { return check_vat_note(n, state.fin_yr_start, state.fin_yr_end); }
};

TEST_F(VatNoteTest, HeadsPostTheirRowsAndTheNoteSettlesItsTotal)
{
    const VatNote n = example();
    // 1000 + 40 - 0.40 - 10 = 1029.60.
    EXPECT_EQ(n.total(), rs("1029.60"));
    ASSERT_TRUE(check(n).ok);
    const long before = counter();
    const NoteSave s = save_vat_note(db(), n);
    ASSERT_TRUE(s.ok) << s.prompt.toStdString();
    EXPECT_EQ(s.vno, before);
    // A new note takes the number the counter stood at and moves it on by exactly one, however
    // many rows it posts.
    EXPECT_EQ(counter(), before + 1);
    const auto rows = note_rows(s.vno);
    ASSERT_EQ(rows.size(), 4u);
    struct Row {
        long recact, payact;
        const char* amount;
    };
    // A positive head debits the supplier and credits the head's account. The round off of -0.40
    // is stored as a positive 0.40 with the two sides exchanged, and the deduction credits the
    // supplier too. The supplier's net debit is 1040 - 10.40 = 1029.60, the note's total.
    const Row expected[] = {{supplier, 16, "1000"},
                            {supplier, 20, "40"},
                            {23, supplier, "0.40"},
                            {deduction_account, supplier, "10"}};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].value("recact").toLongLong(), expected[i].recact) << i;
        EXPECT_EQ(rows[i].value("payact").toLongLong(), expected[i].payact) << i;
        EXPECT_EQ(Money::from_variant(rows[i].value("amount")), rs(expected[i].amount)) << i;
        EXPECT_EQ(rows[i].value("v_type").toString(), "DN");
        EXPECT_EQ(rows[i].value("vat_dn").toInt(), 1);
        EXPECT_EQ(rows[i].value("dn_act").toLongLong(), supplier);
        EXPECT_EQ(rows[i].value("sl_no").toInt(), 0);
        EXPECT_EQ(rows[i].value("pur_bill_no").toString(), "SN-4");
    }
    EXPECT_EQ(Money::from_variant(rows[0].value("mrp_tot_4")), rs("1200"));
    // Four day book rows share a single settlement row. It carries the total and points to the
    // bill through adj_no.
    const auto o = db().rows("select * from outstandings where vno = ?", {qlonglong(s.vno)});
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(Money::from_variant(o[0].value("dr_amt")), rs("1029.60"));
    EXPECT_EQ(Money::from_variant(o[0].value("ori_dr_amt")), rs("1029.60"));
    EXPECT_EQ(o[0].value("adj_no").toLongLong(), 800);
    EXPECT_EQ(o[0].value("dn_act").toLongLong(), supplier);
    // 2000 - 1029.60 = 970.40.
    EXPECT_EQ(open_of(800), rs("970.40"));
}

TEST_F(VatNoteTest, SavedAgainItKeepsItsRowsNarrationAndSettlementInPlace)
{
    const long v = save_vat_note(db(), example()).vno;
    const auto before = note_rows(v);
    // The code of the settlement row is kept to show later that the row was updated and not
    // deleted and inserted anew.
    const QVariant settlement = db().scalar("select code from outstandings where vno = ?", {qlonglong(v)});

    VatNote n = reopened(v);
    EXPECT_EQ(n.supplier, supplier) << "from dn_act, though a row debits account 23";
    EXPECT_EQ(n.heads.narration, "BREAKAGE");
    EXPECT_EQ(n.total(), rs("1029.60"));
    // Setting a stored head to zero must remove its row, not leave a row of 0. The total falls by
    // 40 to 989.60.
    n.heads.amount[HeadCtl::txt_vrtn_4] = Money{};
    ASSERT_TRUE(check(n).ok);
    const long counted = counter();
    ASSERT_TRUE(save_vat_note(db(), n).ok);
    EXPECT_EQ(counter(), counted) << "the note keeps its number";
    const auto after = note_rows(v);
    ASSERT_EQ(after.size(), 3u) << "the head set to 0 lost its row";
    EXPECT_EQ(after[0].value("code"), before[0].value("code"));
    // The VAT row was the second of the four, so the old third and fourth rows move up one place
    // with their codes unchanged.
    EXPECT_EQ(after[1].value("code"), before[2].value("code"));
    EXPECT_EQ(after[2].value("code"), before[3].value("code"));
    for (const QVariantMap& r : after) EXPECT_EQ(r.value("narration").toString(), "BREAKAGE");
    EXPECT_EQ(db().scalar("select code from outstandings where vno = ?", {qlonglong(v)}), settlement);
    EXPECT_EQ(
        Money::from_variant(db().scalar("select dr_amt from outstandings where vno = ?", {qlonglong(v)})),
        rs("989.60"));
    // The old settlement is replaced, not added to: 2000 - 989.60 = 1010.40. Counting both would
    // have left the bill lower.
    EXPECT_EQ(open_of(800), rs("1010.40"));

    // The whole bill may be taken, what the note settled included; no more.
    n = reopened(v);
    // The limit is the 1010.40 still open plus the 989.60 this note already settled. The heads are
    // set to 1010.41 + 989.60 = 2000.01, one paisa too much, with the round off and deduction
    // cleared so that they do not lower the total.
    n.heads.amount[HeadCtl::txt_prtn_4] = rs("1010.41");
    n.heads.amount[HeadCtl::txt_rtn_round] = Money{};
    n.heads.amount[HeadCtl::txt_rtn_credit] = Money{};
    n.heads.amount[HeadCtl::txt_prtn_12] = rs("989.60");
    EXPECT_EQ(n.total(), rs("2000.01"));
    EXPECT_EQ(check(n).field, NoteCheck::txt_rtn_tot);
    // One paisa less brings the total to exactly 2000, which is accepted: the limit itself is
    // allowed.
    n.heads.amount[HeadCtl::txt_prtn_4] = rs("1010.40");
    ASSERT_TRUE(check(n).ok);
    ASSERT_TRUE(save_vat_note(db(), n).ok);
    EXPECT_EQ(open_of(800), Money{});

    // Deleting gives the bill back everything the note took, and a second delete finds no rows and
    // reports that instead of failing.
    ASSERT_EQ(delete_vat_note(db(), v), NoteDelete::deleted);
    EXPECT_TRUE(note_rows(v).empty());
    EXPECT_EQ(db().scalar("select count(*) from outstandings where vno = ?", {qlonglong(v)}).toInt(), 0);
    EXPECT_EQ(open_of(800), rs("2000"));
    EXPECT_EQ(delete_vat_note(db(), v), NoteDelete::not_found);
}

TEST_F(VatNoteTest, ANoteOnAccountOrAnAdvanceReopensWithItsCategory)
{
    VatNote n = example();
    n.category = int(Category::on_account);
    n.bill_vno = 0;
    n.bill_text = "ON ACCOUNT";
    const long on_account = save_vat_note(db(), n).vno;
    // A note on account settles nothing, so it has day book rows but no outstandings row. Its
    // category therefore has to be recovered on reopening without one.
    EXPECT_EQ(db().scalar("select count(*) from outstandings where vno = ?", {qlonglong(on_account)}).toInt(),
              0);
    VatNote again = reopened(on_account);
    EXPECT_EQ(again.category, int(Category::on_account)) << "saved again, not stuck without a category";
    EXPECT_TRUE(check(again).ok);
    EXPECT_TRUE(save_vat_note(db(), again).ok);

    n.category = int(Category::advance);
    n.bill_text = "ADVANCE";
    n.due_shown = true;
    n.due_text = "30/06/09";
    const long advance = save_vat_note(db(), n).vno;
    // An advance does get an outstandings row, with adj_no 0 because it names no bill. at(0)
    // relies on that row being there.
    const QVariantMap o = db().rows("select * from outstandings where vno = ?", {qlonglong(advance)}).at(0);
    EXPECT_EQ(o.value("bill_no").toString(), "ADVANCE");
    EXPECT_EQ(o.value("adj_no").toLongLong(), 0);
    EXPECT_EQ(o.value("due_dt").toDate(), QDate(2009, 6, 30));
    EXPECT_EQ(Money::from_variant(o.value("dr_amt")), rs("1029.60")) << "an open debit row of the supplier";
    again = reopened(advance);
    EXPECT_EQ(again.category, int(Category::advance));
    again.heads.amount[HeadCtl::txt_vrtn_4] = Money{};
    // reopened() does not carry the due date over, so it is supplied again before the second save.
    again.due_shown = true;
    again.due_text = "30/06/09";
    ASSERT_TRUE(save_vat_note(db(), again).ok);
    // 1029.60 - 40 = 989.60. A second row left beside the first would raise this figure.
    EXPECT_EQ(open_of(advance), rs("989.60")) << "the advance rewritten in place";
    EXPECT_EQ(open_of(800), rs("2000")) << "no bill settled";
}

// Each case spoils one thing in the valid example note and names the field the check must point
// to, with the prompt it must give.
struct NoteCheckCase {
    const char* name;
    void (*change)(VatNote&);
    NoteCheck::Field field;
    const char* prompt;
};

void PrintTo(const NoteCheckCase& c, std::ostream* os)
{
    *os << c.name;
}

// The cases leave the rest of the note valid, so the refusal comes from the change itself. With
// VAT at -5 the total is still 984.60. A deduction of 2000 gives 1000 + 40 - 0.40 - 2000 =
// -960.40. A purchase head of 1970.41 gives 1970.41 + 40 - 0.40 - 10 = 2000.01, one paisa above
// the bill.
const NoteCheckCase note_check_cases[] = {
    {"date_after_the_year", [](VatNote& n) { n.vdate = QDate(2010, 4, 1); }, NoteCheck::tex, "INVALID DATE"},
    {"no_supplier", [](VatNote& n) { n.supplier = 0; }, NoteCheck::combo_accounts, ""},
    {"no_category", [](VatNote& n) { n.category = -1; }, NoteCheck::lis_cat, ""},
    {"no_bill", [](VatNote& n) { n.bill_text = " "; }, NoteCheck::combo_bills, ""},
    {"due_before_the_date",
     [](VatNote& n) {
         // The note is dated 1 June 2009, so a due date of 31 May is one day too early. The due
         // date has to be marked as shown, as it is for an advance.
         n.category = int(Category::advance);
         n.due_shown = true;
         n.due_text = "31/05/09";
     },
     NoteCheck::tex1, ""},
    {"negative_input_vat", [](VatNote& n) { n.heads.amount[HeadCtl::txt_vrtn_4] = rs("-5"); },
     NoteCheck::head, ""},
    {"addition_without_its_account", [](VatNote& n) { n.heads.amount[HeadCtl::txt_rtn_debit] = rs("5"); },
     NoteCheck::head, ""},
    {"every_head_0", [](VatNote& n) { n.heads.amount.clear(); }, NoteCheck::none, "NOTHING TO SAVE"},
    {"total_below_0", [](VatNote& n) { n.heads.amount[HeadCtl::txt_rtn_credit] = rs("2000"); },
     NoteCheck::txt_rtn_credit, ""},
    {"above_the_bill", [](VatNote& n) { n.heads.amount[HeadCtl::txt_prtn_4] = rs("1970.41"); },
     NoteCheck::txt_rtn_tot, ""},
};

class VatNoteChecks : public VatNoteTest, public ::testing::WithParamInterface<NoteCheckCase> {};

TEST_P(VatNoteChecks, RefusedWithItsField)
{
    VatNote n = example();
    GetParam().change(n);
    const NoteCheck c = check(n);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.field, GetParam().field);
    EXPECT_EQ(c.prompt, GetParam().prompt);
}

// The case name becomes part of the test's name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Save, VatNoteChecks, ::testing::ValuesIn(note_check_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VatNoteTest, TwoWorkstationsOnOneBillAndOnOneNote)
{
    VatNote n = example();
    n.heads.amount.clear();
    // One note of 1200 fits the bill of 2000, but two do not. Both workstations save the same
    // note, built while 2000 was open.
    n.heads.amount[HeadCtl::txt_prtn_12] = rs("1200");
    const long before = counter();
    // The bill is held while both save; the first then takes it, the second
    // finds 800 open.
    const ConnParams params = file.params();
    NoteSave a, b;
    // The holder's row lock makes both saves wait until its commit, so they truly compete. Which
    // of them goes first is not fixed, and the checks below accept either.
    EXPECT_TRUE(run_steps(
        db(), {on("holder", params), on("a", params), on("b", params)},
        {
            {"holder", "begin"},
            {"holder", "select cr_amt from outstandings where vno = 800 for update"},
            {"a", [&](Db& own) { a = save_vat_note(own, n); }, blocks("holder")},
            // The second waits behind the holder or behind the first.
            {"b", [&](Db& own) { b = save_vat_note(own, n); }, blocks()},
            {"holder", "commit"},
        }));
    // Exactly one save succeeds. The other must see the 800 left, not the 2000 it was built with,
    // and report the change.
    EXPECT_NE(a.ok, b.ok);
    EXPECT_TRUE(a.balance_changed || b.balance_changed);
    EXPECT_EQ(open_of(800), rs("800"));
    // The refused save uses up no voucher number.
    EXPECT_EQ(counter(), before + 1);

    // One workstation deletes the note the other has open: its save writes nothing.
    const long v = a.ok ? a.vno : b.vno;
    // The note is read before the other connection deletes it, which leaves this copy pointing to
    // rows that no longer exist.
    const VatNote open_here = reopened(v);
    Db other = file.open_another();
    ASSERT_EQ(delete_vat_note(other, v), NoteDelete::deleted);
    const NoteSave again = save_vat_note(db(), open_here);
    EXPECT_FALSE(again.ok);
    EXPECT_TRUE(again.vanished);
    EXPECT_EQ(again.prompt, "NO VOUCHER FOUND");
    EXPECT_TRUE(note_rows(v).empty());
    // The failed save must not settle the bill again, so the whole 2000 stays open.
    EXPECT_EQ(open_of(800), rs("2000"));
}

TEST_F(VatNoteTest, ScreenSavesByKeysOpensByNumberAndRefusesAnEmptyNote)
{
    auto f = open_voucher_screen<debit_note_vat>(state);
    EXPECT_EQ(f->windowTitle(), "Debit Note - VAT");
    EXPECT_FALSE(f->txt_vno->isReadOnly()) << "an empty screen opens a note by number";
    f->tex->setText("01/06/09");
    f->combo_accounts->setCurrentIndex(f->combo_accounts->findData(QVariant::fromValue<qlonglong>(supplier)));
    f->combo_accounts->setFocus();
    press(f->combo_accounts, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->lis_cat));
    EXPECT_EQ(f->lis_cat->currentRow(), int(Category::advance));
    // The list starts on the advance, and one step down reaches the choice against a bill, which
    // lets Return move on to the bill box.
    press(f->lis_cat, Qt::Key_Down);
    press(f->lis_cat, Qt::Key_Return);
    ASSERT_TRUE(has_focus(f->combo_bills));
    f->combo_bills->setCurrentIndex(0);
    EXPECT_EQ(f->lbl_bal_amt->text(), "2000.00");

    // Nothing in the heads: nothing is saved and no number taken.
    const long before = counter();
    // The answer is scripted before the click, because the message is raised inside it.
    msg.expect("NOTHING TO SAVE");
    f->cmd_save_Click();
    EXPECT_EQ(msg.last_prompt(), "NOTHING TO SAVE");
    EXPECT_EQ(counter(), before);

    f->box(HeadCtl::txt_vrtn_4)->setFocus();
    QTest::keyClicks(f->box(HeadCtl::txt_vrtn_4), "-5");
    // The refusal shows as focus staying in the box; the text is then replaced directly.
    press(f->box(HeadCtl::txt_vrtn_4), Qt::Key_Return);
    EXPECT_TRUE(has_focus(f->box(HeadCtl::txt_vrtn_4))) << "a negative VAT head is refused";
    f->box(HeadCtl::txt_vrtn_4)->setText("40");
    f->box(HeadCtl::txt_prtn_4)->setText("1000");
    f->txt_tag->setText("BREAKAGE");
    f->box(HeadCtl::txt_prtn_4)->setFocus();
    // Return in a head recalculates the total: 1000 + 40 = 1040.
    press(f->box(HeadCtl::txt_prtn_4), Qt::Key_Return);
    EXPECT_EQ(f->box(HeadCtl::txt_rtn_tot)->text(), "1040");
    f->cmd_save->setFocus();
    press(f->cmd_save, Qt::Key_Return);
    EXPECT_EQ(counter(), before + 1);
    EXPECT_EQ(open_of(800), rs("960"));
    // A successful save clears the number box, ready for the next note.
    EXPECT_TRUE(f->txt_vno->text().isEmpty());

    // The counter's value before the save is the number the note received, so it opens that note
    // again.
    f->txt_vno->setText(QString::number(before));
    f->txt_vno->setFocus();
    press(f->txt_vno, Qt::Key_Return);
    EXPECT_EQ(f->box(HeadCtl::txt_prtn_4)->text(), "1000.00");
    EXPECT_EQ(f->txt_tag->text(), "BREAKAGE");
    EXPECT_EQ(f->lis_cat->currentRow(), int(Category::against_ref));
    EXPECT_EQ(f->combo_bills->currentText(), "P-9");
    // The supplier cannot be changed on an opened note, whose rows and settlement already name it.
    EXPECT_FALSE(f->combo_accounts->isEnabled());
    msg.expect("ARE YOU SURE YOU WANT TO DELETE THIS VOUCHER ?", ans_yes);
    f->Command1_Click();
    EXPECT_EQ(open_of(800), rs("2000"));
    EXPECT_TRUE(note_rows(before).empty());
}

// An advance note the supplier repaid by a receipt: DELETE is refused while
// the receipt names it, and goes through once the receipt line is deleted.
TEST_F(VatNoteTest, AnAdvanceRepaidByAReceiptIsNotDeleted)
{
    VatNote n = example();
    n.category = int(Category::advance);
    n.bill_text = "ADVANCE";
    n.bill_vno = 0;
    n.due_shown = true;
    n.due_text = "30/06/09";
    const long note = save_vat_note(db(), n).vno;
    ASSERT_GT(note, 0);
    // The receipt line settles 500 of the advance by the note's own number, leaving 1029.60 - 500
    // = 529.60.
    VoucherLine l = line(Category::against_ref, "500", note, "ADVANCE");
    l.account = supplier;
    const AddOutcome receipt = add(l);
    ASSERT_EQ(receipt.result, AddResult::added);
    ASSERT_EQ(open_of(note), rs("529.60"));

    EXPECT_EQ(delete_vat_note(db(), note), NoteDelete::settled_against);
    // The refusal must leave everything in place: the four rows and the open amount are unchanged.
    EXPECT_EQ(note_rows(note).size(), 4u);
    EXPECT_EQ(open_of(note), rs("529.60"));

    // Removing the receipt line releases the advance, and only then may the note go.
    ASSERT_EQ(delete_voucher_line(db(), receipt.vno, receipt.sl_no), DeleteResult::deleted);
    EXPECT_EQ(delete_vat_note(db(), note), NoteDelete::deleted);
    EXPECT_TRUE(note_rows(note).empty());
    EXPECT_EQ(db().scalar("select count(*) from outstandings").toInt(), 1) << "the purchase's row alone";
}

// DELETE on a number typed and not opened opens the note first and asks,
// No the default: No keeps it, Yes deletes it.
TEST_F(VatNoteTest, DeleteOpensTheNoteAndAsksFirst)
{
    const long note = save_vat_note(db(), example()).vno;
    ASSERT_EQ(open_of(800), rs("970.40"));
    auto f = open_voucher_screen<debit_note_vat>(state);
    f->txt_vno->setText(QString::number(note));
    msg.expect("ARE YOU SURE YOU WANT TO DELETE THIS VOUCHER ?", ans_no);
    // The number was only typed, without Return, so the click itself has to load the note before
    // asking.
    f->Command1_Click();
    ASSERT_FALSE(msg.shown().empty());
    EXPECT_EQ(msg.shown().back().style, mb_yes_no + mb_question + mb_default2);
    EXPECT_EQ(f->box(HeadCtl::txt_prtn_4)->text(), "1000.00") << "the note is on the screen when asked";
    EXPECT_EQ(f->combo_accounts->currentData().toLongLong(), supplier);
    EXPECT_EQ(note_rows(note).size(), 4u);
    EXPECT_EQ(open_of(800), rs("970.40"));

    msg.expect("ARE YOU SURE YOU WANT TO DELETE THIS VOUCHER ?", ans_yes);
    // After No the note is still on the screen, so the second click can ask again and delete it.
    f->Command1_Click();
    EXPECT_TRUE(note_rows(note).empty());
    EXPECT_EQ(open_of(800), rs("2000"));
    // Both scripted questions were asked, so neither click skipped the confirmation.
    EXPECT_TRUE(msg.script_done());
}

}  // namespace
}  // namespace tarvo::vouchers
