// A screen's key table: which row takes a key, and the Enter order it gives.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "screen_kit/key_table.h"

using namespace tarvo;

namespace {

struct Screen {
    QWidget form;
    QLineEdit* a = new QLineEdit(&form);
    QLineEdit* b = new QLineEdit(&form);
    QLineEdit* c = new QLineEdit(&form);
    Screen()
    {
        auto* lay = new QVBoxLayout(&form);
        for (QLineEdit* e : {a, b, c}) lay->addWidget(e);
        form.show();
    }
};

bool press(const KeyTable& t, QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, key, mods);
    return t.dispatch(w, &e);
}

}  // namespace

TEST(KeyTable, TheFirstRowThatAppliesAndTakesTheKeyWins)
{
    Screen s;
    QStringList took;
    bool b_open = false;
    KeyTable t;
    t.on(s.a, Qt::Key_F2, [&](QKeyEvent*) { took << "a F2"; return true; })
        .on(s.b, any_key, [&](QKeyEvent*) { took << "b declines"; return false; })
        .on(s.b, enter_key, [&](QKeyEvent*) { took << "b enter"; return true; }, [&] { return b_open; })
        .add({s.c, Qt::Key_S, [&](QKeyEvent*) { took << "c ctrl+s"; return true; }, {}, int(Qt::ControlModifier), {}})
        .on_screen(Qt::Key_F2, [&](QKeyEvent*) { took << "screen F2"; return true; });

    struct Case {
        QWidget* control;
        int key;
        Qt::KeyboardModifiers mods;
        bool taken;
        QString by;
    } cases[] = {
        {s.a, Qt::Key_F2, Qt::NoModifier, true, "a F2"},
        {s.b, Qt::Key_F2, Qt::NoModifier, true, "b declines|screen F2"},
        {s.b, Qt::Key_Return, Qt::NoModifier, false, "b declines"},  // not open: no row took it
        {s.c, Qt::Key_S, Qt::NoModifier, false, ""},                  // without Ctrl
        {s.c, Qt::Key_S, Qt::ControlModifier, true, "c ctrl+s"},
    };
    for (const Case& k : cases) {
        took.clear();
        EXPECT_EQ(press(t, k.control, k.key, k.mods), k.taken) << k.by.toStdString();
        EXPECT_EQ(took.join('|'), k.by);
    }
    b_open = true;
    took.clear();
    EXPECT_TRUE(press(t, s.b, Qt::Key_Enter, Qt::KeypadModifier));
    EXPECT_EQ(took.join('|'), "b declines|b enter");
}

TEST(KeyTable, TheEnterOrderIsTheTablesOrderAndPassesOverWhatCannotTakeTheFocus)
{
    Screen s;
    KeyTable t;
    t.stop(s.c).on(s.a, Qt::Key_F2, [](QKeyEvent*) { return true; }).stop(s.c).stop(s.b);
    EXPECT_EQ(t.order(), (std::vector<QWidget*>{s.c, s.a, s.b}));
    EXPECT_TRUE(t.reaches(s.b));
    EXPECT_FALSE(t.reaches(&s.form));
    EXPECT_EQ(t.next_after(&s.form), s.c);  // from outside the order: the first
    EXPECT_EQ(t.next_after(s.c), s.a);
    EXPECT_EQ(t.next_after(s.b), s.c);  // round from the last
    s.a->setEnabled(false);
    EXPECT_EQ(t.next_after(s.c), s.b);
    s.b->hide();
    EXPECT_EQ(t.next_after(s.c), s.c);
    s.a->setEnabled(true);
    s.b->show();
    t.apply_tab_order();
    // The window itself stands in the chain where it wraps round.
    auto next = [&](QWidget* w) {
        w = w->nextInFocusChain();
        return w == &s.form ? w->nextInFocusChain() : w;
    };
    EXPECT_EQ(next(s.c), s.a);
    EXPECT_EQ(next(s.a), s.b);
    EXPECT_EQ(next(s.b), s.c);

    // The walk over a screen's own stops, both ways.
    // Read as the screen's own focus child: offscreen, no window is active.
    const std::vector<QWidget*> stops{s.a, s.b, s.c};
    s.b->setEnabled(false);
    ASSERT_TRUE(focus_next_stop(stops, s.a, true, &s.form));
    EXPECT_EQ(s.form.focusWidget(), s.c);
    ASSERT_TRUE(focus_next_stop(stops, s.a, false, &s.form));  // backwards round to the last
    EXPECT_EQ(s.form.focusWidget(), s.c);
    s.a->setFocus();
    ASSERT_TRUE(focus_next_stop(stops, s.c, false, &s.form));
    EXPECT_EQ(s.form.focusWidget(), s.a);
    EXPECT_FALSE(focus_next_stop(stops, &s.form, true, &s.form));
}
