/*
 * Turns four window-wide shortcuts and the application's focus changes into movements of the
 * desk's two scroll bars. Each shortcut ends in page(), which steps one bar. A control that gains
 * focus inside the desk goes through bring_into_view(), which measures it against the viewport and
 * lets shift_into() work out the move for each axis.
 */
#include "desk_scroll_keys.h"

#include <QApplication>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QShortcut>
#include <algorithm>

namespace tarvo {

namespace {

// How far the desk moves to bring the span lo..hi into the room
// room_lo..room_hi: forward until its end shows, but never past its start.
int shift_into(int lo, int hi, int room_lo, int room_hi)
{
    // With a room of 0..599, the span 700..799 moves by 200. The larger span 100..899 moves by
    // 100, not 300, so its start lands on the room's edge. A span that overhangs both ends gives 0
    // and stays put.
    if (hi > room_hi)
        return std::max(0, std::min(hi - room_hi, lo - room_lo));
    if (lo < room_lo)
        return lo - room_lo;
    return 0;
}

}  // namespace

DeskScrollKeys::DeskScrollKeys(QWidget* window, QMdiArea* desk) : QObject(window), desk_(desk)
{
    setObjectName("desk_scroll_keys");
    const struct {
        QKeyCombination key;
        Qt::Orientation direction;
        bool forward;
    } keys[] = {
        {Qt::ALT | Qt::Key_PageDown, Qt::Vertical, true},
        {Qt::ALT | Qt::Key_PageUp, Qt::Vertical, false},
        {Qt::ALT | Qt::SHIFT | Qt::Key_PageDown, Qt::Horizontal, true},
        {Qt::ALT | Qt::SHIFT | Qt::Key_PageUp, Qt::Horizontal, false},
    };
    for (const auto& k : keys) {
        auto* shortcut = new QShortcut(QKeySequence(k.key), window);
        shortcut->setContext(Qt::WindowShortcut);
        const Qt::Orientation direction = k.direction;
        const bool forward = k.forward;
        connect(shortcut, &QShortcut::activated, this, [this, direction, forward] { page(direction, forward); });
    }
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && desk_->isAncestorOf(now))
            bring_into_view(now);
    });
}

void DeskScrollKeys::page(Qt::Orientation direction, bool forward)
{
    QScrollBar* bar = direction == Qt::Vertical ? desk_->verticalScrollBar() : desk_->horizontalScrollBar();
    // A hidden bar has nothing to scroll in its direction, so the key does nothing.
    if (bar->isVisible())
        bar->triggerAction(forward ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderPageStepSub);
}

void DeskScrollKeys::bring_into_view(const QWidget* control)
{
    // A screen that fills the desk has nothing beyond it; a control on a
    // scrolling list or grid is that control's own business.
    const QMdiSubWindow* frame = nullptr;
    for (QMdiSubWindow* sw : desk_->subWindowList())
        if (sw->isAncestorOf(control))
            frame = sw;
    if (!frame || frame->isMaximized() || !control->isVisible())
        return;
    const QRect room = desk_->viewport()->rect();
    // The position is relative to the viewport and so already reflects the present scrolling. The
    // shifts below are therefore added to the bars' current values, and setValue() keeps the sums
    // within each bar's range.
    const QRect at(control->mapTo(desk_->viewport(), QPoint(0, 0)), control->size());
    QScrollBar* across = desk_->horizontalScrollBar();
    QScrollBar* down = desk_->verticalScrollBar();
    across->setValue(across->value() + shift_into(at.left(), at.right(), room.left(), room.right()));
    down->setValue(down->value() + shift_into(at.top(), at.bottom(), room.top(), room.bottom()));
}

}  // namespace tarvo
