// The main window's commands of the ledger groups and accounts.
#pragma once

#include "master_menus.h"

namespace tarvo::masters {

// The commands by the menus' names (`mnu_led_grp_add` …, `mnu_opbal`): each
// shows its form in the main window, or brings the open one to the front.
std::vector<MasterMenuCommand> masters3_menu_commands(Desk& main, SharedState& state);

// Binds those commands to the main window's menus of the same names.
void register_masters3_menus(Desk& main, SharedState& state);

}  // namespace tarvo::masters
