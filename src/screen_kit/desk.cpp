#include "desk.h"
#include "core/layout_units.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRect>
#include <algorithm>

namespace tarvo {

Desk* Desk::of(QWidget* w)
{
    return w ? dynamic_cast<Desk*>(w->window()) : nullptr;
}

Desk* Desk::current()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<Desk*>(w))
            return d;
    return nullptr;
}

void Desk::close_child(QWidget* form)
{
    if (!form)
        return;
    if (auto* sw = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
        sw->close();
    else
        form->close();
}

void Desk::place_child(QWidget* form, int left, int top)
{
    QWidget* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    if (!frame)
        frame = form;
    int x = px(left);
    int y = px(top);
    if (const QWidget* area = frame->parentWidget()) {
        x = std::max(0, std::min(x, area->width() - frame->width()));
        y = std::max(0, std::min(y, area->height() - frame->height()));
    }
    frame->move(x, y);
}

void Desk::place_on_desk(QWidget* window)
{
    const QMdiArea* area = mdi();
    const QWidget* main = desk_widget();
    if (!area || !main || !window)
        return;
    const QRect room(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
    // Until a window is first shown the window manager has told nothing of
    // its frame; the main window's is the same.
    const QRect inner = main->geometry();
    const QRect outer = main->frameGeometry();
    const QSize frame(outer.width() - inner.width(), outer.height() - inner.height());
    window->resize(window->size().boundedTo(room.size() - frame).expandedTo(window->minimumSize()));
    // A window not yet shown is placed by its inside: the window manager
    // puts its title bar above that, so the inside goes one frame's top and
    // left further in, and the title bar sits on the desk, not over the
    // main window's own bars.
    window->move(room.topLeft() + (inner.topLeft() - outer.topLeft()));
}

bool Desk::close_when_deactivated(QWidget* form)
{
    auto* sw = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    if (!sw || !sw->mdiArea())
        return false;
    QObject::connect(sw->mdiArea(), &QMdiArea::subWindowActivated, form, [form, sw](QMdiSubWindow* active) {
        if (active && active != sw)
            close_child(form);
    });
    return true;
}

}  // namespace tarvo
