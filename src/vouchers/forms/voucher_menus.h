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

// Hands a saved voucher to the entry screen of its type for modification,
// as other screens open one (the ledger zoom's double click): the screen
// is loaded when it is not open; only a screen with no line in hand takes
// it, after "OPEN FOR MODIFICATION?" (No closes that screen); Yes hands the
// voucher to the screen (`handed_voucher`), which loads it and comes
// forward. False when no screen of the window takes the type or nothing was
// opened.
bool hand_voucher_over(Desk& window, SharedState& state, const QString& v_type, long vno);

}  // namespace tarvo::vouchers
