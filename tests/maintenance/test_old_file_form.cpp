/*
 * Drives the service form as a user would, by typed keys and clicked buttons, with a canned reader
 * in place of a real older data file. Each box the form will show is queued in `msg`, with its
 * answer, before the click that raises it; afterwards the tests look at the box texts and at the
 * database.
 */
#include "old_file_fixture.h"
#include "startup/startup_fixture.h"

#include "maintenance/forms/service.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;
using namespace tarvo::test;

namespace {

class OldFileFormTest : public OldFileTest {
protected:
    QTemporaryDir app;
    // Shared with the form, so a test can change the tables after the form is made and the next
    // click reads the changed ones.
    std::shared_ptr<CannedReader> reader = std::make_shared<CannedReader>();

    void SetUp() override { as_super_user_at(app.path()); }
    void TearDown() override { expect_boxes_done(msg); }
    std::unique_ptr<service> tools()
    {
        auto s = std::make_unique<service>(state);
        s->old_file_reader = reader;
        return s;
    }
};

}  // namespace

TEST_F(OldFileFormTest, UpdateRackIdFromThePathTypedInTheFirstBox)
{
    product(1, 10);
    product(2, 10);
    reader->set("medicines", "mcode,ext2", {"1,\"TOP\"", "2,\"BOTTOM \""});
    auto w = tools();
    w->show();
    QApplication::setActiveWindow(w.get());
    w->Text1->setFocus();
    QTest::keyClicks(w->Text1, "C:\\OLD DATA\\tarvo.mdb");
    // The three racks are DEFAULT, BOTTOM and TOP. BOTTOM comes first by name and gets 1, so
    // product 1, kept in TOP, ends with rack_id 2.
    msg.expect("UPDATED\n\nRAK: 3 ROWS\nMEDICINES: 2 ROWS");
    w->Command[6]->setFocus();
    QTest::keyClick(w->Command[6], Qt::Key_Return);
    EXPECT_EQ(msg.shown().back().title, "");
    EXPECT_EQ(text("select string_agg(code || ' ' || name, ',' order by code) from rak"),
              "0 DEFAULT,1 BOTTOM,2 TOP");
    EXPECT_EQ(text("select string_agg(rack_id::text, ',' order by mcode) from medicines"), "2,1");

    // A file without the table: said, nothing changed.
    reader->tables_.clear();
    msg.expect("NOTHING CHANGED.\n\nTHE OLDER DATA FILE HAS NO TABLE MEDICINES.");
    w->Command[6]->click();
    EXPECT_EQ(count("select count(*) from rak"), 3);
}

TEST_F(OldFileFormTest, TransferDataAsksTwiceThenReplacesTheDataFile)
{
    older_year(*reader);
    product(77, 10, "KEPT");
    auto w = tools();
    w->Text1->setText("old.mdb");
    msg.expect("THIS WILL REMOVE DATA FROM SYSTEM. PROCEED?", ans_no);
    w->Command[1]->click();
    EXPECT_EQ(msg.shown().back().title, "TARV;");
    EXPECT_EQ(msg.shown().back().style, int(mb_yes_no + mb_question + mb_default2));
    msg.expect("THIS WILL REMOVE DATA FROM SYSTEM. PROCEED?", ans_yes);
    msg.expect_input("REMOVE DATA FROM DATABASE");
    w->Command[1]->click();
    EXPECT_EQ(count("select mcode from medicines"), 77) << "a wrong code ends it without a word";

    // No box is queued for user 2, so this click has to end before the first question.
    state.cur_user_id = 2;
    w->Command[1]->click();
    state.cur_user_id = 1;

    // The older file's rows are written by the data file's owner, whose
    // log-on is had on the server's workstation alone.
    msg.expect("THIS WILL REMOVE DATA FROM SYSTEM. PROCEED?", ans_yes);
    msg.expect_input("mevqartol");
    msg.expect("TRANSFER DATA IS DONE ON THE WORKSTATION THAT HOLDS THE DATA SERVER. NO DATA CHANGED.");
    w->Command[1]->click();
    EXPECT_EQ(count("select mcode from medicines"), 77);

    // The same answers now go through, because the state points at the server's own workstation
    // and the data file has been secured. Both must be done before the click.
    ProgramFolder server_workstation;
    server_workstation.point(state, file.name());
    secure_data_file(harness_server(), file.name());
    msg.expect("THIS WILL REMOVE DATA FROM SYSTEM. PROCEED?", ans_yes);
    msg.expect_input("mevqartol");
    msg.expect("");
    w->Command[1]->click();
    EXPECT_TRUE(msg.last_prompt().startsWith("TRANSFERRED.\nBILL LINES PASSED OVER: 1\n\n"))
        << msg.last_prompt().toStdString();
    EXPECT_TRUE(msg.last_prompt().contains("MEDICINES: 2 ROWS"));
    EXPECT_EQ(state.fin_yr_start, QDate(2011, 4, 1));
    // Product 77 is gone: the transfer replaces the present data and does not merge the two files.
    EXPECT_EQ(count("select count(*) from medicines where mcode = 77"), 0);
}
