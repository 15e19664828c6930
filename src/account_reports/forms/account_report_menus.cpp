/*
 * Ties the menus for the books of account to the screens they open. Registration builds no screen;
 * it stores one handler per menu, which makes its screen at the first choice and hands the same
 * widget to the window at later ones. The handlers hold references to the window and the shared
 * state, so both must outlive them.
 */
#include "account_report_menus.h"

#include "core/shared_state.h"
#include "core/user_switches.h"
#include "daybok.h"
#include "final_forms.h"
#include "ledger.h"
#include "ledger_prt.h"
#include "outstanding_forms.h"
#include "screen_kit/desk.h"
#include "trial_bal.h"
#include "vat_forms.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace tarvo::account_reports {

namespace {

void register_screen(Desk& window, const QString& menu, std::function<QWidget*()> make)
{
    // Copies of the handler share this one pointer, so they all see the same screen. The QPointer
    // turns null when the widget is destroyed, and the next choice then builds a fresh screen.
    auto open = std::make_shared<QPointer<QWidget>>();
    window.set_menu_handler(menu, [&window, open, make] {
        if (!*open)
            *open = make();
        window.show_child(*open);
    });
}

}  // namespace

void register_account_report_menus(Desk& window, SharedState& state)
{
    register_screen(window, "mnu_day_bok", [&state] { return new daybok(state); });
    register_screen(window, "mnu_led_prt", [&state] { return new ledger_prt(state); });
    register_screen(window, "mnu_trial_bal", [&state] { return new trial_bal(state); });
    register_screen(window, "mnu_pro_los", [&state] { return new trading(state); });
    register_screen(window, "mnu_bal_sht", [&state] { return new bal_sheet(state); });
    register_screen(window, "mnu_act_payables", [&state] { return new payables(state); });
    register_screen(window, "mnu_receivables", [&state] { return new receivables(state); });
    register_screen(window, "mnu_VAT_rep", [&state] { return new sal_reg(state); });
    register_screen(window, "mnu_stk_out_rep", [&state] { return new sales_acct(state); });
    register_screen(window, "mnu_led_rep", [&window, &state] {
        // The user's switch is looked up only when the window does not already grant the menu.
        auto rights = [&window, &state](const QString& menu) {
            return window.has_right(menu) || user_switch_on(state.conn, state.cur_user_id, menu);
        };
        return new ledger(state, rights);
    });
}

}  // namespace tarvo::account_reports
