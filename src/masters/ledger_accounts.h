// The ledger accounts (`ledger_acts`): suppliers, customers, cash and bank
// accounts and every other account, each in one ledger group. The detail
// boxes of the add and modify screens as declarations, the layout the
// chosen group gives them, signed balances, and the checks and statements.
#pragma once

#include "ledger_groups.h"
#include "core/money.h"

#include <QMap>

namespace tarvo::masters {

extern const MasterTable ledger_acts_table;

// Which detail boxes an account's group shows.
enum class AccountLayout {
    plain,  // name, group and the two opening balances only
    party,  // suppliers and customers: every detail
    bank,   // bank roots: account number and address
};
AccountLayout account_layout(const GroupRow& group);

// A detail box of the two account screens: the column it holds, its control,
// limit and help on the add screen (`add`) and on the modify screen
// (`modify`), with the labels of each.
struct AccountBox {
    QString column;
    FieldDecl add;
    QString add_label;
    FieldDecl modify;
    QString modify_label;
    bool in_bank_layout = false;  // every box is shown in the party layout
    bool amount = false;          // a number column
};
const std::vector<AccountBox>& account_boxes();
bool box_shown(const AccountBox& b, AccountLayout layout);
// The city and state lists follow the address boxes.
bool address_shown(AccountLayout layout);

// The tax box serves as the account number of a bank.
QString tin_label(AccountLayout layout);
// Its help names the bank account only under the bank root 26 itself.
QString tin_help(const GroupRow& group, bool modify_screen);

namespace ledger_account_text {
inline const QString no_group = "INVALID DATA.";
inline const QString exists = "THIS ACCOUNT EXISTS.";
inline const QString exists_modify = "THIS LEDGER A/C ALREADY EXISTS.";
inline const QString group_missing =
    "REQUIRED DATA NOT TRACED. RETRY. IF PROBLEM PERSISTS CONTACT KALMIR ON ";
inline const QString not_retrieved =
    "UNABLE TO RETRIEVE REQUIRED DATA. RETRY. IF PROBLEM PERSISTS CONTACT KALMIR ON ";
inline const QString group_error =
    "ERROR IN SELECTING GROUP TYPE. RETRY IF PROBLEM PERSISTS CONTACT KALMIR ON ";
inline const QString title_group_error = " TARVO : DATA NOT TRACED.";
inline const QString default_account = "DEFAULT ACCOUNT. DELETION NOT PERMITTED.";
inline const QString title_default_account = "TARVO : REGRET REQUESTED OPERATION.";
inline const QString transactions_exist =
    "TRANSACTIONS BELONGING TO THIS PARTY EXIST IN RECORDS. THIS A/C CANNOT BE DELETED.";
inline const QString delete_question = "THIS A/C WILL BE DELETED. PROCEED ?";
inline const QString customer_account =
    "THIS A/C BELONGS TO A REGULAR CUSTOMER. CHANGE ITS NAME OR GROUP ON THE REGULAR CUSTOMER SCREEN.";
inline const QString title_delete_question = " TARVO : CONFIRAMTION";
}  // namespace ledger_account_text

// ---- Balances ----

// A typed balance with its "CR" or "DR": credit negative, debit positive.
Money signed_balance(const QString& typed, bool credit);
// The leading number of a typed amount (0 when none).
Money typed_amount(const QString& typed);

// ---- Lists ----

std::vector<ListEntry> account_entries(Db& db);
// The states already used, for the editable state list.
QStringList account_state_entries(Db& db);

struct AccountLine {
    QString name;  // in capitals
    QString city;  // "-" when none
    QString group;
};
struct SimilarAccounts {
    std::vector<AccountLine> lines;
    // An account found stands in no group: the lines stop before it.
    bool group_missing = false;
};
// Accounts whose names contain the typed text; nullopt while the trimmed
// text is shorter than four characters.
std::optional<SimilarAccounts> similar_accounts(Db& db, const QString& typed);

// ---- Add, change, delete ----

struct AccountInput {
    QString name;
    std::optional<long long> type;  // the chosen group
    QString opbal;
    bool opbal_credit = true;
    QString un_opbal;
    bool un_opbal_credit = true;
    QMap<QString, QString> boxes;  // column of `account_boxes()` -> typed text
    QString state;
    std::optional<long long> city;
    bool stop_billing = false;  // modify screen
};

struct AccountRow {
    long long code = 0;
    QString name;
    long long type = 0;
    QDate op_dt;
    Money opbal, un_opbal, clos_bal, un_clos_bal;
    // The boxes' texts as the modify screen shows them (a null column
    // gives an empty box).
    QMap<QString, QString> boxes;
    QString state;
    long long city = 0;
    bool stop_billing = false;
};

std::optional<AccountRow> load_account(Db& db, long long code);
// The text of a balance box and whether its "CR"/"DR" reads "CR".
QString balance_text(Money signed_amount);
bool balance_is_credit(Money signed_amount);

// Refusal fields: "name", "type", "opbal", "un_opbal" and the columns of
// `account_boxes()`.
SaveResult add_ledger_account(Db& db, const AccountInput& in);
// A default account keeps its name and group; a regular customer's account
// is renamed and moved only with its customer (refused here). A changed
// opening balance moves the closing balance by the same difference.
// Refusal fields as above and "account".
SaveResult modify_ledger_account(Db& db, std::optional<long long> code, const AccountInput& in);
// A default account, one with transactions, a regular customer's and one
// that still carries money are not deleted.
std::optional<Refusal> ledger_account_delete_refusal(Db& db, long long code);
SaveResult delete_ledger_account(Db& db, long long code);

// The account still carries money: an opening or closing balance, accounted
// or not, or a row of `outstandings` (an open bill or its settlement).
// Deleting it would drop a payable or a receivable.
bool account_holds_money(Db& db, long long code);

}  // namespace tarvo::masters
