// The main window's commands that open this subsystem's screens: "Move To
// Next Financial Year" (`fin_year`), and the form "rate_change", which no
// menu shows: the service tools open it by name, for the super user only;
// and the form "service", which the main window opens after the access
// code, for the super user only.
#pragma once

#include <functional>

namespace tarvo {

class Db;
class Desk;
struct SharedState;

// `post_credit_bill`: the credit bill's posting step of its sales voucher,
// by bill number, which the service tools' "Transfer Credit bills once"
// runs for the bills without one.
void register_maintenance_menus(Desk& window, SharedState& state,
                                std::function<void(Db&, long long)> post_credit_bill = {});

}  // namespace tarvo
