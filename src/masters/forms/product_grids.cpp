#include "product_grids.h"

#include "screen_kit/master_form.h"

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

void show_similar_products(Db& db, QTableWidget* grid, const QString& typed)
{
    if (const auto lines = similar_products(db, typed))
        show_product_lines(grid, *lines);
}

void show_group_products(Db& db, QTableWidget* grid, const QComboBox* group)
{
    const auto g = MasterForm::chosen_key(group);
    show_product_lines(grid, g && *g > 0 ? products_in_group(db, *g) : std::vector<ProductLine>{});
}

void remember_product_choices(SharedState& state, const QComboBox* group, const QComboBox* man,
                              const QComboBox* cat, const QComboBox* rack)
{
    const std::pair<long*, const QComboBox*> remembered[] = {{&state.prod_last_group, group},
                                                             {&state.prod_last_man, man},
                                                             {&state.prod_last_cat, cat},
                                                             {&state.prod_last_rack, rack}};
    for (const auto& [code, list] : remembered) {
        if (const auto k = MasterForm::chosen_key(list))
            *code = long(*k);
    }
}

}  // namespace tarvo::masters
