#include "stock_in_menus.h"

#include "core/forms/mdiform1.h"
#include "delivery.h"
#include "purchase.h"

#include <QPointer>

namespace tarvo::stock_in {

namespace {

template <class Form>
void open_once(MDIForm1& window, SharedState& state, QPointer<StockInEntryForm>& open)
{
    if (!open)
        open = new Form(state, [&window](const QString& menu) { return window.has_right(menu); });
    window.show_child(open);
}

}  // namespace

void register_stock_in_menus(MDIForm1& window, SharedState& state)
{
    auto purchase_form = std::make_shared<QPointer<StockInEntryForm>>();
    auto delivery_form = std::make_shared<QPointer<StockInEntryForm>>();
    window.set_menu_handler(
        "mmpur", [&window, &state, purchase_form] { open_once<purchase>(window, state, *purchase_form); });
    window.set_menu_handler("mnu_del_note", [&window, &state, delivery_form] {
        open_once<delivery>(window, state, *delivery_form);
    });
}

}  // namespace tarvo::stock_in
