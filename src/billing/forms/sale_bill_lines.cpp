// The sale-bill screen's lines: ADD of a sale or a customer return, the
// quantity revisions and deletes in the item grid, CLEAR, the bill-wide
// discount and Reduce To Half.
#include "sale_bill_form.h"
#include "core/layout_units.h"

#include "sale_bill_item_grid.h"
#include "sale_bill_line_entry.h"
#include "sale_bill_party.h"
#include "sale_bill_return_grid.h"
#include "sale_bill_slot_bar.h"
#include "sale_bill_totals.h"
#include "sale_bill_widgets.h"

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
#include "screen_kit/grid_fit.h"
#include "screen_kit/screen_fit.h"
#include "screen_kit/sounds.h"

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
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>
#include <QValueAxis>

namespace tarvo::billing {

using namespace sale_widgets;

namespace {

// Qt reports the main Return key and the keypad Enter as different keys.
bool is_enter_key(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// A key that types a character (Enter, Esc and Backspace too), as a key
// press reports it; Delete, the arrows and the function keys type none.
bool typed_character(const QKeyEvent* e)
{
    // Delete is ruled out by its key, since it can arrive with a control character as its text.
    return !e->text().isEmpty() && e->key() != Qt::Key_Delete;
}

}  // namespace

// ---------------------------------------------------------------- line entry

int SaleBillForm::current_slot() const
{
    // The slot box is read afresh at each call. Code that rewrites the box, or may switch slots,
    // has to keep the number in a variable first.
    return BillSlots::slot_named(slot_bar_->txt_id->text());
}

void SaleBillForm::show_box(const EntryBox& b)
{
    // The answer is dropped, so this suits boxes that only inform; questions go to state_.ask
    // directly.
    state_.ask(b.prompt, b.style, b.title);
}

void SaleBillForm::focus_field(EntryField f)
{
    switch (f) {
        case EntryField::none:
            return;
        case EntryField::product:
            focus_product_field();
            return;
        // Unlike EntryField::product, which keeps to the field in use, this brings the list back
        // even when the bar-code box was showing.
        case EntryField::Combo_prod:
            show_product_field(false);
            line_->Combo_prod->setFocus();
            return;
        case EntryField::tex:
            tex->setFocus();
            return;
        case EntryField::txt_id:
            slot_bar_->txt_id->setFocus();
            return;
        case EntryField::txt_sqty:
            line_->txt_sqty->setFocus();
            return;
        case EntryField::txt_disc:
            line_->txt_disc->setFocus();
            return;
        case EntryField::txt_batch:
            line_->txt_batch->setFocus();
            return;
        case EntryField::tex_exp:
            line_->tex_exp->setFocus();
            return;
        case EntryField::txt_adr1:
            party_->txt_adr1->setFocus();
            return;
        case EntryField::combo_doc:
            party_->combo_doc->setFocus();
            return;
        case EntryField::combo_cust:
            party_->combo_cust->setFocus();
            return;
        case EntryField::txt_rate:
        case EntryField::txt_mrp:
        case EntryField::txt_s_rate: {
            QLineEdit* e = f == EntryField::txt_rate  ? line_->txt_rate
                           : f == EntryField::txt_mrp ? line_->txt_mrp
                                                      : line_->txt_s_rate;
            // A disabled box cannot take the focus, so it is enabled first, and it stays enabled
            // after the user leaves it.
            e->setEnabled(true);
            e->setFocus();
            return;
        }
    }
}

void SaleBillForm::cmd_add_Click()
{
    // The decision is made from the typed texts before anything is written. Its box and its
    // clearing of the discount apply on whichever road is taken, so a notice can appear and the
    // line still be added.
    const AddDecision d = decide_add(m_, bill_limits(state_, discount_unlocked_), tex->date(),
                                     line_->txt_sqty->text(), line_->txt_disc->text(), slots_.mod_mode);
    if (d.box)
        show_box(*d.box);
    if (d.empty_discount)
        line_->txt_disc->clear();
    if (d.road == AddDecision::refused) {
        focus_field(d.focus);
        return;
    }
    if (d.road == AddDecision::sale) {
        // A discount unlock serves one ADD. It is spent before the line is tried, so a line turned
        // away further on uses it up too.
        discount_unlocked_ = false;
        add_sale_line();
    } else if (d.road == AddDecision::customer_return) {
        // A return refused for its fields keeps the rate box as it was, to
        // be put right with the rest.
        if (!add_return_line())
            return;
        // A return opened the rate box through its negative quantity, so it is locked again here;
        // after a sale only the member's own setting below locks it.
        if (!m_.adding.disables_rate_always)
            line_->txt_rate->setEnabled(false);
    }
    if (m_.adding.disables_rate_always)
        line_->txt_rate->setEnabled(false);
    // The supervisor's unlocking of the rate lasts for one ADD as well.
    rate_unlocked_ = false;
    show_item_count();
    // Only the members that count their items hold a bill to the option.
    if (m_.parts.items_label && items_notice(item_grid_->shown_count(), state_.opt_max_items))
        state_.ask("NOTICE NUMBER OF ITEMS.", mb_information, "TARVO");
    line_->lbl_qty->clear();
    line_->txt_stk->clear();
    if (item_grid_->g1->rowCount() > 0)
        item_grid_->g1->scrollToItem(item_grid_->g1->item(item_grid_->g1->rowCount() - 1, 0));
}

// Works in a fixed order: gather the entry, plan it, ask the questions, write to the database, and
// only then touch the slots, the grid and the slot's file. Until the write has succeeded no line
// in hand has changed, so a refusal only needs to place the focus and return.
void SaleBillForm::add_sale_line()
{
    SaleEntry e;
    e.slot = current_slot();
    // The current row of g3 is used as an index into choice_.batches, so the two have to be filled
    // in the same order. With no row current, e.batch is left as it was created.
    const int row = g3->currentRow();
    e.mcode =
        line_->Combo_prod->currentIndex() >= 0 ? long(line_->Combo_prod->currentData().toLongLong()) : 0;
    // A line sells from a batch of the product it names, never from one
    // shown for another.
    if (row >= 0 && size_t(row) < choice_.batches.size() && choice_mcode_ == e.mcode)
        e.batch = choice_.batches[size_t(row)];
    e.product = line_->Combo_prod->currentText();
    e.qty = whole_even(val(line_->txt_sqty->text()));
    e.rate = val(line_->txt_rate->text());
    e.disc = stored_percent(val(line_->txt_disc->text()));
    e.packing = int(whole(val(line_->txt_pack->text())));
    e.sales_boy = int(whole(val(line_->txt_sb->text())));
    e.bill_date = tex->date();
    // The range is tested before mark is called; outside 1 to slot_count the entry keeps its
    // initial bill number.
    if (e.slot >= 1 && e.slot <= slot_count)
        e.bill_no = slots_.mark(e.slot).bill_no;

    const SalePlan plan = plan_sale_line(m_, e);
    if (plan.stop != EntryField::none) {
        focus_field(plan.stop);
        return;
    }
    // The questions come one after another, and the first answer other than Yes ends the ADD, with
    // the focus where that question wants it.
    for (const EntryQuestion& q : plan.questions)
        if (state_.ask(q.prompt, q.style, q.title) != ans_yes) {
            focus_field(q.on_refusal);
            return;
        }
    play_sound(state_.app_path, "WAIT");
    if (plan.low_price) {
        play_sound(state_.app_path, plan.low_price->sound);
        // Here only an outright No stops the line, whereas the questions above need an outright
        // Yes.
        if (state_.ask(plan.low_price->prompt, plan.low_price->style, plan.low_price->title) == ans_no) {
            focus_field(plan.low_price->on_refusal);
            return;
        }
    }
    const LineWrite w = write_sale_line(state_.conn, m_, e, plan, state_.cur_user_id);
    if (!w.ok) {
        show_box(*w.refusal);
        // Each kind of failure leaves the screen differently: a slot no longer held is read back
        // from the drafts, a shortage refreshes the batches and keeps the typed figures, and
        // anything else returns to the product list.
        if (w.not_held) {
            reload_slot(e.slot);
        } else if (w.short_of_stock) {
            // Short of stock: the batches as they stand now, the line as typed.
            reload_batches();
            line_->txt_sqty->setFocus();
        } else {
            focus_field(EntryField::Combo_prod);
        }
        return;
    }

    // The list and the grid grow together: row r of g1 stands for slots_.lines()[r], and the
    // deletes and revisions depend on that. The code returned by the write is what identifies the
    // line from here on.
    slots_.append(sale_bill_line(e, plan, w.code));
    item_grid_->append(slots_.lines().back());
    play_sound(state_.app_path, "item_add");
    recompute_slot_totals();
    reset_product_entry();
    line_->txt_disc->clear();
    open_discount_by_right();
    // Qt signals a text change only when the text differs, so the same number is put back by way
    // of an empty box to make the slot switch run again. The number has to be back before the
    // slot's file is rewritten, as that reads the current slot.
    slot_bar_->txt_id->setText(QString());
    slot_bar_->txt_id->setText(QString::number(e.slot));
    rewrite_slot_file();
}

void SaleBillForm::reload_batches()
{
    // Choosing the product again refills the entry, so the typed figures are set aside first and
    // put back at the very end, after the batch row has been selected.
    const QString qty = line_->txt_sqty->text(), rate = line_->txt_rate->text(),
                  disc = line_->txt_disc->text();
    // The batch in use is read off its label before the reload can change it. Dividing the units
    // by the scale leaves the whole number, so a label of 1234 gives 1234.
    const long code = val(line_->lbl_code->text()).units() / Money::scale;
    Combo_prod_Click();
    // The same batch is looked up by code, since its row may have moved. If it is gone, no row is
    // selected here.
    for (size_t r = 0; r < choice_.batches.size(); ++r)
        if (choice_.batches[r].code == code) {
            g3->setCurrentCell(int(r), 0);
            g3->selectRow(int(r));
        }
    line_->txt_sqty->setText(qty);
    line_->txt_rate->setText(rate);
    line_->txt_disc->setText(disc);
}

void SaleBillForm::reset_product_entry()
{
    // Read before the boxes are cleared: text in the bar-code box means the line came by bar code,
    // and the next one then starts in that same field.
    const bool bar_code = !line_->txt_prod->text().isEmpty();
    show_product_field(bar_code);
    focus_product_field();
    line_->Combo_prod->setCurrentIndex(-1);
    // Nothing of the line just added stays to be taken for the next one.
    for (QLineEdit* e : {line_->txt_prod, line_->txt_sqty, line_->txt_rate, line_->txt_pack}) e->clear();
    line_->lbl_code->clear();
    clear_product_colour();
    // p4 and msc2 may be null, so both are tested before they are hidden.
    if (p4)
        p4->hide();
    empty_choice_grids();
    for (QWidget* w : {static_cast<QWidget*>(g3), static_cast<QWidget*>(g4), static_cast<QWidget*>(g5)})
        w->hide();
    if (msc2)
        msc2->hide();
}

// Returns false when the fields, or the write itself, are refused; the typed fields then stand as
// they are. A return joins its own list through append_return and not slots_.lines(), so no row is
// added to g1 and the slot totals are not worked out again here.
bool SaleBillForm::add_return_line()
{
    ReturnEntry e;
    e.mcode =
        line_->Combo_prod->currentIndex() >= 0 ? long(line_->Combo_prod->currentData().toLongLong()) : 0;
    e.product = line_->Combo_prod->currentText();
    // A return is typed as a negative quantity but carried as a positive one: -3 becomes 3.
    e.qty = std::labs(whole_even(val(line_->txt_sqty->text())));
    line_->read_return(e);
    e.bill_date = tex->date();

    const ReturnCheck c = check_return_line(e);
    // A box without a stop is only a notice, and the return goes on to be written.
    if (c.box)
        show_box(*c.box);
    if (c.stop != EntryField::none) {
        focus_field(c.stop);
        return false;
    }
    const LineWrite w = write_return_line(state_.conn, e, state_.cur_user_id);
    if (!w.ok) {
        show_box(*w.refusal);
        return false;
    }
    slots_.append_return(return_grid_line(e, w.code));
    show_returns();
    reset_product_entry();
    return true;
}

void SaleBillForm::show_return_fields(bool shown)
{
    line_->show_return_fields(shown);
}

void SaleBillForm::txt_sqty_Change()
{
    // A member without customer returns never shows their boxes.
    if (!m_.returns.typed_on_bill)
        return;
    // The sign alone tells a return from a sale: -2 shows the return fields and opens the rate, 2
    // hides them and locks it for anyone but a super user.
    if (val(line_->txt_sqty->text()) < Money{}) {
        // A mod_mode of -1 admits no new return, so the return fields are not opened.
        if (slots_.mod_mode == -1) {
            state_.ask("CREDIT NOTE ADDITION IN MODIFICATION NOT POSSIBLE.", mb_critical, "TARVO");
            return;
        }
        show_return_fields(true);
        line_->txt_rate->setEnabled(true);
        return;
    }
    show_return_fields(false);
    if (!state_.is_super_user())
        line_->txt_rate->setEnabled(false);
}

void SaleBillForm::txt_disc_DblClick()
{
    if (!supervisor_unlocks())
        return;
    // One unlocking opens both uses of the discount: the box for the next line and Command4 for
    // the whole slot.
    line_->txt_disc->setReadOnly(false);
    Command4->setEnabled(true);
}

void SaleBillForm::Label1_DblClick()
{
    // A user with the right opens the rate without a supervisor, and rate_unlocked_ is then left
    // alone: the flag marks only a rate opened by a supervisor.
    if (!rights_("all_rate")) {
        if (!supervisor_unlocks())
            return;
        rate_unlocked_ = true;
    }
    line_->txt_rate->setEnabled(true);
    line_->txt_rate->setFocus();
}

void SaleBillForm::unit_rate_from_mrp()
{
    line_->unit_rate_from_mrp();
}

void SaleBillForm::txt_batch_Change()
{
    if (line_->Combo_prod->currentIndex() < 0)
        return;
    // The lookup runs on the text as it stands, together with the chosen product. Text that
    // matches no batch leaves the other boxes untouched, so a batch not on record can be typed in
    // by hand.
    const std::optional<KnownBatch> b = find_batch(
        state_.conn, long(line_->Combo_prod->currentData().toLongLong()), line_->txt_batch->text());
    if (!b)
        return;
    (b->incl ? line_->opt_incl : line_->opt_exclusive)->setChecked(true);
    unit_rate_from_mrp();
    line_->txt_mrp->setText(b->mrp_in.fmt2());
    line_->tex_exp->setText(fmt_expiry(b->exp_dt));
    line_->txt_vr->setText(b->tax_rate.fmt2());
    // The batch's own rate comes last: the MRP and VAT just set work a unit
    // rate out of the MRP, which must not stand in for the rate the batch
    // was sold at.
    line_->txt_rate->setText(b->rate.fmt4());
    line_->txt_s_rate->setText(b->rate.fmt4());
}

void SaleBillForm::txt_stk_DblClick()
{
    if (line_->Combo_prod->currentIndex() < 0) {
        if (line_->Combo_prod->isVisible())
            line_->Combo_prod->setFocus();
        return;
    }
    // The minimum stock is edited in its own box and stored by this double-click; the outcome is
    // reported either way.
    show_box(write_min_stock(state_.conn, long(line_->Combo_prod->currentData().toLongLong()),
                             whole(val(line_->txt_stk->text()))));
}

void SaleBillForm::lbl_code_Click()
{
    const long code = whole(val(line_->lbl_code->text()));
    // A label that reads as 0 names no stock row, so there is nothing to print labels for.
    if (code == 0)
        return;
    // show_labels can be unset, in which case the click does nothing.
    if (show_labels)
        show_labels(LabelSource{.stock_row = code});
}

// Enlarges the batch grid while it has the focus and puts it back when it leaves. With p4 present
// the panel is what moves and g3 fills it less 4 pixels; without it g3 moves by itself. The place
// to return to is taken from Picture3 at each call, so a moved or resized screen is followed.
void SaleBillForm::g3_focus(bool in)
{
    QFont f = g3->font();
    f.setPointSize(in ? 12 : 10);
    g3->setFont(f);
    g3->verticalHeader()->setDefaultSectionSize(in ? 23 : row_height);
    QWidget* moved = p4 ? static_cast<QWidget*>(p4) : static_cast<QWidget*>(g3);
    const QRect home = returns_->Picture3->geometry();
    const QRect wide(33, 250, 936, home.height());
    moved->setGeometry(in ? wide : home);
    if (p4)
        g3->setGeometry(0, 0, moved->width(), moved->height() - 4);
    // The columns grow and shrink with the grid and its font.
    fit_columns_to_cells(g3);
    if (in) {
        // The wide rectangle reaches over its neighbours, so it has to come to the front.
        moved->raise();
        // The first row is made current only when none is, so a batch already chosen survives the
        // return of the focus.
        if (g3->rowCount() > 0 && g3->currentRow() < 0)
            g3->setCurrentCell(0, 0);
    }
}

// ---------------------------------------------------------------- lines and returns

void SaleBillForm::recompute_slot_totals()
{
    const int slot = current_slot();
    item_grid_->show_slot(slots_.lines(), slot);
    // The labels of all the slots are redone, not just the current one, because moving a line
    // changes two slots at once.
    for (int s = 1; s <= slot_count; ++s) set_label_caption(s, slots_.label_caption(s));
}

void SaleBillForm::rewrite_slot_file()
{
    // The namespace keeps this from being taken for a call to the member itself.
    billing::rewrite_slot_file(state_.user_temp_dir, m_, slots_, current_slot(), state_.user_name);
}

void SaleBillForm::show_item_count()
{
    slot_bar_->totals().show_items(item_grid_->shown_count());
}

void SaleBillForm::remove_g1_row(int row)
{
    // Takes away the grid row only. The caller removes the same line from slots_, or the row
    // numbers stop matching.
    item_grid_->g1->removeRow(row);
}

// Throws away what is in hand for the slot and builds it again from the stored drafts. The order
// matters: old lines out, mark reset, drafts in, slot switch run again, and only then the
// modification ended and the totals, file and count redone from the result.
void SaleBillForm::reload_slot(int slot)
{
    // Callers may pass 0 when the line or the slot was not found; such a number is ignored.
    if (slot < 1 || slot > slot_count)
        return;
    remove_lines(slots_.codes(slot));
    // The date outlives the reset of the mark, and whether a saved bill was held has to be noted
    // before the reset wipes it.
    const QString date = slots_.mark(slot).date;
    const bool held_saved_bill = slots_.mark(slot).modified;
    slots_.mark(slot) = SlotMark{};
    slots_.mark(slot).date = date;
    std::vector<DraftLine> drafts = load_drafts(state_.conn, m_, state_.cur_user_id);
    // The drafts loaded may belong to other slots, and some may already be in hand. Both are
    // dropped, so that no line appears twice.
    std::erase_if(drafts, [slot, this](const DraftLine& d) {
        return d.line.slot != slot || slots_.line(d.line.code) != nullptr;
    });
    take_drafts(slots_, drafts);
    show_lines();
    // The slot switch runs again over the slot read back: a saved bill no
    // longer held leaves modification.
    slot_bar_->txt_id->setText(QString());
    slot_bar_->txt_id->setText(QString::number(slot));
    if (slots_.mod_mode == 0)
        lock_slots(false);
    // A modification that ended here (released elsewhere, its hold lost,
    // cancelled) leaves nothing of that bill: the slot is a new bill's, with
    // no patient, doctor or product of the bill let go.
    if (held_saved_bill && !slots_.mark(slot).modified)
        forget_released_bill(slot);
    recompute_slot_totals();
    rewrite_slot_file();
    show_item_count();
}

void SaleBillForm::forget_released_bill(int slot)
{
    slots_.party(slot) = SlotParty{};
    // The boxes on screen and mod_mode belong to the current slot, so for another slot forgetting
    // the party is enough.
    if (slot != current_slot())
        return;
    // A slot left without any line keeps the slot switch from running over
    // it: the modification ends here as well.
    slots_.mod_mode = 0;
    lock_slots(false);
    slots_.cur_bill_no = 0;
    slots_.bill_cr_note_no = 0;
    show_bill_in_hand();
    party_->clear_customer();
    party_->clear_doctor();
    // Emptied a second time, so that anything the clearing of the boxes may have put into the
    // slot's party does not stay.
    slots_.party(slot) = SlotParty{};
    line_->Combo_prod->setCurrentIndex(-1);
    // Called directly, so it runs even when the list already had nothing chosen and Qt signals no
    // change.
    Combo_prod_Change();
    line_->txt_disc->clear();
    line_->lbl_code->clear();
    line_->lbl_qty->clear();
    line_->txt_stk->clear();
}

void SaleBillForm::remove_lines(const std::vector<long>& codes)
{
    // Each line is looked up again by its code because every removal shifts the rows: once row 1
    // is gone, the line from row 2 stands in row 1. The grid row goes first, while its index still
    // matches the list.
    for (long code : codes) {
        for (int r = 0; size_t(r) < slots_.lines().size(); ++r)
            if (slots_.lines()[size_t(r)].code == code) {
                remove_g1_row(r);
                break;
            }
        slots_.remove(code);
    }
}

// Returns true when the key is used up here and false when the grid should handle it itself.
bool SaleBillForm::g1_KeyDown(QKeyEvent* e)
{
    const int row = item_grid_->g1->currentRow();
    switch (e->key()) {
        case Qt::Key_F8:
            focus_product_field();
            return true;
        case Qt::Key_F4:
            if (m_.parts.profit_key && (state_.is_super_user() || rights_("show_prate_sale")))
                state_.ask(profit_prompt(bill_profit(state_.conn, m_, state_.cur_user_id, current_slot())),
                           mb_information, "TARVO");
            // The count is brought up to date whether or not the profit was shown.
            show_item_count();
            return true;
        case Qt::Key_Down:
        case Qt::Key_Up:
            // Hidden rows still count as rows of the grid, so the plain arrow movement would land
            // on them.
            return item_grid_->step_over_hidden(e->key());
        case Qt::Key_Delete: {
            if (e->modifiers() & Qt::ShiftModifier)
                return false;
            const int slot = current_slot();
            // With no visible line under the cursor there is nothing to delete. The notice is
            // given only for a slot that has a bill number and fewer than two lines; testing for
            // slot 0 comes first, before its mark is read.
            if (row < 0 || item_grid_->g1->isRowHidden(row)) {
                if (slot != 0 && slots_.mark(slot).bill_no != 0 && slots_.count(slot) < 2)
                    state_.ask("LAST ROW IN THIS BILL CAN NOT BE DELETED.", mb_information, "TARVO");
                return true;
            }
            const long code = slots_.lines()[size_t(row)].code;
            // The database goes first. The list and the grid follow only when the delete is
            // reported done, so a refused delete leaves the line on screen.
            const LineChange c = delete_sale_line(state_.conn, m_, slots_, slot, code, state_.cur_user_id);
            if (c.box)
                show_box(*c.box);
            if (c.not_held)
                reload_slot(slot);
            if (!c.done)
                return true;
            slots_.remove(code);
            remove_g1_row(row);
            play_sound(state_.app_path, "item_delete");
            recompute_slot_totals();
            rewrite_slot_file();
            show_item_count();
            return true;
        }
        default:
            show_item_count();
            return false;
    }
}

void SaleBillForm::g1_DblClick()
{
    const int row = item_grid_->g1->currentRow();
    if (row < 0 || size_t(row) >= slots_.lines().size())
        return;
    if (!m_.slot_bar.moves_lines || (m_.slot_bar.move_follows_kle_gkk && state_.opt_kle_gkk == 1))
        return;
    const BillLine& line = slots_.lines()[size_t(row)];
    bool ok = false;
    // The next slot is offered as the answer, so a line in slot 2 suggests 3. Without a message
    // handler ok stays false, just as for a cancelled box.
    const QString answer = state_.msg ? state_.msg->input("MOVE ITEM TO OTHER BILL ID", "TARVO",
                                                          QString::number(line.slot + 1), &ok)
                                      : QString();
    // Copied out before the move, since a reload needs the slot the line came from.
    const int from = line.slot;
    const MoveOutcome o =
        move_sale_line(state_.conn, m_, slots_, line.code, from, state_.cur_user_id, answer, ok);
    if (o.box)
        show_box(*o.box);
    if (o.not_held)
        reload_slot(from);
    if (o.moved == 0)
        return;
    slots_.move(line.code, o.moved);
    // Column 18 holds the slot number of the row. It is set before the totals are redone, which
    // also shows the current slot's lines again.
    item_grid_->g1->item(row, 18)->setText(QString::number(o.moved));
    recompute_slot_totals();
}

void SaleBillForm::cmd_clear_Click()
{
    const int slot = current_slot();
    const ClearPlan p = plan_clear(slots_, slot);
    if (p.refusal) {
        show_box(*p.refusal);
        return;
    }
    // Only some members ask first. The second button is the default, so a stray Enter does not
    // clear the bill.
    if (m_.slot_bar.clear_asks &&
        state_.ask(clear_question(slot), mb_yes_no + mb_default2, "TARVO") != ans_yes)
        return;
    const LineChange c = clear_lines(state_.conn, m_, slots_, slot, p.codes, state_.cur_user_id);
    if (c.box)
        show_box(*c.box);
    if (c.not_held)
        reload_slot(slot);
    if (c.done) {
        // The codes planned before the write are the ones taken out, so the screen loses the same
        // lines the database did.
        remove_lines(p.codes);
        recompute_slot_totals();
        rewrite_slot_file();
        show_item_count();
    }
    slot_bar_->txt_id->setFocus();
}

// ---------------------------------------------------------------- line changes

void SaleBillForm::show_line(long code)
{
    // The index found in the list is also the grid row, which is why it can be passed straight on.
    // A code not in hand changes nothing.
    for (int r = 0; size_t(r) < slots_.lines().size(); ++r)
        if (slots_.lines()[size_t(r)].code == code) {
            item_grid_->show_line(r, slots_.lines()[size_t(r)]);
            return;
        }
}

void SaleBillForm::refresh_g1_cells()
{
    for (const BillLine& l : slots_.lines()) show_line(l.code);
}

StepOutcome SaleBillForm::quantity_step(long code, int step)
{
    play_sound(state_.app_path, "WAIT");
    // Noted before the step, for the reload if the hold is lost. An unknown code gives slot 0,
    // which reload_slot ignores.
    const int slot = slots_.line(code) ? slots_.line(code)->slot : 0;
    const StepOutcome o = step_quantity(state_.conn, m_, slots_, code, step, state_.cur_user_id);
    if (!o.done) {
        if (o.box) {
            show_box(*o.box);
            if (o.not_held) {
                reload_slot(slot);
                return o;
            }
            // After a shortage the focus stays where it is, so another quantity can be tried on
            // the same line.
            if (!o.short_of_stock)
                focus_field(EntryField::Combo_prod);
        }
        return o;
    }
    show_line(code);
    play_sound(state_.app_path, "item_add");
    recompute_slot_totals();
    rewrite_slot_file();
    return o;
}

void SaleBillForm::revise_quantity(long code)
{
    // The code has to belong to a line in hand, as the result is not tested; g1_KeyPress takes it
    // from the current row.
    const long old_qty = slots_.line(code)->qty;
    bool ok = false;
    const QString answer =
        state_.msg ? state_.msg->input(revision_prompt, "TARVO", QString::number(old_qty), &ok) : QString();
    const Revision r = plan_revision(old_qty, answer, ok);
    if (r.kind == Revision::nothing)
        return;
    if (r.kind == Revision::delete_line) {
        // A revision that amounts to a delete goes through the Delete key's own path, with its
        // checks and its file rewrite. That path works on the current row, which is the line being
        // revised.
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        g1_KeyDown(&del);
        return;
    }
    // The change is made in single steps, each written and shown by itself. A step of 1 with a
    // count of 3 takes 5 to 8 in three writes, and if the third is refused the line stays at 7.
    for (int i = 0; i < r.count; ++i) {
        const StepOutcome o = quantity_step(code, r.step);
        // The slot has just been read back, so the line may no longer exist and the loop must not
        // go on with it.
        if (o.not_held)
            return;
        // A batch out of stock refuses every further unit as well.
        if (!o.done && (m_.revision.stops_on_failure || o.short_of_stock || !o.box))
            break;
    }
    rewrite_slot_file();
}

bool SaleBillForm::g1_KeyPress(QKeyEvent* e)
{
    const bool enter = is_enter_key(e) && m_.revision.by_enter;
    // Taken from the character rather than the key, so the keypad and the main keys both work.
    const int step = e->text() == "+" ? 1 : e->text() == "-" ? -1 : 0;
    const int row = item_grid_->g1->currentRow();
    const bool on_line = row >= 0 && size_t(row) < slots_.lines().size();
    if (!enter && step == 0) {
        // Any other typed character only brings the grid and the slot's item
        // file up to date; the key goes on to the grid.
        if (typed_character(e) && on_line) {
            item_grid_->g1->viewport()->update();
            totals().lbl_cr->update();
            rewrite_slot_file();
        }
        return false;
    }
    // With no visible line the key is still used up, so the grid does not act on it.
    if (!on_line || item_grid_->g1->isRowHidden(row))
        return true;
    const long code = slots_.lines()[size_t(row)].code;
    if (enter)
        revise_quantity(code);
    else
        quantity_step(code, step);
    show_item_count();
    return true;
}

void SaleBillForm::Command4_Click()
{
    const Money d = stored_percent(val(line_->txt_disc->text()));
    // A figure out of range is left in the box to be corrected, while one above the user's limit
    // is cleared.
    if (const std::optional<EntryBox> box = check_discount_range(d)) {
        show_box(*box);
        line_->txt_disc->setFocus();
        return;
    }
    if (const std::optional<EntryBox> box =
            check_discount_limit(bill_limits(state_, discount_unlocked_), d)) {
        show_box(*box);
        line_->txt_disc->clear();
        line_->txt_disc->setFocus();
        return;
    }
    // Spent only after the limits have been checked with it, and before the write, so one
    // unlocking covers one bill-wide discount.
    discount_unlocked_ = false;
    show_slot_change(discount_slot(state_.conn, m_, slots_, current_slot(), d, state_.cur_user_id));
}

bool SaleBillForm::show_slot_change(const SlotChange& c)
{
    // The cells are refreshed before the outcome is looked at, because a command that stopped
    // half-way may already have changed some lines.
    refresh_g1_cells();
    // A command ended half-way leaves the labels and the item file as they were.
    if (!c.ok) {
        // A failed change has to carry a box, as it is shown without a test.
        show_box(*c.box);
        if (c.not_held)
            reload_slot(current_slot());
        if (line_->Combo_prod->isVisible())
            line_->Combo_prod->setFocus();
        return false;
    }
    recompute_slot_totals();
    rewrite_slot_file();
    return true;
}

void SaleBillForm::cmd_half_Click()
{
    // This looks at the lines of all slots together, so an empty current slot still goes on to
    // halve_slot while another slot has lines.
    if (slots_.lines().empty())
        return;
    play_sound(state_.app_path, "WAIT");
    // On failure show_slot_change has already shown the box and placed the focus. The sound is
    // handed in as a callback for halve_slot to play.
    if (!show_slot_change(halve_slot(state_.conn, m_, slots_, current_slot(), state_.cur_user_id,
                                     [this] { play_sound(state_.app_path, "item_add"); })))
        return;
    if (line_->Combo_prod->isVisible())
        line_->Combo_prod->setFocus();
}

}  // namespace tarvo::billing
