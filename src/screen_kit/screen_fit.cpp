#include "screen_fit.h"

#include "click_label.h"
#include "desk.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>
#include <limits>
#include <utility>

namespace tarvo {

namespace {

const char* const maximised_property = "tarvo_maximised_on_activation";
const char* const whole_values_property = "tarvo_shows_values_whole";
const char* const least_size_property = "tarvo_least_size";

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

bool holds(const QLayout* layout, const QWidget* w)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w || (item->layout() && holds(item->layout(), w)))
            return true;
    }
    return false;
}

// Placed by a layout of its panel, however deep; its place is the layout's.
bool in_layout(const QWidget* w)
{
    const QWidget* p = w->parentWidget();
    return p && p->layout() && holds(p->layout(), w);
}

// Where a label draws its caption on its panel.
QRect caption_extent(const QLabel* l)
{
    const QString text = plain_caption(l->text());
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
    return QStyle::alignedRect(l->layoutDirection(),
                               QStyle::visualAlignment(l->layoutDirection(), l->alignment()),
                               size.boundedTo(room.size()), room)
        .translated(l->pos());
}

bool is_check(const QWidget* w)
{
    return qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w);
}

// The width a caption's control needs to show it whole in the font it has
// now (a check box's size hint is kept from its first font); a list box's,
// the width that shows its longest value.
int needed_width(const QWidget* w)
{
    if (!is_check(w))
        return w->sizeHint().width();
    const auto* b = static_cast<const QAbstractButton*>(w);
    QStyleOptionButton o;
    o.initFrom(b);
    o.text = b->text();
    const QSize text =
        b->style()->itemTextRect(b->fontMetrics(), QRect(), Qt::TextShowMnemonic, false, b->text()).size();
    const auto type = qobject_cast<const QRadioButton*>(b) ? QStyle::CT_RadioButton : QStyle::CT_CheckBox;
    return b->style()->sizeFromContents(type, &o, text, b).width();
}

// What a neighbour takes of its panel: a caption its text, a check box its
// mark and text, a box or button the whole of it.
QRect taken_by(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text().trimmed().isEmpty() || l->textFormat() == Qt::RichText ? QRect() : caption_extent(l);
    if (is_check(w))
        return QRect(w->pos(), QSize(std::min(w->width(), needed_width(w)), w->height()));
    if (is_box(w) || qobject_cast<const QAbstractButton*>(w))
        return w->geometry();
    return {};
}

// The free stretch of a control's line on its panel, from the nearest
// neighbour (or the panel's edge) before the side its caption starts from
// to the nearest after it; a neighbour may stand on a panel of its own
// beside it, and one lying over that side is before it.
std::pair<int, int> free_stretch(const QWidget* w, bool right_aligned)
{
    QWidget* panel = w->parentWidget();
    const QRect g = w->geometry();
    // Inside the panel's own frame.
    int left = panel->contentsRect().left(), right = panel->contentsRect().right();
    for (const QWidget* s : panel->findChildren<QWidget*>()) {
        if (s == w || w->isAncestorOf(s) || s->isWindow() || !s->isVisibleTo(panel))
            continue;
        const QPoint at = s->parentWidget()->mapTo(panel, QPoint(0, 0));
        QRect t = taken_by(s).translated(at);
        // A framed panel beside it keeps its frame clear; one it stands on
        // is its ground.
        if (auto* f = qobject_cast<const QFrame*>(s); t.isEmpty() && f && f->frameWidth() > 0) {
            const QRect frame = f->geometry().translated(at);
            if (!frame.contains(QPoint(right_aligned ? g.right() : g.left(), g.center().y())))
                t = frame;
        }
        if (t.isEmpty() || t.bottom() < g.top() || t.top() > g.bottom())
            continue;
        if (right_aligned ? t.left() > g.right() || t.right() >= g.right() : t.left() > g.left())
            right = std::min(right, t.left() - 1);
        else
            left = std::max(left, t.right() + 1);
    }
    return {left, right};
}

// Shows a caption of one line (or a list box's longest value) whole in the
// free stretch of its line: the control grows (a right-aligned caption to
// the left, any other to the right) into the stretch, slides along it where
// the room lies on the other side or a neighbour lies over its start, and
// where the stretch is too short its font is made smaller (down to 6
// points). A caption whole where it stands stays there.
void fit_in_line(QWidget* w, Qt::Alignment alignment)
{
    const bool right_aligned = alignment & Qt::AlignRight;
    const bool centred = alignment & Qt::AlignHCenter;
    const auto [left, right] = free_stretch(w, right_aligned);
    const int room = std::max(1, right - left + 1);
    QFont f = w->font();
    while (needed_width(w) > room && f.pointSizeF() > 6) {
        f.setPointSizeF(f.pointSizeF() - 0.5);
        w->setFont(f);
    }
    const int wanted = std::min(needed_width(w), room);
    QRect g = w->geometry();
    if (wanted <= g.width()) {
        // Where the caption stands now.
        const int start = right_aligned ? g.right() - wanted + 1
                          : centred     ? g.left() + (g.width() - wanted) / 2
                                        : g.left();
        if (start >= left && start + wanted - 1 <= right)
            return;
    }
    if (right_aligned) {
        const int end = std::clamp(g.right(), left + wanted - 1, right);
        g.setLeft(end - std::max(wanted, std::min(g.width(), end - left + 1)) + 1);
        g.setRight(end);
    } else {
        const int start = std::clamp(g.left(), left, right - wanted + 1);
        const int width = std::max(wanted, std::min(g.width(), right - start + 1));
        g.moveLeft(start);
        g.setWidth(width);
    }
    w->setGeometry(g);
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

void set_least_size(QWidget* form, QSize least)
{
    form->setProperty(least_size_property, least);
}

QSize least_size(const QWidget* form)
{
    const QVariant least = form->property(least_size_property);
    return least.isValid() ? least.toSize().boundedTo(working_size(form)) : working_size(form);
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
    // A list box that shows its values whole first, so that the captions
    // beside it make room for it.
    for (QComboBox* box : form->findChildren<QComboBox*>())
        if (box->property(whole_values_property).toBool() && !box->isHidden() && box->parentWidget() &&
            !in_layout(box) && needed_width(box) > box->width())
            fit_in_line(box, Qt::AlignLeft);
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
        // A label of a panel not yet shown (the purchase's returns) is
        // readied with the rest.
        if (label->isHidden() || !label->parentWidget() || in_layout(label) ||
            label->text().trimmed().isEmpty())
            continue;
        if (!label->wordWrap()) {
            fit_in_line(label, QStyle::visualAlignment(label->layoutDirection(), label->alignment()));
            continue;
        }
        // A caption over several lines keeps its place and takes a smaller font.
        QFont f = label->font();
        while (label->heightForWidth(label->width()) > label->height() + 2 && f.pointSizeF() > 6) {
            f.setPointSizeF(f.pointSizeF() - 0.5);
            label->setFont(f);
        }
    }
    for (QAbstractButton* b : form->findChildren<QAbstractButton*>())
        if (is_check(b) && !b->isHidden() && b->parentWidget() && !in_layout(b) &&
            needed_width(b) > b->width())
            fit_in_line(b, Qt::AlignLeft);
}

void show_values_whole(QComboBox* box)
{
    box->setProperty(whole_values_property, true);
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

namespace {

// The first control of a frame in the screen's Tab order that can take the
// focus now.
QWidget* first_control(QGroupBox* frame)
{
    for (QWidget* w = frame->nextInFocusChain(); w && w != frame; w = w->nextInFocusChain())
        if (frame->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() &&
            !w->focusProxy())
            return w;
    return nullptr;
}

}  // namespace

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
            if (access_key(g->title()) == key && (g->isCheckable() || first_control(g)))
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
        // A frame's key goes to its first control, whichever of its
        // controls had the focus last.
        if (!g->isCheckable()) {
            if (QWidget* first = first_control(g))
                first->setFocus(Qt::ShortcutFocusReason);
            return;
        }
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
