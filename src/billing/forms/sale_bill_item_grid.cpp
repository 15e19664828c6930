/*
 * Shows the bill's lines in one table where row r stands for lines[r]. Lines of other slots are
 * hidden, not left out, so a row number stays usable as an index into the list. Rebuilding, adding
 * or rewriting rows ends by fitting the columns again, while a change of slot only switches which
 * rows are hidden. Counting and cursor moves go by the hidden flag alone.
 */
#include "sale_bill_item_grid.h"

#include "sale_bill_widgets.h"
#include "screen_kit/grid_fit.h"

#include <QTableWidget>

namespace tarvo::billing {

using namespace sale_widgets;

ItemGrid::ItemGrid(QWidget* screen)
{
    g1 = grid(screen, "g1", g1_headings(), QRect(4, 404, 1016, 196));
    set_widths(g1, {2500, 1200, 1100, 1000, 1000, 1000, 1000, 800,  800,  1200,
                    1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 600});
}

void ItemGrid::show_lines(const std::vector<BillLine>& lines, int slot)
{
    g1->setRowCount(0);
    for (const BillLine& l : lines) append_row(g1, g1_cells(l));
    g1->setColumnHidden(0, false);
    for (int r = 0; r < g1->rowCount(); ++r) {
        auto* it = g1->item(r, 0);
        it->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Slot 0 hides every row.
        g1->setRowHidden(r, lines[size_t(r)].slot != slot || slot == 0);
    }
    fit_columns_to_cells(g1);
}

void ItemGrid::fit()
{
    fit_columns_to_cells(g1);
}

// The new row is left visible whatever its slot, so the line should belong to the slot shown.
void ItemGrid::append(const BillLine& line)
{
    append_row(g1, g1_cells(line));
    g1->item(g1->rowCount() - 1, 0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fit_columns_to_cells(g1);
}

void ItemGrid::show_line(int row, const BillLine& line)
{
    set_row(g1, row, g1_cells(line));
    g1->item(row, 0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fit_columns_to_cells(g1);
}

void ItemGrid::show_slot(const std::vector<BillLine>& lines, int slot)
{
    // Stops at the shorter of the two, should grid and list differ in length.
    for (int r = 0; r < g1->rowCount() && size_t(r) < lines.size(); ++r)
        g1->setRowHidden(r, slot == 0 || lines[size_t(r)].slot != slot);
}

int ItemGrid::shown_count() const
{
    int shown = 0;
    for (int r = 0; r < g1->rowCount(); ++r) shown += g1->isRowHidden(r) ? 0 : 1;
    return shown;
}

void ItemGrid::go_to_first_shown()
{
    for (int r = 0; r < g1->rowCount(); ++r) {
        if (g1->isRowHidden(r))
            continue;
        g1->setCurrentCell(r, 0);
        g1->selectRow(r);
        return;
    }
}

bool ItemGrid::step_over_hidden(int key)
{
    // The grid's own move skips hidden rows; from a hidden row, step to
    // the next shown one the key points at.
    const int row = g1->currentRow();
    if (row < 0 || !g1->isRowHidden(row))
        return false;
    const int step = key == Qt::Key_Down ? 1 : -1;
    // With rows 3 and 4 hidden and the cursor on 3, Down goes to 5 and Up to 2. If no shown row
    // lies that way the cursor stays, and the key still counts as handled.
    for (int r = row + step; r >= 0 && r < g1->rowCount(); r += step)
        if (!g1->isRowHidden(r)) {
            g1->setCurrentCell(r, 0);
            g1->selectRow(r);
            break;
        }
    return true;
}

}  // namespace tarvo::billing
