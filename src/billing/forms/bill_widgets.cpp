/*
 * Builds the bill screens' buttons and grids with their shared settings; the parent passed in owns
 * each control, so callers do not delete it.
 */
#include "bill_widgets.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace tarvo::billing {

QPushButton* bill_button(QWidget* parent, const QString& name, const QString& text, const QRect& at)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(at);
    // Qt makes push buttons inside a QDialog auto-default unless told otherwise.
    b->setAutoDefault(false);
    return b;
}

QTableWidget* bill_grid(QWidget* parent, const QString& name, const QStringList& headings, const QRect& at)
{
    // The grid starts without rows, and its column count comes from the headings, so the two
    // agree.
    auto* t = new QTableWidget(0, int(headings.size()), parent);
    t->setObjectName(name);
    t->setGeometry(at);
    t->setHorizontalHeaderLabels(headings);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(19);
    return t;
}

}  // namespace tarvo::billing
