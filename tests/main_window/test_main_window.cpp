// The main window: its Load, menu keys from child screens, the commands that
// act by themselves, the automatic backup and the regular-customer reminders.
#include "main_window/forms/frm_reg_cust.h"
#include "main_window/forms/frm_reg_short.h"
#include "main_window/forms/frmbrowser.h"
#include "main_window/forms/mdiform1.h"
#include "main_window/main_window_logic.h"
#include "report/report.h"
#include "report_test_support.h"
#include "screen_kit/sounds.h"
#include "startup/user_roles.h"
#include "main_window_fixture.h"
#include "screen_kit/screen_fit.h"
#include "startup/startup_fixture.h"
#include "support/marks_releases.h"
#include "support/sessions.h"
#include "support/test_db.h"
#include "core/user_sessions.h"
#include "support/wait.h"

#include <QAction>
#include <optional>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using namespace tarvo;
using tarvo::test::DataFileTest;

namespace {

// Tests here share one order: fill `state` and the data file, then call open_window, because the
// title, the menus and their permissions are settled while the window is built. What is changed in
// `protect` afterwards shows only in the next window. Boxes the window will raise are queued in
// `msg` before the click that raises them.
class MainWindowTest : public tarvo::test::ProgramFolderTest {
protected:
    // The window as the log-on shows it; the seconds counter is driven by hand.
    std::unique_ptr<MDIForm1> open_window()
    {
        // Nothing but `state` goes in, so a field a test wants the Load to see, such as the
        // company name or the user, has to be set before this line.
        auto w = std::make_unique<MDIForm1>(state);
        // With the timer left running, a test that spins the event loop for a second or more would
        // tick the counter by itself, and the counts of seconds and backups would no longer be
        // exact.
        w->Timer2->stop();
        w->set_marks_releases(test::program_marks_releases());
        return w;
    }

    // User 5 has no rows in `protect` at this point. Opening a window for him adds one row per
    // menu entry, so a test that wants a menu granted either inserts its own row first or updates
    // the rows after a first window.
    void log_on_as_new_user()
    {
        state.cur_user_id = 5;
        state.user_name = "clerk";
    }

    // The object name matters: visible_children reports screens by it. After show_child the
    // widget's parent is its QMdiSubWindow, which is what a test must pass when it wants to
    // activate the screen.
    QWidget* open_child(MDIForm1& w, const QString& name)
    {
        auto* child = new QWidget;
        child->setObjectName(name);
        w.show_child(child);
        return child;
    }
};

// The logic of the main window on a data file, without the window.
class MainWindowLogicTest : public DataFileTest {};

// Lists what the desk still holds, in order of creation, whether hidden or shown. A screen that
// has been closed drops out only once its frame is deleted, so callers run the deferred deletes
// before they compare.
QStringList visible_children(const MDIForm1& w)
{
    QStringList names;
    for (QMdiSubWindow* sw : w.mdi()->subWindowList())
        if (sw->widget())
            names << sw->widget()->objectName();
    return names;
}

// The pack is always 10 units. Names are stored exactly as given, so a test can insert lower case
// and see that the lists return capitals.
void add_product(Db& db, int mcode, const QString& name)
{
    db.run_sql("insert into medicines (mcode, mname, packing) values (?, ?, 10)", {mcode, name});
}

// Opening stock in units, expiring on `exp`.
void add_stock(Db& db, int code, int mcode, int units, const QDate& exp)
{
    db.run_sql("insert into inventory (code, mcode, op, p_sqty, packing, exp_dt) values (?, ?, 1, ?, 10, ?)",
               {code, mcode, units, exp});
}

void add_customer(Db& db, int code, const QString& name, const QString& phone)
{
    db.run_sql("insert into reg_cust (code, name, phone) values (?, ?, ?)", {code, name, phone});
}

// Neither the customer nor the product is looked up first, so an entry for a customer who does not
// exist can be made, as customer 999 is below. `day` is a day of the month, to be chosen against
// the look-ahead window.
void add_monthly(Db& db, int customer, int mcode, int qty, int day)
{
    db.run_sql("insert into cust_med (reg_cust_code, mcode, qty, day) values (?, ?, ?, ?)",
               {customer, mcode, qty, day});
}

}  // namespace

// ---- Load ----

TEST_F(MainWindowTest, LoadOfTheSuperUser)
{
    // Set before the window is built, since the caption is made from them. The year's dates appear
    // there as day, month and two-digit year: 1 April 2024 becomes 01/04/24.
    state.company_name = "CITY PHARMA";
    state.fin_yr_start = QDate(2024, 4, 1);
    state.fin_yr_end = QDate(2025, 3, 31);
    state.user_name = "admin";
    auto w = open_window();
    EXPECT_EQ(w->windowTitle(),
              "TARVO Running For CITY PHARMA Fin Yr From : 01/04/24 To: 31/03/25.  Datafile name: " +
                  state.datafile + " USER : ADMIN");
    EXPECT_EQ(w->Label2->text(), "ADMIN");
    // No tick has come yet, so the seconds counter still reads zero.
    EXPECT_EQ(w->Label1->text(), "0");
    // One scratch folder per data file and user.
    const QString scratch =
        "/tarvo_temp/" +
        scratch_folder_name(scratch_data_file_key(state.db_server, state.db_port, state.datafile)) + "/admin";
    // Only the end of the path is compared, because the root lies in the data location of Qt's
    // test mode, which differs between machines. The user's folder keeps the name's own lower case
    // although the caption shows it in capitals.
    EXPECT_TRUE(state.user_temp_dir.endsWith(scratch)) << state.user_temp_dir.toStdString();
    EXPECT_TRUE(QFileInfo(state.user_temp_dir).isDir());
    EXPECT_FALSE(QFileInfo::exists(app.filePath("tarvo_temp"))) << "nothing written into the program folder";
    EXPECT_TRUE(w->statusBar()->currentMessage().isEmpty());
    EXPECT_FALSE(state.rpt_window_options.has_group_tree);
    EXPECT_TRUE(state.rpt_window_options.has_search);
    EXPECT_TRUE(w->menu_reachable("mmpur"));
    // Even the super user does not get at these two menus, so a menu out of sight does not by
    // itself mean a permission is lacking.
    EXPECT_FALSE(w->menu_action("sal_res")->isVisible());
    EXPECT_FALSE(w->menu_reachable("mnu_mul_stk"));
    EXPECT_TRUE(w->Command2->isEnabled());
    // No permission rows are written for the super user. For user 5 the same Load writes one row
    // for each menu entry.
    EXPECT_EQ(db().scalar("select count(*) from protect").toInt(), 0);
}

TEST_F(MainWindowTest, FailingStartUpScriptsAreReportedAndTheMenusStillBound)
{
    // Two different failures are set up: script 3 is missing altogether, while script 5 is there
    // but names a table that does not exist. The message has to list both, which shows that the
    // run goes on after the first failure.
    QFile::remove(app.filePath("8.3R/3r.txt"));
    QFile bad(app.filePath("8.3R/5r.txt"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write("select * from no_such_table");
    bad.close();
    log_on_as_new_user();
    auto w = open_window();
    EXPECT_EQ(w->statusBar()->currentMessage(), "START-UP SCRIPTS COULD NOT BE RUN: 3r.txt, 5r.txt");
    // The rows for the new user's menus are written although two scripts failed. Without them
    // there would be nothing for an administrator to grant.
    EXPECT_EQ(db().scalar("select count(*) from protect where user_id = 5").toInt(), int(main_menu().size()));
    EXPECT_FALSE(w->menu_action("mmsaoo")->isVisible());
    EXPECT_TRUE(QFileInfo(state.user_temp_dir).isDir());
}

TEST_F(MainWindowTest, ANewUserSeesNoMenuUntilGranted)
{
    // Must come before the block below: its window, built for this user, is what writes the rows
    // that the update later changes.
    log_on_as_new_user();
    {
        auto w = open_window();
        for (const MenuEntry& e : main_menu())
            EXPECT_FALSE(w->menu_action(e.name)->isVisible()) << e.name.toStdString();
        EXPECT_FALSE(w->Command2->isEnabled()) << "\"Sold Item List\" follows its menu";
    }
    // Permissions are changed between two windows because a window reads them when it is built.
    // The update finds rows only because the first window made them; -1 grants a menu and 0 denies
    // it.
    db().run_sql(
        "update protect set permit = -1 where user_id = 5 and mnu_name in "
        "('mmrep', 'mnu_inv_rep', 'mnu_act_ref', 'sold_items', 'mnu_sys', 'mnu_ext')");
    auto w = open_window();
    EXPECT_TRUE(w->menu_reachable("sold_items"));
    EXPECT_TRUE(w->menu_reachable("mnu_ext"));
    // This menu was not among those granted, so it stays hidden although others now show.
    EXPECT_FALSE(w->menu_action("mnu_bck_up")->isVisible());
    EXPECT_TRUE(w->Command2->isEnabled());
}

TEST(ScratchFolder, NoUserNameLeavesTheRoot)
{
    struct Case {
        QString user;
        QString folder;
    };
    // In these cases letters stay as they are and each other character becomes an underscore and
    // its two hex digits: a dot gives _2e, a slash _2f. The underscore is escaped too, as _5f, so
    // "x_y" cannot be mistaken for an escape. An empty name gives a lone "_", which no escaped
    // character can produce.
    const Case cases[] = {
        {"clerk", "clerk"},      {"../etc", "_2e_2e_2fetc"}, {"..", "_2e_2e"},
        {"a/b\\c", "a_2fb_5cc"}, {"x_y", "x_5fy"},           {"", "_"},
        {"c:", "c_3a"},
    };
    for (const Case& c : cases) EXPECT_EQ(scratch_folder_name(c.user), c.folder) << c.user.toStdString();
    QTemporaryDir root;
    // Both parts hold steps upward, the data file's key as well as the user's name, so neither may
    // reach the file system as a path of its own.
    const QString made = make_scratch_folder(root.path(), "../..", "../../escape");
    EXPECT_TRUE(made.startsWith(root.path() + "/"));
    EXPECT_TRUE(QFileInfo(made).isDir());
}

// One user name on two data files (or two servers) gets two folders, and
// every level is this system user's alone, a folder left open before too.
TEST(ScratchFolder, OneFolderPerDataFileAndUserReadByTheOwnerAlone)
{
    QTemporaryDir root;
    // `a` is the folder the others are compared with: `b` differs from it only in the data file
    // and `c` only in the server, while the user is the same in all three.
    const QString a =
        make_scratch_folder(root.path(), scratch_data_file_key("localhost", "5432", "shop_2025"), "o'brien");
    const QString b =
        make_scratch_folder(root.path(), scratch_data_file_key("localhost", "5432", "shop_2026"), "o'brien");
    const QString c =
        make_scratch_folder(root.path(), scratch_data_file_key("10.0.0.2", "5432", "shop_2025"), "o'brien");
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    const auto owner_only = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // Qt also reports a set of flags for the current user, and these are left out here, since they
    // are rightly set on a folder he owns.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    // A folder an older start left readable by everyone is closed again.
    QFile::setPermissions(
        a, owner_only | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // The second call has to return the same path and also tighten the rights just loosened above;
    // the loop below reads the rights as this call leaves them.
    EXPECT_EQ(
        make_scratch_folder(root.path(), scratch_data_file_key("localhost", "5432", "shop_2025"), "o'brien"),
        a);
    // Climbs from the user's folder through its parents and stops at the temporary root itself,
    // which does not start with its own path and a slash. So each level made under the root is
    // checked, and the root is not.
    for (QString level = a; level.startsWith(root.path() + "/"); level = QFileInfo(level).path()) {
        SCOPED_TRACE(level.toStdString());
        EXPECT_EQ(QFile::permissions(level) & others, QFileDevice::Permissions());
        // On a folder the execute right is the right to enter it, so taking rights from others
        // must not take this one from the owner.
        EXPECT_TRUE(QFile::permissions(level) & QFile::ExeOwner);
    }
}

// ---- Menu keys ----

TEST_F(MainWindowTest, MenuKeysReachTheirCommandsFromAChildScreen)
{
    auto w = open_window();
    w->show();
    QWidget* child = open_child(*w, "child");
    // The keys are sent to a line edit because it has uses of its own for some of them, such as
    // Ctrl+Z for undo. The window has to take them before the box does.
    auto* edit = new QLineEdit(child);
    edit->show();
    edit->setFocus();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* menu;
    };
    const Case cases[] = {
        {Qt::Key_F5, Qt::NoModifier, "mmpur"},
        {Qt::Key_F1, Qt::NoModifier, "mmsal"},
        {Qt::Key_F2, Qt::NoModifier, "count_bill"},
        {Qt::Key_F1, Qt::ControlModifier, "credit_bill"},
        {Qt::Key_F7, Qt::ControlModifier, "mnu_op"},
        {Qt::Key_R, Qt::ControlModifier, "mnu_rec"},
        {Qt::Key_Z, Qt::ControlModifier, "mnu_rel_data"},
        {Qt::Key_Backspace, Qt::AltModifier, "all_hide"},
    };
    for (const Case& c : cases) {
        QString ran;
        // The handler takes the place of the menu's command and writes into this turn's `ran`,
        // which is gone after the turn. A later case must therefore not press the key of an
        // earlier one.
        w->set_menu_handler(c.menu, [&ran, &c] { ran = c.menu; });
        QTest::keyClick(edit, c.key, c.mods);
        EXPECT_EQ(ran, QString(c.menu));
    }
    // None of the eight keys left a character in the box, so they were taken whole and not passed
    // on after the command ran.
    EXPECT_TRUE(edit->text().isEmpty());
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(edit->text(), "a") << "other keys reach the screen";
}

// Every menu carries an access letter no menu beside it has, so each is
// reached from its parent by one key: "Preview Mode" from "System" in two.
TEST_F(MainWindowTest, EveryMenuIsReachedFromItsParentByOneLetter)
{
    auto w = open_window();
    w->show();
    QApplication::setActiveWindow(w.get());
    // Used as a queue: it starts with the menus of the bar, and sub-menus are added behind them as
    // they are met, so that the loop below reaches every depth.
    std::vector<QMenu*> menus;
    for (QAction* a : w->menuBar()->actions())
        if (a->menu())
            menus.push_back(a->menu());
    ASSERT_FALSE(menus.empty());
    QString bar_letters;
    for (QAction* a : w->menuBar()->actions()) {
        const QChar k = access_key(a->text());
        EXPECT_FALSE(k.isNull()) << a->text().toStdString();
        // Letters need to differ only within one level. The bar has its own set, and each menu
        // below starts again with an empty one.
        EXPECT_FALSE(bar_letters.contains(k)) << a->text().toStdString();
        bar_letters += k;
    }
    // Counted by index and not by iterator, because the body appends to `menus`, and an append may
    // move the vector's storage.
    for (size_t i = 0; i < menus.size(); ++i) {
        QString letters;
        for (QAction* a : menus[i]->actions()) {
            // A separator has no caption, so it would fail the check for a letter.
            if (a->isSeparator())
                continue;
            if (a->menu())
                menus.push_back(a->menu());
            // Text after a tab is the shortcut shown at the right of the item; it is cut off so
            // that only the caption is searched for an access letter.
            const QChar k = access_key(a->text().section('\t', 0, 0));
            EXPECT_FALSE(k.isNull()) << menus[i]->title().toStdString() << ": " << a->text().toStdString();
            EXPECT_FALSE(letters.contains(k)) << menus[i]->title().toStdString() << ": " << a->text().toStdString();
            letters += k;
        }
    }

    // Alt alone marks the bar, "System"'s letter opens it, one letter more
    // switches "Preview Mode".
    const bool preview = w->menu_checked("m_pre_view");
    const QChar letter = access_key(w->menu_action("m_pre_view")->text());
    // Press and release with no other key between them make up "Alt alone". The release still
    // carries the Alt modifier, as a keyboard's would.
    QTest::keyPress(w->menuBar(), Qt::Key_Alt);
    QTest::keyRelease(w->menuBar(), Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Alt alone opened a menu";
    const QChar system = access_key(w->menu_action("mnu_sys")->text());
    // Qt's key codes for A to Z equal the codes of the capital letters, so the letter can be
    // turned straight into a key.
    QTest::keyClick(w->menuBar(), Qt::Key(system.unicode()));
    QWidget* popup = tarvo::test::popup_menu();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup, w->menu_action("mnu_sys")->menu());
    QTest::keyClick(popup, Qt::Key(letter.unicode()));
    // Compared with the state before the keys and not with a fixed value, because the item is a
    // switch: the letter must turn it over exactly from where it stood.
    EXPECT_TRUE(tarvo::test::comes([&] { return w->menu_checked("m_pre_view") != preview; },
                                   "\"Preview Mode\" switched", [] { return std::string("unswitched"); }));
    EXPECT_TRUE(tarvo::test::comes([] { return QApplication::activePopupWidget() == nullptr; }, "the menu closed",
                                   [] { return tarvo::test::describe(QApplication::activePopupWidget()).toStdString(); }));
}

// Right goes along the bar from a menu whose first item opens menus of its
// own ("Master Records", "Accounts"); once the user moves within the menu,
// Right opens the sub-menu chosen.
TEST_F(MainWindowTest, RightGoesAlongTheBarUntilTheUserMovesWithinAMenu)
{
    auto w = open_window();
    w->show();
    QApplication::setActiveWindow(w.get());
    // Alt marks the bar and Down opens the menu lit.
    QTest::keyPress(w->menuBar(), Qt::Key_Alt);
    QTest::keyRelease(w->menuBar(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyClick(w->menuBar(), Qt::Key_Down);
    // Waits for the bar's menu as the keys make it, its popup open (the
    // checks below say what was wrong).
    const auto bar_at = [&](const char* name) {
        // Two things must hold together: the bar's lit item is the one named and the open popup is
        // that item's menu. Checking the bar alone would let the next key go to a popup that is
        // not yet the right one.
        return tarvo::test::comes(
            [&] {
                return w->menuBar()->activeAction() == w->menu_action(name) &&
                       QApplication::activePopupWidget() == w->menu_action(name)->menu();
            },
            std::string("the menu ") + name + " open on the bar",
            [&] {
                return w->menuBar()->activeAction() ? w->menuBar()->activeAction()->objectName().toStdString()
                                                    : std::string("no menu");
            });
    };
    // Neighbours on the bar from left to right. "mnu_mas" is the one of interest, as its first
    // item has a sub-menu into which Right could go instead of along the bar.
    const QStringList along = {"mnu_sys", "mnu_mas", "mnu_voc", "mnu_stk_in"};
    for (int i = 0; i < along.size(); ++i) {
        (void)bar_at(along[i].toLatin1().constData());
        ASSERT_NE(w->menuBar()->activeAction(), nullptr);
        EXPECT_EQ(w->menuBar()->activeAction(), w->menu_action(along[i])) << i;
        // Four menus need three presses. After the last one Right is not pressed, so the walk ends
        // on "mnu_stk_in" and the two presses of Left below come back to "mnu_mas".
        if (i + 1 < along.size())
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
    }
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Left);
    (void)bar_at("mnu_voc");
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Left);
    (void)bar_at("mnu_mas");
    ASSERT_EQ(w->menuBar()->activeAction(), w->menu_action("mnu_mas"));
    QMenu* masters = w->menu_action("mnu_mas")->menu();
    // Down and Up: the user has moved, and Right opens "Accounts".
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Down);
    // Down and back Up return to the item chosen on arrival. What has changed is only that the
    // user has moved within the menu, and that alone must change what Right does.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
    EXPECT_TRUE(tarvo::test::comes(
        [&] { return QApplication::activePopupWidget() == w->menu_action("mnu_mas_act")->menu(); },
        "the menu \"Accounts\" open",
        [] { return tarvo::test::describe(QApplication::activePopupWidget()).toStdString(); }));
    // The sub-menu opens beside its parent: the bar must not move on, and the parent menu must
    // stay open behind it.
    EXPECT_EQ(w->menuBar()->activeAction(), w->menu_action("mnu_mas"));
    EXPECT_EQ(QApplication::activePopupWidget(), w->menu_action("mnu_mas_act")->menu());
    EXPECT_TRUE(masters->isVisible());
    while (QWidget* open = QApplication::activePopupWidget()) open->close();
}

TEST_F(MainWindowTest, KeysOfDeniedMenusReachTheScreen)
{
    log_on_as_new_user();
    db().run_sql(
        "insert into protect (mnu_name, user_id, permit) values ('mmsaoo', 5, -1), ('mmsal', 5, -1)");
    auto w = open_window();
    w->show();
    auto* edit = new QLineEdit(open_child(*w, "child"));
    edit->show();
    edit->setFocus();
    int purchases = 0;
    int cash = 0;
    // A handler is set for the denied menu as well, so a count of zero shows that the permission
    // held the key back and not that there was nothing to run. "mmpur" has no row inserted above,
    // which counts as denied.
    w->set_menu_handler("mmpur", [&] { ++purchases; });
    w->set_menu_handler("mmsal", [&] { ++cash; });
    QTest::keyClick(edit, Qt::Key_F5);
    QTest::keyClick(edit, Qt::Key_F1);
    EXPECT_EQ(purchases, 0);
    EXPECT_EQ(cash, 1);
}

TEST_F(MainWindowTest, CtrlXClosesTheWindowAndShowsTheBackupForm)
{
    auto w = open_window();
    w->show();
    int backup_forms = 0;
    // Counts the request in place of opening the real form, so the test ends without anybody
    // having to close it.
    w->set_form_opener("backup", [&] { ++backup_forms; });
    auto* edit = new QLineEdit(open_child(*w, "child"));
    edit->show();
    edit->setFocus();
    // Ctrl+X is the line edit's own key for cutting, so this also shows that the window takes it
    // first.
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(backup_forms, 1);
}

TEST_F(MainWindowTest, CheckMarks)
{
    auto w = open_window();
    EXPECT_FALSE(w->menu_checked("m_pre_view"));
    w->run_menu("m_pre_view");
    EXPECT_TRUE(w->menu_checked("m_pre_view"));
    // This function takes no window, so it has to find the one that counts. The block below tests
    // that lookup with two windows alive at once.
    EXPECT_TRUE(preview_mode_checked()) << "what the bill printers read";
    w->run_menu("m_pre_view");
    EXPECT_FALSE(w->menu_checked("m_pre_view")) << "twice leaves it as it was";
    // A switch is a right given by the permissions, not by a click.
    {
        // A second log-on makes a new window before the old one goes.
        auto next = open_window();
        // The old window goes while the new one is already standing, so its destruction must not
        // unhook the new one. The state is false here because the new window's mark is still off.
        w.reset();
        EXPECT_FALSE(preview_mode_checked());
        next->run_menu("m_pre_view");
        EXPECT_TRUE(preview_mode_checked()) << "the new window's mark counts";
        // `w` was emptied by the reset and `next` ends with this block. Moving it keeps the window
        // alive for the checks that follow.
        w = std::move(next);
    }
    // Triggering the item as a click would must leave its mark alone. For the super user the right
    // is there in any case, mark or no mark.
    w->menu_action("mnu_vouch_mod")->trigger();
    EXPECT_FALSE(w->menu_checked("mnu_vouch_mod"));
    EXPECT_TRUE(w->has_right("all_dis_sale")) << "the super user passes every test";
}

TEST_F(MainWindowTest, SwitchesCarryTheUsersPermissions)
{
    log_on_as_new_user();
    db().run_sql(
        "insert into protect (mnu_name, user_id, permit) values ('all_dis_sale', 5, -1), ('sb_com', 5, 0)");
    auto w = open_window();
    // The three states of a permission in turn: a row with -1 grants, a row with 0 denies, and a
    // menu for which no row was given is denied as well.
    EXPECT_TRUE(w->has_right("all_dis_sale"));
    EXPECT_FALSE(w->has_right("sb_com"));
    EXPECT_FALSE(w->has_right("mnu_vouch_mod"));
}

TEST_F(MainWindowTest, AccountedOnlyViewHidesFourMenus)
{
    // Set before the window is built. The user here is the super user, so the four menus are
    // hidden by this view and not by a lack of permission.
    state.accounted_only = -1;
    auto w = open_window();
    for (const char* n : {"mnu_act_ref", "count_bill", "mnu_stk_out", "mnu_stk_reps"})
        EXPECT_FALSE(w->menu_action(n)->isVisible()) << n;
    EXPECT_TRUE(w->menu_reachable("mmsal"));
}

// ---- Commands ----

TEST_F(MainWindowTest, ReleaseLockedData)
{
    const QString first =
        "THIS ACTION WILL RELEASE THE DATA LOCKED BY USERS WHO ARE NOT LOGGED ON (A BILL OR ENTRY LEFT UNDER "
        "MODIFICATION WHEN THEIR SOFTWARE CLOSED). DATA HELD BY A USER WHO IS LOGGED ON STAYS LOCKED.  PROCEED?";
    const QString second = "YOU HAVE SELECTED TO RELEASE DATA.  PROCEED?";
    add_product(db(), 1, "PARACETAMOL");
    // Marks on saved documents (a purchase of voucher 40, lines of cash
    // bill 9) of users with no session, and two drafts of user 3: a held
    // return and a line of a bill in progress.
    db().run_sql(
        "insert into inventory (code, mcode, op, p_sqty, modify, vno) values (1, 1, 1, 5, 3, 40), "
        "(2, 1, 1, 5, 0, 40)");
    // `unsaved` is what marks this row as a draft; in the bills below it is the cash number 0.
    // Otherwise these rows look like the marks of user 3 that are to be freed.
    db().run_sql(
        "insert into inventory (code, mcode, op, p_sqty, modify, unsaved) values (3, 1, 2, 1, 3, 2)");
    db().run_sql(
        "insert into bills (code, mcode, op, cash_no, modify) values (1, 1, 2, 9, 4), (2, 1, 2, 9, -1), "
        "(3, 1, 2, 0, 3)");
    db().run_sql("insert into daybok (vno, recact, payact, amount, modify) values (1, 1, 150, 10, 7)");
    // Six rows are marked at the start: two in `inventory`, three in `bills` and one in `daybok`.
    // A full release frees four of them and leaves the two drafts, so the count goes from 6 to 2.
    auto locked = [&] {
        return db()
            .scalar(
                "select (select count(*) from inventory where modify <> 0) + "
                "(select count(*) from bills where modify <> 0) + "
                "(select count(*) from daybok where modify <> 0)")
            .toInt();
    };
    auto w = open_window();

    // Three rounds: No to the first question, then Yes followed by No, then Yes to both. Each
    // round's boxes are queued before the click, since the command asks while it runs.
    msg.expect(first, ans_no);
    w->mnu_rel_data_Click();
    msg.expect(first, ans_yes);
    msg.expect(second, ans_no);
    w->mnu_rel_data_Click();
    EXPECT_EQ(locked(), 6) << "nothing changes before the second Yes";

    msg.expect(first, ans_yes);
    msg.expect(second, ans_yes);
    // Users with no name in the data file are named by their numbers.
    msg.expect("OPERATION SUCCESSFUL.\nRELEASED THE DATA LOCKED BY USER -1, USER 3, USER 4, USER 7.");
    w->mnu_rel_data_Click();
    EXPECT_EQ(locked(), 2) << "the drafts stay their user's";
    EXPECT_EQ(db().scalar("select count(*) from bills where code = 3 and modify = 3").toInt(), 1);
    EXPECT_EQ(db().scalar("select count(*) from inventory where code = 3 and modify = 3").toInt(), 1);
    EXPECT_EQ(msg.shown().back().title, " TARVO : INFORMATION");
    // The first box shown has No, the second button, as its default, so Enter pressed by habit
    // releases nothing.
    EXPECT_EQ(msg.shown().at(0).style, mb_yes_no + mb_critical + mb_default2);
}

// Two clerks hold a saved bill each for modification; clerk 3 is still at
// work, clerk 4's workstation is gone. Release frees only clerk 4's bill,
// and leaves his bill in progress and his held return his own.
TEST_F(MainWindowTest, ReleaseLockedDataFreesOnlyWhatNobodyIsWorkingOn)
{
    add_product(db(), 1, "PARACETAMOL");
    secure_data_file(tarvo::test::harness_server(), db().params().database);
    tarvo::test::TestUsers users(db(), file.name());
    users.add(3, "counter1", "pw one");
    users.add(4, "counter2", "pw two");
    // This open connection is what makes clerk 3 count as logged on. It has to stay open across
    // the first release; clerk 4 has a role but no session.
    Db at_work = Db::open(tarvo::test::harness_access().as_user(file.name(), users.role(3), "pw one"));
    // Clerk 3 holds saved bill 1 and clerk 4 saved bill 2. Bills 3 and 4 have the cash number 0:
    // they are bills in progress, one of each clerk.
    db().run_sql(
        "insert into bills (code, mcode, op, cash_no, modify, instance) values (1, 1, 2, 9, 3, 1), "
        "(2, 1, 2, 10, 4, 2), (3, 1, 2, 0, 4, 3), (4, 1, 2, 0, 3, 2)");
    db().run_sql(
        "insert into inventory (code, mcode, op, p_sqty, modify, unsaved) values (3, 1, 2, 1, 4, 2)");

    ASSERT_TRUE(test::release_locked_data(db()));
    // Gives a table's marks as "code:modify" pairs in order of code, so that one comparison covers
    // the rows that must change and those that must not.
    const auto marks = [&](const char* table) {
        QStringList out;
        for (const QVariantMap& r :
             db().rows(QString("select code, modify from %1 order by code").arg(table)))
            out << r["code"].toString() + ":" + r["modify"].toString();
        return out.join(' ');
    };
    // Only bill 2 goes to 0. Bill 1 stays because clerk 3 is logged on, and bills 3 and 4 stay
    // because they are drafts, whoever is logged on.
    EXPECT_EQ(marks("bills"), "1:3 2:0 3:4 4:3");
    EXPECT_EQ(marks("inventory"), "3:4");

    // Once clerk 3 has left too, his saved bill goes back; his draft stays.
    // (The words of a release from the menu: ReleaseLockedDataNamesWhomItFreedAndWhomItLeft.)
    const int at_work_pid = at_work.backend_pid();
    at_work.close();
    // The server may end a session a moment after the client has closed it. Without this wait the
    // second release could still find clerk 3 logged on and leave his bill locked.
    ASSERT_TRUE(test::session_ended(db(), at_work_pid));
    ASSERT_TRUE(test::release_locked_data(db()));
    EXPECT_EQ(marks("bills"), "1:0 2:0 3:4 4:3");
}

// The release from the menu with clerk 3 logged on and clerk 4 gone: the
// question says it frees only what users not logged on hold, and the end
// names clerk 4's data as released and clerk 3's as left; a second release
// finds nothing more to free and says so, and names clerk 3 again.
TEST_F(MainWindowTest, ReleaseLockedDataNamesWhomItFreedAndWhomItLeft)
{
    add_product(db(), 1, "PARACETAMOL");
    secure_data_file(tarvo::test::harness_server(), db().params().database);
    tarvo::test::TestUsers users(db(), file.name());
    // The report gives the names in capitals, so they are raised here once. Clerk 4's name has an
    // apostrophe, which must come through the release and its message unharmed.
    const QString clerk3 = users.add(3, "counter1", "pw one").toUpper();
    const QString clerk4 = users.add(4, "o'brien", "pw two").toUpper();
    Db at_work = Db::open(tarvo::test::harness_access().as_user(file.name(), users.role(3), "pw one"));
    db().run_sql(
        "insert into bills (code, mcode, op, cash_no, modify, instance) values (1, 1, 2, 9, 3, 1), "
        "(2, 1, 2, 10, 4, 2)");
    auto w = open_window();
    msg.expect(release_question, ans_yes);
    msg.expect("YOU HAVE SELECTED TO RELEASE DATA.  PROCEED?", ans_yes);
    msg.expect("OPERATION SUCCESSFUL.\nRELEASED THE DATA LOCKED BY " + clerk4 +
               ".\nLEFT LOCKED, AS THE USER IS LOGGED ON: " + clerk3 + ".");
    w->mnu_rel_data_Click();
    // Clerk 3's bill keeps its mark and clerk 4's is cleared, in agreement with the two names in
    // the message.
    EXPECT_EQ(db().scalar("select string_agg(code || ':' || modify, ' ' order by code) from bills").toString(),
              "1:3 2:0");
    msg.expect(QString(), ans_yes);
    msg.expect(QString(), ans_yes);
    // The first release already cleared bill 2, so there is nobody left to name as released, while
    // clerk 3 is named again because his connection is still open.
    msg.expect("NO LOCKED DATA WAS RELEASED.\nLEFT LOCKED, AS THE USER IS LOGGED ON: " + clerk3 + ".");
    w->mnu_rel_data_Click();
    tarvo::test::expect_boxes_done(msg);
}

// Bill 3 of user 9, who has left, is freed by a transaction K that keeps its
// row locked; the release starts and waits on that row; user 3 logs on; K
// gives the bill to user 3 and commits. The release leaves user 3's bill
// his: he is at work when the release reaches it.
TEST_F(MainWindowTest, ReleaseLockedDataLeavesARowGivenMeanwhileToAUserAtWork)
{
    add_product(db(), 1, "PARACETAMOL");
    secure_data_file(tarvo::test::harness_server(), db().params().database);
    tarvo::test::TestUsers users(db(), file.name());
    users.add(3, "counter1", "pw one");
    users.add(9, "counter9", "pw nine");
    db().run_sql("insert into bills (code, mcode, op, cash_no, modify) values (3, 1, 2, 9, 9)");
    const ConnParams p = file.params();
    const ConnParams user3 = tarvo::test::harness_access().as_user(file.name(), users.role(3), "pw one");
    // Empty until user 3's own step, so that he logs on only once the release is waiting. Being
    // outside the steps, the connection stays open between them until the last step closes it.
    std::optional<Db> at_work;
    bool released = false;
    // Steps run in the order written, each in the session named first. A step with blocks("k") is
    // expected to hang on session k, and the steps after it go on meanwhile; it finishes when k
    // commits.
    EXPECT_TRUE(test::run_steps(
        db(), {test::on("k", p), test::on("release", p), test::on("user3", p)},
        {
            {"k", "begin"},
            {"k", "update bills set modify = 0 where code = 3"},
            {"release", [&](Db& own) { released = test::release_locked_data(own); }, test::blocks("k")},
            // User 3 logs on while the release waits, and stays until it ends.
            {"user3",
             [&](Db&) {
                 at_work.emplace(Db::open(user3));
                 wait_for_release_of(*at_work, 3);
             }},
            {"k", "update bills set modify = 3 where code = 3"},
            {"k", "commit"},
            {"release", "select 1"},
            {"user3", [&](Db&) { at_work.reset(); }},
        }));
    EXPECT_TRUE(released);
    // While K was open, others still saw the bill as user 9's, which is why the release went for
    // it. After K's commit the row belongs to user 3, and the release must judge it by that and
    // not by what it saw first.
    EXPECT_EQ(db().scalar("select modify from bills where code = 3").toInt(), 3);
}

// User 9 logs on while a release that found him away waits on his row: his
// log-on waits until the release has freed it, so he never works beside a
// release of his own marks.
TEST_F(MainWindowTest, ALogOnWaitsForARunningReleaseOfTheUsersMarks)
{
    add_product(db(), 1, "PARACETAMOL");
    secure_data_file(tarvo::test::harness_server(), db().params().database);
    tarvo::test::TestUsers users(db(), file.name());
    users.add(9, "counter9", "pw nine");
    db().run_sql("insert into bills (code, mcode, op, cash_no, modify) values (3, 1, 2, 9, 9)");
    const ConnParams p = file.params();
    const ConnParams user9 = tarvo::test::harness_access().as_user(file.name(), users.role(9), "pw nine");
    // Starts at a value that is no mark in this test, so a step that never got as far as reading
    // the bill cannot pass for a bill that was freed.
    int modify_seen = -1;
    // User 9 logs on while the release waits: his connection is the one
    // that must wait behind the release.
    test::Session logs_on = test::on("user9", p);
    // The log-on opens a connection of its own inside the step, so the session that waits is not
    // the step's. It is looked up by the role of user 9 instead.
    logs_on.waits_where = "a.usename = ?";
    logs_on.waits_values = {users.role(9)};
    // The waits form a chain: K holds the bill's row, the release waits for K, and the log-on
    // waits for the release. K's rollback lets the release finish, and only then does the user's
    // step read the bill.
    EXPECT_TRUE(test::run_steps(
        db(), {test::on("k", p), test::on("release", p), logs_on},
        {
            {"k", "begin"},
            {"k", "select code from bills where code = 3 for update"},
            {"release", [](Db& own) { test::release_locked_data(own); }, test::blocks("k")},
            {"user9",
             [&](Db&) {
                 Db own = Db::open(user9);
                 wait_for_release_of(own, 9);
                 modify_seen = own.scalar("select modify from bills where code = 3").toInt();
             },
             test::blocks("release")},
            {"k", "rollback"},
        }));
    EXPECT_EQ(modify_seen, 0) << "the user starts after the release";
}

TEST_F(MainWindowTest, ReleaseLockedDataReportsARowItCouldNotReach)
{
    add_product(db(), 1, "PARACETAMOL");
    db().run_sql("insert into bills (code, mcode, op, cash_no, modify) values (1, 1, 2, 9, 4)");
    db().run_sql("insert into daybok (vno, recact, payact, amount, modify) values (1, 1, 150, 10, 7)");
    Db other = file.open_another();
    other.begin();
    // Holds the row of bill 1 from a second connection until the rollback after the click, so the
    // release cannot get at it however often it tries.
    other.rows("select * from bills where code = 1 for update");
    // PostgreSQL counts this in milliseconds. A wait for the held row ends in an error after 0.3
    // seconds; without the limit it would last until `other` lets go, which happens only after the
    // click has returned.
    db().run_sql("set lock_timeout = 300");
    auto w = open_window();
    msg.expect(QString(), ans_yes);
    msg.expect(QString(), ans_yes);
    // Only user 7, whose mark is in `daybok`, is named as released. User 4's bill is the row that
    // was held, so one failing row does not undo or stop the rest.
    msg.expect("ERRORS WERE ENCOUNTERED DURING THE PROCESS. RETRY AGAIN\nRELEASED THE DATA LOCKED BY USER 7.");
    w->mnu_rel_data_Click();
    other.rollback();
    EXPECT_EQ(msg.shown().back().title, " TARVO : FAILURE.  OPERATION INCOMPLETE.");
    EXPECT_EQ(db().scalar("select count(*) from daybok where modify <> 0").toInt(), 0)
        << "the tables it could reach are released";
}

TEST_F(MainWindowTest, ChangeTaxFrom4To5)
{
    add_product(db(), 1, "PARACETAMOL");
    struct Row {
        int code;
        double tax, mrp_in;
        int packing;
        double rate;
        double want_tax, want_rate;
    };
    // The new rate is the inclusive MRP less 5 per cent tax, per unit of the pack: 105 / 1.05 / 10
    // = 10 in the first row, 52.5 / 1.05 / 5 = 10 in the last. The old rate has no part in it, as
    // the last row's 1 shows. Without an MRP or a pack there is nothing to work this out from.
    const Row rows[] = {
        {1, 4, 105, 10, 9.5, 5, 10},         // the case of the command
        {2, 4, 0, 10, 9.5, 4, 9.5},          // no inclusive MRP: stays
        {3, 4, 105, 0, 9.5, 4, 9.5},         // no packing: stays
        {4, 12.5, 112.5, 10, 10, 12.5, 10},  // another rate: untouched
        {5, 4, 52.5, 5, 1, 5, 10},
    };
    for (const Row& r : rows)
        db().run_sql(
            "insert into inventory (code, mcode, op, tax_rate, mrp_in, packing, rate) "
            "values (?, 1, 3, ?, ?, ?, ?)",
            {r.code, r.tax, r.mrp_in, r.packing, r.rate});
    auto w = open_window();
    msg.expect("THIS WILL CHANGE TAX RATE FROM 4 TO 5. PROCEED?", ans_no);
    w->mnu_change_Click();
    // After No all four rows at 4 per cent are still there: codes 1, 2, 3 and 5.
    EXPECT_EQ(db().scalar("select count(*) from inventory where tax_rate = 4").toInt(), 4);

    msg.expect("THIS WILL CHANGE TAX RATE FROM 4 TO 5. PROCEED?", ans_yes);
    msg.expect("CHANGES DONE");
    w->mnu_change_Click();
    for (const Row& r : rows) {
        const auto got = db().rows("select tax_rate, rate from inventory where code = ?", {r.code});
        ASSERT_EQ(got.size(), 1u);
        EXPECT_DOUBLE_EQ(got[0].value("tax_rate").toDouble(), r.want_tax) << r.code;
        EXPECT_DOUBLE_EQ(got[0].value("rate").toDouble(), r.want_rate) << r.code;
    }
}

TEST_F(MainWindowTest, ResetMenuTakesTheCounterBillOut)
{
    auto w = open_window();
    w->show();
    open_child(*w, "counter");
    open_child(*w, "sales");
    QWidget* cash = open_child(*w, "cashbill");
    auto* find = new QPushButton("&Find", cash);
    // The command looks the button up on the cash bill screen by this object name; under another
    // name it would stay in sight.
    find->setObjectName("cmd_find");
    find->show();
    // The key is sent to the cash bill as the screen in front. Its parent is the frame that the
    // desk put round it.
    w->mdi()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(cash->parentWidget()));
    QTest::keyClick(cash, Qt::Key_Backspace, Qt::AltModifier);
    // Closed screens are deleted by posted events, and no event loop is running here to deliver
    // them. Without this line the frames could still be on the desk when they are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(state.menu_reset, -1);
    EXPECT_EQ(visible_children(*w), QStringList{"cashbill"});
    EXPECT_TRUE(find->isHidden());
    for (const char* n : {"count_bill", "conv_sale", "all_hide"})
        EXPECT_FALSE(w->menu_action(n)->isVisible()) << n;
    // The command hides its own menu as well, and run_menu answers false for it from then on.
    EXPECT_FALSE(w->run_menu("all_hide")) << "once per run";
}

TEST_F(MainWindowTest, ServiceToolsAsksItsAccessCode)
{
    auto w = open_window();
    int opened = 0;
    w->set_form_opener("service", [&] { ++opened; });
    // Differs from the right code only in its capitals, so the comparison has to mind the case.
    // The next attempt types the right code but cancels the box, which must count as no code at
    // all.
    msg.expect_input("PELQOVU");
    w->run_menu("mnu_tools");
    msg.expect_input("pelqovu", false);
    w->run_menu("mnu_tools");
    EXPECT_EQ(opened, 0) << "a wrong code or Cancel does nothing";
    msg.expect_input("pelqovu");
    w->run_menu("mnu_tools");
    EXPECT_EQ(opened, 1);
}

TEST_F(MainWindowTest, LockAsksForTheUsersOwnPasswordAndPutsTheSupervisorsBack)
{
    state.unlock_password = "supervisor";
    state.user_password = "mine";
    auto w = open_window();
    QString asked_for;
    // Starts at the value that would fail, so the check also catches an unlock form that was never
    // opened.
    bool cancel_allowed = true;
    // Runs in the middle of the lock and returns at once, which ends it. During the call the
    // unlock password is the user's own, and afterwards the supervisor's is back.
    w->set_form_opener("frmLogin1", [&] {
        asked_for = state.unlock_password;
        cancel_allowed = !w->locking();
    });
    w->run_menu("mnu_lock");
    EXPECT_EQ(asked_for, "mine");
    EXPECT_FALSE(cancel_allowed);
    EXPECT_EQ(state.unlock_password, "supervisor");
    EXPECT_FALSE(w->locking());
}

// The session holds the stored verifiers, never a password: the box
// checks what is typed against the user's verifier.
TEST_F(MainWindowTest, LockWithoutAnUnlockFormShowsABoxOnlyThePasswordCloses)
{
    const QString supervisor = make_verifier("supervisor");
    state.unlock_password = supervisor;
    state.user_password = make_verifier("mine");
    auto w = open_window();
    w->show();
    // Two refusals are expected, one for the supervisor's password and one for the text of the
    // user's own verifier. The last entry, the right password, must raise no box.
    msg.expect("Invalid Password, try again!");
    msg.expect("Invalid Password, try again!");
    bool esc_closed_it = true;
    bool cancel_enabled = true;
    bool still_locked = false;
    // Queued before the lock is run, because run_menu does not return while the modal box stands.
    // The box's own event loop then calls this, and all typing is done from here.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        cancel_enabled = box->findChild<QPushButton*>("cmdCancel")->isEnabled();
        auto* pw = box->findChild<QLineEdit*>("txtPassword");
        QTest::keyClick(pw, Qt::Key_Escape);
        esc_closed_it = !box->isVisible();
        QTest::keyClicks(pw, "supervisor");
        QTest::keyClick(pw, Qt::Key_Return);
        pw->clear();
        QTest::keyClicks(pw, state.user_password);  // the verifier's own text opens nothing
        QTest::keyClick(pw, Qt::Key_Return);
        pw->clear();
        QTest::keyClicks(pw, "mine");
        QTest::keyClick(pw, Qt::Key_Return);
        still_locked = box->isVisible();
        // If the right password did not work, the box is closed by force. Otherwise run_menu would
        // never return, and the test would hang where it should fail.
        if (still_locked)
            box->done(QDialog::Rejected);
    });
    w->run_menu("mnu_lock");
    EXPECT_FALSE(still_locked) << "the user's own password did not unlock";
    EXPECT_FALSE(esc_closed_it);
    EXPECT_FALSE(cancel_enabled);
    EXPECT_EQ(msg.shown().at(0).title, "Login");
    EXPECT_EQ(state.unlock_password, supervisor);
}

TEST_F(MainWindowTest, SetDisplayPropertiesFillsTheScreen)
{
    auto w = open_window();
    w->show();
    w->run_menu("mnu_disp_prop");
    EXPECT_TRUE(w->isMaximized());
}

// ---- Automatic backup ----

TEST(AutoBackup, DueSeconds)
{
    struct Case {
        double minutes;
        std::vector<long long> due;  // within the first 130 seconds
    };
    // The interval is turned into whole seconds, and a backup is due at second 1 and at each
    // multiple: 0.26 minutes are 15.6 seconds, so 16, 32, 48. An interval of 0.001 minutes rounds
    // to 0 and leaves second 1 alone. Zero or less means no backups, not even the first.
    const Case cases[] = {
        {0, {}},
        {-1, {}},
        {0.5, {1, 30, 60, 90, 120}},
        {1, {1, 60, 120}},
        {0.26, {1, 16, 32, 48, 64, 80, 96, 112, 128}},  // 15.6 seconds round to 16
        {0.001, {1}},                                   // rounds to no interval at all
    };
    for (const Case& c : cases) {
        std::vector<long long> got;
        // Begins at second 0, which is a multiple of every interval but must not be due.
        for (long long s = 0; s <= 130; ++s)
            if (backup_due(s, c.minutes))
                got.push_back(s);
        EXPECT_EQ(got, c.due) << c.minutes;
    }
}

TEST(AutoBackup, FileNameAndArguments)
{
    const QDateTime when(QDate(2011, 3, 12), QTime(14, 30, 5));
    // Date and time follow each other with nothing between: 12-03-11 and 14-30-05 make
    // "12-03-1114-30-05". The seconds keep two backups of the same minute apart.
    EXPECT_EQ(backup_file_name("pharma", when), "pharma12-03-1114-30-05.backup");
    const BackupJob job =
        make_backup_job("/srv/backups", "pharma", "10.0.0.2", 5444, "kalmir", "secret", when);
    EXPECT_TRUE(job.error.isEmpty());
    EXPECT_EQ(job.file, "/srv/backups/pharma12-03-1114-30-05.backup");
    // The table of the users' verifiers is left out of the dump. The password is not among the
    // arguments either, as other users of a computer can often read a program's command line.
    EXPECT_EQ(job.args, (QStringList{"--file=/srv/backups/pharma12-03-1114-30-05.backup", "--format=c",
                                     "--use-set-session-authorization", "--exclude-table=public.user_verifiers"}));
    // Its connection, built as the log-on's: to another computer encrypted
    // and its password proved bound to the encryption.
    EXPECT_EQ(job.to.host, "10.0.0.2");
    EXPECT_EQ(job.to.port, 5444);
    EXPECT_EQ(job.to.user, "kalmir");
    EXPECT_EQ(job.to.database, "pharma");
    EXPECT_EQ(tool_connection_string(job.to),
              "host='10.0.0.2' port='5444' user='kalmir' dbname='pharma' connect_timeout='10' sslmode='verify-ca' "
              "channel_binding='require'");
    EXPECT_FALSE(job.args.join(' ').contains("secret"));
    EXPECT_FALSE(tool_connection_string(job.to).contains("secret"));
    // Here the folder and below the data file's name begin with a dash, which command-line tools
    // take for an option. Such a job is refused through its `error` and nothing is thrown.
    EXPECT_FALSE(make_backup_job("-", "pharma", "h", 1, "r", "", when).error.isEmpty());
    EXPECT_FALSE(make_backup_job("/srv", "-f/etc/x", "h", 1, "r", "", when).error.isEmpty());
}

// The interval as the data file's options row gives it, which any user
// may write: never below the settings screen's least choice, a minute.
TEST(AutoBackup, AnIntervalFromTheDataFileIsNoShorterThanAMinute)
{
    // Zero, negative, infinite and not-a-number values all come out as 0, which means no automatic
    // backup. A positive value below one minute is raised to 1, and from there on it is taken as
    // written.
    const struct {
        double written, taken;
    } cases[] = {
        {0, 0},       {-5, 0}, {std::nan(""), 0}, {HUGE_VAL, 0}, {1.0 / 60, 1},
        {0.5, 1},     {1, 1},  {10, 10},          {120, 120},
    };
    for (const auto& c : cases)
        EXPECT_EQ(automatic_backup_interval(c.written), c.taken) << c.written;
}

// A user who writes an interval of a second into the options row makes
// no workstation that logs on dump the data file every second.
TEST_F(MainWindowTest, AnIntervalOfASecondInTheOptionsRowIsTakenAsAMinute)
{
    // 0.0167 minutes is about one second. It is written to the row directly, as a user with his
    // own tool could do, so the limit has to be applied when the options are loaded.
    state.conn.run_sql("update cust_options set back_int = 0.0167, auto_back = '/tmp'");
    state.load_options();
    EXPECT_EQ(state.opt_back_int, 1);
    state.conn.run_sql("update cust_options set back_int = 30");
    state.load_options();
    EXPECT_EQ(state.opt_back_int, 30);
}

TEST_F(MainWindowTest, BackupsStartAtSecondOneAndEveryInterval)
{
    QTemporaryDir folder;
    // Put straight into `state`, past load_options and its least interval of a minute, so that
    // half a minute gives several backups within sixty ticks.
    state.opt_back_int = 0.5;
    state.opt_auto_back = folder.path();
    auto w = open_window();
    std::vector<long long> started;
    std::vector<BackupJob> jobs;
    // Takes the place of the real start, so no dump runs. The counter has already moved on when
    // this is called: the first job is noted at second 1.
    w->set_backup_starter([&](const BackupJob& j) {
        started.push_back(w->seconds());
        jobs.push_back(j);
    });
    for (int i = 0; i < 60; ++i) w->Timer2_Timer();
    EXPECT_EQ(w->Label1->text(), "60");
    EXPECT_EQ(started, (std::vector<long long>{1, 30, 60}));
    ASSERT_FALSE(jobs.empty());
    EXPECT_TRUE(jobs[0].file.startsWith(folder.path() + "/" + state.datafile));
    EXPECT_EQ(jobs[0].to.database, state.datafile);

    // The window need not be opened again for a new interval to count. The sixty ticks below pass
    // seconds 90 and 120, where the old interval would have started a backup.
    state.opt_back_int = 0;  // read afresh at every second
    started.clear();
    for (int i = 0; i < 60; ++i) w->Timer2_Timer();
    EXPECT_TRUE(started.empty());
}

TEST_F(MainWindowTest, AFailedBackupIsReportedOnTheStatusLine)
{
    state.opt_back_int = 1;
    state.opt_auto_back = app.filePath("no/such/folder");
    auto w = open_window();
    // Connected before the tick, so the end of the dump cannot slip by unheard. One tick is
    // enough, since second 1 is due whatever the interval.
    QSignalSpy done(w->dump_runner(), &DumpRunner::finished);
    w->Timer2_Timer();
    ASSERT_TRUE(done.wait(120000));
    EXPECT_FALSE(done.at(0).at(1).toBool());
    EXPECT_TRUE(w->statusBar()->currentMessage().startsWith("AUTOMATIC BACKUP FAILED: " +
                                                            app.filePath("no/such/folder/")))
        << w->statusBar()->currentMessage().toStdString();
}

TEST_F(MainWindowLogicTest, ABackupIsACustomFormatDumpOfTheDataFile)
{
    QTemporaryDir folder;
    const ConnParams p = file.params();
    // Uses the test server's own connection, so this is a real dump, unlike the recorded jobs
    // above.
    const BackupJob job = make_backup_job(folder.path(), file.name(), p.host, p.port, p.user, p.password,
                                          QDateTime::currentDateTime());
    DumpRunner runner;
    QSignalSpy done(&runner, &DumpRunner::finished);
    runner.start(job);
    ASSERT_TRUE(done.wait(120000));
    EXPECT_TRUE(done.at(0).at(1).toBool()) << done.at(0).at(2).toString().toStdString();
    QFile dump(job.file);
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    EXPECT_EQ(dump.read(5), QByteArray("PGDMP")) << "the custom format's signature";
    EXPECT_EQ(runner.running(), 0);
}

// ---- Regular customers expected ----

TEST(RegularCustomers, LookAheadWindow)
{
    struct Case {
        int day;
        bool next_month;
        int from, to;
    };
    // Up to the 28th the window runs from today to three days on: 26 gives 26 to 29. From the 29th
    // it turns to the next month and runs from 0 to 3, whatever the length of the month in hand.
    const Case cases[] = {{1, false, 1, 4}, {26, false, 26, 29}, {28, false, 28, 31},
                          {29, true, 0, 3}, {30, true, 0, 3},    {31, true, 0, 3}};
    for (const Case& c : cases) {
        const LookAhead w = look_ahead(QDate(2024, 1, c.day));
        EXPECT_EQ(w.next_month, c.next_month) << c.day;
        EXPECT_EQ(w.to, c.to) << c.day;
        if (!c.next_month) {
            EXPECT_EQ(w.from, c.from) << c.day;
        }
    }
}

TEST_F(MainWindowLogicTest, ExpectedCustomersAndTheirShortages)
{
    add_product(db(), 1, "PARACETAMOL");
    add_product(db(), 2, "AMOXY");
    add_product(db(), 3, "CETIRIZINE");
    add_stock(db(), 1, 1, 5, QDate(2030, 1, 1));
    add_stock(db(), 2, 2, 10, QDate(2030, 1, 1));
    add_stock(db(), 3, 3, 1, QDate(2030, 1, 1));
    add_customer(db(), 201, "ravi", "555");
    add_customer(db(), 202, "anil", "666");
    add_customer(db(), 203, "late", "777");
    add_monthly(db(), 201, 1, 4, 26);
    // Demand is summed over customers before it is set against the stock: 4 and 3 are each covered
    // by 5 units, but together they are not.
    add_monthly(db(), 202, 1, 3, 28);   // with 201: 7 of product 1 against 5 in stock
    add_monthly(db(), 202, 2, 10, 27);  // exactly the stock: not short
    add_monthly(db(), 203, 3, 9, 29);   // outside the window of the 26th
    add_monthly(db(), 999, 3, 9, 26);   // no such customer: left out of the list

    // The window runs from 26 to 29. Customer 203's day is 29 and he is not listed, so the upper
    // end itself lies outside.
    const auto on_26th = expected_customers(db(), QDate(2024, 5, 26));
    ASSERT_EQ(on_26th.size(), 2u);
    // The order is by name, ANIL before RAVI, although RAVI has the lower code.
    EXPECT_EQ(on_26th[0].name, "ANIL");
    EXPECT_EQ(on_26th[0].phone, "666");
    EXPECT_EQ(on_26th[1].code, 201);

    // Shortages are worked out from the monthly entries alone, so customer 999 counts here
    // although he is missing from the list of customers.
    const auto short_26th = regular_shortages(db(), QDate(2024, 5, 26));
    ASSERT_EQ(short_26th.size(), 2u);
    EXPECT_EQ(short_26th[0].product, "CETIRIZINE");  // customer 999's 9 against 1
    EXPECT_EQ(short_26th[1].product, "PARACETAMOL");
    EXPECT_EQ(short_26th[1].qty, 7);
    EXPECT_EQ(short_26th[1].stock, 5);

    // On 30 May the window is 0 to 3 of June, so day 2 falls in it while the entries for days 26
    // to 29 do not. He wants 1 of a product with 10 in stock, hence no shortage.
    add_monthly(db(), 203, 2, 1, 2);
    const auto on_30th = expected_customers(db(), QDate(2024, 5, 30));
    ASSERT_EQ(on_30th.size(), 1u);
    EXPECT_EQ(on_30th[0].code, 203);
    EXPECT_TRUE(regular_shortages(db(), QDate(2024, 5, 30)).empty());
}

TEST_F(MainWindowLogicTest, ACustomersProductsCountOnlyStockNotExpiredBeforeThisMonth)
{
    add_product(db(), 1, "paracetamol");
    add_product(db(), 2, "amoxy");
    add_stock(db(), 1, 1, 5, QDate(2024, 5, 1));   // expires this month: counts
    add_stock(db(), 2, 1, 7, QDate(2024, 4, 1));   // expired last month
    add_stock(db(), 3, 2, 9, QDate(2023, 12, 1));  // only expired stock
    add_monthly(db(), 201, 1, 2, 10);
    add_monthly(db(), 201, 2, 1, 10);
    // Seen from 20 May the line is drawn at 1 May: of product 1 the 5 units count and the 7 do
    // not. Product 2 has only expired stock and must still be listed, with a stock of 0.
    const auto got = customer_products(db(), 201, QDate(2024, 5, 20));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].name, "PARACETAMOL");
    EXPECT_EQ(got[0].qty, 2);
    EXPECT_EQ(got[0].stock, 5);
    EXPECT_EQ(got[1].stock, 0);
}

TEST_F(MainWindowTest, ExpectedRegCustAndRegCsShortShowTheirLists)
{
    const LookAhead la = look_ahead(QDate::currentDate());
    // The test runs on whatever day it is, so the customer's day is taken from the window itself.
    // Near the end of a month the window begins at 0, which is no day, and the 1st is used.
    const int day = la.next_month ? 1 : la.from;
    auto w = open_window();
    w->show();
    w->Command3_Click();
    w->Command1_Click();
    EXPECT_TRUE(w->mdi()->subWindowList().isEmpty()) << "nobody expected: nothing shown";

    add_product(db(), 1, "PARACETAMOL");
    add_stock(db(), 1, 1, 1, QDate::currentDate().addYears(1));
    add_customer(db(), 201, "ravi", "555");
    add_monthly(db(), 201, 1, 4, day);

    w->Command3_Click();
    ASSERT_TRUE(w->reg_cust_form);
    QTableWidget* g1 = w->reg_cust_form->g1;
    ASSERT_EQ(g1->rowCount(), 1);
    EXPECT_EQ(g1->item(0, 0)->text(), "RAVI");
    EXPECT_TRUE(g1->isColumnHidden(2));
    // The customer's code travels in a hidden column of the row, so the row can be tied to its
    // customer though the user sees only name and phone.
    EXPECT_EQ(g1->item(0, 2)->text(), "201");
    QTableWidget* g2 = w->reg_cust_form->g2;
    ASSERT_EQ(g2->rowCount(), 1);
    EXPECT_EQ(g2->item(0, 1)->text(), "PARACETAMOL");
    EXPECT_EQ(g2->item(0, 3)->text(), "1");

    w->Command1_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Tests as false only after the form has really been deleted, which is why the deferred
    // deletes are run just above.
    EXPECT_FALSE(w->reg_cust_form) << "the list closes when another screen is activated";
    ASSERT_TRUE(w->reg_short_form);
    EXPECT_EQ(w->reg_short_form->windowTitle(), "Regular Customers's Shortages");
    ASSERT_EQ(w->reg_short_form->g1->rowCount(), 1);
    // The quantity wanted is 4 and the next column, the stock, is 1.
    EXPECT_EQ(w->reg_short_form->g1->item(0, 1)->text(), "4");
    EXPECT_EQ(w->reg_short_form->g1->item(0, 2)->text(), "1");

    QTest::keyClick(w->reg_short_form->g1, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w->reg_short_form) << "Esc closes it";
}

TEST_F(MainWindowTest, ProductsWithoutStockShowInRed)
{
    const LookAhead la = look_ahead(QDate::currentDate());
    add_product(db(), 1, "PARACETAMOL");
    add_customer(db(), 201, "ravi", "555");
    add_monthly(db(), 201, 1, 4, la.next_month ? 1 : la.from);
    auto w = open_window();
    w->show();
    w->Command3_Click();
    ASSERT_TRUE(w->reg_cust_form);
    QTableWidget* g2 = w->reg_cust_form->g2;
    ASSERT_EQ(g2->rowCount(), 1);
    // There is no stock row for this product at all, and the list says so in words where it
    // otherwise shows a number.
    EXPECT_EQ(g2->item(0, 3)->text(), "No Stock");
    EXPECT_EQ(g2->item(0, 1)->background().color(), QColor(255, 0, 0));
}

TEST_F(MainWindowTest, MasterListMenusAskWhereToPrint)
{
    auto w = open_window();
    const struct {
        const char* menu;
        const char* question;
    } cases[] = {{"mnu_cit_list", "Print to draft printer?"},
                 {"mnu_man_lst", "Print to draft printer?"},
                 {"mnu_led_grp_lst", "Print to draft printer?"},
                 {"stk_tax", "Print To Printer?"}};
    for (const auto& c : cases) {
        // Boxes are gathered afresh for each menu; otherwise the question asked by one menu would
        // still be in the list and pass for the next one's.
        msg.clear();
        msg.set_lenient(true);  // the report sequence's own boxes (no printer here) are not the point
        w->run_menu(c.menu);
        QStringList prompts;
        for (const ShownBox& b : msg.shown()) prompts << b.prompt;
        // Looks for the question as a whole prompt, not as a part of one, among whatever other
        // boxes the report raised.
        EXPECT_TRUE(prompts.contains(c.question)) << c.menu << ": " << prompts.join(" | ").toStdString();
    }
    msg.clear();
}

// A workstation's program folder set up by a copy of 8.3R alone (TARVO_HOME)
// prints from the templates beside the program, and sounds from there.
TEST_F(MainWindowTest, AProgramFolderOfOnly83RFindsTheTemplatesAndSoundsBesideTheProgram)
{
    // Makes sure of the setting first: with a reports folder in the program folder, the search
    // beside the program would not be put to use.
    ASSERT_FALSE(QFileInfo::exists(app.filePath("reports")));
    tarvo::test::CatchPreviews previews;
    msg.set_lenient(true);
    ReportRun run;
    run.folder = "mas_rpts";
    run.base_name = "city_list";
    run.output = ReportOutput::preview;
    const ReportResult r = run_report(state, run);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(previews.requests().size(), 1u);
    for (const ShownBox& b : msg.shown())
        EXPECT_FALSE(b.prompt.startsWith("REPORT TEMPLATE NOT FOUND")) << b.prompt.toStdString();
    EXPECT_TRUE(QFileInfo::exists(sound_file(state.app_path, "WAIT")));
    msg.clear();
}

TEST_F(MainWindowTest, SoldItemListButtonRunsTheMenusCommand)
{
    auto w = open_window();
    int shown = 0;
    w->set_menu_handler("sold_items", [&] { ++shown; });
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    EXPECT_EQ(shown, 1);
}

// ---- Web window ----

TEST(WebWindow, ControlsAndCaptions)
{
    frmBrowser b;
    QStringList keys;
    // The order of the buttons counts as well as their names, as the two lists are compared whole.
    for (QAction* a : b.tbToolBar->actions()) keys << a->objectName();
    EXPECT_EQ(keys, (QStringList{"Back", "Forward", "Stop", "Refresh", "Home", "Search"}));
    EXPECT_EQ(b.lblAddress->text(), "&Address:");
    EXPECT_EQ(b.cboAddress->currentText(), QString(frmBrowser::default_address));
    EXPECT_FALSE(b.timTimer->isActive());
    EXPECT_EQ(b.timTimer->interval(), 5);
    // The timer follows the loading state in the caption.
    b.timTimer->start();
    b.timTimer_Timer();
    EXPECT_FALSE(b.timTimer->isActive()) << "not busy: the timer switches itself off";
}

// A page engine as the program registers one: what the window asked of it.
class RecordingPage : public WebPage {
public:
    using WebPage::WebPage;
    // Static because the window makes its page itself through the registered maker, and the test
    // has no say in which object it gets. The list outlives the page, so each test that uses it
    // must clear it first.
    static QStringList asked;
    QString title_;
    void load(const QUrl& url) override { asked << "load " + url.toString(); }
    void back() override { asked << "back"; }
    void forward() override { asked << "forward"; }
    void reload() override { asked << "reload"; }
    void stop() override { asked << "stop"; }
    QString title() const override { return title_; }
};
QStringList RecordingPage::asked;

TEST(WebWindow, ShowsItsPagesThroughTheRegisteredEngine)
{
    RecordingPage::asked.clear();
    // Has to be registered before the browser window is made, since the page is already there when
    // its constructor has run.
    set_web_page_maker([](QWidget* parent) -> WebPage* { return new RecordingPage(parent); });
    // Takes the engine away again even when an ASSERT leaves the test early. If it stayed
    // registered, the test below for a window without an engine would get this page. Declared
    // before the window, it is destroyed after it.
    struct Unregister {
        ~Unregister() { set_web_page_maker(nullptr); }
    } unregister;
    frmBrowser b;
    auto* page = dynamic_cast<RecordingPage*>(b.brwWebBrowser);
    ASSERT_NE(page, nullptr);
    b.Form_Load();
    for (const char* key : {"Back", "Forward", "Refresh", "Stop"}) b.tbToolBar_ButtonClick(key);
    b.cboAddress->setEditText("www.dsouza-medicals.in/rates/D'Souza list");
    b.cboAddress_Click();
    EXPECT_EQ(RecordingPage::asked,
              (QStringList{"load " + QString(frmBrowser::home_page), "back", "forward", "reload", "stop",
                           "load http://www.dsouza-medicals.in/rates/D'Souza list"}));
    // While a page loads the caption says so; once loaded it is the page's title.
    emit page->loadStarted();
    EXPECT_TRUE(b.busy());
    b.timTimer_Timer();
    EXPECT_EQ(b.windowTitle(), "Working...");
    page->title_ = "D'Souza Medicals - price list";
    // The caption changes on this signal without another call of the timer, and it takes the title
    // as it stands now, so the title is set first.
    emit page->loadFinished();
    EXPECT_FALSE(b.busy());
    EXPECT_EQ(b.windowTitle(), "D'Souza Medicals - price list");
}

TEST(WebWindow, WithoutAnEngineShowsTheAddressAskedFor)
{
    frmBrowser b;
    b.Form_Load();
    // With no engine registered the window fills the page's place with a text view, and that is
    // how the fallback is recognised.
    auto* view = b.brwWebBrowser->findChild<QTextBrowser*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->toPlainText().contains(frmBrowser::home_page));
    EXPECT_TRUE(view->toPlainText().contains("no web page engine"));
}

TEST(MainWindow, ShowsChildFormsOnceAtTheTopLeft)
{
    SharedState state;
    state.company_name = "DEMO MEDICALS";
    MDIForm1 w(state);
    w.show();
    EXPECT_TRUE(w.windowTitle().contains("DEMO MEDICALS"));
    auto* form = new QLabel("child");
    w.show_child(form);
    // The same form shown again must be found on the desk and not be given a second frame.
    w.show_child(form);
    ASSERT_EQ(w.mdi()->subWindowList().size(), 1);
    EXPECT_EQ(w.mdi()->subWindowList()[0]->pos(), QPoint(0, 0));
}
