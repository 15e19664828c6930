#include "start_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <thread>

namespace tarvo {

QString start_window_words(const QString& doing)
{
    return "TARVO IS STARTING.\n" + doing + ". PLEASE WAIT.";
}

QString run_with_start_window(const std::function<QString(const StartStep&)>& work)
{
    QLabel window(start_window_words("STARTING"));
    window.setObjectName("start_window");
    window.setWindowTitle("TARVO");
    window.setWindowFlag(Qt::WindowStaysOnTopHint);
    window.setAlignment(Qt::AlignCenter);
    window.setMargin(24);
    QFont f = window.font();
    f.setBold(true);
    window.setFont(f);
    // Wide enough for the longest step on two lines, on the smallest screen too.
    window.setWordWrap(true);
    const QScreen* screen = QGuiApplication::primaryScreen();
    window.setFixedWidth(screen ? std::min(640, screen->availableGeometry().width() - 40) : 640);
    window.setMinimumHeight(window.fontMetrics().lineSpacing() * 4 + 48);
    window.adjustSize();
    if (screen)
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents();

    QEventLoop loop;
    QPointer<QLabel> shown(&window);
    QString result;
    // The steps reach the window through its own thread's queue.
    const StartStep step = [shown](const QString& doing) {
        QMetaObject::invokeMethod(
            qApp,
            [shown, doing] {
                if (shown)
                    shown->setText(start_window_words(doing));
            },
            Qt::QueuedConnection);
    };
    std::thread worker([&] {
        result = work(step);
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // Keys and clicks meanwhile are the window's alone: no other is open.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    QApplication::restoreOverrideCursor();
    window.close();
    return result;
}

}  // namespace tarvo
