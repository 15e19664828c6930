/*
 * Puts a GridLayout and the texts of a GridRow onto a QTableWidget. Rows are written through
 * grid_cell, so a new table needs no items beforehand, only its row and column counts.
 */
#include "grid_view.h"

#include <QStringList>
#include <QTableWidget>

namespace tarvo::stock_in {

QTableWidgetItem* grid_cell(QTableWidget* t, int r, int c)
{
    QTableWidgetItem* it = t->item(r, c);
    if (!it) {
        it = new QTableWidgetItem;
        // The table owns the item from here on, and takes it only within its present counts.
        t->setItem(r, c, it);
    }
    return it;
}

void apply_grid_layout(QTableWidget* t, const GridLayout& layout)
{
    QStringList headings;
    for (const QString& h : layout.heading) headings << h;
    t->setHorizontalHeaderLabels(headings);
    // A member's grid may show fewer columns than the model has.
    for (int c = 0; c < item_columns && c < t->columnCount(); ++c) {
        t->setColumnHidden(c, layout.width[c] == 0);
        if (layout.width[c] > 0)
            t->setColumnWidth(c, px(layout.width[c]));
    }
}

void show_grid_row(QTableWidget* t, int r, const GridRow& row, const GridLayout& layout)
{
    for (int c = 0; c < item_columns && c < t->columnCount(); ++c) {
        QTableWidgetItem* it = grid_cell(t, r, c);
        if (it->text() != row[c])
            it->setText(row[c]);
        // Other columns are left alone, so an alignment set earlier stays.
        if (layout.right[c])
            it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

}  // namespace tarvo::stock_in
