#include "account_panel.h"

#include "voucher_screen_util.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>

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
    // As wide as its longest line ("Closing Balance = Cr: 12,34,567.00"),
    // within the screen.
    const QRect box = account_box->geometry();
    const QFontMetrics fm(g->font());
    int widest = px(5000);
    for (const QString& r : rows) widest = std::max(widest, fm.horizontalAdvance(r) + 16);
    if (const QWidget* host = g->parentWidget())
        widest = std::min(widest, std::max(px(5000), host->width() - box.right() - 2));
    g->setGeometry(box.right() + 1, box.bottom() + 1, widest, 20 * g->rowCount() + 4);
    g->setColumnWidth(0, g->width() - 2);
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
