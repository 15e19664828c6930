// The main window's stock-in menus: " Purchases" (F5, `mmpur`) and
// "Delivery Note" (F6, `mnu_del_note`), and "Delivery Note Conversion"
// (`mnu_con_DC`). A second choice of a menu brings the open screen forward.
#pragma once

namespace tarvo {
class Desk;
struct SharedState;
}  // namespace tarvo

namespace tarvo::stock_in {

void register_stock_in_menus(Desk& window, SharedState& state);

}  // namespace tarvo::stock_in
