#include "stock_figures.h"

namespace tarvo {

QString stock_as_on_rows()
{
    return QStringLiteral(
        "select i.mcode, i.exp_dt, i.p_rate, coalesce(i.a_sqty, 0) + coalesce(b.later, 0) as sqty, i.supcode, "
        "i.batch, i.mrp_in, i.l_cost_tax, i.l_cost_no_tax, i.rate as s_rate from inventory i "
        "left join (select invt_ref, sum(bills_units_taken(sqty, saved_units)) as later from bills "
        "where inv_date >= ? group by invt_ref) b "
        "on b.invt_ref = i.code where i.vdate < ?");
}

QVariantList stock_as_on_params(const QDate& as_on)
{
    const QDate next = as_on.addDays(1);
    return {next, next};
}

Money closing_stock_value(Db& db, const QDate& as_on)
{
    return Money::from_variant(
        db.scalar("select round(coalesce(sum(s.sqty * coalesce(s.l_cost_no_tax, 0)), 0), 2)::text from (" +
                      stock_as_on_rows() + ") s",
                  stock_as_on_params(as_on)));
}

Money opening_stock_value(Db& db, const QDate& as_on)
{
    return Money::from_variant(
        db.scalar("select round(coalesce(sum(inventory_full_units(op, p_sqty, p_fqty, packing) * "
                  "coalesce(l_cost_no_tax, 0)), 0), 2)::text from inventory where op = 1 and vdate < ?",
                  {as_on.addDays(1)}));
}

}  // namespace tarvo
