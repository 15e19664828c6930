// Productwise Input Details (`prod_input`): every stock-in row of one
// product (purchases, delivery notes, customer returns, opening stock) as
// its grid lists them. No widgets.
#pragma once

#include "core/master_pattern.h"
#include "core/money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace tarvo {
class Db;
}

namespace tarvo::stock_reports {

// The products not discontinued, by name: "MNAME >> PACKING" in capitals,
// keyed by the product code.
std::vector<masters::ListEntry> input_products(Db& db);

struct InputRow {
    QString supplier;  // blank for opening stock and returns, which have none
    int op = 0;
    int p_sqty = 0, p_fqty = 0;
    QString batch;
    QDate exp_dt;
    int a_sqty = 0;
    QString doc_no;  // the bill, credit-note or delivery-note number by op
    QDate bill_dt, vdate;
    Money p_rate, mrp_in;
    long long code = 0;
};

// The product's stock-in rows with a quantity, saved or still being
// entered, by supplier bill date and supplier name.
std::vector<InputRow> product_inputs(Db& db, long long mcode);

// The 14 cells of the grid's row, as shown ("A F Q" empty).
QStringList input_cells(const InputRow& r);

// "NO INPUT OF THIS PRODUCT FOUND" titled "TARVO : DATA NOT FOUND".
masters::Refusal no_input_notice();

}  // namespace tarvo::stock_reports
