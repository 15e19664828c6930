/*
 * Fills the two product grids and carries list choices from one product form to another. The show_
 * functions look up lines for a typed name or a chosen group and pass them to
 * show_product_lines(), which replaces the whole content of the grid. The remember and take
 * functions work on one shared ProductChoices.
 */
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
    // Repainting is held back until every row is in, so the grid does not flicker while it is
    // emptied and refilled.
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
    // A key of 0 or below counts as no group, so the grid is emptied without a lookup.
    show_product_lines(grid, g && *g > 0 ? products_in_group(db, *g) : std::vector<ProductLine>{});
}

void remember_product_choices(ProductChoices& choices, const QComboBox* group, const QComboBox* man,
                              const QComboBox* cat, const QComboBox* rack)
{
    const std::pair<HandOver<long>*, const QComboBox*> remembered[] = {
        {&choices.group, group}, {&choices.man, man}, {&choices.cat, cat}, {&choices.rack, rack}};
    for (const auto& [kept, list] : remembered) {
        if (const auto k = MasterForm::chosen_key(list))
            kept->give(long(*k));
    }
}

void take_product_choices(ProductChoices& choices, QComboBox* group, QComboBox* man, QComboBox* cat,
                          QComboBox* rack)
{
    const std::pair<HandOver<long>*, QComboBox*> remembered[] = {
        {&choices.group, group}, {&choices.man, man}, {&choices.cat, cat}, {&choices.rack, rack}};
    for (const auto& [kept, list] : remembered) {
        // A negative code is taken out like the others but chooses nothing.
        if (const std::optional<long> code = kept->take(); code && *code >= 0)
            MasterForm::choose_key(list, *code);
    }
}

}  // namespace tarvo::masters
