/*
 * Lets GUI tests wait for a window state and says what was on screen when it did not come. Each
 * waiting function hands a condition and a limit in milliseconds to wait_until, then reads Qt's
 * current state again for its answer or its failure text. Some record the test failure themselves,
 * some return an AssertionResult for the caller to check, and popup_menu only returns null.
 */
#include "support/wait.h"

namespace tarvo::test {

std::string active_sub_window_now(const QMdiArea* mdi)
{
    QMdiSubWindow* sw = mdi ? mdi->activeSubWindow() : nullptr;
    if (!sw)
        return "none";
    // The screen inside is described where there is one, the frame itself only when it is empty.
    return describe(sw->widget() ? sw->widget() : sw).toStdString();
}

namespace {

// The object name the program gives a report's progress dialog.
bool is_report_progress(const QWidget* w)
{
    return w->objectName() == "report_progress";
}

}  // namespace

bool report_progress_up()
{
    // Every visible top-level widget is looked at, not just the active modal one, so a progress
    // dialog under another box still counts.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && is_report_progress(top))
            return true;
    return false;
}

QWidget* modal_to_close()
{
    QWidget* m = QApplication::activeModalWidget();
    // A report's progress dialog gives null, as no modal at all does, so a caller that closes what
    // it gets leaves a running report alone.
    return m && !is_report_progress(m) ? m : nullptr;
}

std::string desk_now(const QMdiArea* mdi)
{
    std::string out;
    if (mdi) {
        for (QMdiSubWindow* sw : mdi->subWindowList()) {
            out += out.empty() ? "" : ", ";
            out += describe(sw->widget() ? sw->widget() : sw).toStdString();
            if (sw == mdi->activeSubWindow())
                out += " (active)";
        }
    }
    // Two screens A and B with B active give "sub-windows [A, B (active)]"; an empty or null desk
    // gives "sub-windows []".
    out = "sub-windows [" + out + "]";
    if (report_progress_up())
        out += "; a report's progress up";
    if (QWidget* modal = QApplication::activeModalWidget())
        out += "; the modal " + describe(modal).toStdString();
    out += "; the active window " + describe(QApplication::activeWindow()).toStdString();
    return out;
}

QMdiSubWindow* active_sub_window(const QMdiArea* mdi, int ms)
{
    if (wait_until([mdi] { return mdi->activeSubWindow() != nullptr; }, ms))
        return mdi->activeSubWindow();
    // ADD_FAILURE marks the test failed but does not stop it, so the caller still has to handle
    // the null.
    ADD_FAILURE() << "no sub-window of the desk became the active one in " << ms << " ms";
    return nullptr;
}

::testing::AssertionResult active_sub_window_is(const QMdiArea* mdi, const QMdiSubWindow* w, int ms)
{
    // A null w is a valid request: it waits until no sub-window is active.
    if (wait_until([mdi, w] { return mdi->activeSubWindow() == w; }, ms))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << (w ? describe(w->widget() ? w->widget() : w).toStdString() : std::string("no sub-window"))
           << " did not become the desk's active sub-window in " << ms << " ms; the active one is "
           << active_sub_window_now(mdi);
}

::testing::AssertionResult active_screen_is(const QMdiArea* mdi, const QString& name, int ms)
{
    const auto holds = [mdi, name] {
        QMdiSubWindow* sw = mdi->activeSubWindow();
        // The name is compared with the inner widget's object name, not the sub-window's; a
        // sub-window without a widget never matches.
        return sw && sw->widget() && sw->widget()->objectName() == name;
    };
    if (wait_until(holds, ms))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the screen \"" << name.toStdString()
                                         << "\" did not become the desk's active sub-window in " << ms
                                         << " ms; the active one is " << active_sub_window_now(mdi);
}

::testing::AssertionResult sub_windows_are(const QMdiArea* mdi, int n, int ms)
{
    // The count must be exactly n, so one sub-window too many fails just as one too few does.
    if (wait_until([mdi, n] { return mdi->subWindowList().size() == n; }, ms))
        return ::testing::AssertionSuccess();
    std::string names;
    for (const QMdiSubWindow* sw : mdi->subWindowList())
        names += (names.empty() ? "" : ", ") + describe(sw->widget() ? sw->widget() : sw).toStdString();
    return ::testing::AssertionFailure() << n << " sub-windows on the desk did not come in " << ms << " ms; found "
                                         << mdi->subWindowList().size() << (names.empty() ? "" : ": " + names);
}

QWidget* popup_menu(int ms)
{
    if (wait_until([] { return QApplication::activePopupWidget() != nullptr; }, ms))
        return QApplication::activePopupWidget();
    // Unlike modal_widget, a time-out here records no failure; a test can use the null to show
    // that no menu came up.
    return nullptr;
}

QWidget* modal_widget(int ms)
{
    if (wait_until([] { return QApplication::activeModalWidget() != nullptr; }, ms))
        return QApplication::activeModalWidget();
    ADD_FAILURE() << "no box or dialog came up in " << ms << " ms; the active window is "
                  << describe(QApplication::activeWindow()).toStdString();
    return nullptr;
}

::testing::AssertionResult is_active_window(const QWidget* w, int ms)
{
    if (wait_until([w] { return QApplication::activeWindow() == w; }, ms))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << describe(w).toStdString() << " did not become the active window in "
                                         << ms << " ms; " << describe(QApplication::activeWindow()).toStdString()
                                         << " is";
}

void settle(int rounds)
{
    // Handling an event can post further ones, so several rounds let such chains run on. No
    // condition is checked: this gives events a chance to run, but does not wait for a result.
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

}  // namespace tarvo::test
