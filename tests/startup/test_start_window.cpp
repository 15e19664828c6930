// The window a start shows while it works before its first form.
#include "screen_kit/start_window.h"
#include "support/wait.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace tarvo {
namespace {

QLabel* start_window()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "start_window" && w->isVisible())
            return qobject_cast<QLabel*>(w);
    return nullptr;
}

// The window is up, with a busy pointer, from the start of the work and
// shows each step the work tells while the work still runs; it goes when
// the work ends, and the start goes on with the work's answer.
TEST(StartWindow, SaysWhatTheStartIsDoingWhileItWorks)
{
    std::atomic<bool> seen{false};
    QStringList shown;
    bool busy = false;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (QLabel* w = start_window()) {
            busy = busy || QApplication::overrideCursor() != nullptr;
            if (shown.isEmpty() || shown.back() != w->text())
                shown << w->text();
            if (w->text() == start_window_words("SECURING THE DATA FILES"))
                seen = true;
        }
    });
    look.start();
    const QString answer = run_with_start_window([&seen](const StartStep& doing) {
        doing("SECURING THE DATA FILES");
        // The work goes on until the window has shown the step.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!seen && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return QString("DONE");
    });
    look.stop();
    EXPECT_TRUE(seen) << shown.join(" | ").toStdString();
    EXPECT_EQ(answer, "DONE");
    EXPECT_TRUE(busy);
    EXPECT_EQ(start_window(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(start_window_words("SECURING THE DATA FILES"),
              "TARVO IS STARTING.\nSECURING THE DATA FILES. PLEASE WAIT.");
}

}  // namespace
}  // namespace tarvo
