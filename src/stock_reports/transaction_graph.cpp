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
    const auto rows = db.rows(
        "select d::date as day, coalesce(s.value, 0) as value from generate_series(?::date, ?::date, "
        "interval '1 day') d left join (select inv_date, sum(sqty * rate) as value from bills where op < 4 and " +
            saved_sale_line() + " and inv_date >= ? and inv_date < ? group by inv_date) s on s.inv_date = d::date "
                                "order by d",
        {today.addDays(-30), today.addDays(-1), today.addDays(-30), today});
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
