// The main window's switch menus as the screens read them when no main
// window answers for them (a screen opened on its own, a test): the check
// mark of a switch is the user's `protect.permit` for that menu.
#pragma once

#include "db.h"

#include <QString>
#include <functional>

namespace tarvo {

// A switch of the user ("all_modify_pur", "all_dis_sale", …); the super
// user passes every one.
bool user_switch_on(Db& db, int user_id, const QString& menu_name);

struct SharedState;

// A screen's reader of the user's switches.
using RightReader = std::function<bool(const QString& menu_name)>;
// The logged-on user's switches read from the data file, for a screen the
// main window hands no reader of its own.
RightReader data_file_rights(SharedState& state);

}  // namespace tarvo
