// The sold item list (`sold_item_list`): the products sold in a period with
// the quantity sold and the stock now, under a stock criterion, grouped by
// manufacturer or by each product's main supplier (the supplier account,
// code above 101, from which most of it came in, free goods included); the
// suppliers of one product; the print through the work table `kalmir`.
// No widgets.
#pragma once

#include "core/master_pattern.h"
#include "core/shared_state.h"
#include "report/report.h"

#include <QDate>
#include <QStringList>
#include <optional>
#include <vector>

namespace tarvo {
class Db;
}

namespace tarvo::stock_reports {

enum class SoldCriterion { all, zero_stock, below_min, below_half_min, below_sold };
enum class SoldGrouping { manufacturer, supplier };

struct SoldItemRow {
    QString heading;  // column 0: a manufacturer heading, or supplier + " Ph." + phone
    QString mname;
    long packing = 0;
    long sold = 0;
    long cur_stk = 0;
    long mcode = 0;  // 0 on a manufacturer's heading row
    long man_code = 0;
    // The main supplier's account, when it has one (the print's sname, ph_no).
    QString supplier, phone;
    bool is_product() const { return mcode > 0; }
    QStringList cells() const;  // the list's nine cells
};

struct SoldItemList {
    std::optional<masters::Refusal> refusal;  // dates, or nothing sold
    std::vector<SoldItemRow> rows;
    int product_count() const;
    QString label3() const { return "No of items : " + QString::number(product_count()); }
};

// SHOW: "To" then "From" must be dates with From not after To; the sale
// saved lines of every bill kind (`op` below 10) from From to the end of To.
SoldItemList list_sold_items(Db& db, const QString& from_text, const QString& to_text, SoldCriterion criterion,
                            SoldGrouping grouping);

// The suppliers of a product, most taken in first: name in capitals, phone.
std::vector<std::pair<QString, QString>> product_suppliers(Db& db, long mcode);

// The print's heading words of a criterion ("Less than Sold Qty" ours).
QString criterion_words(SoldCriterion c);

// PRINT: the rows into the connection's own `kalmir`, then
// `sal_rpts/sold_item` (by manufacturer) or `sold_item1` (by supplier) on
// the 8.5 x 12 in form, previewed at 1024 x 740. A failed fill is told and
// nothing is printed.
ReportResult print_sold_items(SharedState& state, const std::vector<SoldItemRow>& rows, SoldGrouping grouping,
                              SoldCriterion criterion, bool print_sold, bool print_stock, const QString& from_text,
                              const QString& to_text);

}  // namespace tarvo::stock_reports
