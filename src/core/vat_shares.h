// Each sale line's share of its document's VAT as the books take it: the
// posting rule rounds a document's VAT of a class once (day_postings.h,
// credit_postings.h) and so does its print, so each line carries in
// `bills.vat_share` its own VAT rounded to the paisa, and one line of each
// class of the document (the one of the most VAT, the last of those) the
// rounding's remainder as well. A line's sale value, its amount less its
// share, then adds up to the bill's, the day's and the period's as booked
// (sql/code/450_bill_sums.sql, `bill_line_sale`). The SAVE of a bill writes
// its lines' shares with its lines; a line not yet saved carries its own
// VAT rounded (the data file's `bills_before`); structure step 12 gave an
// older data file's lines theirs.
#pragma once

#include <QString>

namespace tarvo {

// A select of `code` and `share` for the lines of `public.bills b` that
// `lines` picks (a condition on `b`), each document the lines of one value
// of `document` (an expression on `b`; "0" takes them all as one).
QString line_vat_shares(const QString& lines, const QString& document);

// The same shares of lines given by `lines`, a select of `code`, `doc` (what
// names the line's document), `c` (its VAT class) and `vat` (its VAT, to
// four places): for a writer that has the lines before they are rows.
QString vat_shares_of(const QString& lines);

// What names a saved line's document: its kind and its number.
inline constexpr const char* line_document = "b.op, b.cash_no, b.credit_no, b.counter_no, b.debit_no";

}  // namespace tarvo
