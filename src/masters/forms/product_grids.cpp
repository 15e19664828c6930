#include "product_grids.h"

#include "master_form.h"

#include <QTableWidget>

namespace tarvo::masters {

void setup_product_grid(QTableWidget* grid)
{
    MasterForm::setup_grid(grid, {"Product", "Packing", "Mfg"}, {3400, 900, 900},
                           {Qt::AlignLeft, Qt::AlignRight, Qt::AlignLeft});
}

void show_product_lines(QTableWidget* grid, const std::vector<ProductLine>& lines)
{
    grid->setUpdatesEnabled(false);
    MasterForm::grid_clear(grid);
    for (const ProductLine& l : lines) MasterForm::grid_add(grid, {l.name, l.packing, l.shortname});
    grid->setUpdatesEnabled(true);
}

}  // namespace tarvo::masters
