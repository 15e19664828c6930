// The service window's checks and repairs of the stock rows, the products'
// stock, the customer returns' amounts and the purchase vouchers. Each runs
// set-based in one transaction (run_tool), and a repair returns what it
// changed; a failure throws DbError and changes nothing.
#pragma once

#include "kept_figures.h"
#include "service_tools.h"

namespace tarvo {

// "max code from inventory": the highest stock-row code (0 without rows).
long long highest_stock_code(Db& db);

// "Check supcode from inventory": the suppliers named by stock rows that
// have no account, in code order (0 names no supplier).
QList<long long> suppliers_without_account(Db& db);

// "Check Cur Stk Trigger": the products whose `cur_stk` is not the units
// their batches hold (a product without its `medicines` row counts).
int count_stock_disagreements(Db& db);
// Its second question: the batches whose units in stock are not what they
// took in less what the bill lines took from them.
int count_batches_off_bills(Db& db);

// "Check Cur Stk Trigger" goes on to the summaries the triggers keep
// (core/kept_summaries.h): the rows that differ from what the rows they sum
// give, and each written anew through its refill, in one transaction.
int count_kept_summary_drifts(Db& db);
Changes mend_kept_summaries(Db& db);

// "Set op=3 Where Qty=0": the reference stock rows (negative codes) become
// purchases, their units left where they are.
Changes set_reference_rows_purchases(Db& db);

// "Set Inventory Packing": every stock row takes its product's packing; the
// units on the shelf stay, the landed costs follow the new packing, on the
// bill lines too.
Changes set_inventory_packing(Db& db);

// "remove duplicate in inventory": of the stock rows sharing a code the
// first keeps it, the others get M + 1 … M + k after the highest code M,
// and `sequences.inv_code` becomes M + k + 2.
StockRenumbered renumber_duplicate_stock_codes(Db& db);

// "Fill Row Total in Cr Note": each customer-return row's amounts by its VAT
// class (low 4 or 5 %, high 12.5, 13.5 or 14 %, exempt 0 %) at its own
// rate, its row total and its accounts; rows of other rates are left.
struct ReturnTotals {
    int rows = 0;  // return rows of the three classes
    Changes changes;
};
ReturnTotals fill_return_row_totals(Db& db);

// "Transfer Credit bills once": the credit bills without a sales voucher
// ("SR" rows of their voucher number) get the one the credit bill's SAVE
// posts, through `post` (the credit bill's own posting step, given the
// bill's voucher number); a bill that has its voucher is passed over, so a
// second run adds nothing. One transaction for every bill.
using CreditBillPosting = std::function<void(Db& db, long long vno)>;
struct CreditBillsPosted {
    int bills = 0;
    Changes changes;
};
CreditBillsPosted post_unposted_credit_bills(Db& db, const CreditBillPosting& post);

// The correction of purchase vouchers: of two or more lines of a "PR"
// voucher on one of the accounts 16 to 23 on one side, the lowest-coded
// goes; the debit side first, then the credit side.
Changes delete_duplicate_purchase_lines(Db& db);

}  // namespace tarvo
