// The one checker of a data file: what every save of the program promises
// about the numbers, the stock, the books, the outstandings and the holds,
// read back from the tables. The tests and `tarvo-gen --check` ask it, so
// that each promise is written down once. It lists every problem found,
// not the first.
#pragma once

#include "core/db.h"
#include "core/kept_summaries.h"

#include <QString>
#include <vector>

namespace tarvo::check {

struct Problem {
    QString kind;    // one of the kinds below
    QString detail;  // which row or number, as a reader finds it again
};

// The kinds, in the order they are checked.
namespace kind {
// Numbers.
inline const QString number_on_two_documents = "number on more than one document";
inline const QString number_gap = "number missing below its counter";
inline const QString number_past_counter = "number at or past its counter";
inline const QString vno_on_two_documents = "voucher number on more than one document";
inline const QString vno_past_counter = "voucher number at or past its counter";
// Stock.
inline const QString stock_below_zero = "batch stock below zero";
inline const QString batch_stock = "batch stock is not its units less the lines sold from it";
inline const QString product_stock = "product stock is not the sum of its batches";
inline const QString monthly_sales = "monthly sales are not the sum of the month's sale lines";
inline const QString landed_cost = "batch's landed cost is not what its prices give";
// The kept summaries' own (core/kept_summaries.h), those of the sale
// lines here, the others with the books.
inline const QString bill_sums = bill_sums_summary.fault;
inline const QString product_month_sums = product_month_sums_summary.fault;
inline const QString bill_patients = bill_patients_summary.fault;
// Books.
inline const QString daybook_row = "day-book row without two accounts or an amount";
inline const QString voucher_effects = voucher_effects_summary.fault;
inline const QString voucher_unbalanced = "voucher whose debits and credits differ";
inline const QString credit_bill_posting = "credit bill's day-book rows are not its class amounts";
inline const QString day_sales_voucher = "day's cash-sales voucher is not the class amounts of its cash bills";
inline const QString day_returns_voucher = "day's customer-return voucher is not its returns by VAT rate";
inline const QString purchase_posting = "purchase's day-book rows are not its open row's amount";
inline const QString debit_note_posting = "VAT debit note's day-book rows are not its outstandings row";
// Outstandings.
inline const QString open_row_without_daybook = "open row without day-book rows";
inline const QString open_row_amount = "open amount is not the initial amount less the settlements";
inline const QString receivable = "credit bill's open row is not what its day-book rows debit";
inline const QString receivable_gone = "credit bill without its open row";
inline const QString settlement_without_open_row = "settlement naming no open row";
inline const QString settlement_without_daybook = "settlement whose voucher's day-book row is gone";
inline const QString ledger_not_open_items = "a party's ledger (opening included) differs from his open items";
inline const QString open_amount_out_of_range = "open amount below zero or above its initial amount";
inline const QString returns_not_taken_off = "returns voucher's credit to a customer not taken off his bills";
// Holds.
inline const QString saved_line_held = "saved line still held";
inline const QString number_on_part = "number on part of a document's lines";
// Lines.
inline const QString line_without_batch = "bill line naming a batch that does not exist";
inline const QString line_of_other_product = "bill line whose batch is another product's";
// Keys (core/key_sequences.h), where the role may read the sequences.
inline const QString key_sequence = "key sequence at or below its table's largest key, or at its maximum";
inline const QString line_vat_share = "saved bill line whose VAT share is not its share of its bill's VAT";
}  // namespace kind

// Every problem of the data file `db` is connected to; nothing written.
std::vector<Problem> check_data_file(Db& db);

// One line a problem, "kind: detail", for a test's message or the console.
QString describe(const std::vector<Problem>& problems);

}  // namespace tarvo::check
