// The main window's commands of the categories, racks, product groups,
// regular customers, ready names, doctors and cities.
#pragma once

#include "master_menus.h"

namespace tarvo::masters {

// The commands by the menus' names (`mnu_cat_add` …): each shows its form
// in the main window, or brings the open one to the front. The city list
// (`mnu_cit_list`) is printed by the main window itself.
std::vector<MasterMenuCommand> masters2_menu_commands(Desk& main, SharedState& state);

// Binds those commands to the main window's menus of the same names.
void register_masters2_menus(Desk& main, SharedState& state);

}  // namespace tarvo::masters
