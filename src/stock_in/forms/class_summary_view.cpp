#include "class_summary_view.h"

#include "grid_view.h"
#include "screen_kit/grid_fit.h"

#include <QHeaderView>
#include <QTableWidget>

namespace tarvo::stock_in {

namespace {

void set_cell(QTableWidget* t, int r, int c, const QString& text)
{
    QTableWidgetItem* it = grid_cell(t, r, c);
    if (it->text() != text)
        it->setText(text);
}

}  // namespace

ClassSummaryView::ClassSummaryView(const StockInMember& m, QWidget* screen) : m_(m)
{
    g4 = new QTableWidget(int(class_captions(m_, 0).size()), summary_columns, screen);
    g4->setObjectName("g4");
    g4->setGeometry(0, 520, 560, 140);
    g4->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g4->setHorizontalHeaderLabels(summary_headings(m_));
    g4->verticalHeader()->hide();
    g4->verticalHeader()->setDefaultSectionSize(20);
    for (int c = 0; c < summary_columns; ++c) g4->setColumnWidth(c, c == scol_blank ? 20 : 60);
}

void ClassSummaryView::set_captions(int vat_scheme)
{
    const QStringList captions = class_captions(m_, vat_scheme);
    for (int r = 0; r < int(captions.size()) && r < g4->rowCount(); ++r)
        set_cell(g4, r, scol_class, captions[r]);
    fit_columns_within(g4);
}

void ClassSummaryView::show(const SummaryCells& cells)
{
    for (int r = 0; r < summary_rows && r < g4->rowCount(); ++r)
        for (int c = 1; c < summary_columns; ++c)
            if (cells[r][c]) {
                set_cell(g4, r, c, *cells[r][c]);
                g4->item(r, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
    fit_columns_within(g4);
}

void ClassSummaryView::clear()
{
    for (int r = 0; r < g4->rowCount(); ++r)
        for (int c = 1; c < summary_columns; ++c)
            if (QTableWidgetItem* it = g4->item(r, c))
                it->setText(QString());
}

SummaryTexts ClassSummaryView::texts() const
{
    SummaryTexts t;
    for (int r = 0; r < summary_rows; ++r)
        for (int c = 0; c < summary_columns; ++c)
            t[r][c] = g4->item(r, c) ? g4->item(r, c)->text() : QString();
    return t;
}

}  // namespace tarvo::stock_in
