// Payables (`payables`) and receivables (`receivables`): the open bills of
// `outstandings` on the credit side (the firm owes them) or the debit side
// (parties owe the firm), chosen by a date or by days overdue and printed
// through their templates, which read `outstandings` with the parties'
// accounts and groups. The screens only choose; nothing is filled.
#pragma once

#include "books.h"

namespace tarvo::account_reports {

// The parties: accounts whose group's parent is 23 or 24, by name, capitals.
std::vector<AccountEntry> party_accounts(Db& db);

struct PayablesRequest {
    bool by_due_date = true;  // "Due Date On / Before", else "Bill Date On / Before"
    QString due_text, bill_text;
    bool party_wise = false;  // "Party, Billwise", else "Groupwise"
    Display display = Display::screen;
};

struct ReceivablesRequest {
    bool by_bill_date = true;  // "Bill Date On / Before"
    QString bill_text;
    bool by_days = false;  // "No Of Days After Due"
    QString days_text;
    bool party_wise = true;  // "Partywise", else "Groupwise"
    bool summary = true;     // "Summary", else "Billwise"
    Display display = Display::draft_preview;
};

struct ListPlan {
    std::optional<Refusal> refusal;
    QString heading;  // hd1 as shown, without its quotes
    ReportRun run;
};

// Checks and plans; the report state of the screen (dates, title,
// selection) is set as the run leaves it.
ListPlan plan_payables(SharedState& state, const PayablesRequest& r);
ListPlan plan_receivables(SharedState& state, const ReceivablesRequest& r);

// Runs a plan in a preview with the group tree on.
ReportResult print_outstanding_list(SharedState& state, const ListPlan& plan);

}  // namespace tarvo::account_reports
