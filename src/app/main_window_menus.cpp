#include "main_window_menus.h"

#include "main_window/forms/mdiform1.h"
#include "core/shared_state.h"
#include "users/forms/user_menus.h"
#include "maintenance/forms/backup.h"
#include "masters/forms/master_menus.h"
#include "stock_in/forms/stock_in_menus.h"
#include "vouchers/forms/voucher_menus.h"

namespace tarvo {

void register_main_window_menus(MDIForm1& w, SharedState& state)
{
    masters::register_master_menus(w, state);
    register_user_menus(w, state);
    stock_in::register_stock_in_menus(w, state);
    vouchers::register_voucher_menus(w, state);
    // "Back Up" and the closing of the window show the backup form; the
    // program ends when it closes as the last window.
    auto show_backup = [&state, &w] {
        auto* form = new backup(state, &w);
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
    };
    w.set_form_opener("backup", show_backup);
    w.set_menu_handler("mnu_bck_up", show_backup);
}

}  // namespace tarvo
