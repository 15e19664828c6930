/*
 * Both product group screens pass product_group_master() to their base form and fetch its "Text3"
 * box by name once it is built.
 */
#include "generic_forms.h"

#include "masters/product_groups.h"

namespace tarvo::masters {

generic_add::generic_add(SharedState& state, QWidget* parent)
    : TextAddForm(state, product_group_master(), parent),
      Text3(field_box("Text3")),
      Labhlp(help())
{
}

generic_mod::generic_mod(SharedState& state, QWidget* parent)
    : TextModifyForm(state, product_group_master(), parent),
      Text3(field_box("Text3"))
{
}

}  // namespace tarvo::masters
