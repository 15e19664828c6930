// The main window's commands of the users, permissions and settings screens,
// and the supervisor password form the window opens for "Lock" and the
// screens ask through (`Desk::ask_supervisor`).
#pragma once

namespace tarvo {

class Desk;
struct SharedState;

// Binds "Add New", "Modify" and "Permissions" under System > User,
// "Printers" and "Auto Backup" under System > Settings, and registers the
// "frmLogin1" opener and the desk's supervisor prompt.
void register_user_menus(Desk& main, SharedState& state);

}  // namespace tarvo
