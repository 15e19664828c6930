#include "screen_fit.h"

#include "click_label.h"
#include "desk.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTableView>
#include <QTextEdit>
#include <QWidget>
#include <limits>

namespace tarvo {

namespace {

const char* const maximised_property = "tarvo_maximised_on_activation";

// Boxes a label can lead to: whatever takes typed or chosen input.
bool is_box(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractItemView*>(w);
}

// The box a label leads to: the nearest one to its right on the same line,
// else the nearest one below it, within its own panel.
QWidget* box_for(QLabel* label)
{
    QWidget* panel = label->parentWidget();
    if (!panel)
        return nullptr;
    const QRect lg = label->geometry();
    QWidget* best = nullptr;
    long best_cost = std::numeric_limits<long>::max();
    for (QWidget* w : panel->findChildren<QWidget*>()) {
        if (w == label || !is_box(w) || w->focusPolicy() == Qt::NoFocus)
            continue;
        if (w->parentWidget() && is_box(w->parentWidget()))
            continue;  // a combo box's own line edit
        const QRect g(w->mapTo(panel, QPoint(0, 0)), w->size());
        const bool same_line = g.top() < lg.bottom() && g.bottom() > lg.top();
        long cost;
        if (same_line && g.left() >= lg.left() + lg.width() / 2)
            cost = g.left() - lg.right();
        else if (g.top() >= lg.top() + lg.height() / 2 && g.right() > lg.left() - 40 && g.left() < lg.right() + 40)
            cost = 100000L + (g.top() - lg.bottom());
        else
            continue;
        if (cost < best_cost) {
            best_cost = cost;
            best = w;
        }
    }
    return best;
}

bool in_layout(const QWidget* w)
{
    const QWidget* p = w->parentWidget();
    return p && p->layout() && p->layout()->indexOf(const_cast<QWidget*>(w)) >= 0;
}

}  // namespace

QSize working_size(const QWidget* form)
{
    if (form->layout())
        return form->sizeHint().expandedTo(form->minimumSizeHint()).expandedTo(form->minimumSize());
    return form->size().expandedTo(form->minimumSize());
}

QSize desk_room(const QWidget* form)
{
    if (Desk* d = Desk::current(); d && d->desk_widget() && d->desk_widget()->isVisible()) {
        const QSize room = d->mdi()->maximumViewportSize();
        if (!room.isEmpty())
            return room;
    }
    const QScreen* s = form && form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    return s ? s->size() : QSize(1024, 768);
}

void set_maximised_on_activation(QWidget* form)
{
    form->setProperty(maximised_property, true);
}

bool maximised_on_activation(const QWidget* form)
{
    return form && form->property(maximised_property).toBool();
}

QString plain_caption(const QString& caption)
{
    QString out;
    out.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&')
                out += '&', ++i;
            continue;
        }
        out += caption[i];
    }
    return out;
}

QChar access_key(const QString& caption)
{
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return caption[i + 1].toUpper();
    }
    return QChar();
}

void tidy_labels(QWidget* form)
{
    for (QTableView* t : form->findChildren<QTableView*>()) {
        QHeaderView* h = t->horizontalHeader();
        if (!h || h->isHidden() || !t->model())
            continue;
        const QFontMetrics fm(h->font());
        for (int c = 0; c < h->count(); ++c) {
            if (h->isSectionHidden(c) || h->sectionSize(c) == 0)
                continue;
            const QString heading = t->model()->headerData(c, Qt::Horizontal).toString();
            const int wanted = fm.horizontalAdvance(heading) + 12;
            if (h->sectionSize(c) < wanted)
                h->resizeSection(c, wanted);
        }
    }
    for (QLabel* label : form->findChildren<QLabel*>()) {
        if (label->textFormat() == Qt::RichText)
            continue;
        const QString text = label->text();
        if (!access_key(text).isNull() && !label->buddy()) {
            if (QWidget* box = box_for(label))
                label->setBuddy(box);
            else
                label->setText(plain_caption(text));
        }
        if (!label->wordWrap() && !in_layout(label) && label->isVisibleTo(form)) {
            const int wanted = label->sizeHint().width();
            if (wanted > label->width()) {
                QRect g = label->geometry();
                if (label->alignment() & Qt::AlignRight)
                    g.setLeft(std::max(0, g.right() - wanted + 1));
                else
                    g.setWidth(wanted);
                if (const QWidget* p = label->parentWidget(); p && g.right() >= p->width() && !p->layout())
                    g.moveRight(std::max(wanted - 1, p->width() - 1));
                label->setGeometry(g);
            }
        }
    }
}

void fit_text(QLabel* label, const QString& text)
{
    // Each text starts again from the label's own size.
    QFont f = label->font();
    QVariant base = label->property("tarvo_text_points");
    if (!base.isValid()) {
        base = f.pointSizeF();
        label->setProperty("tarvo_text_points", base);
    }
    f.setPointSizeF(base.toDouble());
    const int room = label->contentsRect().width();
    while (f.pointSizeF() > 6 && QFontMetrics(f).horizontalAdvance(text) > room)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    label->setFont(f);
    label->setText(text);
}

QWidget* access_key_target(QWidget* form, QChar key)
{
    if (!form || key.isNull())
        return nullptr;
    key = key.toUpper();
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled())
            continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (access_key(b->text()) == key)
                return b;
        } else if (auto* c = qobject_cast<ClickLabel*>(w)) {
            if (access_key(c->text()) == key)
                return c;
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->buddy() && l->buddy()->isEnabled() && l->buddy()->isVisible() && access_key(l->text()) == key)
                return l->buddy();
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (g->isCheckable() && access_key(g->title()) == key)
                return g;
        }
    }
    return nullptr;
}

void use_access_key(QWidget* target)
{
    if (auto* b = qobject_cast<QAbstractButton*>(target)) {
        b->setFocus(Qt::ShortcutFocusReason);
        b->click();
        return;
    }
    if (auto* g = qobject_cast<QGroupBox*>(target)) {
        g->setChecked(!g->isChecked());
        return;
    }
    if (auto* c = qobject_cast<ClickLabel*>(target)) {
        c->click();
        return;
    }
    if (target)
        target->setFocus(Qt::ShortcutFocusReason);
}

}  // namespace tarvo
