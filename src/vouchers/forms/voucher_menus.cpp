#include "voucher_menus.h"

#include "core/shared_state.h"
#include "core/user_switches.h"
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

}  // namespace

void register_voucher_menus(Desk& window, SharedState& state)
{
    auto receipt_form = std::make_shared<QPointer<VoucherEntryForm>>();
    window.set_menu_handler(receipt_member().menu_name, [&window, &state, receipt_form] {
        show_once<Receipts>(window, state, *receipt_form);
    });
}

}  // namespace tarvo::vouchers
