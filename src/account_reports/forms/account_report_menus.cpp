#include "account_report_menus.h"

namespace tarvo::account_reports {

void register_account_report_menus(Desk&, SharedState&) {}

}  // namespace tarvo::account_reports
