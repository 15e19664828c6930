// Grid columns as wide as what they show.
#pragma once

#include <initializer_list>

class QTableView;

namespace tarvo {

// Widens each shown column of a grid (width above 0) to the widest of its
// heading and the cells it holds, in the grid's font, never narrower than
// the width it had when first fitted; then, while the columns leave room in
// the grid's view, they grow together to fill it. Call it after the grid is
// filled and whenever its font or width changes. The `wrapped` columns
// (free text shown over the row's lines) keep their width.
void fit_columns_to_cells(QTableView* grid, std::initializer_list<int> wrapped = {});

// Fits a grid that shows every column whole inside its view, never
// scrolling sideways (a summary beside a panel): the columns fit as above
// where the grid is wide enough for that; else each takes only what its
// heading and cells need, and where even that is too wide, the grid's cells
// and headings take a smaller font (down to 6 points). Each fitting starts
// again from the grid's own fonts.
void fit_columns_within(QTableView* grid);

}  // namespace tarvo
