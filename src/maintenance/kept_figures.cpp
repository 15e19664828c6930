#include "kept_figures.h"

#include "core/datafile.h"

namespace tarvo {

namespace {

// The products (or parties) filter of the statements below: the bound array,
// or every row when none is given.
const char* const of_products = "coalesce(%1 = any(cast(? as integer[])), true)";

QString filter(const QString& column)
{
    return QString(of_products).arg(column);
}

// The landed cost `column` of the batch of bill line b: with `refilled`,
// as the batch's costs should stand (inventory_costs_due).
QString line_batch_cost(const QString& column, bool refilled)
{
    if (!refilled)
        return "(select i." + column + " from inventory i where i.code = b.invt_ref limit 1)";
    return "(select (inventory_costs_due(x))." + column + " from inventory x where x.code = b.invt_ref limit 1)";
}

// Counts the kept rows that are wrong, missing or too many, and writes the
// whole summary anew when any is.
void rewrite_kept_summary(Db& db, Changes& changes, const KeptSummary& k)
{
    const bool own = !db.in_transaction();
    if (own)
        db.begin();
    try {
        const QString table = k.table;
        // Only the data file's owner writes a kept summary: the super user
        // takes it and writes it anew through the owner's functions.
        db.scalar("select public.tarvo_lock_kept_summary(?)", {table});
        const long long differ = db.scalar(kept_summary_drift_count(k)).toLongLong();
        if (differ > 0)
            db.scalar(QString("select public.%1()").arg(k.refill));
        if (own)
            db.commit();
        changes.add(table, differ);
    } catch (...) {
        if (own)
            db.rollback();
        throw;
    }
}

}  // namespace

void Changes::add(const QString& table, long long rows)
{
    if (rows <= 0)
        return;
    for (auto& [t, n] : tables_)
        if (t == table) {
            n += rows;
            return;
        }
    tables_.emplace_back(table, rows);
}

void Changes::add(const Changes& other)
{
    for (const auto& [t, n] : other.tables_) add(t, n);
}

void Changes::also(const Changes& other)
{
    for (const auto& [t, n] : other.tables_) {
        const long long had = rows(t);
        if (n > had)
            add(t, n - had);
    }
}

long long Changes::rows(const QString& table) const
{
    for (const auto& [t, n] : tables_)
        if (t == table)
            return n;
    return 0;
}

QString Changes::text() const
{
    if (tables_.empty())
        return "NOTHING CHANGED.";
    QStringList lines;
    for (const auto& [t, n] : tables_)
        lines << QString("%1: %2 %3").arg(t.toUpper()).arg(n).arg(n == 1 ? "ROW" : "ROWS");
    return lines.join('\n');
}

QString closing_text(const QString& words, const Changes& changes)
{
    return words.isEmpty() ? changes.text() : words + "\n\n" + changes.text();
}

void run_tool(Db& db, const std::function<void(Db&)>& body)
{
    const TxOutcome r = run_in_transaction(db, retry_limit_once, body);
    if (!r.ok)
        throw DbError(r.sqlstate, r.message);
}

Changes run_counted_tool(Db& db, const std::function<void(Db&, Changes&)>& body)
{
    Changes c;
    run_tool(db, [&](Db& d) {
        c = {};
        body(d, c);
    });
    return c;
}

Changes run_one_statement(Db& db, const QString& table, const QString& sql)
{
    Changes c;
    run_tool(db, [&](Db& d) {
        c = {};
        c.add(table, d.run_sql(sql));
    });
    return c;
}

long long run_count(Db& db, const QString& sql)
{
    long long n = 0;
    run_tool(db, [&](Db& d) { n = d.scalar(sql).toLongLong(); });
    return n;
}

QVariant code_array(const std::optional<QList<long long>>& codes)
{
    if (!codes)
        return QVariant(QMetaType::fromType<QString>());
    QStringList texts;
    for (long long c : *codes) texts << QString::number(c);
    return "{" + texts.join(',') + "}";
}

Changes restore_kept_figures(Db& db, const KeptScope& scope)
{
    Changes changes;
    const QVariant products = code_array(scope.products);
    if (scope.parts & KeptScope::bill_lines) {
        const bool refilled = scope.parts & KeptScope::landed_costs;
        // A line rewritten with its effective prices cleared has its
        // trigger work them out again, with its costs; the lines whose
        // figures moved are counted. With the batches' costs to be put
        // right too, the lines take them as they will be, so the batches'
        // own trigger finds nothing more to carry.
        changes.add("bills",
                    db.scalar("with old as (select code, eff_sal_price_no_tax as p1, eff_sal_price_tax as p2, "
                              "l_cost_no_tax as c1, l_cost_tax as c2 from bills where " +
                                  filter("mcode") +
                                  "), rewritten as (update bills b set "
                                  "eff_sal_price_no_tax = null, eff_sal_price_tax = null, "
                                  "l_cost_no_tax = coalesce(" + line_batch_cost("l_cost_no_tax", refilled) +
                                  ", b.l_cost_no_tax), l_cost_tax = coalesce(" +
                                  line_batch_cost("l_cost_tax", refilled) + ", b.l_cost_tax) where " +
                                  filter("b.mcode") +
                                  " returning b.code, b.eff_sal_price_no_tax as p1, b.eff_sal_price_tax as p2, "
                                  "b.l_cost_no_tax as c1, b.l_cost_tax as c2) "
                                  "select count(*) from rewritten n join old o on o.code = n.code "
                                  "where (n.p1, n.p2, n.c1, n.c2) is distinct from (o.p1, o.p2, o.c1, o.c2)",
                              {products, products})
                        .toLongLong());
    }
    // Each batch's costs as the data file defines them (inventory_costs_due,
    // 050_triggers_stock.sql): a batch carried from the year before keeps
    // its own.
    if (scope.parts & KeptScope::landed_costs)
        changes.add("inventory",
                    db.run_sql("update inventory i set l_cost = c.l_cost, l_cost_shm = c.l_cost_shm, "
                               "l_cost_no_tax = c.l_cost_no_tax, l_cost_tax = c.l_cost_tax "
                               "from inventory x cross join lateral inventory_costs_due(x) c "
                               "where i.ctid = x.ctid and " +
                                   filter("x.mcode") +
                                   " and (i.l_cost, i.l_cost_shm, i.l_cost_no_tax, i.l_cost_tax) is distinct from "
                                   "(c.l_cost, c.l_cost_shm, c.l_cost_no_tax, c.l_cost_tax)",
                               {products}));
    // Stock and monthly sales by the data file's own definitions of them
    // (050_triggers_stock.sql).
    if (scope.parts & KeptScope::product_stock)
        changes.add("medicines",
                    db.run_sql("update medicines m set cur_stk = s.units from product_stock_due() s "
                               "where s.mcode = m.mcode and " +
                                   filter("s.mcode") + " and m.cur_stk is distinct from s.units",
                               {products}));
    if (scope.parts & KeptScope::monthly_sales) {
        // Only the months of this data file's year: the months carried from
        // the year before have no bills here. A month kept in parts that sum
        // otherwise than its lines is written back into one row, part 0.
        const QString year_months = "(select date_trunc('month', dt1)::date from super limit 1), "
                                    "(select dt2 from super limit 1)";
        const QString due = "select s.mcode, s.month_year, s.units from monthly_sales_due(" + year_months +
                            ") s where " + filter("s.mcode");
        const QString kept =
            "select a.mcode, a.month_year, sum(coalesce(a.s_qty, 0)) as units from avg_sale a where " +
            filter("a.mcode") +
            " and exists (select 1 from super s where public.month_of_key(a.month_year) "
            "between date_trunc('month', s.dt1) and s.dt2) group by a.mcode, a.month_year";
        const QString wrong =
            "select coalesce(d.mcode, k.mcode) as mcode, coalesce(d.month_year, k.month_year) as month_year, "
            "coalesce(d.units, 0) as units from due d full join kept k "
            "on k.mcode = d.mcode and k.month_year = d.month_year "
            "where coalesce(d.units, 0) <> coalesce(k.units, 0)";
        const long long n =
            db.scalar("with due as (" + due + "), kept as (" + kept + "), wrong as (" + wrong + "), "
                      "gone as (delete from avg_sale a using wrong w "
                      "where a.mcode = w.mcode and a.month_year = w.month_year and a.part <> 0), "
                      "put as (insert into avg_sale (month_year, p_qty, s_qty, mcode) "
                      "select w.month_year, 0, w.units, w.mcode from wrong w "
                      "where w.units <> 0 or exists (select 1 from avg_sale a "
                      "where a.mcode = w.mcode and a.month_year = w.month_year and a.part = 0) "
                      "on conflict (mcode, month_year, part) do update set s_qty = excluded.s_qty) "
                      "select count(*) from wrong",
                      {products, products})
                .toLongLong();
        changes.add("avg_sale", n);
    }
    // Each summary is written anew whole, in one transaction: a bill's lines
    // may be of many products and a voucher's rows of many accounts. No line
    // or day-book row may be saved meanwhile, or its sums would be counted
    // twice or not at all.
    for (const KeptSummary& k : kept_summaries)
        if (scope.parts & k.scope)
            rewrite_kept_summary(db, changes, k);
    if (scope.parts & KeptScope::open_amounts)
        // Each settlement lowers the open row its trigger chose for it
        // (060_triggers_outstandings.sql).
        changes.add("outstandings",
                    db.run_sql("update outstandings o set dr_amt = d.dr_amt, cr_amt = d.cr_amt "
                               "from open_amounts_due() d where d.code = o.code and not d.carried and " +
                                   filter("o.party_act") +
                                   " and (o.dr_amt, o.cr_amt) is distinct from (d.dr_amt, d.cr_amt)",
                               {code_array(scope.parties)}));
    return changes;
}

}  // namespace tarvo
