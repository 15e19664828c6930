// The sale-bill screen's SAVE, the slot made ready for the next bill, and
// the printing of the bills saved.
#include "sale_bill_form.h"
#include "core/layout_units.h"

#include "sale_bill_item_grid.h"
#include "sale_bill_line_entry.h"
#include "sale_bill_party.h"
#include "sale_bill_return_grid.h"
#include "sale_bill_slot_bar.h"
#include "sale_bill_totals.h"
#include "sale_bill_widgets.h"

#include "billing/bill_modify.h"
#include "billing/figures.h"
#include "billing/held_lines.h"
#include "billing/handed_rows.h"
#include "billing/line_commands.h"
#include "billing/line_revision.h"
#include "billing/sale_bill_data.h"
#include "core/dates.h"
#include "core/shared_state.h"
#include "core/user_switches.h"
#include "screen_kit/activation.h"
#include "screen_kit/click_label.h"
#include "screen_kit/desk.h"
#include "screen_kit/grid_fit.h"
#include "screen_kit/screen_fit.h"
#include "screen_kit/sounds.h"

#include <algorithm>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>
#include <QValueAxis>

namespace tarvo::billing {

using namespace sale_widgets;

// ---------------------------------------------------------------- SAVE and printing

SaveParty SaleBillForm::read_party() const
{
    return party_->read();
}

void SaleBillForm::cmd_save_Click()
{
    if (const std::optional<SaveRefusal> r =
            check_save_party(m_, bill_limits(state_), tex->date(), read_party())) {
        show_box(r->box);
        focus_field(r->focus);
        return;
    }
    if (slots_.lines().empty()) {
        const SaveRefusal r = nothing_to_save(m_);
        show_box(r.box);
        focus_field(r.focus);
        return;
    }
    slots_.save_cr_note = 0;
    if (!slots_.returns().empty()) {
        if (slots_.mod_mode == 0) {
            const EntryBox q = credit_note_question();
            if (state_.ask(q.prompt, q.style, q.title) == ans_yes)
                slots_.save_cr_note = -1;
        } else {
            slots_.save_cr_note = -1;
        }
    }
    const int slot = current_slot();
    if (slot == 0 || slots_.count(slot) == 0) {
        const SaveRefusal r = no_items_in_slot();
        show_box(r.box);
        focus_field(r.focus);
        return;
    }
    if (party_->combo_doc->currentText().trimmed().isEmpty())
        party_->combo_doc->setCurrentIndex(-1);
    if (party_->combo_cust->currentText().trimmed().isEmpty())
        party_->combo_cust->setCurrentIndex(-1);

    SaveRequest r;
    r.slot = slot;
    r.line_codes = slots_.codes(slot);
    r.user_id = state_.cur_user_id;
    r.modified = slots_.mod_mode == -1;
    if (r.modified) {
        r.bill_no = slots_.cur_bill_no;
        r.vno = slots_.mark(slot).vno;
    } else {
        slots_.new_bill_date = fmt_short_date(tex->date());
        // Returns held from before a saved bill was opened are not its own:
        // only a new bill takes the returns the grid lists.
        if (slots_.save_cr_note == -1)
            for (const ReturnLine& ret : slots_.returns()) r.return_codes.push_back(ret.code);
    }
    // A blank box is stored as "-" (stamp_values); the boxes keep what was
    // typed, so that a SAVE refused leaves them as they were.
    r.stamp = stamp_values(read_party(), tex->date());

    const SaveOutcome o = save_bill(state_.conn, m_, r);
    if (o.not_held) {
        show_box(line_not_held_box());
        reload_slot(slot);
        return;
    }
    if (!o.ok) {
        show_box(o.refusal ? *o.refusal : save_failed_box());
        // A saved bill that cannot be saved as changed may go back as it was
        // saved.
        const EntryBox q = cancel_modification_question();
        if (r.modified && state_.ask(q.prompt, q.style, q.title) == ans_yes)
            drop_modification(slot);
        return;
    }
    if (m_.save.says_hi && o.bill.vno == 0)
        state_.ask("HI", mb_ok);
    slots_.cur_bill_no = o.bill.bill_no;
    slots_.bill_cr_note_no = o.bill.cr_note_no;
    reset_after_save(slot);
}

bool SaleBillForm::drop_modification(int slot)
{
    if (slot < 1 || slot > slot_count || slots_.mark(slot).bill_no == 0)
        return true;
    if (!cancel_modification(state_.conn, m_, slots_.mark(slot).bill_no, state_.cur_user_id, slot)) {
        show_box(save_failed_box());
        return false;
    }
    // The slot is read back empty: a new bill's again.
    reload_slot(slot);
    if (slot == current_slot()) {
        party_->clear_customer();
        slots_.cur_bill_no = 0;
        slots_.bill_cr_note_no = 0;
        read_slot_returns();
        show_item_count();
    }
    return true;
}

void SaleBillForm::open_discount_by_right()
{
    // A member that opens the discount to the super user alone leaves his
    // boxes as they are.
    if (m_.adding.discount_super_user_only && state_.is_super_user())
        return;
    const bool discount_open =
        state_.is_super_user() || (!m_.adding.discount_super_user_only && rights_("all_dis_sale"));
    line_->txt_disc->setReadOnly(!discount_open);
    Command4->setEnabled(discount_open);
}

void SaleBillForm::take_written_lines(const std::vector<BillLine>& lines)
{
    if (lines.empty())
        return;
    const int slot = lines.front().slot;
    for (const BillLine& l : lines) slots_.append(l);
    show_lines();
    // The slot switch runs again over the slot that took the lines.
    slot_bar_->txt_id->setText(QString());
    slot_bar_->txt_id->setText(QString::number(slot));
    recompute_slot_totals();
}

void SaleBillForm::reset_after_save(int slot)
{
    last_bills_.add({slots_.cur_bill_no, party_->bill_label(), slots_.total(slot), false,
                     slots_.bill_cr_note_no >= 1 ? slots_.bill_cr_note_no : 0});
    remove_lines(slots_.codes(slot));
    show_last_bills();
    empty_saved_slot(slots_, slot, QDate::currentDate());
    recompute_slot_totals();
    file_saved_bill(state_.user_temp_dir, m_, slot, slots_.cur_bill_no);

    slots_.mod_mode = 0;
    show_bill_in_hand();
    party_->clear_customer();
    slots_.cur_bill_no = 0;
    slots_.bill_cr_note_no = 0;
    line_->txt_disc->setText("0");
    lock_slots(false);
    if (!state_.is_super_user() && !rights_("all_modify_sale"))
        Command1->setEnabled(false);
    open_discount_by_right();
    party_->clear_doctor();
    if (const QDate d = parse_short_date(slots_.new_bill_date); d.isValid())
        tex->setDate(d);
    if (slots_.save_cr_note == -1) {
        while (!slots_.returns().empty()) slots_.remove_return(slots_.returns().front().code);
        show_returns();
        totals().lbl_pay->setText("0.00");
    }
    // The slot is a new bill's again: it shows the returns still pending,
    // for the next bill.
    read_slot_returns();
    show_item_count();
    focus_product_field();
}

void SaleBillForm::show_last_bills()
{
    g2->setRowCount(0);
    for (const SavedBillRow& r : last_bills_.rows()) append_row(g2, g2_cells(r));
    // The patient's and doctor's names take the room the figures leave
    // them, and the pointer shows a name too long even for that whole.
    int figures = 0;
    for (int c = 0; c < g2->columnCount(); ++c)
        if (c != 1 && !g2->isColumnHidden(c))
            figures += g2->columnWidth(c);
    g2->setColumnWidth(1, std::max(g2->columnWidth(1), g2->viewport()->width() - figures));
    for (int r = 0; r < g2->rowCount(); ++r) {
        g2->item(r, 1)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        g2->item(r, 1)->setToolTip(g2->item(r, 1)->text());
    }
}

void SaleBillForm::cmd_print_Click()
{
    if (last_bills_.rows().empty())
        return;
    const bool may_reprint = state_.is_super_user() || rights_("one_print");
    const bool went_on =
        print_saved_bill(state_, m_, last_bills_.row(last_bills_.rows().size() - 1), may_reprint);
    show_last_bills();
    if (!went_on && m_.printing.no_ends_command)
        return;
    focus_product_field_unless_previewed();
}

void SaleBillForm::focus_product_field_unless_previewed()
{
    // A preview that opened stands in front; taking the focus back would
    // bring the bill over it. Closing the preview brings the bill back with
    // the focus on its product. The desk's front screen tells: after a
    // question box ("PRINT CREDIT NOTE?") no widget has the focus until the
    // window is active again.
    if (Desk* d = Desk::of(this)) {
        if (const QMdiSubWindow* front = d->mdi()->activeSubWindow(); front && front->widget() != this)
            return;
    } else if (QWidget* f = QApplication::focusWidget(); f && f != this && !isAncestorOf(f)) {
        return;
    }
    focus_product_field();
}

void SaleBillForm::g2_DblClick(int row)
{
    if (row < 0 || size_t(row) >= last_bills_.rows().size())
        return;
    if (!m_.printing.g2_double_click_prints) {
        if (last_bills_.rows()[size_t(row)].bill_no != 0)
            line_->Combo_prod->setFocus();
        return;
    }
    const bool may_reprint = state_.is_super_user() || rights_("one_print");
    const bool went_on = print_saved_bill(state_, m_, last_bills_.row(size_t(row)), may_reprint);
    show_last_bills();
    if (went_on)
        focus_product_field_unless_previewed();
}

void SaleBillForm::Command9_Click()
{
    reprint_bill(state_, m_, whole_even(val(txt_mod_no->text())));
}

}  // namespace tarvo::billing
