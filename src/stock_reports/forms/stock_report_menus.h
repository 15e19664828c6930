// The main window's stock report menus: "Current Stock" (Ctrl+S,
// `mnu_shlf_stk`), "Stock As On" (`mnu_stk_as_on`), "Expired Stock"
// (`mnu_exp_stk`), "Stock Statement For Bank" (`mnu_stk_bnk`), "Opening
// Stock" (`mnu_op_stk`), "Short Supplied" (`mnu_short_sup`), "Profit
// Reports" (`mnu_profit`), "Purchases Productwise" (`mnu_prod_pur`) and
// "Sales" (`mnu_act_sal`), "Cash Collection User" (`cash_user`),
// "Transaction Graph" (`tra_gra`), "Sold Item List" (`sold_items`, also the
// toolbar's Command2), "Products Not Sold ( Agewise )" (`mnu_stk_non_age`),
// and the form opener "bar_code" of the label hand-overs. A second
// choice of a menu brings the open screen forward.
#pragma once

namespace tarvo {
class Desk;
struct SharedState;
}  // namespace tarvo

namespace tarvo::stock_reports {

void register_stock_report_menus(Desk& window, SharedState& state);

}  // namespace tarvo::stock_reports
