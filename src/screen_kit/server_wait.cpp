#include "server_wait.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>

namespace tarvo {

namespace {

bool is_modifier(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
}

// Drops every key and click that reaches the application, and keeps the
// field the first dropped key was typed into.
class InputDropper : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
            case QEvent::KeyPress:
                if (!is_modifier(static_cast<QKeyEvent*>(e)->key()) && !lost_keys) {
                    lost_keys = true;
                    typed_into = QApplication::focusWidget();
                }
                return true;
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::InputMethod:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
                return true;
            default:
                return false;
        }
    }

    bool lost_keys = false;
    QPointer<QWidget> typed_into;
};

// A field that lost keys shows nothing of what was typed: emptied as the
// Delete key empties it (a list's screen takes Delete as "nothing chosen",
// and with it goes what the choice filled), with the error sound.
void empty_field(QWidget* w)
{
    QApplication::beep();
    if (auto* list = qobject_cast<QComboBox*>(w)) {
        if (list->isEditable() && list->lineEdit()) {
            w = list->lineEdit();
        } else {
            QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QApplication::sendEvent(list, &del);
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
            QApplication::sendEvent(list, &up);
            if (list->currentIndex() >= 0)
                list->setCurrentIndex(-1);
            return;
        }
    }
    if (auto* box = qobject_cast<QLineEdit*>(w); box && !box->isReadOnly()) {
        box->selectAll();
        box->del();
    }
}

}  // namespace

ServerWait server_wait_in(QStatusBar* bar)
{
    QPointer<QStatusBar> line(bar);
    return [line](const std::function<void()>& work) {
        // Whatever is typed or clicked from here on, while the window cannot
        // answer, goes nowhere: not even the events the window takes in to
        // draw the line below (a key taken there would run its screen's
        // handler in the middle of the one that waits, and could choose a
        // product whose batches the waiting handler then overwrites).
        auto dropper = std::make_unique<InputDropper>();
        qApp->installEventFilter(dropper.get());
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
        const auto end = [&line, hidden, &dropper] {
            // What was typed or clicked while the window could not answer
            // arrives now, the window system's last included, and goes
            // nowhere.
            QGuiApplication::sync();
            QCoreApplication::processEvents();
            qApp->removeEventFilter(dropper.get());
            if (line && line->currentMessage() == server_wait_line)
                line->clearMessage();
            if (line && hidden)
                line->hide();
            QApplication::restoreOverrideCursor();
            // None of the keys typed meanwhile is used, and the field they
            // were typed into says so: emptied once the handler that waited
            // is done with it, so that what that handler shows is emptied
            // with it.
            if (dropper->lost_keys && dropper->typed_into) {
                QPointer<QWidget> field = dropper->typed_into;
                QTimer::singleShot(0, field, [field] {
                    if (field)
                        empty_field(field);
                });
            }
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
