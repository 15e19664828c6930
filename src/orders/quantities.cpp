/*
 * Pure arithmetic behind the order quantities: shortages against level or sales, divided by the
 * pack and rounded up to whole packs, with pack 0 caught before each division.
 */
#include "quantities.h"

#include <cmath>

namespace tarvo::orders {

double round_up(double x)
{
    return std::ceil(x);
}

int last_month_key(const QDate& today)
{
    // addMonths shortens the day where needed, so 31 March still lands in February.
    return month_key(today.addMonths(-1));
}

std::optional<int> sales_multiplier(double typed)
{
    // Written as a negation so that NaN is refused too.
    if (!(typed >= 1))
        return std::nullopt;
    return int(std::nearbyint(typed));  // the default rounding mode: a half to the even number
}

double level_quantity(const RowFigures& f)
{
    if (f.pack == 0)
        return 0;
    const double q = round_up((f.level - f.cur) / f.pack);
    return q < 0 ? 0 : q;
}

double sales_quantity(const RowFigures& f)
{
    if (f.pack == 0)
        return 0;
    return round_up((f.avg - f.cur) / f.pack);
}

std::optional<double> fill_quantity(const RowFigures& f, bool loose)
{
    if (f.pack == 0)
        return std::nullopt;
    // The larger of level and sales is the target: level 20, sales 35, stock 12 and pack 10 give 3
    // packs, or 23 loose.
    const double target = f.level >= f.avg ? f.level : f.avg;
    const double q = loose ? round_up(target - f.cur) : round_up((target - f.cur) / f.pack);
    return q < 0 ? 0 : q;
}

std::optional<double> multiple_sales_quantity(const RowFigures& f, int n, bool loose, bool mixed)
{
    if (f.pack == 0)
        return std::nullopt;
    if (mixed && f.level >= f.avg) {
        if (loose)
            return f.level - f.cur;
        const double q = round_up((f.level - f.cur) / f.pack);
        return q < 0 ? 0 : q;
    }
    // Sales 12 times 3 less stock 10 is 26 short: 3 packs of 10.
    const double short_by = f.avg * n - f.cur;
    if (short_by <= 0)
        return 0;
    return loose ? short_by : round_up(short_by / f.pack);
}

}  // namespace tarvo::orders
