// The look the label list and the age-wise list share: the headings on
// RGB(90, 158, 214), every other row on RGB(239, 243, 255), the grid lines
// in RGB(148, 190, 231), the headings centred.
#pragma once

#include <QColor>
#include <QHeaderView>
#include <QTableWidget>

namespace tarvo::stock_reports {

inline void apply_list_look(QTableWidget* grid)
{
    const QColor header(90, 158, 214), alternate(239, 243, 255), lines(148, 190, 231);
    grid->setAlternatingRowColors(true);
    grid->setStyleSheet(QString("QTableWidget { gridline-color: %1; alternate-background-color: %2; } "
                                "QHeaderView::section { background-color: %3; color: white; }")
                            .arg(lines.name(), alternate.name(), header.name()));
    for (int c = 0; c < grid->columnCount(); ++c)
        if (QTableWidgetItem* h = grid->horizontalHeaderItem(c))
            h->setTextAlignment(Qt::AlignCenter);
}

}  // namespace tarvo::stock_reports
