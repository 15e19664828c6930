#include "stock_figures.h"

#include "cursor.h"
#include "saved_lines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
// `bills_day_units` or `bills_batch_days`, the drafts by `bills_drafts`):
// in one condition with an `or` the server read every line of the year, a
// table that a year of a busy shop makes too large to stay in its buffers.
//
// By day, the lines are read in their days' order and summed by batch in
// one table of every batch sold from after the day: cheap where the lines
// are few, but that table outgrows the processor's cache as the year
// grows, and each line's sum lands at random in it (at four times the
// year, from its middle, six times the time for four times the lines). By
// batch, each batch taken in before the day reads its own lines after it,
// next to each other in the index, at a cost that grows with the batches
// only, however many lines each has.
QString units_taken_back(LaterUnits way)
{
    const QString drafts = "select d.invt_ref, bills_units_taken(d.sqty, d.saved_units) as units from bills d where " +
                           draft_line("d") + " and not coalesce(d.inv_date >= ?, false)";
    if (way == LaterUnits::by_batch)
        return "left join lateral (select sum(bills_units_taken(d.sqty, d.saved_units)) as later from bills d "
               "where d.invt_ref = i.code and d.inv_date >= ?) b on true "
               "left join (select x.invt_ref, sum(x.units) as later from (" +
               drafts + ") x group by x.invt_ref) dr on dr.invt_ref = i.code ";
    return "left join (select x.invt_ref, sum(x.units) as later from ("
           "select d.invt_ref, bills_units_taken(d.sqty, d.saved_units) as units from bills d "
           "where d.inv_date >= ? union all " +
           drafts + ") x group by x.invt_ref) b on b.invt_ref = i.code ";
}

QString later_units(LaterUnits way)
{
    return way == LaterUnits::by_batch ? "coalesce(b.later, 0) + coalesce(dr.later, 0)" : "coalesce(b.later, 0)";
}

namespace {

// The rows the server expects a select to give, by its plan, or -1 where
// the plan says none.
double expected_rows(Db& db, const QString& select, const QVariantList& params)
{
    const CursorReader::Piece plan = CursorReader::whole(db, "explain (format json) " + select, params);
    if (plan.rows() < 1 || plan.columns() < 1)
        return -1;
    const std::string_view text = plan.text(0, 0);
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray(text.data(), qsizetype(text.size())));
    const QJsonValue rows = json.array().first().toObject().value("Plan").toObject().value("Plan Rows");
    return rows.isDouble() ? rows.toDouble() : -1;
}

}  // namespace

// By batch costs about what a dozen lines cost by day (measured on a
// generated year and on four times it, from a quarter to three quarters
// into the year): it is taken where the lines after the day are more than
// a dozen a batch, by the server's estimates of both, which cost a plan
// each and no read of the rows.
LaterUnits later_units_way(Db& db, const QDate& as_on)
{
    const QDate next = as_on.addDays(1);
    const double lines = expected_rows(db, "select 1 from bills d where d.inv_date >= ?", {next});
    const double batches = expected_rows(db, "select 1 from inventory i where i.vdate < ?", {next});
    return lines >= 0 && batches >= 0 && lines >= 12 * batches ? LaterUnits::by_batch : LaterUnits::by_day;
}

QString batch_units_as_saved(const QString& alias)
{
    return "(coalesce(" + alias + ".a_sqty, 0) + coalesce((select sum(bills_units_taken(d.sqty, d.saved_units)) "
           "from bills d where d.invt_ref = " + alias + ".code and " + draft_line("d") + "), 0))";
}

QString stock_as_on_rows(LaterUnits way)
{
    return "select i.mcode, i.exp_dt, i.p_rate, coalesce(i.a_sqty, 0) + " + later_units(way) +
           " as sqty, i.supcode, i.batch, i.mrp_in, i.l_cost_tax, i.l_cost_no_tax, i.rate as s_rate, i.stk_status "
           "from inventory i " +
           units_taken_back(way) + "where i.vdate < ?";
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
                      stock_as_on_rows(later_units_way(db, as_on)) + ") s where s.stk_status < 6",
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
