// The credit bill's posting to the day book: the customer's account is
// debited with the bill, the sales and output-VAT accounts of each VAT class
// credited, one "SR" row per account under the bill's own voucher number.
// The rows follow from the bill's saved lines alone, so a bill can be posted
// again at any time (the service tools re-post bills); the data file derives
// the bill's open receivable in `outstandings` from these rows.
#pragma once

#include "bill_save.h"
#include "members.h"
#include "core/db.h"
#include "core/money.h"

#include <QDate>
#include <vector>

namespace tarvo::billing {

struct PostingRow {
    int payact = 0;  // the account credited; the customer is debited
    Money amount;
};

struct CreditPosting {
    bool found = false;  // the voucher number holds lines of a credit bill
    long vno = 0;
    long bill_no = 0;
    long customer = 0;  // the customer's ledger account
    QDate vdate;
    // Low class net and VAT, high class net and VAT, exempt gross; a row
    // only when its amount is above 0.
    std::vector<PostingRow> rows;
};

// What the credit bill with voucher number `vno` posts, by the one rule of
// core/credit_postings.h: from its lines' stored amounts, per VAT class.
CreditPosting credit_bill_posting(Db& db, long vno);

// Replaces the "SR" rows of the credit bill `vno` with what its lines post,
// in one statement, inside the caller's transaction (or as a transaction of
// its own). A number that holds no credit-bill line changes nothing.
CreditPosting post_credit_bill(Db& db, long vno);

// The credit member's posting step of SAVE: the bill just stamped.
void post_saved_credit_bill(Db& db, const SaleBillMember& m, const SavedBill& bill);

}  // namespace tarvo::billing
