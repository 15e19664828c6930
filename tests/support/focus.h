// Keys for a screen driven offscreen. A window shown on a busy machine gets
// the keyboard focus a moment later, and a key sent before then goes to no
// widget at all (QTest aborts the whole binary on it). So a test waits for
// the widget that should have the focus and sends its keys to that widget;
// a focus that never comes is a failure of the test naming the widget.
#pragma once

#include <QString>
#include <Qt>
#include <gtest/gtest.h>
#include <string>

class QWidget;

namespace tarvo::test {

// How long a focus is waited for: far past what an idle machine takes, so
// only a focus that never comes fails.
constexpr int focus_wait_ms = 20000;

// `w` holds the keyboard focus, waited for; otherwise says which widget
// was expected and which one (if any) has the focus.
::testing::AssertionResult has_focus(const QWidget* w, int ms = focus_wait_ms);

// The widget that has the keyboard focus once one inside `window` (or, for
// a null `window`, in any window) has it; nullptr, with a failure of the
// current test, when none comes.
QWidget* focus_in(const QWidget* window, int ms = focus_wait_ms);

// A key, or a text typed, sent to `w` once it has the focus; a focus that
// never comes fails the current test and sends nothing.
bool key_to(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier);
bool keys_to(QWidget* w, const QString& text);

// The same sent to whichever widget of `window` has the focus, for a key
// whose widget the test does not know (see focus_in).
bool key_in(const QWidget* window, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier);
bool keys_in(const QWidget* window, const QString& text);

// A widget as a failure message names it: its object name, class and window.
QString describe(const QWidget* w);
// The widget that has the focus this moment, so named ("no widget" for none).
std::string focus_now();

}  // namespace tarvo::test
