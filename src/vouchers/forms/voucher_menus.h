// The main window's voucher menus: "Receipt" (Ctrl+R, `mnu_rec`) and
// "Payment" (Ctrl+P, `mnu_pay`), "Journal" (Ctrl+J, `mnu_jou`) and "Contra"
// (Ctrl+E, `mnu_con`). A second
// choice of a menu brings the open screen forward.
#pragma once

namespace tarvo {
class Desk;
struct SharedState;
}  // namespace tarvo

namespace tarvo::vouchers {

void register_voucher_menus(Desk& window, SharedState& state);

}  // namespace tarvo::vouchers
