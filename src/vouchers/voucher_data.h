// What the voucher screens read: their account lists and default
// narrations, the party panel, which number fields an account takes, and a
// party's open bills with the figures of one.
#pragma once

#include "core/chart_of_accounts.h"
#include "core/money.h"
#include "members.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <vector>

namespace tarvo {
class Db;
}

namespace tarvo::vouchers {

struct ListEntry {
    long code = 0;
    QString text;  // the name in capitals
};

// The `code` and `name` columns of a query, names in capitals.
std::vector<ListEntry> read_list(Db& db, const QString& sql, const QVariantList& params = {});

// Every user account (codes above 100) by name.
std::vector<ListEntry> list_user_accounts(Db& db);
// Accounts whose group's root is a cash or bank root (25, 26, 37, 38), by name.
std::vector<ListEntry> list_cash_and_bank(Db& db);
// The accounts a member's list offers (for the cash and bank list, without
// the other cash accounts that follow them).
std::vector<ListEntry> list_accounts(Db& db, AccountList which);
// Accounts above 24 under the roots 27 to 30 (petty cash, cards, cheques in
// hand, other cash), by name.
std::vector<ListEntry> list_other_cash(Db& db);

// The member's default narrations (its two `narrations` counts).
struct Narrations {
    QString cash;   // offered with the cash account 1
    QString other;  // with any other
};
Narrations load_narrations(Db& db, const VoucherMember& m);

// The rows of the party panel beside the chosen account. `party` is false
// for an account whose group's root is neither 23 nor 24 (no panel);
// `readable` false when the party's details cannot be read.
struct PartyPanel {
    bool party = false;
    bool readable = false;
    QStringList rows;
};
// `any_account`: the rows are read for an account that is no party too.
PartyPanel read_party_panel(Db& db, long account, bool any_account = false);
// The account is a party (its group's root is 23 or 24): it takes bills,
// advances and settlements; any other account is posted on account.
bool account_takes_bills(Db& db, long account);

// The column `clos_bal` of a query of `ledger_acts a`: the account's
// closing balance as the day book has it (debit positive): its accounted
// and unaccounted openings and every row since, the figure the ledger zoom
// closes at with "All" entries.
extern const char* const closing_balance_column;

// The number fields a cash or bank account takes, by its own group.
enum class NumberFields {
    receipt_number,  // cash (25): the receipt-book number only
    with_cheque,     // bank, overdraft, cash credit (26, 36, 37): receipt book and cheque
    none,            // any other group
};
NumberFields number_fields_of(Db& db, long account);

// ---- Open bills ----

// Whether the line's account is credited decides which open rows it
// settles: a credited party settles what it owes (open debit rows), a
// debited party what it is owed (open credit rows).
struct OpenBill {
    long vno = 0;  // what a settlement names in adj_no
    QString bill_no;
    Money open;
};
// The party's open rows up to `vdate` (by bill date or due date, as the
// member lists them). An invalid date lists nothing.
std::vector<OpenBill> list_open_bills(Db& db, const VoucherMember& m, bool party_credited, long party,
                                      const QDate& vdate);
Money total_open(const std::vector<OpenBill>& bills);

// The figures of a bill: those of the open row a settlement of `bill_vno`
// for `party` lowers. Nothing when no open row carries the number.
struct BillFigures {
    Money original;
    Money settled;  // original less open
    Money balance;  // open
    Money discount;
    QDate due;
    bool unaccounted = false;
};
std::optional<BillFigures> read_bill_figures(Db& db, bool party_credited, long bill_vno, long party);

// Days from the due date to the voucher date (positive when overdue);
// nothing when either is not a date.
std::optional<int> days_overdue(const QDate& due, const QDate& vdate);

}  // namespace tarvo::vouchers
