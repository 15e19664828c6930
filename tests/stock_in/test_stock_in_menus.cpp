// F5 " Purchases" and F6 "Delivery Note" open their screens in the main
// window, one of each, brought forward when chosen again.
#include "main_window/forms/mdiform1.h"
#include "stock_in/forms/delivery.h"
#include "stock_in/forms/purchase.h"
#include "stock_in/forms/stock_in_menus.h"
#include "stock_in/stock_in_data.h"
#include "stock_in_fixture.h"
#include "support/wait.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <gtest/gtest.h>

namespace tarvo::stock_in {
namespace {

using namespace tarvo::stock_in::test;

// Runs one main window through its menu names and checks which stock entry screens stand in it
// afterwards. The same window and data file serve the whole test, so each step starts from what
// the last one left: two empty screens, then a draft line that makes the purchase screen refuse to
// close, then a label request from the delivery note. Messages are read from the recorded list.
class StockInMenus : public tarvo::test::DataFileTest {};

TEST_F(StockInMenus, OpenOnceAndRefuseToCloseWithLines)
{
    add_supplier(db(), 201, "ACME PHARMA");
    add_panel_account(db(), 301, "FREIGHT INWARD");
    msg.set_lenient(true);  // whatever the main window's own start says
    state.app_path = QDir::tempPath();
    MDIForm1 main(state);
    register_stock_in_menus(main, state);
    main.show();
    // Four choices of two menus: a second window for either would show up in the names below.
    for (const char* menu : {"mmpur", "mnu_del_note", "mmpur", "mnu_del_note"})
        ASSERT_TRUE(main.run_menu(menu)) << menu;
    QApplication::processEvents();
    QStringList names;
    for (QMdiSubWindow* w : main.mdi()->subWindowList()) names << w->widget()->objectName();
    EXPECT_EQ(names, (QStringList{"purchase", "delivery"}));
    ASSERT_TRUE(tarvo::test::active_screen_is(main.mdi(), "delivery"));
    EXPECT_EQ(main.mdi()->activeSubWindow()->widget()->windowTitle(), "Delivery Note");

    // An empty screen closes; one holding lines stays open with its message.
    ASSERT_TRUE(main.run_menu("mmpur"));
    ASSERT_TRUE(tarvo::test::active_screen_is(main.mdi(), "purchase"));
    auto* form = tarvo::test::active_form<StockInEntryForm>(main.mdi());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), " Purchases");
    // Written straight to the data file, behind the open screen, which still holds no line and
    // therefore closes.
    add_stock_line(db(), purchase_member(), entry_header(201), stock_line(0, 1, 0, 1), 1, false);
    main.mdi()->closeActiveSubWindow();
    EXPECT_TRUE(tarvo::test::sub_windows_are(main.mdi(), 1));
    // Taken before reopening, so that index "before" is the first box the reopening shows,
    // whatever came earlier.
    const int before = int(msg.shown().size());
    ASSERT_TRUE(main.run_menu("mmpur"));  // reopened: the draft comes back
    ASSERT_TRUE(tarvo::test::comes([&] { return int(msg.shown().size()) > before; }, "a box on reopening",
                                   [] { return std::string("none"); }));
    EXPECT_EQ(msg.shown().at(before).prompt, "UN SAVED PURCHASE ITEMS RETREIVED.");
    ASSERT_TRUE(tarvo::test::active_screen_is(main.mdi(), "purchase"));
    main.mdi()->closeActiveSubWindow();
    tarvo::test::settle();
    EXPECT_EQ(msg.shown().back().prompt, "SAVE THE PURCHASES BEFORE CLOSING");
    // The delivery note and the purchase that refused to close.
    EXPECT_EQ(main.mdi()->subWindowList().size(), 2);

    // "PRINT B.CODE" asks the main window for its label form.
    int labels_opened = 0;
    LabelSource handed;
    main.set_hand_over_opener<LabelSource>("bar_code", [&](const LabelSource& l) {
        ++labels_opened;
        handed = l;
    });
    ASSERT_TRUE(main.run_menu("mnu_del_note"));
    ASSERT_TRUE(tarvo::test::active_screen_is(main.mdi(), "delivery"));
    auto* note = tarvo::test::active_form<StockInEntryForm>(main.mdi());
    ASSERT_NE(note, nullptr);
    // Set by hand in place of a SAVE; the label form must be handed this number.
    note->last_saved_vno = 17;
    note->Command3->click();
    EXPECT_EQ(labels_opened, 1);
    EXPECT_EQ(handed.voucher, 17);
}

}  // namespace
}  // namespace tarvo::stock_in
