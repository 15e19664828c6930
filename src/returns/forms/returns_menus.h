// The main window's menus of the customer returns and opening stock:
// "Credit Note" (F7, `mcr_note`) and "Opening Stock" (Ctrl+F7, `mnu_op`). A
// second choice of a menu brings the open screen forward.
#pragma once

namespace tarvo {
class Desk;
struct SharedState;
}  // namespace tarvo

namespace tarvo::returns {

void register_returns_menus(Desk& window, SharedState& state);

}  // namespace tarvo::returns
