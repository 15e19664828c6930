/*
 * Waits for the keyboard focus while Qt's events keep running, then sends keys straight to the
 * widget that holds it. The senders share two waits: has_focus for one known widget, and focus_in
 * for whichever widget of a window turns out to have it. When a wait runs out no key is sent, the
 * current test gets a non-fatal failure and the caller gets false, so a test that must stop there
 * has to look at the result.
 */
#include "support/focus.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace tarvo::test {

QString describe(const QWidget* w)
{
    if (!w)
        return "no widget";
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        text = w->objectName() + " (" + text + ")";
    const QWidget* top = w->window();
    // A top-level widget is its own window(), so its name stands alone without an "of" part.
    if (top && top != w) {
        const QString title = top->windowTitle().isEmpty() ? top->objectName() : top->windowTitle();
        text += " of " + QString::fromLatin1(top->metaObject()->className());
        if (!title.isEmpty())
            text += " \"" + title + "\"";
    }
    return text;
}

std::string focus_now()
{
    return describe(QApplication::focusWidget()).toStdString();
}

::testing::AssertionResult has_focus(const QWidget* w, int ms)
{
    if (!w)
        return ::testing::AssertionFailure() << "the widget that should have the focus is null";
    if (QTest::qWaitFor([w] { return w->hasFocus(); }, ms))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << describe(w).toStdString() << " did not get the keyboard focus in " << ms << " ms; "
           << describe(QApplication::focusWidget()).toStdString() << " has it";
}

QWidget* focus_in(const QWidget* window, int ms)
{
    const auto inside = [window] {
        QWidget* f = QApplication::focusWidget();
        // isAncestorOf is false for the window itself and for widgets of another window, so the
        // window is compared separately, and a focus in a child dialog does not count.
        return f && (!window || f == window || window->isAncestorOf(f));
    };
    if (QTest::qWaitFor(inside, ms))
        return QApplication::focusWidget();
    ADD_FAILURE() << "no widget " << (window ? "of " + describe(window).toStdString() + " " : std::string())
                  << "got the keyboard focus in " << ms << " ms; "
                  << describe(QApplication::focusWidget()).toStdString() << " has it";
    return nullptr;
}

bool key_to(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m)
{
    const auto focus = has_focus(w);
    if (!focus) {
        ADD_FAILURE() << "a key for a widget without the focus: " << focus.message();
        return false;
    }
    QTest::keyClick(w, k, m);
    return true;
}

bool keys_to(QWidget* w, const QString& text)
{
    const auto focus = has_focus(w);
    if (!focus) {
        ADD_FAILURE() << "\"" << text.toStdString()
                      << "\" typed into a widget without the focus: " << focus.message();
        return false;
    }
    QTest::keyClicks(w, text);
    return true;
}

bool key_in(const QWidget* window, Qt::Key k, Qt::KeyboardModifiers m)
{
    // focus_in has already recorded the failure when it gives null, so none is added here.
    QWidget* w = focus_in(window);
    if (w)
        QTest::keyClick(w, k, m);
    return w != nullptr;
}

bool keys_in(const QWidget* window, const QString& text)
{
    QWidget* w = focus_in(window);
    if (w)
        QTest::keyClicks(w, text);
    return w != nullptr;
}

}  // namespace tarvo::test
