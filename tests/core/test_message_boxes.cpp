// The program's real message and question boxes: a short message still
// leaves its title whole in the title bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include "core/msgbox.h"
#include "screen_kit/qt_msgbox.h"

using namespace tarvo;

namespace {

// The width of the box that comes up while `ask` runs; the box is closed as
// Esc closes it.
int width_of_box_shown(const std::function<void()>& ask)
{
    int width = -1;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || !box->isVisible())
            return;
        width = box->width();
        if (auto* d = qobject_cast<QDialog*>(box))
            d->reject();
    });
    poll.start();
    ask();
    return width;
}

}  // namespace

TEST(MessageBoxes, AShortMessageLeavesItsTitleWhole)
{
    QtMsgBox boxes;
    struct Case {
        const char* prompt;
        const char* title;
        int style;
    };
    const Case cases[] = {
        {"UPDATED", "TARVO : INFORMATION", mb_information},
        {"OK", "TARVO : MISSING DATA INFORMATION", mb_ok + mb_exclamation},
        {"SAVE?", "TARVO : CONFIRMATION", mb_yes_no + mb_question},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const int width = width_of_box_shown([&] { boxes.show(c.prompt, c.style, c.title); });
        ASSERT_GT(width, 0) << "no box came up";
        EXPECT_GE(width, title_room(c.title));
    }
    bool ok = true;
    const int width = width_of_box_shown([&] { boxes.input("START POSITION OF LABEL.", "NUMBER INPUT", "1", &ok); });
    EXPECT_GE(width, title_room("NUMBER INPUT"));
    EXPECT_FALSE(ok) << "Esc answers no number";
}
