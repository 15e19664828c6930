// Keys of the desk around the screens: the menu bar let go with Esc, Alt
// with a letter nothing answers, Ctrl+F4 closing the screen in front, and
// the desk's own scroll bars moved by keys.
#include "main_window/forms/mdiform1.h"
#include "main_window_fixture.h"
#include "report/document.h"
#include "report/forms/report_preview.h"
#include "support/wait.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

using namespace tarvo;

namespace {

class DeskKeys : public tarvo::test::ProgramFolderTest {
protected:
    DeskKeys() : w(state)
    {
        msg.set_lenient(true);  // the window's own start-up boxes are not what these tests are about
        w.Timer2->stop();
        w.show();
        QApplication::setActiveWindow(&w);
    }

    // A screen with a box and an editable list, shown in front.
    QWidget* open_screen()
    {
        auto* screen = new QWidget;
        screen->setObjectName("screen");
        auto* layout = new QVBoxLayout(screen);
        box = new QLineEdit(screen);
        list = new QComboBox(screen);
        list->setEditable(true);
        list->addItems({"ANIL", "RAVI SHANKAR"});
        layout->addWidget(box);
        layout->addWidget(list);
        w.show_child(screen);
        return screen;
    }

    // A letter that no menu of the bar answers to.
    QChar letter_of_no_menu() const
    {
        QString taken;
        for (QAction* a : w.menuBar()->actions()) {
            const int at = a->text().indexOf('&');
            if (at >= 0 && at + 1 < a->text().size())
                taken += a->text().at(at + 1).toUpper();
        }
        for (QChar c = 'A'; c <= 'Z'; c = QChar(c.unicode() + 1))
            if (!taken.contains(c))
                return c;
        return {};
    }

    MDIForm1 w;
    QLineEdit* box = nullptr;
    QComboBox* list = nullptr;
};

// Alt alone marks the bar (its first menu lit and drawn so, none open, the
// keys with the bar); Esc lets it go and the keys go on into the box that had them.
TEST_F(DeskKeys, EscFromTheMarkedMenuBarGivesTheKeysBackToTheScreen)
{
    open_screen();
    box->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, tarvo::test::state_wait_ms));
    QTest::keyPress(box, Qt::Key_Alt);
    QTest::keyRelease(box, Qt::Key_Alt, Qt::AltModifier);
    ASSERT_TRUE(tarvo::test::comes([&] { return w.menuBar()->activeAction() != nullptr; }, "the bar marked",
                                   [] { return std::string("no menu lit"); }));
    EXPECT_EQ(w.menuBar()->activeAction(), w.menuBar()->actions().value(0));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Alt alone opened a menu";
    // Lit as the user sees it: the first menu drawn in the highlight colour.
    const QRect first = w.menuBar()->actionGeometry(w.menuBar()->actions().value(0));
    const QImage drawn = w.menuBar()->grab(first).toImage();
    const QColor lit = w.menuBar()->palette().color(QPalette::Highlight);
    int lit_pixels = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            lit_pixels += drawn.pixelColor(x, y) == lit ? 1 : 0;
    EXPECT_GT(lit_pixels, drawn.width() * drawn.height() / 3) << "the first menu is not drawn lit";
    QTest::keyClick(w.menuBar(), Qt::Key_Escape);
    EXPECT_TRUE(tarvo::test::comes([&] { return w.menuBar()->activeAction() == nullptr; }, "the bar letting go",
                                   [&] { return w.menuBar()->activeAction()->text().toStdString(); }))
        << "the bar still holds the keys";
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, tarvo::test::state_wait_ms));
    QTest::keyClicks(box, "LINERIL");
    EXPECT_EQ(box->text(), "LINERIL");
}

// Alt with a letter neither the screen nor the bar has types nothing, in a
// list of a screen on the desk or of a window of its own (the bill finder).
TEST_F(DeskKeys, AltWithALetterNothingAnswersTypesNothing)
{
    open_screen();
    QDialog finder(&w);
    auto* layout = new QVBoxLayout(&finder);
    auto* finder_list = new QComboBox(&finder);
    finder_list->setEditable(true);
    layout->addWidget(finder_list);
    auto* find = new QPushButton("&Find", &finder);
    layout->addWidget(find);
    finder.show();
    const QChar letter = letter_of_no_menu();
    ASSERT_FALSE(letter.isNull());
    ASSERT_NE(letter, 'F');
    for (QComboBox* l : {list, finder_list}) {
        SCOPED_TRACE(l == list ? "a screen's list" : "a window's list");
        QApplication::setActiveWindow(l->window());
        QLineEdit* typed_into = l->lineEdit();
        typed_into->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return typed_into->hasFocus(); }, tarvo::test::state_wait_ms));
        typed_into->setText("ANIL");
        QTest::keyClick(typed_into, Qt::Key(letter.unicode()), Qt::AltModifier);
        QTest::keyClick(typed_into, Qt::Key(letter.unicode()), Qt::AltModifier | Qt::ShiftModifier);
        EXPECT_EQ(typed_into->text(), "ANIL");
        // Without Alt the letter is typed as ever.
        QTest::keyClick(typed_into, Qt::Key(letter.unicode()));
        EXPECT_EQ(typed_into->text().size(), 5);
    }
    QTest::keyClick(box, Qt::Key(letter.unicode()), Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(box->text(), "");
}

// Ctrl+F4 closes the screen in front, but a control that takes the key
// (the bill's line grid shows the bill's profit by it) keeps it.
TEST_F(DeskKeys, CtrlF4ClosesTheScreenInFrontUnlessAControlTakesIt)
{
    QWidget* screen = open_screen();
    auto* grid = new QTableWidget(1, 1, screen);
    screen->layout()->addWidget(grid);
    int taken = 0;
    struct Taker : QObject {
        int& taken;
        explicit Taker(int& t) : taken(t) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F4) {
                ++taken;
                return true;
            }
            return false;
        }
    } taker(taken);
    grid->installEventFilter(&taker);
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }, tarvo::test::state_wait_ms));
    QTest::keyClick(grid, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(w.mdi()->subWindowList().size(), 1);

    box->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, tarvo::test::state_wait_ms));
    QTest::keyClick(box, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.mdi()->subWindowList().isEmpty(); }, tarvo::test::state_wait_ms));
}

// Ctrl+F4 closes the screen from whichever box a clerk left the keys in:
// a product chosen from a list (a list that is not typed into takes every
// key it does not know as its own), a date box with its calendar, a box.
TEST_F(DeskKeys, CtrlF4ClosesTheScreenFromAChosenListOrADateBox)
{
    struct Case {
        const char* where;
        std::function<QWidget*(QWidget* screen)> make;
    };
    const Case cases[] = {
        {"a chosen product",
         [](QWidget* screen) -> QWidget* {
             auto* products = new QComboBox(screen);
             products->addItems({"CROCIN 500", "D'COLD TOTAL", "CROCIN 500"});
             products->setCurrentIndex(1);
             return products;
         }},
        {"a date box with its calendar",
         [](QWidget* screen) -> QWidget* {
             auto* date = new QDateEdit(QDate(2026, 4, 1), screen);
             date->setCalendarPopup(true);
             return date;
         }},
        {"a box", [](QWidget* screen) -> QWidget* { return new QLineEdit(screen); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        QWidget* screen = open_screen();
        QWidget* keys_in = c.make(screen);
        screen->layout()->addWidget(keys_in);
        keys_in->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return keys_in->hasFocus(); }, tarvo::test::state_wait_ms));
        QTest::keyClick(keys_in, Qt::Key_F4, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.mdi()->subWindowList().isEmpty(); }, tarvo::test::state_wait_ms));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a calendar or list opened";
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        for (QMdiSubWindow* left : w.mdi()->subWindowList()) delete left;
    }
}

// A bill's preview, and its credit note's preview in front of it: Esc
// closes the one in front, and the next Esc the one behind, without a
// Ctrl+Tab between; then the keys are the screen's again.
TEST_F(DeskKeys, EscClosesOnePreviewAfterAnother)
{
    open_screen();
    w.mdi()->activeSubWindow()->showMaximized();  // as an entry screen stands
    box->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, tarvo::test::state_wait_ms));
    const auto preview = [this](const QString& title) -> ReportPreview* {
        auto doc = std::make_shared<report::Document>();
        doc->title = title;
        doc->pages.resize(1);
        PreviewRequest req;
        req.document = doc;
        req.title = title;
        req.window = QRect(0, 0, 600, 400);
        EXPECT_TRUE(open_report_preview(state, req));
        QMdiSubWindow* front = w.mdi()->activeSubWindow();
        return front ? qobject_cast<ReportPreview*>(front->widget()) : nullptr;
    };
    ReportPreview* bill = preview("BILL");
    {
        // "PRINT CREDIT NOTE?" between the two: a box of its own takes the
        // keys while it stands.
        QDialog question(&w);
        question.show();
        QApplication::setActiveWindow(&question);
        ASSERT_TRUE(QTest::qWaitFor([&] { return question.isActiveWindow(); }, tarvo::test::state_wait_ms));
        question.accept();
        QApplication::setActiveWindow(&w);
    }
    ReportPreview* credit_note = preview("CREDIT NOTE");
    ASSERT_NE(bill, nullptr);
    ASSERT_NE(credit_note, nullptr);
    ASSERT_NE(bill, credit_note);
    const auto has_keys = [](QWidget* p) {
        QWidget* f = QApplication::focusWidget();
        return f && (f == p || p->isAncestorOf(f));
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return credit_note->hasFocus(); }, tarvo::test::state_wait_ms));
    QTest::keyClick(credit_note, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.mdi()->subWindowList().size() == 2; }, tarvo::test::state_wait_ms));
    ASSERT_TRUE(QTest::qWaitFor([&] { return has_keys(bill); }, tarvo::test::state_wait_ms)) << "the preview behind has no keys";
    QTest::keyClick(bill, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.mdi()->subWindowList().size() == 1; }, tarvo::test::state_wait_ms));
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, tarvo::test::state_wait_ms));
}

// A screen larger than the desk (a small screen, the screen not maximised)
// makes the desk scroll: Alt+PgDn and Alt+PgUp scroll it down and up,
// Alt+Shift+PgDn and Alt+Shift+PgUp right and left, from whichever box has
// the keys; a grid keeps its own PgDn; Tab to a box out of sight brings it
// into view.
TEST_F(DeskKeys, TheDesksScrollBarsMoveByKeys)
{
    w.showNormal();
    w.resize(800, 600);
    auto* screen = new QWidget;
    screen->setObjectName("large");
    screen->resize(1400, 1000);
    auto* first = new QLineEdit(screen);
    first->setGeometry(10, 10, 200, 22);
    auto* grid = new QTableWidget(60, 2, screen);
    grid->setGeometry(10, 40, 300, 300);
    grid->setTabKeyNavigation(false);
    auto* far = new QLineEdit(screen);
    far->setObjectName("far");
    far->setGeometry(1250, 950, 120, 22);
    w.show_child(screen);
    QMdiSubWindow* frame = w.mdi()->activeSubWindow();
    ASSERT_NE(frame, nullptr);
    ASSERT_FALSE(frame->isMaximized());
    QScrollBar* down = w.mdi()->verticalScrollBar();
    QScrollBar* across = w.mdi()->horizontalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return down->isVisible() && across->isVisible(); }, tarvo::test::state_wait_ms));
    first->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->hasFocus(); }, tarvo::test::state_wait_ms));
    ASSERT_EQ(down->value(), 0);
    ASSERT_EQ(across->value(), 0);

    QTest::keyClick(first, Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return down->value() > 0; }, tarvo::test::state_wait_ms));
    EXPECT_LT(frame->y(), 0) << "the screen did not move up";
    QTest::keyClick(first, Qt::Key_PageDown, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return across->value() > 0; }, tarvo::test::state_wait_ms));
    EXPECT_LT(frame->x(), 0) << "the screen did not move left";
    EXPECT_TRUE(first->text().isEmpty()) << first->text().toStdString();
    EXPECT_TRUE(first->hasFocus());
    QTest::keyClick(first, Qt::Key_PageUp, Qt::AltModifier);
    QTest::keyClick(first, Qt::Key_PageUp, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return down->value() == 0 && across->value() == 0; }, tarvo::test::state_wait_ms));
    EXPECT_EQ(frame->pos(), QPoint(0, 0));

    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }, tarvo::test::state_wait_ms));
    grid->setCurrentCell(0, 0);
    QTest::keyClick(grid, Qt::Key_PageDown);
    EXPECT_GT(grid->currentRow(), 0);
    EXPECT_EQ(down->value(), 0) << "the grid's PgDn scrolled the desk";

    QTest::keyClick(grid, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return far->hasFocus(); }, tarvo::test::state_wait_ms));
    const QRect room = w.mdi()->viewport()->rect();
    const QRect at(far->mapTo(w.mdi()->viewport(), QPoint(0, 0)), far->size());
    EXPECT_TRUE(room.contains(at)) << "the box Tab moved to lies at " << at.x() << ", " << at.y() << " out of "
                                   << room.width() << " x " << room.height();
}

}  // namespace
