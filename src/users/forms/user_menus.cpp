#include "user_menus.h"

#include "conf.h"
#include "screen_kit/desk.h"
#include "core/shared_state.h"
#include "cust_opt.h"
#include "frmlogin1.h"
#include "permissions.h"
#include "user.h"
#include "usr_mod.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace tarvo {

namespace {

// One screen of each name at most: an open one is brought to the front as it is.
template <class Form>
Form* show_form(Desk& main, SharedState& state, const QString& name)
{
    for (QMdiSubWindow* w : main.mdi()->subWindowList()) {
        if (w->widget() && w->widget()->objectName() == name) {
            main.show_child(w->widget());
            return nullptr;
        }
    }
    auto* f = new Form(state);
    main.show_child(f);
    return f;
}

}  // namespace

void register_user_menus(Desk& main, SharedState& state)
{
    Desk* m = &main;
    SharedState* s = &state;
    main.set_menu_handler("mnu_usr_add", [m, s] { show_form<users::user>(*m, *s, "user"); });
    main.set_menu_handler("mnu_usr_mod", [m, s] { show_form<users::usr_mod>(*m, *s, "usr_mod"); });
    main.set_menu_handler("mnu_usr_per", [m, s] {
        if (auto* f = show_form<users::permissions>(*m, *s, "permissions"))
            Desk::place_child(f, 30, 330);
    });
    main.set_menu_handler("mnu_prt", [m, s] { show_form<users::cust_opt>(*m, *s, "cust_opt"); });
    main.set_menu_handler("mnu_auto_back", [m, s] { show_form<users::conf>(*m, *s, "conf"); });
    // The workstation's lock opens the form by its name; the screens that
    // go beyond a user's rights ask through the desk and take the answer.
    main.set_form_opener("frmLogin1", [m, s] { users::show_frmLogin1(*s, m->desk_widget(), m->locking()); });
    main.set_supervisor_prompt([m, s] { return users::show_frmLogin1(*s, m->desk_widget(), m->locking()); });
}

}  // namespace tarvo
