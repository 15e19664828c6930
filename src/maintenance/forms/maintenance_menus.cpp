/*
 * Registers one handler per screen with the main window; each creates its screen at first use and
 * afterwards shows the same one again, keeping what was entered there.
 */
#include "maintenance_menus.h"

#include "core/shared_state.h"
#include "fin_year.h"
#include "rate_change.h"
#include "service.h"
#include "screen_kit/desk.h"

#include <QPointer>
#include <memory>

namespace tarvo {

void register_maintenance_menus(Desk& window, SharedState& state, std::function<void(Db&, long long)> post_credit_bill)
{
    // The shared pointer keeps one QPointer alive inside the stored handler. The QPointer turns
    // null when its window is deleted, so the next call builds a new window instead of using a
    // dead one.
    auto year = std::make_shared<QPointer<fin_year>>();
    window.set_menu_handler("mnu_next_yr", [&window, &state, year] {
        if (!*year)
            *year = new fin_year(state);
        window.show_child(*year);
    });
    auto tools = std::make_shared<QPointer<service>>();
    window.set_form_opener("service", [&window, &state, tools, post_credit_bill] {
        // The access code alone opens nothing: the super user's window.
        if (!state.is_super_user())
            return;
        if (!*tools) {
            *tools = new service(state);
            (*tools)->post_credit_bill = post_credit_bill;
        }
        window.show_child(*tools);
    });
    auto rates = std::make_shared<QPointer<rate_change>>();
    window.set_form_opener("rate_change", [&window, &state, rates] {
        // Bulk changes of every stock row: the super user's alone.
        if (!state.is_super_user())
            return;
        if (!*rates)
            *rates = new rate_change(state);
        window.show_child(*rates);
    });
}

}  // namespace tarvo
