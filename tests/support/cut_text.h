// What a user cannot read whole on a screen: a caption wider than its
// label, button, check box or frame, a grid heading wider than its column,
// a grid cell whose value is wider than its column.
#pragma once

#include <QStringList>

class QTableView;
class QWidget;

namespace tarvo::test {

// Every label, button, check box and frame title shown on `form`, and every
// grid shown on it (see cut_cells).
QStringList cut_texts(QWidget* form);

// The grid's shown headings and the shown cells that hold a value; a grid
// that wraps its text may take a cell's value over the row's lines.
QStringList cut_cells(const QTableView* grid);

}  // namespace tarvo::test
