// The screens as a user meets them on a 1366 x 768 workstation (every screen a
// menu opens on a 1024 x 768 one too), in the real main window with every
// subsystem's menus, on a data file filled by the generator. And, on demand, the documentation's
// screenshots of the main screens (tools/screenshots.sh).
#include "billing/billing_fixture.h"
#include "core/dates.h"
#include "datagen/demo.h"
#include "datagen/generator.h"
#include "main_window/forms/mdiform1.h"
#include "main_window_menus.h"
#include "report/forms/report_preview.h"
#include "report_test_support.h"
#include "screen_kit/hand_overs.h"
#include "screen_kit/screen_fit.h"
#include "startup/forms/frmlogin.h"
#include "startup/forms/welcome.h"
#include "support/cut_text.h"
#include "support/focus.h"
#include "support/test_db.h"
#include "users/main_menu.h"
#include "startup/startup_fixture.h"
#include "users/forms/permissions.h"
#include "maintenance/forms/restore.h"
#include "billing/forms/sale_bill_form.h"
#include "billing/forms/sale_bill_line_entry.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QChart>
#include <QChartView>
#include <QGraphicsTextItem>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMargins>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <set>

using tarvo::test::focus_in;
using tarvo::test::has_focus;
using tarvo::test::key_in;
using tarvo::test::key_to;
using tarvo::test::keys_to;

using namespace tarvo;
using tarvo::test::DataFileTest;

namespace {

// Commands that end or lock the session rather than open a screen.
const std::set<QString> not_screens = {"mnu_ext", "mnu_lock"};
// The entry screens, maximised whenever they come forward.
const std::set<QString> maximised_screens = {"mmpur",    "mnu_del_note", "mmsal",       "count_bill", "credit_bill",
                                              "mnu_db_note", "mnu_rec",     "mnu_pay",     "mnu_con",    "mnu_jou",
                                              "mcr_note", "mnu_pro_los",  "mnu_bal_sht", "tra_gra",
                                              "sold_items"};

// A question box as the program shows one: while it is up the window
// behind it is not the active one, and it is active again only after the box
// is gone (the window system says so later): meanwhile no widget has the focus.
class ModalBox : public MsgBox {
public:
    explicit ModalBox(MsgBox& answers) : answers_(answers) {}
    int show(const QString& prompt, int style, const QString& title) override
    {
        QWidget* behind = QApplication::activeWindow();
        QApplication::setActiveWindow(nullptr);
        const int answer = answers_.show(prompt, style, title);
        QTimer::singleShot(0, [behind] { QApplication::setActiveWindow(behind); });
        return answer;
    }
    QString input(const QString& prompt, const QString& title, const QString& default_text, bool* ok) override
    {
        return answers_.input(prompt, title, default_text, ok);
    }

private:
    MsgBox& answers_;
};

// What a user would see wrong on a screen: a label showing a literal "&",
// a control of a fixed-place screen lying outside it.
QStringList faults_on(QWidget* form)
{
    QStringList faults;
    for (QLabel* l : form->findChildren<QLabel*>()) {
        if (l->isVisibleTo(form) && !access_key(l->text()).isNull() && !l->buddy())
            faults << "label shows a literal &: " + l->text();
    }
    if (!form->layout()) {
        const QRect inside = form->rect();
        for (QWidget* c : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (c->isVisibleTo(form) && !c->isWindow() && !inside.contains(c->geometry()))
                faults << QString("%1 lies outside the screen").arg(c->objectName());
        }
    }
    // A control placed by hand inside a frame or panel that does not hold it
    // whole is cut at the frame's edge (what scrolls inside a list, grid or
    // scroll area is the scrolling control's own business).
    for (QWidget* c : form->findChildren<QWidget*>()) {
        QWidget* parent = c->parentWidget();
        if (parent == form || !c->isVisibleTo(form) || c->isWindow() || parent->layout())
            continue;
        bool scrolled = false;
        for (QWidget* a = parent; a && a != form; a = a->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(a) || qobject_cast<QAbstractSpinBox*>(a) ||
                qobject_cast<QComboBox*>(a) || qobject_cast<QLineEdit*>(a) || a->isWindow())
                scrolled = true;
        if (!scrolled && !parent->rect().contains(c->geometry()))
            faults << QString("%1 is cut by %2").arg(c->objectName(), parent->objectName());
    }
    return faults;
}

// The labels of every chart shown on `form` that the chart drew cut ("..."
// in place of a day's number, a batch or a figure).
QStringList cut_chart_labels(QWidget* form)
{
    QStringList cut;
    for (QChartView* v : form->findChildren<QChartView*>()) {
        if (!v->isVisibleTo(form) || !v->chart() || !v->chart()->scene())
            continue;
        for (QGraphicsItem* item : v->chart()->scene()->items()) {
            auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            if (!text || !text->isVisible())
                continue;
            const QString shown = text->toPlainText();
            if (shown.contains(QChar(0x2026)) || shown.contains("..."))
                cut << QString("%1: \"%2\"").arg(v->objectName(), shown);
        }
    }
    return cut;
}

// What a desktop leaves the main window of a screen's free area: its window
// manager's title bar above and a border round the rest (a task bar is
// outside the free area already).
const QMargins desktop_frame(4, 32, 4, 4);

QRect desktop_room(const QRect& free_area)
{
    return free_area - desktop_frame;
}

class ScreensTest : public DataFileTest {
protected:
    ScreensTest()
    {
        // The program folder: the start-up scripts and the report templates.
        const QDir source(tarvo::test::source_dir());
        QDir().mkpath(app.filePath("8.3R"));
        for (int n = 1; n <= 9; ++n) {
            const QString name = QString::number(n) + "r.txt";
            QFile::copy(source.filePath("app/8.3R/" + name), app.filePath("8.3R/" + name));
        }
        QFile::link(source.filePath("reports"), app.filePath("reports"));
        state.app_path = app.path();
        QStandardPaths::setTestModeEnabled(true);
        msg.set_lenient(true);
        // A modal box a screen opens (a printer choice, a question of its
        // own) is closed as a user would close it; a report's progress is
        // left to end with its report.
        connect_closer();
    }
    ~ScreensTest() override { QStandardPaths::setTestModeEnabled(false); }

    void connect_closer()
    {
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* m = tarvo::test::modal_to_close())
                m->close();
        });
        closer.start();
    }

    // A small generated year, logged on as the super user, and the main
    // window as the log-on opens it.
    std::unique_ptr<MDIForm1> open_desk()
    {
        gen::Sizes sizes = gen::demo_sizes(QDate::currentDate()).scaled(0.2);
        const gen::Summary year = gen::generate_year(db(), sizes);
        state.fin_yr_start = year.dt1;
        state.fin_yr_end = year.dt2;
        state.company_name = "DEMO MEDICALS";
        state.cur_user_id = 1;
        state.user_name = "ADMIN";
        auto w = std::make_unique<MDIForm1>(state);
        w->Timer2->stop();
        register_main_window_menus(*w, state);
        w->fill_screen();
        QApplication::processEvents();
        // With no window manager here the window is given the room one
        // leaves it, as a desktop's maximised window has it.
        if (QGuiApplication::platformName() == "offscreen") {
            w->showNormal();
            w->setGeometry(desktop_room(w->screen()->availableGeometry()));
            QApplication::processEvents();
        } else {
            // A real window manager maximises the window in its own time.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
            EXPECT_TRUE(QTest::qWaitFor([&] { return w->isMaximized(); }, 5000));
            QTest::qWait(300);
        }
        return w;
    }

    static QList<QMdiSubWindow*> frames(const MDIForm1& w) { return w.mdi()->subWindowList(); }

    static void clear_desk(MDIForm1& w)
    {
        for (QMdiSubWindow* sw : frames(w)) {
            sw->setAttribute(Qt::WA_DeleteOnClose);
            sw->close();
        }
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &w && top->isVisible() && !qobject_cast<QMenu*>(top))
                top->close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir app;
    QTimer closer;
};

TEST_F(ScreensTest, EveryScreenAMenuOpensIsWholeInsideTheMainWindow)
{
    auto w = open_desk();
    const QRect screen = w->screen()->availableGeometry();
    ASSERT_TRUE(screen.size() == QSize(1366, 768) || screen.size() == QSize(1024, 768)) << screen.width();
    EXPECT_EQ(w->geometry(), desktop_room(screen)) << "the main window fills what a desktop leaves of the screen";

    int opened = 0;
    for (const MenuEntry& m : main_menu()) {
        if (m.has_children || not_screens.count(m.name))
            continue;
        clear_desk(*w);
        if (!w->run_menu(m.name))
            continue;
        QApplication::processEvents();
        const auto shown = frames(*w);
        for (QMdiSubWindow* sw : shown) {
            QWidget* form = sw->widget();
            ASSERT_NE(form, nullptr) << m.name.toStdString() << ": an empty frame on the desk";
            ++opened;
            const std::string what = m.name.toStdString() + " (" + form->objectName().toStdString() + ")";
            EXPECT_FALSE(sw->isMinimized() || sw->isShaded()) << what;
            if (maximised_screens.count(m.name)) {
                EXPECT_TRUE(sw->isMaximized()) << what;
                // A screen that fills the desk fits it: no scroll bars.
                EXPECT_FALSE(w->mdi()->horizontalScrollBar()->isVisible()) << what << " scrolls sideways";
                EXPECT_FALSE(w->mdi()->verticalScrollBar()->isVisible()) << what << " scrolls down";
                EXPECT_LE(form->width(), w->mdi()->viewport()->width()) << what;
                EXPECT_LE(form->height(), w->mdi()->viewport()->height()) << what;
            } else if (!sw->isMaximized()) {
                const QSize working = working_size(form);
                EXPECT_GE(form->width(), working.width()) << what;
                EXPECT_GE(form->height(), working.height()) << what;
            }
            // Inside the desk, or the desk scrolls to what lies beyond it.
            const QRect room = w->mdi()->viewport()->rect();
            const QRect frame = sw->geometry();
            EXPECT_GE(frame.left(), 0) << what;
            EXPECT_GE(frame.top(), 0) << what;
            if (frame.right() > room.right()) {
                EXPECT_TRUE(w->mdi()->horizontalScrollBar()->isVisible()) << what << " is cut off at the right";
            }
            if (frame.bottom() > room.bottom()) {
                EXPECT_TRUE(w->mdi()->verticalScrollBar()->isVisible()) << what << " is cut off at the bottom";
            }
            for (const QString& f : faults_on(form)) ADD_FAILURE() << what << ": " << f.toStdString();
            for (const QString& f : tarvo::test::cut_texts(form)) ADD_FAILURE() << what << ": " << f.toStdString();
        }
    }
    clear_desk(*w);
    // Every master, user, stock-in and list screen of today's menus.
    EXPECT_GE(opened, 30);
}

// Every voucher type's screen on this screen: no caption cut or lying
// over its neighbour, the ledger's dates and voucher types whole, and the
// ledger with its totals line inside the desk.
TEST_F(ScreensTest, VoucherScreensShowTheirCaptionsAndLedgerWhole)
{
    auto w = open_desk();
    for (const char* menu : {"mnu_rec", "mnu_pay", "mnu_con", "mnu_jou", "mnu_act_cn", "debit"}) {
        SCOPED_TRACE(menu);
        clear_desk(*w);
        if (QString(menu) == "debit")
            w->open_form(menu);
        else
            ASSERT_TRUE(w->run_menu(menu));
        QApplication::processEvents();
        ASSERT_EQ(frames(*w).size(), 1);
        QMdiSubWindow* sw = frames(*w)[0];
        QWidget* form = sw->widget();

        std::vector<QLabel*> labels;
        for (QLabel* l : form->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (l->isVisibleTo(form) && !l->text().isEmpty())
                labels.push_back(l);
        for (QLabel* l : labels) {
            const QString text = plain_caption(l->text());
            const QFontMetrics fm(l->font());
            const QRect needed = l->wordWrap()
                                     ? fm.boundingRect(QRect(0, 0, l->width(), 1000), Qt::TextWordWrap, text)
                                     : QRect(0, 0, fm.horizontalAdvance(text), fm.height());
            EXPECT_LE(needed.width(), l->contentsRect().width()) << text.toStdString();
            EXPECT_LE(needed.height(), l->contentsRect().height() + 2) << text.toStdString();
            EXPECT_LT(needed.height(), 3 * fm.lineSpacing()) << text.toStdString() << " takes more than two lines";
            // Nothing stands over it: no other label and no box.
            for (QWidget* other : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (other == l || !other->isVisibleTo(form) || other->isWindow())
                    continue;
                EXPECT_FALSE(other->geometry().intersects(l->geometry()))
                    << text.toStdString() << " under " << other->objectName().toStdString();
            }
        }

        auto* g2 = form->findChild<QTableWidget*>("g2");
        ASSERT_NE(g2, nullptr);
        const QFontMetrics cells(g2->font());
        EXPECT_GE(g2->columnWidth(0), cells.horizontalAdvance("13/12/26") + 6);
        EXPECT_GE(g2->columnWidth(1), cells.horizontalAdvance("A Op Bal") + 6);
        // The whole ledger lies in the desk's sight.
        const QRect room = w->mdi()->viewport()->rect();
        const QRect ledger(g2->mapTo(w->mdi()->viewport(), QPoint(0, 0)), g2->size());
        EXPECT_LE(ledger.bottom(), room.bottom()) << "ledger " << ledger.y() << "+" << ledger.height() << " in "
                                                  << room.height();
        for (QWidget* c : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!c->isVisibleTo(form) || c->isWindow())
                continue;
            const QRect at(c->mapTo(w->mdi()->viewport(), QPoint(0, 0)), c->size());
            EXPECT_LE(at.bottom(), room.bottom()) << c->objectName().toStdString() << " lies below the desk";
        }
    }
    clear_desk(*w);
}

TEST_F(ScreensTest, AScreensOwnAccessKeysWinOverTheMenuBar)
{
    auto w = open_desk();
    ASSERT_TRUE(w->run_menu("mmpur"));
    QApplication::processEvents();
    ASSERT_EQ(frames(*w).size(), 1);
    QWidget* purchase = frames(*w)[0]->widget();
    auto* supplier = purchase->findChild<QComboBox*>("combo_accounts");
    ASSERT_NE(supplier, nullptr);
    QApplication::setActiveWindow(w.get());
    supplier->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(has_focus(supplier));

    // Alt+S presses "&SAVE" and opens no menu.
    QAbstractButton* save = nullptr;
    for (QAbstractButton* b : purchase->findChildren<QAbstractButton*>())
        if (b->text() == "&SAVE")
            save = b;
    ASSERT_NE(save, nullptr);
    int pressed = 0;
    QObject::connect(save, &QAbstractButton::clicked, [&pressed] { ++pressed; });
    key_to(supplier, Qt::Key_S, Qt::AltModifier);
    tarvo::test::settle();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the System menu opened";
    EXPECT_EQ(pressed, 1) << "SAVE was not pressed";

    // Alt+3 moves to the box of the label "&3", shown with its underline.
    QLabel* three = nullptr;
    for (QLabel* l : purchase->findChildren<QLabel*>())
        if (l->text() == "&3")
            three = l;
    ASSERT_NE(three, nullptr);
    ASSERT_NE(three->buddy(), nullptr);
    supplier->setFocus();
    key_to(supplier, Qt::Key_3, Qt::AltModifier);
    EXPECT_TRUE(has_focus(three->buddy()));

    // A label that acts on a click takes its key as the click: Alt+N shows
    // the returns panel, and hides it again.
    auto* notes = purchase->findChild<QLabel*>("Label62");
    ASSERT_NE(notes, nullptr);
    const QString shown_caption = notes->text();
    const auto caption_now = [&] { return notes->text().toStdString(); };
    key_in(w.get(), Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(tarvo::test::comes([&] { return notes->text() != shown_caption; }, "the returns panel's caption",
                                   caption_now));
    key_in(w.get(), Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(tarvo::test::comes([&] { return notes->text() == shown_caption; },
                                   "the caption \"" + shown_caption.toStdString() + "\"", caption_now));

    // A key no screen claims still opens its menu: Alt+V, "Vouchers".
    key_in(w.get(), Qt::Key_V, Qt::AltModifier);
    QWidget* popup = tarvo::test::popup_menu();
    EXPECT_NE(popup, nullptr);
    if (popup)
        popup->close();
    clear_desk(*w);
}

// Alt with a frame's digit moves into the frame and opens no menu: the
// keys typed next land in the frame's box ("545", a counter bill number,
// into the conversion's "From").
TEST_F(ScreensTest, AltWithAFramesDigitMovesIntoTheFrameAndOpensNoMenu)
{
    auto w = open_desk();
    QApplication::setActiveWindow(w.get());
    struct Case {
        const char* menu;
        Qt::Key digit;
        const char* frame;
        const char* box;  // where typing lands, when it is a line box
    };
    const Case cases[] = {
        {"conv_sale", Qt::Key_4, "Frame1", "Text1"},
        {"mmsal", Qt::Key_2, "Frame1", nullptr},
        {"credit_bill", Qt::Key_2, "Frame1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        clear_desk(*w);
        ASSERT_TRUE(w->run_menu(c.menu));
        QMdiSubWindow* form_frame = tarvo::test::active_sub_window(w->mdi());
        ASSERT_NE(form_frame, nullptr);
        QWidget* form = form_frame->widget();
        QWidget* frame = form->findChild<QWidget*>(c.frame);
        ASSERT_NE(frame, nullptr);
        QWidget* before = focus_in(form);
        ASSERT_NE(before, nullptr);
        ASSERT_FALSE(frame->isAncestorOf(before));
        key_to(before, c.digit, Qt::AltModifier);
        tarvo::test::settle();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened";
        EXPECT_EQ(w->menuBar()->activeAction(), nullptr) << "the menu bar took the keys";
        ASSERT_NE(focus_in(frame), nullptr);
        if (c.box) {
            auto* box = form->findChild<QLineEdit*>(c.box);
            ASSERT_TRUE(has_focus(box));
            QTest::keyClicks(box, "545");
            EXPECT_EQ(box->text(), "545");
        }
    }
    clear_desk(*w);
}

// A name typed with its spaces into a party or account list chooses that
// name: a space goes on with the search (it does not open the drop-down
// and leave the rest of the name to the list's own search, which chose the
// first "CITY" for "CITY LIFE T").
TEST_F(ScreensTest, ANameTypedWithSpacesIntoAPartyOrAccountListChoosesIt)
{
    auto w = open_desk();
    QApplication::setActiveWindow(w.get());
    struct Case {
        const char* menu;
        std::vector<const char*> lists;
    };
    const Case cases[] = {
        {"mnu_rec", {"combo_accounts", "combo_cash"}},
        {"mnu_pay", {"combo_accounts", "combo_cash"}},
        {"mnu_con", {"combo_accounts", "combo_cash"}},
        {"mnu_jou", {"combo_accounts", "combo_cash"}},
        {"mnu_db_vat", {"combo_accounts", "combo_rtn_debit", "combo_rtn_credit"}},
        {"mmsal", {"combo_cust", "combo_doc"}},
        {"count_bill", {"combo_cust", "combo_doc"}},
        {"credit_bill", {"combo_cust", "combo_doc"}},
        {"mnu_db_note", {"combo_cust"}},
        {"mmpur", {"combo_accounts"}},
        {"mnu_con_DC", {"combo_sup"}},
        {"mnu_led_rep", {"Combo1"}},
        {"mnu_led_prt", {"Combo1"}},
    };
    int typed = 0;
    for (const Case& c : cases) {
        clear_desk(*w);
        ASSERT_TRUE(w->run_menu(c.menu)) << c.menu;
        QMdiSubWindow* form_frame = tarvo::test::active_sub_window(w->mdi());
        ASSERT_NE(form_frame, nullptr);
        QWidget* form = form_frame->widget();
        for (const char* name : c.lists) {
            SCOPED_TRACE(std::string(c.menu) + " " + name);
            auto* list = form->findChild<QComboBox*>(name);
            ASSERT_NE(list, nullptr);
            if (!list->isVisibleTo(form) || !list->isEnabled())
                continue;
            // The hardest name: one whose first word begins an earlier name.
            QString target;
            for (int i = 0; i < list->count() && target.isEmpty(); ++i) {
                const QString text = list->itemText(i);
                const int space = int(text.indexOf(' '));
                if (space <= 0)
                    continue;
                for (int j = 0; j < i; ++j)
                    if (list->itemText(j).startsWith(text.left(space + 1)) && !text.startsWith(list->itemText(j))) {
                        target = text;
                        break;
                    }
            }
            for (int i = 0; i < list->count() && target.isEmpty(); ++i)
                if (list->itemText(i).trimmed().contains(' '))
                    target = list->itemText(i);
            if (target.isEmpty())
                continue;
            list->setFocus();
            ASSERT_TRUE(has_focus(list));
            for (const QChar ch : target) {
                if (!list->hasFocus()) {
                    ADD_FAILURE() << "the focus left the list at \"" << QString(ch).toStdString() << "\"";
                    break;
                }
                QTest::keyClick(list, ch.toLatin1());
            }
            tarvo::test::settle();
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the drop-down opened";
            EXPECT_EQ(list->currentText(), target);
            ++typed;
            if (QWidget* p = QApplication::activePopupWidget())
                p->close();
        }
    }
    EXPECT_GE(typed, 15);
    clear_desk(*w);
}

// A name typed into `w` as a clerk types it: its keys 50 ms apart, after a
// pause longer than any between the words of one name (the keys carry
// their time stamps, as a keyboard's do).
void type_name(QWidget* w, const QString& name, ulong& clock)
{
    clock += 10000;
    for (const QChar ch : name) {
        clock += 50;
        const auto k = Qt::Key(ch.toUpper().unicode());
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, QString(ch));
        press.setTimestamp(clock);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, QString(ch));
        release.setTimestamp(clock);
        QApplication::sendEvent(w, &release);
    }
}

// A product is taken only when the clerk's keys name it. Typed into the
// product list of each bill screen and the product box of each stock-in
// screen: a name in the list takes that product; a name not in it, one
// whose last letter begins another product, and a discontinued product's
// name take none, and the screen says so.
TEST_F(ScreensTest, ATypedProductNameThatIsNotInTheListTakesNoProduct)
{
    auto w = open_desk();
    QApplication::setActiveWindow(w.get());
    // A product whose name begins no other, and a discontinued one likewise.
    const char* alone =
        "select m.mname, m.mcode from medicines m where m.discontinue = %1 and m.counter_sal = 0 "
        "and position('%' in m.mname) = 0 and position('_' in m.mname) = 0 and not exists "
        "(select 1 from medicines o where o.mcode <> m.mcode and o.discontinue = 0 "
        "and upper(o.mname) like upper(m.mname) || '%') order by m.mcode limit 1";
    const std::vector<QVariantMap> named = db().rows(QString(alone).arg(0));
    const std::vector<QVariantMap> gone = db().rows(QString(alone).arg(1));
    ASSERT_EQ(named.size(), 1u);
    ASSERT_EQ(gone.size(), 1u);
    const QString name = named[0].value("mname").toString().toUpper();
    const long long mcode = named[0].value("mcode").toLongLong();
    const QString first = db().scalar("select upper(min(mname)) from medicines where discontinue = 0")
                              .toString();
    ASSERT_EQ(db().scalar("select count(*) from medicines where upper(mname) like 'XQ%'").toInt(), 0);
    struct Name {
        const char* what;
        QString typed;
    };
    const Name names[] = {
        {"a name in the list", name},
        {"a name not in it", name + "QX"},
        {"a name whose last letter begins another product", "XQJ" + first.left(1)},
        {"a discontinued product's name", gone[0].value("mname").toString().toUpper()},
        {"a name in the list again", name},
    };
    const auto taken = [&](const Name& n) { return n.typed == name; };
    ulong clock = 0;
    for (const char* menu : {"mmsal", "count_bill", "credit_bill", "mnu_db_note"}) {
        clear_desk(*w);
        ASSERT_TRUE(w->run_menu(menu)) << menu;
        QMdiSubWindow* frame = tarvo::test::active_sub_window(w->mdi());
        ASSERT_NE(frame, nullptr);
        auto* list = frame->widget()->findChild<QComboBox*>("Combo_prod");
        ASSERT_NE(list, nullptr) << menu;
        list->setFocus();
        ASSERT_TRUE(has_focus(list)) << menu;
        for (const Name& n : names) {
            SCOPED_TRACE(std::string(menu) + ": " + n.what + " \"" + n.typed.toStdString() + "\"");
            type_name(list, n.typed, clock);
            if (taken(n)) {
                EXPECT_EQ(list->currentData().toLongLong(), mcode) << list->currentText().toStdString();
            } else {
                EXPECT_EQ(list->currentIndex(), -1) << list->currentText().toStdString();
                EXPECT_EQ(list->placeholderText(), "NOT IN THE LIST: " + n.typed);
            }
            EXPECT_TRUE(list->hasFocus());
        }
    }
    for (const char* menu : {"mmpur", "mnu_del_note", "mcr_note"}) {
        clear_desk(*w);
        ASSERT_TRUE(w->run_menu(menu)) << menu;
        QMdiSubWindow* frame = tarvo::test::active_sub_window(w->mdi());
        ASSERT_NE(frame, nullptr);
        auto* box = frame->widget()->findChild<QLineEdit*>("txt_product");
        auto* said = frame->widget()->findChild<QLabel*>("lbl_msg");
        ASSERT_NE(box, nullptr) << menu;
        ASSERT_NE(said, nullptr) << menu;
        if (!box->isEnabled()) {
            ADD_FAILURE() << menu << ": the product box is not open to typing";
            continue;
        }
        for (const Name& n : names) {
            SCOPED_TRACE(std::string(menu) + ": " + n.what + " \"" + n.typed.toStdString() + "\"");
            box->setFocus();
            ASSERT_TRUE(has_focus(box));
            keys_to(box, n.typed);
            key_to(box, Qt::Key_Return);
            QApplication::processEvents();
            if (taken(n)) {
                EXPECT_EQ(box->property("Tag").toString(), QString::number(mcode));
                EXPECT_EQ(box->text(), name);
            } else {
                EXPECT_EQ(box->property("Tag").toString(), "0") << "a product is kept under the typed name";
                EXPECT_TRUE(box->hasFocus()) << "the screen went on with no product";
                EXPECT_EQ(said->text(), "NOT IN THE LIST: " + n.typed);
                auto* found = frame->widget()->findChild<QTableWidget*>("g");
                ASSERT_NE(found, nullptr);
                EXPECT_FALSE(found->isVisible()) << "an empty search list stands over the words";
            }
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top != w.get() && top->isVisible() && !qobject_cast<QMenu*>(top))
                    top->close();
        }
    }
    clear_desk(*w);
}

// The purchase screen at 1366 x 768, by keys alone: SAVE, NARRATION and
// "Copy to accounts" in sight without scrolling; a supplier typed, its
// purchase chosen from "Prev. Bills", saved again by Alt+S, and the screen
// says the voucher number.
TEST_F(ScreensTest, APurchaseByKeysAloneFromPrevBillsToSave)
{
    auto w = open_desk();
    QApplication::setActiveWindow(w.get());
    const std::vector<QVariantMap> last = db().rows(
        "select i.vno, l.name from inventory i join ledger_acts l on l.code = i.supcode "
        "where i.op = 3 and i.modify = 0 order by i.vno desc limit 1");
    ASSERT_EQ(last.size(), 1u);
    const qlonglong vno = last[0].value("vno").toLongLong();
    ASSERT_TRUE(w->run_menu("mmpur"));
    QMdiSubWindow* form_frame = tarvo::test::active_sub_window(w->mdi());
    ASSERT_NE(form_frame, nullptr);
    QWidget* form = form_frame->widget();
    const QRect room = w->mdi()->viewport()->rect();
    for (const char* name : {"cmd_save", "txt_tag", "Command1"}) {
        auto* c = form->findChild<QWidget*>(name);
        ASSERT_NE(c, nullptr) << name;
        const QRect at(c->mapTo(w->mdi()->viewport(), QPoint(0, 0)), c->size());
        EXPECT_TRUE(room.contains(at)) << name << " lies outside the desk's sight";
    }
    EXPECT_FALSE(w->mdi()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(w->mdi()->verticalScrollBar()->isVisible());

    auto* supplier = form->findChild<QComboBox*>("combo_accounts");
    supplier->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(has_focus(supplier));
    keys_to(supplier, last[0].value("name").toString());
    ASSERT_EQ(supplier->currentText(), last[0].value("name").toString());
    key_to(supplier, Qt::Key_1, Qt::AltModifier);  // "Prev.  Bills ( &1 )"
    QApplication::processEvents();
    auto* bills = form->findChild<QComboBox*>("Combo_bills");
    ASSERT_TRUE(has_focus(bills));
    ASSERT_GT(bills->count(), 0);
    const int at = bills->findData(vno);
    ASSERT_GE(at, 0);
    for (int i = -1; i < at; ++i) QTest::keyClick(bills, Qt::Key_Down);
    ASSERT_EQ(bills->currentIndex(), at);
    QTest::keyClick(bills, Qt::Key_Return);
    QApplication::processEvents();
    auto* lines = form->findChild<QTableWidget*>("g1");
    ASSERT_GT(lines->rowCount(), 0);
    EXPECT_EQ(form->findChild<QLineEdit*>("txt_vno")->text(), QString::number(vno));
    EXPECT_EQ(tarvo::test::cut_cells(lines), QStringList());

    msg.set_lenient(true);
    key_in(form, Qt::Key_S, Qt::AltModifier);  // "&SAVE"
    QApplication::processEvents();
    EXPECT_EQ(lines->rowCount(), 0) << msg.last_prompt().toStdString();
    EXPECT_EQ(form->findChild<QLabel*>("lbl_msg")->text(), "SAVED. VOUCHER NO " + QString::number(vno));
    clear_desk(*w);
}

// With a bill screen open the keyboard still reaches everything: Alt alone
// opens the menu bar whatever access keys the screen claims, a report
// preview closed hands back to its report screen, never to the bill behind
// it, and Ctrl+Tab and Ctrl+Shift+Tab go round every open screen.
TEST_F(ScreensTest, MenusAndScreensAreReachedByKeysWithABillScreenOpen)
{
    auto w = open_desk();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(w->run_menu("mmsal"));
    QMdiSubWindow* bill = tarvo::test::active_sub_window(w->mdi());
    ASSERT_NE(bill, nullptr);
    auto* patient = bill->widget()->findChild<QLineEdit*>("txt_adr1");
    ASSERT_NE(patient, nullptr);
    patient->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(has_focus(patient));

    // Alt let go alone marks the bar; a letter then opens the menu of that
    // letter, a letter the bill claims with Alt held ("Show Pre&v Sales")
    // and one it has not ("Stock &In") alike.
    auto* prev_sales = bill->widget()->findChild<QCheckBox*>("chk_sales");
    ASSERT_NE(prev_sales, nullptr);
    const bool ticked = prev_sales->isChecked();
    for (const char* name : {"mnu_voc", "mnu_stk_in"}) {
        SCOPED_TRACE(name);
        patient->setFocus();
        QApplication::processEvents();
        QTest::keyPress(patient, Qt::Key_Alt);
        QTest::keyRelease(patient, Qt::Key_Alt, Qt::AltModifier);
        ASSERT_TRUE(tarvo::test::comes([&] { return w->menuBar()->activeAction() != nullptr; }, "the bar marked",
                                       [] { return std::string("no menu lit"); }));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Alt alone opened a menu";
        const QChar letter = access_key(w->menu_action(name)->text());
        QTest::keyClick(w->menuBar(), Qt::Key(letter.unicode()));
        EXPECT_TRUE(tarvo::test::comes(
            [&] { return QApplication::activePopupWidget() == w->menu_action(name)->menu(); },
            std::string("the menu ") + name + " open",
            [] { return tarvo::test::describe(QApplication::activePopupWidget()).toStdString(); }));
        while (QWidget* open = QApplication::activePopupWidget()) open->close();
        QApplication::processEvents();
    }
    EXPECT_EQ(prev_sales->isChecked(), ticked) << "the letter went to the bill screen";
    EXPECT_TRUE(patient->text().isEmpty()) << patient->text().toStdString();

    // Alt and Down open the menu lit.
    patient->setFocus();
    QApplication::processEvents();
    QTest::keyPress(patient, Qt::Key_Alt);
    QTest::keyRelease(patient, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyClick(w->menuBar(), Qt::Key_Down);
    QWidget* popup = tarvo::test::popup_menu();
    ASSERT_NE(popup, nullptr) << "Alt and Down opened no menu";
    const QAction* first = w->menuBar()->activeAction();
    ASSERT_NE(first, nullptr);
    // The arrow keys go on along the bar, to menus the bill screen's keys hide.
    QTest::keyClick(popup, Qt::Key_Right);
    EXPECT_TRUE(tarvo::test::comes([&] { return w->menuBar()->activeAction() != first; },
                                   "the menu bar's next menu", [&] {
                                       return w->menuBar()->activeAction()
                                                  ? w->menuBar()->activeAction()->text().toStdString()
                                                  : std::string("no menu");
                                   }));
    while (QWidget* open = QApplication::activePopupWidget()) open->close();
    QApplication::processEvents();

    // A report screen's preview, closed by Esc.
    ASSERT_TRUE(w->run_menu("mnu_shlf_stk"));
    EXPECT_TRUE(tarvo::test::comes([&] { return w->mdi()->activeSubWindow() && w->mdi()->activeSubWindow() != bill; },
                                   "the report screen in front of the bill",
                                   [&] { return tarvo::test::active_sub_window_now(w->mdi()); }));
    QMdiSubWindow* report = w->mdi()->activeSubWindow();
    ASSERT_NE(report, nullptr);
    ASSERT_NE(report, bill);
    QAbstractButton* show = nullptr;
    for (QAbstractButton* b : report->widget()->findChildren<QAbstractButton*>())
        if (b->text() == "&SHOW")
            show = b;
    ASSERT_NE(show, nullptr);
    show->click();
    // The report is read before its preview opens: on a busy machine that
    // takes a while.
    const std::vector<ReportPreview*> made = tarvo::test::previews_made<ReportPreview>(w->mdi());
    ASSERT_EQ(made.size(), 1u) << "the last box: " << msg.last_prompt().toStdString();
    ReportPreview* pages = made[0];
    ASSERT_TRUE(tarvo::test::active_sub_window_is(w->mdi(), qobject_cast<QMdiSubWindow*>(pages->parentWidget())))
        << "the preview in front";
    QTest::keyClick(pages, Qt::Key_Escape);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tarvo::test::active_sub_window_is(w->mdi(), report)) << "the report screen comes back after its preview";

    // Round the open screens and back.
    ASSERT_TRUE(w->run_menu("mmpur"));
    ASSERT_TRUE(tarvo::test::active_screen_is(w->mdi(), "purchase"));
    const QList<QMdiSubWindow*> open_screens = frames(*w);
    ASSERT_EQ(open_screens.size(), 3);
    std::set<QMdiSubWindow*> met;
    for (int i = 0; i < 3; ++i) {
        QMdiSubWindow* before = w->mdi()->activeSubWindow();
        const auto moved = [&] { return w->mdi()->activeSubWindow() && w->mdi()->activeSubWindow() != before; };
        const auto now = [&] { return tarvo::test::active_sub_window_now(w->mdi()); };
        key_in(w.get(), Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_TRUE(tarvo::test::comes(moved, "another screen in front", now)) << "Ctrl+Tab moved nowhere";
        met.insert(w->mdi()->activeSubWindow());
        key_in(w.get(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(tarvo::test::active_sub_window_is(w->mdi(), before)) << "Ctrl+Shift+Tab goes back";
        key_in(w.get(), Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_TRUE(tarvo::test::comes(moved, "another screen in front", now)) << "Ctrl+Tab moved nowhere";
    }
    EXPECT_EQ(met.size(), 3u) << "Ctrl+Tab goes round every open screen";
    clear_desk(*w);
}

// PRINT in "Preview Mode" on a cash bill saved with a customer return: the
// bill's preview opens, and after a Yes to "PRINT CREDIT NOTE?" the credit
// note's preview stands in front, beside the bill's, the bill behind both.
TEST_F(ScreensTest, PrintInPreviewModeShowsTheCreditNoteAskedFor)
{
    auto w = open_desk();
    state.user_temp_dir = app.path();
    state.load_options();
    const PreviewModeSource previous = set_preview_mode_source([] { return true; });
    const std::vector<QVariantMap> batch = db().rows(
        "select code, mcode from inventory where op > 2 and a_sqty > 5 and exp_dt > current_date + 400 "
        "order by code limit 1");
    ASSERT_EQ(batch.size(), 1u);
    const long mcode = long(batch[0].value("mcode").toLongLong());
    billing::test::write_draft(db(), {.op = 2,
                                      .user = 1,
                                      .slot = 1,
                                      .mcode = mcode,
                                      .inv_date = QDate::currentDate(),
                                      .invt_ref = long(batch[0].value("code").toLongLong())});
    const long return_code = long(db().scalar("select max(code) + 1 from inventory").toLongLong());
    billing::test::write_return(db(), return_code, 1, mcode, 2, "10", "5");

    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(w->run_menu("mmsal"));
    QApplication::processEvents();
    ASSERT_EQ(frames(*w).size(), 1);
    QWidget* bill = frames(*w)[0]->widget();
    msg.expect("DO YOU WISH TO UPDATE CREDIT NOTE?", ans_yes);
    bill->findChild<QPushButton*>("cmd_save")->click();
    const long cr_note_no = long(db().scalar("select cr_note_no from inventory where code = ?",
                                             {qlonglong(return_code)})
                                     .toLongLong());
    ASSERT_GT(cr_note_no, 0);

    // PRINT by F11 from the patient's name, its question a box that, while
    // it is up, leaves the window behind with no focus.
    ModalBox modal(msg);
    state.msg = &modal;
    auto* patient = bill->findChild<QLineEdit*>("txt_adr1");
    patient->setFocus();
    QApplication::processEvents();
    msg.expect("PRINT CREDIT NOTE?", ans_yes);
    QTest::keyClick(patient, Qt::Key_F11);
    state.msg = &msg;
    const std::vector<ReportPreview*> previews = tarvo::test::previews_made<ReportPreview>(w->mdi(), 2);
    ASSERT_EQ(previews.size(), 2u) << "the last box: " << msg.last_prompt().toStdString();
    EXPECT_TRUE(tarvo::test::comes(
        [&] { return w->mdi()->activeSubWindow() && qobject_cast<ReportPreview*>(w->mdi()->activeSubWindow()->widget()); },
        "a preview in front", [&] { return tarvo::test::active_sub_window_now(w->mdi()); }));
    QMdiSubWindow* front = w->mdi()->activeSubWindow();
    ASSERT_NE(front, nullptr);
    auto* shown = qobject_cast<ReportPreview*>(front->widget());
    ASSERT_NE(shown, nullptr) << "in front: " << front->widget()->objectName().toStdString();
    const QString pdf = app.filePath("shown.pdf");
    ASSERT_TRUE(shown->export_pdf(pdf));
    const QString text = tarvo::test::pdf_text(pdf);
    EXPECT_TRUE(text.contains("CREDIT NOTE") && text.contains("No : " + QString::number(cr_note_no)))
        << text.toStdString();
    set_preview_mode_source(previous);
    clear_desk(*w);
}

// The bill screens with a product chosen, on the generated year: the
// batches, the manufacturer and suppliers, the group's products and the
// stock chart show every value whole, in the small batch grid and in the
// grid grown on focus.
TEST_F(ScreensTest, TheBillScreensShowAProductsDataWhole)
{
    auto w = open_desk();
    QApplication::setActiveWindow(w.get());
    const qlonglong mcode = db().scalar("select mcode from inventory where a_sqty > 0 and exp_dt > current_date "
                                        "group by mcode order by count(*) desc, mcode limit 1")
                                .toLongLong();
    for (const char* menu : {"mmsal", "credit_bill", "mnu_db_note"}) {
        SCOPED_TRACE(menu);
        clear_desk(*w);
        ASSERT_TRUE(w->run_menu(menu));
        QApplication::processEvents();
        ASSERT_EQ(frames(*w).size(), 1);
        QWidget* form = frames(*w)[0]->widget();
        auto* product = form->findChild<QComboBox*>("Combo_prod");
        auto* batches = form->findChild<QTableWidget*>("g3");
        ASSERT_NE(product, nullptr);
        ASSERT_NE(batches, nullptr);
        product->setCurrentIndex(product->findData(mcode));
        QApplication::processEvents();
        ASSERT_GT(batches->rowCount(), 1);
        EXPECT_EQ(tarvo::test::cut_texts(form), QStringList());
        // The stock by batch, and the days' sales and receipts as the
        // bill shows them with the product.
        auto* days = form->findChild<QChartView*>("msc1");
        ASSERT_NE(days, nullptr);
        days->show();
        QApplication::processEvents();
        EXPECT_EQ(cut_chart_labels(form), QStringList());
        batches->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(tarvo::test::cut_cells(batches), QStringList()) << "grown";
        // Ctrl+F4 with the product chosen closes the screen, as from any box.
        product->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return product->hasFocus(); }, tarvo::test::state_wait_ms));
        QTest::keyClick(product, Qt::Key_F4, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return frames(*w).isEmpty(); }, tarvo::test::state_wait_ms));
    }
    clear_desk(*w);
}

// The grids a day's work fills, on the generated year in the room a desktop
// leaves the main window: the bill's lines and returns of the product with the longest
// name, the receipt's party panel and ledger, the contra's ledger and the
// conversion's counter bills show every heading and value whole; so do the
// captions and boxes of every voucher type's screen, and every
// caption, heading and box of the stock-in screens (the purchase's returns
// panel too, each tax and stock type of the line), which fit the desk
// without scroll bars, their class summary with every column in sight.
TEST_F(ScreensTest, TheGridsOfADaysWorkShowTheirTextWhole)
{
    auto w = open_desk();
    QApplication::setActiveWindow(w.get());
    const std::vector<QVariantMap> longest = db().rows(
        "select i.mcode, i.code from inventory i join medicines m on m.mcode = i.mcode "
        "where i.a_sqty > 2 and i.exp_dt > current_date + 100 order by length(m.mname) desc, i.code limit 1");
    ASSERT_EQ(longest.size(), 1u);
    const qlonglong mcode = longest[0].value("mcode").toLongLong();
    // The party with the largest figures.
    const qlonglong party =
        db().scalar("select party_act from outstandings group by party_act "
                    "order by sum(ori_dr_amt + ori_cr_amt) desc limit 1")
            .toLongLong();
    {
        clear_desk(*w);
        msg.clear();
        msg.set_lenient(true);
        ASSERT_TRUE(w->run_menu("mmsal"));
        QMdiSubWindow* bill_frame = tarvo::test::active_sub_window(w->mdi());
        ASSERT_NE(bill_frame, nullptr);
        QWidget* bill = bill_frame->widget();
        auto* product = bill->findChild<QComboBox*>("Combo_prod");
        auto* qty = bill->findChild<QLineEdit*>("txt_sqty");
        bill->findChild<QLineEdit*>("txt_id")->setText("1");
        product->setCurrentIndex(product->findData(mcode));
        qty->setFocus();
        QTest::keyClicks(qty, "1+");
        product->setCurrentIndex(product->findData(mcode));
        qty->setFocus();
        QTest::keyClicks(qty, "-1");
        bill->findChild<QLineEdit*>("txt_batch")->setText("RETURNED1234");
        bill->findChild<QLineEdit*>("tex_exp")->setText("12/29");
        bill->findChild<QLineEdit*>("txt_vr")->setText("12.5");
        bill->findChild<QLineEdit*>("txt_mrp")->setText("100000.00");
        qty->setFocus();
        QTest::keyClicks(qty, "+");
        QApplication::processEvents();
        for (const char* grid : {"g1", "g7"}) {
            auto* g = bill->findChild<QTableWidget*>(grid);
            ASSERT_GT(g->rowCount(), 0) << grid << ": " << msg.last_prompt().toStdString();
            EXPECT_EQ(tarvo::test::cut_cells(g), QStringList());
        }
        clear_desk(*w);

        // Every voucher type's screen; the debit note has no menu of its own.
        for (const char* menu : {"mnu_rec", "mnu_pay", "mnu_con", "mnu_jou", "mnu_act_cn", "debit"}) {
            SCOPED_TRACE(menu);
            if (QString(menu) == "debit")
                w->open_form(menu);
            else
                ASSERT_TRUE(w->run_menu(menu));
            QMdiSubWindow* form_frame = tarvo::test::active_sub_window(w->mdi());
            ASSERT_NE(form_frame, nullptr);
            QWidget* form = form_frame->widget();
            auto* accounts = form->findChild<QComboBox*>("combo_accounts");
            const int at = QString(menu) == "mnu_rec" ? accounts->findData(party) : 0;
            ASSERT_GE(at, 0);
            accounts->setFocus();
            accounts->setCurrentIndex(at);
            QApplication::processEvents();
            EXPECT_EQ(tarvo::test::cut_texts(form), QStringList());
            EXPECT_EQ(tarvo::test::cut_boxes(form), QStringList());
            if (QString(menu) == "mnu_con") {
                // The bill box, shut on a cash or bank account.
                auto* bills = form->findChild<QComboBox*>("combo_bills");
                EXPECT_FALSE(bills->isEnabled());
                EXPECT_EQ(bills->currentText(), "ON ACCOUNT");
                EXPECT_EQ(tarvo::test::cut_boxes(form), QStringList());
            }
            auto* panel = form->findChild<QTableWidget*>("g");
            if (panel->isVisible()) {
                EXPECT_EQ(tarvo::test::cut_cells(panel), QStringList());
            }
            // The ledger of the year.
            form->findChild<QPushButton*>("Command1")->click();
            QTest::keyClick(accounts, Qt::Key_Tab);
            QApplication::processEvents();
            EXPECT_EQ(tarvo::test::cut_cells(form->findChild<QTableWidget*>("g2")), QStringList());
            clear_desk(*w);
        }

        ASSERT_TRUE(w->run_menu("conv_sale"));
        QMdiSubWindow* conversion_frame = tarvo::test::active_sub_window(w->mdi());
        ASSERT_NE(conversion_frame, nullptr);
        QWidget* conversion = conversion_frame->widget();
        const QDate day = db().scalar("select max(inv_date) from bills where counter_no > 0").toDate();
        if (day.isValid()) {
            conversion->findChild<QLineEdit*>("tex")->setText(fmt_short_date(day));
            conversion->findChild<QPushButton*>("Command1")->click();
        }
        EXPECT_EQ(tarvo::test::cut_cells(conversion->findChild<QTableWidget*>("g1")), QStringList());
        clear_desk(*w);

        // The balance sheet of the year: each party's town and every
        // figure whole, no column out of sight.
        ASSERT_TRUE(w->run_menu("mnu_bal_sht"));
        QMdiSubWindow* sheet_frame = tarvo::test::active_sub_window(w->mdi());
        ASSERT_NE(sheet_frame, nullptr);
        QWidget* sheet = sheet_frame->widget();
        sheet->findChild<QPushButton*>("Command1")->click();
        QApplication::processEvents();
        for (const char* name : {"g1", "g2", "g3", "g4"}) {
            SCOPED_TRACE(name);
            auto* g = sheet->findChild<QTableWidget*>(name);
            ASSERT_NE(g, nullptr);
            ASSERT_GT(g->rowCount(), 0);
            EXPECT_EQ(tarvo::test::cut_cells(g), QStringList());
            EXPECT_EQ(tarvo::test::columns_out_of_sight(g), QStringList());
        }
        clear_desk(*w);

        for (const char* menu : {"mmpur", "mnu_del_note", "mcr_note"}) {
            SCOPED_TRACE(menu);
            ASSERT_TRUE(w->run_menu(menu));
            QMdiSubWindow* form_frame = tarvo::test::active_sub_window(w->mdi());
            ASSERT_NE(form_frame, nullptr);
            QWidget* form = form_frame->widget();
            EXPECT_FALSE(w->mdi()->horizontalScrollBar()->isVisible());
            EXPECT_FALSE(w->mdi()->verticalScrollBar()->isVisible());
            for (const QString& f : faults_on(form)) ADD_FAILURE() << f.toStdString();
            EXPECT_EQ(tarvo::test::cut_texts(form), QStringList());
            EXPECT_EQ(tarvo::test::cut_boxes(form), QStringList());
            EXPECT_EQ(tarvo::test::columns_out_of_sight(form->findChild<QTableView*>("g4")), QStringList());
            // Each tax and stock type shows whole once chosen.
            for (const char* name : {"combo_inv_type", "combo_stock_type"}) {
                auto* types = form->findChild<QComboBox*>(name);
                ASSERT_NE(types, nullptr) << name;
                const int chosen = types->currentIndex();
                for (int i = 0; i < types->count(); ++i) {
                    types->setCurrentIndex(i);
                    EXPECT_EQ(tarvo::test::cut_boxes(form), QStringList());
                }
                types->setCurrentIndex(chosen);
            }
            // The purchase's returns panel, shown in place of its accounts.
            if (QString(menu) == "mmpur") {
                auto* notes = form->findChild<QLabel*>("Label62");
                ASSERT_NE(notes, nullptr);
                const QString shown = notes->text();
                key_in(w.get(), Qt::Key_N, Qt::AltModifier);
                EXPECT_TRUE(tarvo::test::comes([&] { return notes->text() != shown; },
                                               "the returns panel's caption",
                                               [&] { return notes->text().toStdString(); }));
                EXPECT_EQ(tarvo::test::cut_texts(form), QStringList()) << "with the returns";
            }
            clear_desk(*w);
        }
    }
}

// The bar-code label list a purchase's "PRINT B.CODE" opens over the
// purchase lies whole inside the desk, its buttons in sight: the purchase
// behind it fills the desk, which then scrolls to nothing beyond.
TEST_F(ScreensTest, TheLabelListOverAPurchaseIsWholeInsideTheDesk)
{
    auto w = open_desk();
    const qlonglong voucher =
        db().scalar("select vno from inventory where op = 3 and vno > 0 group by vno order by count(*) desc limit 1")
            .toLongLong();
    ASSERT_GT(voucher, 0);
    ASSERT_TRUE(w->run_menu("mmpur"));
    QApplication::processEvents();
    ASSERT_TRUE(w->hand_over("bar_code", LabelSource{.voucher = long(voucher)}));
    EXPECT_TRUE(tarvo::test::active_screen_is(w->mdi(), "bar_code"));
    QMdiSubWindow* sw = w->mdi()->activeSubWindow();
    ASSERT_NE(sw, nullptr);
    QWidget* labels = sw->widget();
    ASSERT_EQ(labels->objectName(), "bar_code");
    const QRect room = w->mdi()->viewport()->rect();
    EXPECT_TRUE(room.contains(sw->geometry())) << "the list's frame " << sw->geometry().right() << " wide in "
                                               << room.width();
    for (QPushButton* b : labels->findChildren<QPushButton*>()) {
        const QRect at(b->mapTo(w->mdi()->viewport(), QPoint(0, 0)), b->size());
        EXPECT_TRUE(room.contains(at)) << b->text().toStdString();
    }
    for (const QString& f : tarvo::test::cut_texts(labels)) ADD_FAILURE() << f.toStdString();
    clear_desk(*w);
}

// A report screen opened while a bill fills the desk keeps its boxes at
// their working width, and the bill behind it still fills the desk.
TEST_F(ScreensTest, AReportScreenOverABillKeepsItsWorkingSize)
{
    auto w = open_desk();
    ASSERT_TRUE(w->run_menu("mmsal"));
    QMdiSubWindow* bill = tarvo::test::active_sub_window(w->mdi());
    ASSERT_NE(bill, nullptr);
    ASSERT_TRUE(w->run_menu("mnu_act_sal"));
    EXPECT_TRUE(tarvo::test::comes([&] { return w->mdi()->activeSubWindow() && w->mdi()->activeSubWindow() != bill; },
                                   "the report screen in front of the bill",
                                   [&] { return tarvo::test::active_sub_window_now(w->mdi()); }));
    QMdiSubWindow* front = w->mdi()->activeSubWindow();
    ASSERT_NE(front, nullptr);
    EXPECT_FALSE(front->isMaximized());
    EXPECT_EQ(front->widget()->size(), working_size(front->widget()));
    // The bill behind stays as it was, filling the desk, its grids whole.
    for (QMdiSubWindow* sw : frames(*w))
        if (sw != front) {
            EXPECT_TRUE(sw->isMaximized()) << sw->widget()->objectName().toStdString();
            EXPECT_FALSE(sw->isAncestorOf(QApplication::focusWidget()));
        }
    EXPECT_EQ(w->mdi()->activeSubWindow(), front);
    clear_desk(*w);
}

TEST_F(ScreensTest, AScreenThatGoesAwayTakesItsFrameWithIt)
{
    auto w = open_desk();
    auto* form = new QLabel("gone");
    w->show_child(form);
    ASSERT_EQ(frames(*w).size(), 1);
    delete form;
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frames(*w).isEmpty());
}

// ---- Screenshots for the documentation ----

void save_shot(QWidget* w, const QString& dir, const QString& name)
{
    QApplication::processEvents();
    QTest::qWait(50);
    // On a real screen the picture is the whole screen, as the desktop
    // shows it: the window manager's frame and title bar with the window.
    const bool desktop = QGuiApplication::platformName() != "offscreen";
    if (desktop) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w->window())) << name.toStdString();
        QTest::qWait(300);  // the window manager's frame is drawn after the window
    }
    const QPixmap shot = desktop ? w->screen()->grabWindow(0) : w->grab();
    EXPECT_TRUE(shot.save(QDir(dir).filePath(name + ".png"))) << name.toStdString();
}

// Every window a bill screen opens, in the room a desktop leaves it (on a
// 1024 x 768 screen too): a window of its own, with the frame a window
// manager puts round it, within the screen; a screen of the desk inside the
// desk. Its captions whole, and the bill finder's lines with every column
// in sight.
TEST_F(ScreensTest, EveryWindowABillScreenOpensFitsTheDesk)
{
    auto w = open_desk();
    QApplication::setActiveWindow(w.get());
    closer.stop();
    const QRect screen = w->screen()->availableGeometry();
    const qlonglong mcode = db().scalar("select mcode from inventory where a_sqty > 0 and exp_dt > current_date "
                                        "group by mcode order by count(*) desc, mcode limit 1")
                                .toLongLong();
    std::set<QString> measured;
    std::string where;
    const auto measure = [&](QWidget* window) {
        const std::string what = where + ": " + window->objectName().toStdString();
        measured.insert(window->objectName());
        if (window->isWindow()) {
            const QSize framed = window->size().grownBy(desktop_frame);
            EXPECT_LE(framed.width(), screen.width()) << what << " is " << window->width() << " px wide";
            EXPECT_LE(framed.height(), screen.height()) << what << " is " << window->height() << " px high";
        } else {
            const QRect room = w->mdi()->viewport()->rect();
            EXPECT_TRUE(room.contains(window->parentWidget()->geometry())) << what << " lies beyond the desk";
        }
        for (const QString& f : tarvo::test::cut_texts(window)) ADD_FAILURE() << what << ": " << f.toStdString();
        if (auto* lines = window->findChild<QTableWidget*>("g2"); lines && window->objectName() == "find_bill")
            for (const QString& f : tarvo::test::columns_out_of_sight(lines))
                ADD_FAILURE() << what << ": " << f.toStdString();
    };
    // A window shown modally is measured and closed as its user would close it.
    QTimer modal_watch;
    modal_watch.setInterval(20);
    QObject::connect(&modal_watch, &QTimer::timeout, [&] {
        if (QWidget* m = tarvo::test::modal_to_close(); m && m->isVisible()) {
            measure(m);
            m->close();
        }
    });
    modal_watch.start();
    const auto measure_desk_screen = [&](const char* name) {
        for (QMdiSubWindow* sw : frames(*w))
            if (sw->widget() && sw->widget()->objectName() == name) {
                measure(sw->widget());
                sw->close();
            }
    };

    for (const char* menu : {"mmsal", "count_bill", "credit_bill", "mnu_db_note"}) {
        where = menu;
        clear_desk(*w);
        ASSERT_TRUE(w->run_menu(menu));
        QApplication::processEvents();
        ASSERT_EQ(frames(*w).size(), 1);
        auto* bill = qobject_cast<billing::SaleBillForm*>(frames(*w)[0]->widget());
        ASSERT_NE(bill, nullptr);
        bill->cmd_find_Click();
        if (bill->Command8)
            bill->Command8_Click();
        QComboBox* product = bill->line_entry().Combo_prod;
        product->setCurrentIndex(product->findData(mcode));
        QApplication::processEvents();
        ASSERT_GT(bill->g3->rowCount(), 0);
        bill->g3->setCurrentCell(0, 0);
        bill->g3_F12();
        if (bill->member().adding.code_click_labels) {
            bill->lbl_code_Click();
            QApplication::processEvents();
            measure_desk_screen("bar_code");
        }
        if (bill->g4->rowCount() > 0) {
            bill->g4->setCurrentCell(0, 0);
            bill->g4_Click();
            QApplication::processEvents();
            measure_desk_screen("frm_prod");
        }
        if (!bill->member().parts.return_fills && bill->Command2->isVisible()) {
            bill->Command2_Click();
            QApplication::processEvents();
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == "frm_reg_prods" && top->isVisible()) {
                    measure(top);
                    top->close();
                }
        }
        bill->bill_slots() = billing::BillSlots{};
    }
    modal_watch.stop();
    clear_desk(*w);
    for (const char* window : {"find_bill", "find_debit", "frm_estimate", "express_inv", "bar_code", "frm_prod"})
        EXPECT_TRUE(measured.count(window)) << window << " was not opened";
}

// The commands of the year-end and conversion screens, and of the restore,
// each reached by its key: Alt with its letter or its frame's digit, Tab
// out of a list; and Esc closes the users' small screens.
TEST_F(ScreensTest, TheYearEndConversionAndRestoreCommandsAreReachedByKeys)
{
    auto w = open_desk();
    QApplication::setActiveWindow(w.get());
    struct Case {
        const char* menu;
        Qt::Key key;
        const char* control;  // a button is pressed, a box takes the focus
    };
    const Case cases[] = {
        {"mnu_next_yr", Qt::Key_M, "Command1"}, {"mnu_next_yr", Qt::Key_T, "Check1"},
        {"mnu_next_yr", Qt::Key_P, "Command3"}, {"mnu_next_yr", Qt::Key_C, "Command4"},
        {"conv_sale", Qt::Key_3, "tex1"},       {"conv_sale", Qt::Key_V, "Command4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.menu) + " Alt+" + QKeySequence(c.key).toString().toStdString());
        clear_desk(*w);
        ASSERT_TRUE(w->run_menu(c.menu));
        QMdiSubWindow* sw = tarvo::test::active_sub_window(w->mdi());
        ASSERT_NE(sw, nullptr);
        QWidget* target = sw->widget()->findChild<QWidget*>(c.control);
        ASSERT_NE(target, nullptr);
        int pressed = 0;
        if (auto* b = qobject_cast<QAbstractButton*>(target)) {
            // What the command does is its own tests'; here, that the key presses it.
            QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
            QObject::connect(b, &QAbstractButton::clicked, [&pressed] { ++pressed; });
        }
        ASSERT_NE(focus_in(w.get()), nullptr);
        key_in(w.get(), c.key, Qt::AltModifier);
        tarvo::test::settle();
        if (qobject_cast<QAbstractButton*>(target))
            EXPECT_EQ(pressed, 1);
        else
            EXPECT_TRUE(has_focus(target));
    }
    clear_desk(*w);

    // The restore, a window of the start form: Tab leaves the list of
    // backups for the name, whose caption's key comes back to it, and
    // Alt+R restores (nothing without a name: the name box waits).
    restore form(state);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.g->setFocus();
    ASSERT_TRUE(key_to(form.g, Qt::Key_Tab));
    EXPECT_TRUE(has_focus(form.Text1));
    form.Drive1->setFocus();
    ASSERT_TRUE(key_to(form.Drive1, Qt::Key_P, Qt::AltModifier));
    EXPECT_TRUE(has_focus(form.g));
    ASSERT_TRUE(key_to(form.g, Qt::Key_D, Qt::AltModifier));
    EXPECT_TRUE(has_focus(form.Text1));
    form.Drive1->setFocus();
    int restores = 0;
    QObject::connect(form.Command1, &QAbstractButton::clicked, [&restores] { ++restores; });
    ASSERT_TRUE(key_to(form.Drive1, Qt::Key_R, Qt::AltModifier));
    EXPECT_TRUE(tarvo::test::wait_until([&restores] { return restores == 1; })) << "R E S T O R E not pressed";
    EXPECT_TRUE(has_focus(form.Text1));
    ASSERT_TRUE(key_to(form.Text1, Qt::Key_Escape));
    EXPECT_TRUE(tarvo::test::wait_until([&form] { return !form.isVisible(); })) << "Esc left the restore open";

    // Esc closes "User - Add New" and "USER PERMISSIONS" as the other screens.
    QApplication::setActiveWindow(w.get());
    for (const char* menu : {"mnu_usr_add", "mnu_usr_per"}) {
        SCOPED_TRACE(menu);
        clear_desk(*w);
        ASSERT_TRUE(w->run_menu(menu));
        ASSERT_NE(tarvo::test::active_sub_window(w->mdi()), nullptr);
        ASSERT_NE(focus_in(w.get()), nullptr);
        key_in(w.get(), Qt::Key_Escape);
        EXPECT_TRUE(tarvo::test::sub_windows_are(w->mdi(), 0));
    }
}

// USER PERMISSIONS shows PERMIT, the column a user acts on, without a
// sideways scroll (on a 1024 x 768 screen too).
TEST_F(ScreensTest, ThePermissionsGridShowsPermitInView)
{
    auto w = open_desk();
    QApplication::setActiveWindow(w.get());
    tarvo::test::TestUsers(db(), file.name()).add(2, "ravi", "first");
    ASSERT_TRUE(w->run_menu("mnu_usr_per"));
    QMdiSubWindow* sw = tarvo::test::active_sub_window(w->mdi());
    ASSERT_NE(sw, nullptr);
    auto* form = qobject_cast<users::permissions*>(sw->widget());
    ASSERT_NE(form, nullptr);
    ASSERT_GT(form->Combo1->count(), 0) << "no user to give rights to";
    form->Combo1->setCurrentIndex(0);
    form->Command1_Click();
    QApplication::processEvents();
    ASSERT_GT(form->g1->rowCount(), 10);
    EXPECT_EQ(tarvo::test::columns_out_of_sight(form->g1), QStringList());
    EXPECT_TRUE(w->mdi()->viewport()->rect().contains(sw->geometry())) << "the screen lies beyond the desk";
    clear_desk(*w);
}


TEST_F(ScreensTest, DISABLED_WriteScreenshots)
{
    const QString dir = qEnvironmentVariable("TARVO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set TARVO_SCREENSHOT_DIR to the folder for the pictures";
    QDir().mkpath(dir);

    StartupHooks hooks;
    hooks.end_program = [] {};
    hooks.open_main_window = [] {};
    {
        welcome start(state, hooks);
        start.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        start.show();
        save_shot(&start, dir, "start_form");
    }
    {
        state.sel_datafile = file.name();
        frmLogin logon(state, hooks);
        logon.List1->addItem("ADMIN");  // its list as the log-on reads it from the data file
        logon.List1->setCurrentRow(0);
        logon.show();
        save_shot(&logon, dir, "log_on");
    }

    auto w = open_desk();
    w->Label1->setText("12");
    save_shot(w.get(), dir, "main_window");
    const std::pair<const char*, const char*> screens[] = {
        {"mnu_prod_add", "product_master"}, {"mmpur", "purchase"},         {"mnu_del_note", "delivery_note"},
        {"mnu_con_DC", "conversion"},       {"mnu_usr_add", "users"},       {"mnu_usr_per", "permissions"},
        {"mmsal", "cash_bill"},             {"count_bill", "counter_bill"}, {"credit_bill", "credit_bill"}, {"mnu_db_note", "debit_note"}, {"mnu_rec", "receipt"},
        {"mnu_self", "self_information"},   {"mnu_bal_sht", "balance_sheet"}, {"tra_gra", "transaction_graph"},
        {"mnu_cit_list", "report_preview"},
    };
    for (const auto& [menu, name] : screens) {
        clear_desk(*w);
        msg.clear();
        if (QString(menu) == "mnu_cit_list")
            msg.expect("Print to draft printer?", ans_no);  // the list on the screen
        if (!w->run_menu(menu)) {
            ADD_FAILURE() << menu << " cannot be run";
            continue;
        }
        save_shot(w.get(), dir, name);
    }

    // Filled screens: a product's stock by batch on the cash bill and the
    // debit note (with its days' strip), a receipt with its party's bills
    // and ledger, the cash book's preview and a purchase's bar-code labels.
    const qlonglong mcode = db().scalar("select mcode from inventory where a_sqty > 0 and exp_dt > current_date "
                                        "group by mcode order by count(*) desc, mcode limit 1")
                                .toLongLong();
    for (const auto& [menu, name] : {std::pair{"mmsal", "cash_bill_stock_chart"}, {"mnu_db_note", "debit_note_charts"}}) {
        clear_desk(*w);
        if (!w->run_menu(menu)) {
            ADD_FAILURE() << menu << " cannot be run";
            continue;
        }
        QWidget* form = tarvo::test::active_sub_window(w->mdi())->widget();
        auto* product = form->findChild<QComboBox*>("Combo_prod");
        product->setCurrentIndex(product->findData(mcode));
        if (QString(menu) == "mnu_db_note")
            form->findChild<QChartView*>("msc1")->show();
        save_shot(w.get(), dir, name);
    }

    clear_desk(*w);
    // The customer with the most still owed, his first open bill chosen.
    const qlonglong party =
        db().scalar("select party_act from outstandings where dr_amt > 0 group by party_act "
                    "order by sum(dr_amt) desc limit 1")
            .toLongLong();
    ASSERT_TRUE(w->run_menu("mnu_rec"));
    {
        QWidget* receipt = tarvo::test::active_sub_window(w->mdi())->widget();
        auto* accounts = receipt->findChild<QComboBox*>("combo_accounts");
        accounts->setFocus();
        accounts->setCurrentIndex(accounts->findData(party));
        receipt->findChild<QPushButton*>("Command1")->click();
        accounts->setFocus();
        QApplication::processEvents();
        // Return takes the account, Return again "AGAINST REF": the bills.
        QTest::keyClick(accounts, Qt::Key_Return);
        auto* kind = receipt->findChild<QListWidget*>("lis_cat");
        EXPECT_TRUE(QTest::qWaitFor([&] { return kind->hasFocus(); }, tarvo::test::state_wait_ms));
        QTest::keyClick(kind, Qt::Key_Return);
        auto* bills = receipt->findChild<QComboBox*>("combo_bills");
        EXPECT_GT(bills->count(), 0) << "no open bill of " << accounts->currentText().toStdString();
        save_shot(w.get(), dir, "receipt_filled");
    }

    clear_desk(*w);
    ASSERT_TRUE(w->run_menu("mnu_day_bok"));
    {
        QWidget* book = tarvo::test::active_sub_window(w->mdi())->widget();
        auto* cash = book->findChild<QComboBox*>("Combo1");
        cash->setCurrentIndex(cash->findText("CASH"));
        book->findChild<QPushButton*>("Command1")->click();
        EXPECT_EQ(tarvo::test::previews_made<ReportPreview>(w->mdi()).size(), 1u) << "no preview of the cash book";
        save_shot(w.get(), dir, "cash_book");
    }

    clear_desk(*w);
    const qlonglong purchase =
        db().scalar("select vno from inventory where op = 3 and vno > 0 group by vno order by count(*) desc limit 1")
            .toLongLong();
    ASSERT_TRUE(w->run_menu("mmpur"));
    ASSERT_TRUE(w->hand_over("bar_code", LabelSource{.voucher = long(purchase)}));
    EXPECT_TRUE(tarvo::test::active_screen_is(w->mdi(), "bar_code"));
    save_shot(w.get(), dir, "label_list");
    clear_desk(*w);
}

}  // namespace
