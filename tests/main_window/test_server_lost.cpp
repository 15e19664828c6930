// The data server going away under a logged-on workstation with a bill in
// progress, the program wired as it runs (the main window with every
// subsystem's screens, the application's guard): each handler that meets
// the lost server ends with one message instead of the program, the
// connection opens again with the same log-on when the server is back, and
// the bill in progress, which lives in the data file, is there to go on
// with. On the server's workstation the program starts the server itself.
#include "billing/billing_fixture.h"
#include "billing/forms/cashbill.h"
#include "core/dbserver.h"
#include "core/program_log.h"
#include "main_window/forms/mdiform1.h"
#include "main_window_menus.h"
#include "startup/logon.h"
#include "startup/startup_fixture.h"
#include "startup/user_roles.h"
#include "stock_in/screen_support.h"
#include "support/focus.h"
#include "support/wait.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

using namespace tarvo;
using namespace tarvo::test;
using tarvo::stock_in::test::enter;
using tarvo::stock_in::test::type;

namespace {

class ServerLost : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(server.made.isEmpty());
        ASSERT_TRUE(ensure_demo_data_file(server.access, "demo", "demo pw"));
        {
            Db su = Db::open(server.access.as_program("demo"));
            su.run_sql("set search_path = public, pg_catalog");
            billing::test::add_group_products(su);
            const QDate next_year(QDate::currentDate().year() + 1, 3, 1);
            billing::test::add_batch(su, {.code = 61, .mcode = 7, .batch = "B12", .exp_dt = next_year, .units = 50});
            super_name = su.scalar("select user1 from users where userid = 1").toString();
            super_role = user_role_of(su, 1);
        }
        server.program_folder(program.path());
        state.msg = &msg;
    }

    // The log-on as GO makes it, and the main window with the cash bill.
    void log_on_and_open_cash_bill()
    {
        const ServerPlace place = read_server_place(program.path());
        state.app_path = program.path();
        state.db_server = place.address;
        state.db_port = QString::number(place.port);
        state.dump_port = state.db_port;
        state.sel_datafile = "demo";
        const GoResult r = log_on(state, server_access(program.path(), state.db_server, state.db_port), "demo",
                                  super_name, "demo pw");
        ASSERT_EQ(r.outcome, GoOutcome::ok) << r.detail.toStdString();
        window = std::make_unique<MDIForm1>(state);
        window->Timer2->stop();
        register_main_window_menus(*window, state);
        window->show();
        ASSERT_TRUE(window->run_menu("mmsal"));
        QApplication::processEvents();
        ASSERT_EQ(window->mdi()->subWindowList().size(), 1);
        form = qobject_cast<billing::cashbill*>(window->mdi()->subWindowList().front()->widget());
        ASSERT_NE(form, nullptr);
        form->activateWindow();
        QApplication::processEvents();
    }

    // The product by its stock label, a unit, and ADD by the plus key.
    void add_a_unit()
    {
        if (!form->line_entry().txt_prod->isVisible()) {
            form->line_entry().Combo_prod->setFocus();
            type(form->line_entry().Combo_prod, ".");
        }
        form->line_entry().txt_prod->setFocus();
        form->line_entry().txt_prod->clear();
        type(form->line_entry().txt_prod, "61");
        enter(form->line_entry().txt_prod);
        if (!form->line_entry().txt_sqty->hasFocus())
            return;  // the handler ended at the lost server
        type(form->line_entry().txt_sqty, "1");
        type(form->line_entry().txt_sqty, "+");
    }

    long drafts()
    {
        Db su = Db::open(server.access.as_program("demo"));
        su.run_sql("set search_path = public, pg_catalog");
        return su
            .scalar("select count(*) from bills where op = 2 and cash_no = 0 and modify = 1 and instance = 1")
            .toLongLong();
    }

    void stop_server() { LocalServer(server.folder()).stop(); }

    void TearDown() override
    {
        window.reset();
        state.conn.close();
    }

    MadeServer server;
    QTemporaryDir program;
    QString super_name;
    QString super_role;
    SharedState state;
    ScriptedMsgBox msg;
    std::unique_ptr<MDIForm1> window;
    billing::cashbill* form = nullptr;
};

// A workstation other than the server's (its program folder holds no data
// folder): the ADD that meets the stopped server says so once, the next
// one after the restart is written, and the bill holds both lines.
TEST_F(ServerLost, TheNextAddAfterTheServersRestartWorksAndTheBillInProgressIsThere)
{
    Settings settings = Settings::load(program.path());
    settings.set("paths/data_root", program.path());
    settings.set("server/retry_pause_ms", "0");  // each try asks the server
    log_on_and_open_cash_bill();
    form->slot_bar().txt_id->setText("1");
    add_a_unit();
    ASSERT_EQ(form->item_grid().g1->rowCount(), 1);
    ASSERT_EQ(drafts(), 1);

    stop_server();
    msg.expect(QString());
    add_a_unit();
    ASSERT_EQ(msg.shown().size(), 1u);
    EXPECT_TRUE(msg.shown().back().prompt.startsWith("DATA SERVER NOT REACHABLE. "))
        << msg.shown().back().prompt.toStdString();
    EXPECT_EQ(form->item_grid().g1->rowCount(), 1);
    EXPECT_TRUE(state.conn.lost());

    ASSERT_TRUE(LocalServer(server.folder()).start(server.access.port));
    add_a_unit();
    EXPECT_EQ(msg.shown().size(), 1u) << msg.last_prompt().toStdString();
    EXPECT_FALSE(state.conn.lost());
    EXPECT_EQ(form->item_grid().g1->rowCount(), 2);
    EXPECT_EQ(drafts(), 2) << "the line before and the line after";
    EXPECT_EQ(state.conn.scalar("select current_user").toString(), super_role);
}

// The window's tries to reach the server again, while it stays away, write
// its first refusal to the program's log and the try that reached it, not
// a line every few seconds.
TEST_F(ServerLost, TheTriesToReachTheServerAgainLogTheFirstRefusalAndTheReturn)
{
    Settings settings = Settings::load(program.path());
    settings.set("paths/data_root", program.path());
    settings.set("server/retry_pause_ms", "0");  // each try asks the server
    log_on_and_open_cash_bill();
    stop_server();
    msg.expect(QString());
    form->slot_bar().txt_id->setText("1");
    add_a_unit();
    ASSERT_TRUE(state.conn.lost());
    QTimer* tries = window->findChild<QTimer*>("reconnect_timer");
    ASSERT_NE(tries, nullptr);

    QTemporaryDir dir;
    const QString log = dir.filePath("tarvo.log");
    write_log_to(log);
    for (int i = 0; i < 3; ++i) {
        QMetaObject::invokeMethod(tries, "timeout");
    }
    EXPECT_TRUE(state.conn.lost());
    ASSERT_TRUE(LocalServer(server.folder()).start(server.access.port));
    QMetaObject::invokeMethod(tries, "timeout");
    write_log_to({});
    EXPECT_FALSE(state.conn.lost());

    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_EQ(text.count("reaching the data server again passed over"), 1) << qPrintable(text);
    EXPECT_TRUE(text.contains("reaching the data server again done at try 4")) << qPrintable(text);
}

// The server's workstation: the program starts its stopped server itself
// and the ADD goes through.
TEST_F(ServerLost, OnTheServersWorkstationTheProgramStartsItsServerAgain)
{
    log_on_and_open_cash_bill();
    form->slot_bar().txt_id->setText("1");
    add_a_unit();
    ASSERT_EQ(drafts(), 1);

    stop_server();
    ASSERT_FALSE(LocalServer(server.folder()).running());
    add_a_unit();
    EXPECT_TRUE(msg.shown().empty()) << msg.last_prompt().toStdString();
    EXPECT_TRUE(LocalServer(server.folder()).running());
    EXPECT_EQ(form->item_grid().g1->rowCount(), 2);
    EXPECT_EQ(drafts(), 2);
}

// The server's workstation, the server stopped while the clerk names a
// product: "P" meets the stopped server and the window waits while the
// program starts it again; "REGAL", typed on meanwhile, is not taken, and
// the product field that lost it shows nothing (no product, batch, rate or
// pack of what "P" found). Named again, the product sells from its own
// batch at its own rate.
TEST_F(ServerLost, LettersTypedWhileTheServerIsReachedAgainAreNeverHalfTaken)
{
    {
        Db su = Db::open(server.access.as_program("demo"));
        su.run_sql("set search_path = public, pg_catalog");
        const QDate next_year(QDate::currentDate().year() + 1, 3, 1);
        billing::test::add_product(su, {.mcode = 20, .name = "PANTOCID 75MG CAP", .packing = 10, .man = 1});
        billing::test::add_product(su, {.mcode = 21, .name = "PREGALAFORTE 300MG TAB", .packing = 10, .man = 1});
        billing::test::add_batch(
            su, {.code = 70, .mcode = 20, .batch = "PT75", .exp_dt = next_year, .units = 1134, .rate = "18.9487"});
        billing::test::add_batch(
            su, {.code = 71, .mcode = 21, .batch = "PG300", .exp_dt = next_year, .units = 200, .rate = "25.5"});
    }
    log_on_and_open_cash_bill();
    form->slot_bar().txt_id->setText("1");
    QComboBox* list = form->line_entry().Combo_prod;
    list->setFocus();
    ASSERT_TRUE(has_focus(list));

    // Keys 60 ms apart as typed; "REGAL" waits in the window's queue while
    // "P" is taken.
    ulong at = 5000;
    auto press = [&at](const QString& k) {
        auto* e = new QKeyEvent(QEvent::KeyPress, Qt::Key(k.at(0).unicode()), Qt::NoModifier, k);
        e->setTimestamp(at);
        at += 60;
        return e;
    };
    stop_server();
    QKeyEvent* first = press("P");
    for (const char* k : {"R", "E", "G", "A", "L"}) QApplication::postEvent(list, press(k));
    QApplication::sendEvent(list, first);
    delete first;
    EXPECT_TRUE(LocalServer(server.folder()).running());
    EXPECT_TRUE(tarvo::test::wait_until([list] { return list->currentIndex() < 0; }))
        << list->currentText().toStdString();
    EXPECT_EQ(form->g3->rowCount(), 0);
    EXPECT_EQ(form->line_entry().txt_rate->text(), "");
    EXPECT_EQ(form->line_entry().txt_pack->text(), "");
    EXPECT_TRUE(msg.shown().empty()) << msg.last_prompt().toStdString();

    // Typed again, as the clerk does: the product, Enter, Enter, 2 and ADD.
    at += 5000;
    for (const char* k : {"P", "R", "E", "G", "A", "L"}) {
        QWidget* box = focus_in(form);
        ASSERT_NE(box, nullptr);
        QKeyEvent* e = press(k);
        QApplication::sendEvent(box, e);
        delete e;
    }
    ASSERT_EQ(list->currentText(), "PREGALAFORTE 300MG TAB>>10");
    for (int k : {int(Qt::Key_Return), int(Qt::Key_Return)}) key_in(form, Qt::Key(k));
    for (const char* k : {"2", "+"}) type(focus_in(form), k);
    ASSERT_EQ(drafts(), 1);
    Db su = Db::open(server.access.as_program("demo"));
    su.run_sql("set search_path = public, pg_catalog");
    EXPECT_EQ(su.scalar("select concat_ws(' ', b.mcode, b.invt_ref, b.sqty, b.rate, i.mcode, i.rate) "
                        "from bills b join inventory i on i.code = b.invt_ref "
                        "where b.op = 2 and b.modify = 1 and b.instance = 1 order by b.code desc limit 1")
                  .toString(),
              "21 71 2 25.5000 21 25.5000");
    EXPECT_EQ(su.scalar("select string_agg(code || ':' || a_sqty, ' ' order by code) from inventory "
                        "where code in (70, 71)")
                  .toString(),
              "70:1134 71:198");
}

}  // namespace
