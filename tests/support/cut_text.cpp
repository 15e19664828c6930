#include "cut_text.h"

#include "screen_kit/screen_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTableView>
#include <algorithm>
#include <vector>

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

// Where a label draws its caption, in its panel's coordinates.
QRect caption_rect(const QLabel* l, const QString& text)
{
    const QFontMetrics fm(l->font());
    const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    QSize size;
    if (l->wordWrap()) {
        size = fm.boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, text).size();
    } else {
        const QStringList lines = text.split('\n');
        for (const QString& line : lines) size.setWidth(std::max(size.width(), fm.horizontalAdvance(line)));
        size.setHeight(fm.height() * int(lines.size()));
    }
    const QRect drawn = QStyle::alignedRect(l->layoutDirection(),
                                            QStyle::visualAlignment(l->layoutDirection(), l->alignment()),
                                            size.boundedTo(room.size()), room);
    return drawn.translated(l->pos());
}

// What a caption beside it may not touch: another caption, or a control a
// user types in or presses. A panel's own frame holds captions and is none.
bool stands_apart(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w);
}

// Out of sight under a panel stacked over its own (the purchase's returns
// over its accounts).
bool behind_another_panel(QWidget* form, QWidget* w)
{
    const QWidget* top = form->childAt(w->mapTo(form, w->rect().center()));
    return top && top != w && !w->isAncestorOf(top) && !top->isAncestorOf(w) &&
           top->parentWidget() != w->parentWidget();
}

// What a control takes of the screen, in the screen's coordinates.
struct Taken {
    QWidget* widget;
    QRect rect;
};

// Every caption, check box and control shown on `form`: a caption takes
// its text, a check box its mark and text (it draws them from its left; the
// rest is bare), a box or button the whole of it.
std::vector<Taken> taken_on(QWidget* form)
{
    std::vector<Taken> taken;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(form) || !w->parentWidget() || behind_another_panel(form, w))
            continue;
        QRect r;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().trimmed().isEmpty() || l->textFormat() == Qt::RichText)
                continue;
            r = caption_rect(l, plain_caption(l->text()));
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            r = QRect(w->pos(), QSize(std::min(w->width(), w->sizeHint().width()), w->height()));
        } else if (stands_apart(w)) {
            r = w->geometry();
        } else {
            continue;
        }
        taken.push_back({w, r.translated(w->parentWidget()->mapTo(form, QPoint(0, 0)))});
    }
    return taken;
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
            // A wrapping grid breaks a text at its spaces only: a word wider
            // than the column is cut ("THALAS...") however high the row.
            const QRect wrapped = fm.boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, text);
            const bool whole = grid->wordWrap()
                                   ? wrapped.height() <= grid->rowHeight(r) && wrapped.width() <= room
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

QStringList columns_out_of_sight(const QTableView* grid)
{
    QStringList hidden;
    if (!grid->model())
        return hidden;
    if (grid->horizontalScrollBar()->isVisibleTo(grid))
        hidden << QString("%1 scrolls sideways").arg(where(grid));
    const int room = grid->viewport()->width();
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->isColumnHidden(c) || grid->columnWidth(c) <= 0)
            continue;
        const int at = grid->columnViewportPosition(c);
        if (at < 0 || at + grid->columnWidth(c) > room)
            hidden << QString("%1 column \"%2\" at %3 + %4 px of %5")
                          .arg(where(grid), grid->model()->headerData(c, Qt::Horizontal).toString())
                          .arg(at)
                          .arg(grid->columnWidth(c))
                          .arg(room);
    }
    return hidden;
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
        // Whole in its label, the caption may still run over its panel's
        // frame or beyond it.
        const QWidget* panel = l->parentWidget();
        if (panel && !l->isWindow() && !panel->contentsRect().contains(caption_rect(l, text)))
            cut << QString("label %1 \"%2\" runs out of %3").arg(where(l), text, where(panel));
    }
    // Or it lies under (or over) a neighbour: another caption, or a control
    // of its own panel or of a panel beside it.
    const std::vector<Taken> taken = taken_on(form);
    for (std::size_t i = 0; i < taken.size(); ++i) {
        auto* l = qobject_cast<QLabel*>(taken[i].widget);
        if (!l)
            continue;
        for (std::size_t j = 0; j < taken.size(); ++j) {
            const QWidget* other = taken[j].widget;
            // Each pair of captions once; a caption's own panel holds it.
            if (j == i || (qobject_cast<const QLabel*>(other) && j < i) || other->isAncestorOf(l) ||
                l->isAncestorOf(other))
                continue;
            if (taken[i].rect.intersects(taken[j].rect))
                cut << QString("label %1 \"%2\" meets %3")
                           .arg(where(l), plain_caption(l->text()), where(other));
        }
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

QStringList cut_boxes(QWidget* form)
{
    QStringList cut;
    for (QLineEdit* e : form->findChildren<QLineEdit*>()) {
        if (!e->isVisibleTo(form) || e->displayText().isEmpty())
            continue;
        // Where the line box draws its text: inside its frame and margins,
        // two pixels in on either side.
        QStyleOptionFrame o;
        o.initFrom(e);
        o.rect = e->rect();
        o.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e) : 0;
        const QRect inside = e->style()->subElementRect(QStyle::SE_LineEditContents, &o, e);
        const int room = inside.width() - e->textMargins().left() - e->textMargins().right() - 4;
        const QWidget* box = qobject_cast<QComboBox*>(e->parentWidget()) ? e->parentWidget() : e;
        if (e->fontMetrics().horizontalAdvance(e->displayText()) > room)
            cut << QString("box %1 \"%2\" in %3 px").arg(where(box), e->displayText()).arg(room);
    }
    for (QComboBox* b : form->findChildren<QComboBox*>()) {
        if (!b->isVisibleTo(form) || b->isEditable() || b->currentText().isEmpty())
            continue;  // an editable one's text is its line box's
        QStyleOptionComboBox o;
        o.initFrom(b);
        o.rect = b->rect();
        o.editable = false;
        o.frame = b->hasFrame();
        const int room =
            b->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, b).width() - 2;
        if (b->fontMetrics().horizontalAdvance(b->currentText()) > room)
            cut << QString("box %1 \"%2\" in %3 px").arg(where(b), b->currentText()).arg(room);
    }
    return cut;
}

}  // namespace tarvo::test
