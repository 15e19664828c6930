/*
 * Shows one account's ledger inside a voucher screen and reads it again on demand. The refresh
 * button, a month label and the day box each turn the chosen account and the option buttons into a
 * LedgerRequest, and all of them go through run, which remembers the request, reads the view,
 * notes the period for printing in the shared state and fills the grid. refresh repeats the
 * remembered request, and clear forgets it. The widgets are null until build_controls and
 * build_grid have run, so both come before any other call. Mouse presses reach the panel through
 * an event filter on the grid's viewport.
 */
#include "ledger_panel.h"

#include "screen_kit/grid_fit.h"

#include "core/dates.h"
#include "core/shared_state.h"
#include "core/work_tables.h"
#include "screen_kit/click_label.h"
#include "screen_kit/grid_fit.h"
#include "vouchers/voucher_data.h"
#include "vouchers/voucher_print.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <algorithm>

namespace tarvo::vouchers {

namespace {

const QColor ledger_colour(0xFF, 0xC0, 0xFF);  // &HFFC0FF, the opening and totals lines

}  // namespace

// Member and state are held by reference and must outlive the panel. The widgets become children
// of the host, but the panel itself gets no Qt parent, so its maker has to own it.
LedgerPanel::LedgerPanel(const VoucherMember& member, SharedState& state, std::function<long()> account,
                         QWidget* host)
    : m_(member), state_(state), account_(std::move(account)), host_(host)
{
}

void LedgerPanel::build_controls(int x, int y, int w, ScreenControls& controls)
{
    Frame1 = new QGroupBox("Ledger", host_);
    Frame1->setObjectName("Frame1");
    Frame1->setGeometry(x, y, w, 92);
    Option1 = new QRadioButton("All", Frame1);
    Option1->setObjectName("Option1");
    Option1->setGeometry(8, 20, 60, 18);
    Option2 = new QRadioButton("Accounted", Frame1);
    Option2->setObjectName("Option2");
    Option2->setGeometry(72, 20, 100, 18);
    // The starting choice agrees with ledger_option, which falls back to accounted. Buttons with
    // the same parent exclude each other, so checking one unchecks the rest.
    Option2->setChecked(true);
    Option3 = new QRadioButton("Un Accounted", Frame1);
    Option3->setObjectName("Option3");
    Option3->setGeometry(180, 20, 120, 18);
    controls[Ctl::Option1] = Option1;
    controls[Ctl::Option2] = Option2;
    controls[Ctl::Option3] = Option3;
    Command1 = new QPushButton("&Refresh Ledger", Frame1);
    Command1->setObjectName("Command1");
    Command1->setGeometry(8, 50, 150, 28);
    controls[Ctl::Command1] = Command1;
    Command2 = new QPushButton("Print Payin Slip", Frame1);
    Command2->setObjectName("Command2");
    Command2->setGeometry(170, 50, 150, 28);
    Command2->setVisible(!m_.payin_print.empty());
    controls[Ctl::Command2] = Command2;

    // These members pick a period by month or day, so the refresh button is hidden, though it
    // still exists. For the others tex3 stays null and Label18 stays empty, which later code has
    // to allow for.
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
            auto* l = new ClickLabel(months[i], host_);
            l->setObjectName(QString("Label18_%1").arg(i));
            // Label 0 has a line to itself; label i of the months stands at x + (i - 1) * 28, so
            // "Jun", the third, is at x + 56.
            l->setGeometry(i == 0 ? x : x + (i - 1) * 28, i == 0 ? y + 126 : y + 144, i == 0 ? 150 : 28, 16);
            l->setStyleSheet("color: rgb(0, 0, 192); text-decoration: underline;");
            Label18.push_back(l);
        }
    }

    lbl_cls = new QLabel(host_);
    lbl_cls->setObjectName("lbl_cls");
    lbl_cls->setGeometry(x, y + 100, w, 24);
    lbl_cls->setStyleSheet("font-weight: bold;");
    for (QWidget* wd : std::initializer_list<QWidget*>{Frame1, lbl_cls}) wd->setVisible(m_.parts.ledger);

    connect(Command1, &QPushButton::clicked, this, &LedgerPanel::Command1_Click);
    for (int i = 0; i < int(Label18.size()); ++i)
        connect(Label18[i], &ClickLabel::clicked, this, [this, i] { Label18_Click(i); });
    // textChanged also fires when code sets the text; show_day and step_day rely on this to bring
    // up the new day's ledger.
    if (tex3)
        connect(tex3, &QLineEdit::textChanged, this, &LedgerPanel::tex3_Change);
}

void LedgerPanel::build_grid(int x, int y, int w, int h, ScreenControls& controls)
{
    g2 = new QTableWidget(0, ledger_columns, host_);
    g2->setObjectName("g2");
    g2->setGeometry(x, y, w, h);
    g2->setVisible(m_.parts.ledger);
    g2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g2->setSelectionBehavior(QAbstractItemView::SelectRows);
    g2->setSelectionMode(QAbstractItemView::SingleSelection);
    g2->verticalHeader()->hide();
    g2->verticalHeader()->setDefaultSectionSize(20);
    g2->setHorizontalHeaderLabels(
        {"Date", "V Type", "Debit", "Credit", "Running Total", "B. No", "Chq. No", "V No", "Narration"});
    const int widths[9] = {1000, 850, 1450, 1450, 1600, 1100, 1000, 900, 7550};
    // The nine headed columns take their listed widths through px; columns from the tenth on get a
    // plain 20 pixels.
    for (int c = 0; c < ledger_columns; ++c) g2->setColumnWidth(c, c < 9 ? px(widths[c]) : 20);
    QFont bold = g2->horizontalHeader()->font();
    bold.setBold(true);
    g2->horizontalHeader()->setFont(bold);
    controls[Ctl::g2] = g2;
    // An item view receives its mouse events on the viewport, so a filter on the table itself
    // would miss the clicks.
    g2->viewport()->installEventFilter(this);
}

// Only ever widens a column: each takes the largest of its present width and its measured texts
// plus 12. A column 40 wide whose widest text measures 50 becomes 62.
void LedgerPanel::fit_columns()
{
    QFont bold = g2->horizontalHeader()->font();
    const QFontMetrics cells(g2->font());
    const QFontMetrics headings(bold);
    const int pad = 12;
    g2->setColumnWidth(lcol_date,
                       std::max({g2->columnWidth(lcol_date), cells.horizontalAdvance("00/00/00") + pad,
                                 headings.horizontalAdvance("Date") + pad}));
    g2->setColumnWidth(
        lcol_type,
        std::max({g2->columnWidth(lcol_type), cells.horizontalAdvance("A Op Bal") + pad,
                  cells.horizontalAdvance("Totals") + pad, headings.horizontalAdvance("V Type") + pad}));
}

// Asks for the whole financial year, and does nothing while no account is chosen.
void LedgerPanel::Command1_Click()
{
    const long account = account_();
    if (account <= 0)
        return;
    LedgerRequest r;
    r.account = account;
    r.option = ledger_option();
    r.from = state_.fin_yr_start;
    r.totals_date = state_.fin_yr_end;
    run(r, state_.fin_yr_start, state_.fin_yr_end);
}

void LedgerPanel::run(const LedgerRequest& r, const QDate& from, const QDate& to)
{
    // Remembered before the read, so that refresh can repeat a view whose read failed.
    shown_ = Shown{r, from, to};
    const LedgerView view = fill_voucher_ledger(state_.conn, r);
    state_.rpt_date_from = ledger_period_from(from);
    state_.rpt_date_to = ledger_period_to(to);
    show_ledger(view, r.keeps_scroll);
    if (!view.ok)
        tell_ledger_failure(view);
}

void LedgerPanel::refresh()
{
    // The view on screen read again, as the user asked for it, when its
    // account is still the one chosen.
    if (!shown_ || shown_->request.account != account_())
        return;
    // A copy, because run takes references and assigns shown_ itself.
    const Shown again = *shown_;
    run(again.request, again.from, again.to);
}

void LedgerPanel::tell_ledger_failure(const LedgerView& view)
{
    if (is_numeric_overflow(view.failure))
        state_.ask(amount_too_large_text, mb_ok + mb_information, amount_too_large_title);
    else
        state_.ask("NETWORK BUSY. TRY AGAIN LATER", mb_ok + mb_information, "TARVO : NETWORK MESSAGES");
}

// Option2 needs no test of its own: whatever is neither all nor unaccounted counts as accounted.
LedgerOption LedgerPanel::ledger_option() const
{
    return Option1->isChecked()   ? LedgerOption::all
           : Option3->isChecked() ? LedgerOption::unaccounted
                                  : LedgerOption::accounted;
}

// Index 0 is "VOUCHER TOTAL" and 1 to 12 are April to March. The request works out its own dates,
// and the same dates serve as the print period.
void LedgerPanel::Label18_Click(int index)
{
    const long account = account_();
    if (account <= 0)
        return;
    const LedgerRequest r = month_ledger_request(account, ledger_option(), state_.fin_yr_start, index);
    run(r, r.from, r.until);
}

// Runs at each edit of the day box. While the text is no valid date the grid is emptied and the
// remembered view dropped, so a half-typed day never stands beside another day's lines.
void LedgerPanel::tex3_Change()
{
    const QDate day = parse_short_date(tex3->displayText());
    if (!day.isValid()) {
        clear();
        return;
    }
    const long account = account_();
    if (account <= 0)
        return;
    const LedgerRequest r = day_ledger_request(account, ledger_option(), day);
    run(r, day, day);
}

void LedgerPanel::show_ledger(const LedgerView& view, bool keeps_scroll)
{
    // Taken before the row count changes, since fewer rows can pull the scroll bar back.
    const int scrolled = g2->verticalScrollBar()->value();
    g2->setUpdatesEnabled(false);
    g2->setRowCount(int(view.lines.size()));
    {
        // A month is some thousand lines of twenty cells: the grid hears of
        // them once, as it is drawn again, not a cell and a value at a time.
        const QSignalBlocker quiet(g2->model());
        QFont plain;
        plain.setBold(false);
        QFont bold;
        bold.setBold(true);
        const QBrush none, shaded(ledger_colour);
        for (int r = 0; r < int(view.lines.size()); ++r) {
            const LedgerLine& l = view.lines[r];
            const bool marked = l.kind == LedgerLineKind::opening || l.kind == LedgerLineKind::totals;
            for (int c = 0; c < ledger_columns; ++c) {
                QTableWidgetItem* it = grid_cell(g2, r, c);
                // A line may hold fewer cells than the grid has columns; the rest are blanked,
                // which also removes text left by the previous view.
                it->setText(c < l.cells.size() ? l.cells[c] : QString());
                if (c >= lcol_debit && c <= lcol_running)
                    it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                // Rows that survive setRowCount keep their old items, so font and background are
                // set on plain lines too; otherwise a former totals row would stay bold and
                // shaded.
                it->setFont(marked ? bold : plain);
                it->setBackground(marked ? shaded : none);
            }
        }
    }
    // The model's signals were blocked during the fill, so the view has to be told to repaint.
    g2->viewport()->update();
    lbl_cls->setText(view.ok ? view.closing_text : QString());
    // Every date, type and figure whole; the narration keeps its width.
    fit_columns_to_cells(g2, {lcol_narration});
    // Comes before the early return, or an empty view would leave the grid frozen.
    g2->setUpdatesEnabled(true);
    if (view.lines.empty())
        return;
    // The totals line is the current one.
    g2->setCurrentCell(g2->rowCount() - 1, 0);
    // Making the last row current can scroll the grid, so the old position is put back only
    // afterwards.
    if (keeps_scroll) {
        g2->verticalScrollBar()->setValue(scrolled);
        return;
    }
    // A long view shows its last 12 lines from the top of the grid.
    constexpr int last_shown = 12;
    // With 100 rows, row index 88 goes to the top and the last 12 follow. Up to 14 rows the grid
    // simply starts at its first line.
    if (g2->rowCount() >= 15)
        g2->scrollToItem(grid_cell(g2, g2->rowCount() - last_shown, 0), QAbstractItemView::PositionAtTop);
    else
        g2->scrollToTop();
}

// Forgetting shown_ makes refresh do nothing until a new view is asked for. The grid must already
// be built.
void LedgerPanel::clear()
{
    g2->setRowCount(0);
    if (lbl_cls)
        lbl_cls->clear();
    shown_.reset();
}

void LedgerPanel::show_day(const QString& date_text)
{
    if (!tex3)
        return;
    // Setting the same text again would emit no textChanged; emptying the box first guarantees a
    // change, and so a fresh read.
    tex3->clear();
    tex3->setText(date_text);
}

// Needs the day box, so it is for members with period views only. The key counts as handled even
// when the box holds no valid date to step from. A valid day moves by one across month ends, and
// the new text triggers the read.
bool LedgerPanel::step_day(const QKeyEvent* e)
{
    if (e->text() != "+" && e->text() != "-")
        return false;
    const QDate day = parse_short_date(tex3->displayText());
    if (day.isValid())
        tex3->setText(fmt_short_date(day.addDays(e->text() == "+" ? 1 : -1)));
    tex3->selectAll();
    return true;
}

QString LedgerPanel::type_at(int row) const
{
    return grid_cell(g2, row, lcol_type)->text();
}

QString LedgerPanel::vno_at(int row) const
{
    return grid_cell(g2, row, lcol_vno)->text();
}

void LedgerPanel::g2_MouseDown(int row, Qt::MouseButton button)
{
    // rowAt gives -1 for a click below the last row.
    if (row < 0 || row >= g2->rowCount())
        return;
    if (button == Qt::LeftButton) {
        // Emitted for the opening and totals lines too, so the receiver has to decide whether the
        // row names a voucher.
        emit open_asked(row);
    } else if (button == Qt::RightButton) {
        // The ledger can list other voucher types, while ledger_print belongs to this member's
        // own, so only rows of that type print.
        if (type_at(row) == m_.v_type)
            print_voucher(state_, m_.ledger_print, vno_at(row).toLong());
    }
}

bool LedgerPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && watched == g2->viewport()) {
        const auto* me = static_cast<QMouseEvent*>(event);
        g2_MouseDown(g2->rowAt(me->position().toPoint().y()), me->button());
    }
    // The event is passed on, not swallowed, so the grid still selects the clicked row.
    return QObject::eventFilter(watched, event);
}

}  // namespace tarvo::vouchers
