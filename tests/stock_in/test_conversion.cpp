// Delivery-note conversion against a real data file: which notes are
// offered, the lines of a note as the grid shows them, and SAVE turning the
// chosen lines into one purchase bill in one transaction.
#include "conversion_fixture.h"
#include "stock_in/conversion.h"

#include <gtest/gtest.h>

namespace tarvo::stock_in {
namespace {

using namespace tarvo::stock_in::test;

// The period searched in most tests. Both days belong to it, so notes are also placed one day
// outside each end.
const QDate may1(2025, 5, 1);
const QDate may31(2025, 5, 31);

// Runs on the data file of ConversionTest and adds the step the screen takes before SAVE: listing
// the lines of the chosen notes.
class Conversion : public ConversionTest {
protected:
    // Notes are appended in the order given, so row numbers run on from one note to the next: with
    // a three-line note first, the second note starts at row 3. That order also decides which line
    // is first for SAVE.
    ItemGrid grid_of(std::initializer_list<long> note_vnos)
    {
        ItemGrid g;
        for (long vno : note_vnos)
            for (const GridRow& r : delivery_note_rows(db(), vno)) g.append(r);
        return g;
    }
    int count(const char* sql) { return db().scalar(sql).toInt(); }
};

// DN-0 and DN-3 lie one day outside the period and DN-9 belongs to another supplier on a day
// inside it, so each limit of the search has a note that it alone keeps out.
TEST_F(Conversion, NotesOfThePeriodBothDaysIncluded)
{
    add_note(201, "DN-0", may1.addDays(-1), {7});
    const SavedNote first = add_note(201, "DN-1", may1, {7, 8});
    add_note(202, "DN-9", may1, {7});
    const SavedNote last = add_note(201, "DN-2", may31, {9});
    add_note(201, "DN-3", may31.addDays(1), {9});
    // A line still being entered is no note yet.
    add_stock_line(db(), delivery_member(), entry_header(201, "DRAFT"), stock_line(7, 1, 0, 10), 1, false);

    const std::vector<ListEntry> notes = list_delivery_notes(db(), 201, may1, may31);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].text, "DN-1 Date :01/05/25");
    EXPECT_EQ(notes[0].code, first.vno);
    EXPECT_EQ(notes[1].text, "DN-2 Date :31/05/25");
    EXPECT_EQ(notes[1].code, last.vno);
    EXPECT_EQ(list_delivery_notes(db(), 202, may1, may31).size(), 1u);
    // Starts on 2 June, a day after DN-3, the last note written.
    EXPECT_TRUE(list_delivery_notes(db(), 201, may31.addDays(2), may31.addDays(9)).empty());
}

// The products are entered as 9, 7, 8, so the expected order can't be mistaken for that of product
// codes or names: rows follow the codes the lines got when they were saved.
TEST_F(Conversion, ANoteComesInCodeOrderChosenWithItsAmounts)
{
    const SavedNote note = add_note(201, "DN-1", may1, {9, 7, 8});
    // Sets the flag to 0 on all lines and then to 1 on the second, so both values are known
    // whatever the fixture wrote. The second line also loses its tax, for the blank cell checked
    // below.
    db().run_sql("update inventory set incl = 0");
    db().run_sql("update inventory set incl = 1, p_tax = 0 where code = ?", {qlonglong(note.codes[1])});
    const ItemGrid g = grid_of({note.vno});
    ASSERT_EQ(g.count(), 3);
    const char* names[] = {"CETIRIZINE", "PARACETAMOL 500", "AMOXYCILLIN 250"};
    for (int i = 0; i < 3; ++i) {
        const GridRow& r = g.row(i);
        EXPECT_EQ(r[col_product], names[i]);
        EXPECT_EQ(r[col_inv_code], QString::number(note.codes[i]));
        // Lines arrive already chosen, which is why the other tests use a toggle to leave a line
        // out.
        EXPECT_EQ(r[col_selected], "1");
        EXPECT_EQ(r[col_note_vno], QString::number(note.vno));
        EXPECT_EQ(r[col_basic_value], "300.00");  // 3 packs at 100.00
    }
    EXPECT_EQ(g.row(0)[col_incl], "FALSE");
    EXPECT_EQ(g.row(1)[col_incl], "TRUE");
    // 5 % of 300.00.
    EXPECT_EQ(g.row(0)[col_tax], "15.00");
    EXPECT_EQ(g.row(1)[col_tax], "");  // an untaxed line's tax stays blank on this screen
    EXPECT_EQ(g.row(1)[col_total], "300.00");
}

// Follows a partial conversion from the grid to the stored rows: the chosen lines get the bill's
// stamp, the line left out keeps every column, and the note it belongs to stays on offer.
TEST_F(Conversion, ChosenLinesOfTwoNotesBecomeOneBill)
{
    const SavedNote a = add_note(201, "DN-1", may1, {7, 8, 9});
    const SavedNote b = add_note(201, "DN-2", may1.addDays(3), {8});
    ItemGrid g = grid_of({a.vno, b.vno});
    ASSERT_TRUE(toggle_conversion_line(g.row(1)));  // a's second line stays a note line
    // The counter and the two rows are read before SAVE, as they are what the result is compared
    // with. The counter holds the next number to give: the bill takes n and leaves n + 1.
    const long long n = counter();
    const QVariantMap left_before = line(a.codes[1]);
    const QVariantMap taken_before = line(a.codes[0]);

    const ConversionOutcome out = save_conversion(db(), chosen_lines(g), "B1", QDate(2025, 5, 20));
    ASSERT_EQ(out.result, ConversionResult::converted) << out.prompt.toStdString();
    EXPECT_EQ(out.vno, n);
    EXPECT_EQ(counter(), n + 1);

    for (long code : {a.codes[0], a.codes[2], b.codes[0]}) {
        QVariantMap row = line(code);
        EXPECT_EQ(row["op"].toInt(), 3) << code;
        EXPECT_EQ(row["vno"].toLongLong(), n) << code;
        EXPECT_EQ(row["pur_bill_no"].toString(), "B1") << code;
        EXPECT_EQ(row["pur_bill_dt"].toDate(), QDate(2025, 5, 20)) << code;
    }
    // Nothing but the four stamped columns changes.
    QVariantMap taken = line(a.codes[0]);
    // Removing a key that isn't there does nothing, so the check that the earlier row had each
    // column catches a misspelt name in this list.
    for (const char* stamped : {"op", "vno", "pur_bill_no", "pur_bill_dt"}) {
        taken.remove(stamped);
        EXPECT_TRUE(taken_before.contains(stamped));
    }
    for (auto it = taken.cbegin(); it != taken.cend(); ++it)
        EXPECT_EQ(it.value(), taken_before[it.key()]) << it.key().toStdString();
    EXPECT_EQ(line(a.codes[1]), left_before);

    // Conversion only restamps stock lines; it writes no rows to the accounts tables.
    EXPECT_EQ(count("select count(*) from daybok"), 0);
    EXPECT_EQ(count("select count(*) from outstandings"), 0);
    // The partly converted note is still offered with its remaining line;
    // the fully converted one is not.
    const std::vector<ListEntry> notes = list_delivery_notes(db(), 201, may1, may31);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, a.vno);
    EXPECT_EQ(grid_of({a.vno}).count(), 1);
}

// An apostrophe, a piece of SQL and outer spaces must all come back unchanged, so the number has
// to be bound as a value and not trimmed.
TEST_F(Conversion, TheBillNumberIsStoredAsTyped)
{
    for (const QString& typed :
         {QString("O'BRIEN/7"), QString("x'); delete from inventory; --"), QString(" B 2 ")}) {
        // A new note for each text, because a converted line is no longer a note line and can't be
        // converted again.
        const SavedNote note = add_note(201, "DN", may1, {7});
        const ConversionOutcome out = save_conversion(db(), chosen_lines(grid_of({note.vno})), typed, may31);
        ASSERT_EQ(out.result, ConversionResult::converted) << typed.toStdString();
        EXPECT_EQ(line(note.codes[0])["pur_bill_no"].toString(), typed);
    }
    // One line from each pass. Had the second text run as a statement, the rows stored before it
    // would be gone.
    EXPECT_EQ(count("select count(*) from inventory where op = 3"), 3);
}

// An empty choice is no error: the result is still converted and the number is used up, so a bill
// number may have no lines behind it. The rows themselves stay as they were.
TEST_F(Conversion, NothingChosenStillTakesANumber)
{
    const SavedNote note = add_note(201, "DN-1", may1, {7, 8});
    ItemGrid g = grid_of({note.vno});
    for (int i = 0; i < g.count(); ++i) toggle_conversion_line(g.row(i));
    const long long n = counter();
    const QVariantMap before = line(note.codes[0]);

    const ConversionOutcome out = save_conversion(db(), chosen_lines(g), "B1", may31);
    EXPECT_EQ(out.result, ConversionResult::converted);
    EXPECT_EQ(out.vno, n);
    EXPECT_EQ(counter(), n + 1);
    EXPECT_EQ(line(note.codes[0]), before);
    EXPECT_EQ(count("select count(*) from inventory where op = 4"), 2);
}

// With the counter at zero the bill takes the note number of the first chosen line. Note b is
// listed first though it was saved second, so a rule that took the lowest number would fail here.
// The line of note a is restamped with b's number, and the counter moves to 1.
TEST_F(Conversion, ACounterAtZeroGivesTheFirstLinesNoteNumber)
{
    const SavedNote a = add_note(201, "DN-1", may1, {7});
    const SavedNote b = add_note(201, "DN-2", may1, {8});
    db().run_sql("update sequences set vno = 0");

    const ConversionOutcome out = save_conversion(db(), chosen_lines(grid_of({b.vno, a.vno})), "B1", may31);
    ASSERT_EQ(out.result, ConversionResult::converted);
    EXPECT_EQ(out.vno, b.vno);
    EXPECT_EQ(line(a.codes[0])["vno"].toLongLong(), b.vno);
    EXPECT_EQ(counter(), 1);
}

// Two workstations read the same note; the second SAVE finds lines that are
// no longer open, writes nothing and says so.
TEST_F(Conversion, LinesTakenElsewhereMeanwhileConvertNothing)
{
    // The text only labels a failure; the flag decides what the other workstation does.
    const struct {
        const char* meanwhile;
        bool converted_elsewhere;
    } cases[] = {{"converted on another workstation", true}, {"opened for modification there", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        const SavedNote note = add_note(201, "DN-1", may1, {7, 8});
        // Read before the other workstation acts, so this grid still shows both lines as open when
        // its SAVE runs.
        const ItemGrid mine = grid_of({note.vno});
        Db other = file.open_another();
        if (c.converted_elsewhere) {
            ItemGrid theirs;
            for (const GridRow& r : delivery_note_rows(other, note.vno)) theirs.append(r);
            // The other side converts only the first line. The second is still free, which shows
            // that one taken line stops the whole SAVE.
            toggle_conversion_line(theirs.row(1));
            ASSERT_EQ(save_conversion(other, chosen_lines(theirs), "THEIRS", may31).result,
                      ConversionResult::converted);
        } else {
            // Loading the note for modification is enough to take its lines; nothing has to be
            // saved there.
            ASSERT_EQ(load_saved_entry(other, delivery_member(), note.vno, 2).result, OpenResult::opened);
        }
        // Read after the other workstation has finished, because its own conversion takes a
        // number. Read earlier, the comparison below would be off by one in the first case.
        const long long n = counter();
        const QVariantMap second_line = line(note.codes[1]);

        const ConversionOutcome out = save_conversion(db(), chosen_lines(mine), "MINE", may31);
        EXPECT_EQ(out.result, ConversionResult::lines_taken);
        EXPECT_EQ(
            out.prompt,
            "SOME OF THESE LINES WERE CONVERTED OR OPENED ON ANOTHER WORKSTATION. LIST THE NOTES AGAIN.");
        EXPECT_EQ(out.title, "TARVO");
        // Unlike a SAVE with nothing chosen, a refused one uses up no number.
        EXPECT_EQ(counter(), n);
        EXPECT_EQ(line(note.codes[1]), second_line);
        EXPECT_EQ(count("select count(*) from inventory where pur_bill_no = 'MINE'"), 0);
        other.close();
    }
}

}  // namespace
}  // namespace tarvo::stock_in
