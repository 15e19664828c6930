// What a saved credit bill posts to the day book: the one rule, which the
// bill's SAVE (and every re-posting, billing/credit_posting.h), the
// generator and the checker of a data file all read.
//
// A saved credit bill is the lines of `op` 3 with a bill number under one
// voucher number. Per VAT class of the lines (vat_classes.h) their stored
// line amounts (`row_amt`, two places) and VAT (`vat4_amt` or `vat12_amt`,
// four places) are summed and each sum rounded to two places, halves away
// from zero; the class's sales account is credited with the gross less the
// VAT, its output-VAT account with the VAT, each row only above 0, and the
// customer (`cuscode` of the bill's first line, 0 if it names none) debited.
// A line at a rate of no class posts nothing. The stored amounts are what
// the line's arithmetic wrote when it was priced, so a line brought in from
// an older file posts what that file's transfer priced it at.
#pragma once

#include <QString>

namespace tarvo {

// The opening of a statement ("with … ") whose `credit_postings` holds,
// for each saved credit bill with a line meeting `lines` (a condition on
// `bills` as `b`: "b.vno = ?", "true"), one row per day-book row due:
// vno, vdate, customer, bill_no, c (the class's number), n (1 the sales
// row, 2 the VAT row), payact, amount; a bill that posts nothing has one
// row with payact and amount null. The statement goes on with its own
// select (or more of its own `with` clauses after a comma).
QString credit_postings_with(const QString& lines);

}  // namespace tarvo
