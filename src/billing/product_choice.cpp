/*
 * Gathers what a bill needs about one product through a chain of reads, and turns batch and group
 * rows into text cells for the grids. choose_product is the centre: the product's own row comes
 * first because its group drives the group query, and the manufacturer found later drives the
 * second supplier query. The batch loop feeds both the batch list and the stock total, so the two
 * agree. The history figures, the grid headings and the refilled sales row share the day window of
 * history_dates, oldest first, so position i means the same day in all of them.
 */
#include "product_choice.h"

#include "core/dates.h"
#include "core/saved_lines.h"
#include "figures.h"

#include <map>

namespace tarvo::billing {

namespace {

// Units per day of the product between two days, from a grouped query of
// (day, units).
void fill_days(Db& db, const QString& sql, long mcode, const std::array<QDate, history_days>& days,
               std::array<long, history_days>& into, long& total)
{
    // The statement must return columns named day and units, and take its placeholders in the
    // order product, first day, last day. Grouping by day gives one row a day, so no entry here
    // overwrites another.
    std::map<QDate, long> by_day;
    for (const QVariantMap& r : db.rows(sql, {qlonglong(mcode), days.front(), days.back()}))
        by_day[r.value("day").toDate()] = as_long(r.value("units"));
    for (int i = 0; i < history_days; ++i) {
        const auto it = by_day.find(days[size_t(i)]);
        // A day without movements is absent from the grouped result and counts as 0, so each
        // position is written whatever the query returned.
        into[size_t(i)] = it == by_day.end() ? 0 : it->second;
        // The total is added to and not reset here; the caller has to hand it in as 0.
        total += into[size_t(i)];
    }
}

}  // namespace

// ---- Cells ----

const QStringList& g3_headings()
{
    // The order has to match G3Col and the cells of g3_cells, twelve in each; a column moved in
    // one must be moved in the other two.
    static const QStringList h = {"AQty", "Exp",    "Batch",    "MRP",     "Rate", "V R",
                                  "Sup",  "P.Rate", "P.Q.Dtls", "P.B. No", "Date", "Inv Code"};
    return h;
}

// Gives one text per heading of g3_headings, in the same order. The purchase quantities join packs
// and free packs: op 3 with p_sqty 10 and p_fqty 2 reads "10--2", while op 2 or less leaves the
// cell empty.
QStringList g3_cells(const BatchRow& b)
{
    // Purchase quantities speak only of purchases and delivery notes.
    const QString pq = b.op > 2 ? QString::number(b.p_sqty) + "--" + QString::number(b.p_fqty) : QString();
    return {QString::number(b.a_sqty),
            fmt_month_year(b.exp_dt),
            b.batch,
            b.mrp_in.fmt2(),
            b.rate.fmt4(),
            b.tax_rate.fmt2(),
            b.supplier,
            b.p_rate.fmt2(),
            pq,
            b.pur_bill_no,
            fmt_short_date(b.pur_bill_dt),
            QString::number(b.code)};
}

const QStringList& g5_headings()
{
    // The sixth heading is blank on purpose of width only: g5_cells returns an empty sixth text to
    // match it, so both lists keep the same length.
    static const QStringList h = {"Product", "Pack", "Sqty", "Eqty", "mcode", ""};
    return h;
}

QStringList g5_cells(const GroupRow& g)
{
    return {g.name,   g.packing, QString::number(g.sqty), QString::number(g.eqty), QString::number(g.mcode),
            QString()};
}

std::array<QDate, history_days> history_dates(const QDate& last_day)
{
    std::array<QDate, history_days> days;
    // The offset runs from -29 to 0, so the last entry is last_day itself: a last_day of 30 June
    // gives 1 June at position 0 and 30 June at position 29.
    for (int i = 0; i < history_days; ++i) days[size_t(i)] = last_day.addDays(i - (history_days - 1));
    return days;
}

QStringList g6_headings(const QDate& last_day)
{
    QStringList h;
    // Only the day of the month is shown, in two digits, so a window across a month end goes from
    // "31" or "30" back to "01". With the two columns added below there are history_days + 2
    // headings.
    for (const QDate& d : history_dates(last_day)) h << d.toString("dd");
    h << "TOTAL"
      << "STOCK/PUR";
    return h;
}

bool ProductChoice::group_holds_expired() const
{
    // The group query does not leave out the chosen product, so its own expired stock counts here
    // too. An empty group gives false.
    for (const GroupRow& g : group)
        if (g.eqty > 0)
            return true;
    return false;
}

QString ProductChoice::preset_quantity() const
{
    // The packing is compared as text once outer blanks are gone: " 1 " presets "1", while "1X10"
    // or "01" presets nothing.
    return packing.trimmed() == "1" ? "1" : QString();
}

// ---- The choice ----

ProductChoice choose_product(Db& db, const SaleBillMember& m, long mcode, const QDate& bill_date,
                             bool with_history, const QDate& today, bool rate_at_cost)
{
    ProductChoice c;
    // Expiry is compared by month through the first day of the bill's month: for a bill of 17 May
    // the limit is 1 May, so a batch dated 1 May still passes and one dated 30 April does not.
    const QDate bill_month(bill_date.year(), bill_date.month(), 1);
    const qlonglong product = mcode;

    if (with_history) {
        // Two grouped reads give the 30 days' figures.
        const std::array<QDate, history_days> days = history_dates(today);
        // Starts with zeros in its totals, which fill_days relies on because it only adds. The
        // window ends on today and not on the bill date, so a back-dated bill shows the same
        // history.
        DailyFigures h;
        fill_days(db,
                  "select inv_date as day, coalesce(sum(sqty), 0) as units from bills where op < 4 and " +
                      saved_sale_line() + " and mcode = ? and inv_date between ? and ? group by inv_date",
                  mcode, days, h.sold, h.sold_total);
        // Packs times packing for purchases and delivery notes, units as
        // entered for opening stock and customer returns; the debit note
        // counts everything but delivery notes as packs times packing.
        fill_days(db,
                  m.choice.history_ends_yesterday
                      ? "select vdate as day, coalesce(sum((p_sqty + p_fqty) * packing), 0) as units "
                        "from inventory where op < 4 and mcode = ? and vdate between ? and ? group by vdate"
                      : "select vdate as day, coalesce(sum(case when op > 2 then (p_sqty + p_fqty) * packing "
                        "when op < 3 then p_sqty + p_fqty end), 0) as units from inventory "
                        "where mcode = ? and vdate between ? and ? group by vdate",
                  mcode, days, h.received, h.received_total);
        // Set only when the history was asked for, so a caller can tell figures that were not read
        // from thirty days of zeros.
        c.history = h;
    }

    // For an unknown code the loop does not run and the defaults stay: empty packing, minimum 0
    // and group 0, which also skips the group query below.
    for (const QVariantMap& r :
         db.rows("select med_group, packing, min_stk from medicines where mcode = ?", {product})) {
        c.med_group = as_long(r.value("med_group"));
        c.packing = r.value("packing").toString();
        c.min_stk = as_long(r.value("min_stk"));
    }

    // Group 0 stands for no group; without this test all products stored with 0 would be listed as
    // one group. The lateral sum yields a row even for a product with no stock rows, so such a
    // product appears with 0 and 0.
    if (c.med_group != 0) {
        for (const QVariantMap& r :
             // Each product's stock by its own index entries: a group is a
             // few hundred products of a large stock.
             db.rows(
                 "select md.mcode, md.mname, md.packing, s.sqty, s.eqty from medicines md cross join lateral "
                 "(select coalesce(sum(i.a_sqty) filter (where i.exp_dt >= ?), 0) as sqty, "
                 "coalesce(sum(i.a_sqty) filter (where i.exp_dt < ?), 0) as eqty "
                 "from inventory i where i.mcode = md.mcode) s "
                 "where md.med_group = ? order by md.mname, md.mcode",
                 {bill_month, bill_month, qlonglong(c.med_group)}))
            c.group.push_back({r.value("mname").toString().toUpper(), r.value("packing").toString(),
                               as_long(r.value("sqty")), as_long(r.value("eqty")),
                               as_long(r.value("mcode"))});
    }

    // Batches in stock whose expiry month is the bill month or later (the
    // debit note takes expired ones too, at cost), by expiry, then by row.
    const bool every_batch = m.choice.batch_rule == BatchRule::every_batch;
    // The bound values must follow the placeholders of the statement below: the product first,
    // then the bill month only when the expiry condition is put in. Both depend on every_batch and
    // have to change together.
    QVariantList batch_params{product};
    if (!every_batch)
        batch_params << bill_month;
    // The two inserted pieces are fixed texts, not input. Whichever column is chosen is named
    // rate, so the loop reads it the same way. The left join keeps a batch whose supplier account
    // is not found, with an empty supplier.
    const QString batch_sql =
        QString(
            "select i.code, i.a_sqty, i.batch, i.exp_dt, i.mrp_in, %1 as rate, i.tax_rate, i.pur_bill_no, "
            "i.pur_bill_dt, i.p_rate, i.p_sqty, i.p_fqty, i.op, i.l_cost, i.p_tax, upper(l.name) as supplier "
            "from inventory i left join ledger_acts l on l.code = i.supcode and i.supcode > 0 "
            "where i.mcode = ? and i.a_sqty > 0 %2 order by i.exp_dt, i.code")
            .arg(every_batch ? "i.l_cost_no_tax" : "i.rate", every_batch ? "" : "and i.exp_dt >= ?");
    for (const QVariantMap& r : db.rows(batch_sql, batch_params)) {
        BatchRow b;
        b.code = as_long(r.value("code"));
        b.a_sqty = as_long(r.value("a_sqty"));
        b.batch = r.value("batch").toString();
        b.exp_dt = r.value("exp_dt").toDate();
        b.mrp_in = Money::from_variant(r.value("mrp_in"));
        b.rate = Money::from_variant(r.value("rate"));
        // Landed cost times one plus the tax rate: l_cost 100 with p_tax 12 gives 100 x (0.12 + 1)
        // = 112. Skipped when every batch is taken, since the query has then already put a cost
        // column in rate.
        if (rate_at_cost && !every_batch)
            b.rate = Money::from_variant(r.value("l_cost")) *
                     (Money::from_variant(r.value("p_tax")).percent(Money::whole(1)) + Money::whole(1));
        b.tax_rate = Money::from_variant(r.value("tax_rate"));
        b.supplier = r.value("supplier").toString();
        b.p_rate = Money::from_variant(r.value("p_rate"));
        b.op = static_cast<int>(as_long(r.value("op")));
        b.p_sqty = as_long(r.value("p_sqty"));
        b.p_fqty = as_long(r.value("p_fqty"));
        b.pur_bill_no = r.value("pur_bill_no").toString();
        b.pur_bill_dt = r.value("pur_bill_dt").toDate();
        // Adds up only the batches that passed the query, so below_minimum compares the minimum
        // with sellable stock: under the dated rule, expired units do not count.
        c.stock += b.a_sqty;
        c.batches.push_back(std::move(b));
    }
    // Such a member stops only for a product with no inventory row at all; one whose batches are
    // sold out or expired goes on to its maker and suppliers. The result returned here has
    // neither. The second query runs only when the batch list is empty.
    if (m.choice.stops_without_stock_rows && c.batches.empty() &&
        !db.scalar("select exists (select 1 from inventory where mcode = ?)", {product}).toBool())
        return c;

    // These are inner joins: a product whose manufacturer or rack has no row leaves the maker
    // unset, and the manufacturer's suppliers are then not read either.
    for (const QVariantMap& r : db.rows("select f.man_name, r.name as rack, f.man_code from medicines md "
                                        "join manufactures f on f.man_code = md.man join rak r on r.code = "
                                        "md.rack_id where md.mcode = ?",
                                        {product}))
        c.maker = MakerRow{r.value("man_name").toString().toUpper(), r.value("rack").toString(),
                           as_long(r.value("man_code"))};

    // Suppliers, each once: those the product's stock came from, in
    // capitals, then those linked to its manufacturer, as stored.
    QStringList shown;
    // Distinct by account code; stock rows whose supcode has no account drop out in the join.
    for (const QVariantMap& r : db.rows("select upper(l.name) as name, l.ph from (select distinct supcode "
                                        "from inventory where mcode = ?) s "
                                        "join ledger_acts l on l.code = s.supcode order by s.supcode",
                                        {product})) {
        c.suppliers.push_back({r.value("name").toString(), r.value("ph").toString()});
        shown << c.suppliers.back().name;
    }
    if (c.maker) {
        for (const QVariantMap& r :
             db.rows("select l.name, l.ph from sup_det s join ledger_acts l on l.code = s.sup_code "
                     "where s.man_code = ? order by l.code",
                     {qlonglong(c.maker->man_code)})) {
            const QString name = r.value("name").toString();
            // The names already shown are in capitals, so the stored name is raised before
            // comparing: "Abc Agencies" is skipped when "ABC AGENCIES" came from the stock.
            if (shown.contains(name.toUpper()))
                continue;
            c.suppliers.push_back({name, r.value("ph").toString()});
            shown << name.toUpper();
        }
    }
    return c;
}

}  // namespace tarvo::billing

namespace tarvo::billing {

std::array<long, history_days> daily_units_all_kinds(Db& db, long mcode, const QDate& last_day)
{
    // Starts at zero, so days without bills need no row. Unlike the sold figures of
    // choose_product, the query has no condition on op.
    std::array<long, history_days> out{};
    const std::array<QDate, history_days> days = history_dates(last_day);
    Recordset rs = db.open_query(
        "select inv_date, coalesce(sum(sqty), 0) as sqty from bills where " + saved_bill_line() +
            " and mcode = ? and inv_date between ? and ? group by inv_date",
        {qlonglong(mcode), days.front(), days.back()});
    for (; !rs.eof(); rs.move_next()) {
        // The position is the distance from the first day: with a last_day of 30 June, bills of 3
        // June go to position 2. The range test keeps the write inside the array.
        const qint64 i = days.front().daysTo(rs.value("inv_date").toDate());
        if (i >= 0 && i < history_days)
            out[size_t(i)] = long(rs.integer("sqty"));
    }
    return out;
}

}  // namespace tarvo::billing
