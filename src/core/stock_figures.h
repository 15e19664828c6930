// The stock as on a date, as the stock reports and the final accounts both
// read it: every stock-in row dated on or before the day, with the units
// its batch held at the end of that day (its units now plus the units of
// the bill lines on it dated after the day). One statement for both, so the
// stock-as-on report and the closing stock of the trading account and the
// balance sheet cannot differ.
#pragma once

#include "db.h"
#include "money.h"

#include <QDate>
#include <QString>
#include <QVariantList>

namespace tarvo {

// A select of the rows with the columns mcode, exp_dt, p_rate, sqty (the
// units as on the day), supcode, batch, mrp_in, l_cost_tax, l_cost_no_tax
// and s_rate (the sale rate); its values are stock_as_on_params.
QString stock_as_on_rows();
QVariantList stock_as_on_params(const QDate& as_on);

// The closing stock as on `as_on`: those units at the landed cost without
// tax, to two decimals (the stock-as-on report's value).
Money closing_stock_value(Db& db, const QDate& as_on);

// The opening stock: the opening-stock rows (op 1) dated on or before
// `as_on`, their units at the landed cost without tax, to two decimals.
Money opening_stock_value(Db& db, const QDate& as_on);

}  // namespace tarvo
