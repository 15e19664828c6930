// The four lists the main window prints at once from its menus, without a
// screen of their own: each asks one question that chooses between the
// draft template on the printer and the screen template in a preview.
#pragma once

#include "report/report.h"

namespace tarvo {

// "List" under Master Records, City (`mnu_cit_list`).
ReportResult print_city_list(SharedState& state);
// "List" under Master Records, Inventory, Manufacturer (`mnu_man_lst`).
ReportResult print_manufacturer_list(SharedState& state);
// "List" under Master Records, Accounts, Ledger Group (`mnu_led_grp_lst`).
ReportResult print_ledger_group_list(SharedState& state);
// "Current Stock wrt Tax" under Reports, Inventory, Reference Reports (`stk_tax`).
// Cancel on its question prints nothing (the result's error is empty).
ReportResult print_stock_by_tax(SharedState& state);

}  // namespace tarvo
