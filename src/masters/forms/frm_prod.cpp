/*
 * Shows one manufacturer's products in a grid and, on Enter, inserts the unexpired batches of the
 * current product beneath it. The grid itself is the only record of what is open: a filled code
 * column marks a product row, an empty one a batch row. Form_Load() writes the codes, and
 * g1_KeyPress_Enter() reads them back to query the batches and to see whether they are already
 * listed.
 */
#include "frm_prod.h"
#include "core/layout_units.h"

#include "masters/product_lists.h"

#include <QKeyEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::masters {

namespace {
// Column 3 holds the product's code; a batch row leaves it empty.
constexpr int code_column = 3;

// A cell that was never set counts as a batch row too, so callers may read the code cell's text
// once this returns true.
bool is_product_row(const QTableWidget* g, int row)
{
    const QTableWidgetItem* it = g->item(row, code_column);
    return it && !it->text().isEmpty();
}
}  // namespace

// The date is taken once here, so each expansion in this window judges expiry by the same day.
frm_prod::frm_prod(SharedState& state, long man_code, QWidget* parent)
    : MasterForm(state, "frm_prod", "Product Listing", KeyFilter::none, parent),
      man_code_(man_code),
      today_(QDate::currentDate())
{
    QPalette p = palette();
    // The constant quoted here has blue first: EB is blue, FE green and D8 red, hence the reversed
    // order in QColor.
    p.setColor(QPalette::Window, QColor(0xD8, 0xFE, 0xEB));  // &HEBFED8
    setPalette(p);
    setAutoFillBackground(true);
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    g1 = grid("g1");
    g1->setFocusPolicy(Qt::StrongFocus);
    g1->setSelectionBehavior(QAbstractItemView::SelectItems);
    QPalette gp = g1->palette();
    gp.setColor(QPalette::HighlightedText, QColor(255, 0, 0));
    g1->setPalette(gp);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(g1);
    setFixedSize(px(6300) + 40, 420);
    Form_Load();
}

void frm_prod::Form_Load()
{
    setup_grid(g1, {"Product", "Pack", "Stk", QString()}, {3500, 1000, 1000, 1000},
               {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignLeft});
    guarded([this] {
        g1->setUpdatesEnabled(false);
        for (const ManufacturerProduct& m : products_of_manufacturer(state_.conn, man_code_))
            grid_add(g1, {m.name, m.packing, QString::number(m.cur_stk), QString::number(m.mcode)});
        g1->setUpdatesEnabled(true);
    });
    if (g1->rowCount() > 0)
        g1->setCurrentCell(0, 0);
}

bool frm_prod::form_key(QWidget* control, int key)
{
    if (control == g1 && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        guarded([this] { g1_KeyPress_Enter(); });
        // Enter counts as handled even when the query failed or the row had nothing to open.
        return true;
    }
    return false;
}

void frm_prod::g1_KeyPress_Enter()
{
    const int row = g1->currentRow();
    if (row < 0 || row >= g1->rowCount())
        return;
    // Batches already shown below the product, or a batch row.
    if (!is_product_row(g1, row))
        return;
    if (row + 1 < g1->rowCount() && !is_product_row(g1, row + 1))
        return;
    const long long mcode = g1->item(row, code_column)->text().toLongLong();
    const auto batches = unexpired_batches(state_.conn, mcode, today_);
    // Rows go in one below the other to keep the query's order: with the product at row 4 and
    // three batches, they take rows 5, 6 and 7, and the next product moves to row 8.
    int at = row + 1;
    for (const ProductBatch& b : batches) {
        g1->insertRow(at);
        // The empty last cell is what marks this as a batch row; text there would make Enter treat
        // it as a product.
        const QStringList cells{batch_row_caption(b), b.batch, QString::number(b.a_sqty), QString()};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment((c == 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            g1->setItem(at, c, item);
        }
        ++at;
    }
    // Only the cell under the cursor turns bold. A product without unexpired batches stays plain,
    // and Enter queries it again.
    if (!batches.empty()) {
        QFont f = g1->item(row, 0)->font();
        f.setBold(true);
        g1->item(row, g1->currentColumn() < 0 ? 0 : g1->currentColumn())->setFont(f);
    }
}

}  // namespace tarvo::masters
