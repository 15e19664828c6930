#include "voucher_entry.h"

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

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>

namespace tarvo::vouchers {

namespace {

// Colours of the screen: their &H BGR codes, written here as RGB.
const QColor ledger_colour(0xFF, 0xC0, 0xFF);  // &HFFC0FF, the opening and totals lines
const QColor marker_colour(0xFF, 0x80, 0x80);  // &H008080FF, "U A"

constexpr int line_row_height = 50;  // two text lines: 2.5 times a plain row

QTableWidgetItem* cell(QTableWidget* t, int r, int c)
{
    QTableWidgetItem* it = t->item(r, c);
    if (!it) {
        it = new QTableWidgetItem;
        t->setItem(r, c, it);
    }
    return it;
}

bool is_enter(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// A focus change the user made (not the window coming back after a box).
bool user_moved(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

const QString missing_title = "TARVO : MISSING DATA INFORMATION";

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
    Form_Load();
}

VoucherEntryForm::~VoucherEntryForm() = default;

QWidget* VoucherEntryForm::control(Ctl c) const
{
    const auto it = controls_.find(c);
    return it == controls_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- building

QLabel* VoucherEntryForm::caption(Ctl c, int x, int y, int w)
{
    const auto it = m_.labels.find(c);
    auto* l = new ClickLabel(it == m_.labels.end() ? QString() : it->second, this);
    l->setObjectName("lbl_" + ctl_name(c));
    l->setGeometry(x, y + 3, w, 16);
    return l;
}

QLineEdit* VoucherEntryForm::line_edit(Ctl c, int x, int y, int w, int max_len)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(ctl_name(c));
    e->setGeometry(x, y, w, 22);
    if (max_len > 0)
        e->setMaxLength(max_len);
    controls_[c] = e;
    return e;
}

QLineEdit* VoucherEntryForm::date_box(Ctl c, int x, int y)
{
    QLineEdit* e = line_edit(c, x, y, 80);
    e->setInputMask("00/00/00;_");
    return e;
}

void VoucherEntryForm::build()
{
    resize(1024, 768);
    build_fields();
    build_right();
    for (QWidget* w : findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(this);
    g2->viewport()->installEventFilter(this);
    fit_form_to_screen(15360, 11520, this);
    fit_texts();
}

// After the scaling to the screen, whose fonts grow less than the places:
// a caption too wide for its place takes two lines (its box stands beside
// it, so it cannot be widened), and the ledger's date and type columns
// take their widest text.
void VoucherEntryForm::fit_texts()
{
    for (QLabel* l : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (l->wordWrap() || l->text().isEmpty() || l->text().contains('\n'))
            continue;
        const QFontMetrics fm(l->font());
        if (fm.horizontalAdvance(plain_caption(l->text())) + 2 <= l->width())
            continue;
        l->setWordWrap(true);
        const int needed =
            fm.boundingRect(QRect(0, 0, l->width(), 1000), Qt::TextWordWrap, plain_caption(l->text())).height();
        if (needed > l->height()) {
            const QRect g = l->geometry();
            l->setGeometry(g.x(), std::max(0, g.center().y() - needed / 2), g.width(), needed);
        }
    }
    QFont bold = g2->horizontalHeader()->font();
    const QFontMetrics cells(g2->font());
    const QFontMetrics headings(bold);
    const int pad = 12;
    g2->setColumnWidth(lcol_date, std::max({g2->columnWidth(lcol_date), cells.horizontalAdvance("00/00/00") + pad,
                                            headings.horizontalAdvance("Date") + pad}));
    g2->setColumnWidth(lcol_type, std::max({g2->columnWidth(lcol_type), cells.horizontalAdvance("A Op Bal") + pad,
                                            cells.horizontalAdvance("Totals") + pad,
                                            headings.horizontalAdvance("V Type") + pad}));
}


void VoucherEntryForm::build_fields()
{
    const int lx = 8, bx = 100, bw = 245;
    caption(Ctl::tex, lx, 8, 60);
    tex = date_box(Ctl::tex, bx, 8);
    caption(Ctl::txt_vno, 188, 8, 32);
    txt_vno = line_edit(Ctl::txt_vno, 222, 8, 70);
    Label17 = new ClickLabel("Calender", this);
    Label17->setObjectName("Label17");
    Label17->setGeometry(298, 11, 50, 16);
    Label17->setStyleSheet("color: rgb(0, 0, 192); text-decoration: underline;");

    caption(Ctl::combo_accounts, lx, 40, 90);
    combo_cr_dr = new QComboBox(this);
    combo_cr_dr->setObjectName("combo_cr_dr");
    combo_cr_dr->setGeometry(lx, 40, 90, 22);
    combo_cr_dr->addItems({"CREDIT A/C", "DEBIT A/C"});
    combo_cr_dr->setVisible(m_.party_side == PartySide::per_line);
    controls_[Ctl::combo_cr_dr] = combo_cr_dr;
    combo_accounts = new QComboBox(this);
    combo_accounts->setObjectName("combo_accounts");
    combo_accounts->setGeometry(bx, 40, bw, 22);
    controls_[Ctl::combo_accounts] = combo_accounts;

    lis_cat = new QListWidget(this);
    lis_cat->setObjectName("lis_cat");
    lis_cat->setGeometry(bx, 70, 120, 58);
    controls_[Ctl::lis_cat] = lis_cat;
    txt_unacc = new QLabel("U\nA", this);
    txt_unacc->setObjectName("txt_unacc");
    txt_unacc->setGeometry(bx + 124, 70, 18, 36);
    txt_unacc->setAlignment(Qt::AlignCenter);
    txt_unacc->setStyleSheet(
        QString("background-color: %1; color: white; font-weight: bold;").arg(marker_colour.name()));
    txt_unacc->hide();
    combo_bills = new QComboBox(this);
    combo_bills->setObjectName("combo_bills");
    combo_bills->setEditable(true);
    combo_bills->setInsertPolicy(QComboBox::NoInsert);
    combo_bills->setGeometry(bx + 146, 70, bw - 146, 22);
    controls_[Ctl::combo_bills] = combo_bills;

    lbl_tex1 = caption(Ctl::tex1, lx, 136, 90);
    tex1 = date_box(Ctl::tex1, bx, 136);
    lbl_tex1->hide();
    tex1->hide();

    Label14 = caption(Ctl::combo_cash, lx, 168, 90);
    combo_cash = new QComboBox(this);
    combo_cash->setObjectName("combo_cash");
    combo_cash->setGeometry(bx, 168, bw, 22);
    controls_[Ctl::combo_cash] = combo_cash;

    caption(Ctl::txt_rec_amt, lx, 200, 90);
    txt_rec_amt = line_edit(Ctl::txt_rec_amt, bx, 200, 130, 15);
    txt_rec_amt->setAlignment(Qt::AlignRight);
    lbl_rec_no = caption(Ctl::txt_rec_no, lx, 232, 90);
    txt_rec_no = line_edit(Ctl::txt_rec_no, bx, 232, 130, 12);
    lbl_chq_no = caption(Ctl::txt_chq_no, lx, 264, 90);
    txt_chq_no = line_edit(Ctl::txt_chq_no, bx, 264, 130, 12);
    lbl_chq_dt = caption(Ctl::tex_chq, lx, 296, 90);
    tex_chq = date_box(Ctl::tex_chq, bx, 296);

    chk_acc = new QCheckBox(m_.labels.count(Ctl::chk_acc) ? m_.labels.at(Ctl::chk_acc) : QString(), this);
    chk_acc->setObjectName("chk_acc");
    chk_acc->setGeometry(bx + 140, 232, 110, 20);
    controls_[Ctl::chk_acc] = chk_acc;
    Frame3 = new QGroupBox("Posting", this);
    Frame3->setObjectName("Frame3");
    Frame3->setGeometry(bx + 140, 258, 105, 62);
    opt_cur =
        new QRadioButton(m_.labels.count(Ctl::opt_cur) ? m_.labels.at(Ctl::opt_cur) : QString(), Frame3);
    opt_cur->setObjectName("opt_cur");
    opt_cur->setGeometry(6, 18, 95, 18);
    opt_cur->setChecked(true);
    opt_post =
        new QRadioButton(m_.labels.count(Ctl::opt_post) ? m_.labels.at(Ctl::opt_post) : QString(), Frame3);
    opt_post->setObjectName("opt_post");
    opt_post->setGeometry(6, 38, 95, 18);
    controls_[Ctl::opt_cur] = opt_cur;
    controls_[Ctl::opt_post] = opt_post;

    caption(Ctl::txt_narration, lx, 330, 90);
    txt_narration = new QPlainTextEdit(this);
    txt_narration->setObjectName("txt_narration");
    txt_narration->setGeometry(bx, 330, bw, 60);
    txt_narration->setTabChangesFocus(true);
    controls_[Ctl::txt_narration] = txt_narration;

    auto* total_caption = new QLabel("VOUCHER TOTAL", this);
    total_caption->setGeometry(lx, 402, 90, 16);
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

    Frame1 = new QGroupBox("Ledger", this);
    Frame1->setObjectName("Frame1");
    Frame1->setGeometry(lx, 500, 337, 92);
    Option1 = new QRadioButton("All", Frame1);
    Option1->setObjectName("Option1");
    Option1->setGeometry(8, 20, 60, 18);
    Option2 = new QRadioButton("Accounted", Frame1);
    Option2->setObjectName("Option2");
    Option2->setGeometry(72, 20, 100, 18);
    Option2->setChecked(true);
    Option3 = new QRadioButton("Un Accounted", Frame1);
    Option3->setObjectName("Option3");
    Option3->setGeometry(180, 20, 120, 18);
    controls_[Ctl::Option1] = Option1;
    controls_[Ctl::Option2] = Option2;
    controls_[Ctl::Option3] = Option3;
    Command1 = new QPushButton("&Refresh Ledger", Frame1);
    Command1->setObjectName("Command1");
    Command1->setGeometry(8, 50, 150, 28);
    controls_[Ctl::Command1] = Command1;
    Command2 = new QPushButton("Print Payin Slip", Frame1);
    Command2->setObjectName("Command2");
    Command2->setGeometry(170, 50, 150, 28);
    Command2->setVisible(!m_.payin_print.empty());
    controls_[Ctl::Command2] = Command2;

    if (m_.parts.period_views) {
        Command1->hide();
        auto* day_caption = new QLabel("Ledger For the Date ", Frame1);
        day_caption->setGeometry(8, 54, 130, 18);
        tex3 = new QLineEdit(Frame1);
        tex3->setObjectName("tex3");
        tex3->setInputMask("00/00/00;_");
        tex3->setGeometry(140, 50, 80, 22);
        const QStringList months = {"VOUCHER TOTAL", "Apr", "May", "Jun", "Jul", "Aug", "Sep",
                                    "Oct",           "Nov", "Dec", "Jan", "Feb", "Mar"};
        // "VOUCHER TOTAL" on a line of its own, the twelve months below it:
        // one line holds them only in a font smaller than the screen's.
        for (int i = 0; i < int(months.size()); ++i) {
            auto* l = new ClickLabel(months[i], this);
            l->setObjectName(QString("Label18_%1").arg(i));
            l->setGeometry(i == 0 ? lx : lx + (i - 1) * 28, i == 0 ? 626 : 644, i == 0 ? 150 : 28, 16);
            l->setStyleSheet("color: rgb(0, 0, 192); text-decoration: underline;");
            Label18.push_back(l);
        }
    }

    lbl_cls = new QLabel(this);
    lbl_cls->setObjectName("lbl_cls");
    lbl_cls->setGeometry(lx, 600, 337, 24);
    lbl_cls->setStyleSheet("font-weight: bold;");
    for (QWidget* w : std::initializer_list<QWidget*>{Frame1, lbl_cls}) w->setVisible(m_.parts.ledger);

    // The party panel: beside the account box, over what lies below it.
    g = new QTableWidget(0, 1, this);
    g->setObjectName("g");
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(20);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setFocusPolicy(Qt::NoFocus);
    g->hide();

    Calendar1 = new QCalendarWidget(this);
    Calendar1->setObjectName("Calendar1");
    Calendar1->setGeometry(bx, 32, 280, 200);
    Calendar1->hide();
}

void VoucherEntryForm::build_right()
{
    const int rx = 352, rw = 667;
    // The bill figures along the top: caption over value.
    struct FigureBox {
        Figure figure;
        QLabel** value;
        const char* name;
    };
    const FigureBox figures[] = {
        {Figure::original, &lbl_ori_amt, "lbl_ori_amt"},
        {Figure::settled, &lbl_rec_amt, "lbl_rec_amt"},
        {Figure::balance, &lbl_bal_amt, "lbl_bal_amt"},
        {Figure::discount, &lbl_dis_amt, "lbl_dis_amt"},
        {Figure::due, &lbl_due, "lbl_due"},
        {Figure::days, &lbl_days, "lbl_days"},
        {Figure::pending, &tot_due, "tot_due"},
    };
    const int fw = rw / 7;
    int x = rx;
    for (const FigureBox& f : figures) {
        const auto it = m_.figure_captions.find(f.figure);
        auto* cap = new QLabel(it == m_.figure_captions.end() ? QString() : it->second, this);
        cap->setGeometry(x, 3, fw - 4, 34);
        cap->setWordWrap(true);
        cap->setAlignment(Qt::AlignCenter);
        auto* value = new QLabel(this);
        value->setObjectName(f.name);
        value->setGeometry(x, 38, fw - 4, 22);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setFrameShape(QFrame::Panel);
        *f.value = value;
        const bool shown = it != m_.figure_captions.end() && (f.figure != Figure::days || m_.parts.days);
        cap->setVisible(shown);
        value->setVisible(shown);
        x += fw;
    }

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

    g2 = new QTableWidget(0, ledger_columns, this);
    g2->setObjectName("g2");
    // Its last line, the totals, within the room a 768-line screen's desk
    // gives a screen (700 lines under the menus and the toolbar).
    g2->setGeometry(rx, 376, rw, 316);
    g2->setVisible(m_.parts.ledger);
    g2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g2->setSelectionBehavior(QAbstractItemView::SelectRows);
    g2->setSelectionMode(QAbstractItemView::SingleSelection);
    g2->verticalHeader()->hide();
    g2->verticalHeader()->setDefaultSectionSize(20);
    g2->setHorizontalHeaderLabels(
        {"Date", "V Type", "Debit", "Credit", "Running Total", "B. No", "Chq. No", "V No", "Narration"});
    const int widths[9] = {1000, 850, 1450, 1450, 1600, 1100, 1000, 900, 7550};
    for (int c = 0; c < ledger_columns; ++c) g2->setColumnWidth(c, c < 9 ? px(widths[c]) : 20);
    QFont bold = g2->horizontalHeader()->font();
    bold.setBold(true);
    g2->horizontalHeader()->setFont(bold);
    controls_[Ctl::g2] = g2;
}

void VoucherEntryForm::wire()
{
    connect(combo_accounts, &QComboBox::currentIndexChanged, this, [this] { combo_accounts_Click(); });
    connect(combo_cash, &QComboBox::currentIndexChanged, this, [this] { combo_cash_Click(); });
    connect(combo_cr_dr, &QComboBox::currentIndexChanged, this, [this] { combo_cr_dr_Click(); });
    connect(lis_cat, &QListWidget::currentRowChanged, this, [this] { lis_cat_Click(); });
    connect(combo_bills, &QComboBox::currentIndexChanged, this, [this] { Combo_bills_Click(); });
    connect(combo_bills, &QComboBox::editTextChanged, this, [this] { Combo_bills_Click(); });
    connect(txt_vno, &QLineEdit::textChanged, this, [this] { txt_vno_Change(); });
    connect(tex, &QLineEdit::textEdited, this, [this] {
        if (m_.fields.date_edit_empties_bills)
            empty_bills();
    });
    connect(txt_narration, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = txt_narration->toPlainText();
        if (t.size() > m_.narration_max) {
            txt_narration->setPlainText(t.left(m_.narration_max));
            txt_narration->moveCursor(QTextCursor::End);
        }
    });
    connect(cmd_save, &QPushButton::clicked, this, &VoucherEntryForm::cmd_save_Click);
    connect(cmd_new, &QPushButton::clicked, this, &VoucherEntryForm::cmd_new_Click);
    connect(cmd_print, &QPushButton::clicked, this, &VoucherEntryForm::cmd_print_Click);
    connect(Command2, &QPushButton::clicked, this, &VoucherEntryForm::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &VoucherEntryForm::Command3_Click);
    connect(Command1, &QPushButton::clicked, this, &VoucherEntryForm::Command1_Click);
    connect(Label17, &ClickLabel::clicked, this, &VoucherEntryForm::Label17_Click);
    if (m_.fields.cheque_captions_toggle) {
        for (auto [caption, box] : {std::pair<QLabel*, QWidget*>{lbl_chq_no, txt_chq_no},
                                    std::pair<QLabel*, QWidget*>{lbl_chq_dt, tex_chq}})
            connect(static_cast<ClickLabel*>(caption), &ClickLabel::clicked, this,
                    [box] { box->setVisible(!box->isVisible()); });
    }
    for (int i = 0; i < int(Label18.size()); ++i)
        connect(Label18[i], &ClickLabel::clicked, this, [this, i] { Label18_Click(i); });
    if (tex3)
        connect(tex3, &QLineEdit::textChanged, this, &VoucherEntryForm::tex3_Change);
    connect(Calendar1, &QCalendarWidget::clicked, this, &VoucherEntryForm::Calendar1_Click);
    connect(Calendar1, &QCalendarWidget::activated, this, &VoucherEntryForm::Calendar1_Click);
}

// ---------------------------------------------------------------- opening

void VoucherEntryForm::Form_Load()
{
    line_counter = 0;
    narrations = load_narrations(state_.conn, m_);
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
    const QSignalBlocker quiet_cash(combo_cash);
    fill(combo_accounts, accounts);
    combo_accounts->setCurrentIndex(-1);
    fill(combo_cash, cash);
    if (accounts.empty() || cash.empty() || (cash_and_bank && other.empty())) {
        state_.ask("NO LEDGER ACCOUNTS FOUND. UNABLE TO INITIALISE VOUCHER.", mb_ok + mb_critical,
                   missing_title);
        return;
    }
    fill(combo_cash, other);
    for (const QString& c : m_.categories) lis_cat->addItem(c);
    unselect_category();
    combo_cash->setCurrentIndex(0);
    combo_cash_Click();
    combo_bills->setEditText(QString());
    vno_taken = false;
    Calendar1->setSelectedDate(QDate::currentDate());
    loaded_ = true;
}

long VoucherEntryForm::chosen_code(const QComboBox* c) const
{
    return c->currentIndex() >= 0 ? long(c->currentData().toLongLong()) : 0;
}

long VoucherEntryForm::chosen_bill() const
{
    const int i = combo_bills->currentIndex();
    if (i < 0 || combo_bills->currentText() != combo_bills->itemText(i))
        return 0;
    return long(combo_bills->itemData(i).toLongLong());
}

bool VoucherEntryForm::account_credited() const
{
    if (m_.party_side == PartySide::per_line)
        return combo_cr_dr->currentIndex() != 1;
    return m_.party_side != PartySide::debited;
}

void VoucherEntryForm::combo_cr_dr_Click()
{
    Label14->setText(account_credited() ? "DEBIT ACCOUNT" : "CREDIT ACCOUNT");
    // The bills listed lie on the other side: a new side lists anew.
    empty_bills();
}

void VoucherEntryForm::choose_code(QComboBox* c, long code)
{
    c->setCurrentIndex(c->findData(QVariant::fromValue<qlonglong>(code)));
}

// ---------------------------------------------------------------- accounts

void VoucherEntryForm::combo_accounts_Click()
{
    if (m_.lines.party_change_clears_ledger) {
        g2->setRowCount(0);
        lbl_total->clear();
    }
    empty_bills();
    unselect_category();
    const long account = chosen_code(combo_accounts);
    g->hide();
    g->setRowCount(0);
    if (account <= 0)
        return;
    if (m_.number_rule == NumberRule::unless_cash_credited)
        combo_cash_Click();
    const PartyPanel panel = read_party_panel(state_.conn, account, m_.parts.panel_for_every_account);
    if (m_.lines.category_by_group) {
        lis_cat->setEnabled(panel.party);
        if (!panel.party)
            lis_cat->setCurrentRow(int(Category::on_account));
    }
    if (!panel.party && !m_.parts.panel_for_every_account)
        return;
    if (!panel.readable) {
        state_.ask("ERROR READING ACCOUNT DETAILS.", mb_ok + mb_critical, missing_title);
        return;
    }
    g->setRowCount(int(panel.rows.size()));
    for (int r = 0; r < int(panel.rows.size()); ++r) cell(g, r, 0)->setText(panel.rows[r]);
    const QRect box = combo_accounts->geometry();
    g->setGeometry(box.right() + 1, box.bottom() + 1, px(5000), 20 * g->rowCount() + 4);
    g->setColumnWidth(0, g->width());
    g->raise();
    // The panel shows while the account box has the focus.
    g->setVisible(combo_accounts->hasFocus());
    lis_cat->setEnabled(panel.party || !m_.lines.category_by_group);
}

void VoucherEntryForm::combo_cash_Click()
{
    const long cash = chosen_code(combo_cash);
    bool rec_no = false;
    bool cheque = false;
    switch (m_.number_rule) {
        case NumberRule::none:
            break;
        case NumberRule::unless_cash_credited:
            rec_no = true;
            cheque = chosen_code(combo_accounts) != act_cash;
            break;
        case NumberRule::by_cash_group: {
            if (cash <= 0)
                return;
            const NumberFields f = number_fields_of(state_.conn, cash);
            rec_no = f != NumberFields::none;
            cheque = f == NumberFields::with_cheque;
            break;
        }
    }
    for (QWidget* w : std::initializer_list<QWidget*>{lbl_rec_no, txt_rec_no}) w->setVisible(rec_no);
    for (QWidget* w : std::initializer_list<QWidget*>{lbl_chq_no, txt_chq_no, lbl_chq_dt, tex_chq})
        w->setVisible(cheque);
}

// ---------------------------------------------------------------- settlement

void VoucherEntryForm::unselect_category()
{
    const QSignalBlocker quiet(lis_cat);
    lis_cat->setCurrentRow(-1);
    lis_cat->clearSelection();
}

void VoucherEntryForm::empty_bills()
{
    const QSignalBlocker quiet(combo_bills);
    combo_bills->clear();
    combo_bills->setEditText(QString());
    clear_figures();
}

void VoucherEntryForm::clear_figures()
{
    for (QLabel* l : {lbl_rec_amt, lbl_ori_amt, lbl_bal_amt, lbl_dis_amt, lbl_due, lbl_days}) l->clear();
    txt_unacc->hide();
}

void VoucherEntryForm::lis_cat_Click()
{
    clear_figures();
    const int choice = lis_cat->currentRow();
    if (choice < 0)
        return;
    const Category c = Category(choice);
    const QSignalBlocker quiet(combo_bills);
    combo_bills->clear();
    combo_bills->setEnabled(c == Category::against_ref);
    combo_bills->setEditText(c == Category::against_ref ? QString() : m_.categories.value(choice));
    lbl_tex1->setVisible(c == Category::advance);
    tex1->setVisible(c == Category::advance);
}

bool VoucherEntryForm::lis_cat_LostFocus()
{
    const long account = chosen_code(combo_accounts);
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
    if (lis_cat->currentRow() != int(Category::against_ref))
        return false;
    const std::vector<OpenBill> bills = list_open_bills(state_.conn, m_, account_credited(), account, vdate);
    empty_bills();
    if (bills.empty()) {
        state_.ask(m_.no_bills_message + (m_.bills.none_names_date ? tex->displayText() : QString()),
                   mb_ok + mb_critical, "TARVO");
        combo_accounts->setEnabled(true);
        focus_control(m_.no_bills_focus);
        return true;
    }
    tot_due->setText(total_open(bills).fmt2());
    {
        const QSignalBlocker quiet(combo_bills);
        for (const OpenBill& b : bills)
            combo_bills->addItem(b.bill_no, QVariant::fromValue<qlonglong>(b.vno));
    }
    combo_accounts->setEnabled(false);
    tex->setEnabled(false);
    combo_bills->setCurrentIndex(0);
    Combo_bills_Click();
    return false;
}

void VoucherEntryForm::Combo_bills_Click()
{
    clear_figures();
    const long bill = chosen_bill();
    if (bill <= 0)
        return;
    const std::optional<BillFigures> f =
        read_bill_figures(state_.conn, account_credited(), bill, chosen_code(combo_accounts));
    if (f)
        txt_rec_amt->setText(f->balance.fmt2());
    show_figures(f);
}

void VoucherEntryForm::show_figures(const std::optional<BillFigures>& f)
{
    clear_figures();
    if (!f)
        return;
    show_bill_figures(*f, lbl_ori_amt, lbl_rec_amt, lbl_bal_amt, lbl_dis_amt, lbl_due);
    if (m_.parts.days) {
        const std::optional<int> days = days_overdue(f->due, parse_short_date(tex->displayText()));
        lbl_days->setText(days ? QString::number(*days) : QString());
    }
    txt_unacc->setVisible(m_.parts.unaccounted_marker && f->unaccounted);
}

// ---------------------------------------------------------------- ADD and Del

LineEntry VoucherEntryForm::read_entry() const
{
    LineEntry e;
    e.date_text = tex->displayText();
    e.account = chosen_code(combo_accounts);
    e.category = lis_cat->currentRow();
    e.cash = chosen_code(combo_cash);
    e.bill_text = combo_bills->currentText();
    e.bill_vno = chosen_bill();
    e.due_shown = tex1->isVisibleTo(this);
    e.due_text = tex1->displayText();
    e.cheque_shown = tex_chq->isVisibleTo(this);
    e.chq_no = txt_chq_no->text();
    e.chq_date_text = tex_chq->displayText();
    e.amount_text = txt_rec_amt->text();
    e.balance_text = lbl_bal_amt->text();
    e.rec_no = txt_rec_no->text();
    e.post = opt_post->isChecked();
    e.unaccounted = chk_acc->isChecked();
    e.narration = txt_narration->toPlainText();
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
            show_figures(out.figures);
        focus_control(out.focus);
        return;
    }
    line_counter = out.sl_no;
    lines.push_back(grid_row(line, out.sl_no, combo_cash->currentText(), combo_accounts->currentText(),
                             QString::number(line.bill_vno), m_.lines.grid_names_second_only));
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
    // account is chosen anew.
    const bool keep_party = m_.lines.keeps_party_after_add && lis_cat->isEnabled();
    show_lines();
    empty_bills();
    unselect_category();
    txt_rec_amt->clear();
    tex1->clear();
    if (m_.lines.clears_numbers_after_add)
        for (QLineEdit* e : {txt_rec_no, txt_chq_no, tex_chq}) e->clear();
    opt_cur->setChecked(true);
    txt_narration->clear();
    chk_acc->setChecked(false);
    lbl_total->setText(total_text(m_, lines));
    txt_unacc->hide();
    cur_vno = long(leading_number(txt_vno->text()).units() / Money::scale);
    vno_taken = true;
    combo_accounts->setEnabled(true);
    // Where the account decides, the list stays as the account left it:
    // shut, on account, for an account that takes no bills.
    if (!m_.lines.category_by_group) {
        lis_cat->setEnabled(true);
    } else if (!lis_cat->isEnabled()) {
        lis_cat->setCurrentRow(int(Category::on_account));
    }
    if (m_.lines.keeps_party_after_add && !keep_party)
        combo_accounts->setCurrentIndex(-1);
    if (keep_party)
        lis_cat->setFocus();
    else
        combo_accounts->setFocus();
}

void VoucherEntryForm::show_lines()
{
    g1->setUpdatesEnabled(false);
    g1->setRowCount(int(lines.size()));
    for (int r = 0; r < int(lines.size()); ++r) {
        for (int c = 0; c < line_columns; ++c) {
            QTableWidgetItem* it = cell(g1, r, c);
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
    const long vno = long(leading_number(txt_vno->text()).units() / Money::scale);
    switch (delete_voucher_line(state_.conn, vno, serial)) {
        case DeleteResult::failed:
            state_.ask("UNKNOWN ERROR. RETRY.", mb_ok + mb_critical, "TARVO SYSTEM ERROR");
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
    txt_rec_no->setText(back.rec_no);
    txt_chq_no->setText(back.chq_no);
    if (!back.chq_date.isEmpty())
        tex_chq->setText(back.chq_date);
    txt_rec_amt->setText(back.amount);
    (back.post ? opt_post : opt_cur)->setChecked(true);
    chk_acc->setChecked(back.unaccounted);
    choose_code(combo_cash, back.cash);
    if (m_.lines.delete_restores_account)
        choose_code(combo_accounts, back.account);
    txt_narration->setPlainText(back.narration);
    lines.erase(lines.begin() + row);
    if (lines.empty() && !voucher_holds_rows(state_.conn, vno))
        empty_voucher();
    else
        show_lines();
    if (m_.lines.delete_restores_account) {
        // The account is chosen again, and with it the settlement: nothing
        // of the bills listed before stays on screen.
        empty_bills();
        unselect_category();
        tot_due->clear();
    }
    lbl_total->setText(total_text(m_, lines));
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
    hand_over_flag(state_, m_.hand_over) = 0;
    if (txt_vno->isReadOnly())
        return;
    const long vno = long(leading_number(txt_vno->text()).units() / Money::scale);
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
        combo_cash->setCurrentIndex(-1);
    }
    lbl_total->setText(total_text(m_, lines));
    if (m_.loading.accounts == LoadedAccounts::first_line_chosen && !lines.empty()) {
        choose_code(combo_accounts, lines.front()[col_account].toLong());
        combo_accounts->setEnabled(false);
    }
    txt_vno->setReadOnly(true);
    vno_taken = true;
    cur_vno = long(leading_number(txt_vno->text()).units() / Money::scale);
    tex->setEnabled(false);
    g->hide();
}

void VoucherEntryForm::txt_vno_Change()
{
    if (hand_over_flag(state_, m_.hand_over) == -1) {
        txt_vno_KeyPress();
        if (Desk* d = Desk::of(this))
            d->show_child(this);
    }
    cur_vno = long(leading_number(txt_vno->text()).units() / Money::scale);
}

void VoucherEntryForm::cmd_new_Click()
{
    if (!saved_date_text.isEmpty())
        tex->setText(saved_date_text);
    saved_date_text.clear();
    empty_bills();
    unselect_category();
    txt_vno->setReadOnly(false);
    txt_vno->clear();
    for (QLineEdit* e : {txt_rec_amt, txt_rec_no, txt_chq_no, tex_chq}) e->clear();
    tot_due->clear();
    opt_cur->setChecked(true);
    txt_narration->clear();
    chk_acc->setChecked(false);
    lines.clear();
    show_lines();
    txt_unacc->hide();
    combo_accounts->setEnabled(true);
    tex->setEnabled(true);
    if (m_.lines.new_voucher_restarts_count) {
        lbl_total->clear();
        line_counter = 0;
    }
    vno_taken = false;
    cur_vno = 0;
    focus_control(m_.new_voucher_focus);
}

// ---------------------------------------------------------------- automatic adjustment

void VoucherEntryForm::Command3_Click()
{
    if (!m_.parts.auto_adjust)
        return;
    if (leading_number(txt_rec_amt->text()) <= Money{})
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
    const int chosen = combo_bills->currentIndex();
    for (int i = -1; i < combo_bills->count(); ++i) {
        const int at = i < 0 ? chosen : i;
        if (i == chosen)
            continue;
        order.push_back({long(combo_bills->itemData(at).toLongLong()), combo_bills->itemText(at), Money{}});
    }
    const VoucherLine base = line_from_entry(e);
    const AutoAdjustOutcome out = auto_adjust(state_.conn, m_, vno_taken ? cur_vno : 0, line_counter, base,
                                              order, leading_number(e.amount_text).round2());
    for (const AdjustedLine& a : out.lines)
        lines.push_back(grid_row(a.line, a.sl_no, combo_cash->currentText(), combo_accounts->currentText(),
                                 QString::number(a.line.bill_vno)));
    if (!out.lines.empty()) {
        line_counter = out.last_serial;
        txt_vno->setText(QString::number(out.vno));
        txt_vno->setReadOnly(true);
    }
    const long account = chosen_code(combo_accounts);
    const QDate vdate = parse_short_date(tex->displayText());
    if (out.lines.empty() && !vno_taken) {
        show_lines();
    } else {
        after_lines_written();
    }
    // The bills the amount did not cover stay listed, as they now stand.
    const std::vector<OpenBill> left = list_open_bills(state_.conn, m_, account_credited(), account, vdate);
    {
        const QSignalBlocker quiet(combo_bills);
        for (const OpenBill& b : left) combo_bills->addItem(b.bill_no, QVariant::fromValue<qlonglong>(b.vno));
        combo_bills->setCurrentIndex(-1);
        combo_bills->setEditText(QString());
    }
    tot_due->setText(total_open(left).fmt2());
    if (out.failed) {
        state_.ask(out.prompt, out.style, out.title);
        return;
    }
    if (out.remaining > Money{}) {
        // Nothing is dropped: what no bill took stays in the amount box.
        txt_rec_amt->setText(out.remaining.fmt2());
        state_.ask("NO MORE BILLS TO ADJUST. AMOUNT NOT ADJUSTED : " + out.remaining.fmt2(),
                   mb_ok + mb_information, "TARVO");
    }
}

// ---------------------------------------------------------------- ledger

void VoucherEntryForm::Command1_Click()
{
    const long account = chosen_code(combo_accounts);
    if (account <= 0)
        return;
    LedgerRequest r;
    r.account = account;
    r.option = ledger_option();
    r.from = state_.fin_yr_start;
    r.totals_date = state_.fin_yr_end;
    const LedgerView view = fill_voucher_ledger(state_.conn, r);
    state_.rpt_date_from = ledger_period_from(state_.fin_yr_start);
    state_.rpt_date_to = ledger_period_to(state_.fin_yr_end);
    show_ledger(view, r.keeps_scroll);
    if (!view.ok)
        tell_ledger_failure(view);
}

void VoucherEntryForm::tell_ledger_failure(const LedgerView& view)
{
    if (is_numeric_overflow(view.failure))
        state_.ask(amount_too_large_text, mb_ok + mb_information, amount_too_large_title);
    else
        state_.ask("NETWORK BUSY. TRY AGAIN LATER", mb_ok + mb_information, "TARVO : NETWORK MESSAGES");
}

LedgerOption VoucherEntryForm::ledger_option() const
{
    return Option1->isChecked()   ? LedgerOption::all
           : Option3->isChecked() ? LedgerOption::unaccounted
                                  : LedgerOption::accounted;
}

void VoucherEntryForm::Label18_Click(int index)
{
    const long account = chosen_code(combo_accounts);
    if (account <= 0)
        return;
    const LedgerRequest r = month_ledger_request(account, ledger_option(), state_.fin_yr_start, index);
    const LedgerView view = fill_voucher_ledger(state_.conn, r);
    state_.rpt_date_from = ledger_period_from(r.from);
    state_.rpt_date_to = ledger_period_to(r.until);
    show_ledger(view, r.keeps_scroll);
    if (!view.ok)
        tell_ledger_failure(view);
}

void VoucherEntryForm::tex3_Change()
{
    const QDate day = parse_short_date(tex3->displayText());
    if (!day.isValid()) {
        g2->setRowCount(0);
        return;
    }
    const long account = chosen_code(combo_accounts);
    if (account <= 0)
        return;
    const LedgerRequest r = day_ledger_request(account, ledger_option(), day);
    const LedgerView view = fill_voucher_ledger(state_.conn, r);
    state_.rpt_date_from = ledger_period_from(day);
    state_.rpt_date_to = ledger_period_to(day);
    show_ledger(view, r.keeps_scroll);
    if (!view.ok)
        tell_ledger_failure(view);
}

void VoucherEntryForm::show_ledger(const LedgerView& view, bool keeps_scroll)
{
    const int scrolled = g2->verticalScrollBar()->value();
    g2->setUpdatesEnabled(false);
    g2->setRowCount(int(view.lines.size()));
    for (int r = 0; r < int(view.lines.size()); ++r) {
        const LedgerLine& l = view.lines[r];
        const bool marked = l.kind == LedgerLineKind::opening || l.kind == LedgerLineKind::totals;
        for (int c = 0; c < ledger_columns; ++c) {
            QTableWidgetItem* it = cell(g2, r, c);
            it->setText(l.cells[c]);
            if (c >= lcol_debit && c <= lcol_running)
                it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            QFont f = it->font();
            f.setBold(marked);
            it->setFont(f);
            it->setBackground(marked ? QBrush(ledger_colour) : QBrush());
        }
    }
    lbl_cls->setText(view.ok ? view.closing_text : QString());
    g2->setUpdatesEnabled(true);
    if (view.lines.empty())
        return;
    // The totals line is the current one.
    g2->setCurrentCell(g2->rowCount() - 1, 0);
    if (keeps_scroll) {
        g2->verticalScrollBar()->setValue(scrolled);
        return;
    }
    // A long view shows its last 12 lines from the top of the grid.
    constexpr int last_shown = 12;
    if (g2->rowCount() >= 15)
        g2->scrollToItem(cell(g2, g2->rowCount() - last_shown, 0), QAbstractItemView::PositionAtTop);
    else
        g2->scrollToTop();
}

void VoucherEntryForm::g2_MouseDown(int row, Qt::MouseButton button)
{
    if (row < 0 || row >= g2->rowCount())
        return;
    if (button == Qt::LeftButton)
        open_from_ledger(row);
    else if (button == Qt::RightButton)
        print_from_ledger(row);
}

void VoucherEntryForm::open_from_ledger(int row)
{
    if (!state_.is_super_user() && !rights_("mnu_vouch_mod"))
        return;
    if (cell(g2, row, lcol_type)->text() != m_.v_type || !lines.empty())
        return;
    if (state_.ask("OPEN FOR MODIFICATION?", mb_yes_no + mb_default2, "TARVO") != ans_yes)
        return;
    saved_date_text = tex->displayText();
    txt_vno->setReadOnly(false);
    txt_vno->setText(cell(g2, row, lcol_vno)->text());
    txt_vno_KeyPress();
}

void VoucherEntryForm::print_from_ledger(int row)
{
    if (cell(g2, row, lcol_type)->text() != m_.v_type)
        return;
    print_voucher(state_, m_.ledger_print, cell(g2, row, lcol_vno)->text().toLong());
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
        empty_bills();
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

// ---------------------------------------------------------------- keys and focus

void VoucherEntryForm::focus_control(Ctl c)
{
    QWidget* w = control(c);
    if (!w)
        return;
    w->setEnabled(true);
    w->setFocus(Qt::OtherFocusReason);
}

void VoucherEntryForm::focus_next(QWidget* from, bool forward)
{
    if (from == tex && !validate_date_box())
        return;
    if (from == lis_cat && lis_cat_LostFocus())
        return;
    // An option group is one stop: the option chosen.
    const std::vector<std::vector<QRadioButton*>> groups = {{opt_cur, opt_post}, {Option1, Option2, Option3}};
    auto stop_of = [&](QWidget* w) -> QWidget* {
        for (const auto& group : groups)
            for (QRadioButton* b : group)
                if (b == w) {
                    for (QRadioButton* chosen : group)
                        if (chosen->isChecked())
                            return chosen;
                    return group.front();
                }
        return w;
    };
    std::vector<QWidget*> stops;
    for (Ctl c : m_.focus_order)
        if (QWidget* w = control(c))
            stops.push_back(stop_of(w));
    auto it = std::find(stops.begin(), stops.end(), stop_of(from));
    if (it == stops.end()) {
        focusNextPrevChild(forward);
        return;
    }
    const int n = int(stops.size());
    int i = int(it - stops.begin());
    for (int step = 0; step < n; ++step) {
        i = (i + (forward ? 1 : -1) + n) % n;
        QWidget* w = stops[i];
        if (w->isEnabled() && w->isVisibleTo(this)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void VoucherEntryForm::on_focus_in(QWidget* w, Qt::FocusReason reason)
{
    if (w == lis_cat) {
        // Entering the choice offers the party's bills.
        if (user_moved(reason))
            lis_cat->setCurrentRow(m_.entry_category);
        set_back(w, focus_colour);
        return;
    }
    if (w == txt_narration) {
        if (txt_narration->toPlainText().isEmpty())
            txt_narration->setPlainText(chosen_code(combo_cash) == act_cash ? narrations.cash
                                                                            : narrations.other);
        txt_narration->selectAll();
        if (m_.fields.narration_coloured)
            set_back(w, focus_colour);
        return;
    }
    if (w == combo_accounts && g->rowCount() > 0)
        g->show();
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
    if (w == combo_accounts)
        g->hide();
    if (w == combo_accounts && tex3) {
        // Always refilled, even for the same date: the lines just added show.
        tex3->clear();
        tex3->setText(tex->displayText());
    }
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || w == lis_cat || w == txt_narration)
        set_back(w, plain_colour);
    // Leaving by Tab or Enter is checked before the move (focus_next); a
    // click elsewhere is checked once the click is done.
    if (reason != Qt::MouseFocusReason && reason != Qt::ShortcutFocusReason)
        return;
    if (w == tex)
        QMetaObject::invokeMethod(
            this, [this] { validate_date_box(); }, Qt::QueuedConnection);
    if (w == lis_cat)
        QMetaObject::invokeMethod(
            this, [this] { lis_cat_LostFocus(); }, Qt::QueuedConnection);
}

bool VoucherEntryForm::form_key(QWidget* w, QKeyEvent* e)
{
    if (w == tex3 && (e->text() == "+" || e->text() == "-")) {
        const QDate day = parse_short_date(tex3->displayText());
        if (day.isValid())
            tex3->setText(fmt_short_date(day.addDays(e->text() == "+" ? 1 : -1)));
        tex3->selectAll();
        return true;
    }
    if (w == txt_vno) {
        // The number box keeps its keys: Enter opens the voucher.
        if (is_enter(e)) {
            txt_vno_KeyPress();
            return true;
        }
        return false;
    }
    if (e->key() == Qt::Key_F11) {
        if (tex->isEnabled())
            tex->setFocus();
        return true;
    }
    if (w == g1 && e->key() == Qt::Key_Delete) {
        g1_Delete();
        return true;
    }
    if (is_enter(e)) {
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            b->click();
            return true;
        }
        focus_next(w, true);
        return true;
    }
    switch (e->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            focus_next(w, e->key() == Qt::Key_Tab);
            return true;
        case Qt::Key_Escape:
            if (w == combo_accounts || m_.window.esc_alike_in_every_field) {
                if (Calendar1->isVisible())
                    Calendar1->hide();
                else if (m_.window.esc_closes && Desk::of(this))
                    Desk::close_child(this);
                else if (m_.window.esc_closes)
                    close();
            } else if (w != lis_cat) {
                combo_accounts->setEnabled(true);
                combo_accounts->setFocus();
            }
            return true;
        default:
            return false;
    }
}

bool VoucherEntryForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::KeyPress:
            return form_key(w, static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
            on_focus_in(w, static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::FocusOut:
            on_focus_out(w, static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::MouseButtonPress:
            if (watched == g2->viewport()) {
                const auto* me = static_cast<QMouseEvent*>(event);
                g2_MouseDown(g2->rowAt(me->position().toPoint().y()), me->button());
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tarvo::vouchers
