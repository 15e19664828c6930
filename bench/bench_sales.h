// What the sale-bill benchmarks share: sale lines of one unit from the
// generated year's batches in stock, read once.
#pragma once

#include "billing/line_entry.h"

#include <vector>

namespace tarvo::bench {

const std::vector<billing::SaleEntry>& generated_sale_entries(Db& db);

}  // namespace tarvo::bench
