// The ledger zoom ("Ledger Reports Zoom", `ledger`): one account's ledger
// for a period on screen, a member of the voucher screens' ledger fill with
// the period, a voucher-type filter and the "B/R No" of receipts and
// purchases; and what a double click on a voucher line may open.
#pragma once

#include "books.h"
#include "vouchers/voucher_ledger.h"

namespace tarvo::account_reports {

// Every ledger account by name, names in capitals.
std::vector<AccountEntry> zoom_accounts(Db& db);

// The voucher types of `Combo2`, "ALL" first.
const QStringList& zoom_voucher_types();

vouchers::LedgerRequest zoom_request(long account, LedgerOption option, const QDate& from, const QDate& to,
                                     const QString& v_type);

// Empties the report state the screen leaves behind, sets the period and
// fills the lines and `ledger_prt`.
vouchers::LedgerView show_zoom(SharedState& state, const vouchers::LedgerRequest& r);

// `Label4`: a credit balance with ten integer digits and "  Cr.", a debit
// balance with "  Dr.", or "0.00".
QString zoom_closing_text(Money closing);

inline const QString zoom_no_transactions_text =
    "NO TRANSACTIONS PERTAINING TO THIS ACT DURING THE SPECIFIED DURATION";

// What a double click on a line of type `v_type` and number `vno` does.
enum class ZoomOpening {
    nothing,         // not a voucher a form opens
    stock_document,  // rows of a stock or bill document: "MODIFY THROUGH INVENTORY TRANSACTIONS."
    voucher,         // handed to its entry form
};
ZoomOpening zoom_opening(Db& db, const QString& v_type, long vno);
inline const QString stock_document_text = "MODIFY THROUGH INVENTORY TRANSACTIONS.";

}  // namespace tarvo::account_reports
