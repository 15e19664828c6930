// The stock-in entry screen's document: the lines left unsaved brought
// back at opening, a saved entry opened again with its panels, SAVE, PRINT
// and the bar-code labels, and the new entry after a SAVE. The checks and
// statements are the stock_in library's.
#include "stock_in_entry.h"

#include "accounts_panels.h"
#include "class_summary_view.h"
#include "core/dates.h"
#include "core/shared_state.h"
#include "header_panel.h"
#include "item_grid_view.h"
#include "previous_purchases.h"
#include "stock_in/figures.h"
#include "stock_in/stock_in_data.h"
#include "stock_in/stock_in_print.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableWidget>

namespace tarvo::stock_in {

void StockInEntryForm::load_unsaved_lines()
{
    const std::vector<StoredLine> rows =
        stock_in::load_unsaved_lines(state_.conn, m_, state_.cur_user_id, draft_op);
    if (rows.empty())
        return;
    const StoredLine& first = rows.front();
    // The entry's identity comes from its rows whatever the supplier list
    // holds: its voucher number (SAVE keeps it, and never takes a second
    // one for the same purchase), number, dates and location. Under a fixed
    // party only rows that carry it are a saved entry's; the drafts of a new
    // one (and a sale bill's returns) leave the header as it opened.
    entry_supcode_ = first.supcode;
    int at = -1;
    if (m_.party == PartyKind::supplier) {
        at = header_->combo_accounts->findData(QVariant::fromValue<qlonglong>(first.supcode));
        if (at >= 0) {
            header_->combo_accounts->setCurrentIndex(at);
            combo_accounts_Click();
        } else {
            // A supplier the list cannot show: the user chooses one before SAVE.
            header_->combo_accounts->setCurrentIndex(-1);
            line_->lbl_msg->setText("SELECT ACCOUNT.");
        }
    }
    if (m_.party != PartyKind::fixed || first.supcode == m_.party_code) {
        header_->txt_vno->setText(QString::number(first.vno));
        header_->txt_bill_no->setText(first.bill_no);
        editing_saved = first.vno > 0;
        // A saved note comes back under its own customer.
        if (header_->txt_cust && editing_saved)
            header_->txt_cust->setEditText(first.cust_name);
    }
    // The bill date first: it carries the accounting and due dates along,
    // and the accounting date is then set to the lines' own.
    if (m_.parts.bill_date) {
        set_date_text(header_->tex1, first.bill_date);
        set_date_text(header_->tex, first.vdate);
    } else if (QLineEdit* date_box = box(m_.bill_date_box)) {
        set_date_text(date_box, first.bill_date);
    }
    if (m_.parts.transport_fields)
        (first.out_state == 1 ? header_->out_state : header_->Option1)->setChecked(true);
    for (const StoredLine& s : rows) lines_.append(row_for_draft_line(m_, s));
    render_g1();
    // Lines on the screen: no saved entry may be opened over them.
    header_->pre_bills->setEnabled(false);
    if (m_.parts.orders && state_.opt_kle_gkk == 1 && at >= 0)
        header_->combo_accounts->setEnabled(false);
    line_->Frame1->setEnabled(true);
    // A saved purchase opened again and left unsaved brings its panels back.
    if (m_.parts.accounts_panel) {
        load_bill_accounts();
        recompute_panel_total();
        recompute_returns_total();
    }
    refresh_class_totals();
}

// Refills both panels from the purchase's day-book rows and binds each box
// to the row it shows, so that the next SAVE changes those rows in place.
void StockInEntryForm::load_bill_accounts()
{
    const long vno = header_->vno();
    if (!accounts_ || vno <= 0)
        return;
    // The additions and deductions stand against the entry's own supplier,
    // also when the list can no longer show it.
    const long supcode = header_->combo_accounts->currentIndex() >= 0
                             ? header_->combo_accounts->currentData().toLongLong()
                             : entry_supcode_;
    const SavedPanels p = panels_from_rows(read_panel_rows(state_.conn, vno), supcode);
    accounts_->show_saved(p);
    if (p.header) {
        const SavedHeader& h = *p.header;
        set_date_text(header_->tex1, h.bill_date);
        set_date_text(header_->tex, h.input_date);
        set_date_text(accounts_->tex_due, h.due_date);
        set_date_text(header_->tex_lrdate, h.lr_date);
        // The data file keeps "-" for a purchase saved without an L.R. number.
        header_->txt_lrno->setText(h.lr_no == "-" ? QString() : h.lr_no);
    }
}

// ---------------------------------------------------------------- saved entries

void StockInEntryForm::pre_bills_Click()
{
    // A saved entry opened over a draft would take the draft's lines into
    // it: the draft is saved or cleared first.
    if (!lines_.empty()) {
        state_.ask("COMPLETE EXISING ENTRY", mb_ok + mb_critical, "TARVO INVALID OPERATION");
        line_->txt_product->setFocus();
        return;
    }
    if (m_.party == PartyKind::supplier && header_->combo_accounts->currentIndex() < 0) {
        state_.ask("SELECT SUPPLIER", mb_ok + mb_critical, "TARVO INVALID SELECTION");
        header_->combo_accounts->setFocus();
        return;
    }
    const long supcode = header_->supplier();
    const std::vector<SavedEntry> entries = list_saved_entries(state_.conn, m_, supcode);
    // A list of notes is left as it was when there is none.
    if (m_.saved_list == SavedList::supplier_bills)
        header_->Combo_bills->clear();
    if (entries.empty())
        return;
    header_->Combo_bills->clear();
    for (const SavedEntry& e : entries)
        header_->Combo_bills->addItem(e.bill_no, QVariant::fromValue<qlonglong>(e.key));
    header_->Combo_bills->setCurrentIndex(m_.saved_list == SavedList::numbered_notes ? 0 : -1);
    header_->Combo_bills->setEnabled(true);
    header_->Combo_bills->setFocus();
}

void StockInEntryForm::open_saved_entry()
{
    const int at = header_->Combo_bills->currentIndex();
    if (at < 0 || !lines_.empty())
        return;
    const long key = header_->Combo_bills->itemData(at).toLongLong();
    // The lines are taken over first: an entry another workstation took
    // since the list was read is refused before the form changes.
    const OpenedEntry opened = load_saved_entry(state_.conn, m_, key, state_.cur_user_id);
    if (opened.result == OpenResult::refused) {
        state_.ask("NO BILL FOUND OR OPENED FOR MODIFICATION ON OTHER COMPUTER.", mb_ok);
        return;
    }
    if (opened.result == OpenResult::failed) {
        state_.ask("DATA CAN NOT BE UPDATED. TRY AGAIN.", mb_ok + mb_critical, "TARVO ");
        return;
    }
    const StoredLine& first = opened.lines.front();
    header_->txt_vno->setText(QString::number(first.vno));
    header_->txt_bill_no->setText(first.bill_no);
    if (header_->txt_cust)
        header_->txt_cust->setEditText(first.cust_name);
    grid_->g1->setUpdatesEnabled(false);
    load_bill_accounts();
    entry_supcode_ = first.supcode;
    if (m_.parts.transport_fields)
        (first.out_state == 1 ? header_->out_state : header_->Option1)->setChecked(true);
    set_date_text(box(m_.bill_date_box), first.bill_date);
    if (m_.line_date_source == LineDateSource::input_date)
        set_date_text(header_->tex, first.vdate);
    append_saved_lines(opened.lines);
    grid_->g1->setUpdatesEnabled(true);

    editing_saved = true;
    if (m_.party == PartyKind::supplier)
        header_->combo_accounts->setEnabled(false);
    header_->Combo_bills->setEnabled(false);
    // Lines join the entry on the screen: no second one may join them.
    if (m_.reopening.appends)
        header_->pre_bills->setEnabled(false);
    recompute_panel_total();
    recompute_returns_total();
    refresh_class_totals();
    line_->Frame1->setEnabled(true);
    line_->txt_product->setFocus();
    cmd_print->setEnabled(false);
}

void StockInEntryForm::append_saved_lines(const std::vector<StoredLine>& rows)
{
    for (const StoredLine& line : rows) {
        lines_.append(row_for_saved_line(m_, line));
        read_versions_[line.code] = line.version;
    }
    render_g1();
}

void StockInEntryForm::clear_lines()
{
    lines_.clear();
    taken_up_code_ = 0;
    render_g1();
}

// ---------------------------------------------------------------- SAVE

SaveFields StockInEntryForm::read_save_fields() const
{
    SaveFields f;
    f.supplier_chosen = header_->combo_accounts->currentIndex() >= 0;
    f.bill_no = header_->txt_bill_no->text();
    if (QLineEdit* date_box = box(m_.bill_date_box))
        f.bill_date = date_box->displayText();
    f.input_date = header_->tex->displayText();
    if (QLineEdit* due = due_date_box())
        f.due_date = due->displayText();
    if (header_->txt_lrno) {
        f.lr_no = header_->txt_lrno->text();
        f.lr_date = header_->tex_lrdate->displayText();
    }
    f.lines = lines_.count();
    if (m_.parts.accounts_panel) {
        const PanelFigures p = read_panel_figures();
        f.total = panel_total(p);
        f.returns_total = returns_total(p);
    }
    return f;
}

StockDocument StockInEntryForm::read_document() const
{
    StockDocument d;
    d.header = read_entry_header();
    if (header_->txt_cust)
        d.cust_name = header_->txt_cust->currentText();
    if (QLineEdit* due = due_date_box())
        d.due_date = parse_short_date(due->displayText());
    if (header_->txt_lrno) {
        d.lr_no = header_->txt_lrno->text();
        d.lr_date = parse_short_date(header_->tex_lrdate->displayText());
    }
    d.outside_state = header_->out_state && header_->out_state->isChecked();
    d.panels = read_panel_figures();
    for (const GridRow& r : lines_.rows())
        d.line_codes.push_back(static_cast<long>(val(r[col_inv_code]).units() / Money::scale));
    return d;
}

void StockInEntryForm::cmd_save_Click()
{
    // A box left by the click on SAVE is checked before anything else, as
    // leaving it with the keyboard would have been.
    if (QWidget* w = pending_validation_) {
        pending_validation_ = nullptr;
        if (!validate_leaving(w))
            return;
    }
    // Stamping walks the grid's rows; moving through them must not take a
    // line up into the fields.
    const bool held = grid_->hold_row_fill;
    grid_->hold_row_fill = true;
    const auto restore = qScopeGuard([this, held] { grid_->hold_row_fill = held; });

    // The header first, then the panels' boxes, then the totals.
    const LineCheck header =
        check_save_header(m_, read_save_fields(), state_.fin_yr_start, state_.fin_yr_end);
    if (!header.ok) {
        show_check(header);
        return;
    }
    if (m_.parts.accounts_panel) {
        // Both totals are worked out afresh: a box typed into and not yet
        // left has not updated its total.
        recompute_panel_total();
        recompute_returns_total();
        for (Ctl c : checked_panel_boxes()) {
            const LineCheck check = accounts_->check(c);
            if (!check.ok) {
                show_check(check);
                return;
            }
        }
    }
    repaint();
    const LineCheck check = check_save_totals(m_, read_save_fields());
    if (!check.ok) {
        show_check(check);
        return;
    }
    const StockDocument doc = read_document();
    const SaveOutcome out = save_stock_entry(state_.conn, m_, doc, state_.cur_user_id);
    if (!out.ok) {
        // Nothing of the save stayed; the entry waits in the form as it was.
        state_.ask(out.prompt, out.style, out.title);
        // Lines that are no longer all the user's: the screen shows again
        // what the user still holds.
        if (out.lines_lost) {
            clear_lines();
            draft_op = m_.op;
            load_unsaved_lines();
        }
        return;
    }
    header_->txt_vno->setText(QString::number(out.vno));
    last_saved_number = out.number;
    if (m_.parts.accounts_panel)
        last_saved_supplier = doc.header.supcode;
    reset_entry_form();
    if (accounts_)
        accounts_->hide_returns();
    editing_saved = false;
    (m_.party == PartyKind::supplier ? static_cast<QWidget*>(header_->combo_accounts) : line_->txt_product)
        ->setFocus();
    cmd_print->setEnabled(true);
    history_->hide();
    emit entry_reset();
    // Said on the message line, where it stays until the next entry's first
    // word: the clerk writes the number on the supplier's bill.
    line_->lbl_msg->setText(m_.numbering == Numbering::taken_in_save
                                ? QString("SAVED. NO %1").arg(out.number)
                                : QString("SAVED. VOUCHER NO %1").arg(out.vno));
}

// ---------------------------------------------------------------- PRINT, labels

void StockInEntryForm::cmd_print_Click()
{
    // A numbered note prints by its number, a bill by its voucher number.
    const long printed = m_.numbering == Numbering::taken_in_save ? last_saved_number : last_saved_vno;
    print_stock_entry(state_, m_, printed, last_saved_supplier);
}

void StockInEntryForm::Command3_Click()
{
    if (last_saved_vno == 0)
        return;
    if (show_labels)
        show_labels(LabelSource{.voucher = last_saved_vno});
}

void StockInEntryForm::reset_entry_form()
{
    last_saved_vno = header_->vno();
    clear_lines();
    entry_supcode_ = 0;
    header_->reset(can_reopen());
    summary_->clear();
    if (accounts_)
        accounts_->clear(header_->tex1->displayText());
}

}  // namespace tarvo::stock_in
