/*
 * Builds both category screens by handing category_master() to the shared add and modify forms,
 * which do the work.
 */
#include "cat_forms.h"

#include "masters/categories.h"

namespace tarvo::masters {

cat_add::cat_add(SharedState& state, QWidget* parent)
    : TextAddForm(state, category_master(), parent),
      Label2(help())
{
}

cat_mod::cat_mod(SharedState& state, QWidget* parent)
    : TextModifyForm(state, category_master(), parent)
{
}

}  // namespace tarvo::masters
