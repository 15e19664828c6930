#include "billing_menus.h"

#include "cashbill.h"
#include "counter.h"
#include "screen_kit/desk.h"

#include <QPointer>
#include <memory>

namespace tarvo::billing {

namespace {

template <class Form>
void register_bill_menu(Desk& window, SharedState& state, const QString& menu)
{
    register_sale_bill_menu(window, state, menu, [](SharedState& s, SwitchReader rights) {
        return new Form(s, std::move(rights));
    });
}

}  // namespace

void register_sale_bill_menu(Desk& window, SharedState& state, const QString& menu, SaleBillMaker make)
{
    auto open = std::make_shared<QPointer<SaleBillForm>>();
    window.set_menu_handler(menu, [&window, &state, open, make] {
        if (!*open) {
            *open = make(state, [&window](const QString& name) { return window.has_right(name); });
            (*open)->show_form = [&window](const QString& name) { window.open_form(name); };
        }
        window.show_child(*open);
    });
}

void register_billing_menus(Desk& window, SharedState& state)
{
    register_bill_menu<cashbill>(window, state, "mmsal");
    register_bill_menu<counter>(window, state, "count_bill");
}

}  // namespace tarvo::billing
