#include "server_wait.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStatusBar>

namespace tarvo {

namespace {

// Drops every key and click that reaches the application.
class InputDropper : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
                return true;
            default:
                return false;
        }
    }
};

}  // namespace

ServerWait server_wait_in(QStatusBar* bar)
{
    QPointer<QStatusBar> line(bar);
    return [line](const std::function<void()>& work) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // A line kept hidden takes no room from the screens; it shows for
        // the wait only.
        const bool hidden = line && line->isHidden();
        if (line) {
            if (hidden)
                line->show();
            line->showMessage(server_wait_line);
            line->repaint();
        }
        QGuiApplication::sync();  // the cursor and the line reach the screen before the wait
        const auto end = [&line, hidden] {
            // What was typed or clicked while the window could not answer
            // arrives now, and goes nowhere.
            InputDropper dropper;
            qApp->installEventFilter(&dropper);
            QCoreApplication::processEvents();
            qApp->removeEventFilter(&dropper);
            if (line && line->currentMessage() == server_wait_line)
                line->clearMessage();
            if (line && hidden)
                line->hide();
            QApplication::restoreOverrideCursor();
        };
        try {
            work();
        } catch (...) {
            end();
            throw;
        }
        end();
    };
}

}  // namespace tarvo
