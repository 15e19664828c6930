/*
 * Opens the product and manufacturer forms from the main window's menus, one open form per name. A
 * registry object attached to the desk widget maps each form name to a guarded pointer, and
 * show_master_form either shows the form found there or builds a new one. register_master_menus
 * binds these commands and then those of the other three menu groups.
 */
#include "master_menus.h"

#include "screen_kit/desk.h"
#include "core/shared_state.h"
#include "frm_prod.h"
#include "manf_add.h"
#include "manf_mod.h"
#include "product_form.h"
#include "prod_list.h"
#include "product_grids.h"

#include <QPointer>

namespace tarvo::masters {

namespace {

// The open master forms of one main window, one of each at most; it lives
// as long as the window.
class OpenMasterForms : public QObject {
public:
    // The class has no Q_OBJECT, so findChild cannot tell its type from a plain QObject and finds
    // it by this name; no other direct child of the desk widget may bear it.
    explicit OpenMasterForms(QObject* parent) : QObject(parent) { setObjectName("tarvo_open_master_forms"); }
    QPointer<QWidget>& slot(const QString& name) { return forms_[name]; }

private:
    std::map<QString, QPointer<QWidget>> forms_;
};

OpenMasterForms& open_forms(Desk& main)
{
    auto* f = main.desk_widget()->findChild<OpenMasterForms*>("tarvo_open_master_forms", Qt::FindDirectChildrenOnly);
    return f ? *f : *new OpenMasterForms(main.desk_widget());
}

template <class Form, class... Args>
void show_master_form(Desk& main, SharedState& state, const QString& name, const Args&... args)
{
    // The QPointer turns null when its form is destroyed, so the next command builds a fresh one.
    // The args count only then; an open form does not receive them.
    QPointer<QWidget>& slot = open_forms(main).slot(name);
    if (!slot)
        slot = new Form(state, args...);
    main.show_child(slot);
}

}  // namespace

std::vector<MasterMenuCommand> master_menu_commands(Desk& main, SharedState& state)
{
    Desk* m = &main;
    SharedState* s = &state;
    // The choices last made on any product form come to the add form.
    auto c = std::make_shared<ProductChoices>();
    // The three product commands hold the same c, which therefore lives as long as any of them; a
    // second call of this function would start a separate set of choices.
    return {
        {"mnu_prod_add", [m, s, c] { show_master_form<medicine>(*m, *s, "medicine", c); }},
        {"mnu_prod_mod", [m, s, c] { show_master_form<medicine_mod>(*m, *s, "medicine_mod", c); }},
        {"mnu_prod_mod1", [m, s, c] { show_master_form<medicine_mod1>(*m, *s, "medicine_mod1", c); }},
        {"mnu_prod_lst", [m, s] { show_master_form<prod_list>(*m, *s, "prod_list"); }},
        {"mnu_man_add", [m, s] { show_master_form<manf_add>(*m, *s, "manf_add"); }},
        {"mnu_man_mod", [m, s] { show_master_form<manf_mod>(*m, *s, "manf_mod"); }},
    };
}

void register_master_menus(Desk& main, SharedState& state)
{
    for (const MasterMenuCommand& c : master_menu_commands(main, state))
        main.set_menu_handler(c.mnu_name, c.run);
    // A function declared inside a body belongs to the enclosing namespace, so these signatures
    // must match the definitions or the program will not link.
    void register_masters3_menus(Desk&, SharedState&); register_masters3_menus(main, state);
    void register_masters2_menus(Desk&, SharedState&); register_masters2_menus(main, state);
    void register_firm_menus(Desk&, SharedState&); register_firm_menus(main, state);
}

void open_frm_prod(Desk& main, SharedState& state, const ManufacturerProducts& handed)
{
    // frm_prod shares the registry with the menu forms, so its name must differ from theirs.
    show_master_form<frm_prod>(main, state, "frm_prod", handed.man_code);
}

}  // namespace tarvo::masters
