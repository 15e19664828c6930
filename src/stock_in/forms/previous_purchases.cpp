/*
 * Shows a product's earlier history in a frame laid over the entry screen and reports clicks on
 * its rows. list() fills the grid from the database without showing it; pop_up() and hide()
 * control whether it is seen. list() also remembers whose rows the grid holds, and earlier()
 * relies on that before it hands out the first row's figures.
 */
#include "previous_purchases.h"

#include "grid_view.h"
#include "screen_kit/grid_fit.h"
#include "stock_in/stock_in_data.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>

namespace tarvo::stock_in {

PreviousPurchases::PreviousPurchases(const StockInMember& m, QWidget* screen, const QWidget* g1)
    : QObject(screen), m_(m)
{
    Picture3 = new QFrame(screen);
    Picture3->setObjectName("Picture3");
    Picture3->setFrameShape(QFrame::Box);
    const bool titled = !m_.prev_purchases_title.isEmpty();
    // The second placement copies g1's position once, so g1 must already be in its place when this
    // is built.
    if (m_.history == HistoryKind::purchases)
        Picture3->setGeometry(0, px(4725), 1024, 180);
    else
        Picture3->setGeometry(g1->x(), g1->y(), px(7000), 140);
    Picture3->setAutoFillBackground(true);
    if (titled) {
        auto* title = new QLabel(m_.prev_purchases_title, Picture3);
        title->setGeometry(6, 2, 600, 16);
    }
    g3 = new QTableWidget(0, 15, Picture3);
    g3->setObjectName("g3");
    // The title takes the top 20 pixels: a titled frame 180 high leaves 180 - 20 - 2 = 158 for the
    // grid.
    const int list_top = titled ? 20 : 2;
    g3->setGeometry(2, list_top, Picture3->width() - 4, Picture3->height() - list_top - 2);
    g3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g3->setSelectionBehavior(QAbstractItemView::SelectRows);
    g3->verticalHeader()->hide();
    g3->verticalHeader()->setDefaultSectionSize(20);
    g3->setHorizontalHeaderLabels(history_headings(m_));
    const std::array<int, 15>& g3_widths = history_widths(m_);
    for (int c = 0; c < 15; ++c) {
        g3->setColumnWidth(c, px(g3_widths[c]));
        // A width of 0 hides the column, but list() still fills its cells, so earlier() can read
        // them.
        g3->setColumnHidden(c, g3_widths[c] == 0);
    }
    if (m_.parts.prev_purchases_movable) {
        Command2 = new QPushButton("Up", Picture3);
        Command2->setObjectName("Command2");
        Command2->setGeometry(900, 0, 50, 18);
        Command4 = new QPushButton("Down", Picture3);
        Command4->setObjectName("Command4");
        Command4->setGeometry(954, 0, 50, 18);
        connect(Command2, &QPushButton::clicked, this, [this] { Picture3->move(Picture3->x(), 0); });
        connect(Command4, &QPushButton::clicked, this, [this] { Picture3->move(Picture3->x(), px(4725)); });
    }
    Picture3->hide();
    // Mouse events of a table go to its viewport, so a filter on g3 itself would not see the
    // clicks.
    g3->viewport()->installEventFilter(this);
}

void PreviousPurchases::list(Db& db, long mcode)
{
    // A purchase list that finds nothing leaves the old rows and their mcode_ in place; earlier()
    // then refuses them for the new product. The other kinds of history empty the grid.
    const std::vector<HistoryCells> rows = product_history(db, m_, mcode);
    if (rows.empty() && m_.history == HistoryKind::purchases)
        return;
    g3->setUpdatesEnabled(false);
    g3->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < 15; ++c) {
            QTableWidgetItem* it = grid_cell(g3, r, c);
            if (it->text() != rows[r][c])
                it->setText(rows[r][c]);
        }
    // Batch, supplier and bill number whole.
    fit_columns_to_cells(g3);
    g3->setUpdatesEnabled(true);
    mcode_ = mcode;
}

void PreviousPurchases::clear_rows()
{
    g3->setRowCount(0);
}

void PreviousPurchases::pop_up()
{
    // hide() hides the grid as well as the frame, so both have to be shown again. raise() brings
    // the frame above the widgets it overlaps.
    g3->show();
    Picture3->show();
    Picture3->raise();
}

void PreviousPurchases::hide()
{
    g3->hide();
    Picture3->hide();
}

void PreviousPurchases::select(int row)
{
    if (m_.history == HistoryKind::purchases && row < g3->rowCount()) {
        g3->setCurrentCell(row, 0);
        g3->selectRow(row);
    }
}

std::optional<EarlierPurchaseFigures> PreviousPurchases::earlier(long mcode) const
{
    // Only a list of the line's own product's purchases is a fair comparison.
    if (g3->rowCount() < 1 || mcode_ != mcode)
        return std::nullopt;
    // A cell that was never made counts as empty text.
    auto first_row = [this](int col) { return g3->item(0, col) ? g3->item(0, col)->text() : QString(); };
    EarlierPurchaseFigures e;
    e.p_pro = first_row(0);
    e.s_pro = first_row(1);
    e.vat = first_row(history_vat_column(m_));
    return e;
}

bool PreviousPurchases::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == g3->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // rowAt() gives -1 below the last row, and such a click is not reported. The event still
        // goes on to the table afterwards.
        const int row = g3->rowAt(static_cast<QMouseEvent*>(event)->position().toPoint().y());
        if (row >= 0)
            emit row_clicked(row);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tarvo::stock_in
