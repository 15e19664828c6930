#include "transaction_graph.h"

#include "core/db.h"
#include "core/saved_lines.h"

namespace tarvo::stock_reports {

long long add_rounded_even(long long total, Money value)
{
    const std::int64_t units = total * Money::scale + value.units();
    std::int64_t whole = units / Money::scale;
    std::int64_t rest = units % Money::scale;
    if (rest < 0) {
        rest += Money::scale;
        --whole;
    }
    if (rest * 2 > Money::scale || (rest * 2 == Money::scale && whole % 2 != 0))
        ++whole;
    return whole;
}

TransactionGraph transaction_graph(Db& db, const QDate& today)
{
    TransactionGraph g;
    // Each day's lines are summed apart, through the index of their day: the
    // plan is the same for any days, whether the server plans the kept
    // statement for these or once for all. Summed as one range of days, the
    // first calls of a connection read the month's lines with parallel
    // workers (slow to start on a busy machine) and the later ones, planned
    // once for any range, through the index alone, so the figure depended
    // on how often the graph had been drawn.
    const auto rows = db.rows(
        "select d::date as day, coalesce(s.value, 0) as value from generate_series(?::date, ?::date, "
        "interval '1 day') d left join lateral (select sum(b.sqty * b.rate) as value from bills b "
        "where b.inv_date = d::date and b.op < 4 and " +
            saved_sale_line("b") + ") s on true order by d",
        {today.addDays(-30), today.addDays(-1)});
    for (const QVariantMap& r : rows) {
        GraphDay day;
        day.day = r.value("day").toDate();
        day.value = Money::from_variant(r.value("value"));
        day.shown = day.value.fmt2();
        g.total = add_rounded_even(g.total, day.value);
        g.days.push_back(day);
    }
    return g;
}

}  // namespace tarvo::stock_reports
