// The main window's bill menus: "Cash Bill" (F1, `mmsal`) and "Counter
// Bill" (F2, `count_bill`). A second choice of a menu brings the open
// screen forward.
#pragma once

#include "sale_bill_form.h"

#include <QString>
#include <functional>

namespace tarvo {
class Desk;
struct SharedState;
}  // namespace tarvo

namespace tarvo::billing {

void register_billing_menus(Desk& window, SharedState& state);

// The menu `menu` opens the screen `make` builds, once: a second choice
// brings the open screen forward. Every member's menu is registered so.
using SaleBillMaker = std::function<SaleBillForm*(SharedState& state, SwitchReader rights)>;
void register_sale_bill_menu(Desk& window, SharedState& state, const QString& menu, SaleBillMaker make);

}  // namespace tarvo::billing
