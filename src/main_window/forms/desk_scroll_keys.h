// The keys of the desk's own scroll bars. A screen larger than the desk (one
// that keeps its working size on a small screen) makes the desk scroll; the
// keyboard reaches all of it as the scroll bars do: Alt+PgDn and Alt+PgUp
// scroll the desk a page down and up, Alt+Shift+PgDn and Alt+Shift+PgUp a
// page right and left (keys no screen uses, so a grid keeps its PgDn), and
// a control the keys move to out of sight is scrolled into view.
#pragma once

#include <QObject>

class QMdiArea;
class QWidget;

namespace tarvo {

class DeskScrollKeys : public QObject {
public:
    // The keys act while `window` (the main window around `desk`) is active.
    DeskScrollKeys(QWidget* window, QMdiArea* desk);

    // Scrolls the desk just far enough to show `control`, a control of one
    // of its screens (its top left corner first, where it is larger than
    // the desk).
    void bring_into_view(const QWidget* control);

private:
    void page(Qt::Orientation direction, bool forward);

    QMdiArea* desk_;
};

}  // namespace tarvo
