// The trial balance (`trial_bal`): every ledger account's balance at the
// start of the period, its debits and credits in it, into the work table
// `trial_bal` by one grouped statement, printed through
// `annual_rpts/trialbal` with the selection and title of the chosen accounts.
#pragma once

#include "books.h"

namespace tarvo::account_reports {

// "&Report Selection": Opt1 … Opt5.
enum class TrialSelection { all_accounts, relevant, closing_not_zero, debit_closing, credit_closing };
// "Report &Format": Option1, Option11, Option12.
enum class TrialFormat { closing_balance, parent_groupwise, sub_groupwise };

struct TrialBalanceRequest {
    QString from_text, to_text;  // as typed, "dd/MM/yy"
    TrialSelection selection = TrialSelection::relevant;
    TrialFormat format = TrialFormat::sub_groupwise;
    Display display = Display::draft_preview;
};

struct TrialFill {
    std::optional<Refusal> refusal;
    bool busy = false;
    QString failure;  // the SQLSTATE of a busy fill
    QString title;  // hd1 as shown, without its quotes
    ReportRun run;
};

inline const QString no_accounts_text = "NO LEDGER A/Cs FOUND.";

// Checks, fills `trial_bal` in one transaction and plans the print.
TrialFill fill_trial_balance(SharedState& state, const TrialBalanceRequest& r);

}  // namespace tarvo::account_reports
