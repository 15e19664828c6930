#include "voucher_menus.h"

#include "core/msgbox.h"
#include "core/shared_state.h"
#include "core/user_switches.h"
#include "contra.h"
#include "journal.h"
#include "payments.h"
#include "receipts.h"
#include "screen_kit/desk.h"

#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <map>

namespace tarvo::vouchers {

namespace {

// The window's voucher screens by type: the menus open them through it, and
// so does a hand-over from another screen, so there is one screen of a type.
class VoucherScreens : public QObject {
public:
    using QObject::QObject;
    struct Entry {
        QPointer<VoucherEntryForm> open;
        std::function<VoucherEntryForm*()> make;
    };
    std::map<QString, Entry> by_type;

    VoucherEntryForm* form(const QString& v_type)
    {
        const auto it = by_type.find(v_type);
        if (it == by_type.end())
            return nullptr;
        if (!it->second.open)
            it->second.open = it->second.make();
        return it->second.open;
    }
};

const char* const registry_name = "tarvo_voucher_screens";

VoucherScreens* screens_of(Desk& window)
{
    for (QObject* o : window.desk_widget()->children())
        if (o->objectName() == registry_name)
            return dynamic_cast<VoucherScreens*>(o);
    return nullptr;
}

template <class Form>
void register_form(Desk& window, SharedState& state, VoucherScreens* screens, const VoucherMember& m)
{
    // Opening a voucher from the ledger view is the right the switch
    // "Voucher List / Modification" gives; the user's permission for it
    // stands for its check mark.
    screens->by_type[m.v_type].make = [&window, &state]() -> VoucherEntryForm* {
        auto rights = [&window, &state](const QString& menu) {
            return window.has_right(menu) || user_switch_on(state.conn, state.cur_user_id, menu);
        };
        return new Form(state, rights);
    };
    const QString type = m.v_type;
    window.set_menu_handler(m.menu_name,
                            [&window, screens, type] { window.show_child(screens->form(type)); });
}

}  // namespace

void register_voucher_menus(Desk& window, SharedState& state)
{
    auto* screens = new VoucherScreens(window.desk_widget());
    screens->setObjectName(registry_name);
    register_form<Receipts>(window, state, screens, receipt_member());
    register_form<Payments>(window, state, screens, payment_member());
    register_form<Journal>(window, state, screens, journal_member());
    register_form<Contra>(window, state, screens, contra_member());
}

bool hand_voucher_over(Desk& window, SharedState& state, const QString& v_type, long vno)
{
    VoucherScreens* screens = screens_of(window);
    VoucherEntryForm* form = screens ? screens->form(v_type) : nullptr;
    if (!form || !form->lines.empty())
        return false;
    if (state.ask("OPEN FOR MODIFICATION?", mb_yes_no + mb_default2, "TARVO") != ans_yes) {
        if (Desk::of(form))
            Desk::close_child(form);
        else
            delete form;
        return false;
    }
    hand_over_flag(state, form->member().hand_over) = -1;
    form->txt_vno->setReadOnly(false);
    // The screen loads the voucher and comes forward as the number arrives.
    form->txt_vno->setText(QString::number(vno));
    if (!Desk::of(form))
        window.show_child(form);
    Desk::place_child(form, 0, 0);
    return true;
}

}  // namespace tarvo::vouchers
