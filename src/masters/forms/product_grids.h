// The two display grids of the product forms: similar names and the
// products of the chosen group, each "Product", "Packing", "Mfg".
#pragma once

#include "core/shared_state.h"
#include "masters/products.h"

class QComboBox;
class QTableWidget;

namespace tarvo::masters {

void setup_product_grid(QTableWidget* grid);
void show_product_lines(QTableWidget* grid, const std::vector<ProductLine>& lines);
// The similar-names grid after a change of the name box; left as it was
// when the lookup gives nothing to show.
void show_similar_products(Db& db, QTableWidget* grid, const QString& typed);
// The grid of the products of the group chosen in `group`; empty without one.
void show_group_products(Db& db, QTableWidget* grid, const QComboBox* group);
// Keeps the group, manufacturer, category and rack chosen on a product form
// for the add form to take when it is next activated.
void remember_product_choices(SharedState& state, const QComboBox* group, const QComboBox* man,
                              const QComboBox* cat, const QComboBox* rack);

}  // namespace tarvo::masters
