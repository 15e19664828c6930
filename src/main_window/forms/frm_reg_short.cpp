/*
 * Shows a list of shortages handed in by the caller, one row each, without querying the database
 * itself. fill() replaces the rows, the show event places the window and sets up its closing on
 * deactivation, and Escape closes it through the main window's helper.
 */
#include "frm_reg_short.h"
#include "core/layout_units.h"

#include "main_window/forms/mdiform1.h"
#include "core/shared_state.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo {

frm_reg_short::frm_reg_short(SharedState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    setObjectName("frm_reg_short");
    setWindowTitle("Regular Customers's Shortages");
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    g1 = new QTableWidget(0, 3, this);
    g1->setObjectName("g1");
    g1->setHorizontalHeaderLabels({"Product", "Qty", "Stock"});
    g1->verticalHeader()->hide();
    g1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g1->setSelectionBehavior(QAbstractItemView::SelectRows);
    g1->setColumnWidth(0, px(2300));
    g1->setColumnWidth(1, px(1200));
    g1->setColumnWidth(2, px(1200));

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(g1);
    resize(px(2300 + 1200 + 1200) + 40, 300);
}

void frm_reg_short::fill(const std::vector<Shortage>& shortages)
{
    // The old rows go first, so filling a window that is kept and shown again replaces the list
    // instead of adding to it.
    g1->setRowCount(0);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    for (const Shortage& s : shortages) {
        const int r = g1->rowCount();
        g1->insertRow(r);
        g1->setItem(r, 0, new QTableWidgetItem(s.product));
        // The table takes ownership of each item passed to setItem(), so the items need no delete
        // here.
        auto* q = new QTableWidgetItem(QString::number(s.qty));
        q->setTextAlignment(right);
        g1->setItem(r, 1, q);
        auto* k = new QTableWidgetItem(QString::number(s.stock));
        k->setTextAlignment(right);
        g1->setItem(r, 2, k);
    }
}

void frm_reg_short::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    MDIForm1::place_child(this, 10400, 0);
    // A repeated show must not set up the watch twice; the result is kept so that only a failed
    // attempt is repeated.
    if (!watching_)
        watching_ = MDIForm1::close_when_deactivated(this);
}

void frm_reg_short::keyPressEvent(QKeyEvent* e)
{
    // Escape is used up here and not passed on to the base class; other keys are.
    if (e->key() == Qt::Key_Escape) {
        MDIForm1::close_child(this);
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace tarvo
