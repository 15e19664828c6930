#include "cat_forms.h"

#include "masters/categories.h"

namespace tarvo::masters {

cat_add::cat_add(SharedState& state, QWidget* parent)
    : SimpleAddForm(state, category_master(), parent),
      Text1(field_box("Text1")),
      Text2(field_box("Text2")),
      Command1(save_button()),
      g1(similar_grid()),
      Label2(help())
{
}

cat_mod::cat_mod(SharedState& state, QWidget* parent)
    : SimpleModifyForm(state, category_master(), parent),
      Combo1(selection()),
      Text1(field_box("Text1")),
      Text2(field_box("Text2")),
      Command1(save_button()),
      Command2(delete_button()),
      Labhlp(help())
{
}

}  // namespace tarvo::masters
