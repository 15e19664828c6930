// The main window's bill menus: "Cash Bill" (F1, `mmsal`) and "Counter
// Bill" (F2, `count_bill`). A second choice of a menu brings the open
// screen forward.
#pragma once

namespace tarvo {
class Desk;
struct SharedState;
}  // namespace tarvo

namespace tarvo::billing {

void register_billing_menus(Desk& window, SharedState& state);

}  // namespace tarvo::billing
