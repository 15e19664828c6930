// The main window's menus of the books of account: "Day Book"
// (`mnu_day_bok`), "Ledger" (Ctrl+L, `mnu_led_rep`), "Ledger Printing"
// (`mnu_led_prt`), "Trial Balance" (`mnu_trial_bal`), "Profit Loss"
// (`mnu_pro_los`), "Balance Sheet" (`mnu_bal_sht`), "Payables"
// (`mnu_act_payables`), "Receivables" (`mnu_receivables`), "VAT Reports"
// (`mnu_VAT_rep`) and "VAT Reports ( Inv )" (`mnu_stk_out_rep`). A second
// choice of a menu brings the open screen forward.
#pragma once

namespace tarvo {
class Desk;
struct SharedState;
}  // namespace tarvo

namespace tarvo::account_reports {

void register_account_report_menus(Desk& window, SharedState& state);

}  // namespace tarvo::account_reports
