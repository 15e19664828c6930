#include "stock_figures.h"

#include "saved_lines.h"

namespace tarvo {

namespace {

// The condition on `bills` (alias `d`) that a line is a draft: of a bill
// being made, or a copy or an added line of a saved bill under
// modification. A draft has taken its units from its batch already, but
// is sold only at its SAVE.
QString draft_line(const QString& alias)
{
    return "not coalesce(" + saved_bill_line(alias) + ", false)";
}

}  // namespace

// The lines dated from the day, and the drafts dated before it or not at
// all, each read through its own index (the lines of the days by
// `bills_day_units` alone, the drafts by `bills_drafts`): in one condition
// with an `or` the server read every line of the year, a table that a year
// of a busy shop makes too large to stay in its buffers.
QString units_taken_back()
{
    return "left join (select x.invt_ref, sum(x.units) as later from ("
           "select d.invt_ref, bills_units_taken(d.sqty, d.saved_units) as units from bills d "
           "where d.inv_date >= ? "
           "union all select d.invt_ref, bills_units_taken(d.sqty, d.saved_units) from bills d where " +
           draft_line("d") + " and not coalesce(d.inv_date >= ?, false)) x group by x.invt_ref) b "
                             "on b.invt_ref = i.code ";
}

QString batch_units_as_saved(const QString& alias)
{
    return "(coalesce(" + alias + ".a_sqty, 0) + coalesce((select sum(bills_units_taken(d.sqty, d.saved_units)) "
           "from bills d where d.invt_ref = " + alias + ".code and " + draft_line("d") + "), 0))";
}

QString stock_as_on_rows()
{
    return "select i.mcode, i.exp_dt, i.p_rate, coalesce(i.a_sqty, 0) + coalesce(b.later, 0) as sqty, i.supcode, "
           "i.batch, i.mrp_in, i.l_cost_tax, i.l_cost_no_tax, i.rate as s_rate, i.stk_status from inventory i " +
           units_taken_back() + "where i.vdate < ?";
}

QVariantList stock_as_on_params(const QDate& as_on)
{
    const QDate next = as_on.addDays(1);
    return {next, next, next};
}

Money closing_stock_value(Db& db, const QDate& as_on)
{
    return Money::from_variant(
        db.scalar("select coalesce(sum(round(s.sqty * coalesce(s.l_cost_no_tax, 0), 2)), 0)::text from (" +
                      stock_as_on_rows() + ") s where s.stk_status < 6",
                  stock_as_on_params(as_on)));
}

Money opening_stock_value(Db& db, const QDate& as_on)
{
    // The stock the year came in with is the stock as on the eve of its
    // first day, every kind of stock row alike (a delivery note carried
    // across the roll-over as much as a purchase made opening stock), so
    // that the year opens where the last one closed; opening stock taken
    // in during the year (op 1, dated in it) adds its units as entered.
    const QDate first_day = db.scalar("select dt1 from super limit 1").toDate();
    Money carried;
    if (first_day.isValid())
        carried = closing_stock_value(db, first_day.addDays(-1));
    return carried +
           Money::from_variant(db.scalar(
               "select coalesce(sum(round(inventory_full_units(op, p_sqty, p_fqty, packing) * "
               "coalesce(l_cost_no_tax, 0), 2)), 0)::text from inventory where op = 1 and vdate >= ? and "
               "vdate < ? and stk_status < 6",
               {first_day.isValid() ? QVariant(first_day) : QVariant(QDate(1, 1, 1)), as_on.addDays(1)}));
}

}  // namespace tarvo
