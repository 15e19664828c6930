// The main window as the program opens it after a log-on: every subsystem's
// menus, and the backup form on "Back Up" and when the window closes.
#pragma once

namespace tarvo {

class MDIForm1;
struct SharedState;

void register_main_window_menus(MDIForm1& w, SharedState& state);

}  // namespace tarvo
