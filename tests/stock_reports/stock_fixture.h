// The stock reports' year (01/04/25 to 31/03/26): product P (packing 10),
// batch B1 taken in on 01/03/26, 2 packs at 80.00 with 5 % VAT of type 1
// (20 units at a landed cost of 8.0000 without tax), expiring 03/26, then
// sold from at 10.00 a unit: a cash bill of 5 units on 02/03, a credit bill
// of 3 less 5 % on 05/03, a counter bill of 2 on 06/03 and a debit note of
// 2 on 07/03, leaving 8.
// Product Q (packing 10), batch B2 taken in on 10/02/26, 1 pack at 50.00,
// unaccounted, expiring 04/26 (10 units at 5.0000).
#pragma once

#include "support/wait.h"

#include "main_window/forms/mdiform1.h"
#include "report/report_test_support.h"
#include "stock_reports/forms/stock_report_menus.h"
#include "support/test_db.h"

#include <QApplication>
#include <QDate>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace tarvo::stock_reports::test {

inline void add_stock_year(Db& db)
{
    db.run_sql("insert into manufactures (man_code, man_name) values (1, 'ALPHA LABS'), (2, 'BETA LABS')");
    db.run_sql("insert into ledger_acts (code, name, type) values (301, 'ALPHA PHARMA', 23)");
    db.run_sql("insert into medicines (mcode, mname, packing, man) values (1, 'P', 10, 1), (2, 'Q', 10, 2)");
    const char* stock_row =
        "insert into inventory (code, op, vdate, mcode, supcode, batch, exp_dt, p_sqty, p_fqty, packing, "
        "p_rate, p_tax, tax_rate, tax_type, mrp_in, rate, un_act, stk_status, modify) "
        "values (?, 3, ?, ?, 301, ?, ?, ?, 0, 10, ?, 5, 5, 1, ?, ?, ?, 1, 0)";
    db.run_sql(stock_row, {1, QDate(2026, 3, 1), 1, "B1", QDate(2026, 3, 1), 2, "80", "100", "10", 0});
    db.run_sql(stock_row, {2, QDate(2026, 2, 10), 2, "B2", QDate(2026, 4, 1), 1, "50", "60", "6", 1});
    // Exempt lines at 10 a unit, with their amounts as a bill saves them.
    const char* sale =
        "insert into bills (code, op, cash_no, credit_no, counter_no, debit_no, inv_date, mcode, batch, "
        "invt_ref, sqty, rate, disc, sale0_amt, disc_0, row_amt, modify) "
        "values (?, ?, ?, ?, ?, ?, ?, 1, 'B1', 1, ?, 10, ?, ?, ?, ?, 0)";
    db.run_sql(sale, {1, 2, 1, 0, 0, 0, QDate(2026, 3, 2), 5, 0, "50", "0", "50"});
    db.run_sql(sale, {2, 3, 0, 1, 0, 0, QDate(2026, 3, 5), 3, 5, "30", "1.5", "28.5"});  // 5 % off: 28.50
    db.run_sql(sale, {3, 1, 0, 0, 1, 0, QDate(2026, 3, 6), 2, 0, "20", "0", "20"});
    db.run_sql(sale, {4, 10, 0, 0, 0, 1, QDate(2026, 3, 7), 2, 0, "20", "0", "20"});
}

class StockYearTest : public tarvo::test::DataFileTest {
protected:
    StockYearTest()
    {
        state.app_path = tarvo::test::source_dir();
        state.fin_yr_start = QDate(2025, 4, 1);
        state.fin_yr_end = QDate(2026, 3, 31);
        add_stock_year(db());
    }
    tarvo::test::PrintToFiles printers_;
    tarvo::test::CatchPreviews previews_;
};

// The stock year on a main window whose menus open the report screens.
class StockMenusTest : public StockYearTest {
protected:
    StockMenusTest() : main_(state)
    {
        msg.set_lenient(true);  // whatever the main window's own start says
        register_stock_report_menus(main_, state);
        main_.show();
    }

    // The screen a menu opens, as the active child of the desk.
    template <class Form>
    Form* open(const char* menu)
    {
        EXPECT_TRUE(main_.run_menu(menu)) << menu;
        return tarvo::test::active_form<Form>(main_.mdi());
    }

    MDIForm1 main_;
};

}  // namespace tarvo::stock_reports::test
