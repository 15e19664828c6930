// What a day's cash bills and customer returns post to the day book: the
// one rule, which "Create Vouchers" (credit_sales/daily_vouchers.h), the
// generator and the checker of a data file all read.
//
// Cash bills and returns post nothing when saved; each day with a saved
// cash bill (`cash_no` above 0, by `inv_date`) has one sales voucher, each
// day with a numbered return (`inventory.cr_note_no` above 0, by `vdate`)
// one returns voucher, whose `bill_no` and `pur_bill_no` are the day's
// lowest and highest document numbers. Per party and VAT class
// (vat_classes.h) the documents' line amounts (`row_amt`) are summed and
// rounded to two places; their VAT (`vat4_amt` or `vat12_amt`) is summed
// document by document in number order, rounded to two places, halves away
// from zero, after each document's addition. The class's sales account
// takes the gross less the VAT and its output-VAT account (where it has
// one) the VAT, both only where that net is above 0 (a VAT row of 0.00
// goes with its net row). The sales debit cash and credit those accounts,
// the returns the reverse. A return taken at a credit bill's SAVE (its
// `bills_code` that bill's voucher number plus one) was paid off that bill:
// it credits the bill's customer (a `cuscode` of digits above 0) instead of
// cash. In the accounted-only view a sales line sold from a batch with
// `un_act` other than 0 counts for nothing but the day's numbers; the
// returns count whole in either view. A line at a rate of no class posts
// nothing.
#pragma once

#include <QString>

namespace tarvo {

// A day's voucher carries this in `p_act` (sales) or `cn_act` (returns):
// the mark of a voucher the day's run wrote, not a user.
constexpr int day_voucher_mark = 99;
// The kinds of a day's voucher.
constexpr int day_sales_kind = 1;    // "SR", `p_act` day_voucher_mark
constexpr int day_returns_kind = 2;  // "CN", `cn_act` day_voucher_mark

// The opening of a statement ("with recursive … ") whose
//  - `day_vouchers` holds, per view (`accounted_only`), day and kind that
//    has a document: accounted_only, day, kind, lo, hi (the lowest and the
//    highest document number);
//  - `day_postings` the same with one row per day-book row due: party
//    (1 cash, else the customer), c (the class's number), n (1 the net
//    row, 2 the VAT row), recact, payact, amount; a voucher that posts
//    nothing has one row with these null. The rows of a voucher go into
//    the day book in the order of party, c, n.
// `which` is a condition on `day`, `kind` and `accounted_only` ("day =
// ?::date and kind = 1 and not accounted_only", "true"); it picks the
// documents read, so that a day's vouchers read only that day's rows. The
// statement goes on with its own select (or more of its own `with`
// clauses after a comma).
QString day_postings_with(const QString& which);

}  // namespace tarvo
