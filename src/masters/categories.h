// Product categories (`prod_cat`): the name under which products are
// grouped (`medicines.category`).
#pragma once

#include "simple_masters.h"

namespace tarvo::masters {

const SimpleMaster& category_master();

}  // namespace tarvo::masters
