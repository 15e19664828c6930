/*
 * Ties three menu names of the main window to three entry screens, each built on first choice and
 * reused while it exists. A choice runs its handler, which passes that menu's own pointer to
 * open_once, and that builds or finds the screen and shows it.
 */
#include "stock_in_menus.h"

#include "conv_pur.h"
#include "screen_kit/desk.h"
#include "delivery.h"
#include "purchase.h"

#include <QPointer>
#include <type_traits>

namespace tarvo::stock_in {

namespace {

template <class Form, class Shown, class... Args>
void open_once(Desk& window, QPointer<Shown>& open, Args&&... args)
{
    // QPointer turns null by itself when its screen is destroyed, so the next choice builds a
    // fresh one instead of touching a dead object.
    if (!open) {
        open = new Form(std::forward<Args>(args)...);
        if constexpr (std::is_base_of_v<StockInEntryForm, Form>)
            open->show_labels = [&window](const LabelSource& l) { window.hand_over("bar_code", l); };
    }
    window.show_child(open);
}

}  // namespace

void register_stock_in_menus(Desk& window, SharedState& state)
{
    // The handlers share ownership of these pointers, which therefore outlive this function;
    // window and state are held by reference and must outlive the handlers.
    auto purchase_form = std::make_shared<QPointer<StockInEntryForm>>();
    auto delivery_form = std::make_shared<QPointer<StockInEntryForm>>();
    auto conversion_form = std::make_shared<QPointer<conv_pur>>();
    auto rights = [&window](const QString& menu) { return window.has_right(menu); };
    window.set_menu_handler("mmpur", [&window, &state, purchase_form, rights] {
        open_once<purchase>(window, *purchase_form, state, rights);
    });
    window.set_menu_handler("mnu_del_note", [&window, &state, delivery_form, rights] {
        open_once<delivery>(window, *delivery_form, state, rights);
    });
    window.set_menu_handler("mnu_con_DC", [&window, &state, conversion_form] {
        open_once<conv_pur>(window, *conversion_form, state);
    });
}

}  // namespace tarvo::stock_in
