// The final accounts as on a date: the trading and profit and loss account
// (`trading`, four sides) and the balance sheet (`bal_sheet`, two sides),
// each side a T-account of ledger groups with their accounts' balances on
// that side, a total per group, the side's total and a footer of three rows
// (the opening-balance difference, the balancing figure, the total). The six
// sides are rows of one member table filling one widget-free model; the
// screens draw it and PRINT copies its printable rows into `trading` or
// `bal_sheet`.
#pragma once

#include "books.h"

#include <array>

namespace tarvo::account_reports {

enum class SideKind { trading_income, trading_expense, pl_expense, pl_income, liabilities, assets };

struct StatementRow {
    QString
        marker;  // "+" group heading ("-" while its accounts are hidden), "*" group total, "**" side total
    QString name;
    QString town;
    std::optional<Money> amount;
    int ordinal = 0;      // the group's place in its list, on its heading and accounts
    long code = 0;        // the account's code
    bool counts = false;  // "GT": makes up the side's total
    bool hidden = false;  // an account row of a group whose accounts are hidden
    bool is_account() const { return code != 0; }
};

struct StatementSide {
    SideKind kind = SideKind::trading_income;
    std::vector<StatementRow> rows;
    std::array<StatementRow, 3> footer;  // difference, balancing figure, total
};

struct Statement {
    // Trading: g1 (trading expense), g2 (trading income), g5 (P&L expense),
    // g6 (P&L income); balance sheet: g1 (liabilities), g2 (assets). Each
    // with its footer grid (g3, g4, g7, g8).
    std::vector<StatementSide> sides;
    Money opening_difference;  // the balance sheet's: the sum of every opening balance
    QDate as_on;
};

// The four sides of the trading and profit and loss account, in the order
// g1, g2, g5, g6.
Statement fill_trading(Db& db, const QDate& as_on);
// The two sides of the balance sheet, g1 and g2.
Statement fill_balance_sheet(Db& db, const QDate& as_on);

// "+" hides the group's accounts and turns into "-"; "-" shows them again.
void toggle_group(StatementSide& side, int row);

inline const QString wrong_opening_title = "TARVO WRONG DATA";
QString wrong_opening_text(Money difference);

// Copies the printable rows into the work table (`trading` or `bal_sheet`)
// in the report's one transaction and prints `annual_rpts/profit` or
// `annual_rpts/balance`; false with nothing printed when the table cannot be
// made ("NETWORK BUSY. TRY AGAIN LATER").
struct StatementPrint {
    bool busy = false;
    QString failure;  // the SQLSTATE of a busy fill
    ReportResult result;
};
StatementPrint print_statement(SharedState& state, const Statement& s, bool balance_sheet,
                               const QString& as_on_text);

}  // namespace tarvo::account_reports
