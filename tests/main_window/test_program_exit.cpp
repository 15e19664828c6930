// The end of the program: Exit asks every open screen first, then shows the
// backup form, and the program ends once that form is closed.
#include "main_window/forms/mdiform1.h"
#include "main_window_menus.h"
#include "main_window_fixture.h"
#include "support/wait.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

using namespace tarvo;

namespace {

class ProgramExitTest : public tarvo::test::ProgramFolderTest {
protected:
    ProgramExitTest()
    {
        state.sel_datafile = file.name();
        // A supplier and an expense account, without which the purchase
        // screen does not open.
        db().run_sql(
            "insert into ledger_acts (code, name, type) values (500, 'SUPPLIER ONE', 23), "
            "(501, 'FREIGHT', 34)");
    }

    // The main window as the log-on opens it, with every subsystem's menus.
    std::unique_ptr<MDIForm1> open_window()
    {
        auto w = std::make_unique<MDIForm1>(state);
        w->Timer2->stop();
        register_main_window_menus(*w, state);
        w->show();
        QApplication::processEvents();
        return w;
    }

    // "Exit" (the menu Ctrl+X runs), with the program's event loop
    // running. Returns whether the program ended (its loop quit because
    // its last window closed); a modal form shown meanwhile is recorded
    // and closed as the user would close it.
    bool exit_program(MDIForm1& w, QStringList& forms_shown, bool& window_stood_behind)
    {
        QTimer watcher;
        watcher.setInterval(20);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                if (!forms_shown.contains(m->objectName())) {
                    forms_shown << m->objectName();
                    window_stood_behind = w.isVisible();
                }
                m->close();
            }
        });
        watcher.start();
        QTimer::singleShot(0, [&] { w.run_menu("mnu_ext"); });
        // Should the program not end, the loop is left all the same.
        QTimer::singleShot(tarvo::test::state_wait_ms, [] { QCoreApplication::exit(1); });
        return QCoreApplication::exec() == 0;
    }
};

}  // namespace

TEST_F(ProgramExitTest, AScreenThatRefusesToCloseStopsTheExit)
{
    // An unsaved purchase line of this user, which the purchase brings back.
    db().run_sql(
        "insert into inventory (code, mcode, op, p_sqty, packing, supcode, modify, unsaved) "
        "values (900, 0, 3, 1, 10, 500, ?, 3)",
        {state.cur_user_id});
    auto w = open_window();
    msg.expect("UN SAVED PURCHASE ITEMS RETREIVED.");
    ASSERT_TRUE(w->run_menu("mmpur"));
    ASSERT_EQ(w->mdi()->subWindowList().size(), 1);

    msg.expect("SAVE THE PURCHASES BEFORE CLOSING");
    QStringList forms;
    bool behind = false;
    QTimer::singleShot(300, [] { QCoreApplication::exit(2); });  // the window stays: nothing ends the loop
    EXPECT_FALSE(exit_program(*w, forms, behind));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(forms.isEmpty()) << "no backup form while a screen stays open: "
                                 << forms.join(",").toStdString();
    EXPECT_EQ(w->mdi()->subWindowList().size(), 1);
}

TEST_F(ProgramExitTest, ExitClosesTheScreensShowsTheBackupFormAndEndsAfterIt)
{
    auto w = open_window();
    ASSERT_TRUE(w->run_menu("mmpur"));
    ASSERT_TRUE(w->run_menu("mnu_usr_add"));
    ASSERT_EQ(w->mdi()->subWindowList().size(), 2);

    QStringList forms;
    bool behind = false;
    EXPECT_TRUE(exit_program(*w, forms, behind)) << "the program did not end";
    EXPECT_EQ(forms, QStringList{"backup"});
    EXPECT_TRUE(behind) << "the backup form is shown while the main window still stands";
    EXPECT_FALSE(w->isVisible());
}
