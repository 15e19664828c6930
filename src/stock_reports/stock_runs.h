// The work tables of the stock statements and the SHOW that ties a plan to
// the report sequence. The stock as on a date (`stk_rpt`) and the bank's
// statement (`bnk_stk_rpt`) are temporary tables of the connection that
// fills them: two workstations run the same statement for different days
// at once, each reading its own rows, and neither waits for the other.
#pragma once

#include "stock_plans.h"

#include "core/shared_state.h"

#include <QDate>

namespace tarvo::stock_reports {

// `amount_too_large`: a figure did not fit its column (no network trouble).
enum class FillResult { filled, drop_failed, fill_failed, amount_too_large };

// One row per stock-in row dated on or before `as_on` (every `op`, saved
// or not, accounted or not) with the units the batch held at the end of
// that day: its units now plus the units of the bill lines on the batch
// dated after it. Made and filled in one transaction by one statement; a
// failure leaves no half-filled table behind.
FillResult fill_stock_as_on(Db& db, const QDate& as_on);
// The same stock rows and units, at the landed cost without tax raised by
// `percent` per cent (two decimals).
FillResult fill_bank_statement(Db& db, const QDate& as_on, double percent);

// The connection's own view `test`: every pair of a stock-in row and a bill
// line of the same product dated on or after `since`. The day is the
// session's setting `tarvo.not_sold_since`, so that it reaches the view as
// a bound value; another workstation's view is its own.
FillResult make_not_sold_view(Db& db, const QDate& since);

// SHOW: the refusal told, else the work table filled (its failure told and
// nothing printed), the preview flags set and the report run; the refresh
// button set on after a report that says so.
ReportResult show_stock_report(SharedState& state, const StockPlan& plan);

}  // namespace tarvo::stock_reports
