#include "screen_kit/form_util.h"
#include "screen_kit/screen_fit.h"
#include "core/helpers.h"
#include "core/msgbox.h"
#include "core/shared_state.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace tarvo;

namespace {
QString chars(std::initializer_list<int> codes)
{
    QString s;
    for (int c : codes)
        s += QChar(c);
    return s;
}
}  // namespace

TEST(Code128, EncodesWithAutomaticSetChoice)
{
    struct Case { QString in; QString out; };
    const Case cases[] = {
        {"abc", chars({209, 'a', 'b', 'c', 'z', 211})},
        {"1234", chars({210, ',', 'B', 'r', 211})},
        // three digits are fewer than the four that start set C
        {"123", chars({209, '1', '2', '3'})},
        // a letter and five digits: set B, then set C for the last four
        {"A12345", chars({209, 'A', '1', 204, '7', 'M'})},
        {"", ""},
        {QString("ab") + QChar(0xe9), ""},  // a character above 126
    };
    for (const Case& c : cases) {
        const QString got = encode_code128(c.in);
        if (c.out.isEmpty() || c.in == "abc" || c.in == "1234") {
            EXPECT_EQ(got, c.out) << c.in.toStdString();
        } else {
            EXPECT_TRUE(got.startsWith(c.out)) << c.in.toStdString();
            EXPECT_EQ(got.back(), QChar(211));
        }
    }
    // FNC1 (203) is accepted as it is.
    EXPECT_FALSE(encode_code128(QString(QChar(203)) + "12").isEmpty());
}

TEST(TextHelpers, ProperCaseAndCleanText)
{
    struct Case { QString in; QString out; };
    const Case proper[] = {{"a.b c", "A.B C"}, {"dr. ravi kumar", "Dr. Ravi Kumar"}, {"x", "X"},
                           {"ends with ", "Ends With "}};
    for (Case c : proper) {
        QString t = c.in;
        EXPECT_EQ(proper_case(t, " ", ".", "-"), c.out);
        EXPECT_EQ(t, c.out) << "changed in place too";
    }
    QString empty;
    EXPECT_EQ(proper_case(empty, " ", ".", "FALLBACK"), "FALLBACK");

    const Case clean[] = {{"x'y/z", "xy-z"}, {R"(a\b[c]{d}!e)", "a-b-c--d--e"}, {"plain", "plain"}};
    for (const Case& c : clean)
        EXPECT_EQ(clean_text(c.in), c.out) << c.in.toStdString();
}

TEST(FitFormToScreen, DesignSizeOnlyMovesFormAndOtherSizesScale)
{
    QWidget form;
    form.setGeometry(40, 30, 1024, 768);
    auto* label = new QLabel("x", &form);
    label->setGeometry(100, 100, 200, 20);
    fit_form_to_screen(15360, 11520, &form, QSize(1024, 768));
    EXPECT_EQ(form.pos(), QPoint(0, 0));
    EXPECT_EQ(form.size(), QSize(1024, 768));
    EXPECT_EQ(label->geometry(), QRect(100, 100, 200, 20));

    fit_form_to_screen(15360, 11520, &form, QSize(1280, 960));
    EXPECT_EQ(form.width(), 1280);
    EXPECT_NEAR(label->geometry().x(), 125, 1);
    EXPECT_NEAR(label->geometry().width(), 250, 1);
}

// A caption too long for its place on a scaled screen: it takes the free
// room after it on its line, slides into the room before it, moves off a
// neighbour lying over its start, and only where none of that is enough
// takes a smaller font; it never runs into a neighbour.
TEST(TidyLabels, ACaptionTakesTheRoomBesideItBeforeASmallerFont)
{
    const QString caption = " MRP TOT FOR 12.5 %";
    struct Case {
        const char* what;
        int before;  // the box before the caption ends here (-1: none)
        int after;   // the box after it starts this far past the caption's width (none: 1000)
        bool smaller;
    };
    const Case cases[] = {
        {"room after it", -1, 10, false},
        {"room before it", 60, -10, false},
        {"too little room either side", 96, -10, true},
        {"a neighbour over its start", 110, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget form;
        form.resize(600, 100);
        auto* label = new QLabel(caption, &form);
        const QFont design = label->font();
        const int wanted = label->sizeHint().width();
        label->setGeometry(100, 10, wanted - 20, 16);
        int free_from = 0, free_to = form.width() - 1;
        if (c.before >= 0) {
            auto* box = new QLineEdit(&form);
            box->setGeometry(c.before - 40, 8, 41, 22);
            free_from = c.before + 1;
        }
        if (c.after < 1000) {
            auto* box = new QLineEdit(&form);
            box->setGeometry(100 + wanted + c.after, 8, 40, 22);
            free_to = box->x() - 1;
        }
        tidy_labels(&form);
        const int shown = QFontMetrics(label->font()).horizontalAdvance(caption);
        EXPECT_GE(label->x(), free_from);
        EXPECT_LE(label->x() + shown - 1, free_to);
        EXPECT_GE(label->width(), shown);
        if (c.smaller)
            EXPECT_LT(label->font().pointSizeF(), design.pointSizeF());
        else
            EXPECT_EQ(label->font(), design);
    }

    // A check box grows into the room before the button beside it.
    QWidget form;
    form.resize(600, 100);
    auto* check = new QCheckBox("Msg for variations", &form);
    check->setGeometry(10, 10, check->sizeHint().width() - 6, 20);
    auto* add = new QPushButton("&ADD", &form);
    add->setGeometry(check->sizeHint().width() + 14, 10, 70, 24);
    tidy_labels(&form);
    EXPECT_EQ(check->width(), check->sizeHint().width());
    EXPECT_LT(check->geometry().right(), add->x());
}

TEST(ScriptedMsgBox, AnswersFromScriptAndRecordsEveryBox)
{
    ScriptedMsgBox msg;
    SharedState state;
    state.msg = &msg;
    msg.expect("SAVE ?", ans_no);
    EXPECT_EQ(state.ask("SAVE ?", mb_yes_no + mb_question + mb_default2, "TARVO : CONFIRMATION"), ans_no);
    EXPECT_TRUE(msg.failures().empty());
    state.ask("SURPRISE", mb_ok, "TARVO");
    ASSERT_EQ(msg.failures().size(), 1u);
    ASSERT_EQ(msg.shown().size(), 2u);
    EXPECT_EQ(msg.shown()[0].title, "TARVO : CONFIRMATION");
    EXPECT_EQ(msg.shown()[0].style & 0x70, mb_question);
}
