/*
 * Runs three stock fills for a debit note through one routine. It settles the supplier and a free
 * slot first, because the request carries both, then calls fill_debit_note, hands the written
 * lines to the base screen and shows whatever message came back. Apart from that, an event filter
 * holds the focus on the expiry box while its month is out of range.
 */
#include "debit_note.h"

#include "core/shared_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace tarvo::credit_sales {

namespace {

// "Exp Dt" is left only with a month from 1 to 12 (or nothing typed).
bool month_acceptable(const QString& text)
{
    const QString month = text.left(2).trimmed();
    // Only the first two characters count, so blanks followed by a year also pass.
    if (month.isEmpty())
        return true;
    // Text that is not a number converts to 0 and fails the range: "05/26" gives 5 and passes,
    // "1/26" gives "1/" and is refused.
    const int m = month.toInt();
    return m >= 1 && m <= 12;
}

}  // namespace

debit_note::debit_note(SharedState& state, billing::SwitchReader rights, QWidget* parent)
    : billing::SaleBillForm(billing::debit_note_member(), state, std::move(rights), parent), state_(state)
{
    connect(Command2, &QPushButton::clicked, this, &debit_note::Command2_Click);
    connect(party().Command6, &QPushButton::clicked, this, &debit_note::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &debit_note::Command7_Click);
}

void debit_note::Command2_Click()
{
    fill(FillKind::returnable_packs);
}

void debit_note::Command6_Click()
{
    fill(FillKind::supplier_units);
}

void debit_note::Command7_Click()
{
    fill(FillKind::all_suppliers);
}

void debit_note::fill(FillKind kind)
{
    const bool one_supplier = kind != FillKind::all_suppliers;
    const int chosen = party().combo_cust->currentIndex();
    // The row is read before txt_id changes, and the steps below use this copy.
    if (one_supplier && chosen < 0) {
        const billing::EntryBox b = no_supplier_chosen_box();
        state_.ask(b.prompt, b.style, b.title);
        party().combo_cust->setFocus();
        return;
    }
    const int slot = bill_slots().first_free_slot();
    if (slot == 0) {
        const billing::EntryBox b = no_free_slot_box();
        state_.ask(b.prompt, b.style, b.title);
        return;
    }
    slot_bar().txt_id->setText(QString::number(slot));
    // setCurrentIndex emits no change signal for the row already current, so the handler is then
    // called directly.
    if (one_supplier) {
        // The supplier becomes the new slot's party.
        if (party().combo_cust->currentIndex() == chosen)
            combo_cust_Click();
        else
            party().combo_cust->setCurrentIndex(chosen);
    }

    FillRequest r;
    r.kind = kind;
    // The tick counts for the all-suppliers fill alone.
    r.loose_only = kind == FillKind::all_suppliers && party().Check1->isChecked();
    r.supplier = one_supplier ? long(party().combo_cust->itemData(chosen).toLongLong()) : 0;
    r.limit_text = party().tex_exp1->text();
    r.slot = slot;
    r.user_id = state_.cur_user_id;
    r.bill_date = tex->date();
    const FillOutcome o = fill_debit_note(state_.conn, r);
    take_written_lines(o.written);
    if (o.box)
        state_.ask(o.box->prompt, o.box->style, o.box->title);
    if (o.limit_refused)
        party().tex_exp1->setFocus();
    else if (o.focus == billing::EntryField::Combo_prod)
        line_entry().Combo_prod->setFocus();
}

bool debit_note::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == party().tex_exp1 && event->type() == QEvent::FocusOut &&
        !month_acceptable(party().tex_exp1->text())) {
        // The focus is still moving during FocusOut, so the return waits for the next event loop
        // pass.
        QTimer::singleShot(0, party().tex_exp1, [box = party().tex_exp1] { box->setFocus(); });
        return false;
    }
    return billing::SaleBillForm::eventFilter(watched, event);
}

}  // namespace tarvo::credit_sales
