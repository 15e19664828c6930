/*
 * Creates and fills the small widgets of a bill screen, each created under the parent passed in,
 * which deletes it under Qt's ownership rules. Grids and buttons are handed on to the shared bill
 * helpers, while captions and boxes are built here with a fixed height. append_row goes through
 * set_row, so new and rewritten rows are aligned alike.
 */
#include "sale_bill_widgets.h"

#include "bill_widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace tarvo::billing::sale_widgets {

void set_back(QWidget* w, const QColor& c)
{
    // Without this a plain child widget does not paint its Window colour.
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
}

QTableWidget* grid(QWidget* parent, const QString& name, const QStringList& headings, const QRect& at)
{
    return bill_grid(parent, name, headings, at);
}

void set_widths(QTableWidget* t, std::initializer_list<int> widths)
{
    int c = 0;
    for (int w : widths) {
        t->setColumnWidth(c, px(w));
        // Set both ways, so a later non-zero width shows the column again.
        t->setColumnHidden(c, w == 0);
        ++c;
    }
}

void set_row(QTableWidget* t, int r, const QStringList& cells)
{
    // Surplus cells are ignored; columns beyond the list keep their old items.
    for (int c = 0; c < cells.size() && c < t->columnCount(); ++c) {
        auto* it = new QTableWidgetItem(cells[c]);
        if (c > 0)
            it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The table takes ownership of the item and deletes the one it replaces.
        t->setItem(r, c, it);
    }
}

void append_row(QTableWidget* t, const QStringList& cells)
{
    const int r = t->rowCount();
    t->insertRow(r);
    set_row(t, r, cells);
}

QLabel* caption(QWidget* parent, const QString& text, int x, int y, int w)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, 16);
    return l;
}

QLineEdit* box(QWidget* parent, const QString& name, int x, int y, int w)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(x, y, w, 22);
    return e;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QRect& at)
{
    return bill_button(parent, name, text, at);
}

}  // namespace tarvo::billing::sale_widgets
