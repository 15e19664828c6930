/*
 * Shows the item lines in the table g1 and keeps its columns in step with layout_. Each change of
 * columns is made in layout_ first, then put on the table by apply_grid_layout and finished by
 * fit, which would otherwise have its widths overwritten. Lines are drawn singly by show_line or
 * all together by show_lines. While hold_row_fill is set, a move of the current cell emits no
 * row_moved.
 */
#include "item_grid_view.h"

#include "grid_view.h"
#include "core/layout_units.h"
#include "screen_kit/click_label.h"
#include "screen_kit/grid_fit.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableWidget>

namespace tarvo::stock_in {

namespace {

// The width (layout units) a right click narrows a column to.
constexpr int narrowed_width = 250;

const QString hide_caption = QStringLiteral("&HIDE COLUMNS");
const QString show_caption = QStringLiteral("S&HOW ALL");

}  // namespace

ItemGridView::ItemGridView(const StockInMember& m, QWidget* screen) : QObject(screen), m_(m)
{
    Label11 = new ClickLabel(hide_caption, screen);
    Label11->setObjectName("Label11");
    Label11->setGeometry(930, 96, 94, 16);
    Label11->setVisible(m_.parts.column_toggle);
    Label27 = new ClickLabel("SOR&T ON PRODUCT", screen);
    Label27->setObjectName("Label27");
    // On a narrow desk the caption takes a second line rather than a smaller type.
    Label27->setGeometry(930, 136, 94, 32);
    Label27->setWordWrap(true);
    Label27->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label30 = new ClickLabel(m_.sort_as_fed_caption, screen);
    Label30->setObjectName("Label30");
    Label30->setGeometry(930, 176, 94, 16);

    g1 = new QTableWidget(0, grid_columns(m_), screen);
    g1->setObjectName("g1");
    g1->setGeometry(0, 218, 1024, 280);
    g1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g1->setSelectionBehavior(QAbstractItemView::SelectRows);
    g1->setSelectionMode(QAbstractItemView::SingleSelection);
    g1->verticalHeader()->setDefaultSectionSize(20);
    layout_ = opening_layout(m_);
    apply_grid_layout(g1, layout_);
    fit();

    connect(Label11, &ClickLabel::clicked, this, &ItemGridView::toggle_columns);
    connect(g1, &QTableWidget::currentCellChanged, this,
            [this](int row, int col, int prev_row, int prev_col) {
                // Bold marks the current cell. item gives null for position -1, so the first move
                // and a cleared current cell need no check of their own.
                if (QTableWidgetItem* it = g1->item(prev_row, prev_col)) {
                    QFont f = it->font();
                    f.setBold(false);
                    it->setFont(f);
                }
                if (QTableWidgetItem* it = g1->item(row, col)) {
                    QFont f = it->font();
                    f.setBold(true);
                    it->setFont(f);
                }
                // A move along the same row emits nothing; only a new row does.
                if (m_.grid.fills_on_row_move && !hold_row_fill && row >= 0 && row != prev_row)
                    emit row_moved(row);
            });
    // Mouse presses on the cells arrive at the viewport, not at the table itself.
    g1->viewport()->installEventFilter(this);
    // The labels are commands: each has its access key, shown against the grid.
    for (ClickLabel* l : {Label11, Label27, Label30}) l->click_by_access_key(g1);
}

void ItemGridView::show_line(const ItemGrid& lines, int r)
{
    // The table only grows here; surplus rows are taken away by show_lines.
    if (g1->rowCount() < lines.count())
        g1->setRowCount(lines.count());
    show_grid_row(g1, r, lines.row(r), layout_);
    // During a full redraw the fitting waits for show_lines, which does it once after the last
    // row.
    if (!filling_)
        fit();
}

void ItemGridView::fit()
{
    // Every heading and value whole, but for a column the user narrowed
    // (a right click): that one keeps the width asked for.
    fit_columns_to_cells(g1);
    // Width 0 means hidden and is passed over. A layout width of 250 is put back to px(250), while
    // 251 keeps the fitted width.
    for (int c = 0; c < g1->columnCount() && c < int(layout_.width.size()); ++c)
        if (layout_.width[c] > 0 && layout_.width[c] <= narrowed_width)
            g1->setColumnWidth(c, px(layout_.width[c]));
}

void ItemGridView::show_lines(const ItemGrid& lines)
{
    g1->setUpdatesEnabled(false);
    // The earlier value is restored at the end, so a caller that already holds row filling still
    // holds it afterwards.
    const bool held = hold_row_fill;
    hold_row_fill = true;  // redrawing moves no line into the fields
    g1->setRowCount(lines.count());
    filling_ = true;
    for (int r = 0; r < lines.count(); ++r) show_line(lines, r);
    filling_ = false;
    fit();
    hold_row_fill = held;
    g1->setUpdatesEnabled(true);
}

void ItemGridView::toggle_columns()
{
    columns_hidden_ = !columns_hidden_;
    hide_columns(layout_, columns_hidden_);
    apply_grid_layout(g1, layout_);
    fit();
    // Showing all columns again also leaves the grid without a current cell or selection.
    if (!columns_hidden_) {
        const bool held = hold_row_fill;
        hold_row_fill = true;
        g1->setCurrentCell(-1, -1);
        g1->clearSelection();
        hold_row_fill = held;
    }
    Label11->setText(columns_hidden_ ? show_caption : hide_caption);
}

void ItemGridView::go_to_line(int count)
{
    g1->setFocus();
    // Aims at the last line, but goes to the first when the last is scrolled out of view: of 12
    // lines it takes row 11, or row 0 if row 11 is not showing.
    int row = count - 1;
    const QRect shown = g1->viewport()->rect();
    if (!shown.contains(g1->visualRect(g1->model()->index(row, 0)).topLeft()))
        row = 0;
    g1->setCurrentCell(row, 0);
    g1->selectRow(row);
}

bool ItemGridView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != g1->viewport() || event->type() != QEvent::MouseButtonPress)
        return false;
    auto* e = static_cast<QMouseEvent*>(event);
    if (e->button() != Qt::RightButton)
        return false;
    const int col = g1->columnAt(e->position().toPoint().x());
    // columnAt gives -1 beside the last column; nothing changes then, yet the press is still used
    // up.
    if (col >= 0) {
        toggle_column_width(layout_, col);
        apply_grid_layout(g1, layout_);
        fit();
    }
    // Returning true keeps the right click from the table, so it does not move the current cell.
    return true;
}

}  // namespace tarvo::stock_in
