/*
 * Binds the ledger menus to their forms for groups, accounts, the account list and opening
 * balances. A command looks through the desk's windows for a form of its name and builds one only
 * when none is found. register_masters3_menus puts the whole table on the main window.
 */
#include "masters3_menus.h"

#include "screen_kit/desk.h"
#include "core/shared_state.h"
#include "led_act.h"
#include "led_act_mod.h"
#include "led_grps_add.h"
#include "led_grps_mod.h"
#include "led_list.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace tarvo::masters {

namespace {

// One form of each name at most: an open one is brought to the front as it is.
template <class Form>
void show_masters3_form(Desk& main, SharedState& state, const QString& name)
{
    for (QMdiSubWindow* w : main.mdi()->subWindowList()) {
        // A window may hold no widget, hence the null test before the name is read.
        if (w->widget() && w->widget()->objectName() == name) {
            main.show_child(w->widget());
            return;
        }
    }
    main.show_child(new Form(state));
}

}  // namespace

std::vector<MasterMenuCommand> masters3_menu_commands(Desk& main, SharedState& state)
{
    Desk* m = &main;
    SharedState* s = &state;
    // The name given as text must be the object name of the form class beside it, or an open form
    // would not be recognised.
    return {
        {"mnu_led_grp_add", [m, s] { show_masters3_form<led_grps_add>(*m, *s, "led_grps_add"); }},
        {"mnu_led_grp_mod", [m, s] { show_masters3_form<led_grps_mod>(*m, *s, "led_grps_mod"); }},
        {"mnu_led_act_add", [m, s] { show_masters3_form<led_act>(*m, *s, "led_act"); }},
        {"mnu_led_act_mod", [m, s] { show_masters3_form<led_act_mod>(*m, *s, "led_act_mod"); }},
        {"mnu_led_act_lst", [m, s] { show_masters3_form<led_list>(*m, *s, "led_list"); }},
        {"mnu_opbal", [m, s] { show_masters3_form<opbal_list>(*m, *s, "opbal_list"); }},
    };
}

void register_masters3_menus(Desk& main, SharedState& state)
{
    for (const MasterMenuCommand& c : masters3_menu_commands(main, state))
        main.set_menu_handler(c.mnu_name, c.run);
}

}  // namespace tarvo::masters
