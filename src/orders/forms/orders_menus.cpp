/*
 * Ties menu names to the screens they open: two screens are kept and shown again, the request
 * window is made anew at each choice.
 */
#include "orders_menus.h"

#include "core/user_switches.h"
#include "ord_edit.h"
#include "screen_kit/desk.h"
#include "sup_det.h"
#include "sup_ord.h"

#include <QPointer>
#include <memory>

namespace tarvo::orders {

void register_order_menus(Desk& window, SharedState& state)
{
    // The handler shares ownership of the QPointer, which turns null when the screen is destroyed,
    // so the next choice makes a new one.
    auto links = std::make_shared<QPointer<sup_det>>();
    window.set_menu_handler("mnu_sup_det", [&window, &state, links] {
        if (!*links)
            *links = new sup_det(state);
        window.show_child(*links);
    });
    auto order = std::make_shared<QPointer<sup_ord>>();
    window.set_menu_handler("m_ord_man", [&window, &state, order] {
        if (!*order)
            *order = new sup_ord(state, [&window](const QString& menu) { return window.has_right(menu); });
        window.show_child(*order);
    });
    // The requests' window is modal: the main window waits until it closes.
    window.set_menu_handler("mnu_edit_ord", [&window, &state] {
        auto* form = new ord_edit(state, window.desk_widget());
        form->setWindowFlags(Qt::Window);
        // Nothing here keeps the form's pointer, so closing it must delete it.
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->setWindowModality(Qt::ApplicationModal);
        window.place_on_desk(form);
        form->show();
    });
}

}  // namespace tarvo::orders
