// A report whose work table could not be filled tells why and prints
// nothing: rows or labels never go missing unseen.
#pragma once

#include "core/db.h"
#include "core/shared_state.h"
#include "report/report.h"

namespace tarvo::stock_reports {

// `what` names the print ("THE REPORT", "THE LABELS").
ReportResult told_fill_failure(SharedState& state, const TxOutcome& tx, const QString& what);

}  // namespace tarvo::stock_reports
