/*
 * Fills, places and reads the table of products that match what is typed. list() rewrites the rows
 * and highlights the first, step() moves the highlight, and highlighted() turns its row back into
 * name, packing and product code. The cells themselves are the only store of the result, so column
 * 5 has to keep the code as a plain number. The armed flag is not tested here; the screen that
 * owns the list does that.
 */
#include "product_search_list.h"

#include "entry_colours.h"
#include "grid_view.h"
#include "stock_in/stock_in_data.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>

namespace tarvo::stock_in {

namespace {

void set_list_cell(QTableWidget* t, int r, int c, const QString& text)
{
    QTableWidgetItem* it = grid_cell(t, r, c);
    if (it->text() != text)
        it->setText(text);
}

}  // namespace

ProductSearchList::ProductSearchList(const StockInMember& m, QWidget* screen)
    : QObject(screen), m_(m), screen_(screen)
{
    g = new QTableWidget(0, 9, screen);
    g->setObjectName("g");
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(20);
    g->setHorizontalHeaderLabels(
        {"PRODUCT NAME", "PACKING", "S. Qty", "F. Qty", "E. Qty", "Code", "BOX TQY", "MANUFACTURER", ""});
    const int g_widths[9] = {4000, 1500, 1000, 1000, 1000, 960, 960, 3000, 1100};
    for (int c = 0; c < 9; ++c) g->setColumnWidth(c, px(g_widths[c]));
    g->hide();

    // The highlighted cell stands out in bold.
    connect(g, &QTableWidget::currentCellChanged, this, [this](int row, int col, int prev_row, int prev_col) {
        // The cell left goes plain before the new one turns bold. item() gives null for row -1 (no
        // highlight before, or none now) and for cells never filled, such as columns 3, 4 and 8.
        for (auto [r, c, bold] : {std::tuple{prev_row, prev_col, false}, std::tuple{row, col, true}})
            if (QTableWidgetItem* it = g->item(r, c)) {
                QFont f = it->font();
                f.setBold(bold);
                it->setFont(f);
            }
    });
}

void ProductSearchList::list(Db& db, const QString& typed, long man)
{
    // Refilled on every keystroke: the rows' cells are reused, not rebuilt.
    g->setUpdatesEnabled(false);
    const std::vector<ProductMatch> found = list_matching_products(db, typed, man);
    g->setRowCount(int(found.size()));
    for (int r = 0; r < int(found.size()); ++r) {
        const ProductMatch& p = found[r];
        set_list_cell(g, r, 0, p.name);
        set_list_cell(g, r, 1, p.packing);
        set_list_cell(g, r, 2, p.stock);
        set_list_cell(g, r, 5, QString::number(p.mcode));
        set_list_cell(g, r, 6, p.box);
        set_list_cell(g, r, 7, p.manufacturer);
        // The empty brush matters as much as the coloured one: cells are reused, so a row that
        // held a product without stock would otherwise pass its colour on to the next product
        // listed there.
        g->item(r, 0)->setBackground(p.stock.isEmpty() ? QBrush(no_stock_colour) : QBrush());
    }
    if (!found.empty()) {
        g->setCurrentCell(0, 0);
        g->show();
    }
    g->setUpdatesEnabled(true);
    // An empty list is not left standing over the screen's message line,
    // which then says that nothing begins so (hidden while its updates are
    // off, it left its picture on the screen).
    if (found.empty())
        g->hide();
}

void ProductSearchList::place_under(const QLineEdit* field)
{
    const QRect box(field->mapTo(screen_, QPoint(0, 0)), field->size());
    const int left = m_.search_anchor == SearchAnchor::field_left ? box.left() : box.right();
    g->setGeometry(left, box.bottom() + 1, screen_->width() - left, px(7000));
    g->raise();
}

void ProductSearchList::step(int rows)
{
    // Without a highlight currentRow() is -1, so a step of 1 lands on row 0 and a step of -1 gives
    // -2 and does nothing. At either end the highlight stays put; it does not wrap round.
    const int to = g->currentRow() + rows;
    if (g->isVisible() && to >= 0 && to < g->rowCount())
        g->setCurrentCell(to, 0);
}

std::optional<ProductSearchList::Pick> ProductSearchList::highlighted() const
{
    const int row = g->currentRow();
    if (!g->isVisible() || row < 0 || row >= g->rowCount())
        return std::nullopt;
    // These three cells exist in every row, because list() writes them even when their text is
    // empty.
    return Pick{g->item(row, 0)->text(), g->item(row, 1)->text(), g->item(row, 5)->text().toLong()};
}

}  // namespace tarvo::stock_in
