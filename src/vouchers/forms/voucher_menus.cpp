#include "voucher_menus.h"

#include "contra.h"
#include "core/shared_state.h"
#include "core/user_switches.h"
#include "debit_note_vat.h"
#include "journal.h"
#include "notes.h"
#include "payments.h"
#include "receipts.h"
#include "screen_kit/desk.h"
#include "vouch_list.h"

#include <QPointer>
#include <map>
#include <memory>

namespace tarvo::vouchers {

namespace {

VoucherEntryForm* make_screen(const VoucherMember& m, SharedState& state,
                              VoucherEntryForm::RightReader rights)
{
    if (&m == &receipt_member())
        return new Receipts(state, rights);
    if (&m == &payment_member())
        return new Payments(state, rights);
    if (&m == &journal_member())
        return new Journal(state, rights);
    if (&m == &contra_member())
        return new Contra(state, rights);
    if (&m == &debit_member())
        return new Debit(state, rights);
    return new Credit(state, rights);
}

// The voucher screens, each open at most once.
struct VoucherScreens {
    Desk& window;
    SharedState& state;
    std::map<QString, QPointer<VoucherEntryForm>> open;

    VoucherEntryForm* show(const VoucherMember& m)
    {
        QPointer<VoucherEntryForm>& form = open[m.form_name];
        if (!form) {
            // Opening a voucher from the ledger view is the right the switch
            // "Voucher List / Modification" gives; the user's permission for
            // it stands for its check mark.
            auto rights = [this](const QString& menu) {
                return window.has_right(menu) || user_switch_on(state.conn, state.cur_user_id, menu);
            };
            form = make_screen(m, state, rights);
        }
        window.show_child(form);
        return form;
    }
};

template <class Form, class... Args>
void show_once(Desk& window, QPointer<Form>& open, Args&&... args)
{
    if (!open)
        open = new Form(std::forward<Args>(args)...);
    window.show_child(open);
}

}  // namespace

void register_voucher_menus(Desk& window, SharedState& state)
{
    auto screens = std::make_shared<VoucherScreens>(VoucherScreens{window, state, {}});
    for (const VoucherMember& m : voucher_members()) {
        const VoucherMember* member = &m;
        window.set_form_opener(m.form_name, [screens, member] { screens->show(*member); });
        if (!m.menu_name.isEmpty())
            window.set_menu_handler(m.menu_name, [screens, member] { screens->show(*member); });
    }
    auto vat_note = std::make_shared<QPointer<debit_note_vat>>();
    window.set_menu_handler("mnu_db_vat",
                            [&window, &state, vat_note] { show_once(window, *vat_note, state); });
    auto list = std::make_shared<QPointer<vouch_list>>();
    window.set_menu_handler("mnu_vouch_mod", [&window, &state, list, screens] {
        show_once(window, *list, state,
                  VoucherScreenOpener([screens](const VoucherMember& m) { return screens->show(m); }));
    });
}

}  // namespace tarvo::vouchers
