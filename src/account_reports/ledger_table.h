// The `fill_ledger_table` family: the cash and bank book and ledger printing
// fill the work table `ledger_prt` the same way, told apart by a member
// record. Each account gets its opening, its rows of the ticked voucher
// types one by one (with the running balance), and one summary row per
// voucher of the unticked types (the voucher's net effect on the account).
// All accounts of a run are filled by a few grouped statements.
//
// The cash and bank book ("Cash / Bank Books", `daybok`) then lays the rows
// out by day in `daybok_prt`; ledger printing ("Ledger Printing",
// `ledger_prt`) records each account's opening in `ledger_op` and prunes the
// accounts with neither an opening nor a movement.
#pragma once

#include "books.h"
#include "core/work_tables.h"

#include <map>
#include <set>

namespace tarvo::account_reports {

// How a summary row's `bill_no` is chosen.
enum class SummaryBill {
    sales_bill_else_zero,  // the book: the voucher's bill number for "SR", else "0"
    by_voucher_type,       // printing: bill number for "CN" and "SR", supplier's bill for "PR", else "-"
};

struct LedgerTableMember {
    int boxes_read = 8;  // the first this many voucher boxes take part
    LedgerPrtLayout layout = LedgerPrtLayout::day_book;
    bool opening_row = true;  // an "OP" row in ledger_prt (else a ledger_op row)
    bool writes_act = false;  // every row carries the account's code
    int first_detail_sl_no = 3;
    bool empty_detail_row = false;      // a row holding only the account when no ticked row matched
    bool summary_after_details = true;  // summary running balance continues from the detail rows
    SummaryBill summary_bill = SummaryBill::sales_bill_else_zero;
};
const LedgerTableMember& cash_book_member();
const LedgerTableMember& ledger_print_member();

struct LedgerTableRequest {
    std::vector<long> accounts;  // filled in this order, each once
    QDate from, to;              // both days included
    LedgerOption option = LedgerOption::accounted;
    std::vector<bool> ticked;        // per voucher box
    bool empty_summary_row = false;  // a row holding only the account when no voucher is summarised
    bool prune = false;              // leaves out the accounts with neither an opening nor a movement
};

struct LedgerTableResult {
    std::map<long, Money> openings;
    std::set<long> without_summary;  // accounts no voucher of the unticked types touched
};

// Creates the member's work tables and fills them, inside the caller's
// transaction; throws DbError.
LedgerTableResult fill_ledger_table(Db& db, const LedgerTableMember& m, const LedgerTableRequest& r);

// The book by day: the opening row, each day's receipts and payments with
// the running balance, and a day-total row carrying the balance forward.
void fill_daybok_prt(Db& db, Money opening);

// ---- Cash and bank books ----

// The accounts under the cash and bank roots, by name.
std::vector<AccountEntry> cash_bank_accounts(Db& db);

struct CashBookRequest {
    std::optional<AccountEntry> account;
    QString from_text, to_text;  // as typed, "dd/MM/yy"
    LedgerOption option = LedgerOption::accounted;
    std::vector<bool> ticked;
    Display display = Display::draft_preview;
};

struct BookFill {
    std::optional<Refusal> refusal;  // a check refused the request: nothing built
    bool busy = false;               // the work tables could not be made: nothing printed
    QString failure;                 // the SQLSTATE of that failure
    bool no_summary = false;         // no voucher of the unticked types
    Money opening;
    ReportRun run;  // what to print
};

inline const QString no_transactions_text =
    "NO TRANSACTIONS PERTAINING TO THIS ACCOUNT DURING THE SPECIFIED DURATION";

// Checks, sets the report period in the shared state, fills both work
// tables in one transaction and plans the print.
BookFill fill_cash_book(SharedState& state, const CashBookRequest& r);

// ---- Ledger printing ----

// Every account but the cash and bank accounts, and "P & L Act" (100), in
// the list's alphabetical order.
std::vector<AccountEntry> ledger_print_accounts(Db& db);
// The groups that are the parent of some group, but the cash and bank roots.
std::vector<AccountEntry> ledger_print_groups(Db& db);
// The accounts of the groups under `group`, by name.
std::vector<AccountEntry> accounts_of_group(Db& db, long group);

enum class LedgerChoice { single_account, single_group, all_accounts };

struct LedgerPrintRequest {
    LedgerChoice choice = LedgerChoice::all_accounts;
    std::optional<AccountEntry> account;  // single account
    QString account_text;                 // the account list's text, for the heading
    std::optional<AccountEntry> group;    // single group
    std::vector<AccountEntry> listed;     // all accounts: the list as it stands (exclusions removed)
    bool one_per_page = false;
    QString from_text, to_text;
    LedgerOption option = LedgerOption::accounted;
    std::vector<bool> ticked;
    Display display = Display::draft_preview;
};

inline const QString no_group_accounts_text = "NO LEDGER ACCOUNTS FOUND IN THIS GROUP";

BookFill fill_ledger_print(SharedState& state, const LedgerPrintRequest& r);

// Runs a planned print with the preview's group tree on.
ReportResult print_book(SharedState& state, const BookFill& fill);

}  // namespace tarvo::account_reports
