/*
 * Shows the trading and profit and loss account and the balance sheet as folding T-accounts, and
 * prints them. A common base form builds the grids, draws the statement and handles folding and
 * PRINT; the two forms derived from it check the date, fill the statement and pass it to
 * show_statement. The statement kept in the form is the source for drawing, folding and printing,
 * so a click changes it first and the side is then redrawn from it. PRINT is enabled once a
 * statement is shown and switched off again at the start of each SHOW.
 */
#include "final_forms.h"

#include "core/dates.h"
#include "core/msgbox.h"
#include "screen_kit/grid_fit.h"
#include "screen_kit/screen_fit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::account_reports {

namespace {

// The forms' colours, &H64 and &HFF (blue, green, red written backwards)
// and the footer rows' r × &H40C0.
const QColor heading_colour{100, 0, 0};
const QColor total_colour{255, 0, 0};
// Worked for the second row: 2 × &H40C0 is &H8180, and read from the low byte up that gives red
// 80, green 81, blue 00.
const QColor footer_colours[3] = {QColor(0xC0, 0x40, 0x00), QColor(0x80, 0x81, 0x00),
                                  QColor(0x40, 0xC2, 0x00)};

QTableWidgetItem* cell(const QString& text, bool right = false)
{
    auto* it = new QTableWidgetItem(text);
    it->setTextAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return it;
}

void paint_cell(QTableWidgetItem* it, bool bold, bool italic, const QColor& colour, int points = 0)
{
    QFont f = it->font();
    f.setBold(bold);
    f.setItalic(italic);
    // Zero points keeps the size the item's font already has.
    if (points)
        f.setPointSize(points);
    it->setFont(f);
    it->setForeground(colour);
}

}  // namespace

StatementForm::StatementForm(SharedState& state, const QString& name, const QString& caption,
                             bool balance_sheet, QWidget* parent)
    : ReportForm(state, name, caption, parent), balance_sheet_(balance_sheet)
{
    tex = date_box("tex");
    Command1 = button("Command1", "&SHOW", QString());
    cmd_print = button("cmd_print", "&PRINT", QString());
    // There is no statement to print until show_statement has run.
    cmd_print->setEnabled(false);
    const int count = balance_sheet ? 4 : 8;
    // Grids come in fours, one four per section: left side, right side, left footer, right footer.
    // The balance sheet has one section (g1 to g4), the trading account two (g1 to g8).
    for (int i = 0; i < count; ++i) {
        QTableWidget* g = grid(QString("g%1").arg(i + 1));
        setup_grid(g, {"", "", "", ""}, {balance_sheet ? 325 : 250, 4000, 1100, balance_sheet ? 1875 : 1950},
                   {Qt::AlignCenter, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight});
        g->horizontalHeader()->hide();
        g->verticalHeader()->hide();
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grids.push_back(g);
    }
    // Sides are g1/g2 (and g5/g6), footers below them.
    auto* sheet = new QGridLayout;
    const QStringList sides =
        balance_sheet ? QStringList{"Liabilities", "Assets"} : QStringList{"Expense", "Income"};
    sheet->addWidget(new QLabel(sides[0], this), 0, 0);
    sheet->addWidget(new QLabel(sides[1], this), 0, 1);
    const int sections = balance_sheet ? 1 : 2;
    for (int s = 0; s < sections; ++s) {
        // Layout row 0 holds the captions, so section 0 takes rows 1 and 2 and section 1 takes
        // rows 3 and 4, sides above footers.
        sheet->addWidget(grids[size_t(4 * s)], 1 + 2 * s, 0);
        sheet->addWidget(grids[size_t(4 * s + 1)], 1 + 2 * s, 1);
        sheet->addWidget(grids[size_t(4 * s + 2)], 2 + 2 * s, 0);
        sheet->addWidget(grids[size_t(4 * s + 3)], 2 + 2 * s, 1);
        for (int f = 2; f < 4; ++f) {
            QTableWidget* footer = grids[size_t(4 * s + f)];
            // The footer is fixed at exactly three rows plus its frame at top and bottom, as its
            // scroll bar is off. With a text height of 16 a row is 24, and the three take 72.
            const int row = footer->fontMetrics().height() + 8;
            footer->verticalHeader()->setDefaultSectionSize(row);
            footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            footer->setFixedHeight(3 * row + 2 * footer->frameWidth());
        }
    }
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(balance_sheet ? "Balance Sheet" : "Trading / Profit And Loss Account", this));
    top->addStretch();
    top->addWidget(new QLabel("As On", this));
    top->addWidget(tex);
    top->addWidget(Command1);
    top->addWidget(cmd_print);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addLayout(sheet);

    connect(cmd_print, &QPushButton::clicked, this, &StatementForm::cmd_print_Click);
    for (int s = 0; s < count; ++s) {
        if ((s % 4) >= 2)
            continue;  // footers do not fold
        connect(grids[size_t(s)], &QTableWidget::cellClicked, this,
                [this, s](int row, int column) { grid_MouseDown(s, row, column); });
    }
    set_maximised_on_activation(this);
}

void StatementForm::show_statement(Statement s)
{
    // Stored before the drawing, because draw_side reads from statement_ and not from the
    // argument.
    statement_ = std::move(s);
    for (int side = 0; side < int(statement_.sides.size()); ++side) draw_side(side);
    // Kept apart from the field, so that PRINT heads the paper with the date of the statement
    // shown even if the field is edited afterwards.
    as_on_text_ = tex->text();
    cmd_print->setEnabled(true);
}

// Side k of the model is grid 4 × (k / 2) + k % 2, its footer two further on.
void StatementForm::draw_side(int k)
{
    const StatementSide& side = statement_.sides[size_t(k)];
    // Side 2, for example, is grid index 4 (g5) with its footer at index 6 (g7); side 3 is g6 with
    // g8.
    QTableWidget* g = grids[size_t(4 * (k / 2) + k % 2)];
    QTableWidget* f = grids[size_t(4 * (k / 2) + k % 2 + 2)];
    g->setUpdatesEnabled(false);
    g->setRowCount(int(side.rows.size()));
    for (int r = 0; r < int(side.rows.size()); ++r) {
        const StatementRow& row = side.rows[size_t(r)];
        QTableWidgetItem* cells[4] = {cell(row.marker), cell(row.name), cell(row.town),
                                      cell(row.amount ? row.amount->fmt2() : QString(), true)};
        if (row.marker == "+" || row.marker == "-") {
            paint_cell(cells[1], true, true, heading_colour);
            paint_cell(cells[0], false, false, heading_colour, 14);
        } else if (row.marker == "*") {
            for (int c = 1; c < 4; ++c) paint_cell(cells[c], true, false, total_colour);
        } else if (row.marker == "**") {
            for (QTableWidgetItem* it : cells) paint_cell(it, true, false, Qt::black, 11);
        }
        // The table owns the items and deletes the ones they replace, so redrawing after each fold
        // leaks nothing.
        for (int c = 0; c < 4; ++c) g->setItem(r, c, cells[c]);
        // Hidden rows stay in the grid, which keeps grid row r equal to index r in side.rows;
        // folding relies on that. The call is also made with false, to bring rows back when a
        // group is opened.
        g->setRowHidden(r, row.hidden);
    }
    g->setUpdatesEnabled(true);
    f->setRowCount(3);
    for (int r = 0; r < 3; ++r) {
        const StatementRow& row = side.footer[size_t(r)];
        // A footer row without an amount is left blank but keeps its place, so the total is always
        // in the third row.
        QTableWidgetItem* cells[4] = {cell(QString()), cell(row.amount ? row.name : QString()),
                                      cell(QString()),
                                      cell(row.amount ? row.amount->fmt2() : QString(), true)};
        for (int c = 0; c < 4; ++c) {
            paint_cell(cells[c], true, false, footer_colours[r]);
            f->setItem(r, c, cells[c]);
        }
    }
    // Every column whole beside the others (a party's town, a total's
    // figure), none scrolled out of sight; the footer's columns stand under
    // the side's.
    fit_columns_within(g);
    // Copied after the fit, when the side's widths are final.
    for (int c = 0; c < 4; ++c) f->setColumnWidth(c, g->columnWidth(c));
    f->setFont(g->font());
}

void StatementForm::grid_MouseDown(int side_grid, int row, int column)
{
    // Only the marker column folds a group.
    if (column != 0)
        return;
    // The reverse of the mapping in draw_side: grid index 5 (g6) gives 2 × 1 + 1, side 3. Footer
    // indexes would give wrong sides, but they are never connected.
    const int k = 2 * (side_grid / 4) + side_grid % 4;
    if (k >= int(statement_.sides.size()))
        return;
    // toggle_group leaves rows other than group headings alone, so such a click merely redraws the
    // same picture.
    toggle_group(statement_.sides[size_t(k)], row);
    draw_side(k);
}

void StatementForm::cmd_print_Click()
{
    // The folds go to paper as they stand: a folded group prints its total line alone.
    const StatementPrint p = print_statement(state_, statement_, balance_sheet_, as_on_text_);
    if (p.busy) {
        tell_busy(p.failure);
        return;
    }
    last_ = p.result;
}

// ---------------------------------------------------------------- trading

trading::trading(SharedState& state, QWidget* parent)
    : StatementForm(state, "trading", "Trading / P & L Account", false, parent)
{
    connect(Command1, &QPushButton::clicked, this, &trading::Command1_Click);
}

void trading::Command1_Click()
{
    // Switched off before any check, so a refused date or a failed fill leaves PRINT disabled.
    cmd_print->setEnabled(false);
    for (QTableWidget* g : grids) g->setRowCount(0);
    // A date that is not one, or outside the year, only takes the focus back.
    if (check_report_date(tex->text(), state_.fin_yr_start, state_.fin_yr_end) != DateCheck::ok) {
        tex->setFocus();
        return;
    }
    Statement s;
    if (!guarded([&] { s = fill_trading(state_.conn, parse_short_date(tex->text())); }))
        return;
    show_statement(std::move(s));
}

// ---------------------------------------------------------------- balance sheet

bal_sheet::bal_sheet(SharedState& state, QWidget* parent)
    : StatementForm(state, "bal_sheet", "BALANCE SHEET", true, parent)
{
    // The balance sheet starts with today's date in the field; the trading form sets none here.
    tex->setText(fmt_short_date(QDate::currentDate()));
    connect(Command1, &QPushButton::clicked, this, &bal_sheet::Command1_Click);
}

void bal_sheet::Command1_Click()
{
    cmd_print->setEnabled(false);
    switch (check_report_date(tex->text(), state_.fin_yr_start, state_.fin_yr_end)) {
        case DateCheck::not_a_date:
            box("INVALID DATE.", mb_information, invalid_title);
            tex->setFocus();
            return;
        case DateCheck::outside_year:
            box("INVALID DATE. DATE SHOULD BE WITHIN THE FINANCIAL YEAR.", mb_information, invalid_title);
            tex->setFocus();
            return;
        case DateCheck::ok:
            break;
    }
    Statement s;
    if (!guarded([&] { s = fill_balance_sheet(state_.conn, parse_short_date(tex->text())); }))
        return;
    // A difference is told but does not stop the statement. In the footer a positive one belongs
    // to the liabilities and a negative one, with its sign turned, to the assets: -500 stands
    // there as 500.
    if (!s.opening_difference.is_zero())
        box(wrong_opening_text(s.opening_difference), mb_critical, wrong_opening_title);
    show_statement(std::move(s));
}

}  // namespace tarvo::account_reports
