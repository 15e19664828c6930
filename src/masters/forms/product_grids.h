// The two display grids of the product forms: similar names and the
// products of the chosen group, each "Product", "Packing", "Mfg".
#pragma once

#include "masters/products.h"

class QTableWidget;

namespace tarvo::masters {

void setup_product_grid(QTableWidget* grid);
void show_product_lines(QTableWidget* grid, const std::vector<ProductLine>& lines);

}  // namespace tarvo::masters
