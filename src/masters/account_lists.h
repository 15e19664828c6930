// The printed lists of ledger accounts: the account list in four
// arrangements and the list of opening balances, each a template with its
// heading, record selection and group tree.
#pragma once

#include <QString>

namespace tarvo::masters {

struct AccountListReport {
    QString folder;     // the template folder of the program folder
    QString base_name;  // without the layout suffix
    QString heading;    // formula hd1, in single quotes
    QString selection;  // record selection; empty lists every account
    bool group_tree = false;
};

enum class AccountListKind { alphabetical, citywise, discontinued, groupwise };
AccountListReport account_list_report(AccountListKind kind);

enum class OpeningBalanceOrder { alphabetical, groupwise };
enum class OpeningBalanceSelection { all, credit, not_zero, zero, debit };
AccountListReport opening_balance_report(OpeningBalanceOrder order, OpeningBalanceSelection selection);

}  // namespace tarvo::masters
