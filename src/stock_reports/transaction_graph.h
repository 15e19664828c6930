// The transaction graph (`tra_graph`): the sales value of each of the 30
// days before today (today left out), of the saved sale lines alone (a
// draft is no sale), and their running total. No widgets.
#pragma once

#include "core/money.h"

#include <QDate>
#include <QString>
#include <vector>

namespace tarvo {
class Db;
}

namespace tarvo::stock_reports {

struct GraphDay {
    QDate day;
    Money value;    // sum of sqty x rate of the day's sale lines
    QString shown;  // the value with two decimals, so that thirty days fit side by side
};

struct TransactionGraph {
    std::vector<GraphDay> days;  // 30, oldest first
    long long total = 0;         // a whole number, rounded half to even after each addition
    QString total_text() const { return " " + QString::number(total); }
};

// One statement for the 30 days before `today`.
TransactionGraph transaction_graph(Db& db, const QDate& today);

// The running total's step: `total` + `value` to the nearest whole number,
// a half to the even one.
long long add_rounded_even(long long total, Money value);

}  // namespace tarvo::stock_reports
