#include "masters_fixture.h"

#include "main_window/forms/mdiform1.h"
#include "masters/forms/master_menus.h"
#include "masters/forms/product_form.h"
#include "support/wait.h"

#include <QMdiArea>
#include <QMdiSubWindow>

using namespace tarvo;
using namespace tarvo::masters;
using namespace tarvo::test;

// The main window's product and manufacturer menus open their forms, one
// of each, brought to the front when chosen again.
TEST_F(MastersTest, MenusOpenTheirFormsOnceInTheMainWindow)
{
    msg.set_lenient(true);  // whatever the main window's own start says
    state.app_path = QDir::tempPath();
    MDIForm1 main(state);
    register_master_menus(main, state);
    main.show();
    for (const char* menu :
         {"mnu_prod_add", "mnu_prod_mod", "mnu_prod_mod1", "mnu_prod_lst", "mnu_man_add", "mnu_man_mod"}) {
        ASSERT_TRUE(main.run_menu(menu)) << menu;
    }
    ASSERT_TRUE(main.run_menu("mnu_prod_add"));
    QApplication::processEvents();
    int medicines = 0;
    QStringList names;
    for (QMdiSubWindow* w : main.mdi()->subWindowList()) {
        names << w->widget()->objectName();
        medicines += qobject_cast<medicine*>(w->widget()) ? 1 : 0;
    }
    EXPECT_EQ(medicines, 1);
    EXPECT_EQ(names.size(), 6) << names.join(",").toStdString();
    EXPECT_TRUE(tarvo::test::active_screen_is(main.mdi(), "medicine"));
}
