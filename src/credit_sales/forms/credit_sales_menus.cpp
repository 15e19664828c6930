#include "credit_sales_menus.h"

#include "billing/forms/billing_menus.h"
#include "creditbill.h"

namespace tarvo::credit_sales {

void register_credit_sales_menus(Desk& window, SharedState& state)
{
    billing::register_sale_bill_menu(
        window, state, "credit_bill",
        [](SharedState& s, billing::SwitchReader rights) { return new creditbill(s, std::move(rights)); });
}

}  // namespace tarvo::credit_sales
