// The main window's order menus under "&Utilities": "Supplier Info"
// (`mnu_sup_det`), "Edit Daily Orders" (`mnu_edit_ord`, a modal window) and
// "Order Mangement - Random " (`m_ord_man`). A second choice of a menu
// brings the open screen forward.
#pragma once

namespace tarvo {
class Desk;
struct SharedState;
}  // namespace tarvo

namespace tarvo::orders {

void register_order_menus(Desk& window, SharedState& state);

}  // namespace tarvo::orders
