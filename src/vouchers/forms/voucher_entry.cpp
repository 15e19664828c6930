#include "voucher_entry.h"

#include "account_panel.h"
#include "ledger_panel.h"
#include "line_entry_panel.h"
#include "settlement_panel.h"
#include "voucher_screen_util.h"

#include "core/dates.h"
#include "core/shared_state.h"
#include "core/user_switches.h"
#include "core/work_tables.h"
#include "screen_kit/click_label.h"
#include "screen_kit/desk.h"
#include "screen_kit/form_util.h"
#include "screen_kit/grid_fit.h"
#include "screen_kit/screen_fit.h"
#include "vouchers/voucher_print.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <algorithm>
#include <utility>

namespace tarvo::vouchers {

namespace {

constexpr int line_row_height = 50;  // two text lines: 2.5 times a plain row

const QString missing_title = "TARVO : MISSING DATA INFORMATION";

long voucher_number(const QString& text)
{
    return long(leading_number(text).units() / Money::scale);
}

}  // namespace

VoucherEntryForm::VoucherEntryForm(const VoucherMember& member, SharedState& state, RightReader rights,
                                   QWidget* parent)
    : QWidget(parent), m_(member), state_(state), rights_(std::move(rights))
{
    setObjectName(m_.form_name);
    setWindowTitle(m_.caption);
    setAttribute(Qt::WA_DeleteOnClose);
    set_maximised_on_activation(this);
    if (!rights_)
        rights_ = data_file_rights(state_);
    build();
    wire();
    build_keys();
    Form_Load();
}

VoucherEntryForm::~VoucherEntryForm() = default;

QWidget* VoucherEntryForm::control(Ctl c) const
{
    const auto it = controls_.find(c);
    return it == controls_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- building

// The places are the screen's own: every panel's widgets stand on the
// screen, built in one order (which is also the order the window's own
// focus chain and stacking follow).
void VoucherEntryForm::build()
{
    resize(1024, 768);
    const int lx = 8, bx = 100, bw = 245;
    const int rx = 352, rw = 667;
    build_header();
    settlement_ = std::make_unique<SettlementPanel>(m_, this);
    settlement_->build_choice(lx, bx, 70, bw, controls_);
    entry_ = std::make_unique<LineEntryPanel>(m_, this);
    entry_->build(lx, bx, 168, bw, controls_);
    build_buttons();
    ledger_ = std::make_unique<LedgerPanel>(
        m_, state_, [this] { return chosen_account(); }, this);
    ledger_->build_controls(lx, 500, 337, controls_);
    // The account panel: beside the account box, over what lies below it.
    account_panel_ = std::make_unique<AccountPanel>(this);

    Calendar1 = new QCalendarWidget(this);
    Calendar1->setObjectName("Calendar1");
    Calendar1->setGeometry(bx, 32, 280, 200);
    Calendar1->hide();

    // The bill figures along the top, the lines under them, the ledger below.
    settlement_->build_figures(rx, 3, rw);
    g1 = new QTableWidget(0, line_columns, this);
    g1->setObjectName("g1");
    g1->setGeometry(rx, 68, rw, 300);
    g1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g1->setSelectionBehavior(QAbstractItemView::SelectRows);
    g1->setSelectionMode(QAbstractItemView::SingleSelection);
    g1->setWordWrap(true);
    g1->verticalHeader()->hide();
    g1->setHorizontalHeaderLabels(m_.line_headings);
    for (int c = 0; c < line_columns; ++c) {
        const int w = c < int(m_.line_widths.size()) ? m_.line_widths[c] : 0;
        g1->setColumnWidth(c, px(w));
        g1->setColumnHidden(c, w == 0);
    }
    controls_[Ctl::g1] = g1;
    // Its last line, the totals, within the room a 768-line screen's desk
    // gives a screen (700 lines under the menus and the toolbar).
    ledger_->build_grid(rx, 376, rw, 316, controls_);

    for (QWidget* w : findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(this);
    // A click on a grid or a list lands on its viewport; the screen sees it
    // before the grid's own handlers (the ledger's opening and printing).
    for (QAbstractScrollArea* area : findChildren<QAbstractScrollArea*>())
        if (!Calendar1->isAncestorOf(area))
            area->viewport()->installEventFilter(this);
    fit_form_to_screen(15360, 11520, this, desk_room(this));
    settlement_->fit_bill_box();
    fit_texts();
}

void VoucherEntryForm::build_header()
{
    const int lx = 8, bx = 100, bw = 245;
    field_caption(this, m_, Ctl::tex, lx, 8, 60);
    tex = date_field(this, controls_, Ctl::tex, bx, 8);
    field_caption(this, m_, Ctl::txt_vno, 188, 8, 32);
    txt_vno = field_box(this, controls_, Ctl::txt_vno, 222, 8, 70);
    Label17 = new ClickLabel("Calender", this);
    Label17->setObjectName("Label17");
    Label17->setGeometry(295, 11, 56, 16);
    Label17->setStyleSheet("color: rgb(0, 0, 192); text-decoration: underline;");

    field_caption(this, m_, Ctl::combo_accounts, lx, 40, 90);
    combo_cr_dr = new QComboBox(this);
    combo_cr_dr->setObjectName("combo_cr_dr");
    combo_cr_dr->setGeometry(lx, 40, 90, 22);
    combo_cr_dr->addItems({"CREDIT A/C", "DEBIT A/C"});
    combo_cr_dr->setVisible(m_.party_side == PartySide::per_line);
    // Its box stands beside it: on a narrow desk a smaller font, not a cut side.
    show_values_whole(combo_cr_dr);
    controls_[Ctl::combo_cr_dr] = combo_cr_dr;
    combo_accounts = new QComboBox(this);
    combo_accounts->setObjectName("combo_accounts");
    combo_accounts->setGeometry(bx, 40, bw, 22);
    controls_[Ctl::combo_accounts] = combo_accounts;
}

void VoucherEntryForm::build_buttons()
{
    const int lx = 8, bx = 100, bw = 245;
    auto* total_caption = new QLabel("VOUCHER TOTAL", this);
    total_caption->setGeometry(lx, 402, 90, 16);
    // A caption stands only beside its figure.
    total_caption->setVisible(m_.parts.total);
    lbl_total = new QLabel(this);
    lbl_total->setObjectName("lbl_total");
    lbl_total->setGeometry(bx, 398, bw, 24);
    lbl_total->setVisible(m_.parts.total);
    lbl_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbl_total->setFrameShape(QFrame::Panel);
    lbl_total->setStyleSheet("font-weight: bold;");

    auto button = [this](Ctl c, const QString& text, int x, int y, int w) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(ctl_name(c));
        b->setGeometry(x, y, w, 26);
        controls_[c] = b;
        return b;
    };
    cmd_save = button(Ctl::cmd_save, "&ADD", lx, 432, 80);
    cmd_print = button(Ctl::cmd_print, "&PRINT", lx + 86, 432, 80);
    Command3 = button(Ctl::Command3, "AUTO ADJUS&T", lx + 172, 432, 165);
    cmd_new = button(Ctl::cmd_new, "&NEW VOUCHER", lx, 464, 166);
    Command3->setVisible(m_.parts.auto_adjust);
}

// After the scaling to the screen, whose fonts grow less than the places:
// a caption too wide for its place takes two lines (its box stands beside
// it, so it cannot be widened; a smaller font where it would take three)
// within the lines its column has free between the controls above and below
// it (on a desk shorter than the design, as a desktop's title bar leaves, a
// smaller font where they are too few), and the ledger's date and type
// columns take their widest text.
void VoucherEntryForm::fit_texts()
{
    for (QLabel* l : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (l->wordWrap() || l->text().isEmpty() || l->text().contains('\n'))
            continue;
        const QString text = plain_caption(l->text());
        if (QFontMetrics(l->font()).horizontalAdvance(text) + 2 <= l->width())
            continue;
        l->setWordWrap(true);
        const QRect g = l->geometry();
        int top = 0;
        int bottom = height();
        for (QWidget* o : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (o == l || o->isWindow() || !o->isVisibleTo(this))
                continue;
            const QRect r = o->geometry();
            if (r.right() < g.left() || r.left() > g.right())
                continue;
            if (r.bottom() < g.top())
                top = std::max(top, r.bottom() + 1);
            else if (r.top() > g.bottom())
                bottom = std::min(bottom, r.top());
        }
        const auto needed = [&] {
            return QFontMetrics(l->font()).boundingRect(QRect(0, 0, g.width(), 1000), Qt::TextWordWrap, text).height();
        };
        // Two lines read as one caption; a third of a word or a bracket
        // does not: a smaller font first, down to 7 points.
        const auto lines = [&] { return needed() / std::max(1, QFontMetrics(l->font()).lineSpacing()); };
        while (lines() > 2 && l->font().pointSizeF() > 7) {
            QFont smaller = l->font();
            smaller.setPointSizeF(smaller.pointSizeF() - 0.5);
            l->setFont(smaller);
        }
        while (needed() > bottom - top && l->font().pointSizeF() > 6) {
            QFont smaller = l->font();
            smaller.setPointSizeF(smaller.pointSizeF() - 0.5);
            l->setFont(smaller);
        }
        const int h = std::max(g.height(), needed());
        l->setGeometry(g.x(), std::clamp(g.center().y() - h / 2, top, std::max(top, bottom - h)), g.width(), h);
    }
    ledger_->fit_columns();
}

void VoucherEntryForm::wire()
{
    connect(combo_accounts, &QComboBox::currentIndexChanged, this, [this] { combo_accounts_Click(); });
    connect(entry_->combo_cash, &QComboBox::currentIndexChanged, this, [this] { combo_cash_Click(); });
    connect(combo_cr_dr, &QComboBox::currentIndexChanged, this, [this] { combo_cr_dr_Click(); });
    connect(settlement_->combo_bills, &QComboBox::currentIndexChanged, this, [this] { Combo_bills_Click(); });
    connect(settlement_->combo_bills, &QComboBox::editTextChanged, this, [this] { Combo_bills_Click(); });
    connect(txt_vno, &QLineEdit::textChanged, this, [this] { txt_vno_Change(); });
    connect(tex, &QLineEdit::textEdited, this, [this] {
        if (m_.fields.date_edit_empties_bills)
            settlement_->empty_bills();
    });
    connect(cmd_save, &QPushButton::clicked, this, &VoucherEntryForm::cmd_save_Click);
    connect(cmd_new, &QPushButton::clicked, this, &VoucherEntryForm::cmd_new_Click);
    connect(cmd_print, &QPushButton::clicked, this, &VoucherEntryForm::cmd_print_Click);
    connect(ledger_->Command2, &QPushButton::clicked, this, &VoucherEntryForm::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &VoucherEntryForm::Command3_Click);
    connect(ledger_.get(), &LedgerPanel::open_asked, this, &VoucherEntryForm::open_from_ledger);
    connect(Label17, &ClickLabel::clicked, this, &VoucherEntryForm::Label17_Click);
    connect(Calendar1, &QCalendarWidget::clicked, this, &VoucherEntryForm::Calendar1_Click);
    connect(Calendar1, &QCalendarWidget::activated, this, &VoucherEntryForm::Calendar1_Click);
}

// ---------------------------------------------------------------- opening

void VoucherEntryForm::Form_Load()
{
    line_counter = 0;
    entry_->narrations = load_narrations(state_.conn, m_);
    tex->setText(fmt_short_date(QDate::currentDate()));

    auto fill = [](QComboBox* c, const std::vector<ListEntry>& entries) {
        for (const ListEntry& e : entries) c->addItem(e.text, QVariant::fromValue<qlonglong>(e.code));
    };
    const std::vector<ListEntry> accounts = list_accounts(state_.conn, m_.party_list);
    const std::vector<ListEntry> cash =
        accounts.empty() ? std::vector<ListEntry>{} : list_accounts(state_.conn, m_.cash_list);
    // Beside the cash and bank accounts the other cash accounts follow.
    const bool cash_and_bank = m_.cash_list == AccountList::cash_and_bank;
    const std::vector<ListEntry> other =
        cash.empty() || !cash_and_bank ? std::vector<ListEntry>{} : list_other_cash(state_.conn);
    const QSignalBlocker quiet_accounts(combo_accounts);
    const QSignalBlocker quiet_cash(entry_->combo_cash);
    fill(combo_accounts, accounts);
    combo_accounts->setCurrentIndex(-1);
    fill(entry_->combo_cash, cash);
    if (accounts.empty() || cash.empty() || (cash_and_bank && other.empty())) {
        state_.ask("NO LEDGER ACCOUNTS FOUND. UNABLE TO INITIALISE VOUCHER.", mb_ok + mb_critical,
                   missing_title);
        return;
    }
    fill(entry_->combo_cash, other);
    settlement_->fill_choices();
    entry_->combo_cash->setCurrentIndex(0);
    combo_cash_Click();
    settlement_->combo_bills->setEditText(QString());
    vno_taken = false;
    Calendar1->setSelectedDate(QDate::currentDate());
    loaded_ = true;
}

long VoucherEntryForm::chosen_account() const
{
    return combo_accounts->currentIndex() >= 0 ? long(combo_accounts->currentData().toLongLong()) : 0;
}

bool VoucherEntryForm::account_credited() const
{
    if (m_.party_side == PartySide::per_line)
        return combo_cr_dr->currentIndex() != 1;
    return m_.party_side != PartySide::debited;
}

void VoucherEntryForm::combo_cr_dr_Click()
{
    entry_->Label14->setText(account_credited() ? "DEBIT ACCOUNT" : "CREDIT ACCOUNT");
    // The bills listed lie on the other side: a new side lists anew.
    settlement_->empty_bills();
}

void VoucherEntryForm::choose_account(long code)
{
    combo_accounts->setCurrentIndex(combo_accounts->findData(QVariant::fromValue<qlonglong>(code)));
}

// ---------------------------------------------------------------- accounts

void VoucherEntryForm::combo_accounts_Click()
{
    if (m_.lines.party_change_clears_ledger) {
        ledger_->clear();
        lbl_total->clear();
    }
    settlement_->empty_bills();
    settlement_->unselect();
    const long account = chosen_account();
    account_panel_->clear();
    if (account <= 0)
        return;
    if (m_.number_rule == NumberRule::unless_cash_credited)
        combo_cash_Click();
    const PartyPanel panel = read_party_panel(state_.conn, account, m_.parts.panel_for_every_account);
    // Another account chosen while this one was read (the read waited for
    // the data server) shows its own panel, not this one's.
    if (chosen_account() != account)
        return;
    settlement_->account_chosen(panel.party);
    if (!panel.party && !m_.parts.panel_for_every_account)
        return;
    if (!panel.readable) {
        state_.ask("ERROR READING ACCOUNT DETAILS.", mb_ok + mb_critical, missing_title);
        return;
    }
    account_panel_->show_rows(panel.rows, combo_accounts);
    settlement_->account_shown(panel.party);
}

void VoucherEntryForm::combo_cash_Click()
{
    bool rec_no = false;
    bool cheque = false;
    switch (m_.number_rule) {
        case NumberRule::none:
            break;
        case NumberRule::unless_cash_credited:
            rec_no = true;
            cheque = chosen_account() != act_cash;
            break;
        case NumberRule::by_cash_group: {
            const long cash = entry_->cash_code();
            if (cash <= 0)
                return;
            const NumberFields f = number_fields_of(state_.conn, cash);
            rec_no = f != NumberFields::none;
            cheque = f == NumberFields::with_cheque;
            break;
        }
    }
    entry_->show_number_fields(rec_no, cheque);
}

// ---------------------------------------------------------------- settlement

bool VoucherEntryForm::lis_cat_LostFocus()
{
    const long account = chosen_account();
    if (account <= 0) {
        combo_accounts->setEnabled(true);
        combo_accounts->setFocus();
        return true;
    }
    const QDate vdate = parse_short_date(tex->displayText());
    if (m_.bills.listing_tests_date && !vdate.isValid()) {
        tex->setFocus();
        return true;
    }
    if (settlement_->lis_cat->currentRow() != int(Category::against_ref))
        return false;
    const std::vector<OpenBill> bills = list_open_bills(state_.conn, m_, account_credited(), account, vdate);
    settlement_->empty_bills();
    if (bills.empty()) {
        state_.ask(m_.no_bills_message + (m_.bills.none_names_date ? tex->displayText() : QString()),
                   mb_ok + mb_critical, "TARVO");
        combo_accounts->setEnabled(true);
        focus_control(m_.no_bills_focus);
        return true;
    }
    settlement_->list_bills(bills);
    combo_accounts->setEnabled(false);
    tex->setEnabled(false);
    settlement_->combo_bills->setCurrentIndex(0);
    Combo_bills_Click();
    return false;
}

void VoucherEntryForm::Combo_bills_Click()
{
    settlement_->clear_figures();
    const long bill = settlement_->chosen_bill();
    if (bill <= 0) {
        // The amount was the last bill's: with no bill named it goes with
        // that bill's figures.
        if (settlement_->lis_cat->currentRow() == int(Category::against_ref))
            entry_->txt_rec_amt->clear();
        return;
    }
    const std::optional<BillFigures> f =
        read_bill_figures(state_.conn, account_credited(), bill, chosen_account());
    // Another bill named while this one was read shows its own figures.
    if (settlement_->chosen_bill() != bill)
        return;
    if (f)
        entry_->txt_rec_amt->setText(f->balance.fmt2());
    settlement_->show_figures(f, parse_short_date(tex->displayText()));
}

// ---------------------------------------------------------------- ADD and Del

LineEntry VoucherEntryForm::read_entry() const
{
    LineEntry e;
    e.date_text = tex->displayText();
    e.account = chosen_account();
    e.category = settlement_->lis_cat->currentRow();
    e.bill_text = settlement_->combo_bills->currentText();
    e.bill_vno = settlement_->chosen_bill();
    e.due_shown = settlement_->tex1->isVisibleTo(this);
    e.due_text = settlement_->tex1->displayText();
    e.balance_text = settlement_->lbl_bal_amt->text();
    entry_->read_into(e);
    e.account_credited = account_credited();
    return e;
}

std::optional<LineEntry> VoucherEntryForm::checked_entry(bool against_balance)
{
    const LineEntry e = read_entry();
    const LineCheck check = check_line(m_, e, state_.fin_yr_start, state_.fin_yr_end, against_balance);
    tex->setEnabled(!check.date_passed);
    if (check.ok)
        return e;
    if (!check.message.isEmpty())
        state_.ask(check.message, check.style, check.title);
    focus_control(check.focus);
    return std::nullopt;
}

void VoucherEntryForm::cmd_save_Click()
{
    const std::optional<LineEntry> e = checked_entry(true);
    if (!e)
        return;
    const VoucherLine line = line_from_entry(*e);
    const AddOutcome out = add_voucher_line(state_.conn, m_, vno_taken ? cur_vno : 0, line_counter + 1, line);
    if (out.result != AddResult::added) {
        state_.ask(out.prompt, out.style, out.title);
        if (out.result == AddResult::balance_changed)
            settlement_->show_figures(out.figures, parse_short_date(tex->displayText()));
        focus_control(out.focus);
        return;
    }
    line_counter = out.sl_no;
    lines.push_back(grid_row(line, out.sl_no, entry_->combo_cash->currentText(),
                             combo_accounts->currentText(), QString::number(line.bill_vno),
                             m_.lines.grid_names_second_only));
    if (!vno_taken || cur_vno != out.vno) {
        txt_vno->setText(QString::number(out.vno));
        txt_vno->setReadOnly(true);
    }
    after_lines_written();
}

// What every committed ADD leaves: the line's own fields cleared, the
// accounts and the numbers kept for the next line.
void VoucherEntryForm::after_lines_written()
{
    // A party's next line is most often against the same party; any other
    // account is chosen anew. Whether it is a party the settlement knows:
    // the account of the line just written opened or shut its choice.
    const bool keep_party = m_.lines.keeps_party_after_add && settlement_->is_open();
    show_lines();
    // The ledger in view shows the line just written.
    ledger_->refresh();
    settlement_->next_line();
    entry_->next_line();
    lbl_total->setText(total_text(m_, lines));
    cur_vno = voucher_number(txt_vno->text());
    vno_taken = true;
    combo_accounts->setEnabled(true);
    if (m_.lines.keeps_party_after_add && !keep_party)
        combo_accounts->setCurrentIndex(-1);
    refresh_party_figures();
    if (keep_party)
        settlement_->lis_cat->setFocus();
    else
        combo_accounts->setFocus();
}

void VoucherEntryForm::refresh_party_figures()
{
    const long account = chosen_account();
    if (account <= 0)
        return;
    const PartyPanel panel = read_party_panel(state_.conn, account, m_.parts.panel_for_every_account);
    if (panel.readable && (panel.party || m_.parts.panel_for_every_account))
        account_panel_->show_rows(panel.rows, combo_accounts);
    if (settlement_->tot_due->text().isEmpty())
        return;
    const QDate vdate = parse_short_date(tex->displayText());
    settlement_->tot_due->setText(
        total_open(list_open_bills(state_.conn, m_, account_credited(), account, vdate)).fmt2());
}

void VoucherEntryForm::show_lines()
{
    g1->setUpdatesEnabled(false);
    g1->setRowCount(int(lines.size()));
    for (int r = 0; r < int(lines.size()); ++r) {
        for (int c = 0; c < line_columns; ++c) {
            QTableWidgetItem* it = grid_cell(g1, r, c);
            it->setText(lines[r][c]);
            if (c == col_amount)
                it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        g1->setRowHeight(r, line_row_height);
    }
    fit_columns_to_cells(g1, {col_narration});
    g1->setUpdatesEnabled(true);
}

void VoucherEntryForm::g1_Delete()
{
    const int row = g1->currentRow();
    if (lines.empty() || row < 0 || row >= int(lines.size()))
        return;
    const int serial = lines[row][col_serial].toInt();
    if (serial == 0)
        return;
    const long vno = voucher_number(txt_vno->text());
    switch (delete_voucher_line(state_.conn, vno, serial)) {
        case DeleteResult::failed:
            state_.ask("UNKNOWN ERROR. RETRY.", mb_ok + mb_critical, "TARVO SYSTEM ERROR");
            return;
        case DeleteResult::referenced:
            state_.ask("REFERENCE TO THIS VOUCHER EXISTS IN OTHER VOUCHERS. HENCE CANNOT BE DELETED.",
                       mb_ok + mb_information, "TARVO : REGRET");
            return;
        case DeleteResult::vanished: {
            // Changed on another workstation meanwhile: the grid follows the data file.
            const std::optional<LoadedVoucher> v = load_voucher(state_.conn, m_, vno);
            if (v)
                show_voucher(*v);
            else
                empty_voucher();
            return;
        }
        case DeleteResult::deleted:
            break;
    }
    const RestoredLine back = restore_from_row(lines[row]);
    entry_->restore(back);
    if (m_.lines.delete_restores_account)
        choose_account(back.account);
    entry_->txt_narration->setPlainText(back.narration);
    lines.erase(lines.begin() + row);
    if (lines.empty() && !voucher_holds_rows(state_.conn, vno))
        empty_voucher();
    else
        show_lines();
    if (m_.lines.delete_restores_account) {
        // The account is chosen again, and with it the settlement: nothing
        // of the bills listed before stays on screen.
        settlement_->empty_bills();
        settlement_->unselect();
        settlement_->tot_due->clear();
    }
    lbl_total->setText(total_text(m_, lines));
    ledger_->refresh();
    if (m_.lines.delete_restores_account) {
        combo_accounts->setEnabled(true);
        combo_accounts->setFocus();
    }
}

// No line left: the number is free again and the next ADD takes a new one.
void VoucherEntryForm::empty_voucher()
{
    lines.clear();
    show_lines();
    txt_vno->setReadOnly(false);
    txt_vno->clear();
    vno_taken = false;
    lbl_total->setText(total_text(m_, lines));
}

// ---------------------------------------------------------------- saved vouchers

void VoucherEntryForm::txt_vno_KeyPress()
{
    // Whatever happens, the hand-over is over: a failed opening must not
    // leave the next change of the box opening a voucher.
    handed_voucher.drop();
    if (txt_vno->isReadOnly())
        return;
    const long vno = voucher_number(txt_vno->text());
    if (vno == 0)
        return;
    const std::optional<LoadedVoucher> v = load_voucher(state_.conn, m_, vno);
    if (!v) {
        state_.ask("NO VOUCHER FOUND", mb_ok + mb_critical, "TARVO");
        txt_vno->clear();
        txt_vno->setFocus();
        return;
    }
    tex->setText(fmt_short_date(v->vdate));
    txt_vno->setText(QString::number(vno));
    show_voucher(*v);
}

void VoucherEntryForm::show_voucher(const LoadedVoucher& v)
{
    lines = v.rows;
    show_lines();
    line_counter = v.last_serial;
    if (m_.loading.accounts == LoadedAccounts::cleared) {
        combo_accounts->setCurrentIndex(-1);
        entry_->combo_cash->setCurrentIndex(-1);
    }
    lbl_total->setText(total_text(m_, lines));
    if (m_.loading.accounts == LoadedAccounts::first_line_chosen && !lines.empty()) {
        choose_account(lines.front()[col_account].toLong());
        combo_accounts->setEnabled(false);
    }
    txt_vno->setReadOnly(true);
    vno_taken = true;
    cur_vno = voucher_number(txt_vno->text());
    tex->setEnabled(false);
    account_panel_->hide();
}

void VoucherEntryForm::txt_vno_Change()
{
    if (handed_voucher.waiting()) {
        txt_vno_KeyPress();
        if (Desk* d = Desk::of(this))
            d->show_child(this);
    }
    cur_vno = voucher_number(txt_vno->text());
}

void VoucherEntryForm::cmd_new_Click()
{
    if (!saved_date_text.isEmpty())
        tex->setText(saved_date_text);
    saved_date_text.clear();
    // The screen as it opened, but for the date, the user's working day:
    // nothing of the voucher before (its party, the bill begun, the cash
    // account, the figures, the total) stands over the next one.
    combo_cr_dr->setCurrentIndex(0);
    combo_accounts->setEnabled(true);
    combo_accounts->setCurrentIndex(-1);
    combo_accounts_Click();
    ledger_->clear();
    settlement_->reset();
    entry_->clear();
    if (entry_->combo_cash->count() > 0) {
        entry_->combo_cash->setCurrentIndex(0);
        combo_cash_Click();
    }
    txt_vno->setReadOnly(false);
    txt_vno->clear();
    lines.clear();
    show_lines();
    lbl_total->clear();
    tex->setEnabled(true);
    if (m_.lines.new_voucher_restarts_count)
        line_counter = 0;
    vno_taken = false;
    cur_vno = 0;
    focus_control(m_.new_voucher_focus);
}

// ---------------------------------------------------------------- automatic adjustment

void VoucherEntryForm::Command3_Click()
{
    if (!m_.parts.auto_adjust)
        return;
    if (leading_number(entry_->txt_rec_amt->text()) <= Money{})
        return;
    const std::optional<LineEntry> checked = checked_entry(false);
    if (!checked)
        return;
    const LineEntry& e = *checked;
    // Only the party's listed bills can be spread over.
    if (e.category != int(Category::against_ref)) {
        focus_control(Ctl::lis_cat);
        return;
    }
    if (e.bill_vno <= 0) {
        focus_control(Ctl::combo_bills);
        return;
    }
    // The bill chosen first, then the list from the top (the oldest).
    std::vector<OpenBill> order;
    const int chosen = settlement_->combo_bills->currentIndex();
    for (int i = -1; i < settlement_->combo_bills->count(); ++i) {
        const int at = i < 0 ? chosen : i;
        if (i == chosen)
            continue;
        order.push_back({long(settlement_->combo_bills->itemData(at).toLongLong()),
                         settlement_->combo_bills->itemText(at), Money{}});
    }
    const VoucherLine base = line_from_entry(e);
    const AutoAdjustOutcome out = auto_adjust(state_.conn, m_, vno_taken ? cur_vno : 0, line_counter, base,
                                              order, leading_number(e.amount_text).round2());
    for (const AdjustedLine& a : out.lines)
        lines.push_back(grid_row(a.line, a.sl_no, entry_->combo_cash->currentText(),
                                 combo_accounts->currentText(), QString::number(a.line.bill_vno)));
    if (!out.lines.empty()) {
        line_counter = out.last_serial;
        txt_vno->setText(QString::number(out.vno));
        txt_vno->setReadOnly(true);
    }
    const long account = chosen_account();
    const QDate vdate = parse_short_date(tex->displayText());
    if (out.lines.empty() && !vno_taken) {
        show_lines();
    } else {
        after_lines_written();
    }
    // The bills the amount did not cover stay listed, as they now stand.
    settlement_->relist_bills(list_open_bills(state_.conn, m_, account_credited(), account, vdate));
    if (out.failed) {
        state_.ask(out.prompt, out.style, out.title);
        return;
    }
    if (out.remaining > Money{}) {
        // Nothing is dropped: what no bill took stays in the amount box.
        entry_->txt_rec_amt->setText(out.remaining.fmt2());
        state_.ask("NO MORE BILLS TO ADJUST. AMOUNT NOT ADJUSTED : " + out.remaining.fmt2(),
                   mb_ok + mb_information, "TARVO");
    }
}

// ---------------------------------------------------------------- ledger and prints

void VoucherEntryForm::Command1_Click()
{
    ledger_->Command1_Click();
}

void VoucherEntryForm::open_from_ledger(int row)
{
    if (!state_.is_super_user() && !rights_("mnu_vouch_mod"))
        return;
    if (ledger_->type_at(row) != m_.v_type || !lines.empty())
        return;
    if (state_.ask("OPEN FOR MODIFICATION?", mb_yes_no + mb_default2, "TARVO") != ans_yes)
        return;
    saved_date_text = tex->displayText();
    txt_vno->setReadOnly(false);
    txt_vno->setText(ledger_->vno_at(row));
    txt_vno_KeyPress();
}

void VoucherEntryForm::cmd_print_Click()
{
    print_voucher(state_, m_.voucher_print, cur_vno);
}

void VoucherEntryForm::Command2_Click()
{
    print_voucher(state_, m_.payin_print, cur_vno);
}

// ---------------------------------------------------------------- dates

void VoucherEntryForm::Label17_Click()
{
    show_calendar(tex, Calendar1);
}

void VoucherEntryForm::Calendar1_Click(const QDate& picked)
{
    if (!take_calendar_date(state_, picked, tex, Calendar1))
        return;
    if (m_.fields.date_edit_empties_bills)
        settlement_->empty_bills();
    combo_accounts->setFocus();
}

bool VoucherEntryForm::validate_date_box()
{
    const QDate d = parse_short_date(tex->displayText());
    if (d.isValid() && in_period(d, state_.fin_yr_start, state_.fin_yr_end))
        return true;
    state_.ask("INVALID DATE", mb_ok + mb_critical, "TARVO INVALID DATA");
    tex->setFocus();
    return false;
}

bool VoucherEntryForm::due_date_check_passes()
{
    if (!std::exchange(date_check_due_, false))
        return true;
    return validate_date_box();
}

}  // namespace tarvo::vouchers
