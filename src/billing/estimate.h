// The estimate form's pricing: products found by the start of their name,
// a product's batches latest expiry first, a batch's prices, and a line's
// amount with VAT. Nothing is written.
#pragma once

#include "core/db.h"
#include "core/money.h"
#include "sale_bill_data.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace tarvo::billing {

// The product list is filled from this many typed characters on.
constexpr int estimate_min_chars = 4;

// Products whose names begin with the typed text (matched literally), by
// name: "NAME > PACKING", item data mcode.
std::vector<ListEntry> estimate_products(Db& db, const QString& typed);
// Every stock row of the product, latest expiry first: the batch, item data inventory.code.
std::vector<ListEntry> estimate_batches(Db& db, long mcode);

struct BatchPrices {
    Money rate, mrp_in, tax_rate;
};
std::optional<BatchPrices> estimate_prices(Db& db, long inv_code);

// quantity × rate × (1 + VAT rate / 100), to four places.
Money estimate_amount(Money qty, Money rate, Money tax_rate);
// The cells of an estimate line: product, batch, expiry (empty), rate,
// quantity, amount, MRP, discount (empty), VAT rate.
QStringList estimate_cells(const QString& product, const QString& batch, Money rate, const QString& qty,
                           Money amount, Money mrp, Money tax_rate);
const QStringList& estimate_headings();

}  // namespace tarvo::billing
