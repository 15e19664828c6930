/*
 * Ties two menu commands to their screens, creating each on first choice and showing the same one
 * again while it exists. The handlers keep references to the desk and state, so both must outlive
 * them.
 */
#include "returns_menus.h"

#include "cr_note.h"
#include "opening.h"
#include "screen_kit/desk.h"

#include <QPointer>

namespace tarvo::returns {

namespace {

template <class Form>
void open_once(Desk& window, QPointer<Form>& open, SharedState& state)
{
    // QPointer turns null when its form is destroyed, so the next choice builds a new one.
    if (!open)
        open = new Form(state, [&window](const QString& menu) { return window.has_right(menu); });
    window.show_child(open);
}

}  // namespace

void register_returns_menus(Desk& window, SharedState& state)
{
    // Shared ownership keeps the pointer alive after this function returns, and common to all
    // copies of the handler.
    auto credit_note = std::make_shared<QPointer<cr_note>>();
    auto opening_stock = std::make_shared<QPointer<opening>>();
    window.set_menu_handler("mcr_note",
                            [&window, &state, credit_note] { open_once(window, *credit_note, state); });
    window.set_menu_handler("mnu_op",
                            [&window, &state, opening_stock] { open_once(window, *opening_stock, state); });
}

}  // namespace tarvo::returns
