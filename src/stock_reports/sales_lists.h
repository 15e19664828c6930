// The lists of the product-wise sales screen (`prod_sal`): every product,
// the doctors and the regular customers with the names typed on the sale
// bills after them (key 0), each list headed by its "ALL" entry. No widgets.
#pragma once

#include "core/master_pattern.h"

#include <vector>

namespace tarvo {
class Db;
}

namespace tarvo::stock_reports {

struct ProductSalesLists {
    std::vector<masters::ListEntry> products;   // "MNAME >> PACKING", key mcode
    std::vector<masters::ListEntry> doctors;    // " ALL", the doctors, the typed names
    std::vector<masters::ListEntry> customers;  // " ALL", the regular customers, the typed names
};

ProductSalesLists product_sales_lists(Db& db);

}  // namespace tarvo::stock_reports
