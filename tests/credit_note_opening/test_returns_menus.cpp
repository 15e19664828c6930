// F7 "Credit Note" and Ctrl+F7 "Opening Stock" open their screens in the
// main window, one of each: the credit note maximised, the opening stock as
// a normal window at the desk's top left whenever it comes forward.
#include "main_window/forms/mdiform1.h"
#include "credit_note_opening/forms/returns_menus.h"
#include "returns_fixture.h"
#include "support/wait.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

namespace tarvo::credit_note_opening {
namespace {

using namespace tarvo::credit_note_opening::test;

class ReturnsMenus : public ReturnsTest {};

TEST_F(ReturnsMenus, OneScreenEachPlacedAsTheMemberSays)
{
    msg.set_lenient(true);  // whatever the main window's own start says
    state.app_path = QDir::tempPath();
    MDIForm1 main(state);
    register_returns_menus(main, state);
    main.show();
    for (const char* menu : {"mcr_note", "mnu_op", "mcr_note"}) ASSERT_TRUE(main.run_menu(menu)) << menu;
    QApplication::processEvents();
    QMdiSubWindow* note = nullptr;
    QMdiSubWindow* opening_stock = nullptr;
    for (QMdiSubWindow* w : main.mdi()->subWindowList())
        (w->widget()->objectName() == "cr_note" ? note : opening_stock) = w;
    ASSERT_EQ(main.mdi()->subWindowList().size(), 2);
    ASSERT_TRUE(note && opening_stock);
    EXPECT_EQ(opening_stock->widget()->objectName(), "opening");
    EXPECT_TRUE(tarvo::test::active_sub_window_is(main.mdi(), note));
    EXPECT_TRUE(note->isMaximized());

    // Moved and maximised meanwhile, the opening stock comes back normal at the top left.
    opening_stock->showMaximized();
    note->setFocus();
    ASSERT_TRUE(main.run_menu("mnu_op"));
    EXPECT_TRUE(tarvo::test::active_sub_window_is(main.mdi(), opening_stock));
    EXPECT_FALSE(opening_stock->isMaximized());
    EXPECT_EQ(opening_stock->pos(), QPoint(0, 0));

    // The credit note closes with its lines: they wait as the user's drafts.
    add(stock_in::cr_note_member(), units_line(7, 3));
    ASSERT_TRUE(main.run_menu("mcr_note"));
    main.mdi()->closeActiveSubWindow();
    EXPECT_TRUE(tarvo::test::sub_windows_are(main.mdi(), 1));
}

}  // namespace
}  // namespace tarvo::credit_note_opening
