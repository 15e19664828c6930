// The main window's switch menus as the screens read them when no main
// window answers for them (a screen opened on its own, a test): the check
// mark of a switch is the user's `protect.permit` for that menu.
#pragma once

#include "db.h"

#include <QString>

namespace tarvo {

// A switch of the user ("all_modify_pur", "all_dis_sale", …); the super
// user passes every one.
bool user_switch_on(Db& db, int user_id, const QString& menu_name);

}  // namespace tarvo
