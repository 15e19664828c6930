// Printing options and the automatic backup's settings in `cust_options`.
#include "users/configuration.h"
#include "users/options.h"
#include "support/test_db.h"

using namespace tarvo;
using namespace tarvo::users;
using tarvo::test::DataFileTest;

namespace {

class OptionsLogic : public DataFileTest {
protected:
    // A column name cannot be a bound parameter, so it is joined into the text. The query has no
    // order, so the answer is definite only while the table holds a single row.
    QVariant column(const QString& c)
    {
        // Only the names of this test reach the statement.
        return db().scalar("select " + c + " from cust_options limit 1");
    }

    // A valid set that the tests vary. The arrays run cash, credit, counter, debit. The blanks
    // around "Cash Printer" are there to be trimmed on saving, and credit has -1 as its format,
    // meaning no button chosen.
    PrintingOptions typical()
    {
        PrintingOptions o;
        o.copies = {"2", "1", "3", "1"};
        o.printers = {" Cash Printer ", "Credit", "Counter", "Debit"};
        o.papers = {0, 0, 0, 0};
        o.formats = {0, -1, 0, 0};
        o.max_items = "12";
        o.per_order = "15";
        o.cr_disc = "2.5";
        return o;
    }
};

}  // namespace

TEST(PrintingChoices, PapersAndFormatsStoreTheTablesValues)
{
    // `position` is the place in the paper list, with -1 for nothing chosen. An empty `stored`
    // means that the choice has no value to write.
    struct Paper {
        DocKind kind;
        int position;
        QString stored;
    } papers[] = {
        {DocKind::cash, 0, "eight_by_four"},
        {DocKind::cash, 1, "eight_by_six"},
        {DocKind::cash, 2, "eight_by_three"},
        {DocKind::credit, 0, "ten_by_twelve"},
        {DocKind::credit, 1, "ten_by_six"},
        {DocKind::credit, 2, "eight_by_twelve"},
        {DocKind::counter, 0, "ten_by_three"},
        {DocKind::counter, 1, "ten_by_four"},
        {DocKind::counter, 2, ""},
        {DocKind::debit, 0, "ten_by_twelve"},
        {DocKind::debit, 1, "ten_by_six"},
        {DocKind::debit, 2, ""},
        {DocKind::cash, -1, ""},
    };
    for (const Paper& p : papers)
        EXPECT_EQ(paper_value(p.kind, p.position), p.stored) << int(p.kind) << "/" << p.position;
    EXPECT_EQ(paper_items(DocKind::cash)[1], "6\" height  paper");
    // The counter list does show a third item, though paper_value gives an empty string for it.
    // The captions are compared character for character, spacing and spelling included.
    EXPECT_EQ(paper_items(DocKind::counter)[2], "3\" heigth paper");
    EXPECT_EQ(paper_items(DocKind::debit), QStringList({"10 X 12", "10 X 6"}));
    // Blanks around the stored value are ignored, and a value that is not among the cash papers
    // gives -1.
    EXPECT_EQ(cash_paper_position(" eight_by_six "), 1);
    EXPECT_EQ(cash_paper_position("-"), -1);

    // Buttons by their place in the frame.
    EXPECT_EQ(format_code(DocKind::cash, 3), 4);     // "Pre Printed"
    // The code is the button's place plus one, which leaves 0 to mean no choice: button 1 is
    // stored as 2.
    EXPECT_EQ(format_code(DocKind::counter, 1), 2);  // "Pre Printed"
    EXPECT_EQ(format_code(DocKind::counter, 3), 4);  // "Format 2"
    EXPECT_EQ(format_code(DocKind::debit, 2), 3);    // "Format 3"
    // Credit has no format codes, so even its button 0 gives 0. That is why the round trip below
    // leaves credit out.
    EXPECT_EQ(format_code(DocKind::credit, 0), 0);
    EXPECT_EQ(format_code(DocKind::cash, -1), 0);
    for (const DocKind k : {DocKind::cash, DocKind::counter, DocKind::debit})
        for (int b = 0; b < 4; ++b) EXPECT_EQ(format_button(k, format_code(k, b)), b);
    EXPECT_EQ(format_button(DocKind::cash, 0), -1);
}

TEST(PrintingChoices, PerCentOfTheDailyOrder)
{
    // Both ends of the range 0 to 100 are accepted, and so is an empty field; 100.5 shows that the
    // fraction counts.
    for (const char* ok : {"0", "100", "55.5", ""}) EXPECT_TRUE(per_order_acceptable(ok)) << ok;
    for (const char* bad : {"150", "-1", "100.5"}) EXPECT_FALSE(per_order_acceptable(bad)) << bad;
}

TEST_F(OptionsLogic, SaveWritesTheRowAndReopensAsSaved)
{
    PrintingOptions o = typical();
    o.papers = {2, 1, 1, 1};
    // Buttons 3, 1 and 3 of cash, counter and debit become codes 4, 2 and 4. Credit's 2 is given
    // on purpose and must come back as -1.
    o.formats = {3, 2, 1, 3};
    o.unit_rate = o.p_name = o.cash_dos = true;
    save_printing_options(db(), o);

    EXPECT_EQ(column("cash_paper").toString(), "eight_by_three");
    EXPECT_EQ(column("cr_paper").toString(), "ten_by_six");
    EXPECT_EQ(column("dc_paper").toString(), "ten_by_four");
    EXPECT_EQ(column("db_paper").toString(), "ten_by_six");
    EXPECT_EQ(column("bill_format").toInt(), 4);
    EXPECT_EQ(column("dc_format").toInt(), 2);  // "Pre Printed" of counter sales
    EXPECT_EQ(column("db_format").toInt(), 4);
    // The prefixes do not name the same frame throughout: dc_copies takes copies[0], the cash
    // frame, while dc_paper and dc_format take the counter's entries at index 2.
    EXPECT_EQ(column("dc_copies").toInt(), 2);      // the cash frame's copies
    EXPECT_EQ(column("cr_inv_copies").toInt(), 3);  // counter sales
    EXPECT_EQ(column("cash_printer").toString(), "Cash Printer");
    EXPECT_EQ(column("unit_rate").toInt(), 1);
    // Left unset in `o`, so it shows that the three flags switched on above do not spill into
    // another column.
    EXPECT_EQ(column("lock_ptax").toInt(), 0);
    EXPECT_EQ(column("max_items").toInt(), 12);
    EXPECT_EQ(column("per_order").toInt(), 15);
    EXPECT_EQ(column("cr_disc").toDouble(), 2.5);
    EXPECT_EQ(db().scalar("select count(*) from cust_options").toInt(), 1);

    const auto back = read_printing_options(db());
    // The result is empty when there is no row, so this must hold before `back` is read through.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->copies[0], "2");
    EXPECT_EQ(back->printers[0], "Cash Printer");
    // The counter and credit lists follow the cash paper; the debit note's shows nothing.
    EXPECT_EQ(back->papers, (std::array<int, 4>{2, 2, 2, -1}));
    EXPECT_EQ(back->formats[0], 3);
    EXPECT_EQ(back->formats[1], -1);
    EXPECT_EQ(back->formats[2], 1);
    // The number is given back as text with two decimals, so "2.5" does not return as it was
    // typed.
    EXPECT_EQ(back->cr_disc, "2.50");
    EXPECT_TRUE(back->unit_rate);
    EXPECT_TRUE(back->cash_dos);
    EXPECT_FALSE(back->lock_ptax);
}

TEST_F(OptionsLogic, UnchosenListsAndButtonsAndOddNumbersKeepOrDefault)
{
    // Sets the values that the save must leave alone, each different from what a first list item
    // or button would store.
    db().run_sql(
        "update cust_options set cash_paper = 'eight_by_six', dc_paper = 'ten_by_three', bill_format = 2, "
        "per_order = 40");
    PrintingOptions o = typical();
    o.papers = {-1, -1, 2, -1};  // the counter's third item stores nothing
    o.formats = {-1, -1, -1, -1};
    o.max_items = "";
    // Outside 0 to 100, so the 40 already in the row stays.
    o.per_order = "-5";
    // Text that is no number becomes 0 in dc_copies, and "2.6" is rounded to 3 in ca_inv_copies.
    o.copies = {"abc", "2.6", "", "1"};
    save_printing_options(db(), o);
    EXPECT_EQ(column("cash_paper").toString(), "eight_by_six");
    EXPECT_EQ(column("dc_paper").toString(), "ten_by_three");
    EXPECT_EQ(column("bill_format").toInt(), 2);
    // An empty maximum does not keep the old value: it is stored as 8.
    EXPECT_EQ(column("max_items").toInt(), 8);
    EXPECT_EQ(column("per_order").toInt(), 40);
    EXPECT_EQ(column("dc_copies").toInt(), 0);
    EXPECT_EQ(column("ca_inv_copies").toInt(), 3);
}

TEST_F(OptionsLogic, WithoutARowSaveAddsOne)
{
    db().run_sql("delete from cust_options");
    EXPECT_FALSE(read_printing_options(db()));
    save_printing_options(db(), typical());
    EXPECT_EQ(db().scalar("select count(*) from cust_options").toInt(), 1);
    EXPECT_EQ(column("cash_paper").toString(), "eight_by_four");
    // Now there is a row, so the second save must update it; the count would otherwise reach 2.
    save_printing_options(db(), typical());
    EXPECT_EQ(db().scalar("select count(*) from cust_options").toInt(), 1);
}

TEST(BackupChoices, AnEmptyFolderTurnsTheBackupOff)
{
    // `position` picks the interval: 0 is 1 minute, 3 is 30 and 6 is 120. Without `minutes` the
    // choice is refused, as for a real folder with no interval chosen. An empty, blank or "-"
    // folder is accepted at any position and stored as "-" with 0 minutes.
    struct Case {
        QString folder;
        int position;
        std::optional<double> minutes;
        QString stored;
    } cases[] = {
        {"", 3, 0, "-"},
        {"   ", -1, 0, "-"},
        {"-", 2, 0, "-"},
        {" /srv/backups ", 3, 30, "/srv/backups"},
        {"/srv/backups", 0, 1, "/srv/backups"},
        {"/srv/backups", 6, 120, "/srv/backups"},
        {"/srv/backups", -1, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const auto s = backup_settings_from(c.folder, c.position);
        // Stops on a mismatch, so that past the `continue` both `s` and c.minutes hold a value.
        ASSERT_EQ(s.has_value(), c.minutes.has_value()) << c.folder.toStdString();
        if (!s)
            continue;
        EXPECT_EQ(s->back_int, *c.minutes) << c.folder.toStdString();
        EXPECT_EQ(s->auto_back, c.stored);
    }
    EXPECT_EQ(backup_interval_position(90), 5);
    // 45 minutes is not one of the intervals offered, and neither is 0, the value stored when the
    // backup is off; both select nothing.
    EXPECT_EQ(backup_interval_position(45), -1);
    EXPECT_EQ(backup_interval_position(0), -1);
}

TEST_F(OptionsLogic, BackupSettingsAreStoredAndTakenByTheTimerAtOnce)
{
    // Takes the program's state rather than a connection, because it changes two places: the row
    // and the opt_ fields checked below.
    save_backup_settings(state, {"/srv/backups", 60});
    EXPECT_EQ(column("auto_back").toString(), "/srv/backups");
    EXPECT_EQ(column("back_int").toDouble(), 60);
    EXPECT_EQ(state.opt_auto_back, "/srv/backups");
    EXPECT_EQ(state.opt_back_int, 60);
    const auto back = read_backup_settings(db());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->auto_back, "/srv/backups");

    db().run_sql("delete from cust_options");
    // Reading through the result is sound here, as an empty folder gives settings whatever the
    // interval. The row has just been deleted, so the save has to add one.
    save_backup_settings(state, *backup_settings_from("", 0));
    EXPECT_EQ(db().scalar("select count(*) from cust_options").toInt(), 1);
    EXPECT_EQ(column("auto_back").toString(), "-");
    EXPECT_EQ(column("back_int").toDouble(), 0);
    EXPECT_EQ(state.opt_back_int, 0);
}
