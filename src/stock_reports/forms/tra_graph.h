// Transaction Graph: the sales value of each of the last 30 days before
// today, charted and listed with its total. Thin over
// stock_reports/transaction_graph.h.
#pragma once

#include "screen_kit/master_form.h"
#include "stock_reports/transaction_graph.h"

#include <functional>

class QChart;
class QChartView;
class QPushButton;
class QTableWidget;

namespace tarvo::stock_reports {

class tra_graph : public masters::MasterForm {
    Q_OBJECT
public:
    explicit tra_graph(SharedState& state, QWidget* parent = nullptr);

    QPushButton* Command1;
    QChartView* msc1;
    QTableWidget* g6;

    // Today as the screen reads it (tests give their own).
    std::function<QDate()> today = [] { return QDate::currentDate(); };

public slots:
    void Command1_Click();
};

}  // namespace tarvo::stock_reports
