// The order quantity rules of the order screen, as pure arithmetic on a
// row's figures: Pack (units per pack), Cur Stk and Level (units), Avg Sale
// (units sold in the chosen period). Results are packs, or units for a loose
// order.
#pragma once

#include "core/dates.h"

#include <QDate>
#include <optional>

namespace tarvo::orders {

// Rounding up: a value above its whole part goes to the next whole number;
// negatives follow the same rule (-2.5 becomes -2).
double round_up(double x);

// The month key of `avg_sale`: month * 10000 + year (32009 is March 2009).
using tarvo::month_key;
// "&L M S": the month before `today`'s; "C M S": `today`'s own.
int last_month_key(const QDate& today);

// The multiplier N of "Sales*2-R Stk": the typed value rounded to a whole
// number, a half to the even one; none below 1 (the command does nothing).
std::optional<int> sales_multiplier(double typed);

struct RowFigures {
    double pack = 0, cur = 0, level = 0, avg = 0;
};

// "&Get Products": up to the order level in packs, never below 0. A product
// without a pack size gets no quantity.
double level_quantity(const RowFigures& f);
// "Get &Avg Sales": up to the period's sales in packs.
double sales_quantity(const RowFigures& f);
// "&Fill Qty": up to the larger of Level and Avg Sale. Stock already above
// that target orders nothing (0), in packs or units. None for a row without
// a pack size: it keeps its quantity.
std::optional<double> fill_quantity(const RowFigures& f, bool loose);
// "Sales*2-R Stk": N times the sales less the stock; with "Mixed Mode" a
// product whose level is at least its sales is filled to its level instead.
std::optional<double> multiple_sales_quantity(const RowFigures& f, int n, bool loose, bool mixed);

}  // namespace tarvo::orders
