// Bill printers: each prints one saved sale document through the report
// sequence, on the paper chosen by the printing option `cash_paper` and,
// for the three bills, with the layout chosen by `bill_format` (1 "Format 1",
// 2 "Format 2", 3 "Format 3", 4 "Pre Printed"). While the main window's
// "Preview Mode" is checked they open a preview (the credit bill always
// prints). They set no formulas and do not zoom.
#pragma once

#include "report/report.h"

namespace tarvo {

ReportResult print_cash_bill(SharedState& state, long cash_no);
ReportResult print_counter_bill(SharedState& state, long counter_no);
ReportResult print_credit_bill(SharedState& state, long credit_no);
ReportResult print_debit_note(SharedState& state, long debit_no);
ReportResult print_cr_note(SharedState& state, long cr_note_no);
// The cash bills numbered `from` to `to`, always in a preview (1024 x 740,
// zoom 114) whatever "Preview Mode" says.
ReportResult print_cash_bill_range(SharedState& state, long from, long to);

// The message shown when `bill_format` names no layout.
inline const char* const bill_format_missing_text =
    "BILL FORMAT NOT SET. CHOOSE A FORMAT IN PRINTING OPTIONS.";

}  // namespace tarvo
