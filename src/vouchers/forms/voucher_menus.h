// The main window's voucher menus: "Receipt" (Ctrl+R, `mnu_rec`),
// "Payment" (Ctrl+P, `mnu_pay`), "Contra" (Ctrl+E, `mnu_con`), "Journal"
// (Ctrl+J, `mnu_jou`), "Credit Note" (Ctrl+C, `mnu_act_cn`), "Debit Note
// For VAT" (`mnu_db_vat`) and "Voucher List / Modification"
// (`mnu_vouch_mod`). A second choice of a menu brings the open screen
// forward. Every voucher screen is also opened by its form name
// ("Receipts", "payments", "contra", "Journal", "debit", "credit"), as
// the voucher list and the ledger zoom hand vouchers over.
#pragma once

#include <QString>
#include <functional>

namespace tarvo {
class Desk;
struct SharedState;
}  // namespace tarvo

namespace tarvo::vouchers {

class VoucherEntryForm;
struct VoucherMember;

// Shows the member's screen, opening it (empty) when it is not open.
using VoucherScreenOpener = std::function<VoucherEntryForm*(const VoucherMember&)>;

void register_voucher_menus(Desk& window, SharedState& state);

}  // namespace tarvo::vouchers
