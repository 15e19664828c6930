/*
 * Turns a choice made on a list screen into an AccountListReport: template, heading, record
 * selection and group tree flag. Neither function reads data or prints; each call builds a fresh
 * value from constants. The account lists take one choice that fixes all the parts, while the
 * opening balance list combines two independent ones.
 */
#include "account_lists.h"

namespace tarvo::masters {

AccountListReport account_list_report(AccountListKind kind)
{
    switch (kind) {
        case AccountListKind::alphabetical:
            return {"mas_rpts",
                    "led_list",
                    "'List Of Ledger Accounts, Alphabetical. Discontinued Accounts Are Marked With **'",
                    {},
                    false};
        case AccountListKind::citywise:
            // The default accounts have no town.
            return {"mas_rpts", "led_city_list",
                    "'List Of Ledger Accounts Grouped By City. Discontinued Accounts Are Marked With **'",
                    "{ledger_acts.code}>100", true};
        case AccountListKind::discontinued:
            // Uses the same template as the alphabetical list and differs only in heading and
            // record filter, so a change to led_list shows in both.
            return {"mas_rpts", "led_list", "'List Of Discontinued Ledger Accounts.'",
                    "{ledger_acts.stop_billing}=1", false};
        case AccountListKind::groupwise:
            // Each group with its accounts; `led_grp_list` is the list of the
            // groups alone, which the main window prints.
            return {"mas_rpts",
                    "led_grp_act_list",
                    "'List Of Ledger Accounts Grouped By Account Type. Discontinued Accounts Are Marked With "
                    "**.'",
                    {},
                    true};
    }
    // Reached only for a value outside the enumeration. The report then has empty texts, so it
    // names no template.
    return {};
}

// The order picks template and heading, the selection only the filter. Groupwise with debit gives
// opbal_list_G with "{ledger_acts.opbal}>0", under the same heading as groupwise with all.
AccountListReport opening_balance_report(OpeningBalanceOrder order, OpeningBalanceSelection selection)
{
    AccountListReport r;
    r.folder = "acc_rpts";
    if (order == OpeningBalanceOrder::alphabetical) {
        r.base_name = "opbal_list_A";
        r.heading = "'List Of Opening Balance - Alphabetical.'";
    } else {
        r.base_name = "opbal_list_G";
        r.heading = "'List Of Opening Balance - Groupwise.'";
    }
    // Balances are signed: a credit balance is negative.
    switch (selection) {
        case OpeningBalanceSelection::all:
            // The filter stays empty, so accounts with a zero balance are listed too.
            break;
        case OpeningBalanceSelection::credit:
            r.selection = "{ledger_acts.opbal}<0";
            break;
        case OpeningBalanceSelection::not_zero:
            r.selection = "{ledger_acts.opbal}<>0";
            break;
        case OpeningBalanceSelection::zero:
            r.selection = "{ledger_acts.opbal}=0";
            break;
        case OpeningBalanceSelection::debit:
            r.selection = "{ledger_acts.opbal}>0";
            break;
    }
    return r;
}

}  // namespace tarvo::masters
