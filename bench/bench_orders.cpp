// The order screen's quantities for every product of the generated year:
// one supplier carrying every manufacturer, "All Products" gathered with
// three history rows each, then "Fill Avg Sale" (last month's sales, or the
// bills of a quarter) and "&Fill Qty".
// Goal: the median within 1 s.
#include "bench_suites.h"
#include "measure.h"
#include "orders/order_data.h"
#include "orders/quantities.h"

#include <stdexcept>

namespace tarvo::bench {

namespace {

using namespace tarvo::orders;

long long linked_supplier(Db& db)
{
    static long long supplier = 0;
    if (!supplier) {
        supplier = env().summary.first_supplier;
        QStringList linked;
        for (const QVariantMap& r :
             db.rows("insert into sup_det (sup_code, man_code, tag) select ?, man_code, '' from manufactures "
                     "on conflict (sup_code, man_code) do nothing returning man_code",
                     {supplier}))
            linked << r.value("man_code").toString();
        // The links it had not, taken back.
        at_tear_down([&db, linked] {
            db.run_sql("delete from sup_det where sup_code = ? and man_code = any(?::integer[])",
                       {supplier, "{" + linked.join(',') + "}"});
            supplier = 0;
        });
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

// The floor: plain selects of the same rows, the supplier's products,
// their purchases with free goods or a scheme and the period's sales summed
// by product.
void quantities_floor(Db& db, const SalesPeriod& p)
{
    const auto products = db.rows(
        "select m.mcode, m.mname, m.packing, m.min_stk, m.cur_stk, m.ord_level from medicines m "
        "join sup_det s on s.man_code = m.man where s.sup_code = ? and m.discontinue = 0 order by m.man, m.mname",
        {linked_supplier(db)});
    const auto history = db.rows(
        "select i.mcode, i.p_sqty, i.p_fqty, i.schm_disc, i.vdate, l.name from inventory i "
        "join ledger_acts l on l.code = i.supcode where i.p_fqty > 0 or i.schm_disc > 0");
    const auto sales =
        p.kind == SalesPeriod::date_range
            ? db.rows("select mcode, sum(sqty) from bills where op < 10 and inv_date >= ? and inv_date < ? "
                      "group by mcode",
                      {p.from, p.to})
            : db.rows("select mcode, sum(s_qty) from avg_sale where month_year = ? group by mcode",
                      {last_month_key(p.today)});
    if (products.empty() || history.empty() || sales.empty())
        throw std::runtime_error("the floor read nothing");
}

SalesPeriod last_month()
{
    SalesPeriod p;
    p.today = env().summary.dt2;
    return p;
}

SalesPeriod last_quarter()
{
    SalesPeriod p;
    p.kind = SalesPeriod::date_range;
    p.from = env().summary.dt2.addMonths(-3).addDays(1);
    p.to = env().summary.dt2.addDays(1);
    return p;
}

}  // namespace

void register_orders()
{
    add_measured({"orders/quantities_all", Floor::select, 5, [](Db& db, long) { quantities(db, last_month()); }});
    add_measured({"orders/quantities_all_floor", Floor::select, 5,
                  [](Db& db, long) { quantities_floor(db, last_month()); }});
    add_measured(
        {"orders/quantities_all_quarter", Floor::select, 5, [](Db& db, long) { quantities(db, last_quarter()); }});
    add_measured({"orders/quantities_all_quarter_floor", Floor::select, 5,
                  [](Db& db, long) { quantities_floor(db, last_quarter()); }});
}

}  // namespace tarvo::bench
