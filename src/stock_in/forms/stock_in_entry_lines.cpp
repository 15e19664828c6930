// The stock-in entry screen's handlers for the entry's lines: choosing a
// product (the search list, its earlier batches and purchases), ADD, MODIFY
// and DELETE with their checks, taking a line up from the grid, and the
// grid's sorting. The rules are the stock_in library's.
#include "stock_in_entry.h"

#include "core/shared_state.h"
#include "header_panel.h"
#include "item_grid_view.h"
#include "class_summary_view.h"
#include "line_entry.h"
#include "previous_purchases.h"
#include "product_search_list.h"
#include "screen_kit/list_typing.h"
#include "stock_in/figures.h"
#include "stock_in/stock_in_data.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace tarvo::stock_in {

void StockInEntryForm::show_check(const LineCheck& c)
{
    if (c.boxed)
        state_.ask(c.message, mb_ok);
    else
        line_->lbl_msg->setText(c.message);
    set_text(c.mark, "?");
    focus_control(c.focus);
}

bool StockInEntryForm::ask_variations(const LineFields& f, bool for_modify)
{
    // Without the "Msg for variations" switch the questions are always asked.
    if (m_.parts.variation_switch && !line_->Check1->isChecked())
        return true;
    const std::optional<EarlierPurchaseFigures> earlier = history_->earlier(f.mcode);
    if (!earlier)
        return true;
    for (const Question& q : variation_questions(m_, f, *earlier, for_modify)) {
        if (state_.ask(q.prompt, q.style, q.title) == ans_no) {
            if (QWidget* w = control(q.focus_on_no))
                w->setFocus();
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- product search

void StockInEntryForm::txt_product_Change()
{
    if (!search_->armed())
        return;
    if (line_->txt_product->text().trimmed().size() < 3) {
        search_->g->hide();
        history_->hide();
        line_->combo_mrp->clear();
        set_product_tag(0);
        line_->txt_pack->clear();
        return;
    }
    // A name typed anew names no product until one is taken from the list:
    // nothing of the product before stays to be added under it.
    if (product_tag() != 0) {
        set_product_tag(0);
        line_->combo_mrp->clear();
        line_->txt_pack->clear();
    }
    list_matching_products();
    search_->place_under(line_->txt_product);
}

void StockInEntryForm::list_matching_products()
{
    const long man = line_->Combo_man->currentIndex() >= 1 ? line_->Combo_man->currentData().toLongLong() : 0;
    search_->list(state_.conn, line_->txt_product->text(), man);
}

void StockInEntryForm::take_highlighted_product()
{
    const std::optional<ProductSearchList::Pick> pick = search_->highlighted();
    if (!pick && search_->armed() && product_tag() == 0 && line_->txt_product->text().trimmed().size() >= 3) {
        // A typed name that begins no product takes none, and says so.
        line_->lbl_msg->setText(ListTyping::not_in_list(line_->txt_product->text().trimmed()));
        QApplication::beep();
        line_->txt_product->selectAll();
        return;
    }
    if (!pick) {
        focus_next(line_->txt_product, true);
        return;
    }
    const long mcode = pick->mcode;
    if (line_->lbl_msg->text().startsWith(ListTyping::not_in_list(QString())))
        line_->lbl_msg->clear();
    if (const std::optional<long> rack = product_rack(state_.conn, mcode))
        choose_by_data(line_->combo_rak, *rack, false);
    line_->combo_mrp->clear();
    history_->clear_rows();
    const std::vector<BatchEntry> batches = earlier_batches(state_.conn, m_, mcode);
    search_->g->hide();
    search_->disarm();
    for (const BatchEntry& b : batches)
        line_->combo_mrp->addItem(b.text, QVariant::fromValue<qlonglong>(b.code));
    line_->combo_mrp->setCurrentIndex(-1);
    set_product_tag(mcode);
    line_->txt_product->setText(pick->name);
    line_->txt_pack->setText(pick->packing);
    // A product never taken in has nothing to choose from: on to its batch.
    if (batches.empty() && m_.choice.no_batches_skips_to_batch) {
        history_->hide();
        history_->stand_for(0);
        line_->txt_batch->setFocus();
        return;
    }
    if (!batches.empty())
        history_->list(state_.conn, mcode);
    history_->stand_for(mcode);
    history_->pop_up();
    line_->combo_mrp->setFocus();
}

void StockInEntryForm::show_previous_purchases()
{
    const long mcode = product_tag();
    if (mcode < 1)
        return;
    history_->list(state_.conn, mcode);
    history_->pop_up();
}

void StockInEntryForm::combo_mrp_Click(int index)
{
    if (index < 0 || index >= line_->combo_mrp->count())
        return;
    // A batch deleted meanwhile on another workstation leaves the fields as they are.
    const std::optional<EarlierBatch> b =
        read_earlier_batch(state_.conn, line_->combo_mrp->itemData(index).toLongLong());
    if (!b)
        return;
    apply(fill_from_earlier_batch(m_, *b));
    history_->select(index);
}

void StockInEntryForm::g3_MouseUp(int row)
{
    if (row < 0 || row >= line_->combo_mrp->count())
        return;
    line_->combo_mrp->setCurrentIndex(row);
    combo_mrp_Click(row);
    line_->txt_batch->setFocus();
}

// ---------------------------------------------------------------- ADD, MODIFY, DELETE

void StockInEntryForm::cmd_add_Click()
{
    const LineFields f = read_line_fields();
    const LineCheck check = check_before_add(m_, read_header_fields(), f);
    if (!check.ok) {
        show_check(check);
        return;
    }
    if (!ask_variations(f, false))
        return;

    const EntryHeader h = read_entry_header();
    const WriteOutcome out =
        add_stock_line(state_.conn, m_, h, stock_line_from_fields(f, purchase_rate_places(m_)),
                       state_.cur_user_id, state_.opt_kle_gkk == 1);
    // The lines of one entry keep one supplier.
    if (out.attempted && m_.party == PartyKind::supplier)
        header_->combo_accounts->setEnabled(false);
    if (!out.ok) {
        state_.ask(out.prompt, out.style, out.title);
        if (QWidget* w = control(out.focus))
            w->setFocus();
        return;
    }
    lines_.append(row_for_added_line(m_, f, h, out.code, out.a_sqty));
    read_versions_[out.code] = out.version;
    render_g1_row(lines_.count() - 1);
    apply(clear_line_fields(m_, keeps_disc()));
    line_->clear_notes();
    taken_up_code_ = 0;  // the fields no longer hold a line of the grid
    refresh_class_totals();
    move_action_button(Ctl::cmd_add);
    line_->txt_product->setFocus();
}

void StockInEntryForm::cmd_modify_Click()
{
    if (lines_.empty())
        return;
    // The line changed is the one taken up into the fields, wherever the
    // grid's current row has gone since (F8, sorting, a click).
    const int row = row_of_code(taken_up_code_);
    if (row < 0) {
        line_->lbl_msg->setText("NO LINE TAKEN UP TO MODIFY.");
        return;
    }
    const LineFields f = read_line_fields();
    const HeaderFields hf = read_header_fields();
    LineCheck check = check_before_modify(m_, hf, f);
    if (!check.ok) {
        show_check(check);
        return;
    }
    if (!ask_variations(f, true))
        return;
    check = validate_line_fields(f, m_.inclusive_mrp_focus);
    if (!check.ok) {
        show_check(check);
        return;
    }
    const EntryHeader h = read_entry_header();
    // Lines nobody holds (a member without drafts) are written only over
    // what the screen read.
    const QString read_version = m_.drafts.marked ? QString() : read_versions_[taken_up_code_];
    const WriteOutcome out =
        modify_stock_line(state_.conn, m_, h, stock_line_from_fields(f, purchase_rate_places(m_)),
                          taken_up_code_, state_.cur_user_id, state_.opt_kle_gkk == 1, read_version);
    if (!out.ok) {
        state_.ask(out.prompt, out.style, out.title);
        if (out.not_held) {
            drop_line_not_held(row);
            return;
        }
        if (out.changed_elsewhere) {
            read_line_again(row);
            return;
        }
        if (QWidget* w = control(out.focus))
            w->setFocus();
        return;
    }
    rewrite_modified_row(m_, lines_.row(row), f, ModifiedLine{out.a_sqty, out.product_name, out.ord_no});
    read_versions_[taken_up_code_] = out.version;
    render_g1_row(row);
    apply(clear_line_fields(m_, keeps_disc()));
    line_->clear_notes();
    taken_up_code_ = 0;
    refresh_class_totals();
    move_action_button(Ctl::cmd_add);
    line_->txt_product->setFocus();
}

void StockInEntryForm::cmd_delete_row_Click()
{
    if (lines_.count() == 1 && editing_saved) {
        state_.ask("LAST ROW IN MODIFICATION CANNOT BE DELETED.", mb_ok);
        return;
    }
    if (lines_.empty())
        return;
    const int row = lines_.count() == 1 ? 0 : grid_->g1->currentRow();
    if (row < 0 || row >= lines_.count())
        return;
    const long code = static_cast<long>(val(lines_.row(row)[col_inv_code]).units() / Money::scale);
    switch (delete_stock_line(state_.conn, m_, code, state_.cur_user_id)) {
        case DeleteResult::deleted:
        case DeleteResult::vanished:  // deleted elsewhere meanwhile: the grid follows the data file
            if (code == taken_up_code_)
                taken_up_code_ = 0;
            lines_.remove(row);
            render_g1();
            refresh_class_totals();
            break;
        case DeleteResult::sold:
            state_.ask("ROW CANNOT BE DELETED AS PRODUCT FROM THIS ENTRY IS SOLD.", mb_ok + mb_critical,
                       "TARVO : INVALID OPERATION");
            break;
        case DeleteResult::failed:
            state_.ask("DATA CAN NOT BE UPDATED. TRY AGAIN.", mb_ok + mb_critical, "TARVO ");
            break;
        case DeleteResult::not_held:
            state_.ask("THIS LINE IS NO LONGER HELD BY YOU. THE BILL WILL BE RELOADED.", mb_ok + mb_critical,
                       "TARVO ");
            drop_line_not_held(row);
            break;
    }
}

void StockInEntryForm::read_line_again(int row)
{
    if (row < 0 || row >= lines_.count())
        return;
    const long code = static_cast<long>(val(lines_.row(row)[col_inv_code]).units() / Money::scale);
    const std::optional<StoredLine> now = read_stored_line(state_.conn, m_, code);
    if (!now) {
        drop_line_not_held(row);
        return;
    }
    lines_.row(row) = row_for_saved_line(m_, *now);
    read_versions_[code] = now->version;
    if (code == taken_up_code_) {
        taken_up_code_ = 0;
        apply(clear_line_fields(m_, keeps_disc()));
        move_action_button(Ctl::cmd_add);
    }
    render_g1();
    refresh_class_totals();
}

void StockInEntryForm::drop_line_not_held(int row)
{
    // The row belongs to a document saved elsewhere now (a bill's SAVE
    // numbered the return): the grid keeps only what the user still holds.
    if (row < 0 || row >= lines_.count())
        return;
    const long code = static_cast<long>(val(lines_.row(row)[col_inv_code]).units() / Money::scale);
    if (code == taken_up_code_) {
        taken_up_code_ = 0;
        apply(clear_line_fields(m_, keeps_disc()));
        move_action_button(Ctl::cmd_add);
    }
    lines_.remove(row);
    render_g1();
    refresh_class_totals();
}

// The credit-note discount of the options stays from line to line; without
// it the credit note's discount goes with the line. Other members keep theirs.
bool StockInEntryForm::keeps_disc() const
{
    return !m_.fields.uses_cr_disc || !state_.opt_cr_disc.is_zero();
}

void StockInEntryForm::take_up_line(int row)
{
    if (row < 0 || row >= lines_.count())
        return;
    search_->disarm();
    apply(stock_in::take_up_line(m_, lines_.row(row)));
    taken_up_code_ = static_cast<long>(val(lines_.row(row)[col_inv_code]).units() / Money::scale);
    move_action_button(Ctl::cmd_modify);
}

int StockInEntryForm::row_of_code(long code) const
{
    if (code <= 0)
        return -1;
    const QString key = QString::number(code);
    for (int r = 0; r < lines_.count(); ++r)
        if (lines_.row(r)[col_inv_code] == key)
            return r;
    return -1;
}

// ---------------------------------------------------------------- grids

void StockInEntryForm::render_g1_row(int r)
{
    grid_->show_line(lines_, r);
}

void StockInEntryForm::render_g1()
{
    grid_->show_lines(lines_);
}

void StockInEntryForm::refresh_class_totals()
{
    summary_->show(stock_in::refresh_class_totals(lines_, state_.vat_scheme, m_));
}

void StockInEntryForm::Label11_Click()
{
    grid_->toggle_columns();
}

void StockInEntryForm::Label27_Click()
{
    lines_.sort_on_product();
    render_g1();
}

void StockInEntryForm::Label30_Click()
{
    lines_.sort_as_fed();
    render_g1();
}

void StockInEntryForm::go_to_grid()
{
    if (!lines_.empty())
        grid_->go_to_line(lines_.count());
}

}  // namespace tarvo::stock_in
