/*
 * Passes the regular customers' report settings to the shared MasterListForm base and keeps
 * pointers to four of its options, looked up by control name.
 */
#include "reg_cust_list.h"

#include "masters/reg_customers.h"

namespace tarvo::masters {

reg_cust_list::reg_cust_list(SharedState& state, QWidget* parent)
    : MasterListForm(state, "reg_cust_list", "Regular Customer -  List", KeyFilter::none, "Report &Format",
                     "cust_rpts", customer_lists(), parent),
      Opt_alph(option("Opt_alph")),
      Opt_city(option("Opt_city")),
      Opt_prod_cus(option("Opt_prod_cus")),
      Opt_med(option("Opt_med"))
{
}

}  // namespace tarvo::masters
