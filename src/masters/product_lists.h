// Products shown without being changed: one manufacturer's products with
// their unexpired batches (the bill screens' look-up window), and the
// arrangements of the printed product list.
#pragma once

#include "core/master_pattern.h"

namespace tarvo::masters {

// A product row of the look-up grid.
struct ManufacturerProduct {
    long long mcode = 0;
    QString name;  // in capitals
    QString packing;
    long long cur_stk = 0;
};

// A batch row below its product.
struct ProductBatch {
    long long code = 0;
    QDate pur_bill_dt;  // invalid for rows without a purchase bill (opening stock, returns)
    QString batch;
    long long a_sqty = 0;
    QDate exp_dt;
};

// Every product of the manufacturer, discontinued or not, by name.
std::vector<ManufacturerProduct> products_of_manufacturer(Db& db, long long man_code);
// Every stock-in row of the product that expires in the month of `today`
// or later, whatever its stock, earliest expiry first, then by row code.
std::vector<ProductBatch> unexpired_batches(Db& db, long long mcode, const QDate& today);
// Column 0 of a batch row.
QString batch_row_caption(const ProductBatch& b);

// ---- The printed product list ----

enum class ProductListArrangement {
    alphabetical,
    by_manufacturer,
    by_category,
    discontinued,
    by_creation_date
};

enum class PaperSize { ten_by_twelve, six_by_twelve };

struct ProductListReport {
    QString base_name;  // template of the folder mas_rpts, without layout suffix
    QString selection;  // the report's record selection
    QString heading;    // formula hd1, in single quotes
    bool group_tree = false;
};

// The template, selection, heading and group tree of an arrangement; for
// the creation-date list `date` is the first date and `date_typed` the date
// as the user typed it (shown in the heading).
ProductListReport product_list_report(ProductListArrangement a, const QDate& date = {},
                                      const QString& date_typed = {});

}  // namespace tarvo::masters
