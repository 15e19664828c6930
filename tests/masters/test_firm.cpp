// The firm's particulars ("Self Information") in the `super` row.
#include "masters_fixture.h"
#include "support/focus.h"

#include "main_window/forms/mdiform1.h"
#include "masters/firm.h"
#include "masters/forms/master_firm.h"
#include "masters/forms/master_menus.h"
#include "support/cut_text.h"
#include "support/print_values.h"
#include "support/wait.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

using namespace tarvo;
using namespace tarvo::masters;
using namespace tarvo::test;

namespace {

// Reads particulars back straight from the table, so a save is checked apart from read_firm.
class FirmTest : public MastersTest {
protected:
    // The column name becomes part of the SQL text, so it is first looked up in firm_fields(). An
    // unknown name fails the test and gives an empty string instead of a database error.
    QString stored(const QString& column)
    {
        for (const FirmField& f : firm_fields())
            if (f.column == column)
                return db().scalar("select " + f.column + " from super").toString();
        ADD_FAILURE() << "no such particular " << column.toStdString();
        return {};
    }
};

}  // namespace

TEST_F(FirmTest, SaveTrimsEveryParticularAndStoresADashForAnEmptyOne)
{
    // Remembered to show that the save leaves the financial year in the same row alone.
    const QDate year_start = db().scalar("select dt1 from super").toDate();
    FirmParticulars typed;
    typed.insert("co_name", "  Sree Medicals  ");
    typed.insert("city", " Kochi ");
    // Blanks are trimmed to nothing, so this box has to end up as a dash like the ones never
    // typed.
    typed.insert("wish", "   ");
    const FirmSave s = save_firm(db(), typed);
    ASSERT_EQ(s.kind, FirmSave::saved) << s.tx.message.toStdString();
    EXPECT_EQ(stored("co_name"), "Sree Medicals");
    EXPECT_EQ(stored("city"), "Kochi");
    // Eleven particulars missing from the input and one typed as blanks: both kinds are stored as
    // "-".
    for (const char* c : {"kst", "cst", "addr1", "addr2", "pin", "phone", "fax", "e_mail", "lis1", "lis2",
                          "jurisdiction", "wish"})
        EXPECT_EQ(stored(c), "-") << c;
    EXPECT_EQ(db().scalar("select dt1 from super").toDate(), year_start) << "the year is not touched";
    const auto back = read_firm(db());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value("co_name"), "Sree Medicals");

    // A name of blanks passes the test and is saved empty; no name at all does not.
    typed.insert("co_name", "   ");
    // check_firm gives back a refusal or nothing, so false means accepted. It looks at the name
    // before trimming: "   " passes and is then stored as "", not as the dash other particulars
    // get.
    EXPECT_FALSE(check_firm(typed));
    ASSERT_EQ(save_firm(db(), typed).kind, FirmSave::saved);
    EXPECT_EQ(stored("co_name"), "");
    typed.insert("co_name", "");
    const auto r = check_firm(typed);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, "INVALID DATA");
    EXPECT_EQ(r->title, "TARVO : INVALID DATA");

    // A save changes the existing row and does not make a new one, so without it the result is
    // no_row and the reader finds nothing.
    db().run_sql("delete from super");
    EXPECT_EQ(save_firm(db(), typed).kind, FirmSave::no_row);
    EXPECT_FALSE(read_firm(db()));
}

TEST_F(FirmTest, ScreenFiltersKeysTurnsTheAmpersandIntoAndAndSaves)
{
    db().run_sql("update super set co_name = 'OLD NAME', phone = '0484 1'");
    // QPointer turns null when the form is deleted, which lets the test tell a form still open
    // after saving from one closed by Escape.
    QPointer<master> f = new master(state);
    // The focus checks below need the form to be the active window.
    show_active(f);
    EXPECT_EQ(f->Text1->text(), "OLD NAME");
    EXPECT_EQ(f->Text9->text(), "0484 1");

    f->Text1->setFocus();
    EXPECT_EQ(f->Label14->text(),
              "Type firm name which will be used in all reports, Billing Etc. Max Len - 50");
    EXPECT_EQ(f->Text1->palette().color(QPalette::Base), focus_colour);
    f->Text1->clear();
    // The ampersand becomes "And " with a space of its own; the space typed after it makes two
    // before "Sons". The star, the hash and the backslash are dropped.
    QTest::keyClicks(f->Text1, "Sree & Sons*#\\");
    EXPECT_EQ(f->Text1->text(), "Sree And  Sons");
    QTest::keyClick(f->Text1, Qt::Key_Return);
    EXPECT_TRUE(tarvo::test::has_focus(f->Text2));
    EXPECT_EQ(f->Text1->palette().color(QPalette::Base), plain_colour);
    // Of twenty digits the box keeps eleven, and the same eleven are found in the column `kst`
    // after the save.
    QTest::keyClicks(f->Text2, QString(20, '7'));
    EXPECT_EQ(f->Text2->text().size(), 11);
    EXPECT_EQ(f->Label14->text(), "Type Taxpayer Identification No. ( TIN ) of firm. Max len - 10.");

    // Leaving the jurisdiction keeps its help shown; leaving another box empties the line.
    f->Text12->setFocus();
    // Focus is cleared, not moved, so no other box puts its own help on the line.
    f->Text12->clearFocus();
    EXPECT_EQ(f->Label14->text(), "");
    f->Text13->setFocus();
    f->Text13->clearFocus();
    EXPECT_EQ(f->Label14->text(), "Type Jurisdiction. Max len - 50");
    EXPECT_EQ(f->Text13->palette().color(QPalette::Base), plain_colour);
    f->Command2->setFocus();
    EXPECT_EQ(f->Label14->text(), "Press Space / Enter to save records .");

    // Announced before the key press, because the message comes up while the key is being handled.
    msg.expect("MASTER'S INFORMATION SAVED.");
    QTest::keyClick(f->Command2, Qt::Key_Return);
    EXPECT_EQ(msg.shown().back().title, "TARVO");
    EXPECT_EQ(msg.shown().back().style, mb_information);
    EXPECT_EQ(stored("co_name"), "Sree And  Sons");
    EXPECT_EQ(stored("kst"), QString(11, '7'));
    ASSERT_FALSE(f.isNull());

    f->Text1->clear();
    msg.expect("INVALID DATA");
    f->Command2_Click();
    // A refused save sends the user back to the firm name and leaves the stored one as it was.
    EXPECT_TRUE(tarvo::test::has_focus(f->Text1));
    EXPECT_EQ(stored("co_name"), "Sree And  Sons");

    QTest::keyClick(f->Text1, Qt::Key_Escape);
    // Deferred deletions wait for an event loop, and none is running here, so they are delivered
    // by hand before the pointer is tested.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull());
}

TEST_F(FirmTest, WithoutTheRowTheScreenTellsAndCloses)
{
    db().run_sql("delete from super");
    // Announced before the form is made, because the constructor itself reads the row and reports
    // its absence.
    msg.expect("ERROR IN DATABASE. CONTACT KALMIR ON " + text::support_telephone);
    QPointer<master> f = new master(state);
    EXPECT_EQ(msg.shown().back().title, " TARVO : CRITICAL ERROR");
    EXPECT_EQ(msg.shown().back().style, mb_critical);
    // The object still exists at this point; it goes when the deferred deletion is delivered
    // below.
    EXPECT_FALSE(f->loaded());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull());
}

TEST_F(FirmTest, SelfInformationMenuOpensTheScreenOnce)
{
    msg.set_lenient(true);  // whatever the main window's own start says
    state.app_path = QDir::tempPath();
    MDIForm1 main(state);
    register_master_menus(main, state);
    main.show();
    // The menu is run twice; the second run must not add another window.
    ASSERT_TRUE(main.run_menu("mnu_self"));
    ASSERT_TRUE(main.run_menu("mnu_self"));
    QApplication::processEvents();
    int found = 0;
    // qobject_cast gives null for windows that hold some other form, so these count as 0.
    for (QMdiSubWindow* w : main.mdi()->subWindowList()) found += qobject_cast<master*>(w->widget()) ? 1 : 0;
    EXPECT_EQ(found, 1);
}

// The particulars a shop has show whole in their boxes on the screen the
// menu opens.
TEST_F(FirmTest, TheParticularsShowWholeInTheScreenTheMenuOpens)
{
    // Long but ordinary values, so a box that is too narrow shows up here.
    db().run_sql("update super set co_name = 'SREE KRISHNA MEDICALS AND SURGICALS', "
                 "addr1 = '14/220 MARKET ROAD, OPP. BUS STAND', addr2 = 'NEAR TOWN HALL', "
                 "phone = '0484 2361234, 98470 12345', lis1 = 'KL-EKM-20B/1234/2019', "
                 "jurisdiction = 'ERNAKULAM', wish = 'GET WELL SOON'");
    msg.set_lenient(true);
    state.app_path = QDir::tempPath();
    MDIForm1 main(state);
    register_master_menus(main, state);
    main.show();
    ASSERT_TRUE(main.run_menu("mnu_self"));
    tarvo::test::active_form<master>(main.mdi());
    master* f = nullptr;
    for (QMdiSubWindow* w : main.mdi()->subWindowList())
        if (auto* m = qobject_cast<master*>(w->widget()))
            f = m;
    // Fatal, since the checks below use the form.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Text6->text(), "14/220 MARKET ROAD, OPP. BUS STAND");
    // An empty list means that no box cuts its text.
    EXPECT_EQ(tarvo::test::cut_boxes(f), QStringList());
}
