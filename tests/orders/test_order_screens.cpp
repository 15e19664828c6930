// The order screens offscreen, driven by keys and clicks, with scripted boxes.
#include "core/dates.h"
#include "core/lock_holders.h"
#include "masters/firm.h"
#include "order_fixture.h"
#include "report/document.h"
#include "startup/startup_fixture.h"
#include "orders/forms/ord_edit.h"
#include "orders/forms/sup_det.h"
#include "orders/forms/sup_ord.h"
#include "support/focus.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

using tarvo::test::has_focus;

namespace tarvo::orders {
namespace {

// Each test runs a real form against the fixture's data file. Boxes are scripted through `msg`:
// the texts a test expects are queued before the key or click that raises them, and
// `expect_boxes_done` then checks them. Results are read back by SQL over `db()`, so a test
// compares what the form shows with what was written.
class OrderScreens : public test::OrderYearTest {
protected:
    // Forms take their message boxes from the state, so this must be set before a form is built; a
    // form may raise a box while opening.
    OrderScreens() { state.msg = &msg; }

    // The form is shown and made the active window, and pending events are run, because focus and
    // access keys work only in an active window. The form keeps using the fixture's state, which
    // outlives the returned pointer.
    template <class Form>
    std::unique_ptr<Form> open()
    {
        auto f = std::make_unique<Form>(state);
        f->show();
        QApplication::setActiveWindow(f.get());
        QApplication::processEvents();
        return f;
    }

    // Selects by the key stored with the entry, not by its text or position. A key not in the list
    // gives index -1, which leaves nothing selected.
    static void choose(QComboBox* list, long long key) { list->setCurrentIndex(list->findData(key)); }

    // Alt + the access key, then the button's animated click, waited for.
    static void alt(QWidget* form, char key)
    {
        // An access key's click arrives later, from a timer, so the flag is set by a signal and
        // waited for. It tells that some button of the form was clicked, not which one; the caller
        // checks the effect.
        bool clicked = false;
        std::vector<QMetaObject::Connection> links;
        for (QAbstractButton* b : form->findChildren<QAbstractButton*>())
            links.push_back(QObject::connect(b, &QAbstractButton::clicked, [&clicked] { clicked = true; }));
        // `Qt::Key` codes of letters equal the capital letters' ASCII codes, so the caller passes
        // 'G', not 'g'.
        tarvo::test::key_in(form, Qt::Key(key), Qt::AltModifier);
        EXPECT_TRUE(tarvo::test::comes([&] { return clicked; }, std::string("the click of Alt+") + key,
                                       [] { return std::string("no button clicked"); }));
        // The handlers hold a reference to the local flag, so they are cut before it goes out of
        // scope; a later click would otherwise write to a dead variable.
        for (const QMetaObject::Connection& l : links) QObject::disconnect(l);
    }

    // Printed jobs and previews land in these two members instead of on a printer or the screen,
    // so a test can count them and read their pages.
    tarvo::test::PrintToFiles printers_;
    tarvo::test::CatchPreviews previews_;
};

TEST_F(OrderScreens, KeysGatherTypeAndSaveAnOrder)
{
    auto f = open<sup_ord>();
    ASSERT_EQ(f->combo_sup->count(), 1);
    EXPECT_EQ(f->combo_sup->itemText(0), "ALPHA PHARMA -- 555");
    EXPECT_TRUE(f->Command7->isVisible());
    choose(f->combo_sup, 301);
    f->combo_sup->setFocus();
    alt(f.get(), 'G');
    // ASPIRIN, its two history rows and CALPOL. The cursor then stands on the first row's order
    // quantity, ready for typing.
    ASSERT_EQ(f->model->rowCount(), 4);
    EXPECT_FALSE(f->combo_sup->isEnabled());
    EXPECT_EQ(f->fg1->currentIndex(), f->model->index(0, col_ord));
    EXPECT_TRUE(has_focus(f->fg1));
    // The digit replaces the gathered quantity 7 rather than being added to it. The save below
    // therefore holds 5 for product 1, the untouched 2 for product 3, and nothing for the history
    // rows.
    QTest::keyClick(f->fg1, '5');
    msg.expect("ORDER SAVED. ORDER NO 1");
    alt(f.get(), 'S');
    tarvo::test::expect_boxes_done(msg);
    EXPECT_EQ(db().scalar("select string_agg(ord_no || ':' || mcode || ':' || qty, ' ' order by code) "
                          "from order_tbl")
                  .toString(),
              "1:1:5 1:3:2");
    // Saving empties the sheet but keeps the order's number, which is what PRINT works from
    // afterwards.
    EXPECT_EQ(f->model->rowCount(), 0);
    EXPECT_EQ(f->current_order_no, 1);
    EXPECT_EQ(f->Combo1->currentText(), "1") << "the Order No box shows the order saved";

    // PRINT prints the order just saved, on the A4 layout with "Laser Print",
    // under the firm's name and address.
    masters::FirmParticulars firm = *masters::read_firm(db());
    firm["co_name"] = "ST. MARY'S MEDICALS";
    firm["addr1"] = "12/345 MARKET ROAD";
    firm["addr2"] = "NEAR BUS STAND";
    firm["city"] = "KOTTAYAM";
    firm["pin"] = "686001";
    ASSERT_EQ(masters::save_firm(db(), firm).kind, masters::FirmSave::saved);
    f->Check1->setChecked(true);
    f->Command3->click();
    EXPECT_EQ(f->last_result().template_path.section('/', -2), "sal_rpts/order_manage_s.rpt");
    EXPECT_TRUE(f->last_result().ok) << f->last_result().error.toStdString();
    // The run goes to the preview, whose document gives its plain text without a PDF being read.
    ASSERT_EQ(previews_.requests().size(), 1u);
    EXPECT_TRUE(previews_.requests()[0].options.has_print_setup);
    EXPECT_FALSE(previews_.requests()[0].options.has_group_tree);
    EXPECT_EQ(f->last_result().records, 2);
    const QString printed = previews_.requests()[0].document->plain_text();
    EXPECT_TRUE(printed.contains("ST. MARY'S MEDICALS")) << printed.toStdString();
    // The two address lines, the city and the pin are joined into one printed line, with commas
    // between the first three and a dash before the pin.
    EXPECT_TRUE(printed.contains("12/345 MARKET ROAD, NEAR BUS STAND, KOTTAYAM - 686001"))
        << printed.toStdString();
}

TEST_F(OrderScreens, NoLinkedSupplierIsToldAtOpening)
{
    // With no supplier details left the box comes up while the form opens, so it has to be
    // expected before `open` is called.
    db().run_sql("delete from sup_det");
    msg.expect("NO DEFINED SUPPLIER FOUND");
    auto f = open<sup_ord>();
    tarvo::test::expect_boxes_done(msg);
    EXPECT_NE(f->tex1->text(), fmt_short_date(QDate::currentDate())) << "the opening stops before the date";
}

TEST_F(OrderScreens, TheOrderFlowHidesDeleteAndAuthoriseFollowsTheRight)
{
    // With the order flow on, the delete button is hidden whatever the user's right. The authorise
    // box is shown to user 2 only when the menu right `mnu_aut_po` is granted.
    state.opt_kle_gkk = 1;
    state.cur_user_id = 2;
    for (bool right : {false, true}) {
        // Built directly because `open` passes the state alone, while here the form also needs the
        // function that answers for rights.
        sup_ord f(state, [right](const QString& menu) { return right && menu == "mnu_aut_po"; });
        f.show();
        EXPECT_FALSE(f.Command7->isVisible());
        EXPECT_EQ(f.Check8->isVisible(), right);
    }
    // User 1 sees the authorise box although the rights function refuses everything.
    state.cur_user_id = 1;
    sup_ord super(state, [](const QString&) { return false; });
    super.show();
    EXPECT_TRUE(super.Check8->isVisible());
}

TEST_F(OrderScreens, AllProductsActsOnTheMouseClickOnly)
{
    auto f = open<sup_ord>();
    choose(f->combo_sup, 301);
    // Ticking from code does not start the click handling; it only makes the gathering that
    // follows take in products that are not short.
    f->Check3->setChecked(true);
    f->Command1->click();
    ASSERT_EQ(f->model->rowCount(), 5);  // ASPIRIN and its two history rows, BROMO, CALPOL
    // Row 3 is BROMO. The value is put straight into the sheet, so the data file's minimum stock
    // stays as it was.
    f->model->rows()[3][col_min_stk] = "0";
    // A ticked box clicked: its own rows with Min Stk 0 hide.
    QTest::mouseClick(f->Check3, Qt::LeftButton, {}, QPoint(5, f->Check3->height() / 2));
    EXPECT_FALSE(f->Check3->isChecked());
    EXPECT_TRUE(f->fg1->isRowHidden(3));
    // A history row of ASPIRIN: it stays in view although it has no stock level of its own.
    EXPECT_FALSE(f->fg1->isRowHidden(1));
    // By the keyboard nothing happens.
    f->Check3->setFocus();
    // Space does tick the box again, yet row 3 stays hidden: the filter hangs on the mouse and not
    // on the change of state.
    QTest::keyClick(f->Check3, Qt::Key_Space);
    EXPECT_TRUE(f->Check3->isChecked());
    EXPECT_TRUE(f->fg1->isRowHidden(3));
    // The box is ticked at this point, so the first click unticks it and the second ticks it
    // again, which brings row 3 back. The point near the left edge lands on the box itself, as the
    // widget may be wider than its caption.
    QTest::mouseClick(f->Check3, Qt::LeftButton, {}, QPoint(5, f->Check3->height() / 2));
    QTest::mouseClick(f->Check3, Qt::LeftButton, {}, QPoint(5, f->Check3->height() / 2));
    EXPECT_FALSE(f->fg1->isRowHidden(3));
}

// Opens an order as a user does, by typing its number and pressing Return. The list is enabled
// first because an opened order leaves it disabled, and a disabled widget takes neither focus nor
// keys.
void Combo1_reopen(sup_ord& f, const QString& number)
{
    f.Combo1->setEnabled(true);
    f.Combo1->setFocus();
    f.Combo1->setEditText(number);
    QTest::keyClick(f.Combo1, Qt::Key_Return);
}

TEST_F(OrderScreens, DeleteOrderAsksAndDeletesEveryLine)
{
    db().run_sql(
        "insert into order_tbl (code, ord_no, mcode, supcode, qty) values (41, 12, 1, 301, 6), "
        "(42, 12, 3, 301, 2)");
    auto f = open<sup_ord>();
    // The number is only typed, without Return, so the order is deleted without having been
    // opened. The question comes before the look-up, which is why 13 is asked about and only then
    // reported as not found.
    f->Combo1->setEditText("13");
    msg.expect("DELETE ORDER NO 13", ans_yes);
    msg.expect("No order found");
    f->Command7->click();
    f->Combo1->setEditText("12");
    // Answering No leaves the lines in place: the same order can be asked about again and then
    // deleted, both its lines together.
    msg.expect("DELETE ORDER NO 12", ans_no);
    f->Command7->click();
    msg.expect("DELETE ORDER NO 12", ans_yes);
    msg.expect("ORDER DELETED");
    f->Command7->click();
    tarvo::test::expect_boxes_done(msg);
    EXPECT_EQ(db().scalar("select count(*) from order_tbl").toInt(), 0);
}

TEST_F(OrderScreens, OpenedOrderShowsItsLinesAndTheStatusCycles)
{
    // One line with `ord_exe` 1, which ticks the authorise box, and `sup_qty1` 2, which fills the
    // supplier quantity column. Its status is left to the column's default and shows as Pending.
    db().run_sql(
        "insert into order_tbl (code, ord_no, mcode, supcode, qty, fqty, ord_exe, sup_qty1) "
        "values (41, 12, 1, 301, 6, 1, 1, 2)");
    auto f = open<sup_ord>();
    f->Combo1->setFocus();
    f->Combo1->setEditText("12");
    QTest::keyClick(f->Combo1, Qt::Key_Return);
    // The saved line is followed by empty rows in which new products can be chosen.
    ASSERT_EQ(f->model->rowCount(), 1 + rows_for_new_products);
    EXPECT_FALSE(f->Combo1->isEnabled());
    EXPECT_EQ(f->combo_sup->currentData().toLongLong(), 301);
    EXPECT_TRUE(f->Check8->isChecked());
    const OrderRow& line = f->model->rows()[0];
    EXPECT_EQ(line[col_sup_qty], "2");
    EXPECT_EQ(line[col_status], "Pending");

    // Another workstation concludes the line first: the click shows that.
    Db other = file.open_another();
    // The sheet still shows Pending while the file now holds 1. The first click finds the
    // difference, writes nothing and shows Concluded; the second starts from there and writes 2,
    // Cancelled.
    other.run_sql("update order_tbl set ord_can = 1 where code = 41");
    msg.expect("ORDER LINE CHANGED ON OTHER COMPUTER.");
    f->fg1_Click(f->model->index(0, col_status));
    EXPECT_EQ(f->model->rows()[0][col_status], "Concluded");
    f->fg1_Click(f->model->index(0, col_status));
    EXPECT_EQ(f->model->rows()[0][col_status], "Cancelled");
    EXPECT_EQ(db().scalar("select ord_can from order_tbl where code = 41").toInt(), 2);

    // A product chosen in an empty row fills it; SAVE adds its line to order 12.
    ASSERT_TRUE(f->model->setData(f->model->index(1, col_product), "2\tBROMO", Qt::EditRole));
    // The value set on the cell is the product's key, a tab and its name. The key 2 brings in the
    // rest of the row, such as the pack.
    EXPECT_EQ(f->model->rows()[1][col_product], "BROMO");
    EXPECT_EQ(f->model->rows()[1][col_pack], "10");
    // A line already saved keeps its product; the product cell can be edited only in rows still to
    // be filled.
    EXPECT_FALSE(f->model->flags(f->model->index(0, col_product)) & Qt::ItemIsEditable);
    ASSERT_TRUE(f->model->setData(f->model->index(1, col_ord), "3", Qt::EditRole));
    msg.expect("ORDER SAVED. ORDER NO 12");
    f->Command2->click();
    tarvo::test::expect_boxes_done(msg);
    // The old line keeps its code and quantity, and the added one takes the next code after 41,
    // under the same order number.
    EXPECT_EQ(db().scalar("select string_agg(code || ':' || mcode || ':' || qty, ' ' order by code) "
                          "from order_tbl where ord_no = 12")
                  .toString(),
              "41:1:6 42:2:3");
    Combo1_reopen(*f, "12");

    // With order 12 on the sheet, Return in the number box must not load over it: the form answers
    // with a box instead.
    f->Combo1->setEnabled(true);
    f->Combo1->setFocus();
    msg.expect("COMPLETE EXITISTING WORK.");
    QTest::keyClick(f->Combo1, Qt::Key_Return);
    tarvo::test::expect_boxes_done(msg);

    // F11 on Min Stk writes it to the product.
    f->model->rows()[0][col_min_stk] = "44";
    f->fg1->setFocus();
    // F11 acts on the column of the current cell, so the cell has to be set before the key is
    // sent.
    f->fg1->setCurrentIndex(f->model->index(0, col_min_stk));
    msg.expect("Minimum Stock set.");
    QTest::keyClick(f->fg1, Qt::Key_F11);
    tarvo::test::expect_boxes_done(msg);
    EXPECT_EQ(db().scalar("select min_stk from medicines where mcode = 1").toInt(), 44);
}

// The product cell of an opened order's empty row: a typed name picks the
// product that begins so, and a name that begins none picks none, also when
// its last letter begins another product ("aspc": calpol).
TEST_F(OrderScreens, ATypedProductNameThatBeginsNoneTakesNoProduct)
{
    db().run_sql("insert into order_tbl (code, ord_no, mcode, supcode, qty) values (41, 12, 1, 301, 6)");
    auto f = open<sup_ord>();
    Combo1_reopen(*f, "12");
    ASSERT_EQ(f->model->rowCount(), 1 + rows_for_new_products);
    struct Case {
        const char* typed;
        const char* taken;  // "" for none
    };
    // (The order's list offers every product, the discontinued digene too.)
    const Case cases[] = {{"bro", "bromo"}, {"zeta", ""}, {"aspc", ""}, {"calpolx", ""}, {"calp", "calpol"}};
    // Each name in a row of its own: each row's list is a new one.
    int row = 0;
    // The list used for the previous name. The wait below compares against it so as not to take
    // the old row's list for the new one.
    QComboBox* last = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ++row;
        // Leaving for column 0 first makes the step into the product cell a real change of current
        // cell, which is what opens its list.
        f->fg1->setCurrentIndex(f->model->index(row, 0));
        f->fg1->setCurrentIndex(f->model->index(row, col_product));
        QComboBox* list = nullptr;
        ASSERT_TRUE(tarvo::test::comes(
            [&] {
                // Closed editors are removed by a deferred delete, which a plain `processEvents`
                // may leave pending. Flushing it keeps `findChild` from returning an old list.
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                list = f->fg1->viewport()->findChild<QComboBox*>();
                return list && list != last && list->view()->isVisible();
            },
            "the product list dropped down", [] { return std::string("no list"); }));
        last = list;
        // Keys go to the drop-down's view, since the open popup is what takes the typing. For
        // "aspc" the first three letters light aspirin and the fourth must leave nothing lit.
        for (const char ch : std::string(c.typed)) QTest::keyClick(list->view(), ch);
        const QModelIndex lit = list->view()->currentIndex();
        EXPECT_EQ(lit.isValid() ? lit.data().toString() : QString(), QString(c.taken));
        QTest::keyClick(list->view(), Qt::Key_Return);
        EXPECT_EQ(list->currentText(), QString(c.taken));
        // When no entry was lit Return may leave the popup open, and it has to be closed before
        // moving on.
        if (list->view()->isVisible())
            QTest::keyClick(list->view(), Qt::Key_Escape);
        // Moving to another row closes the editor and commits its value to the model. The row
        // checked next must be empty where no product was taken.
        f->fg1->setCurrentIndex(f->model->index(row + 1, 0));
        QApplication::processEvents();
        EXPECT_EQ(f->model->rows()[size_t(row)][col_product].toLower(), QString(c.taken));
    }
}

TEST_F(OrderScreens, RequestsEditedInPlaceSavedAndPrintedOnTheirPaper)
{
    const char* request = "insert into req_ord_tbl (mcode, pro_date) values (?, ?)";
    db().run_sql(request, {1, QDate(2026, 3, 9)});
    db().run_sql(request, {2, QDate(2026, 3, 9)});
    auto f = open<ord_edit>();
    ASSERT_EQ(f->g1->rowCount(), 2);
    f->g1->setFocus();
    // Entering a quantity cell brings up `Text3`, the edit box that takes the typing. Leaving by
    // an arrow key writes its text into the cell and then moves: Down keeps the column, Right goes
    // on to the free quantity.
    f->g1->setCurrentCell(0, req_qty);
    ASSERT_TRUE(f->Text3->isVisible());
    QTest::keyClicks(f->Text3, "3");
    QTest::keyClick(f->Text3, Qt::Key_Left);  // at the first column: nothing
    EXPECT_EQ(f->g1->currentColumn(), req_qty);
    QTest::keyClick(f->Text3, Qt::Key_Down);
    EXPECT_EQ(f->g1->item(0, req_qty)->text(), "3");
    EXPECT_EQ(f->g1->currentRow(), 1);
    QTest::keyClicks(f->Text3, "4");
    QTest::keyClick(f->Text3, Qt::Key_Right);
    EXPECT_EQ(f->g1->item(1, req_qty)->text(), "4");
    EXPECT_EQ(f->g1->currentColumn(), req_fqty);
    msg.expect("ORDER SAVED. ORDER NO 1");
    f->Command1->click();
    tarvo::test::expect_boxes_done(msg);
    // Saving puts the order number on the existing requests instead of adding rows. Numbered
    // requests then leave the grid, which lists those still without an order.
    EXPECT_EQ(f->Text1->text(), "1");
    EXPECT_EQ(f->g1->rowCount(), 0);
    EXPECT_EQ(
        db().scalar("select string_agg(mcode || ':' || ord_qty || ':' || ord_no_ad, ' ' order by code1) "
                    "from req_ord_tbl")
            .toString(),
        "1:3:1 2:4:1");

    f->Combo1->setCurrentIndex(0);
    // Unticked, the report goes to the printer instead of the preview, so it turns up among the
    // caught jobs.
    f->Check2->setChecked(false);
    f->Command2->click();
    ASSERT_EQ(printers_.jobs().size(), 1u);
    const auto pages = tarvo::test::pdf_page_sizes(printers_.jobs()[0].file);
    ASSERT_FALSE(pages.empty());
    // 215.9 by 101.6 millimetres is 8.5 by 4 inches (8.5 x 25.4 and 4 x 25.4); half a millimetre
    // is allowed for rounding in the PDF.
    EXPECT_NEAR(pages[0].width(), 215.9, 0.5);
    EXPECT_NEAR(pages[0].height(), 101.6, 0.5);
    EXPECT_EQ(f->last_result().records, 2);
}

TEST_F(OrderScreens, RequestDeleteKeyAsksAndRemovesAtOnce)
{
    db().run_sql("insert into req_ord_tbl (mcode, pro_date) values (1, '2026-03-09'), (2, '2026-03-09')");
    auto f = open<ord_edit>();
    f->g1->setFocus();
    f->g1->setCurrentCell(0, req_product);
    msg.expect("DELETE THIS PRODCUT?", ans_yes);
    QTest::keyClick(f->g1, Qt::Key_Delete);
    tarvo::test::expect_boxes_done(msg);
    EXPECT_EQ(f->g1->rowCount(), 1);
    // The row is gone from the table as soon as the question is answered, with no SAVE in between.
    EXPECT_EQ(db().scalar("select count(*) from req_ord_tbl").toInt(), 1);
}

TEST_F(OrderScreens, ARequestTheDataFileKeepsStaysInTheGridWithAWord)
{
    db().run_sql("insert into req_ord_tbl (mcode, pro_date) values (1, '2026-03-09'), (2, '2026-03-09')");
    db().run_sql("create function pg_temp.keep_requests() returns trigger language plpgsql as "
                 "$$ begin raise exception 'kept'; end $$");
    // Raising an exception before the delete makes PostgreSQL refuse it, so the form meets an
    // ordinary statement error. The grid must drop its row only after the file has let the request
    // go.
    db().run_sql("create trigger keep_requests before delete on req_ord_tbl "
                 "for each row execute function pg_temp.keep_requests()");
    auto f = open<ord_edit>();
    f->g1->setFocus();
    f->g1->setCurrentCell(0, req_product);
    msg.expect("DELETE THIS PRODCUT?", ans_yes);
    msg.expect("ERROR UPDATING.");
    QTest::keyClick(f->g1, Qt::Key_Delete);
    tarvo::test::expect_boxes_done(msg);
    EXPECT_EQ(msg.shown().back().title, "TARVO");
    EXPECT_EQ(f->g1->rowCount(), 2);
    EXPECT_EQ(db().scalar("select count(*) from req_ord_tbl").toInt(), 2);
}

// A request a clerk's workstation holds in a transaction it leaves open:
// its delete waits the lock timeout, then says who holds the data file
// busy, by the clerk's name and workstation, and the request stays.
TEST_F(OrderScreens, ARequestHeldElsewhereIsKeptAndItsHolderNamed)
{
    db().run_sql("insert into req_ord_tbl (mcode, pro_date) values (1, '2026-03-09'), (2, '2026-03-09')");
    tarvo::test::TestUsers users(file.db(), file.name());
    const QString clerk = users.add(2, "ravi", "ravi pw");
    const QString here = workstation_name().toUpper();
    // The holder's name and workstation are in capitals; where the workstation has no name the AT
    // part is left out.
    const QString busy = "THE DATA FILE IS BUSY: " + clerk.toUpper() + (here.isEmpty() ? QString() : " AT " + here) +
                         " HOLDS IT. TRY AGAIN IN A MOMENT.";
    // PostgreSQL reads a bare number as milliseconds, so the wait ends after 0.3 seconds. The
    // setting belongs to this session alone.
    db().run_sql("set lock_timeout = 300");  // the wait bound, short for the test
    const long long first = db().scalar("select min(code1) from req_ord_tbl").toLongLong();
    struct Case {
        const char* label;
        const char* hold;  // the clerk's statement, in his open transaction
    };
    // Both statements lock the row until the transaction ends, so a delete from another session
    // has to wait for either.
    const Case cases[] = {
        {"locked for a change", "select 1 from req_ord_tbl where code1 = ? for update"},
        {"changed, not yet saved", "update req_ord_tbl set ord_qty = 3 where code1 = ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A connection of its own, logged in as the clerk: a session never waits for its own
        // locks, and the message needs another user's name.
        Db held = Db::open(tarvo::test::harness_access().as_user(file.name(), users.role(2), "ravi pw"));
        held.run_sql("begin");
        held.run_sql(c.hold, {first});
        auto f = open<ord_edit>();
        f->g1->setFocus();
        // The held request is looked up by its code, so the test does not depend on the order in
        // which the grid lists requests.
        int row = 0;
        while (row < f->g1->rowCount() && f->g1->item(row, req_code)->text().toLongLong() != first) ++row;
        ASSERT_LT(row, f->g1->rowCount());
        f->g1->setCurrentCell(row, req_product);
        // Forgets the boxes of the previous case, so that the count of two below covers this case
        // alone.
        msg.clear();
        msg.expect("DELETE THIS PRODCUT?", ans_yes);
        msg.expect(busy);
        QTest::keyClick(f->g1, Qt::Key_Delete);
        tarvo::test::expect_boxes_done(msg);
        ASSERT_EQ(msg.shown().size(), 2u);
        EXPECT_EQ(msg.shown().back().title, "TARVO : NETWORK MESSAGES");
        EXPECT_EQ(f->g1->rowCount(), 2);
        // Releases the row and drops the uncommitted quantity, so the next case starts from the
        // same data.
        held.run_sql("rollback");
        EXPECT_EQ(db().scalar("select count(*) from req_ord_tbl").toInt(), 2);
    }
}

TEST_F(OrderScreens, OpeningAnUnknownRequestOrderLeavesTheFormNew)
{
    // One request already belongs to order 7 and the other has order number 0. A new form lists
    // only the second.
    db().run_sql(
        "insert into req_ord_tbl (mcode, pro_date, ord_no_ad, ord_qty) values (1, '2026-03-09', 7, 2), "
        "(2, '2026-03-09', 0, 0)");
    auto f = open<ord_edit>();
    ASSERT_EQ(f->g1->rowCount(), 1);
    f->Text1->setText("99");
    msg.expect("NO RECORDS FOUND.");
    f->Command3->click();
    tarvo::test::expect_boxes_done(msg);
    // The failed search leaves the form in its new state, so the save that follows numbers the
    // order 8, one after the highest in the table, and ignores the typed 99.
    EXPECT_EQ(f->order_opened, 0);
    EXPECT_TRUE(f->Text1->isEnabled());
    EXPECT_EQ(f->g1->rowCount(), 1);
    f->g1->item(0, req_qty)->setText("3");
    msg.expect("ORDER SAVED. ORDER NO 8");
    f->Command1->click();
    EXPECT_EQ(f->Text1->text(), "8") << "the next number, not the one typed";

    f->Text1->setText("7");
    f->Command3->click();
    // `order_opened` is a flag, -1 when an order is open and 0 when not, and does not hold the
    // order's number.
    EXPECT_EQ(f->order_opened, -1);
    EXPECT_FALSE(f->Text1->isEnabled());
    ASSERT_EQ(f->g1->rowCount(), 1);
    EXPECT_EQ(f->g1->item(0, req_qty)->text(), "2");
}

TEST_F(OrderScreens, SupplierDetailAddsOnceAndDeletesByDoubleClick)
{
    auto f = open<sup_det>();
    // The grids' column headings double as messages, saying whether the chosen supplier or
    // manufacturer has links.
    EXPECT_EQ(f->g1->horizontalHeaderItem(1)->text(), "No Manufacturers");
    msg.expect("INVALID SELECTION.");
    f->cmd_save->click();
    choose(f->combo_sup, 302);
    choose(f->Combo_man, 2);
    f->txt_tag->setText("  weekly ");
    f->cmd_save->click();
    EXPECT_TRUE(f->txt_tag->text().isEmpty());
    // After a save the tag is cleared and focus returns to the manufacturers, ready for another
    // one for the same supplier.
    EXPECT_TRUE(has_focus(f->Combo_man));
    EXPECT_EQ(f->g1->horizontalHeaderItem(1)->text(), "BETA PHARMA`s Manufacturers");
    ASSERT_EQ(f->g1->rowCount(), 1);
    msg.expect("THIS DETAIL ALREADY EXIST");
    // The same supplier and manufacturer are still chosen but the tag is now empty, so the pair
    // alone decides what counts as a duplicate.
    f->cmd_save->click();
    tarvo::test::expect_boxes_done(msg);
    EXPECT_EQ(msg.shown().back().title, "TARVO : DUPLICATE DATA");

    f->g2->setCurrentCell(0, 1);
    msg.expect("DELETE THIS DETAIL ?", ans_yes);
    // The handler is called directly and works on the current cell, hence the line before.
    // Deleting from the suppliers' grid refreshes both grids, since one link is listed in each.
    f->g2_DblClick();
    tarvo::test::expect_boxes_done(msg);
    EXPECT_EQ(f->g1->horizontalHeaderItem(1)->text(), "No Manufacturers");
    EXPECT_EQ(f->g2->horizontalHeaderItem(1)->text(), "No Suppliers");
}

}  // namespace
}  // namespace tarvo::orders
