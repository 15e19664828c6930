// The main window's commands that open this subsystem's screens: "Move To
// Next Financial Year" (`fin_year`), and the form "rate_change", which no
// menu shows: the service tools open it by name, for the super user only.
#pragma once

namespace tarvo {

class Desk;
struct SharedState;

void register_maintenance_menus(Desk& window, SharedState& state);

}  // namespace tarvo
