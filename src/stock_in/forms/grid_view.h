// Drawing the stock-in engine's grid models on the screens' tables: sizes
// given in layout units as the layouts keep them (core/layout_units.h), cells made on first use, and the
// item grid's headings, widths, alignment and rows.
#pragma once

#include "core/layout_units.h"
#include "stock_in/item_grid.h"

class QTableWidget;
class QTableWidgetItem;

namespace tarvo::stock_in {

// The cell at (r, c), made when the table has none there yet.
QTableWidgetItem* grid_cell(QTableWidget* t, int r, int c);

// Headings, widths and hidden columns (width 0) of the item grid.
void apply_grid_layout(QTableWidget* t, const GridLayout& layout);

// Row `r` of the table from the model's row, aligned as the layout says;
// a cell whose text is unchanged is left alone.
void show_grid_row(QTableWidget* t, int r, const GridRow& row, const GridLayout& layout);

}  // namespace tarvo::stock_in
