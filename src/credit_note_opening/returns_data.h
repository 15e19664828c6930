// What the customer credit note and the opening stock read beyond the
// stock-in engine: the lines of a saved sale bill that goods come back
// from, the customers of earlier returns, and a product's opening stock.
#pragma once

#include "core/db.h"
#include "core/money.h"
#include "stock_in/item_grid.h"
#include "stock_in/line_fields.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace tarvo::credit_note_opening {

// The bill the returned goods were sold on: a cash bill ("Ref Ca Bill No")
// or a credit bill ("Cr").
enum class BillKind { cash, credit };

// The number typed into the input box: a whole number of 1 or more, or
// nothing (a word, 0, an empty answer, Cancel).
std::optional<long> bill_number_answer(const QString& typed, bool ok);

// One line of the bill as the picker fg1 shows it: the texts of its ten
// columns (0, 7 hidden and empty; 8 hidden, the product code).
using PickerRow = std::array<QString, 10>;
const QStringList& picker_headings();

struct SoldBill {
    QString cust_name;  // in capitals
    QString reference;  // "Cash Bill no: 12-05/03/25"
    std::vector<PickerRow> rows;
    bool product_missing = false;  // a line's product is gone: rows holds the lines before it
};
// Every bills row with that number, in the order the data file gives them,
// whatever its op, user or marks; nothing when there is no such row.
std::optional<SoldBill> read_sold_bill(Db& db, BillKind kind, long number);

// Picking a line of the bill: the product, its pack and rack, the batch,
// expiry and quantity sold, the VAT and the rate, and last the MRP, whose
// rules then give the MRP for tax, the unit sale rate and the rate.
stock_in::FieldUpdates picked_line(Db& db, const PickerRow& row);

// The customers of every customer return, in capitals, as the data file gives them.
QStringList return_customers(Db& db);

// The product's opening-stock rows in the order they were added, read as
// they stand: nobody's marks are touched, the lines being final.
std::vector<stock_in::StoredLine> opening_batches(Db& db, long mcode);

}  // namespace tarvo::credit_note_opening
