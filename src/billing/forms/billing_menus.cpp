/*
 * Ties menus and form names to bill screens. Each registration makes one opener, used both as menu
 * handler and as form opener, which builds the screen when none is alive, connects its hooks to
 * the desk and shows it. Through those hooks a screen can reach another bill form by name.
 */
#include "billing_menus.h"

#include "cashbill.h"
#include "counter.h"
#include "screen_kit/desk.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <memory>

namespace tarvo::billing {

namespace {

template <class Form>
void register_bill_menu(Desk& window, SharedState& state, const QString& menu, const QString& form_name)
{
    register_sale_bill_menu(window, state, menu, form_name, [](SharedState& s, SwitchReader rights) {
        return new Form(s, std::move(rights));
    });
}

}  // namespace

void register_sale_bill_menu(Desk& window, SharedState& state, const QString& menu, const QString& form_name,
                             SaleBillMaker make)
{
    // The opener is copied into two places, and the shared pointer lets both copies see the same
    // screen. QPointer turns null when the screen is destroyed, so the next choice builds a new
    // one. The desk and the state are held by reference and must outlive the opener.
    auto open = std::make_shared<QPointer<SaleBillForm>>();
    const auto opener = [&window, &state, open, make] {
        if (!*open) {
            *open = make(state, [&window](const QString& name) { return window.has_right(name); });
            (*open)->show_form = [&window](const QString& name) { window.open_form(name); };
            (*open)->ask_supervisor = [&window] { return window.ask_supervisor(); };
            (*open)->show_labels = [&window](const LabelSource& l) { window.hand_over("bar_code", l); };
            (*open)->show_products = [&window](const ManufacturerProducts& p) {
                window.hand_over("frm_prod", p);
            };
            (*open)->bill_form = [&window](const QString& name) { return open_bill_form(window, name); };
        }
        window.show_child(*open);
    };
    window.set_menu_handler(menu, opener);
    // The bill finder hands a bill to a bill form by its name.
    window.set_form_opener(form_name, opener);
}

void register_billing_menus(Desk& window, SharedState& state)
{
    register_bill_menu<cashbill>(window, state, "mmsal", "cashbill");
    register_bill_menu<counter>(window, state, "count_bill", "counter");
}

SaleBillForm* open_bill_form(Desk& window, const QString& form_name)
{
    window.open_form(form_name);
    if (!window.mdi())
        return nullptr;
    // The opener hands back no form, so it is looked up among the subwindows. This works only when
    // the screen's objectName equals the name it was registered under.
    for (QMdiSubWindow* w : window.mdi()->subWindowList())
        if (auto* f = qobject_cast<SaleBillForm*>(w->widget()); f && f->objectName() == form_name)
            return f;
    return nullptr;
}

}  // namespace tarvo::billing
