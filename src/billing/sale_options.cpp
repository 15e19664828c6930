/*
 * Turns the user's switch marks into the flags a bill form applies; the super user's return comes
 * before any switch is read.
 */
#include "sale_options.h"

namespace tarvo::billing {

SaleOptionEffects sale_option_effects(const SaleBillMember& m, bool super_user, const SwitchReader& switch_on)
{
    SaleOptionEffects e;
    if (super_user) {
        e.rate_enabled = m.opening.super_user_rate_open;
        return e;
    }
    e.purchase_columns_hidden = !switch_on("show_prate_sale");
    e.discount_locked = !switch_on("all_dis_sale");
    e.modify_disabled = !switch_on("all_modify_sale");
    e.sale_boy_disabled = !switch_on("sb_com");
    // On a form without the reprint part the optional stays empty; a plain false would disable the
    // control.
    if (m.parts.reprint)
        e.reprint_enabled = switch_on("all_cash_print");
    // This switch restricts with its check mark.
    if (m.slot_bar.clear_can_be_hidden)
        e.clear_disabled = switch_on("mnu_cl_hide");
    return e;
}

}  // namespace tarvo::billing
