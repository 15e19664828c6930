// The prints of a saved voucher: its day-book rows selected by number and
// handed to the member's template (the voucher, the pay-in slip, or the
// voucher of a ledger row), on the print's paper, to a preview.
#pragma once

#include "members.h"
#include "report/report.h"

namespace tarvo::vouchers {

// The run a print makes for voucher `vno`.
ReportRun voucher_print_run(const PrintChoice& print, long vno);

// Nothing happens for voucher 0 (a new voucher has nothing to print) or a
// member without that print. The preview opens without its group tree.
ReportResult print_voucher(SharedState& state, const PrintChoice& print, long vno);

}  // namespace tarvo::vouchers
