/*
 * Shows expected customers in one grid and the products of the current one in a second grid.
 * fill() loads the first grid and makes its first row current; that change, like any later one,
 * runs g1_RowColChange(), which takes the customer's code from a hidden column and queries the
 * database. The two grids are thus linked only through the current cell and that code.
 */
#include "frm_reg_cust.h"
#include "core/layout_units.h"

#include "core/db.h"
#include "core/program_log.h"
#include "main_window/forms/mdiform1.h"
#include "core/shared_state.h"

#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo {

namespace {

QTableWidget* make_grid(QWidget* parent, const QStringList& headings)
{
    auto* g = new QTableWidget(0, int(headings.size()), parent);
    g->setHorizontalHeaderLabels(headings);
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    return g;
}

QTableWidgetItem* cell(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* i = new QTableWidgetItem(text);
    i->setTextAlignment(align);
    return i;
}

}  // namespace

frm_reg_cust::frm_reg_cust(SharedState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    setObjectName("frm_reg_cust");
    setWindowTitle("List of Regular Customers Expected in next three days.");
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    g1 = make_grid(this, {"Name", "Phone", "code"});
    g1->setObjectName("g1");
    g1->setColumnWidth(0, px(4600));
    g1->setColumnWidth(1, px(2500));
    // g1_RowColChange() reads the customer's code back from this hidden column, so the column must
    // stay filled although nobody sees it.
    g1->setColumnHidden(2, true);

    // Column 0 stands where the product grid's row headings would be, so the
    // product, quantity and stock keep the columns 1 to 3.
    g2 = make_grid(this, {"", "Product", "Qty", "Stock"});
    g2->setObjectName("g2");
    g2->setColumnHidden(0, true);
    g2->setColumnWidth(1, 250);
    g2->setColumnWidth(2, 50);
    g2->setColumnWidth(3, 50);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(g1, 3);
    lay->addWidget(g2, 2);
    resize(px(4600) + px(2500) + 40, 420);

    // The signal also comes when only the column changes, so moving sideways within a row reads
    // the same customer's products again.
    connect(g1, &QTableWidget::currentCellChanged, this, [this] { g1_RowColChange(); });
}

void frm_reg_cust::fill(const std::vector<ExpectedCustomer>& customers)
{
    g1->setRowCount(0);
    g2->setRowCount(0);
    for (const ExpectedCustomer& c : customers) {
        const int r = g1->rowCount();
        g1->insertRow(r);
        g1->setItem(r, 0, cell(c.name));
        g1->setItem(r, 1, cell(c.phone));
        g1->setItem(r, 2, cell(QString::number(c.code)));
    }
    // This sets off g1_RowColChange(), so the first customer's products appear without a click. It
    // comes after the loop because the handler needs the code cell, which is the last one set in a
    // row. With no customers both grids stay empty.
    if (g1->rowCount() > 0)
        g1->setCurrentCell(0, 0);
}

void frm_reg_cust::g1_RowColChange()
{
    const int row = g1->currentRow();
    // The current row is -1 when the grid has no current cell, as after fill() clears it. A row
    // without its code cell is passed over too.
    if (row < 0 || !g1->item(row, 2))
        return;
    // Emptied before the query, so that a failed read can't leave the previous customer's products
    // beside the new name.
    g2->setRowCount(0);
    std::vector<CustomerProduct> products;
    try {
        products =
            customer_products(state_.conn, g1->item(row, 2)->text().toLongLong(), QDate::currentDate());
    } catch (const DbError& passed) {
        log_passed_over("reading the expected regular customers", passed);
        return;  // the list stays empty; it is only a reminder
    }
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    for (const CustomerProduct& p : products) {
        const int r = g2->rowCount();
        g2->insertRow(r);
        // The hidden column gets an item as well, because the colouring below calls item() on each
        // column and would meet a null pointer without it.
        g2->setItem(r, 0, cell(QString()));
        g2->setItem(r, 1, cell(p.name));
        g2->setItem(r, 2, cell(QString::number(p.qty), right));
        // A stock of 1 is shown as a number; 0 or a negative stock gives "No Stock" and a red row.
        if (p.stock >= 1) {
            g2->setItem(r, 3, cell(QString::number(p.stock), right));
        } else {
            g2->setItem(r, 3, cell("No Stock", right));
            for (int c = 0; c < g2->columnCount(); ++c) g2->item(r, c)->setBackground(QColor(255, 0, 0));
        }
    }
}

void frm_reg_cust::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    MDIForm1::place_child(this, 1000, 50);
    // The window can be shown more than once. The flag stops the watch being set up again after it
    // has succeeded; while the call returns false, the next show tries again.
    if (!watching_)
        watching_ = MDIForm1::close_when_deactivated(this);
}

void frm_reg_cust::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        MDIForm1::close_child(this);
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace tarvo
