// PRINT of a saved stock-in entry: its lines selected by voucher number,
// and for a purchase the figures of its voucher and of the returns kept
// with it, read from the day book and handed to the template as formulas.
#pragma once

#include "report/report.h"
#include "stock_in/members.h"

#include <QString>
#include <utility>
#include <vector>

namespace tarvo {
class Db;
}

namespace tarvo::stock_in {

using Formulas = std::vector<std::pair<QString, QString>>;

// The formulas of the purchase template for voucher `vno` of `supplier`:
// the purchase voucher's rows ("PR"), then the returns ("DN"). A formula
// whose row is missing is left out (the template keeps its own text),
// except the four additions and deductions, which then read 0.
// The printed entry's lines into the work table `pur_prt` (a transaction of
// its own): each line's value as the entry screen totals it, so that the
// printed values add up to what its class rows post, and the M.R.P. of the
// packs it brings in by its VAT class. Throws DbError when it cannot.
void fill_purchase_lines(Db& db, long vno, int op, int vat_scheme, bool four_is_low);

Formulas purchase_print_formulas(Db& db, long vno, long supplier);

// The run PRINT makes for an entry: the member's template, the entry's
// lines by voucher number, the 10 x 12 in paper, a preview at 0, 0 of
// 1024 x 740 zoomed to 114 %.
ReportRun stock_entry_print_run(const StockInMember& m, long vno, Formulas formulas);

// PRINT: nothing happens before an entry was saved (`vno` 0), so that no
// one's unsaved lines are printed. A credit note is printed by its number
// (passed as `vno`) through the credit-note printer.
ReportResult print_stock_entry(SharedState& state, const StockInMember& m, long vno, long supplier);

}  // namespace tarvo::stock_in
