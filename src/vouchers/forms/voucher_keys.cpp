// The voucher screen's keys and focus: one table of keys in the member's
// field order, read by the screen's event filter, and what entering and
// leaving a field does.
#include "voucher_entry.h"

#include "account_panel.h"
#include "ledger_panel.h"
#include "line_entry_panel.h"
#include "settlement_panel.h"
#include "voucher_screen_util.h"

#include "screen_kit/desk.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <utility>

namespace tarvo::vouchers {

namespace {

// The option groups of the field order: each is one stop, the option chosen.
std::vector<QRadioButton*> group_of(Ctl c, const VoucherEntryForm& f)
{
    if (c == Ctl::opt_cur)
        return {f.line_entry().opt_cur, f.line_entry().opt_post};
    if (c == Ctl::Option1)
        return {f.ledger().Option1, f.ledger().Option2, f.ledger().Option3};
    return {};
}

}  // namespace

// One row (or a few) per field, in the member's field order, then the keys
// the whole screen answers. A field's own rows come first, so they win.
void VoucherEntryForm::build_keys()
{
    KeyTable& t = keys_;
    auto row = [&t](QWidget* control, int key, const QString& what, KeyTable::Handler h,
                    KeyTable::When when = {}) {
        t.add({control, key, std::move(h), std::move(when), {}, what});
    };
    for (Ctl c : m_.focus_order) {
        QWidget* w = control(c);
        if (!w)
            continue;
        if (const std::vector<QRadioButton*> group = group_of(c, *this); !group.empty()) {
            for (QRadioButton* b : group) t.stop(b);
            continue;
        }
        auto* button = qobject_cast<QPushButton*>(w);
        if (c == Ctl::txt_vno) {
            // The number box keeps its other keys: the screen does not see them.
            row(w, enter_key, "opens the voucher of that number", [this](QKeyEvent*) {
                txt_vno_KeyPress();
                return true;
            });
        } else if (c == Ctl::g1) {
            row(w, Qt::Key_Delete, "deletes the line", [this](QKeyEvent*) {
                g1_Delete();
                return true;
            });
        } else if (button) {
            row(w, enter_key, "presses it", [button](QKeyEvent*) {
                button->click();
                return true;
            });
        } else {
            t.stop(w);
        }
    }

    // Typing in an account list chooses the first account that begins with
    // what was typed, spaces included.
    for (QComboBox* list : {combo_accounts, entry_->combo_cash})
        row(list, any_key, "typed: the first account that begins so",
            [this, list](QKeyEvent* e) { return list_typing_.key(list, e); });

    // The screen's own keys, for every control but the number box.
    const KeyTable::When screen_sees = [this] { return key_control_ != txt_vno; };
    if (ledger_->tex3) {
        // The ledger's day box stands outside the field order (a click puts
        // the focus there), so its keys are the screen's while it has it.
        row(
            nullptr, any_key, "\"+\" and \"-\" step the day",
            [this](QKeyEvent* e) { return ledger_->step_day(e); },
            [this] { return key_control_ == ledger_->tex3; });
    }
    row(
        nullptr, Qt::Key_F11, "to the date",
        [this](QKeyEvent*) {
            if (tex->isEnabled())
                tex->setFocus();
            return true;
        },
        screen_sees);
    for (int key : {int(enter_key), int(Qt::Key_Tab), int(Qt::Key_Backtab)}) {
        const bool forward = key != Qt::Key_Backtab;
        row(
            nullptr, key, forward ? "to the next field" : "to the field before",
            [this, forward](QKeyEvent*) {
                focus_next(key_control_, forward);
                return true;
            },
            screen_sees);
    }
    row(
        nullptr, Qt::Key_Escape, "hides the calendar, closes the screen or goes to the account",
        [this](QKeyEvent*) {
            on_escape(key_control_);
            return true;
        },
        screen_sees);
}

void VoucherEntryForm::on_escape(QWidget* from)
{
    if (from == combo_accounts || m_.window.esc_alike_in_every_field) {
        if (Calendar1->isVisible())
            Calendar1->hide();
        else if (m_.window.esc_closes && Desk::of(this))
            Desk::close_child(this);
        else if (m_.window.esc_closes)
            close();
    } else if (from != settlement_->lis_cat) {
        combo_accounts->setEnabled(true);
        combo_accounts->setFocus();
    }
}

void VoucherEntryForm::focus_control(Ctl c)
{
    QWidget* w = control(c);
    if (!w)
        return;
    if (c == Ctl::lis_cat)
        settlement_->open();
    w->setEnabled(true);
    w->setFocus(Qt::OtherFocusReason);
}

// Enter and Tab walk the table's controls; an option group is one stop, the
// option chosen.
void VoucherEntryForm::focus_next(QWidget* from, bool forward)
{
    if (from == tex && !validate_date_box())
        return;
    if (from == settlement_->lis_cat && lis_cat_LostFocus())
        return;
    auto stop_of = [&](QWidget* w) -> QWidget* {
        for (Ctl c : {Ctl::opt_cur, Ctl::Option1}) {
            const std::vector<QRadioButton*> group = group_of(c, *this);
            if (std::find(group.begin(), group.end(), w) == group.end())
                continue;
            for (QRadioButton* chosen : group)
                if (chosen->isChecked())
                    return chosen;
            return group.front();
        }
        return w;
    };
    std::vector<QWidget*> stops;
    for (QWidget* w : keys_.order())
        if (QWidget* s = stop_of(w); stops.empty() || stops.back() != s)
            stops.push_back(s);
    if (!focus_next_stop(stops, stop_of(from), forward, this))
        focusNextPrevChild(forward);
}

void VoucherEntryForm::on_focus_in(QWidget* w, Qt::FocusReason reason)
{
    if (w == settlement_->lis_cat) {
        settlement_->entered(reason);
        set_back(w, focus_colour);
        return;
    }
    if (w == entry_->txt_narration) {
        entry_->narration_entered();
        return;
    }
    if (w == combo_accounts)
        account_panel_->account_box_focused(true);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (e != txt_vno || m_.fields.vno_selects_on_focus)
            e->selectAll();
        if (reason == Qt::MouseFocusReason && (e != txt_vno || m_.fields.vno_selects_on_focus))
            QMetaObject::invokeMethod(e, &QLineEdit::selectAll, Qt::QueuedConnection);
        set_back(e, focus_colour);
    } else if (qobject_cast<QComboBox*>(w)) {
        set_back(w, focus_colour);
    }
}

void VoucherEntryForm::on_focus_out(QWidget* w, Qt::FocusReason reason)
{
    if (w == combo_accounts) {
        account_panel_->account_box_focused(false);
        ledger_->show_day(tex->displayText());
    }
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || w == settlement_->lis_cat ||
        w == entry_->txt_narration)
        set_back(w, plain_colour);
    // Leaving by Tab or Enter is checked before the move (focus_next). A
    // click on the screen is checked before it does anything (the press, in
    // eventFilter): a click that opens a box or runs a print would otherwise
    // meet the check in the middle of its work. Anything else (a shortcut, a
    // click the screen does not see) is checked once it is done.
    if (reason != Qt::MouseFocusReason && reason != Qt::ShortcutFocusReason)
        return;
    if (w == tex) {
        date_check_due_ = true;
        QMetaObject::invokeMethod(
            this, [this] { due_date_check_passes(); }, Qt::QueuedConnection);
    }
    if (w == settlement_->lis_cat)
        QMetaObject::invokeMethod(
            this, [this] { lis_cat_LostFocus(); }, Qt::QueuedConnection);
}

bool VoucherEntryForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::KeyPress: {
            // The handlers read which control the key came from.
            QWidget* const outer = std::exchange(key_control_, w);
            const bool taken = keys_.dispatch(w, static_cast<QKeyEvent*>(event));
            key_control_ = outer;
            return taken;
        }
        case QEvent::FocusIn:
            on_focus_in(w, static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::FocusOut:
            on_focus_out(w, static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The focus has left the date box for the clicked control by
            // now; a date refused keeps it there and the click does nothing.
            // The calendar is left alone: picking a day is how a date is put right.
            if (w && w != Calendar1 && !Calendar1->isAncestorOf(w) && !due_date_check_passes())
                return true;
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tarvo::vouchers
