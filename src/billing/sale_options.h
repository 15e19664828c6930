// The user's sale restrictions as a bill form applies them once when it
// opens: the switch menus of the main window under "Restrictions Sales" and
// "Restrictions Purchases" lock, disable or hide the controls the user may
// not use. The super user passes every restriction.
#pragma once

#include "core/user_switches.h"
#include "members.h"

#include <QString>
#include <functional>
#include <optional>

namespace tarvo::billing {

// Reads a switch menu's check mark ("all_dis_sale" …).
using SwitchReader = tarvo::RightReader;

struct SaleOptionEffects {
    bool rate_enabled = false;             // txt_rate
    bool purchase_columns_hidden = false;  // g3 columns "P.Rate" and "P.Q.Dtls" at width 0
    bool discount_locked = false;          // txt_disc locked and "D&is" disabled
    bool modify_disabled = false;          // "&Modify"
    bool sale_boy_disabled = false;        // txt_sb
    std::optional<bool> reprint_enabled;   // "R&eprint": set either way, or left as designed
    bool clear_disabled = false;           // cmd_clear
};

SaleOptionEffects sale_option_effects(const SaleBillMember& m, bool super_user,
                                      const SwitchReader& switch_on);

}  // namespace tarvo::billing
