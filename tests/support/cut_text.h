// What a user cannot read whole on a screen: a caption wider than its
// label, button, check box or frame, a grid heading wider than its column,
// a grid cell whose value is wider than its column, a box's text wider than
// the box shows.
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

// What a grid that shows every column at once hides: a horizontal scroll
// bar, and each shown column lying, whole or in part, outside its view.
QStringList columns_out_of_sight(const QTableView* grid);

// Every line box and list box shown on `form` whose text is wider than the
// room the box draws it in: a line box shows the end of such a text ("N
// ACCOUNT"), a list box its start.
QStringList cut_boxes(QWidget* form);

}  // namespace tarvo::test
