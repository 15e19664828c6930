/*
 * Both rack forms give rack_master() to a shared base form, which supplies their behaviour.
 */
#include "rak_forms.h"

#include "masters/racks.h"

namespace tarvo::masters {

rak::rak(SharedState& state, QWidget* parent)
    : TextAddForm(state, rack_master(), parent),
      Labhlp(help())
{
}

rak_mod::rak_mod(SharedState& state, QWidget* parent)
    : TextModifyForm(state, rack_master(), parent)
{
}

}  // namespace tarvo::masters
