// Racks (`rak`): the shelf places that products (`medicines.rack_id`) and
// stock-in batches (`inventory.rak_id`) name. Row 0 "DEFAULT" comes with
// the data file and is treated like any other rack.
#pragma once

#include "simple_masters.h"

namespace tarvo::masters {

const SimpleMaster& rack_master();

}  // namespace tarvo::masters
