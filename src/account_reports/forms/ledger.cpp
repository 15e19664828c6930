/*
 * Runs the on-screen ledger of one account. The constructor builds and connects the controls and
 * ends with Form_Load, which fills the account list and sets the period to the financial year.
 * Choosing an account empties the grid; Command1_Click then asks show_zoom for a view and
 * show_lines writes it into g1. The month buttons, Home and F8 work from the rows already in g1,
 * while a double click reads the voucher type and number back from its row and may hand them to
 * the voucher's entry screen.
 */
#include "ledger.h"

#include "account_reports/ledger_zoom.h"
#include "core/dates.h"
#include "core/msgbox.h"
#include "screen_kit/desk.h"
#include "vouchers/forms/voucher_menus.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::account_reports {

namespace {

// &HFFC0FF: the opening and totals lines.
const QColor marked_colour{0xFF, 0xC0, 0xFF};

struct MonthButton {
    const char* name;
    const char* caption;
    int month;
};
// The order here is the order of the buttons on screen and in month_buttons, while the number is
// the calendar month that month_Click compares: January stands tenth but carries 1.
const MonthButton months[] = {
    {"Command25", "&A P R I L", 4}, {"Command24", "&M A Y ", 5},  {"Command27", "&J U N E", 6},
    {"Command26", "J &U L Y", 7},   {"Command21", "A U &G", 8},   {"Command20", "S E &P T ", 9},
    {"Command23", "&O C T ", 10},   {"Command22", "&N O V ", 11}, {"Command17", "&D E C", 12},
    {"Command16", "J A &N", 1},     {"Command19", "&F E B", 2},   {"Command18", "M A R &C H", 3},
};

}  // namespace

ledger::ledger(SharedState& state, RightReader rights, QWidget* parent)
    : ReportForm(state, "ledger", "Ledger Reports Zoom", parent), rights_(std::move(rights))
{
    // Neither list is left without a choice.
    masters::ControlRule chosen;
    // One rule serves both lists, so it asks which control has the focus when it runs. If that is
    // not a combo box the cast gives null and leaving is allowed; a list without a choice has
    // index -1 and holds the user.
    chosen.may_leave = [this] {
        const auto* list = qobject_cast<const QComboBox*>(focusWidget());
        return !list || list->currentIndex() >= 0;
    };
    Combo1 = list_box("Combo1", QString(), chosen);
    g = particulars_panel();
    g->setFixedSize(420, 140);
    tex1 = date_box("tex1");
    DateRule to_rule;
    to_rule.not_a_date = {DateTell::How::keep, QString(), QString(), 0};
    to_rule.outside_year = {DateTell::How::box, outside_year_text, QString(), mb_ok};
    tex2 = date_box("tex2", to_rule);
    transactions_ = ledger_option_frame("Select &Transactions", Option1, Option2, Option3);
    transactions_.frame->setObjectName("tran_frame");
    Combo2 = list_box("Combo2", QString(), chosen);
    Combo2->addItems(zoom_voucher_types());
    Command1 = button("Command1", "&SHOW", QString());
    Label4 = new QLabel("0.00", this);
    Label4->setObjectName("Label4");
    Label4->setMinimumWidth(160);
    g1 = grid("g1");
    // The column order is a contract: show_lines copies the cells of a line by index, and
    // g1_DblClick finds the type and number through the lcol_ constants. A column moved here must
    // move there too.
    setup_grid(
        g1, {"Date", "V Type", "Debit", "Credit", "Running Total", "B/R No", "Chq. No", "V No", "Narration"},
        {1000, 850, 1450, 1450, 1600, 1425, 1425, 900, 7550},
        {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight, Qt::AlignLeft,
         Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft});
    // "B/R No" stands centred over its numbers, clear of the running total's
    // heading that ends at their common edge.
    g1->horizontalHeaderItem(5)->setTextAlignment(Qt::AlignCenter);
    g1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells must stay read-only, because g1_DblClick takes the voucher from the cell text, and by
    // default a double click would start an edit.
    g1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g1->setMinimumSize(1100, 360);
    g1->verticalHeader()->setDefaultSectionSize(g1->fontMetrics().height() + 6);
    QFont heading = g1->horizontalHeader()->font();
    heading.setBold(true);
    g1->horizontalHeader()->setFont(heading);

    auto* buttons = new QHBoxLayout;
    for (size_t i = 0; i < std::size(months); ++i) {
        QPushButton* b = button(months[i].name, months[i].caption, QString());
        const int m = months[i].month;
        connect(b, &QPushButton::clicked, this, [this, m] { month_Click(m); });
        month_buttons.push_back(b);
        buttons->addWidget(b);
    }
    Command15 = button("Command15", "&H O M E", QString());
    buttons->addWidget(Command15);

    auto* fields = new QGridLayout;
    add_row(fields, "Select ( &5 )", Combo1);
    add_row(fields, "From", tex1);
    add_row(fields, "To", tex2);
    add_row(fields, "Vouch. Type", Combo2);
    auto* top = new QHBoxLayout;
    top->addLayout(fields);
    top->addWidget(transactions_.frame);
    top->addWidget(g);
    auto* right = new QVBoxLayout;
    right->addWidget(Command1);
    auto* closing = new QHBoxLayout;
    auto* caption = new QLabel(" CL. BALANCE", this);
    closing->addWidget(caption);
    closing->addWidget(Label4);
    right->addLayout(closing);
    top->addLayout(right);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(g1);
    outer->addLayout(buttons);

    // This signal also fires when code changes the index, so an account set by the program clears
    // the old ledger just as a user's choice does.
    connect(Combo1, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { Combo1_Click(); });
    connect(Command1, &QPushButton::clicked, this, &ledger::Command1_Click);
    connect(Command15, &QPushButton::clicked, this, &ledger::Command15_Click);
    connect(g1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { g1_DblClick(row); });
    Form_Load();
}

void ledger::Form_Load()
{
    guarded([this] {
        // Filling moves the current index, and each move would otherwise run Combo1_Click. The
        // blocker ends with the lambda, even if the read throws, so the choice made further down
        // is signalled normally.
        const QSignalBlocker quiet(Combo1);
        fill_accounts(Combo1, zoom_accounts(state_.conn));
    });
    tex1->setText(fmt_short_date(state_.fin_yr_start));
    tex2->setText(fmt_short_date(state_.fin_yr_end));
    Combo2->setCurrentIndex(0);
    if (Combo1->count() > 0)
        Combo1->setCurrentIndex(0);
}

void ledger::Form_Activate()
{
    Combo1->setFocus();
}

void ledger::Combo1_Click()
{
    // The rows and closing balance belong to the account chosen before, so they go ahead of the
    // early return below. Nothing replaces them until SHOW is pressed.
    g1->setRowCount(0);
    Label4->setText("0.00");
    const auto a = chosen_account(Combo1);
    // The fixed accounts of the chart have no particulars.
    if (!a || a->code < 101) {
        g->hide();
        return;
    }
    show_particulars(g, a->code);
}

void ledger::Command1_Click()
{
    g1->setRowCount(0);
    const auto a = chosen_account(Combo1);
    const QDate from = parse_short_date(tex1->text());
    const QDate to = parse_short_date(tex2->text());
    // No account goes in as code 0, and the dates go in as parsed; whether the request can be met
    // is read from view.ok.
    const vouchers::LedgerView view = show_zoom(
        state_, zoom_request(a ? a->code : 0, ledger_option(transactions_), from, to, Combo2->currentText()));
    if (!view.ok) {
        tell_busy(view.failure);
        return;
    }
    // An empty period is told but does not end the work: the lines the view does hold are still
    // drawn and its closing balance is still shown.
    if (view.vouchers == 0) {
        box(zoom_no_transactions_text, mb_information, "TARVO : NO DATA FOUND");
        Combo1->setFocus();
    }
    show_lines(view);
    Label4->setText(zoom_closing_text(view.closing));
}

void ledger::show_lines(const vouchers::LedgerView& view)
{
    g1->setUpdatesEnabled(false);
    g1->setRowCount(int(view.lines.size()));
    for (int r = 0; r < int(view.lines.size()); ++r) {
        const vouchers::LedgerLine& l = view.lines[size_t(r)];
        const bool marked =
            l.kind == vouchers::LedgerLineKind::opening || l.kind == vouchers::LedgerLineKind::totals;
        for (int c = 0; c < 9; ++c) {
            auto* it = new QTableWidgetItem(l.cells[c]);
            // Takes every column from lcol_debit through lcol_running, so a text column placed
            // between them would be right-aligned as well.
            const bool amount = c >= vouchers::lcol_debit && c <= vouchers::lcol_running;
            it->setTextAlignment((amount ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            if (marked) {
                QFont f = it->font();
                f.setBold(true);
                it->setFont(f);
                it->setBackground(marked_colour);
            }
            // The grid takes ownership of the item and deletes it when its row goes.
            g1->setItem(r, c, it);
        }
    }
    g1->setUpdatesEnabled(true);
}

void ledger::month_Click(int month)
{
    // Row 0 is never a target. The first later row dated in the month wins, whatever its year:
    // with rows of 12 April, 3 May and 9 May, month 5 stops at 3 May. Text that is no date is
    // passed over, and without a match the view stays put.
    for (int r = 1; r < g1->rowCount(); ++r) {
        const QDate d = g1->item(r, 0) ? parse_short_date(g1->item(r, 0)->text()) : QDate();
        if (d.isValid() && d.month() == month) {
            g1->scrollToItem(g1->item(r, 0), QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

void ledger::Command15_Click()
{
    g1->scrollToTop();
}

void ledger::g1_DblClick(int row)
{
    if (row < 0 || row >= g1->rowCount() || !g1->item(row, vouchers::lcol_vno))
        return;
    const QString type = g1->item(row, vouchers::lcol_type)->text();
    // Text that is no number gives 0, so lines without a voucher number also reach zoom_opening,
    // which decides what can be opened.
    const long vno = g1->item(row, vouchers::lcol_vno)->text().toLong();
    ZoomOpening opening = ZoomOpening::nothing;
    if (!guarded([&] { opening = zoom_opening(state_.conn, type, vno); }))
        return;
    if (opening == ZoomOpening::nothing)
        return;
    // Opening a voucher for modification is the right of the super user and
    // of those given "Voucher List / Modification".
    if (!state_.is_super_user() && !(rights_ && rights_("mnu_vouch_mod")))
        return;
    if (opening == ZoomOpening::stock_document) {
        box(stock_document_text, mb_information, "TARVO");
        return;
    }
    if (Desk* desk = Desk::of(this))
        vouchers::hand_voucher_over(*desk, state_, type, vno);
}

// The panel belongs to the choice of an account: it hides whenever the
// account list is entered or left.
bool ledger::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Combo1 && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        g->hide();
    // Hiding the panel is only a side effect; the event still goes to the base class, as
    // swallowing it would disturb the focus change.
    return ReportForm::eventFilter(watched, event);
}

// F10 is taken and does nothing. F8 switches between the account list and the grid, and is taken
// even when the grid is empty, leaving the focus where it was.
bool ledger::form_key(QWidget* control, int key)
{
    if (key == Qt::Key_F10)
        return true;
    if (key != Qt::Key_F8)
        return false;
    if (control == g1) {
        Combo1->setFocus();
        return true;
    }
    if (g1->rowCount() == 0)
        return true;
    const int last = g1->rowCount() - 1;
    const QRect seen = g1->viewport()->rect();
    // Both rectangles are in viewport coordinates, so a partly visible last row counts as seen.
    // With 40 rows and only the first 20 in view F8 lands on row 0; once scrolled to the end it
    // lands on row 39.
    const int row = seen.intersects(g1->visualItemRect(g1->item(last, 0))) ? last : 0;
    g1->setFocus();
    g1->setCurrentCell(row, 0);
    g1->selectRow(row);
    return true;
}

}  // namespace tarvo::account_reports
