// The main window's menus of the customer returns and opening stock:
// "Credit Note" (F7, `mcr_note`) and "Opening Stock" (Ctrl+F7, `mnu_op`). A
// second choice of a menu brings the open screen forward. Also the stock-in
// and return listings (`mnu_pur_lst`, `mnu_ref_dc_lst`, `mnu_CR_note_list`,
// `mnu_inv_ref_DB_list`) and the form `pur_unacc`, opened by name.
#pragma once

namespace tarvo {
class Desk;
struct SharedState;
}  // namespace tarvo

namespace tarvo::credit_note_opening {

void register_returns_menus(Desk& window, SharedState& state);

}  // namespace tarvo::credit_note_opening
