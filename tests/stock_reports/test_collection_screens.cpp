// The cash collection, sold item and age-wise screens offscreen, by keys
// and clicks, from the main window's menus.
#include "main_window/forms/mdiform1.h"
#include "stock_fixture.h"
#include "stock_reports/forms/cash_col.h"
#include "stock_reports/forms/prod_age.h"
#include "stock_reports/forms/sold_item_list.h"
#include "stock_reports/forms/stock_report_menus.h"
#include "stock_reports/forms/tra_graph.h"
#include "support/cut_text.h"
#include "support/print_values.h"
#include "support/focus.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QChart>
#include <QChartView>
#include <QValueAxis>
#include <gtest/gtest.h>

using tarvo::test::has_focus;

namespace tarvo::stock_reports {
namespace {

using CollectionScreens = test::StockMenusTest;

TEST_F(CollectionScreens, CashCollectionByKeysShowsAndPrints)
{
    auto* f = open<cash_col>("cash_user");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Combo1->itemText(0), "ALL");
    EXPECT_EQ(f->g1->horizontalHeaderItem(2)->text(), "V Sale 4");
    f->Text1->setFocus();
    QTest::keyClicks(f->Text1, "1");
    QTest::keyClick(f->Text1, Qt::Key_Return);
    EXPECT_TRUE(has_focus(f->Text2)) << "Enter moves on";
    QTest::keyClicks(f->Text2, "1");
    f->Command2_Click();
    ASSERT_EQ(f->g1->rowCount(), 1);
    EXPECT_EQ(f->g1->item(0, 0)->text(), " 1");
    EXPECT_EQ(f->Label3->text(), "CASH SALES  : 50.00");  // the fixture's cash bill: 5 units at 10
    f->Check1->setChecked(true);
    f->Cmd_prt_Click();
    ASSERT_TRUE(f->last_result().ok) << f->last_result().error.toStdString();
    EXPECT_TRUE(f->last_result().template_path.endsWith("sal_rpts/cash_col_s.rpt"));
}

TEST_F(CollectionScreens, SoldItemsListTheSuppliersOfTheRowClicked)
{
    auto* f = open<sold_item_list>("sold_items");
    ASSERT_NE(f, nullptr);
    f->tex1->setText("01/03/26");
    f->tex->setText("31/03/26");
    f->Command1_Click();
    ASSERT_EQ(f->g1->rowCount(), 2);  // ALPHA LABS, then P
    EXPECT_EQ(f->Label3->text(), "No of items : 1");
    f->g1->setCurrentCell(1, 1);
    ASSERT_EQ(f->g2->rowCount(), 1);
    EXPECT_EQ(f->g2->item(0, 0)->text(), "ALPHA PHARMA");
    f->Option7->click();
    EXPECT_EQ(f->g1->rowCount(), 0) << "a grouping chosen empties the list";

    f->tex1->setText("01/04/26");
    msg.set_lenient(false);
    msg.expect("INVALID DATE");
    f->Command1_Click();
    tarvo::test::expect_boxes_done(msg);
}

TEST_F(CollectionScreens, TheAgeWiseListFillsQtyAndExports)
{
    db().run_sql("update inventory set pur_bill_dt = vdate");
    prod_age f(state, QDate(2026, 6, 30));
    ASSERT_EQ(f.Grid1->rowCount(), 2);  // P last billed in March, Q never
    EXPECT_EQ(f.Grid1->item(1, 7)->text(), "N.S");
    f.Grid1_Click(0, 2);
    EXPECT_TRUE(f.Grid1->item(0, 3)->text().isEmpty()) << "only the Qty column fetches";
    f.Grid1_Click(0, 3);
    EXPECT_EQ(f.Grid1->item(0, 3)->text(), "8");
    EXPECT_TRUE(f.Grid1->item(1, 3)->text().isEmpty());
    f.Grid1_HeaderClick(3);
    EXPECT_EQ(f.Grid1->item(1, 3)->text(), "10");

    QTemporaryDir dir;
    const QString path = dir.filePath("ages.csv");
    f.export_path = [&] { return path; };
    msg.set_lenient(false);
    msg.expect("Exported");
    f.mnu_xls_export_Click();
    tarvo::test::expect_boxes_done(msg);
    QFile csv(path);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csv.readAll().startsWith(",Product,Packing,Qty,30 - 59"));

    // F11: the labels of P's batch in stock, one each, after the start asked.
    msg.expect_input("1");
    f.Grid1->setCurrentCell(0, 1);
    f.Grid1_F11();
    EXPECT_EQ(db().scalar("select string_agg(code::text, ',') from bar_printing").toString(), "1");
}

TEST_F(CollectionScreens, TheGraphFillsItsStrip)
{
    auto* f = open<tra_graph>("tra_gra");
    ASSERT_NE(f, nullptr);
    f->today = [] { return QDate(2026, 3, 10); };
    f->Command1_Click();
    EXPECT_EQ(f->g6->columnCount(), 32);
    EXPECT_EQ(f->g6->item(0, 30)->text(), "TOTAL");
    EXPECT_EQ(f->g6->item(0, 31)->text(), "STOCK/PUR");
    EXPECT_EQ(f->g6->item(2, 30)->text(), " 100");  // 50 + 30 + 20 at the rates, the debit note left out
}

// The value axis steps in whole rupees, whatever the days' values: a day of
// 10,142.00 gives ticks of 2,000 up to 12,000, not 2028.2, 4056.4 ...
TEST_F(CollectionScreens, TheGraphsValuesStepInWholeRupees)
{
    db().run_sql("insert into bills (code, op, inv_date, sqty, rate, cash_no) values (9001, 2, '2026-03-05', 1, 10142, 1)");
    auto* f = open<tra_graph>("tra_gra");
    ASSERT_NE(f, nullptr);
    f->today = [] { return QDate(2026, 3, 10); };
    f->Command1_Click();
    QValueAxis* y = nullptr;
    for (QAbstractAxis* a : f->msc1->chart()->axes(Qt::Vertical))
        if (auto* v = qobject_cast<QValueAxis*>(a))
            y = v;
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->min(), 0);
    EXPECT_GE(y->max(), 10142);
    EXPECT_EQ(y->tickType(), QValueAxis::TicksDynamic);
    EXPECT_EQ(y->tickInterval(), 2000);
    EXPECT_EQ(y->max(), 12000);
}

// The grid under the graph shows each day's value whole, a day of
// 10,142.00 too (the grid scrolls sideways where the days need more room
// than the screen has).
TEST_F(CollectionScreens, TheGraphsGridShowsEachDaysValueWhole)
{
    db().run_sql("insert into bills (code, op, inv_date, sqty, rate, cash_no) values (9001, 2, '2026-03-05', 1, 10142, 1)");
    auto* f = open<tra_graph>("tra_gra");
    ASSERT_NE(f, nullptr);
    f->today = [] { return QDate(2026, 3, 10); };
    f->Command1_Click();
    QApplication::processEvents();
    EXPECT_EQ(tarvo::test::cut_cells(f->g6), QStringList());
    // Its three rows in sight above the scroll bar.
    const int rows = f->g6->rowViewportPosition(2) + f->g6->rowHeight(2);
    EXPECT_LE(rows, f->g6->viewport()->height());
}

}  // namespace
}  // namespace tarvo::stock_reports
