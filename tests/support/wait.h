// States that reach a screen through the event loop: a sub-window made the
// active one of the desk, a window or box an action opens, a window made
// active by the window system. On a busy machine they come a moment after
// the key, click or menu that causes them, so a test waits for them rather
// than reading them once; one that never comes fails the test, naming what
// was expected and what was found.
#pragma once

#include "support/focus.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <cstddef>
#include <string>
#include <vector>

namespace tarvo::test {

// How long such a state is waited for: as long as a focus.
constexpr int state_wait_ms = focus_wait_ms;

// `holds` once it does, waited for up to `ms`. The events already posted are
// handled first, whether or not `holds` is true at once: what the action
// posted (a close, a deletion, a focus) is done before the test goes on,
// as it was when a test handled the events once.
template <class Holds>
bool wait_until(Holds holds, int ms = state_wait_ms)
{
    QApplication::processEvents();
    return QTest::qWaitFor(holds, ms);
}

// The desk's active sub-window as a failure message names it.
std::string active_sub_window_now(const QMdiArea* mdi);

// The desk's active sub-window once there is one; nullptr, with a failure
// of the current test, when none comes.
QMdiSubWindow* active_sub_window(const QMdiArea* mdi, int ms = state_wait_ms);

// `w` is the desk's active sub-window (a null `w`: none is), waited for.
::testing::AssertionResult active_sub_window_is(const QMdiArea* mdi, const QMdiSubWindow* w,
                                                int ms = state_wait_ms);

// The screen in the desk's active sub-window has the object name `name`,
// waited for.
::testing::AssertionResult active_screen_is(const QMdiArea* mdi, const QString& name, int ms = state_wait_ms);

// The screen in the desk's active sub-window once there is one and it is a
// `Form`; nullptr, with a failure of the current test, when none comes.
template <class Form>
Form* active_form(const QMdiArea* mdi, int ms = state_wait_ms)
{
    const auto form = [mdi]() -> Form* {
        QMdiSubWindow* sw = mdi->activeSubWindow();
        return sw ? qobject_cast<Form*>(sw->widget()) : nullptr;
    };
    if (wait_until([&] { return form() != nullptr; }, ms))
        return form();
    ADD_FAILURE() << "no " << Form::staticMetaObject.className() << " came to the desk's front in " << ms
                  << " ms; the active sub-window is " << active_sub_window_now(mdi);
    return nullptr;
}

// The desk holds `n` sub-windows, waited for (a screen closed by a key goes
// away once its frame's close has been handled).
::testing::AssertionResult sub_windows_are(const QMdiArea* mdi, int n, int ms = state_wait_ms);

// A child `T` of `parent` (named `name`, when one is given) once there is
// one; nullptr, with a failure of the current test, when none comes.
template <class T>
T* wait_for_child(const QObject* parent, const QString& name = {}, int ms = state_wait_ms)
{
    const auto find = [parent, &name]() -> T* {
        return name.isEmpty() ? parent->findChild<T*>() : parent->findChild<T*>(name);
    };
    if (wait_until([&] { return find() != nullptr; }, ms))
        return find();
    ADD_FAILURE() << "no " << T::staticMetaObject.className()
                  << (name.isEmpty() ? std::string() : " \"" + name.toStdString() + "\"") << " came in " << ms
                  << " ms";
    return nullptr;
}

// The open popup (a menu, a drop-down list) once one is open; nullptr when
// none comes (the caller's check says what it wanted).
QWidget* popup_menu(int ms = state_wait_ms);

// The modal widget (a box, a dialog) once one is up; nullptr, with a
// failure of the current test, when none comes.
QWidget* modal_widget(int ms = state_wait_ms);

// A shown top-level `T` once there is one; nullptr, with a failure of the
// current test, when none comes.
template <class T>
T* wait_for_window(int ms = state_wait_ms)
{
    const auto find = []() -> T* {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(top); t && t->isVisible())
                return t;
        return nullptr;
    };
    if (wait_until([&] { return find() != nullptr; }, ms))
        return find();
    ADD_FAILURE() << "no " << T::staticMetaObject.className() << " window was shown in " << ms << " ms";
    return nullptr;
}

// `w` is the active window, waited for; otherwise names the one that is.
::testing::AssertionResult is_active_window(const QWidget* w, int ms = state_wait_ms);

// A state given by `holds`, waited for; otherwise a failure that says
// `expected` and what `found` gives at the end.
template <class Holds, class Found>
::testing::AssertionResult comes(Holds holds, const std::string& expected, Found found, int ms = state_wait_ms)
{
    if (wait_until(holds, ms))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << expected << " did not come in " << ms << " ms; found " << found();
}

// How long what a report or a print brings to the desk (a preview) is
// waited for: the report is read and laid out first, which on a busy
// machine takes far longer than a focus. The wait ends as soon as the state
// holds.
constexpr int report_wait_ms = 180000;

// A report's progress dialog is up.
bool report_progress_up();

// The modal window a user would close now: a box or a dialog a screen
// opened, never a report's progress, which goes by itself once its report
// is read (closed, it cancels the report, as its Cancel button does; it
// shows only when a report runs long, as on a busy machine).
QWidget* modal_to_close();

// The desk as a failure names it: each sub-window's screen (the active one
// marked), a report's progress up, the modal box up and the active window.
std::string desk_now(const QMdiArea* mdi);

// The `Preview` windows (a report's preview) on the desk once there are `n`
// and no report's progress is up any more, in the desk's order; fewer, with
// a failure of the current test that names what the desk holds, when they
// do not come.
template <class Preview>
std::vector<Preview*> previews_made(const QMdiArea* mdi, std::size_t n = 1, int ms = report_wait_ms)
{
    std::vector<Preview*> found;
    const auto read = [&] {
        found.clear();
        for (QMdiSubWindow* sw : mdi->subWindowList())
            if (auto* p = qobject_cast<Preview*>(sw->widget()))
                found.push_back(p);
        return found.size() >= n && !report_progress_up();
    };
    if (!wait_until(read, ms))
        ADD_FAILURE() << n << " " << Preview::staticMetaObject.className() << " on the desk did not come in " << ms
                      << " ms; found " << found.size() << "; the desk: " << desk_now(mdi);
    return found;
}

// Events already posted, and those they post in turn, handled: for a check
// that something did NOT happen, read after whatever could make it happen.
void settle(int rounds = 5);

}  // namespace tarvo::test
