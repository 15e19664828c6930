// The debit-note finder's look-ups: a supplier's saved debit notes, newest
// first, each with its date, value and the user who added it, optionally
// narrowed to one product's share; and the lines of one note. Reads only.
#pragma once

#include "billing/sale_bill_data.h"
#include "core/db.h"
#include "core/money.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace tarvo::credit_sales {

// The suppliers the finder offers: the debit note's own list (every account
// of a group under group 23), so that a supplier of a subgroup finds his notes.
std::vector<billing::ListEntry> finder_suppliers(Db& db);
// Products not discontinued, "NAME>>PACKING" in capitals, by name.
std::vector<billing::ListEntry> finder_products(Db& db);

struct FoundDebitNote {
    long debit_no = 0;
    QDate date;    // the latest line date
    Money amount;  // sale amounts and VAT less the discounts of its lines
    QString user;  // users.user1 of the greatest user id on its lines
    QString supplier;
};
// With `mcode` only that product's lines enter the value and the date.
std::vector<FoundDebitNote> find_debit_notes(Db& db, long supplier, std::optional<long> mcode);

struct DebitNoteLine {
    QString product;  // "NAME >> PACKING"
    QString batch;
    long qty = 0;
    Money disc, rate, mrp_in;
    QDate exp_dt;
};
// Every line of the note, in the order they were written.
std::vector<DebitNoteLine> debit_note_lines(Db& db, long debit_no);

}  // namespace tarvo::credit_sales
