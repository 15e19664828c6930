/*
 * Binds the menus of the smaller masters, such as categories, racks, doctors and cities, to their
 * forms. Each table entry joins a menu name, a form class and a form name, and its command
 * searches the desk's open windows for that name before building a form. No list of open forms is
 * kept here: the windows themselves are the record.
 */
#include "masters2_menus.h"

#include "cat_forms.h"
#include "city_forms.h"
#include "screen_kit/desk.h"
#include "core/shared_state.h"
#include "cus_nm.h"
#include "doctor_forms.h"
#include "doctors_list.h"
#include "generic_forms.h"
#include "rak_forms.h"
#include "reg_cust.h"
#include "reg_cust_list.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace tarvo::masters {

namespace {

// One form of each name at most: an open one is brought to the front as it is.
template <class Form>
void show_masters2_form(Desk& main, SharedState& state, const QString& name)
{
    for (QMdiSubWindow* w : main.mdi()->subWindowList()) {
        // The name must equal the object name the form bears once built; if they differed, the
        // search would miss the open form and each command would add another window.
        if (w->widget() && w->widget()->objectName() == name) {
            main.show_child(w->widget());
            return;
        }
    }
    main.show_child(new Form(state));
}

// The lambda keeps the form pointer itself and not the text, so the name must be a string literal
// or live as long as the command.
template <class Form>
MasterMenuCommand command(Desk* m, SharedState* s, const char* menu, const char* form)
{
    return {menu, [m, s, form] { show_masters2_form<Form>(*m, *s, form); }};
}

}  // namespace

std::vector<MasterMenuCommand> masters2_menu_commands(Desk& main, SharedState& state)
{
    // Pointers are captured so that the commands act on the caller's desk and state, which must
    // outlive them.
    Desk* m = &main;
    SharedState* s = &state;
    return {
        command<cat_add>(m, s, "mnu_cat_add", "cat_add"),
        command<cat_mod>(m, s, "mnu_cat_mod", "cat_mod"),
        command<rak>(m, s, "mnu_rak_add", "rak"),
        command<rak_mod>(m, s, "mnu_rak_mod", "rak_mod"),
        command<generic_add>(m, s, "mnu_gen_a", "generic_add"),
        command<generic_mod>(m, s, "mnu_gen_mod", "generic_mod"),
        command<reg_cust>(m, s, "mnu_reg_cust_a", "reg_cust"),
        command<reg_cust_mod>(m, s, "mnu_reg_cust_mod", "reg_cust_mod"),
        command<reg_cust_list>(m, s, "mnu_reg_cust_list", "reg_cust_list"),
        command<cus_nm>(m, s, "mnu_cus_nm", "cus_nm"),
        command<Doctors>(m, s, "mnu_doc_a", "Doctors"),
        command<Doctors_mod>(m, s, "mnu_doc_mod", "Doctors_mod"),
        command<doctors_list>(m, s, "mnu_doc_list", "doctors_list"),
        command<city_add>(m, s, "mnu_city_a", "city_add"),
        command<city_mod>(m, s, "mnu_city_mod", "city_mod"),
    };
}

void register_masters2_menus(Desk& main, SharedState& state)
{
    for (const MasterMenuCommand& c : masters2_menu_commands(main, state))
        main.set_menu_handler(c.mnu_name, c.run);
}

}  // namespace tarvo::masters
