// The two display grids of the product forms: similar names and the
// products of the chosen group, each "Product", "Packing", "Mfg".
#pragma once

#include "core/hand_over.h"
#include "core/shared_state.h"
#include "masters/products.h"

#include <memory>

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
// The group, manufacturer, category and rack last chosen on a product form,
// which the add form takes when it is next activated (its lists filled
// anew meanwhile). The product forms of one desk share one.
struct ProductChoices {
    HandOver<long> group, man, cat, rack;
};
// Keeps what is chosen in each list (a list without a choice keeps the
// earlier one).
void remember_product_choices(ProductChoices& choices, const QComboBox* group, const QComboBox* man,
                              const QComboBox* cat, const QComboBox* rack);
// Chooses in each list what was kept for it; nothing stays kept.
void take_product_choices(ProductChoices& choices, QComboBox* group, QComboBox* man, QComboBox* cat,
                          QComboBox* rack);

}  // namespace tarvo::masters
