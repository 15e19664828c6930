// The age-wise product details (`prod_age`): the products taken into stock
// on a supplier bill dated more than 30 days ago and not billed for 30 days
// or more, with the days since their last bill in one of three bands, or
// "N.S" when never billed; their stock on request; the export of the list.
// No widgets.
#pragma once

#include <QDate>
#include <QStringList>
#include <vector>

namespace tarvo {
class Db;
}

namespace tarvo::stock_reports {

struct AgeRow {
    long mcode = 0;
    QString mname;
    long packing = 0;
    long man_code = 0;
    QString man_name;
    int days = -1;  // since the last bill line; -1 never billed ("N.S")
    // Column 4 "30 - 59", 5 "60 - 89", 6 "> 90 Days" or 7 "N.S".
    int band_column() const;
    QStringList cells() const;  // the list's eleven cells ("Qty" empty)
};

QStringList agewise_headings();

// One statement: the products with their last bill line of any kind.
std::vector<AgeRow> agewise_list(Db& db, const QDate& today);

// The stock in units of each product (every stock-in row), one statement.
std::vector<std::pair<long, long long>> product_stocks(Db& db, const std::vector<long>& mcodes);

// The list as comma-separated values, headings first; cells holding a
// comma, a quote or a line break are quoted.
QString list_csv(const QStringList& headings, const std::vector<QStringList>& rows);

}  // namespace tarvo::stock_reports
