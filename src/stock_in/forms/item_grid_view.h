// The stock-in entry screen's item grid g1 with its labels: the entry's
// lines as the member's layout shows them, the columns hidden or widened,
// the row that the user moves through. It owns the layout and whether
// moving its row takes a line up; the lines themselves are the entry's
// (stock_in/item_grid.h).
#pragma once

#include "stock_in/item_grid.h"
#include "stock_in/members.h"

#include <QObject>

class QTableWidget;
class QWidget;

namespace tarvo {
class ClickLabel;
}

namespace tarvo::stock_in {

class ItemGridView : public QObject {
    Q_OBJECT
public:
    // Builds the grid and its labels on `screen`, at their design places.
    ItemGridView(const StockInMember& m, QWidget* screen);

    ClickLabel* Label11;  // "HIDE COLUMNS" / "SHOW ALL"
    ClickLabel* Label27;  // "SORT ON PRODUCT"
    ClickLabel* Label30;  // "SORT AS FED"
    QTableWidget* g1;

    // On while moving the grid's row must not take a line up into the
    // fields (the product field has the focus, SAVE walks the rows, the
    // grid is redrawn).
    bool hold_row_fill = false;
    // Every column as wide as its heading and values (a column narrowed by
    // a right click keeps its width).
    void fit();

    void show_lines(const ItemGrid& lines);
    void show_line(const ItemGrid& lines, int r);
    // "HIDE COLUMNS" / "SHOW ALL".
    void toggle_columns();
    // The focus in the grid on its last line, or on its first when the last
    // is scrolled out of sight.
    void go_to_line(int count);

signals:
    // The user moved to another row of a member whose row move takes the line up.
    void row_moved(int row);

protected:
    // A right click on a column heading narrows or widens the column.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const StockInMember& m_;
    GridLayout layout_;
    bool filling_ = false;  // show_lines is filling every row: fitted once, at the end
    bool columns_hidden_ = false;  // "HIDE COLUMNS" was clicked, "SHOW ALL" not since
};

}  // namespace tarvo::stock_in
