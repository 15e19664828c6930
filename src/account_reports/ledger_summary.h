// The summary rows of `ledger_prt`: one row per voucher of the unticked
// types, its effect on the account over its rows of the period, numbered
// after the account's detail rows, the running balance continuing from
// them (the book) or from the opening (printing). `fill_ledger_table`
// writes them after the detail rows.
#pragma once

#include "ledger_table.h"

#include <map>
#include <vector>

namespace tarvo::account_reports {

struct SummaryRun {
    std::vector<long> accounts;  // each once
    const std::map<long, Money>* openings = nullptr;
    QDate from, to;     // both days included
    int option = 0;     // `vouchers::unact_filter`: below 0 every row, else the rows of that option
    QStringList types;  // the summarised voucher types
    const LedgerTableMember* member = nullptr;
    // Per account with detail rows: the numbers they took and what they moved it by.
    std::map<long, std::pair<long long, Money>> details;
};

// Writes the summary rows into `ledger_prt` in the caller's transaction and
// returns each account that has some, with their effects' sizes added up;
// throws DbError (22003 when an amount does not fit the work table).
std::map<long, Money> fill_summary_rows(Db& db, const SummaryRun& run);

}  // namespace tarvo::account_reports
