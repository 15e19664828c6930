// Productwise Input Details: a product's stock-in rows as the grid lists
// them, by keys from the main window's menu.
#include "main_window/forms/mdiform1.h"
#include "support/focus.h"
#include "stock_fixture.h"
#include "stock_reports/forms/prod_input.h"
#include "stock_reports/forms/stock_report_menus.h"
#include "support/wait.h"

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace tarvo::stock_reports {
namespace {

// Adds the three product cases that both tests lean on. Product 2 has stock-in rows of different
// kinds, product 1 is discontinued, and product 3 has no inventory row. The codes 2 and 3 are
// picked again by key in the screen test, so a change here moves both tests.
class ProductInput : public test::StockYearTest {
protected:
    ProductInput()
    {
        // Q's opening stock, which names no supplier, and a delivery note.
        db().run_sql(
            "insert into inventory (code, op, vdate, mcode, supcode, batch, exp_dt, p_sqty, p_fqty, packing, "
            "p_rate, mrp_in, pur_bill_no, pur_bill_dt, del_note_no, modify) values "
            "(3, 1, '2026-03-06', 2, 0, 'op1', '2026-09-01', 5, 0, 10, 5, 6, '-', '2026-03-06', '-', 0), "
            "(4, 4, '2026-03-09', 2, 301, 'dn1', '2026-09-01', 1, 1, 10, 50, 60, '-', '2026-03-08', 'DN-7', 0)");
        db().run_sql("update medicines set discontinue = 1 where mcode = 1");
        // The name is stored in lower case so that the product list can show it raised to "R
        // SYRUP". No inventory is added for it, which gives the empty result both tests need.
        db().run_sql("insert into medicines (mcode, mname, packing) values (3, 'r syrup', 1)");
    }
};

// The two inserted rows differ in how cell 6 comes out. The delivery note gives 20, which is (1 +
// 1) * 10 from its two quantities and packing, while the opening stock stays 5 with the same
// packing of 10.
TEST_F(ProductInput, ARowPerStockInOfTheProduct)
{
    const auto products = input_products(db());
    ASSERT_EQ(products.size(), 2u);  // P is discontinued
    EXPECT_EQ(products[0].text, "Q >> 10");
    EXPECT_EQ(products[1].text, "R SYRUP >> 1");

    const std::vector<InputRow> rows = product_inputs(db(), 2);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(input_cells(rows[0]),
              (QStringList{"", "O.S.", "5", "0", "OP1", "09/26", "5", "", "-", "06/03/26", "06/03/26", "5.00",
                           "6.00", "3"}));
    EXPECT_EQ(input_cells(rows[1])[1], "D.N");
    EXPECT_EQ(input_cells(rows[1])[0], "ALPHA PHARMA");
    EXPECT_EQ(input_cells(rows[1])[8], "DN-7");
    EXPECT_EQ(input_cells(rows[1])[9], "08/03/26");
    EXPECT_EQ(input_cells(rows[1])[6], "20");
    EXPECT_TRUE(product_inputs(db(), 3).empty());
}

TEST_F(ProductInput, TheScreenFillsEmptiesAndTells)
{
    msg.set_lenient(true);  // whatever the main window's own start says
    MDIForm1 main(state);
    register_stock_report_menus(main, state);
    main.show();
    ASSERT_TRUE(main.run_menu("mnu_prod_pur"));
    auto* form = tarvo::test::active_form<prod_input>(main.mdi());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), "Productwise Input Details");
    // Taken before any product is shown, so the later check can tell rows that were blanked from
    // rows that were removed.
    const int rows_at_opening = form->g1->rowCount();
    ASSERT_TRUE(masters::MasterForm::choose_key(form->Combo1, 2));
    form->Command1->click();
    EXPECT_EQ(form->g1->item(0, 1)->text(), "O.S.");
    EXPECT_EQ(form->g1->item(1, 8)->text(), "DN-7");
    EXPECT_EQ(form->g1->item(2, 13)->text(), "2");
    EXPECT_TRUE(tarvo::test::has_focus(form->Combo1));

    // A product without rows: told, and the rows emptied, not removed.
    msg.set_lenient(false);
    // The box is announced before the click that raises it, and lenient mode is off by then, so
    // the message is checked.
    msg.expect("NO INPUT OF THIS PRODUCT FOUND");
    ASSERT_TRUE(masters::MasterForm::choose_key(form->Combo1, 3));
    form->Command1->click();
    EXPECT_EQ(msg.shown().back().title, "TARVO : DATA NOT FOUND");
    EXPECT_EQ(form->g1->rowCount(), rows_at_opening);
    EXPECT_EQ(form->g1->item(0, 1)->text(), "");
    EXPECT_TRUE(tarvo::test::has_focus(form->Combo1));
    tarvo::test::expect_boxes_done(msg);
}

}  // namespace
}  // namespace tarvo::stock_reports
