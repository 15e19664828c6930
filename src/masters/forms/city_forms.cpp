#include "city_forms.h"

#include "masters/cities.h"

namespace tarvo::masters {

city_add::city_add(SharedState& state, QWidget* parent)
    : SimpleAddForm(state, city_master(), parent),
      Text1(field_box("Text1")),
      Text3(field_box("Text3")),
      Text2(field_box("Text2")),
      Command1(save_button()),
      g1(similar_grid()),
      Labhlp(help())
{
}

city_mod::city_mod(SharedState& state, QWidget* parent)
    : SimpleModifyForm(state, city_master(), parent),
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
