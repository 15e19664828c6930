#include "rak_forms.h"

#include "masters/racks.h"

namespace tarvo::masters {

rak::rak(SharedState& state, QWidget* parent)
    : SimpleAddForm(state, rack_master(), parent),
      Text1(field_box("Text1")),
      Text2(field_box("Text2")),
      Command1(save_button()),
      g1(similar_grid()),
      Labhlp(help())
{
}

rak_mod::rak_mod(SharedState& state, QWidget* parent)
    : SimpleModifyForm(state, rack_master(), parent),
      Combo1(selection()),
      Text1(field_box("Text1")),
      Text2(field_box("Text2")),
      Command1(save_button()),
      Command2(delete_button()),
      Labhlp(help())
{
}

}  // namespace tarvo::masters
