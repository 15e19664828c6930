/*
 * Both city screens pass city_master() to their base form, then fetch the "Text3" box from it by
 * name.
 */
#include "city_forms.h"

#include "masters/cities.h"

namespace tarvo::masters {

city_add::city_add(SharedState& state, QWidget* parent)
    : TextAddForm(state, city_master(), parent),
      Text3(field_box("Text3")),
      Labhlp(help())
{
}

city_mod::city_mod(SharedState& state, QWidget* parent)
    : TextModifyForm(state, city_master(), parent),
      Text3(field_box("Text3"))
{
}

}  // namespace tarvo::masters
