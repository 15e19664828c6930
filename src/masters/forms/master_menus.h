// The main window's commands of the product and manufacturer masters.
#pragma once

#include "screen_kit/hand_overs.h"

#include <QString>
#include <functional>
#include <vector>

namespace tarvo {
class Desk;
struct SharedState;
}  // namespace tarvo

namespace tarvo::masters {

struct MasterMenuCommand {
    QString mnu_name;
    std::function<void()> run;
};

// The commands by the menus' names (`mnu_prod_add` …): each shows its form
// in the main window, or brings it to the front when it is open.
std::vector<MasterMenuCommand> master_menu_commands(Desk& main, SharedState& state);

// Binds those commands to the main window's menus of the same names.
void register_master_menus(Desk& main, SharedState& state);

// The bill screens' manufacturer panel: shows "Product Listing" for the
// manufacturer handed over, or brings the open one to the front unchanged.
void open_frm_prod(Desk& main, SharedState& state, const ManufacturerProducts& handed);

}  // namespace tarvo::masters
