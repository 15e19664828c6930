// Supplier ALPHA PHARMA (301) carries ALPHA LABS (1); BETA PHARMA (302)
// carries nothing. Products of ALPHA LABS, packs of 10:
//   1 ASPIRIN  min 50, level 100, stock 30 (short: 7 packs to its level),
//     three purchases with free goods;
//   2 BROMO    min 5, level 10, stock 20 (above its level);
//   3 CALPOL   min 10, level 20, stock 3 (short), never purchased;
//   4 DIGENE   discontinued, short.
#pragma once

#include "report/report_test_support.h"
#include "support/test_db.h"

#include <QDate>

namespace tarvo::orders::test {

inline void add_order_year(Db& db)
{
    db.run_sql("insert into manufactures (man_code, man_name) values (1, 'ALPHA LABS'), (2, 'BETA LABS')");
    db.run_sql(
        "insert into ledger_acts (code, name, type, ph) values (301, 'alpha pharma', 23, '555'), "
        "(302, 'BETA PHARMA', 23, '777')");
    db.run_sql("insert into sup_det (sup_code, man_code, tag) values (301, 1, '')");
    db.run_sql(
        "insert into medicines (mcode, mname, packing, man, min_stk, ord_level, discontinue) values "
        "(1, 'aspirin', 10, 1, 50, 100, 0), (2, 'bromo', 10, 1, 5, 10, 0), (3, 'calpol', 10, 1, 10, 20, 0), "
        "(4, 'digene', 10, 1, 10, 20, 1)");
    const char* purchase =
        "insert into inventory (code, op, vdate, mcode, supcode, batch, p_sqty, p_fqty, "
        "schm_disc, packing, modify) values (?, 3, ?, 1, ?, 'B', ?, ?, ?, 10, 0)";
    db.run_sql(purchase, {1, QDate(2026, 1, 5), 301, 2, 1, 0});
    db.run_sql(purchase, {2, QDate(2026, 2, 5), 302, 3, 0, 1.5});
    db.run_sql(purchase, {3, QDate(2026, 3, 5), 301, 4, 2, 0});
    db.run_sql(purchase, {4, QDate(2025, 12, 5), 301, 5, 1, 0});  // the oldest: beyond three rows
    db.run_sql("update medicines set cur_stk = case mcode when 1 then 30 when 2 then 20 else 3 end");
}

class OrderYearTest : public tarvo::test::DataFileTest {
protected:
    OrderYearTest()
    {
        state.app_path = tarvo::test::source_dir();
        add_order_year(db());
    }
};

}  // namespace tarvo::orders::test
