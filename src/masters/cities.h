// Cities (`city`): the shared list of places that ledger accounts,
// manufacturers and regular customers name by code. Row 0 "-" stands for
// "no city"; the codes come from the server's sequence `city_code_seq`.
#pragma once

#include "simple_masters.h"

namespace tarvo::masters {

const SimpleMaster& city_master();

}  // namespace tarvo::masters
