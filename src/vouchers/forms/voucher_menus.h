// The main window's voucher menus: "Receipt" (Ctrl+R, `mnu_rec`) and
// "Payment" (Ctrl+P, `mnu_pay`), "Journal" (Ctrl+J, `mnu_jou`) and "Contra"
// (Ctrl+E, `mnu_con`). A second
// choice of a menu brings the open screen forward.
#pragma once

#include <QString>

namespace tarvo {
class Desk;
struct SharedState;
}  // namespace tarvo

namespace tarvo::vouchers {

void register_voucher_menus(Desk& window, SharedState& state);

// Hands a saved voucher to the entry screen of its type for modification,
// as other screens open one (the ledger zoom's double click): the screen
// is loaded when it is not open; only a screen with no line in hand takes
// it, after "OPEN FOR MODIFICATION?" (No closes that screen); Yes loads the
// voucher through the screen's hand-over value and brings it forward. False
// when no screen of the window takes the type or nothing was opened.
bool hand_voucher_over(Desk& window, SharedState& state, const QString& v_type, long vno);

}  // namespace tarvo::vouchers
