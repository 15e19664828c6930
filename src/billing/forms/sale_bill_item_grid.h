// The sale-bill screen's item grid g1: the lines of every slot at once, in
// the order they were added, those of the slot shown visible. The lines
// are the bill slots'; the grid shows them.
#pragma once

#include "billing/bill_slots.h"

#include <vector>

class QTableWidget;
class QWidget;

namespace tarvo::billing {

class ItemGrid {
public:
    explicit ItemGrid(QWidget* screen);

    QTableWidget* g1;

    // Every line anew, those of `slot` shown.
    void show_lines(const std::vector<BillLine>& lines, int slot);
    void append(const BillLine& line);
    void show_line(int row, const BillLine& line);
    // The columns as wide as their headings and values (after the grid's
    // width changed).
    void fit();
    // The lines of `slot` shown, the others hidden.
    void show_slot(const std::vector<BillLine>& lines, int slot);
    int shown_count() const;
    // The first line shown made current, if any.
    void go_to_first_shown();
    // Up or Down on a hidden row: the next shown row the key points at.
    // False where the grid's own move does it (a shown row, or none).
    bool step_over_hidden(int key);
};

}  // namespace tarvo::billing
