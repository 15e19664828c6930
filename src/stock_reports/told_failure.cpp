/*
 * Shows a transaction's error message in a critical box and returns it in an otherwise default
 * report result.
 */
#include "told_failure.h"

#include "core/msgbox.h"

namespace tarvo::stock_reports {

ReportResult told_fill_failure(SharedState& state, const TxOutcome& tx, const QString& what)
{
    ReportResult none;
    none.error = tx.message;
    state.ask(what + " COULD NOT BE MADE: " + tx.message, mb_critical, "TARVO");
    return none;
}

}  // namespace tarvo::stock_reports
