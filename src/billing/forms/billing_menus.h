// The main window's bill menus: "Cash Bill" (F1, `mmsal`) and "Counter
// Bill" (F2, `count_bill`). A second choice of a menu brings the open
// screen forward. The bill forms are also the desk's forms "cashbill" and
// "counter", which the bill finder opens to hand a bill over.
#pragma once

#include <QString>

namespace tarvo {
class Desk;
struct SharedState;
}  // namespace tarvo

namespace tarvo::billing {

class SaleBillForm;

void register_billing_menus(Desk& window, SharedState& state);

// The open bill form of that name, opened by the desk's form opener when it
// is not; null when the desk has no such form.
SaleBillForm* open_bill_form(Desk& window, const QString& form_name);

}  // namespace tarvo::billing
