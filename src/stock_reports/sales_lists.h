// The lists of the sales screens: every product, the doctors and the
// regular customers with the names typed on the sale bills after them
// (key 0), the categories, manufacturers, sales boys and users, and the
// live search of products by the beginning of their name. No widgets.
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

// The lists of the sales screen (`sales`). An "All" entry (key -1) heads
// the categories, manufacturers and sales boys, and comes only with rows;
// the doctors and customers typed on the bills follow the masters with key
// 0, in capitals and trimmed; a sales boy's key is his number.
struct SalesLists {
    std::vector<masters::ListEntry> categories, manufacturers, doctors, customers, sales_boys, users;
};
SalesLists sales_lists(Db& db);

// The live search of the product lists: the products whose name begins
// with the typed text (any case; "%" and "_" are letters like any other),
// as "mname > packing", keyed by the product code.
std::vector<masters::ListEntry> products_beginning(Db& db, const QString& typed);

// How many letters start the search: the Product list 4, the Batch list 3.
constexpr int product_search_from = 4;
constexpr int batch_search_from = 3;

}  // namespace tarvo::stock_reports
