/*
 * Copies the lines of a counter bill from one PostgreSQL data file into another as opening stock,
 * and reads both back afterwards. The target is opened under a clerk's own role, then
 * transfer_bill_stock runs, called directly or through the counter form. The source keeps its side
 * of the result as transfer flags on the bill's lines, the target keeps rows in inventory and in
 * received_transfers. The two databases commit separately, target first, so the tests look at both
 * sides after a success, a refusal, a connection lost between the commits and two workstations
 * working at once.
 */
#include "billing_fixture.h"

#include "billing/bill_transfer.h"
#include "billing/forms/counter.h"
#include "stock_in/screen_support.h"
#include "startup/startup_fixture.h"
#include "support/focus.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <thread>

using tarvo::test::has_focus;

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::billing;
using namespace tarvo::billing::test;

namespace {

// Counter bill 31 of three lines in this data file (products 7 and 8 the
// target knows under old names, 9 of a manufacturer it lacks), and a
// target data file where the clerk is a user, its inv_code at 500.
class TransferTest : public DataFileTest {
protected:
    TestDataFile target_file;
    QString clerk;
    const SaleBillMember& counter_member = member_for_op(1);

    void SetUp() override
    {
        add_group_products(db());
        // The target holds the same man_code 1 as 'Old Name' and 'OLD', so a refreshed
        // manufacturer can be told from one left alone.
        db().run_sql("update manufactures set shortname = 'CIP' where man_code = 1");
        db().run_sql("insert into manufactures (man_code, man_name, shortname) values (2, 'Sun Pharma', 'SUN')");
        add_product(db(), {.mcode = 9, .name = "Pantop 40", .packing = 15, .man = 2});
        // The codes 11, 12 and 13 must stay consecutive: the first test works out the target's
        // codes from them.
        add_batch(db(), {.code = 11, .mcode = 7, .batch = "P7", .units = 20});
        add_batch(db(), {.code = 12, .mcode = 8, .batch = "C8", .units = 20});
        add_batch(db(), {.code = 13, .mcode = 9, .batch = "T9", .units = 20});
        write_draft(db(), {.op = 1, .mcode = 7, .qty = 2, .bill_no = 31, .invt_ref = 11});
        write_draft(db(), {.op = 1, .mcode = 8, .qty = 3, .bill_no = 31, .invt_ref = 12});
        write_draft(db(), {.op = 1, .mcode = 9, .qty = 4, .bill_no = 31, .invt_ref = 13});
        // A line with modify set makes the transfer refuse the bill, so the drafts are turned into
        // lines nobody holds.
        db().run_sql("update bills set modify = 0, instance = 0");
        db().run_sql("update bills b set batch = i.batch from inventory i where i.code = b.invt_ref");

        DataFileInfo info;
        info.co_name = "Kalmir Medicals";
        info.dt1 = QDate(2025, 4, 1);
        info.dt2 = QDate(2026, 3, 31);
        as_program_data_file(target_file.db(), info);
        // target() logs in with the name returned here, and the password must match the one used
        // there and the one typed in the form test.
        clerk = TestUsers(target_file.db(), target_file.name()).add(2, "clerk", "clerk pw");
        Db& t = target_file.db();
        t.run_sql("insert into manufactures (man_code, man_name, shortname) values (1, 'Old Name', 'OLD')");
        // Packing 1 here against 10 in the source shows whether product 7 is refreshed. Product 9
        // and manufacturer 2 are left out of the target on purpose, so that the transfer has to
        // create them.
        add_product(t, {.mcode = 7, .name = "Old Paracetamol", .packing = 1, .man = 1});
        add_product(t, {.mcode = 8, .name = "Old Calpol", .packing = 1, .man = 1});
        t.run_sql("update sequences set inv_code = 500");
    }
    // Opens a new connection on each call. A failed login is reported by EXPECT and the test goes
    // on, since the fatal ASSERT macros can't be used in a function that returns a value.
    Db target()
    {
        Db out;
        const TransferResult r = open_transfer_target(harness_access(), target_file.name(), clerk, "clerk pw", out);
        EXPECT_TRUE(r.ok) << r.text.toStdString();
        return out;
    }
    // The 5 is the user id that shows up as userid on the target's rows. The target connection
    // lives only as long as the call, so the checks read the target through target_file.db().
    TransferResult transfer(Db& from, long bill_no = 31, const TransferHooks& hooks = {})
    {
        Db to = target();
        return transfer_bill_stock(from, to, counter_member, bill_no, 5, hooks);
    }
    // Counts over the whole table, which holds just bill 31: 3 means the bill is flagged whole, 0
    // means not at all.
    int flags(Db& on) { return on.scalar("select count(*) from bills where transfer = 1").toInt(); }
    int target_rows() { return target_file.db().scalar("select count(*) from inventory where op = 1").toInt(); }
    int records() { return target_file.db().scalar("select count(*) from received_transfers").toInt(); }
};

// Flattens a result to one string, cells parted by a space and rows by "; ", so a whole table
// compares in one line. Row order counts, so a query of several rows needs its own order by.
QString rows_of(Db& db, const QString& sql)
{
    QStringList out;
    for (Recordset rs = db.open_query(sql); !rs.eof(); rs.move_next()) {
        QStringList cells;
        for (int i = 0; i < rs.columns(); ++i)
            cells << rs.value(i).toString();
        out << cells.join(" ");
    }
    return out.join("; ");
}

}  // namespace

TEST_F(TransferTest, TheBillsLinesArriveAsOpeningStockOnce)
{
    const TransferResult r = transfer(db());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.text, "STOCK TRANSFERED SUCCESSFULLY.");
    EXPECT_EQ(r.title, " TARVO : OPERATON COPMLETED.");
    Db& t = target_file.db();
    // Three lines move inv_code from 500 to 506: each uses two numbers and the row takes the
    // first, hence 501, 503, 505. The quantities are those billed (2, 3, 4), not the 20 units of
    // the source batches.
    EXPECT_EQ(rows_of(t, "select code, op, mcode, batch, p_sqty, a_sqty, packing, vdate, userid from inventory "
                         "order by code"),
              "501 1 7 P7 2 2 10 2025-06-15 5; 503 1 8 C8 3 3 1 2025-06-15 5; 505 1 9 T9 4 4 15 2025-06-15 5");
    // The source query rebuilds the target's codes: 12 gives 12 + 490 + 1 = 503. What is compared
    // is that the purchase rate in the target equals the l_cost of the source batch, both cut to
    // two decimals.
    EXPECT_EQ(rows_of(t, "select code, p_rate::numeric(12,2) from inventory order by code"),
              rows_of(db(), "select code + 490 + (code - 11), l_cost::numeric(12,2) from inventory order by code"));
    EXPECT_EQ(last_row_key(t, "inv_code"), 506);
    EXPECT_EQ(flags(db()), 3);
    EXPECT_EQ(records(), 1);
    // Known products refreshed from this file, the unknown one made with its manufacturer.
    EXPECT_EQ(rows_of(t, "select mcode, mname, man, packing from medicines where mcode in (7, 8, 9) order by mcode"),
              "7 Paracetamol 500 1 10; 8 Calpol 1 1; 9 Pantop 40 2 15");
    EXPECT_EQ(rows_of(t, "select man_code, man_name, shortname from manufactures where man_code in (1, 2) "
                         "order by man_code"),
              "1 Cipla CIP; 2 Sun Pharma SUN");

    // Again: refused, nothing more written.
    const TransferResult again = transfer(db());
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.text, "BILL ALREADY TRANSFERED. SECOND TRANSFER NOT PERMITTED.");
    EXPECT_EQ(again.title, "TARVO : DATA NOT FOUND.");
    EXPECT_EQ(target_rows(), 3);
    EXPECT_EQ(last_row_key(t, "inv_code"), 506);
}

// Each refusal must leave no rows, no record, no used numbers and no flags. The broken cases spoil
// only product 9, the bill's third line, so a copy of the two sound lines left behind would show
// up.
TEST_F(TransferTest, RefusalsLeaveBothFilesAsTheyWere)
{
    struct Case {
        const char* what;
        const char* setup;  // on this data file, and its undoing
        const char* undo;
        long bill_no;
        const char* text;
        const char* title;
    } cases[] = {
        {"no such bill", "", "", 32, "BILL  NOT FOUND.", "TARVO : DATA NOT FOUND."},
        // The data file refuses a line of a missing batch; one may still stand
        // where the triggers were off (a service tool, an older data file).
        {"third line's batch missing",
         "do $$ begin alter table bills disable trigger bills_before_change; "
         "update bills set invt_ref = 99 where mcode = 9; "
         "alter table bills enable trigger bills_before_change; end $$",
         "update bills set invt_ref = 13 where mcode = 9", 31, "DATA CAN NOT BE TRANSFERED DUE TO UNKNOWN REASONS.",
         "TARVO : DATA ACCESS FAILURE"},
        {"held for modification", "update bills set modify = 5 where mcode = 9",
         "update bills set modify = 0 where mcode = 9", 31,
         "NO BILL FOUND OR OPENED FOR MODIFICATION ON OTHER COMPUTER.", "TARVO : DATA NOT FOUND."},
        {"manufacturer missing", "update medicines set man = 3 where mcode = 9",
         "update medicines set man = 2 where mcode = 9", 31,
         "UNABLE TO TRANSFER MANUFACTURERS DETAILS. UNKNOWN REASON. TRY AGAIN.", "TARVO : FAILURE TO TRANSFER DATA."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.setup)
            db().run_sql(c.setup);
        const TransferResult r = transfer(db(), c.bill_no);
        // Undone before the checks, and undoing only what the setup changed, so that flags set by
        // the transfer would still be seen and the next case starts from a sound bill.
        if (*c.undo)
            db().run_sql(c.undo);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.title, c.title);
        EXPECT_EQ(target_rows(), 0);
        EXPECT_EQ(records(), 0);
        // inv_code is an ordinary column value, so numbers taken by a failed copy have to be
        // undone with it.
        EXPECT_EQ(target_file.db().scalar("select inv_code from sequences").toInt(), 500);
        EXPECT_EQ(flags(db()), 0);
        // A transaction left open would keep its locks and carry over into the next case on this
        // same connection.
        EXPECT_FALSE(db().in_transaction());
    }
}

TEST_F(TransferTest, ACutAfterTheTargetsCommitEndsAsOneTransfer)
{
    // The source gets a connection of its own because the hook kills it. db() has to survive, both
    // to do the killing and to read the flags afterwards.
    Db source = file.open_another();
    const QVariant pid = source.scalar("select pg_backend_pid()");
    TransferHooks cut;
    // Runs when the target has committed and the source has not. The source's open transaction
    // dies with its backend, which leaves the copied rows and the record in the target but no
    // flags here.
    cut.after_target_commit = [&] { db().scalar("select pg_terminate_backend(?)", {pid}); };
    const TransferResult r = transfer(source, 31, cut);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, "TRANFER FAILURE. TYR AGAIN.");
    EXPECT_EQ(target_rows(), 3);
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(flags(db()), 0);

    // The repeat succeeds with rows at 0: nothing is copied a second time, and only the missing
    // flags are made up.
    const TransferResult next = transfer(db());
    EXPECT_TRUE(next.ok);
    EXPECT_EQ(next.rows, 0);
    EXPECT_EQ(target_rows(), 3);
    EXPECT_EQ(flags(db()), 3);
}

TEST_F(TransferTest, TwoWorkstationsAtOnceCopyTheBillOnce)
{
    TransferResult second;
    // Declared outside the hook because the thread outlives it. Its result in second may be read
    // only after the join.
    std::thread rival;
    bool rival_waited = false;
    TransferHooks hooks;
    hooks.after_target_commit = [&] {
        // The other workstation starts while this one holds the bill, and
        // waits on its lines until this one commits.
        rival = std::thread([&] {
            // A connection belongs to the thread that opened it.
            Db other = file.open_another();
            Db to = target();
            second = transfer_bill_stock(other, to, counter_member, 31, 6);
        });
        Db watcher = file.open_another();
        // The hook returns only after this wait, so the overlap doesn't depend on timing. A third
        // connection does the watching, as db() is in the middle of its transfer.
        rival_waited = wait_until_blocked_by(watcher, db().backend_pid());
    };
    const TransferResult first = transfer(db(), 31, hooks);
    // Joining inside the hook would hang: the rival waits for locks that go only when the first
    // transfer commits, and that happens after the hook returns.
    rival.join();
    EXPECT_TRUE(rival_waited) << "the other workstation never waited for the bill's lines";
    EXPECT_TRUE(first.ok);
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.text, "BILL ALREADY TRANSFERED. SECOND TRANSFER NOT PERMITTED.");
    EXPECT_EQ(target_rows(), 3);
    EXPECT_EQ(records(), 1);
}

TEST_F(TransferTest, TheTargetIsReachedAsTheClerksOwnRole)
{
    Db to = target();
    // The 2 is the user id the clerk was given in SetUp. The session must run under that user's
    // role, not under the one the harness connects with.
    EXPECT_EQ(to.scalar("select current_user::text").toString(),
              TestUsers(target_file.db(), target_file.name()).role(2));
    struct Case {
        QString user, password, text;
    } cases[] = {
        {clerk, "wrong", "INVALID PASSWORD"},
        {clerk, "", "INVALID PASSWORD"},
        {"stranger", "clerk pw", "INVALID USER NAME"},
    };
    // A wrong and an empty password get the same text, while an unknown name is refused for the
    // name even with a password that is valid for the clerk. In each case the caller's Db must
    // stay closed.
    for (const Case& c : cases) {
        Db out;
        const TransferResult r = open_transfer_target(harness_access(), target_file.name(), c.user, c.password, out);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.title, "TARVO : INVALID DATA");
        EXPECT_FALSE(out.is_open());
    }
}

TEST_F(TransferTest, TheCounterFormTransfersTheBillAfterTheQuestionAndThePassword)
{
    ProgramFolder folder;
    folder.point(state, file.name());
    // The form asks for a password but not for a name, so the user logged in here must also be a
    // user of the target.
    state.user_name = clerk;
    state.cur_user_id = 5;
    auto c = tarvo::stock_in::test::open_screen<counter>(state, [](const QString&) { return true; });
    EXPECT_EQ(c->cmd_trans->text(), "Transfer");
    QTest::mouseClick(c->cmd_trans, Qt::LeftButton);
    EXPECT_TRUE(has_focus(c->Combo1)) << "no target chosen yet";

    QTest::mouseClick(c->cmd_ref, Qt::LeftButton);
    EXPECT_EQ(c->Combo1->findText(file.name()), -1) << "never the data file in use";
    c->Combo1->setCurrentIndex(c->Combo1->findText(target_file.name()));
    // findText gives -1 for a missing entry; stop here, because the steps below need a chosen
    // target.
    ASSERT_GE(c->Combo1->currentIndex(), 0);
    QTest::mouseClick(c->cmd_trans, Qt::LeftButton);
    EXPECT_TRUE(has_focus(c->Text16)) << "no bill number yet";

    QTest::keyClicks(c->Text16, "31");
    // The answers are queued before the click, in the order the boxes come up: question, password,
    // report. The click runs through them before it returns.
    msg.expect(transfer_question(target_file.name()), ans_yes);
    msg.expect_input("clerk pw");
    msg.expect("STOCK TRANSFERED SUCCESSFULLY.");
    QTest::mouseClick(c->cmd_trans, Qt::LeftButton);
    expect_boxes_done(msg);
    EXPECT_EQ(target_rows(), 3);
    EXPECT_EQ(flags(db()), 3);
    EXPECT_EQ(c->cmd_trans->text(), "&Transfer");
}
