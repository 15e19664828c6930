#include "screen_kit/form_util.h"
#include "screen_kit/grid_fit.h"
#include "screen_kit/screen_fit.h"
#include "core/helpers.h"
#include "core/msgbox.h"
#include "core/shared_state.h"
#include "support/cut_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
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

// A caption on a panel, on a panel of its own, and one on the screen itself
// take one font size on a wider screen: each is scaled once.
TEST(FitFormToScreen, EachControlsFontIsScaledOnce)
{
    QWidget form;
    form.setGeometry(0, 0, 1024, 768);
    auto* own = new QLabel("TOTAL", &form);
    auto* panel = new QFrame(&form);
    auto* on_panel = new QLabel("TOTAL", panel);
    auto* inner = new QFrame(panel);
    auto* on_inner = new QLabel("TOTAL", inner);
    const double design = own->font().pointSizeF();
    fit_form_to_screen(15360, 11520, &form, QSize(1366, 768));
    EXPECT_NEAR(own->font().pointSizeF(), design * (1366.0 / 1024 - 0.25), 0.05);
    EXPECT_EQ(on_panel->font().pointSizeF(), own->font().pointSizeF());
    EXPECT_EQ(on_inner->font().pointSizeF(), own->font().pointSizeF());
    EXPECT_EQ(panel->font().pointSizeF(), own->font().pointSizeF());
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

// A list box whose every value must show whole takes the width of its
// longest value from the room beside it, and a smaller font only where that
// room is too short; a list box not marked so keeps its place.
TEST(TidyLabels, AListBoxOfFixedValuesShowsItsLongestWhole)
{
    const QStringList types = {"1. TRP ON P.QTY", "4. MRP ON P.QTY + F.QTY"};
    for (const bool room_after : {true, false}) {
        SCOPED_TRACE(room_after ? "room after it" : "too little room");
        QWidget form;
        form.resize(600, 100);
        auto* box = new QComboBox(&form);
        box->addItems(types);
        box->setGeometry(6, 10, 100, 22);
        show_values_whole(box);
        auto* plain = new QComboBox(&form);
        plain->addItems(types);
        plain->setGeometry(300, 10, 100, 22);
        const QFont design = box->font();
        const int wanted = box->sizeHint().width();
        auto* next = new QComboBox(&form);
        next->setGeometry(room_after ? wanted + 20 : wanted - 20, 10, 100, 22);
        tidy_labels(&form);
        EXPECT_EQ(box->width(), box->sizeHint().width());
        EXPECT_LT(box->geometry().right(), next->x());
        EXPECT_GE(box->x(), 0);
        if (room_after)
            EXPECT_EQ(box->font(), design);
        else
            EXPECT_LT(box->font().pointSizeF(), design.pointSizeF());
        EXPECT_EQ(plain->geometry(), QRect(300, 10, 100, 22));
        EXPECT_EQ(plain->font(), design);
    }
}

// A summary grid beside a panel, a purchase of lakhs in its cells: on a
// narrow desk every column and figure shows at once, in a smaller font only
// where the grid's own is too wide; on a wide one its font stays.
TEST(FitColumnsWithin, EveryColumnAndFigureOfASummaryShowsAtOnce)
{
    const QStringList headings = {"CLASS", "PUR",    "DISCOUNT",   "VAT ON",        "VAT",
                                  "TOTAL", "PROFIT AMT", "SALE AMT", "SALE % PROFIT", ""};
    const QStringList classes = {"4%", "12.5%", "0%", "Other", "Totals"};
    for (const int width : {560, 747}) {
        for (const bool figures : {false, true}) {
            SCOPED_TRACE(QString("%1 px%2").arg(width).arg(figures ? ", with figures" : "").toStdString());
            QTableWidget grid(5, 10);
            grid.setGeometry(0, 0, width, 130);
            grid.verticalHeader()->hide();
            grid.verticalHeader()->setDefaultSectionSize(20);
            grid.setHorizontalHeaderLabels(headings);
            for (int c = 0; c < 10; ++c) grid.setColumnWidth(c, c == 9 ? 20 : 60);
            const QFont design = grid.font();
            for (int r = 0; r < 5; ++r) {
                grid.setItem(r, 0, new QTableWidgetItem(classes[r]));
                for (int c = 1; figures && c < 9; ++c)
                    grid.setItem(r, c, new QTableWidgetItem(c == 8 ? "18.25" : "1,23,456.78"));
            }
            fit_columns_within(&grid);
            grid.show();
            QApplication::processEvents();
            EXPECT_EQ(tarvo::test::columns_out_of_sight(&grid), QStringList());
            EXPECT_EQ(tarvo::test::cut_cells(&grid), QStringList());
            if (width > 700 && !figures) {
                EXPECT_EQ(grid.font(), design);
            }
            // Figures gone, the grid takes its own font back.
            for (int r = 0; r < 5; ++r)
                for (int c = 1; c < 9; ++c)
                    if (QTableWidgetItem* it = grid.item(r, c))
                        it->setText(QString());
            fit_columns_within(&grid);
            if (width > 700) {
                EXPECT_EQ(grid.font(), design);
            }
        }
    }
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
