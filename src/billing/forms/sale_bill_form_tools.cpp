// The sale-bill form's side tools: the earlier-patient list and the random
// patient, the regular customer's product list, Copy, the regular
// customers' upkeep, the history windows' clicks, the estimate, the quick
// stock-row editor and the order request on Enter in the product list.
#include "billing/bill_finder.h"
#include "billing/estimate.h"
#include "billing/figures.h"
#include "billing/handed_rows.h"
#include "billing/order_request.h"
#include "billing/party_fills.h"
#include "billing/stock_row_edit.h"
#include "core/shared_state.h"
#include "express_inv.h"
#include "frm_estimate.h"
#include "frm_reg_prods.h"
#include "sale_bill_form.h"

#include <QChartView>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>

namespace tarvo::billing {

namespace {

// The strip of the side tools sits over the item grid, which gives it room.
constexpr int tools_top = 404;
// The item grid starts this far below tools_top and gives up the same height, so it runs from 432
// to 600 and its lower edge stays at 404 + 196.
constexpr int tools_height = 28;

QPushButton* tool_button(QWidget* parent, const QString& name, const QString& text, int x, int w)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(x, tools_top + 1, w, 26);
    b->setAutoDefault(false);
    return b;
}

// A cell never filled has no item, and item() then returns null; it reads as an empty text here,
// which toLong() turns into 0.
QString cell(const QTableWidget* t, int row, int column)
{
    const QTableWidgetItem* it = t->item(row, column);
    return it ? it->text() : QString();
}

}  // namespace

void SaleBillForm::build_tools()
{
    int x = 4;
    // Hands out places from left to right: returns the left edge of a control w wide and moves x
    // past it and a gap of 4. The first call with 150 returns 4 and leaves x at 158, so the order
    // of the calls below is the order on the strip.
    const auto next = [&x](int w) {
        const int at = x;
        x += w + 4;
        return at;
    };
    if (m_.parts.return_fills) {
        Command2 = tool_button(this, "Command2", "Fill Returnable Products", next(150), 150);
        party_->Command6 = tool_button(this, "Command6", "Fill All Products Supllier", next(160), 160);
        Command7 = tool_button(this, "Command7", "Fill (All Suppliers)", next(130), 130);
    } else {
        Command2 = tool_button(this, "Command2", m_.customer_products_caption, next(70), 70);
    }
    if (m_.parts.add_customer)
        Command7 = tool_button(this, "Command7", "U.P", next(40), 40);
    if (m_.parts.estimate)
        Command8 = tool_button(this, "Command8", "&ESTIMATE", next(84), 84);
    if (m_.parts.copy) {
        txt_copy = new QLineEdit(this);
        txt_copy->setObjectName("txt_copy");
        txt_copy->setGeometry(next(70), tools_top + 3, 70, 22);
        txt_copy->setAlignment(Qt::AlignRight);
        Command3 = tool_button(this, "Command3", "C&opy", next(60), 60);
    }
    Command5 = tool_button(this, "Command5", "Hide &Windows", next(110), 110);
    if (m_.parts.copy) {
        chk_ord = new QCheckBox("L.S.O", this);
        chk_ord->setObjectName("chk_ord");
        chk_ord->setGeometry(next(70), tools_top + 3, 70, 22);
    }

    if (Combo1) {
        // From the right: the button, the bill number box, the data files, the caption.
        int right = 1020;
        // With right starting at 1020 the button begins at 932, the number box at 868, the data
        // files at 714 and the caption at 634; each subtraction is the control's width plus a gap
        // of 4.
        cmd_trans->setGeometry(right - 88, tools_top + 1, 88, 26);
        right -= 92;
        Text16->setGeometry(right - 60, tools_top + 3, 60, 22);
        right -= 64;
        Combo1->setGeometry(right - 150, tools_top + 3, 150, 22);
        right -= 154;
        if (QLabel* l = findChild<QLabel*>("lbl_transfer"))
            l->setGeometry(right - 76, tools_top + 6, 76, 16);
    }
    item_grid_->g1->setGeometry(4, tools_top + tools_height, 1016, 196 - tools_height);
    // The patients' list covers exactly the item grid's place, so it has to be raised when shown
    // and hidden again to uncover the lines.
    if (Grid1)
        Grid1->setGeometry(item_grid_->g1->geometry());
    // A label has no clicked signal; its mouse press arrives as an event, which tools_event turns
    // into Label5_Click.
    party_->Label5->installEventFilter(this);
    // Command8_Click and g3_F12 open their dialogs through this function, so another one put here
    // after build_tools runs in place of exec().
    run_modal = [](QDialog& d) { d.exec(); };
}

// Has to run after build_tools: Command2 and Command5 are connected without a null check, while
// the optional buttons are tested first.
void SaleBillForm::wire_tools()
{
    // The fills are the member screen's own handlers.
    if (!m_.parts.return_fills)
        connect(Command2, &QPushButton::clicked, this, &SaleBillForm::Command2_Click);
    if (Command3)
        connect(Command3, &QPushButton::clicked, this, &SaleBillForm::Command3_Click);
    connect(Command5, &QPushButton::clicked, this, &SaleBillForm::Command5_Click);
    if (party_->Command6 && m_.parts.add_customer)
        connect(party_->Command6, &QPushButton::clicked, this, &SaleBillForm::Command6_Click);
    if (Command7 && m_.parts.add_customer)
        connect(Command7, &QPushButton::clicked, this, &SaleBillForm::Command7_Click);
    if (Command8)
        connect(Command8, &QPushButton::clicked, this, &SaleBillForm::Command8_Click);
    connect(g4, &QTableWidget::cellClicked, this, &SaleBillForm::g4_Click);
    connect(g5, &QTableWidget::cellClicked, this, &SaleBillForm::g5_Click);
    connect(g6, &QTableWidget::cellClicked, this, &SaleBillForm::g6_Click);
    // The signal's first argument is the new current row. It is -1 when the list loses its current
    // cell, and there is then no patient to copy.
    if (Grid1)
        connect(Grid1, &QTableWidget::currentCellChanged, this, [this](int row) {
            if (row >= 0)
                Grid1_RowColChange(row);
        });
}

// Returns false in every case, so the control still handles the event itself; what happens here
// only comes on top of that.
bool SaleBillForm::tools_event(QWidget* w, QEvent* event)
{
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (w == party_->Label5 && Grid1)
                Label5_Click();
            return false;
        case QEvent::FocusIn:
            if (w == cmd_save && m_.save.focus_hides_windows)
                Command5_Click();
            // The second test matters where the Copy box was not built: a null w would otherwise
            // equal the null txt_copy.
            if (w == txt_copy && txt_copy)
                txt_copy_GotFocus();
            if (w == party_->combo_cust && m_.parts.add_customer)
                frm_reg_prods::unload();
            if (w == line_->Combo_prod && pending_qty_) {
                // After the list's own reload of the product.
                QTimer::singleShot(0, this, [this, q = *pending_qty_] { line_->txt_sqty->setText(q); });
                // The timer's function holds its own copy of the quantity, so the member can be
                // emptied at once and a later focus change does not write the same quantity again.
                pending_qty_.reset();
            }
            return false;
        default:
            return false;
    }
}

// ---------------------------------------------------------------- patients

int SaleBillForm::doc_last_index() const
{
    // Gives -1 for an empty doctor list.
    return party_->combo_doc->count() - 1;
}

void SaleBillForm::Label5_Click()
{
    previous_patient_search();
}

// Reached by a press on Label5 and by Alt+K in the name box. It refills the list from the name
// typed, then makes the first patient found current, which copies that patient into the party
// boxes. With a name that is too short, or nothing found, the party boxes stay as they are.
void SaleBillForm::previous_patient_search()
{
    if (!Grid1 || party_->txt_adr1->text().size() < previous_patient_min_chars)
        return;
    {
        // Emptying and filling the list would otherwise emit currentCellChanged, and
        // Grid1_RowColChange would write half-made rows over the party boxes.
        const QSignalBlocker quiet(Grid1);
        Grid1->setRowCount(0);
    }
    const std::vector<EarlierPatient> found = previous_patients(state_.conn, party_->txt_adr1->text());
    if (found.empty())
        return;
    {
        const QSignalBlocker quiet(Grid1);
        Grid1->setUpdatesEnabled(false);
        Grid1->setRowCount(int(found.size()));
        for (int r = 0; r < int(found.size()); ++r) {
            const EarlierPatient& p = found[size_t(r)];
            // Grid1_RowColChange reads these cells by number: 1 name, 2 second address line, 3
            // phone, 4 city, 5 doctor's name, 6 doctor's code. A change of order here needs the
            // same change there.
            const QStringList cells{
                QString(), p.name, p.addr2, p.phone, p.city, p.doctor, QString::number(p.doc_code)};
            for (int c = 0; c < cells.size(); ++c) Grid1->setItem(r, c, new QTableWidgetItem(cells[c]));
        }
        Grid1->setUpdatesEnabled(true);
    }
    Grid1->show();
    Grid1->raise();
    Grid1->setFocus();
    // The signals are no longer blocked, so this move runs Grid1_RowColChange and the first
    // patient is in the party boxes at once.
    Grid1->setCurrentCell(0, 1);
}

void SaleBillForm::Grid1_RowColChange(int row)
{
    party_->txt_adr1->setText(cell(Grid1, row, 1));
    party_->txt_adr2->setText(cell(Grid1, row, 2));
    party_->txt_phone->setText(cell(Grid1, row, 3));
    party_->txt_city->setText(cell(Grid1, row, 4));
    // The doctor ends up in one place only: a code above 0 is chosen in the doctor list and the
    // typed name cleared, while without a code the list is set to none and the name goes in as
    // text.
    const long doctor = cell(Grid1, row, 6).toLong();
    if (doctor > 0) {
        choose_by_data(party_->combo_doc, doctor);
        party_->txt_doc_adr->clear();
    } else {
        party_->combo_doc->setCurrentIndex(-1);
        party_->txt_doc_adr->setText(cell(Grid1, row, 5));
    }
    // The focus returns to the list while it is open, so the arrow keys go on from patient to
    // patient.
    if (Grid1->isVisible())
        Grid1->setFocus();
}

void SaleBillForm::random_patient()
{
    QRandomGenerator* g = QRandomGenerator::global();
    // The namespace is needed in this call: inside the class the plain name means this member
    // function, which hides the free one.
    const std::optional<RandomPatient> p =
        billing::random_patient(state_.conn, state_.rand_max_code, g->generateDouble());
    if (!p)
        return;
    party_->txt_adr1->setText(p->name);
    party_->txt_adr2->setText(p->city);
    const int at = random_doctor_position(doc_last_index(), g->generateDouble());
    // An empty doctor list or a position outside it leaves the doctor as it was; the patient's
    // name and city are already filled in by then.
    if (at < 0 || at >= party_->combo_doc->count())
        return;
    // The doctor goes as typed text, without a doctor's code.
    party_->combo_doc->setCurrentIndex(at);
    // The text has to be read and written while the position is known, before the list goes back
    // to none.
    party_->txt_doc_adr->setText(party_->combo_doc->itemText(at));
    party_->combo_doc->setCurrentIndex(-1);
}

// ---------------------------------------------------------------- regular customers

void SaleBillForm::Command2_Click()
{
    frm_reg_prods* f = frm_reg_prods::show_list(state_, window(), this);
    mark_activated();
    if (party_->combo_cust->currentIndex() >= 0) {
        // The customer chosen on the bill is looked up by code in the other window's list. If the
        // code is not there, that window keeps its own choice.
        const int at = f->Combo1->findData(party_->combo_cust->currentData());
        if (at >= 0)
            f->Combo1->setCurrentIndex(at);
    }
    f->activateWindow();
    f->Combo1->setFocus();
}

void SaleBillForm::take_customer_product(long mcode, const QString& qty)
{
    show_product_field(false);
    const int at = line_->Combo_prod->findData(QVariant::fromValue<qlonglong>(mcode));
    if (at >= 0) {
        // Setting the index that is already current emits no change signal, so the handler is
        // called directly to load the product afresh.
        if (line_->Combo_prod->currentIndex() == at)
            Combo_prod_Click();
        else
            line_->Combo_prod->setCurrentIndex(at);
    }
    line_->txt_sqty->setText(qty);
    // When the focus is elsewhere, its arrival at the product list reloads the product after the
    // quantity was written above. The quantity is therefore kept for tools_event to write once
    // more, and it must be stored before setFocus, which can deliver the event at once.
    if (QApplication::focusWidget() != line_->Combo_prod)
        pending_qty_ = qty;
    line_->Combo_prod->setFocus();
}

void SaleBillForm::take_hand_over(std::vector<HandedRow> rows)
{
    // The rows must be waiting before the focus moves. If the product list already has the focus,
    // setFocus would bring no new focus event, so the first row is taken directly.
    handed_rows.give(std::move(rows));
    show_product_field(false);
    if (QApplication::focusWidget() == line_->Combo_prod)
        take_waiting_row();
    else
        line_->Combo_prod->setFocus();
}

void SaleBillForm::hand_over_ended(bool taken)
{
    frm_reg_prods* f = frm_reg_prods::open_form();
    // The chosen customer has to be read before the window is unloaded; 0 means none was chosen
    // there.
    if (taken && f && f->isVisible() && f->chosen_customer() != 0)
        choose_by_data(party_->combo_cust, f->chosen_customer());
    frm_reg_prods::unload();
    // The bill number is cleared only after rows were taken, so after a hand-over that was not
    // taken it is still there to try again.
    if (taken && txt_copy)
        txt_copy->clear();
}

std::vector<UpkeepLine> SaleBillForm::slot_lines() const
{
    // The lines of the slot shown, in grid order.
    std::vector<UpkeepLine> out;
    // Slot 0 means no slot is named, and the result is then empty. A product on two lines of the
    // slot comes out twice, once with each quantity.
    const int slot = current_slot();
    for (const BillLine& l : slots_.lines())
        if (slot != 0 && l.slot == slot)
            out.push_back({l.code, QString::number(l.qty)});
    return out;
}

void SaleBillForm::show_upkeep(const UpkeepOutcome& r)
{
    // The message comes first and the focus moves once it is answered; an outcome that names
    // neither box leaves the focus alone.
    state_.ask(r.box.prompt, r.box.style, r.box.title);
    if (r.focus == UpkeepFocus::combo_cust)
        party_->combo_cust->setFocus();
    else if (r.focus == UpkeepFocus::txt_adr1)
        party_->txt_adr1->setFocus();
}

void SaleBillForm::Command6_Click()
{
    // The fields are filled by position. The first says whether a customer is already chosen; the
    // decision on it is left to add_customer_from_bill, whose outcome is shown.
    const NewCustomer c{party_->combo_cust->currentIndex() >= 0, party_->txt_adr1->text(),
                        party_->txt_adr2->text(), party_->txt_phone->text(), tex->date()};
    show_upkeep(add_customer_from_bill(state_.conn, c, slot_lines()));
}

void SaleBillForm::Command7_Click()
{
    // Gathered once, so that the refusal check and the update work on the same lines. A refusal is
    // shown before any question is asked.
    const std::vector<UpkeepLine> lines = slot_lines();
    if (const std::optional<UpkeepOutcome> r =
            update_products_refusal(party_->combo_cust->currentIndex() >= 0, lines)) {
        show_upkeep(*r);
        return;
    }
    if (state_.ask(upkeep_text::update_question, mb_yes_no + mb_default2, "TARVO") != ans_yes)
        return;
    // Both questions have the second button, No, as their default. No to the first changes
    // nothing; No to this one still runs the update, with remove false.
    const bool remove =
        state_.ask(upkeep_text::remove_question, mb_yes_no + mb_question + mb_default2, "TARVO") == ans_yes;
    show_upkeep(update_customer_products(state_.conn, long(party_->combo_cust->currentData().toLongLong()),
                                         lines, remove, tex->date()));
}

// ---------------------------------------------------------------- Copy

void SaleBillForm::Command3_Click()
{
    const long no = whole(val(txt_copy->text()));
    // A number below 1 is not looked up; the cursor just goes back to the box.
    if (no < 1) {
        txt_copy->setFocus();
        return;
    }
    const std::optional<CopiedBill> b = copy_bill(state_.conn, FinderList::cash, no);
    // Nothing on the bill has been changed at this point, so an unknown number leaves the party as
    // it was, with the number selected for overtyping.
    if (!b) {
        state_.ask("NO SUCH BILL FOUND", mb_ok);
        txt_copy->setFocus();
        txt_copy->selectAll();
        return;
    }
    // Meanwhile a customer chosen does not load its address into the slot.
    slots_.copying = -1;
    // Both lists are set to none first, so a copied party that has no code does not keep the
    // customer or doctor chosen before.
    party_->combo_cust->setCurrentIndex(-1);
    party_->combo_doc->setCurrentIndex(-1);
    if (b->ccode > 0) {
        choose_by_data(party_->combo_cust, b->ccode);
    } else {
        party_->txt_adr1->setText(b->cadr1);
        party_->txt_adr2->setText(b->cadr2);
        party_->txt_city->setText(b->ccity);
    }
    if (b->dcode > 0)
        choose_by_data(party_->combo_doc, b->dcode);
    else
        party_->txt_doc_adr->setText(b->dname);
    take_hand_over(b->rows);
    // There is no return between setting copying to -1 and this line; one added there would leave
    // the address loading switched off for customers chosen later.
    slots_.copying = 0;
}

// ---------------------------------------------------------------- windows

void SaleBillForm::Command5_Click()
{
    // The casts give the list a single element type. The null test is for a window that was not
    // created.
    for (QWidget* w : {static_cast<QWidget*>(g5), static_cast<QWidget*>(msc2), static_cast<QWidget*>(g4)})
        if (w && w->isVisible())
            w->hide();
}

void SaleBillForm::g4_Click()
{
    if (g4->rowCount() == 0)
        return;
    // The hook may be unset, and the click then does nothing.
    if (show_products)
        show_products(ManufacturerProducts{cell(g4, 0, 2).toLong()});
}

void SaleBillForm::g5_Click()
{
    const int row = g5->currentRow();
    // No current row and an empty code cell both come to 0, which ends the click without touching
    // the product chosen.
    const long mcode = row < 0 ? 0 : whole(val(cell(g5, row, 4)));
    if (mcode == 0)
        return;
    choose_by_data(line_->Combo_prod, mcode);
    line_->Combo_prod->setFocus();
}

void SaleBillForm::g6_Click()
{
    if (line_->Combo_prod->currentIndex() < 0)
        return;
    const std::array<long, history_days> sold =
        daily_units_all_kinds(state_.conn, long(line_->Combo_prod->currentData().toLongLong()), history_day_);
    // The days fill columns 0 to history_days - 1 and the total goes in the column after them:
    // units of 3, 0 and 2 add up to 5.
    long total = 0;
    for (int i = 0; i < history_days; ++i) {
        set_g6(0, i, QString::number(sold[size_t(i)]));
        total += sold[size_t(i)];
    }
    set_g6(0, history_days, QString::number(total));
}

// ---------------------------------------------------------------- estimate, stock row

void SaleBillForm::Command8_Click()
{
    // The dialog lives on the stack, so run_modal must not return before the dialog is finished
    // with.
    frm_estimate form(state_, this);
    run_modal(form);
    raise();
}

void SaleBillForm::g3_F12()
{
    const int row = g3->currentRow();
    if (row < 0)
        return;
    // The editor changes purchase data.
    if (!stock_row_edit_allowed(state_.is_super_user(), rights_)) {
        // The supervisor is asked only when the user's own rights do not allow the edit; a refusal
        // ends here, before any stock data is read.
        if (!supervisor_unlocks())
            return;
    }
    const long code = whole(val(cell(g3, row, g3_code)));
    const std::optional<StockRowFields> f = stock_row_fields(state_.conn, code);
    if (!f)
        return;
    // The row's code is handed over before the editor is built and run. The editor then starts
    // with the batch and g3_vr cells from the grid, and the expiry and cost from the stock row
    // just read.
    edited_stock_row.give(code);
    express_inv form(state_, code, this);
    form.Label1->setText(f->l_cost_tax);
    form.Text1->setText(cell(g3, row, g3_batch));
    form.Text2->setText(f->expiry);
    form.Text3->setText(cell(g3, row, g3_vr));
    run_modal(form);
}

// ---------------------------------------------------------------- order request

void SaleBillForm::product_list_enter()
{
    // With no text in the list there is nothing to order, and Enter leads on to the patient's
    // name.
    if (line_->Combo_prod->currentText().isEmpty()) {
        party_->txt_adr1->setFocus();
        return;
    }
    // The check works on what the screen shows: stock and minimum are read from their boxes, and
    // mcode is 0 when text is typed but no product is chosen.
    OrderCheckInput in;
    in.mcode =
        line_->Combo_prod->currentIndex() < 0 ? 0 : long(line_->Combo_prod->currentData().toLongLong());
    in.batches = g3->rowCount() > 0;
    in.stock = val(line_->lbl_qty->text());
    in.minimum = val(line_->txt_stk->text());
    in.lso = chk_ord->isChecked();
    in.opt_per_order = state_.opt_per_order;
    // Taken once and used for both the check and the new request, so the two agree even if the
    // question is still open at midnight.
    in.today = QDate::currentDate();
    const OrderDecision d = check_order_request(state_.conn, m_, in);
    // With no batches listed the focus stays where it is.
    const auto to_batches = [this] {
        if (g3->rowCount() > 0)
            g3->setFocus();
    };
    switch (d.action) {
        case OrderDecision::stay:
            return;
        case OrderDecision::to_batches:
            to_batches();
            return;
        case OrderDecision::tell_open:
            state_.ask(order_text::already_added, mb_information, "TARVO");
            return;
        case OrderDecision::ask:
            // No is the default answer. Declining leads to the batches only when the decision was
            // marked low; otherwise the focus is not moved here.
            if (state_.ask(order_text::question, mb_yes_no + mb_question + mb_default2, "TARVO") == ans_yes)
                show_box(add_order_request(state_.conn, m_, in.mcode, state_.cur_user_id, in.today));
            else if (d.low)
                to_batches();
            return;
    }
}

}  // namespace tarvo::billing
