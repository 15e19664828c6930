/*
 * Ties menu and form names of the main window to functions that build a form on first use and
 * bring the same one forward afterwards. Each handler keeps its form in a QPointer, which turns
 * null when the form is deleted, so the next choice builds a new one.
 */
#include "returns_menus.h"

#include "cr_note.h"
#include "opening.h"
#include "stock_list_forms.h"
#include "screen_kit/desk.h"

#include <QPointer>
#include <functional>
#include <utility>

namespace tarvo::credit_note_opening {

namespace {

// For forms that ask about user rights: the form gets a function that refers to the window, so the
// window must outlive it.
template <class Form>
void open_once(Desk& window, QPointer<Form>& open, SharedState& state)
{
    if (!open)
        open = new Form(state, [&window](const QString& menu) { return window.has_right(menu); });
    window.show_child(open);
}

// Takes a maker function because the listing forms differ in what their constructors need, such as
// the kind of a PartyListForm.
template <class Form>
void show_once(Desk& window, QPointer<Form>& open, const std::function<Form*()>& make)
{
    if (!open)
        open = make();
    window.show_child(open);
}

}  // namespace

void register_returns_menus(Desk& window, SharedState& state)
{
    // The pointer is shared because a handler may be copied, and its copies must agree on which
    // form is open.
    auto credit_note = std::make_shared<QPointer<cr_note>>();
    auto opening_stock = std::make_shared<QPointer<opening>>();
    window.set_menu_handler("mcr_note",
                            [&window, &state, credit_note] { open_once(window, *credit_note, state); });
    window.set_menu_handler("mnu_op",
                            [&window, &state, opening_stock] { open_once(window, *opening_stock, state); });

    const std::pair<const char*, PartyListKind> party_lists[] = {
        {"mnu_ref_dc_lst", PartyListKind::delivery_notes},
        {"mnu_CR_note_list", PartyListKind::credit_notes},
        {"mnu_inv_ref_DB_list", PartyListKind::debit_notes},
    };
    for (const auto& [menu, kind] : party_lists) {
        // Made inside the loop, so each of the three lists has a form of its own and they can be
        // open side by side.
        auto form = std::make_shared<QPointer<PartyListForm>>();
        window.set_menu_handler(menu, [&window, &state, form, kind] {
            show_once<PartyListForm>(window, *form,
                                     [&state, kind] { return new PartyListForm(state, kind); });
        });
    }
    auto purchases = std::make_shared<QPointer<pur_lst>>();
    window.set_menu_handler("mnu_pur_lst", [&window, &state, purchases] {
        show_once<pur_lst>(window, *purchases, [&state] { return new pur_lst(state); });
    });
    auto unaccounted = std::make_shared<QPointer<pur_unacc>>();
    window.set_form_opener("pur_unacc", [&window, &state, unaccounted] {
        show_once<pur_unacc>(window, *unaccounted, [&state] { return new pur_unacc(state); });
    });
}

}  // namespace tarvo::credit_note_opening
