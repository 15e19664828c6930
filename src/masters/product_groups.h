// Product groups (`generic`): products of like composition with their
// dosage, also called the generic name; `medicines.med_group` names one,
// 0 none. The codes are the server's serial.
#pragma once

#include "simple_masters.h"

namespace tarvo::masters {

const SimpleMaster& product_group_master();

}  // namespace tarvo::masters
