// The order screen's quantities for every product of the generated year:
// one supplier carrying every manufacturer, "All Products" gathered with
// three history rows each, then "Fill Avg Sale" (last month's sales, or the
// bills of a quarter) and "&Fill Qty".
// Goal: the median within 1 s.
#include "bench_suites.h"
#include "measure.h"
#include "orders/order_data.h"

#include <stdexcept>

namespace tarvo::bench {

namespace {

using namespace tarvo::orders;

long long linked_supplier(Db& db)
{
    static long long supplier = 0;
    if (!supplier) {
        supplier = env().summary.first_supplier;
        db.run_sql(
            "insert into sup_det (sup_code, man_code, tag) select ?, man_code, '' from manufactures "
            "on conflict (sup_code, man_code) do nothing",
            {supplier});
    }
    return supplier;
}

void quantities(Db& db, const SalesPeriod& period)
{
    Gathering g;
    g.supcode = linked_supplier(db);
    g.all_products = true;
    g.history_rows = 3;
    OrderSheet rows = gather_short_products(db, g);
    if (rows.empty())
        throw std::runtime_error("the supplier's products were not gathered");
    fill_avg_sale(rows, period_sales(db, period, products_of(rows)));
    fill_qty(rows, false);
}

}  // namespace

void register_orders()
{
    add_measured({"orders/quantities_all", Floor::select, 5, [](Db& db, long) {
                      SalesPeriod p;
                      p.today = env().summary.dt2;
                      quantities(db, p);
                  }});
    add_measured({"orders/quantities_all_quarter", Floor::select, 5, [](Db& db, long) {
                      SalesPeriod p;
                      p.kind = SalesPeriod::date_range;
                      p.from = env().summary.dt2.addMonths(-3).addDays(1);
                      p.to = env().summary.dt2.addDays(1);
                      quantities(db, p);
                  }});
}

}  // namespace tarvo::bench
