#include "voucher_menus.h"

#include "contra.h"
#include "core/msgbox.h"
#include "core/shared_state.h"
#include "core/user_switches.h"
#include "debit_note_vat.h"
#include "journal.h"
#include "notes.h"
#include "payments.h"
#include "receipts.h"
#include "screen_kit/desk.h"
#include "vouch_list.h"

#include <QLineEdit>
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

const char* const registry_name = "tarvo_voucher_screens";

// The window's voucher screens, each open at most once: the menus open them
// through it, and so do the voucher list and a hand-over from another
// screen. It lives on the desk, where a hand-over finds it.
class VoucherScreens : public QObject {
public:
    VoucherScreens(Desk& window, SharedState& state)
        : QObject(window.desk_widget()), window(window), state(state)
    {
        setObjectName(registry_name);
    }

    Desk& window;
    SharedState& state;
    std::map<QString, QPointer<VoucherEntryForm>> open;

    VoucherEntryForm* show(const VoucherMember& m)
    {
        VoucherEntryForm* f = form(m);
        window.show_child(f);
        return f;
    }

    // The member's screen, made (and not yet shown) when it is not open.
    VoucherEntryForm* form(const VoucherMember& m)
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
        return form;
    }
};

VoucherScreens* screens_of(Desk& window)
{
    for (QObject* o : window.desk_widget()->children())
        if (o->objectName() == registry_name)
            return dynamic_cast<VoucherScreens*>(o);
    return nullptr;
}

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
    auto* screens = new VoucherScreens(window, state);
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

bool hand_voucher_over(Desk& window, SharedState& state, const QString& v_type, long vno)
{
    VoucherScreens* screens = screens_of(window);
    const VoucherMember* member = nullptr;
    for (const VoucherMember& m : voucher_members())
        if (m.v_type == v_type && !member)
            member = &m;
    VoucherEntryForm* form = screens && member ? screens->form(*member) : nullptr;
    if (!form || !form->lines.empty())
        return false;
    if (state.ask("OPEN FOR MODIFICATION?", mb_yes_no + mb_default2, "TARVO") != ans_yes) {
        if (Desk::of(form))
            Desk::close_child(form);
        else
            delete form;
        return false;
    }
    form->handed_voucher.give(vno);
    form->txt_vno->setReadOnly(false);
    // The screen loads the voucher and comes forward as the number arrives.
    form->txt_vno->setText(QString::number(vno));
    if (!Desk::of(form))
        window.show_child(form);
    Desk::place_child(form, 0, 0);
    return true;
}

}  // namespace tarvo::vouchers
