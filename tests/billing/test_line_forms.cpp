// The bill screens' line entry driven offscreen with keys: ADD of a sale
// line and of a customer return, the discount limit, a batch found short,
// and the commands of the line grid and CLEAR ID.
#include "billing/figures.h"
#include "billing/forms/cashbill.h"
#include "billing/forms/counter.h"
#include "bill_screens_fixture.h"
#include "billing_fixture.h"
#include "line_keys.h"
#include "screen_kit/click_label.h"
#include "stock_in/screen_support.h"
#include "support/cut_text.h"
#include "support/focus.h"
#include "support/wait.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QChart>
#include <QValueAxis>
#include <QBarCategoryAxis>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <future>
#include <map>
#include <thread>

using tarvo::test::has_focus;

namespace tarvo::billing {
namespace {

using namespace tarvo::billing::test;
using tarvo::stock_in::test::cell;
using tarvo::stock_in::test::enter;
using tarvo::stock_in::test::key;
using tarvo::stock_in::test::open_screen;
using tarvo::stock_in::test::type;

class LineForms : public BillScreens {
protected:
    void SetUp() override
    {
        as_counter_clerk();
        rights = {"show_prate_sale", "sb_com", "all_modify_sale"};
        supervisor_says = true;
        state.user_discount = 5;
        add_group_products(db());
        const QDate next_year(QDate::currentDate().year() + 1, 3, 1);
        add_batch(db(), {.code = 61, .mcode = 7, .batch = "B12", .exp_dt = next_year, .units = 5});
        db().run_sql("update inventory set mrp_in = 12.5 where code = 61");
    }

    // The product by its stock label, then the quantity and ADD by the plus key.
    void scan_and_add(SaleBillForm* f, const QString& qty)
    {
        type_stock_label(f, "61");
        ASSERT_TRUE(has_focus(f->line_entry().txt_sqty));
        type(f->line_entry().txt_sqty, qty);
        type(f->line_entry().txt_sqty, "+");
    }

    Money batch_rate()
    {
        return Money::from_variant(db().scalar("select rate from inventory where code = 61"));
    }
};

TEST_F(LineForms, AScannedLineTakenByThePlusKey)
{
    auto f = open<cashbill>();
    f->slot_bar().txt_id->setText("3");
    scan_and_add(f.get(), "2");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(cell(f->item_grid().g1, 0, 0), "PARACETAMOL 500>>10");
    EXPECT_EQ(cell(f->item_grid().g1, 0, 5), "21.00");
    EXPECT_EQ(cell(f->item_grid().g1, 0, 9), "20.0000");
    EXPECT_EQ(cell(f->item_grid().g1, 0, 18), "3");
    EXPECT_FALSE(f->item_grid().g1->isRowHidden(0));
    EXPECT_EQ(f->slot_bar().lbl_id[2]->text(), "21.00");
    EXPECT_EQ(f->totals().items->text(), "No of items : 1");
    EXPECT_EQ(count("select count(*) from bills where op = 2 and instance = 3 and modify = 5 and sqty = 2"),
              1);
    EXPECT_EQ(count("select a_sqty from inventory where code = 61"), 3);
    EXPECT_EQ(slot_file("cashbillidno3.txt"),
              "PARACETAMOL 500>>10: BATCH:B12: MRP:12.50: QTY:2: DISC:0.00: USER:COUNTER2\r\n");
    // The entry is ready for the next scan.
    EXPECT_TRUE(has_focus(f->line_entry().txt_prod));
    EXPECT_EQ(f->line_entry().txt_sqty->text(), "");
    EXPECT_EQ(f->line_entry().Combo_prod->currentIndex(), -1);
    EXPECT_FALSE(f->p4->isVisible());
    EXPECT_TRUE(f->line_entry().txt_disc->isReadOnly()) << "without Allow Discount in Sales";
    f->bill_slots() = BillSlots{};
}

// Keys typed while a product's batches are read (here held up by another
// workstation's lock) wait and come in their order: the product named by
// the letters typed together, whatever the reading took between them; the
// quantity typed over the one put in; ADD by "+".
TEST_F(LineForms, KeysTypedWhileTheBatchesLoadArriveInOrder)
{
    add_product(db(), {.mcode = 9, .name = "Calcium Sandoz", .packing = 10, .man = 1});
    add_batch(db(), {.code = 62, .mcode = 8, .batch = "C1", .exp_dt = QDate(QDate::currentDate().year() + 1, 3, 1),
                     .units = 20, .rate = "45"});
    add_batch(db(), {.code = 63, .mcode = 9, .batch = "S1", .exp_dt = QDate(QDate::currentDate().year() + 1, 3, 1),
                     .units = 20});
    auto f = open<cashbill>();
    f->slot_bar().txt_id->setText("1");
    f->line_entry().Combo_prod->setFocus();
    ASSERT_TRUE(has_focus(f->line_entry().Combo_prod));

    // Another workstation holds the stock until the screen's read of the
    // batches waits behind it.
    std::promise<void> locked;
    std::atomic<bool> waited{false};
    std::thread holder([&locked, &waited, params = file.params()] {
        Db other = Db::open(params);
        Db watcher = Db::open(params);
        other.begin();
        other.run_sql("lock table inventory in access exclusive mode");
        locked.set_value();
        waited = tarvo::test::wait_until_blocked_by(watcher, other.backend_pid());
        other.commit();
    });
    locked.get_future().wait();

    // Typed 60 ms apart; each reaches the screen once the one before is done,
    // in whichever of the screen's boxes the key before left the focus.
    ulong at = 5000;
    for (const QString k : {"C", "A", "L", "P", "+", "5", "+"}) {
        QWidget* box = tarvo::test::focus_in(f.get());
        if (!box)
            break;  // a failure already; the holder is still joined
        QKeyEvent press(QEvent::KeyPress, Qt::Key(k.at(0).unicode()), Qt::NoModifier, k);
        press.setTimestamp(at);
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key(k.at(0).unicode()), Qt::NoModifier, k);
        release.setTimestamp(at + 20);
        QApplication::sendEvent(box, &release);
        at += 60;
    }
    holder.join();
    EXPECT_TRUE(waited) << "the batches were read without waiting for the other workstation";
    QApplication::processEvents();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(cell(f->item_grid().g1, 0, 0), "CALPOL>>1");
    EXPECT_EQ(cell(f->item_grid().g1, 0, 4), "5");
    EXPECT_EQ(count("select sum(sqty) from bills where op = 2 and mcode = 8 and modify = 5"), 5);
    f->bill_slots() = BillSlots{};
}

// The charts read whole: the units axes tick at whole units (a top of one
// unit gave "0, 0, 1"); the stock chart of a product of 23 batches shows as
// many batches as have room for their numbers, and says so.
TEST_F(LineForms, TheChartsReadWhole)
{
    for (int i = 0; i < 23; ++i)
        add_batch(db(), {.code = 100 + i,
                         .mcode = 8,
                         .batch = QString("XL55%1").arg(12300 + i),
                         .exp_dt = QDate(QDate::currentDate().year() + 1, 1 + i % 12, 1),
                         .units = 1,
                         .rate = "45"});
    auto f = open<cashbill>();
    for (const QSize& screen : {QSize(1366, 700), QSize(1024, 700)}) {
        SCOPED_TRACE(screen.width());
        f->resize(screen);
        f->line_entry().Combo_prod->setCurrentIndex(f->line_entry().Combo_prod->findData(8));
        f->msc1->show();
        QApplication::processEvents();
        for (QChartView* v : {f->msc1, f->msc2})
            for (QAbstractAxis* a : v->chart()->axes(Qt::Vertical))
                if (auto* units = qobject_cast<QValueAxis*>(a)) {
                    const double step = (units->max() - units->min()) / (units->tickCount() - 1);
                    EXPECT_GE(step, 1.0) << v->objectName().toStdString();
                    EXPECT_EQ(step, std::floor(step)) << v->objectName().toStdString();
                }
        QChart* stock = f->msc2->chart();
        QBarCategoryAxis* batches = nullptr;
        for (QAbstractAxis* a : stock->axes())
            if (auto* c = qobject_cast<QBarCategoryAxis*>(a))
                batches = c;
        ASSERT_NE(batches, nullptr);
        ASSERT_GT(batches->count(), 0);
        const QFontMetrics fm(batches->labelsFont());
        int widest = 0;
        for (const QString& b : batches->categories()) widest = std::max(widest, fm.horizontalAdvance(b));
        // Every batch number reads whole, across, in its bar's room.
        EXPECT_EQ(batches->labelsAngle(), 0);
        const QRectF plot = stock->plotArea();
        if (batches->alignment() == Qt::AlignLeft) {
            EXPECT_GE(plot.height() / batches->count(), fm.height()) << batches->count() << " in " << plot.height();
            EXPECT_GE(plot.left(), widest);
        } else {
            EXPECT_GE(plot.width() / batches->count(), widest) << batches->count() << " in " << plot.width();
            EXPECT_GE(stock->size().height() - plot.bottom(), fm.height());
        }
        if (batches->count() < 23) {
            EXPECT_TRUE(f->msc2->chart()->title().contains("of 23")) << f->msc2->chart()->title().toStdString();
        }
    }
}

// A batch in two rows of the batch grid (its purchase and a customer's
// return into it) is one bar of its whole stock, and every batch has its
// bar: the chart's axis lists each name once.
TEST_F(LineForms, TheStockChartShowsABatchOfTwoRowsOnce)
{
    const QDate next_year(QDate::currentDate().year() + 1, 6, 1);
    add_batch(db(), {.code = 100, .mcode = 8, .batch = "O'N-101", .exp_dt = next_year, .units = 7, .rate = "45"});
    add_batch(db(), {.code = 101, .mcode = 8, .batch = "O'N-101", .exp_dt = next_year, .units = 2, .rate = "45"});
    add_batch(db(), {.code = 102, .mcode = 8, .batch = "O'N-102", .exp_dt = next_year.addMonths(1), .units = 5,
                     .rate = "45"});
    auto f = open<cashbill>();
    f->line_entry().Combo_prod->setCurrentIndex(f->line_entry().Combo_prod->findData(8));
    QApplication::processEvents();
    ASSERT_GE(f->g3->rowCount(), 3);
    QChart* stock = f->msc2->chart();
    QBarCategoryAxis* batches = nullptr;
    for (QAbstractAxis* a : stock->axes())
        if (auto* c = qobject_cast<QBarCategoryAxis*>(a))
            batches = c;
    ASSERT_NE(batches, nullptr);
    auto* series = qobject_cast<QAbstractBarSeries*>(stock->series().value(0));
    ASSERT_NE(series, nullptr);
    const QBarSet* units = series->barSets().front();
    ASSERT_EQ(units->count(), batches->count()) << "a bar without its batch's name";
    std::map<QString, qreal> shown;
    for (int i = 0; i < batches->count(); ++i) shown[batches->at(i)] = units->at(i);
    EXPECT_EQ(shown["O'N-101"], 9);
    EXPECT_EQ(shown["O'N-102"], 5);
}

TEST_F(LineForms, TheDiscountLimitAndTheSupervisor)
{
    rights << "all_dis_sale";
    auto f = open<counter>();
    f->slot_bar().txt_id->setText("1");
    f->line_entry().txt_disc->setText("10");
    msg.expect("NO PERMISSION");
    scan_and_add(f.get(), "1");
    EXPECT_EQ(f->line_entry().txt_disc->text(), "");
    EXPECT_TRUE(has_focus(f->line_entry().txt_disc));
    EXPECT_EQ(f->item_grid().g1->rowCount(), 0);

    QTest::mouseDClick(f->line_entry().txt_disc, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"frmLogin1"});
    type(f->line_entry().txt_disc, "10");
    type(f->line_entry().txt_disc, "+");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1) << "one line passes after the supervisor";
    EXPECT_EQ(cell(f->item_grid().g1, 0, 7), "10.00");

    f->line_entry().txt_disc->setText("10");
    msg.expect("NO PERMISSION");
    scan_and_add(f.get(), "1");
    EXPECT_EQ(f->item_grid().g1->rowCount(), 1) << "and the next one is refused again";
    f->bill_slots() = BillSlots{};
}

// The supervisor's password given on one screen lets that screen go beyond
// the user's rights, never another: the counter bill beside it still
// refuses a discount above the user's limit.
TEST_F(LineForms, ThePasswordGivenOnAnotherScreenUnlocksNoDiscountHere)
{
    rights << "all_dis_sale";
    auto other = open<cashbill>();
    QTest::mouseDClick(other->txt_mod_no, Qt::LeftButton);
    ASSERT_EQ(opened, QStringList{"frmLogin1"});
    ASSERT_TRUE(other->Command1->isEnabled()) << "the password was given";

    auto f = open<counter>();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get(), tarvo::test::state_wait_ms));
    f->slot_bar().txt_id->setText("1");
    f->line_entry().txt_disc->setText("10");
    msg.expect("NO PERMISSION");
    scan_and_add(f.get(), "1");
    EXPECT_EQ(f->item_grid().g1->rowCount(), 0);
    EXPECT_EQ(opened, QStringList{"frmLogin1"}) << "nothing more was asked";
    tarvo::test::expect_boxes_done(msg);
}

// A click on the batch code hands the labels its stock row, also after the
// quick stock-row editor changed that row.
TEST_F(LineForms, TheBatchCodesClickHandsItsStockRowToTheLabels)
{
    rights << "all_modify_pur";
    auto f = open<cashbill>();
    std::vector<LabelSource> handed;
    f->show_labels = [&handed](const LabelSource& l) { handed.push_back(l); };
    int editors = 0;
    f->run_modal = [&editors](QDialog&) { ++editors; };
    f->slot_bar().txt_id->setText("1");
    type_stock_label(f.get(), "61");
    ASSERT_EQ(f->line_entry().lbl_code->text(), "61");
    f->g3->setFocus();
    f->g3->setCurrentCell(0, 0);
    key(f->g3, Qt::Key_F12);
    ASSERT_EQ(editors, 1);

    QTest::mouseClick(f->line_entry().lbl_code, Qt::LeftButton);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].voucher, 0) << "no stock-in entry named";
    EXPECT_EQ(handed[0].stock_row, 61);
}

TEST_F(LineForms, ABatchSoldMeanwhileIsRefusedWhole)
{
    auto f = open<cashbill>();
    f->slot_bar().txt_id->setText("1");
    f->line_entry().Combo_prod->setFocus();
    type(f->line_entry().Combo_prod, ".");
    type(f->line_entry().txt_prod, "61");
    enter(f->line_entry().txt_prod);
    // Another workstation sells 4 of the 5 the grid shows.
    Db other = file.open_another();
    write_draft(other, {.user = 6, .mcode = 7, .qty = 4, .invt_ref = 61});
    type(f->line_entry().txt_sqty, "3");
    msg.expect("NOT ENOUGH STOCK IN BATCH B12. UNITS IN STOCK: 1");
    type(f->line_entry().txt_sqty, "+");
    EXPECT_EQ(msg.shown().back().title, "TARVO");
    EXPECT_EQ(f->item_grid().g1->rowCount(), 0);
    EXPECT_EQ(count("select count(*) from bills where modify = 5"), 0);
    EXPECT_TRUE(has_focus(f->line_entry().txt_sqty));
    EXPECT_EQ(f->line_entry().txt_sqty->text(), "3");
    EXPECT_EQ(cell(f->g3, 0, g3_aqty), "1") << "the batches as they stand now";
}

// A pharmacist reads every batch's values whole, in the small batch grid
// and in the grid grown on focus, whose columns grow with it; and every
// value of a return line.
TEST_F(LineForms, TheBatchAndReturnGridsShowEveryValueWhole)
{
    add_batch(db(), {.code = 62,
                     .mcode = 7,
                     .batch = "XL5512345",
                     .exp_dt = QDate(QDate::currentDate().year() + 1, 4, 1),
                     .units = 1100,
                     .rate = "1234.5678",
                     .tax_rate = "12.5"});
    auto f = open<cashbill>();
    f->slot_bar().txt_id->setText("1");
    f->line_entry().Combo_prod->setCurrentIndex(f->line_entry().Combo_prod->findData(7));
    ASSERT_EQ(f->g3->rowCount(), 2);
    ASSERT_EQ(cell(f->g3, 1, 0), "1100");
    const auto columns_width = [&f] {
        int w = 0;
        for (int c = 0; c < f->g3->columnCount(); ++c)
            if (!f->g3->isColumnHidden(c))
                w += f->g3->columnWidth(c);
        return w;
    };
    EXPECT_EQ(tarvo::test::cut_cells(f->g3), QStringList());
    const int small = columns_width();

    f->g3->setFocus();
    ASSERT_TRUE(has_focus(f->g3));
    EXPECT_EQ(tarvo::test::cut_cells(f->g3), QStringList());
    const int wide = columns_width();
    EXPECT_GT(wide, small);
    EXPECT_GE(wide, f->g3->viewport()->width() - 1) << "the columns fill the grown grid";

    f->line_entry().txt_sqty->setFocus();
    EXPECT_EQ(tarvo::test::cut_cells(f->g3), QStringList());
    EXPECT_LT(columns_width(), wide) << "and shrink with it";

    type(f->line_entry().txt_sqty, "-2.5");
    f->line_entry().txt_batch->setText("XL5512345");
    f->line_entry().tex_exp->setText("04/28");
    f->line_entry().txt_vr->setText("12.5");
    f->line_entry().txt_mrp->setText("12345.67");
    f->line_entry().txt_sqty->setFocus();
    type(f->line_entry().txt_sqty, "+");
    ASSERT_EQ(f->return_grid().g7->rowCount(), 1);
    EXPECT_EQ(tarvo::test::cut_cells(f->return_grid().g7), QStringList());
}

TEST_F(LineForms, AReturnTypedWithAFraction)
{
    auto f = open<cashbill>();
    f->slot_bar().txt_id->setText("1");
    f->line_entry().Combo_prod->setCurrentIndex(f->line_entry().Combo_prod->findData(7));
    f->line_entry().txt_sqty->setFocus();
    type(f->line_entry().txt_sqty, "-2.5");
    EXPECT_TRUE(f->line_entry().txt_batch->isVisible());
    EXPECT_TRUE(f->line_entry().txt_rate->isEnabled());
    f->line_entry().txt_batch->setText("R9");
    f->line_entry().tex_exp->setText("05/27");
    f->line_entry().txt_vr->setText("5");
    f->line_entry().txt_mrp->setText("105");
    EXPECT_EQ(f->line_entry().txt_rate->text(), "10.0000") << "the unit rate from the MRP";
    f->line_entry().txt_sqty->setFocus();
    type(f->line_entry().txt_sqty, "+");
    ASSERT_EQ(f->return_grid().g7->rowCount(), 1);
    EXPECT_EQ(cell(f->return_grid().g7, 0, 3), "2");
    EXPECT_EQ(cell(f->return_grid().g7, 0, 0), "PARACETAMOL 500>>10");
    EXPECT_EQ(f->totals().lbl_cr->text(), "21.00");
    EXPECT_EQ(f->totals().lbl_pay->text(), "-21.00");
    EXPECT_EQ(count("select p_sqty from inventory where op = 2 and unsaved = 2 and modify = 5"), 2);
    EXPECT_FALSE(f->line_entry().txt_batch->isVisible()) << "the emptied quantity hides the return fields";
    EXPECT_EQ(f->line_entry().txt_batch->text(), "R9") << "kept for the next return";

    // Unsold, the return goes again by Delete.
    f->return_grid().g7->setFocus();
    f->return_grid().g7->setCurrentCell(0, 0);
    key(f->return_grid().g7, Qt::Key_Delete);
    EXPECT_EQ(f->return_grid().g7->rowCount(), 0);
    EXPECT_EQ(f->totals().lbl_cr->text(), "0.00");
    EXPECT_EQ(count("select count(*) from inventory where op = 2"), 0);
}

// "+" adds from every box of the line, a return's included, and is typed
// into none; Enter on a focused ADD adds.
TEST_F(LineForms, ThePlusKeyAddsFromEveryBoxOfTheLineAndEnterOnAddAdds)
{
    auto f = open<cashbill>();
    f->slot_bar().txt_id->setText("1");
    f->line_entry().Combo_prod->setCurrentIndex(f->line_entry().Combo_prod->findData(7));
    int returns = 0;
    for (QLineEdit* box : {f->line_entry().txt_sqty, f->line_entry().txt_rate, f->line_entry().txt_disc,
                           f->line_entry().txt_sb, f->line_entry().txt_batch, f->line_entry().tex_exp,
                           f->line_entry().txt_vr, f->line_entry().txt_mrp, f->line_entry().txt_s_rate}) {
        SCOPED_TRACE(box->objectName().toStdString());
        f->line_entry().Combo_prod->setCurrentIndex(f->line_entry().Combo_prod->findData(7));
        f->line_entry().txt_sqty->setFocus();
        f->line_entry().txt_sqty->selectAll();
        type(f->line_entry().txt_sqty, "-1");
        ASSERT_TRUE(f->line_entry().txt_batch->isVisible());
        f->line_entry().txt_batch->setText("R9");
        f->line_entry().tex_exp->setText("05/27");
        f->line_entry().txt_vr->setText("5");
        f->line_entry().txt_mrp->clear();
        f->line_entry().txt_mrp->setText("105");
        box->setFocus();
        const QString before = box->text();
        type(box, "+");
        EXPECT_EQ(f->return_grid().g7->rowCount(), ++returns);
        EXPECT_FALSE(box->text().contains('+')) << before.toStdString() << " became " << box->text().toStdString();
    }
    // A sale line by Enter on ADD.
    f->line_entry().Combo_prod->setCurrentIndex(f->line_entry().Combo_prod->findData(7));
    f->line_entry().txt_sqty->setText("2");
    f->line_entry().cmd_add->setFocus();
    enter(f->line_entry().cmd_add);
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(cell(f->item_grid().g1, 0, 4), "2");
    f->bill_slots() = BillSlots{};
}

// The stock colour a product gives the counter bill goes with it at ADD:
// the screen stands as it was before the product was chosen.
TEST_F(LineForms, TheProductsColourGoesWithItsLine)
{
    auto c = open<counter>();
    const QColor plain = c->palette().color(QPalette::Window);
    c->slot_bar().txt_id->setText("1");
    c->line_entry().Combo_prod->setCurrentIndex(c->line_entry().Combo_prod->findData(7));
    ASSERT_NE(c->palette().color(QPalette::Window), plain) << "the product colours the screen";
    c->line_entry().txt_sqty->setText("2");
    c->line_entry().cmd_add->setFocus();
    enter(c->line_entry().cmd_add);
    ASSERT_EQ(c->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(c->line_entry().Combo_prod->currentIndex(), -1);
    EXPECT_EQ(c->palette().color(QPalette::Window), plain);
    EXPECT_FALSE(c->autoFillBackground());
    c->bill_slots() = BillSlots{};
}

// After ADD nothing of the line stays in the product frame; a return
// refused for its expiry keeps the batch's rate, ready to be added.
TEST_F(LineForms, TheEntryShowsOnlyWhatItHolds)
{
    auto f = open<cashbill>();
    f->slot_bar().txt_id->setText("1");
    type_stock_label(f.get(), "61");
    ASSERT_TRUE(has_focus(f->line_entry().txt_sqty));
    EXPECT_EQ(f->line_entry().txt_pack->text(), "10");
    EXPECT_EQ(f->line_entry().lbl_code->text(), "61");
    type(f->line_entry().txt_sqty, "1");
    ASSERT_TRUE(f->msc2->isVisible());
    type(f->line_entry().txt_sqty, "+");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_FALSE(f->msc2->isVisible()) << "the stock chart of the line just added";
    EXPECT_EQ(f->line_entry().txt_pack->text(), "") << "the pack of the line just added";
    EXPECT_EQ(f->line_entry().lbl_code->text(), "") << "the stock row of the line just added";

    // A return of batch B12: its rate comes with the batch; a wrong expiry
    // is refused and the rate box stays as the batch filled it.
    f->line_entry().Combo_prod->setCurrentIndex(f->line_entry().Combo_prod->findData(7));
    f->line_entry().txt_sqty->setFocus();
    type(f->line_entry().txt_sqty, "-1");
    f->line_entry().txt_batch->setText("B12");
    const QString batch_rate = f->line_entry().txt_rate->text();
    ASSERT_EQ(batch_rate, this->batch_rate().fmt4());
    f->line_entry().tex_exp->setText("00/27");
    msg.expect("INVALID EXP DATE");
    f->line_entry().txt_sqty->setFocus();
    type(f->line_entry().txt_sqty, "+");
    tarvo::test::expect_boxes_done(msg);
    EXPECT_TRUE(has_focus(f->line_entry().tex_exp));
    EXPECT_EQ(f->line_entry().txt_rate->text(), batch_rate);
    EXPECT_TRUE(f->line_entry().txt_rate->isEnabled()) << "the rate box stays usable";
    EXPECT_EQ(f->return_grid().g7->rowCount(), 0);

    f->line_entry().tex_exp->setText("05/27");
    f->line_entry().txt_sqty->setFocus();
    type(f->line_entry().txt_sqty, "+");
    ASSERT_EQ(f->return_grid().g7->rowCount(), 1);
    EXPECT_EQ(cell(f->return_grid().g7, 0, 4), batch_rate);
}

TEST_F(LineForms, TheRateFieldWritesBackOnlyByRight)
{
    // A later batch at another VAT stands last in the batch grid.
    add_batch(db(), {.code = 62,
                     .mcode = 7,
                     .batch = "B13",
                     .exp_dt = QDate(QDate::currentDate().year() + 2, 1, 1),
                     .tax_rate = "12.5"});
    auto f = open<cashbill>();
    f->slot_bar().txt_id->setText("1");
    f->line_entry().Combo_prod->setCurrentIndex(f->line_entry().Combo_prod->findData(7));
    f->line_entry().txt_sqty->setText("-1");  // a return enables the rate for anyone
    f->line_entry().txt_rate->setFocus();
    msg.expect("NO PERMISSION");
    key(f->line_entry().txt_rate, Qt::Key_F12);
    EXPECT_EQ(batch_rate(), Money::whole(10));

    // The pack price with VAT made a unit rate at the VAT of the batch in use.
    f->line_entry().txt_rate->setText("105");
    type(f->line_entry().txt_rate, "-");
    EXPECT_EQ(f->line_entry().txt_rate->text(), "10.0000");

    supervisor_says = true;
    QTest::mouseDClick(f->line_entry().Label1, Qt::LeftButton);
    EXPECT_TRUE(has_focus(f->line_entry().txt_rate));
    f->line_entry().txt_rate->setText("12");
    msg.expect("UPDATED");
    key(f->line_entry().txt_rate, Qt::Key_F12);
    EXPECT_EQ(batch_rate(), Money::whole(12));
}

TEST_F(LineForms, TheLineGridsCommands)
{
    rights << "all_dis_sale";
    const long other_slot = write_draft(db(), {.slot = 2, .mcode = 7, .qty = 1, .invt_ref = 61});
    msg.expect("UNSAVED BILLS FOUND");
    auto f = open<cashbill>();
    f->slot_bar().txt_id->setText("1");
    scan_and_add(f.get(), "1");
    scan_and_add(f.get(), "2");
    ASSERT_EQ(f->item_grid().g1->rowCount(), 3);
    EXPECT_TRUE(f->item_grid().g1->isRowHidden(0));
    EXPECT_EQ(f->slot_bar().lbl_id[0]->text(), "31.50");

    // Down from the hidden line of slot 2 steps onto slot 1's first line.
    f->item_grid().g1->setFocus();
    f->item_grid().g1->setCurrentCell(0, 0);
    key(f->item_grid().g1, Qt::Key_Down);
    EXPECT_EQ(f->item_grid().g1->currentRow(), 1);

    // Sold at 10 what cost 30 a unit.
    msg.expect("PROFIT AMOUNT IN THIS BILL=-60.00");
    key(f->item_grid().g1, Qt::Key_F4);
    EXPECT_EQ(msg.shown().back().style, mb_information);

    // Moved to slot 5, the line leaves slot 1's total for slot 5's.
    msg.expect_input("5");
    const QPoint on_line = f->item_grid().g1->visualItemRect(f->item_grid().g1->item(1, 0)).center();
    QTest::mousePress(f->item_grid().g1->viewport(), Qt::LeftButton, {}, on_line);
    QTest::mouseDClick(f->item_grid().g1->viewport(), Qt::LeftButton, {}, on_line);
    EXPECT_EQ(f->slot_bar().lbl_id[4]->text(), "10.50");
    EXPECT_EQ(f->slot_bar().lbl_id[0]->text(), "21.00");
    EXPECT_TRUE(f->item_grid().g1->isRowHidden(1));
    EXPECT_EQ(count("select instance from bills where sqty = 1 and modify = 5 and instance <> 2"), 5);

    f->item_grid().g1->setCurrentCell(2, 0);
    key(f->item_grid().g1, Qt::Key_Delete);
    EXPECT_EQ(f->item_grid().g1->rowCount(), 2);
    EXPECT_EQ(f->slot_bar().lbl_id[0]->text(), "0.00");
    EXPECT_EQ(slot_file("cashbillidno1.txt"), "");

    msg.expect("DELETE ALL THE ITEMS IN ID NO 2?", ans_no);
    f->slot_bar().txt_id->setText("2");
    f->cmd_clear->click();
    EXPECT_EQ(f->item_grid().g1->rowCount(), 2);
    msg.expect("DELETE ALL THE ITEMS IN ID NO 2?", ans_yes);
    f->cmd_clear->click();
    ASSERT_EQ(f->item_grid().g1->rowCount(), 1);
    EXPECT_EQ(cell(f->item_grid().g1, 0, 18), "5");
    EXPECT_EQ(count("select count(*) from bills"), 1);
    EXPECT_EQ(f->slot_bar().lbl_id[1]->text(), "0.00");
    EXPECT_TRUE(has_focus(f->slot_bar().txt_id));
    EXPECT_NE(other_slot, 0);
    f->bill_slots() = BillSlots{};
}


// The batch grid grows, in a larger font, while it has the focus, and goes
// back when left.
TEST_F(LineForms, TheBatchGridGrowsWhileInFocus)
{
    auto f = open<cashbill>();
    f->line_entry().Combo_prod->setCurrentIndex(
        f->line_entry().Combo_prod->findData(QVariant::fromValue<qlonglong>(7)));
    ASSERT_GT(f->g3->rowCount(), 0);
    const int width = f->g3->width();
    f->g3->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&f] { return f->g3->hasFocus(); }, tarvo::test::state_wait_ms));
    EXPECT_EQ(f->g3->font().pointSize(), 12);
    EXPECT_GT(f->g3->width(), width);
    f->line_entry().txt_sqty->setFocus();
    EXPECT_EQ(f->g3->font().pointSize(), 10);
    EXPECT_EQ(f->g3->width(), width);

    f->bill_slots() = BillSlots{};
}

}  // namespace
}  // namespace tarvo::billing
