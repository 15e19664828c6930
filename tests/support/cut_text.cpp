#include "cut_text.h"

#include "screen_kit/screen_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>

namespace tarvo::test {

namespace {

// A view draws a cell's text inside a margin on either side.
int cell_margin(const QWidget* view)
{
    return 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
}

QString where(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
}

}  // namespace

QStringList cut_cells(const QTableView* grid)
{
    QStringList cut;
    const QAbstractItemModel* model = grid->model();
    if (!model)
        return cut;
    const QHeaderView* h = grid->horizontalHeader();
    const int margin = cell_margin(grid);
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid->isColumnHidden(c) || grid->columnWidth(c) <= 0)
            continue;
        const int room = grid->columnWidth(c) - margin;
        if (!h->isHidden()) {
            const QString heading = model->headerData(c, Qt::Horizontal).toString();
            if (QFontMetrics(h->font()).horizontalAdvance(heading) > room)
                cut << QString("%1 heading \"%2\" in %3 px").arg(where(grid), heading).arg(grid->columnWidth(c));
        }
        for (int r = 0; r < model->rowCount() && r < 300; ++r) {
            if (grid->isRowHidden(r) || grid->rowHeight(r) <= 0)
                continue;
            const QModelIndex i = model->index(r, c);
            const QString text = i.data().toString();
            if (text.trimmed().isEmpty())
                continue;
            const QVariant font = i.data(Qt::FontRole);
            const QFontMetrics fm(font.isValid() ? font.value<QFont>() : grid->font());
            const bool whole =
                grid->wordWrap()
                    ? fm.boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, text).height() <= grid->rowHeight(r)
                    : fm.horizontalAdvance(text) <= room;
            if (!whole)
                cut << QString("%1 cell (%2, %3) \"%4\" in %5 px")
                           .arg(where(grid))
                           .arg(r)
                           .arg(c)
                           .arg(text)
                           .arg(grid->columnWidth(c));
        }
    }
    return cut;
}

QStringList cut_texts(QWidget* form)
{
    QStringList cut;
    for (QLabel* l : form->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(form) || l->textFormat() == Qt::RichText || l->text().trimmed().isEmpty())
            continue;
        const QString text = plain_caption(l->text());
        const QFontMetrics fm(l->font());
        const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        bool whole = true;
        if (l->wordWrap()) {
            whole = fm.boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, text).height() <=
                    room.height() + 2;
        } else {
            for (const QString& line : text.split('\n')) whole = whole && fm.horizontalAdvance(line) <= room.width() + 1;
        }
        if (!whole)
            cut << QString("label %1 \"%2\" in %3 px").arg(where(l), text).arg(room.width());
    }
    for (QAbstractButton* b : form->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(form) || b->text().trimmed().isEmpty())
            continue;
        const QString text = plain_caption(b->text());
        int needed = 0;
        if (qobject_cast<QPushButton*>(b))
            needed = b->fontMetrics().horizontalAdvance(text) + 6 + (b->icon().isNull() ? 0 : b->iconSize().width());
        else if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b))
            needed = b->sizeHint().width() - 2;
        else
            continue;
        if (needed > b->width())
            cut << QString("button %1 \"%2\" in %3 px").arg(where(b), text).arg(b->width());
    }
    for (QGroupBox* g : form->findChildren<QGroupBox*>()) {
        if (!g->isVisibleTo(form) || g->title().isEmpty())
            continue;
        const QString text = plain_caption(g->title());
        if (g->fontMetrics().horizontalAdvance(text) + 12 > g->width())
            cut << QString("frame %1 \"%2\" in %3 px").arg(where(g), text).arg(g->width());
    }
    for (QTableView* t : form->findChildren<QTableView*>())
        if (t->isVisibleTo(form))
            cut << cut_cells(t);
    // A list's entries (a list box's choices), not the drop-down of a combo box.
    for (QListView* v : form->findChildren<QListView*>()) {
        if (!v->isVisibleTo(form) || !v->model() || v->isWindow() || v->window() != form->window())
            continue;
        const int room = v->viewport()->width() - cell_margin(v);
        for (int r = 0; r < v->model()->rowCount() && r < 300; ++r) {
            const QString text = v->model()->index(r, 0).data().toString();
            if (v->fontMetrics().horizontalAdvance(text) > room)
                cut << QString("%1 entry \"%2\" in %3 px").arg(where(v), text).arg(room);
        }
    }
    return cut;
}

}  // namespace tarvo::test
