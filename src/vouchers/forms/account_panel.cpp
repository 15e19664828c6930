#include "account_panel.h"

#include "voucher_screen_util.h"

#include <QHeaderView>
#include <QTableWidget>

namespace tarvo::vouchers {

AccountPanel::AccountPanel(QWidget* host) : g(new QTableWidget(0, 1, host))
{
    g->setObjectName("g");
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(20);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // It never takes the focus: the keys stay with the account box.
    g->setFocusPolicy(Qt::NoFocus);
    g->hide();
}

void AccountPanel::show_rows(const QStringList& rows, const QWidget* account_box)
{
    g->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) grid_cell(g, r, 0)->setText(rows[r]);
    const QRect box = account_box->geometry();
    g->setGeometry(box.right() + 1, box.bottom() + 1, px(5000), 20 * g->rowCount() + 4);
    g->setColumnWidth(0, g->width());
    // Over whatever lies below the account box.
    g->raise();
    g->setVisible(account_box->hasFocus());
}

void AccountPanel::clear()
{
    g->hide();
    g->setRowCount(0);
}

void AccountPanel::account_box_focused(bool in)
{
    if (!in)
        g->hide();
    else if (g->rowCount() > 0)
        g->show();
}

void AccountPanel::hide()
{
    g->hide();
}

}  // namespace tarvo::vouchers
