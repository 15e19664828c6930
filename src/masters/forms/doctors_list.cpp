/*
 * Sets up the doctors list from doctor_lists() and fetches its two order buttons by name from the
 * base form.
 */
#include "doctors_list.h"

#include "masters/doctors.h"

namespace tarvo::masters {

doctors_list::doctors_list(SharedState& state, QWidget* parent)
    : MasterListForm(state, "doctors_list", "Doctors List", KeyFilter::backslash, "Report &Criteria",
                     "cust_rpts", doctor_lists(), parent),
      Opt_alph(option("Opt_alph")),
      Opt_spec(option("Opt_spec"))
{
    set_drill_down(true);
}

}  // namespace tarvo::masters
