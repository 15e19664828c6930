// The main window's bill menus: "Cash Bill" (F1, `mmsal`) and "Counter
// Bill" (F2, `count_bill`). A second choice of a menu brings the open
// screen forward. The bill forms are also the desk's forms by their member's
// form name ("cashbill", "counter", …), which the bill finder opens to hand
// a bill over.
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

// The menu `menu` and the desk's form `form_name` open the screen `make`
// builds, once: a second choice brings the open screen forward. Every
// member's menu is registered so.
using SaleBillMaker = std::function<SaleBillForm*(SharedState& state, SwitchReader rights)>;
void register_sale_bill_menu(Desk& window, SharedState& state, const QString& menu, const QString& form_name,
                             SaleBillMaker make);

// The open bill form of that name, opened by the desk's form opener when it
// is not; null when the desk has no such form.
SaleBillForm* open_bill_form(Desk& window, const QString& form_name);

}  // namespace tarvo::billing
