// Driving the stock-in screens offscreen: a screen shown and active, kept by
// the test, and keys sent to the widget that should have the focus once it
// has it (a focus that never comes fails the test; see support/focus.h).
#pragma once

#include "support/focus.h"
#include "support/wait.h"

#include <QApplication>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace tarvo::stock_in::test {

template <class Form, class... Args>
std::unique_ptr<Form> open_screen(Args&&... args)
{
    auto f = std::make_unique<Form>(std::forward<Args>(args)...);
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->show();
    f->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f.get(), tarvo::test::state_wait_ms));
    return f;
}

// Keys for the widget that should have the focus, sent once it has it.
inline void type(QWidget* w, const QString& text)
{
    tarvo::test::keys_to(w, text);
}
inline void key(QWidget* w, Qt::Key k)
{
    tarvo::test::key_to(w, k);
}
inline void enter(QWidget* w)
{
    key(w, Qt::Key_Return);
}
inline QString cell(QTableWidget* t, int r, int c)
{
    return t->item(r, c) ? t->item(r, c)->text() : QString();
}

}  // namespace tarvo::stock_in::test
