// The stock as on a date, as the stock reports and the final accounts both
// read it: every stock-in row dated on or before the day, with the units
// its batch held at the end of that day (its units now plus the units of
// the bill lines on it dated after the day, and of every draft line: a bill
// being made or a saved bill under modification sells nothing until its
// SAVE, though its drafts have taken their units already). One statement
// for both, so the stock-as-on report and the closing stock of the trading
// account and the balance sheet count the same units; the final accounts
// value only the stock in hand (stock types below 6), the stock reports
// list every type.
#pragma once

#include "db.h"
#include "money.h"

#include <QDate>
#include <QString>
#include <QVariantList>

namespace tarvo {

// How the units of the lines after a day are found for each batch: the
// lines read by day and summed by batch, or each batch's lines read by
// batch. Both give the same units; which is faster depends on how many
// lines a batch has after the day (stock_figures.cpp).
enum class LaterUnits { by_day, by_batch };

// The faster way for the stock as on `as_on`, by the server's estimates.
LaterUnits later_units_way(Db& db, const QDate& as_on);

// A select of the rows with the columns mcode, exp_dt, p_rate, sqty (the
// units as on the day), supcode, batch, mrp_in, l_cost_tax, l_cost_no_tax,
// s_rate (the sale rate) and stk_status; its values are stock_as_on_params.
QString stock_as_on_rows(LaterUnits way);

// The joins of `inventory i` with the units its bill lines took that it
// held at the end of a day (their sum later_units(way)): the lines dated
// from the day after, and every draft; its two values are that day, twice.
QString units_taken_back(LaterUnits way);
QString later_units(LaterUnits way);

// The units a batch (`inventory` row of alias `alias`) holds as saved: its
// units now plus those its draft lines took.
QString batch_units_as_saved(const QString& alias);
QVariantList stock_as_on_params(const QDate& as_on);

// The closing stock as on `as_on`: the units of the stock in hand (stock
// types below 6) at the landed cost without tax, each stock row's value to
// the paisa, as the stock lists add their rows up.
Money closing_stock_value(Db& db, const QDate& as_on);

// The opening stock: the stock in hand as on the eve of the year's first
// day (`super.dt1`), by the closing stock's rule, whatever kind of stock row
// holds it (the roll-over carries purchases, returns and opening stock as
// opening stock and delivery notes as they are), with the opening-stock
// rows (op 1) of stock in hand dated from that day to `as_on`, their units
// as entered; each row's value to the paisa. The year before's closing
// stock, carried, is so the new year's opening stock to the paisa.
Money opening_stock_value(Db& db, const QDate& as_on);

}  // namespace tarvo
