/*
 * Ties the parts of a stock-in entry screen together: it builds the header, line panel, grids and,
 * where the member has one, the accounts panel, then passes signals, keys and focus changes
 * between them. The StockInMember decides what is shown and checked, and controls_ finds a widget
 * by its Ctl whichever part owns it. Building comes before wiring and loading, which use the
 * widgets it made. Figures worked out for a line come back as FieldUpdates through apply(), and
 * leaving a box runs validate_leaving(), which can hold the focus there.
 */
#include "stock_in_entry.h"

#include "screen_kit/click_label.h"
#include "core/dates.h"
#include "screen_kit/form_util.h"
#include "screen_kit/grid_fit.h"
#include "screen_kit/key_table.h"
#include "screen_kit/screen_fit.h"
#include "accounts_panels.h"
#include "class_summary_view.h"
#include "entry_colours.h"
#include "grid_view.h"
#include "header_panel.h"
#include "item_grid_view.h"
#include "line_entry.h"
#include "previous_purchases.h"
#include "product_search_list.h"
#include "core/shared_state.h"
#include "stock_in/figures.h"
#include "stock_in/stock_in_data.h"
#include "stock_in/stock_in_print.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QScopeGuard>
#include <QTableWidget>

namespace tarvo::stock_in {

StockInEntryForm::StockInEntryForm(const StockInMember& member, SharedState& state, RightReader rights,
                                   QWidget* parent)
    : QWidget(parent), m_(member), state_(state), rights_(std::move(rights))
{
    setObjectName(m_.form_name);
    setWindowTitle(m_.caption);
    setAttribute(Qt::WA_DeleteOnClose);
    if (m_.window.maximised)
        set_maximised_on_activation(this);
    // Has to be settled before Form_Load(), which calls rights_ through can_reopen().
    if (!rights_)
        rights_ = data_file_rights(state_);
    build();
    wire();
    build_keys();
    Form_Load();
}

// Defined here, where ClassSummaryView is a complete type, as the unique_ptr in summary_ needs to
// delete it.
StockInEntryForm::~StockInEntryForm() = default;

// Null for a control this member did not build. box(), list(), set_text() and focus_control() rely
// on that to pass over fields that are not there.
QWidget* StockInEntryForm::control(Ctl c) const
{
    const auto it = controls_.find(c);
    return it == controls_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- building

void StockInEntryForm::build()
{
    // The design size. fit_added() works out its scale from the same 1024 x 768, so the two have
    // to change together.
    resize(1024, 768);
    build_header();
    build_line_panel();
    build_grids();
    if (m_.parts.accounts_panel)
        build_panels();
    // The line's note and "Checked" stand on the accounts panel, where the member has one.
    if (accounts_)
        line_->read_note_from(accounts_->txt_tag, accounts_->chk1);

    for (Ctl c : m_.read_only)
        if (auto* e = qobject_cast<QLineEdit*>(control(c)))
            e->setReadOnly(true);
    // The type lists of a member that fixes them stay on what the program chose.
    if (m_.fields.type_lists_fixed) {
        line_->combo_inv_type->setEnabled(false);
        line_->combo_stock_type->setEnabled(false);
    }

    // findChildren() sees only what exists by now, so this follows all the panels, and a control
    // added later needs its own filter, as add_button() gives it. txt_mrp is taken in even when it
    // accepts no focus, because its double-click is handled in eventFilter().
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->focusPolicy() != Qt::NoFocus || w == line_->txt_mrp)
            w->installEventFilter(this);
    }
    // Scaled to the desk it fills, not the whole screen: the menus and the
    // toolbar take their lines, and nothing of the screen may lie beyond it.
    if (m_.window.scaled)
        fit_form_to_screen(15360, 11520, this, desk_room(this));
}

void StockInEntryForm::build_header()
{
    header_ = new HeaderPanel(m_, this);
    for (const auto& [c, w] : header_->controls()) controls_[c] = w;
}

void StockInEntryForm::build_line_panel()
{
    line_ = new LineEntry(m_, state_, this);
    for (const auto& [c, w] : line_->controls()) controls_[c] = w;
}

void StockInEntryForm::build_grids()
{
    grid_ = new ItemGridView(m_, this);
    controls_[Ctl::g1] = grid_->g1;

    summary_ = std::make_unique<ClassSummaryView>(m_, this);

    cmd_save = new QPushButton("&SAVE", this);
    cmd_save->setObjectName("cmd_save");
    cmd_save->setGeometry(930, 194, 90, 22);
    cmd_save->setVisible(m_.parts.document);
    controls_[Ctl::cmd_save] = cmd_save;

    cmd_print = new QPushButton("&PRINT", this);
    cmd_print->setObjectName("cmd_print");
    cmd_print->setGeometry(0, 666, 100, 24);
    cmd_print->setVisible(m_.parts.document);
    if (m_.parts.barcode_labels) {
        Command3 = new QPushButton("PRINT &B.CODE", this);
        Command3->setObjectName("Command3");
        Command3->setGeometry(106, 666, 110, 24);
    }

    search_ = new ProductSearchList(m_, this);
    // Placed by g1, so grid_ has to be built first.
    history_ = new PreviousPurchases(m_, this, grid_->g1);
}

void StockInEntryForm::build_panels()
{
    accounts_ = new AccountsPanels(this);
    for (const auto& [c, w] : accounts_->controls()) controls_[c] = w;
}

void StockInEntryForm::wire()
{
    connect(header_->Command9, &QPushButton::clicked, this, &StockInEntryForm::Command9_Click);
    // activated fires only when the user picks an entry, not on setCurrentIndex(). Code that
    // changes the supplier itself has to call combo_accounts_Click(), as Command9_Click() does.
    connect(header_->combo_accounts, &QComboBox::activated, this, [this] { combo_accounts_Click(); });
    connect(header_->cmd_ord, &QPushButton::clicked, this, &StockInEntryForm::cmd_ord_Click);
    connect(line_->txt_product, &QLineEdit::textChanged, this, &StockInEntryForm::txt_product_Change);
    connect(line_->Combo_man, &QComboBox::activated, this, [this] {
        // Another manufacturer repeats the search only while typing would search and at least
        // three characters stand in the box: "AB" does nothing, "ABC" is listed again. Spaces at
        // either end do not count.
        if (search_->armed() && line_->txt_product->text().trimmed().size() >= 3)
            txt_product_Change();
    });
    connect(line_->combo_mrp, &QComboBox::activated, this, &StockInEntryForm::combo_mrp_Click);
    connect(line_->cmd_add, &QPushButton::clicked, this, &StockInEntryForm::cmd_add_Click);
    connect(line_->cmd_modify, &QPushButton::clicked, this, &StockInEntryForm::cmd_modify_Click);
    connect(line_->cmd_delete_row, &QPushButton::clicked, this, &StockInEntryForm::cmd_delete_row_Click);
    connect(grid_->Label27, &ClickLabel::clicked, this, &StockInEntryForm::Label27_Click);
    connect(grid_->Label30, &ClickLabel::clicked, this, &StockInEntryForm::Label30_Click);
    line_->wire();
    connect(line_, &LineEntry::derived, this, &StockInEntryForm::apply);
    // The accounting and due dates follow the bill date until typed over.
    if (m_.header.bill_date_drives_dates)
        connect(header_->tex1, &QLineEdit::textChanged, this, [this] {
            header_->tex->setText(header_->tex1->displayText());
            if (QLineEdit* due = due_date_box())
                due->setText(header_->tex1->displayText());
        });
    connect(header_->pre_bills, &QPushButton::clicked, this, &StockInEntryForm::pre_bills_Click);
    connect(cmd_save, &QPushButton::clicked, this, &StockInEntryForm::cmd_save_Click);
    connect(cmd_print, &QPushButton::clicked, this, &StockInEntryForm::cmd_print_Click);
    // Command3 exists only for members with barcode labels, and accounts_ only for those with the
    // accounts panel, so both are tested before they are connected.
    if (Command3)
        connect(Command3, &QPushButton::clicked, this, &StockInEntryForm::Command3_Click);
    if (accounts_)
        connect(accounts_->Command1, &QPushButton::clicked, this, &StockInEntryForm::Command1_Click);

    connect(grid_, &ItemGridView::row_moved, this, [this](int row) {
        take_up_line(row);
        show_previous_purchases();
    });
    connect(grid_->g1, &QTableWidget::cellClicked, this, [this] { line_->txt_product->clear(); });
    connect(history_, &PreviousPurchases::row_clicked, this, &StockInEntryForm::g3_MouseUp);

    // Access keys of the labels "&3", "&4" and the supplier's "( &5 )",
    // where the member shows their boxes.
    std::vector<std::pair<QKeySequence, QWidget*>> access = {
        {QKeySequence(Qt::ALT | Qt::Key_4), line_->txt_product}};
    if (m_.parts.manufacturer_filter)
        access.emplace_back(QKeySequence(Qt::ALT | Qt::Key_3), line_->Combo_man);
    if (m_.party == PartyKind::supplier)
        access.emplace_back(QKeySequence(Qt::ALT | Qt::Key_5), header_->combo_accounts);
    for (const auto& [keys, target] : access) {
        auto* sc = new QShortcut(keys, this);
        // The keys work only while the focus is inside this form, so two entry screens in the same
        // window do not compete for the same Alt key.
        sc->setContext(Qt::WidgetWithChildrenShortcut);
        // A plain copy of the pointer, because before C++20 a lambda cannot capture a structured
        // binding.
        QWidget* t = target;
        connect(sc, &QShortcut::activated, this, [t] {
            // A disabled widget cannot take the focus, so the box is enabled first. The label
            // clicks below do the same.
            t->setEnabled(true);
            t->setFocus();
        });
    }
    connect(line_->Label25, &ClickLabel::clicked, this,
            [this] { line_->Combo_man->setEnabled(true), line_->Combo_man->setFocus(); });
    connect(line_->Label24, &ClickLabel::clicked, this,
            [this] { line_->txt_product->setEnabled(true), line_->txt_product->setFocus(); });
    if (m_.party == PartyKind::supplier)
        connect(header_->lbl_supplier, &ClickLabel::clicked, this,
                [this] { header_->combo_accounts->setEnabled(true), header_->combo_accounts->setFocus(); });
}

// ---------------------------------------------------------------- opening

void StockInEntryForm::Form_Load()
{
    line_->open();
    grid_->hold_row_fill = false;
    if (accounts_)
        accounts_->set_captions(state_.vat_scheme);
    header_->pre_bills->setEnabled(can_reopen());
    if (m_.parts.accounts_panel) {
        accounts_->combo_rtn_credit->clear();
        accounts_->combo_rtn_debit->clear();
    }
    header_->Combo_bills->clear();
    // The form is not visible yet, so this call finds no earlier choices to keep and just fills
    // the lists.
    Command9_Click();
    line_->combo_stock_type->setCurrentIndex(0);

    summary_->set_captions(state_.vat_scheme);

    const QString today = fmt_short_date(QDate::currentDate());
    // tex1 goes first: where the bill date drives the others, its change writes the accounting and
    // due dates too. Boxes the member lacks are null and skipped.
    for (QLineEdit* e : {header_->tex1, header_->tex, line_->tex2, header_->tex_lrdate, due_date_box()})
        if (e)
            e->setText(today);

    // In order mode the line panel stays locked until cmd_ord_Click() finds pending orders. A
    // member with order_button_always shows the button in other modes too, but there the panel is
    // open from the start.
    const bool order_mode = m_.parts.orders && state_.opt_kle_gkk == 1;
    const bool orders_shown = m_.parts.orders && (order_mode || m_.parts.order_button_always);
    header_->cmd_ord->setVisible(orders_shown);
    header_->combo_ord->setVisible(orders_shown);
    if (order_mode)
        line_->Frame1->setEnabled(false);

    // Drafts are looked up by user and by op, so another user's unsaved lines, or this user's
    // lines of another kind, do not bring up the message.
    if (!m_.drafts.reloaded || !has_drafts(state_.conn, state_.cur_user_id, m_.op))
        return;
    draft_op = m_.op;
    load_unsaved_lines();
    state_.ask(m_.drafts_found, mb_ok);
}

// Reopening needs a member with a document, and then either a super user or the member's modify
// right. The right is read only for users who are not super users.
bool StockInEntryForm::can_reopen() const
{
    return m_.parts.document && (state_.is_super_user() || rights_(m_.modify_switch));
}

void StockInEntryForm::stop_search()
{
    search_->disarm();
}

// Reads the lists again while keeping what the user had chosen. The choices are noted as codes
// before filling clears them, with 0 for none, and looked up again at the end, since positions may
// have shifted. Missing accounts or manufacturers are reported and the rest goes on. Missing
// suppliers stop it before any list is changed, and missing racks stop it before the choices are
// put back.
void StockInEntryForm::Command9_Click()
{
    const bool shown = isVisible();
    const long supplier = shown ? header_->supplier() : 0;
    const long man =
        shown && line_->Combo_man->currentIndex() >= 0 ? line_->Combo_man->currentData().toLongLong() : 0;
    const QString missing_title = "TARVO : MISSING DATA INFORMATION";

    // Only a supplier party is chosen from a list; a fixed one never changes.
    if (m_.party == PartyKind::supplier) {
        const std::vector<ListEntry> suppliers = list_suppliers(state_.conn);
        if (suppliers.empty()) {
            state_.ask("NO LEDGER ACCOUNTS FOUND. UNABLE TO INITIALISE PURCHASE INVOICE.",
                       mb_ok + mb_critical, missing_title);
            return;
        }
        header_->fill_suppliers(suppliers);
    }

    // The additions and deductions of both panels post to the user's income
    // and expense accounts.
    std::vector<std::pair<QComboBox*, long>> panel_choices;
    if (m_.parts.accounts_panel) {
        for (QComboBox* c : {accounts_->combo_credit, accounts_->combo_debit, accounts_->combo_rtn_credit,
                             accounts_->combo_rtn_debit})
            panel_choices.emplace_back(c,
                                       shown && c->currentIndex() >= 0 ? c->currentData().toLongLong() : 0);
        const std::vector<ListEntry> accounts = list_panel_accounts(state_.conn);
        if (accounts.empty()) {
            state_.ask("NO LEDGER ACCOUNTS FOUND. UNABLE TO INITIALISE INVOICE.", mb_ok + mb_critical,
                       missing_title);
        } else {
            for (auto& [c, code] : panel_choices) {
                c->clear();
                for (const ListEntry& e : accounts)
                    c->addItem(e.text, QVariant::fromValue<qlonglong>(e.code));
                // Adding to an empty combo box selects its first entry by itself; -1 undoes that,
                // so no account counts as chosen until the user picks one or the earlier choice is
                // restored below.
                c->setCurrentIndex(-1);
            }
        }
    }

    const std::vector<ListEntry> mans = list_manufacturers(state_.conn);
    if (mans.empty()) {
        state_.ask("NO MANUFACTURERS  FOUND. UNABLE TO INITIALISE PURCHASE INVOICE.", mb_ok + mb_critical,
                   missing_title);
    } else {
        line_->fill_manufacturers(mans);
    }

    const std::vector<ListEntry> racks = list_racks(state_.conn);
    if (racks.empty()) {
        state_.ask("NO RACK IDS FOUND. UNABLE TO INITIALISE PURCHASE INVOICE.", mb_ok + mb_critical,
                   missing_title);
        return;
    }
    line_->fill_racks(racks);
    // The first manufacturer is the default, and -1 covers an empty list. An earlier choice, if
    // still listed, replaces it below.
    line_->Combo_man->setCurrentIndex(line_->Combo_man->count() > 0 ? 0 : -1);

    if (m_.party == PartyKind::supplier && header_->combo_accounts->isVisible() && supplier > 0) {
        const int at = header_->combo_accounts->findData(QVariant::fromValue<qlonglong>(supplier));
        // A supplier no longer in the list is not restored; the list then stays as
        // fill_suppliers() left it.
        if (at >= 0) {
            header_->combo_accounts->setCurrentIndex(at);
            // setCurrentIndex() does not emit activated, so the handler is called by hand to bring
            // the supplier's discount up to date.
            combo_accounts_Click();
        }
        search_->g->hide();
    }
    if (line_->Combo_man->isVisible() && man > 0) {
        const int at = line_->Combo_man->findData(QVariant::fromValue<qlonglong>(man));
        if (at >= 0)
            line_->Combo_man->setCurrentIndex(at);
    }
    for (const auto& [c, code] : panel_choices)
        if (c->isVisible() && code > 0)
            choose_by_data(c, code, false);
}

// Runs after a change of supplier, by the user or from Command9_Click(). It empties the list of
// bills unless a saved entry is being edited. Where the member takes the discount from the
// supplier, txt_disc is overwritten each time and left blank when no supplier is chosen or none is
// on record, so a discount typed by hand does not survive.
void StockInEntryForm::combo_accounts_Click()
{
    line_->lbl_msg->clear();
    if (!editing_saved)
        header_->Combo_bills->clear();
    if (!m_.header.supplier_sets_disc)
        return;
    if (header_->combo_accounts->currentIndex() < 0) {
        line_->txt_disc->clear();
        return;
    }
    const std::optional<Money> disc =
        supplier_discount(state_.conn, header_->combo_accounts->currentData().toLongLong());
    line_->txt_disc->setText(disc ? fixed(*disc, 2) : QString());
}

void StockInEntryForm::cmd_ord_Click()
{
    header_->combo_ord->clear();
    // Orders are looked up by supplier, so without one the focus goes to the supplier list
    // instead.
    if (header_->combo_accounts->currentIndex() < 0) {
        header_->combo_accounts->setFocus();
        return;
    }
    const std::vector<int> orders =
        pending_orders(state_.conn, header_->combo_accounts->currentData().toLongLong());
    for (int o : orders) header_->combo_ord->addItem(QString::number(o));
    // Undoes the lock Form_Load() sets in order mode, and locks the panel again when the chosen
    // supplier has no pending orders.
    line_->Frame1->setEnabled(!orders.empty());
    if (orders.empty()) {
        state_.ask("No orders found", mb_ok + mb_information, "Tarvo");
        return;
    }
    // The order is chosen next, with the keys as with the mouse.
    if (isAncestorOf(QApplication::focusWidget()))
        header_->combo_ord->setFocus(Qt::TabFocusReason);
}

// ---------------------------------------------------------------- reading and writing fields

void StockInEntryForm::set_product_tag(long mcode)
{
    line_->set_product_tag(mcode);
}

long StockInEntryForm::product_tag() const
{
    return line_->product_tag();
}

LineFields StockInEntryForm::read_line_fields() const
{
    return line_->read();
}

// Gives the dates as the text on show, so a check can still see an unfinished or wrong one.
// read_entry_header() parses the same boxes into dates. A date box the member lacks leaves its
// field at the default.
HeaderFields StockInEntryForm::read_header_fields() const
{
    HeaderFields h;
    h.supplier_chosen = header_->combo_accounts->currentIndex() >= 0;
    if (QLineEdit* date_box = box(m_.bill_date_box))
        h.bill_date = date_box->displayText();
    h.input_date = header_->tex->displayText();
    if (line_->tex2)
        h.line_date = line_->tex2->displayText();
    return h;
}

EntryHeader StockInEntryForm::read_entry_header() const
{
    EntryHeader h;
    h.supcode = header_->supplier();
    h.bill_no = header_->txt_bill_no->text();
    if (QLineEdit* date_box = box(m_.bill_date_box))
        h.bill_date = parse_short_date(date_box->displayText());
    h.input_date = parse_short_date(header_->tex->displayText());
    h.vno = header_->vno();
    // Lines are entered against an order only in order mode ("Pending
    // Orders" stands on the delivery note in every mode).
    if (m_.parts.orders && state_.opt_kle_gkk == 1)
        h.ord_no = static_cast<int>(val(header_->combo_ord->currentText()).units() / Money::scale);
    // out_state is missing on some members, and the entry then counts as not outside the state.
    h.outside_state = header_->out_state && header_->out_state->isChecked();
    return h;
}

// Does nothing when the member has no such box or it is not a line edit, so an update may name
// fields that are not on this screen.
void StockInEntryForm::set_text(Ctl c, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(control(c)))
        e->setText(text);
}

// Writes only what the update carries; an optional left empty leaves its widget alone. Texts set
// here emit textChanged as typing does, so a product name reaches txt_product_Change() too. The
// rack settings are applied in the order first, code, none, so when several are given the last one
// wins.
void StockInEntryForm::apply(const FieldUpdates& u)
{
    if (u.product_tag)
        set_product_tag(*u.product_tag);
    for (const auto& [c, text] : u.texts) set_text(c, text);
    if (u.inclusive)
        (*u.inclusive ? line_->opt_inclusive : line_->opt_exclusive)->setChecked(true);
    // The index is held to what the list has: with three entries 5 becomes 2 and -4 becomes -1. An
    // empty list makes the upper limit -1, which is no choice.
    if (u.tax_type_index)
        line_->combo_inv_type->setCurrentIndex(
            std::clamp(*u.tax_type_index, -1, int(line_->combo_inv_type->count()) - 1));
    if (u.stock_type_index)
        line_->combo_stock_type->setCurrentIndex(
            std::clamp(*u.stock_type_index, -1, int(line_->combo_stock_type->count()) - 1));
    if (u.rack_first_if_missing && line_->combo_rak->count() > 0)
        line_->combo_rak->setCurrentIndex(0);
    if (u.rack_code)
        choose_by_data(line_->combo_rak, *u.rack_code, u.rack_last_if_missing);
    if (u.rack_none)
        line_->combo_rak->setCurrentIndex(-1);
    if (u.checked && accounts_)
        accounts_->chk1->setChecked(*u.checked);
    if (u.clear_batches)
        line_->combo_mrp->clear();
    if (u.hide_prev_purchases)
        history_->hide();
}

// ---------------------------------------------------------------- keys and focus

void StockInEntryForm::on_focus_in(QWidget* w, Qt::FocusReason reason)
{
    if (w == line_->txt_product) {
        search_->arm();
        line_->txt_product->selectAll();
        set_back(line_->txt_product, focus_colour);
        if (m_.choice.lists_purchases_on_focus) {
            grid_->hold_row_fill = true;
            show_previous_purchases();
        }
        return;
    }
    if (w == grid_->g1) {
        grid_->hold_row_fill = false;
        return;
    }
    line_->entered(w);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->selectAll();
        // A click places the cursor after the focus arrives; select once it has.
        if (reason == Qt::MouseFocusReason)
            QMetaObject::invokeMethod(e, &QLineEdit::selectAll, Qt::QueuedConnection);
        set_back(e, focus_colour);
    } else if (qobject_cast<QComboBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        set_back(w, focus_colour);
    }
}

// The accounts panel and the line panel are asked first, as they may have work to do when a box is
// left. Only a box neither of them deals with gets its plain colour back here.
void StockInEntryForm::on_focus_out(QWidget* w)
{
    if (accounts_ && accounts_->contains(w)) {
        accounts_->left(w);
        return;
    }
    if (line_->left(w))
        return;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QRadioButton*>(w))
        set_back(w, plain_colour);
}

bool StockInEntryForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::KeyPress:
            // Returned directly: true from key_pressed() swallows the key before the widget sees
            // it.
            return key_pressed(w, static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
            on_focus_in(w, static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::FocusOut: {
            on_focus_out(w);
            // A box left with the mouse is checked once the click is done (a
            // click on SAVE checks it first); keyboard moves are checked
            // before they move.
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
                // Only the box left last is checked. If two are left in quick succession, the
                // first queued call finds pending_validation_ pointing at the second and gives up.
                // A refusal moves the focus with setFocus(), whose reason is not the mouse, so it
                // does not start another check.
                pending_validation_ = w;
                QMetaObject::invokeMethod(
                    this,
                    [this, w] {
                        if (pending_validation_ != w)
                            return;
                        pending_validation_ = nullptr;
                        validate_leaving(w);
                    },
                    Qt::QueuedConnection);
            }
            break;
        }
        case QEvent::MouseButtonDblClick:
            if (w == line_->txt_mrp && m_.fields.mrp_key_from_purchase_tax)
                line_->unlock_mrp();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void StockInEntryForm::closeEvent(QCloseEvent* event)
{
    // Every line is already in the data file as the user's draft; closing
    // would only hide it until the next opening, and a saved entry opened
    // again would lose its change without a word. Either way the user saves
    // first. A member without a refusal lets its lines wait there (the
    // credit note) or has none (opening stock).
    if (!lines_.empty() && !m_.close_refusal.isEmpty()) {
        state_.ask(m_.close_refusal, mb_ok);
        // An ignored close also keeps the form alive, because WA_DeleteOnClose deletes only after
        // an accepted one.
        event->ignore();
        return;
    }
    event->accept();
}

// ---------------------------------------------------------------- header checks

bool StockInEntryForm::duplicate_bill_test()
{
    if (!m_.header.tests_duplicate_bill || header_->combo_accounts->currentIndex() < 0)
        return true;
    if (!bill_number_used(state_.conn, m_, header_->combo_accounts->currentData().toLongLong(),
                          header_->txt_bill_no->text()))
        return true;
    return state_.ask("DUPLICATE BILL NO FOUND. PROCEED.", mb_yes_no + mb_default2, "TARVO WARING") ==
           ans_yes;
}

// Returns false on every path, so callers can write "ok || refuse_leaving(...)". A null message
// leaves the message line as it is, while an empty but non-null one would clear it.
bool StockInEntryForm::refuse_leaving(const LineCheck& c, QWidget* w)
{
    if (!c.message.isNull())
        line_->lbl_msg->setText(c.message);
    if (c.focus != Ctl::none && control(c.focus) != w) {
        focus_control(c.focus);
        return false;
    }
    // The returns panel is opened first, so that the focus lands on a box the user can see.
    if (accounts_ && accounts_->in_returns(w))
        accounts_->show_returns();
    w->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->selectAll();
    return false;
}

// What a box asks before the focus may leave it; a refusal keeps the focus
// there (or sends it to the field that is missing) with the reason on the
// message line.
bool StockInEntryForm::validate_leaving(QWidget* w)
{
    if (!w)
        return true;
    if (w == header_->txt_bill_no) {
        // The duplicate warning only asks; No keeps the focus and says nothing more.
        return duplicate_bill_test() || refuse_leaving(LineCheck::fail(QString(), Ctl::none), w);
    }
    // The opening stock's expiry month is a month before the focus leaves it.
    if (w == line_->tex_exp && m_.fields.checks_expiry_month_on_leave) {
        // Takes the first two characters as the month: "05/26" gives 5 and passes, "13/26" is
        // refused. An empty box, or "5/26" whose "5/" is no number, gives 0 and is refused as
        // well.
        const int month = line_->tex_exp->displayText().left(2).toInt();
        if (month < 1 || month > 12) {
            line_->tex_exp->setFocus();
            line_->tex_exp->selectAll();
            return false;
        }
        return true;
    }
    // A credit note's date is checked by its SAVE.
    if (w == header_->tex1 || (w == header_->tex && m_.parts.bill_date) || w == due_date_box()) {
        const QDate d = parse_short_date(static_cast<QLineEdit*>(w)->displayText());
        // Only the accounting date has to lie in the financial year. The bill and due dates need
        // only be real dates, so a bill from before the year began can still be entered.
        const bool ok =
            w == header_->tex ? in_period(d, state_.fin_yr_start, state_.fin_yr_end) : d.isValid();
        return ok || refuse_leaving(LineCheck::fail("INVALID DATE", Ctl::none), w);
    }
    if (!accounts_ || !accounts_->contains(w))
        return true;
    // Panel boxes that checked_panel_boxes() does not name may be left with anything in them.
    for (Ctl c : checked_panel_boxes()) {
        if (control(c) != w)
            continue;
        const LineCheck check = accounts_->check(c);
        return check.ok || refuse_leaving(check, w);
    }
    return true;
}

void StockInEntryForm::set_date_text(QLineEdit* e, const QDate& d)
{
    // A date box changes (and the bill date passes itself on) only when its
    // text does; a missing date leaves the box as it was.
    if (!e || !d.isValid())
        return;
    const QString text = fmt_short_date(d);
    if (e->displayText() != text)
        e->setText(text);
}

// ---------------------------------------------------------------- panels

QLineEdit* StockInEntryForm::box(Ctl c) const
{
    return qobject_cast<QLineEdit*>(control(c));
}

QComboBox* StockInEntryForm::list(Ctl c) const
{
    return qobject_cast<QComboBox*>(control(c));
}

// A control on the returns panel has that panel opened before it gets the focus; one the member
// lacks is passed over.
void StockInEntryForm::focus_control(Ctl c)
{
    QWidget* w = control(c);
    if (!w)
        return;
    if (accounts_ && is_returns_control(c))
        accounts_->show_returns();
    w->setFocus();
}

// Without an accounts panel the figures are a default PanelFigures, so callers need not ask
// whether the member has one.
PanelFigures StockInEntryForm::read_panel_figures() const
{
    return accounts_ ? accounts_->figures() : PanelFigures{};
}

void StockInEntryForm::recompute_panel_total()
{
    if (accounts_)
        accounts_->recompute_total();
}

void StockInEntryForm::recompute_returns_total()
{
    if (accounts_)
        accounts_->recompute_returns_total();
}

// Connected only when accounts_ exists, so the pointer is not tested. Label62_Click() and
// ACCOUNTS_Click() likewise need a member with the accounts panel.
void StockInEntryForm::Command1_Click()
{
    accounts_->copy_class_totals(summary_->texts());
}

void StockInEntryForm::Label62_Click()
{
    accounts_->toggle_returns();
}

// Null for a member without the accounts panel. Callers test it or, as validate_leaving() does,
// compare it with a widget that is not null.
QLineEdit* StockInEntryForm::due_date_box() const
{
    return accounts_ ? accounts_->tex_due : nullptr;
}

void StockInEntryForm::ACCOUNTS_Click()
{
    accounts_->txt_pur_4->setFocus();
}

// Takes a place in design units and scales it as the form was scaled. On a form of 1280 x 960 both
// factors are 1.25, so x 930 becomes 1162 and a width of 90 becomes 112, fractions cut off. The
// factors come from the form's present size, so call it before any resize that does not carry the
// other controls along.
void StockInEntryForm::fit_added(QWidget* control, int x, int y, int w, int h)
{
    // The form was built at 1024 x 768; whatever it was scaled by, its own
    // controls were, font and all.
    const double rx = width() / 1024.0;
    const double ry = height() / 768.0;
    control->setGeometry(int(x * rx), int(y * ry), int(w * rx), int(h * ry));
    control->setFont(line_->cmd_add->font());
}

// A second call for the same control replaces its stops and does not add to them. The key table is
// built again at once, so the new stops take effect straight away.
void StockInEntryForm::add_stops_after(Ctl after, std::vector<QWidget*> stops)
{
    own_stops_[after] = std::move(stops);
    build_keys();
}

QPushButton* StockInEntryForm::add_button(QWidget* parent, const QString& name, const QString& caption, int x,
                                          int y, int w, int h)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    fit_added(b, x, y, w, h);
    // build() has already gone through the children, so without this the new button's keys and
    // focus changes would not reach eventFilter(). The caller connects the click and, if the
    // parent is already on show, has to call show().
    b->installEventFilter(this);
    return b;
}

}  // namespace tarvo::stock_in
