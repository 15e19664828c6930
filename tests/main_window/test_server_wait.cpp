// The window's wait while its data server is reached again: a wait cursor
// and a line saying so, and a second click on SAVE made while the first
// SAVE waited goes nowhere (it would otherwise meet "NOTHING TO SAVE", or
// save again).
#include "screen_kit/server_wait.h"
#include "support/wait.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace tarvo {
namespace {

TEST(ServerWait, TheWindowSaysItWaitsAndASecondSaveClickedMeanwhileGoesNowhere)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* save = new QPushButton("SAVE", &window);
    auto* bar = new QStatusBar(&window);
    layout->addWidget(save);
    layout->addWidget(bar);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int saves = 0;
    const ServerWait wait = server_wait_in(bar);
    QObject::connect(save, &QPushButton::clicked, [&] {
        ++saves;
        // The SAVE's statement meets the server gone, and waits while it
        // is started again; the clerk clicks SAVE once more meanwhile.
        wait([&] {
            EXPECT_EQ(bar->currentMessage(), QString(server_wait_line));
            ASSERT_NE(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            const QPoint at = save->rect().center();
            QApplication::postEvent(save, new QMouseEvent(QEvent::MouseButtonPress, at, save->mapToGlobal(at),
                                                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            QApplication::postEvent(save, new QMouseEvent(QEvent::MouseButtonRelease, at, save->mapToGlobal(at),
                                                          Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        });
    });
    QTest::mouseClick(save, Qt::LeftButton);
    tarvo::test::settle();
    EXPECT_EQ(saves, 1) << "the click made while the first SAVE waited was taken as a second SAVE";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(bar->currentMessage().isEmpty());

    // A wait that ends in an error ends the same way.
    EXPECT_THROW(wait([] { throw DbError("08006", "the server is gone"); }), DbError);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace tarvo
