// The sale-bill screen's Modify, its modification box and the bill finder's
// way in and out: a saved bill opened into a free slot, a bill handed over
// by the finder, and a bill's products copied in by it.
#include "billing/bill_modify.h"
#include "billing/party_fills.h"
#include "core/shared_state.h"
#include "find_bill.h"
#include "sale_bill_form.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace tarvo::billing {

void SaleBillForm::wire_modify()
{
    connect(Command1, &QPushButton::clicked, this, &SaleBillForm::Command1_Click);
    connect(txt_mod_no, &QLineEdit::textChanged, this, &SaleBillForm::txt_mod_no_Change);
    connect(cmd_find, &QPushButton::clicked, this, &SaleBillForm::cmd_find_Click);
}

void SaleBillForm::Command1_Click()
{
    const ModifyStart start = plan_modify(slots_, txt_mod_no->text());
    if (start.kind == ModifyStart::no_number) {
        txt_mod_no->clear();
        txt_mod_no->setFocus();
        return;
    }
    if (start.box) {
        show_box(*start.box);
        return;
    }
    const int slot = start.slot;
    const ClaimOutcome c =
        claim_saved_bill(state_.conn, m_, start.number, state_.cur_user_id, slot, !slots_.lines().empty());
    if (c.kind != ClaimOutcome::claimed) {
        show_box(*c.box);
        if (c.kind == ClaimOutcome::not_found)
            txt_mod_no->setFocus();
        return;
    }
    take_claimed_bill(slots_, slot, c.bill);
    show_lines();
    // Through the empty text, so that the switch runs even when the box
    // named this slot already.
    slot_bar_->txt_id->setText(QString());
    slot_bar_->txt_id->setText(QString::number(slot));
    rewrite_slot_file();
    if (!state_.is_super_user() && !rights_("all_modify_sale"))
        Command1->setEnabled(false);

    // The slot switch has put the bill's own returns in the grid, in place
    // of the pending ones.
    read_slot_returns();
    const BillReturns returns = saved_bill_returns(state_.conn, c.bill.vno);
    if (!returns.lines.empty()) {
        slots_.bill_cr_note_no = returns.cr_note_no;
        // The bill and its credit note are saved together: no other slot
        // until SAVE.
        lock_slots(true);
    }
    // A member whose finder hands bills over through the box empties it, so
    // that the next hand-over changes it again; the debit note's finder
    // hands nothing over and its number stays in the box.
    if (m_.finder_hands_over) {
        handed_bill.drop();
        txt_mod_no->clear();
    }
    if (line_->Combo_prod->isVisible())
        line_->Combo_prod->setFocus();
}

void SaleBillForm::txt_mod_no_Change()
{
    // The bill finder hands a bill over by its number: Modify opens it.
    if (m_.finder_hands_over && handed_bill.waiting())
        Command1->click();
}

void SaleBillForm::txt_copy_GotFocus()
{
    if (m_.finder_hands_over && handed_bill.waiting())
        Command1->click();
}

void SaleBillForm::txt_mod_no_DblClick()
{
    if (state_.is_super_user())
        return;
    if (supervisor_unlocks())
        Command1->setEnabled(true);
}

void SaleBillForm::cmd_find_Click()
{
    // A member with a finder of its own (the debit note's) opens that one.
    if (m_.finder_form != "find_bill") {
        if (show_form)
            show_form(m_.finder_form);
        return;
    }
    find_bill f(state_, this);
    f.ask_supervisor = [this] { return supervisor_unlocks(); };
    f.bill_form = bill_form;
    f.offer_modify_for(finder_list_of(m_), Command1->isEnabled());
    f.copy_target = this;
    run_modal(f);
}

void SaleBillForm::take_copied_bill(const CopiedBill& c)
{
    party_->combo_cust->setCurrentIndex(-1);
    party_->combo_doc->setCurrentIndex(-1);
    if (c.ccode > 0) {
        choose_by_data(party_->combo_cust, c.ccode);
    } else {
        party_->txt_adr1->setText(c.cadr1);
        party_->txt_adr2->setText(c.cadr2);
        party_->txt_city->setText(c.ccity);
    }
    if (c.dcode > 0)
        choose_by_data(party_->combo_doc, c.dcode);
    else
        party_->txt_doc_adr->setText(c.dname);
    handed_rows.give(c.rows);
    show_product_field(false);
    // The list takes the rows as it gets the focus; one that has it already
    // starts at once.
    if (line_->Combo_prod->hasFocus())
        Combo_prod_GotFocus();
    else
        line_->Combo_prod->setFocus();
}

}  // namespace tarvo::billing
