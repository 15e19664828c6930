#include "main_window_menus.h"

#include "main_window/forms/mdiform1.h"
#include "account_reports/forms/account_report_menus.h"
#include "billing/credit_posting.h"
#include "billing/forms/billing_menus.h"
#include "billing/held_lines.h"
#include "core/shared_state.h"
#include "credit_sales/forms/credit_sales_menus.h"
#include "users/forms/user_menus.h"
#include "maintenance/forms/backup.h"
#include "maintenance/forms/maintenance_menus.h"
#include "masters/forms/master_menus.h"
#include "orders/forms/orders_menus.h"
#include "credit_note_opening/forms/returns_menus.h"
#include "stock_in/forms/stock_in_menus.h"
#include "stock_in/stock_in_data.h"
#include "stock_reports/forms/stock_report_menus.h"
#include "vouchers/forms/voucher_menus.h"

namespace tarvo {

void register_main_window_menus(MDIForm1& w, SharedState& state)
{
    masters::register_master_menus(w, state);
    register_user_menus(w, state);
    stock_in::register_stock_in_menus(w, state);
    vouchers::register_voucher_menus(w, state);
    billing::register_billing_menus(w, state);
    credit_sales::register_credit_sales_menus(w, state);
    credit_note_opening::register_returns_menus(w, state);
    // The service tools post a credit bill's sales voucher as its SAVE does.
    register_maintenance_menus(w, state, [](Db& db, long long vno) { billing::post_credit_bill(db, long(vno)); });
    // "Release Locked Data" frees the stock-in's and the sale bills' marks
    // by their own rules of what is saved and what a draft is.
    w.set_marks_releases({{"inventory", stock_in::release_drafts_of}, {"bills", billing::release_drafts_of}});
    account_reports::register_account_report_menus(w, state);
    // The bill forms' manufacturer window lists the manufacturer's products.
    w.set_hand_over_opener<ManufacturerProducts>(
        "frm_prod", [&state, &w](const ManufacturerProducts& p) { masters::open_frm_prod(w, state, p); });
    stock_reports::register_stock_report_menus(w, state);
    orders::register_order_menus(w, state);
    // "Back Up" shows the backup form beside the work; the closing of the
    // window shows it until the user closes it, and the program ends after.
    w.set_form_opener("backup", [&state, &w] {
        backup form(state, &w);
        form.exec();
    });
    w.set_menu_handler("mnu_bck_up", [&state, &w] {
        auto* form = new backup(state, &w);
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
    });
}

}  // namespace tarvo
