/*
 * Ties menu names to the functions that open the credit-sales screens. The two bill screens go
 * through the shared sale-bill registration, the finder is built afresh for each call, and the
 * conversion screen is kept and shown again.
 */
#include "credit_sales_menus.h"

#include "billing/forms/billing_menus.h"
#include "convertsales.h"
#include "creditbill.h"
#include "debit_note.h"
#include "find_debit.h"
#include "screen_kit/desk.h"

#include <QPointer>
#include <memory>

namespace tarvo::credit_sales {

// The handlers hold window and state by reference, so both must outlive them.
void register_credit_sales_menus(Desk& window, SharedState& state)
{
    billing::register_sale_bill_menu(
        window, state, "credit_bill", "creditbill",
        [](SharedState& s, billing::SwitchReader rights) { return new creditbill(s, std::move(rights)); });
    billing::register_sale_bill_menu(
        window, state, "mnu_db_note", "debit_note",
        [](SharedState& s, billing::SwitchReader rights) { return new debit_note(s, std::move(rights)); });
    // "&FIND" of the debit note: a look-up shown modally.
    window.set_form_opener("find_debit", [&window, &state] {
        find_debit form(state, window.desk_widget());
        form.exec();
    });
    // The QPointer turns null when the screen is deleted, so the next choice builds a new one.
    auto convert = std::make_shared<QPointer<convertsales>>();
    window.set_menu_handler("conv_sale", [&window, &state, convert] {
        if (!*convert)
            *convert = new convertsales(state);
        window.show_child(*convert);
    });
}

}  // namespace tarvo::credit_sales
