#include "generic_forms.h"

#include "masters/product_groups.h"

namespace tarvo::masters {

generic_add::generic_add(SharedState& state, QWidget* parent)
    : SimpleAddForm(state, product_group_master(), parent),
      Text1(field_box("Text1")),
      Text3(field_box("Text3")),
      Text2(field_box("Text2")),
      Command1(save_button()),
      g1(similar_grid()),
      Labhlp(help())
{
}

generic_mod::generic_mod(SharedState& state, QWidget* parent)
    : SimpleModifyForm(state, product_group_master(), parent),
      Combo1(selection()),
      Text1(field_box("Text1")),
      Text3(field_box("Text3")),
      Text2(field_box("Text2")),
      Command1(save_button()),
      Command2(delete_button()),
      Labhlp(help())
{
}

}  // namespace tarvo::masters
