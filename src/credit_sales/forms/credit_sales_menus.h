// The main window's credit-sales menus: "Credit Bill" (Ctrl+F1,
// `credit_bill`) and "Debit Note" (F3, `mnu_db_note`), with the debit
// note's finder `find_debit`. A second choice brings the open screen forward.
#pragma once

namespace tarvo {
class Desk;
struct SharedState;
}  // namespace tarvo

namespace tarvo::credit_sales {

void register_credit_sales_menus(Desk& window, SharedState& state);

}  // namespace tarvo::credit_sales
