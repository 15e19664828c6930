#include "voucher_menus.h"

#include "core/shared_state.h"
#include "core/user_switches.h"
#include "contra.h"
#include "journal.h"
#include "payments.h"
#include "receipts.h"
#include "screen_kit/desk.h"

#include <QPointer>
#include <memory>

namespace tarvo::vouchers {

namespace {

template <class Form>
void show_once(Desk& window, SharedState& state, QPointer<VoucherEntryForm>& open)
{
    if (!open) {
        // Opening a voucher from the ledger view is the right the switch
        // "Voucher List / Modification" gives; the user's permission for it
        // stands for its check mark.
        auto rights = [&window, &state](const QString& menu) {
            return window.has_right(menu) || user_switch_on(state.conn, state.cur_user_id, menu);
        };
        open = new Form(state, rights);
    }
    window.show_child(open);
}

template <class Form>
void register_form(Desk& window, SharedState& state, const VoucherMember& m)
{
    auto open = std::make_shared<QPointer<VoucherEntryForm>>();
    window.set_menu_handler(m.menu_name, [&window, &state, open] { show_once<Form>(window, state, *open); });
}

}  // namespace

void register_voucher_menus(Desk& window, SharedState& state)
{
    register_form<Receipts>(window, state, receipt_member());
    register_form<Payments>(window, state, payment_member());
    register_form<Journal>(window, state, journal_member());
    register_form<Contra>(window, state, contra_member());
}

}  // namespace tarvo::vouchers
