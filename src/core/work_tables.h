// Report work tables: each report drops its table and creates it again on
// every run, then fills it and prints it. Each table is a temporary table of
// the connection that runs the report, so two workstations running one
// report at once each fill and print their own rows; the tables are not part
// of the schema files, and their column lists live here, in one place, for
// every report that uses them.
#pragma once

#include "db.h"

#include <QString>
#include <QStringList>

namespace tarvo {

// `ledger_prt` is shared by several reports, each with its own columns.
enum class LedgerPrtLayout {
    day_book,  // cash and bank book: vdate a date, act the account's name, running totals
    printing,  // ledger printing: vdate a date, act the account code, no running totals
    screen,    // ledger screen and the receipt, payment and contra forms: vdate a text of 10
};

// The work tables, by name: daybok_prt, ledger_prt, ledger_op, trial_bal,
// trading, bal_sheet, sal_reg, stk_rpt, bnk_stk_rpt, cash_col, bar_printing,
// kalmir, pur_prt.
QStringList work_table_names();

// The CREATE TABLE text of a work table; `layout` matters for ledger_prt
// only. Throws DbError("22023") for a name that is not a work table.
QString work_table_ddl(const QString& table, LedgerPrtLayout layout = LedgerPrtLayout::day_book);

// Drops the connection's own table of that name (a missing one is no
// failure) and creates it anew as a temporary table of the connection, which
// the name then finds first: a permanent table of that name that an older
// data file still has is shadowed, never dropped. Call it inside the
// report's transaction, so a failed fill leaves nothing half made. A failure
// throws the DbError, and the report then says "NETWORK BUSY. TRY AGAIN
// LATER", or, for an amount too large for its column, says that
// (`work_table_failure_text`).
void recreate_work_table(Db& db, const QString& table, LedgerPrtLayout layout = LedgerPrtLayout::day_book);

// What a report tells of a work table it could not fill: an amount too
// large for its column (SQLSTATE 22003) is no busy network and trying again
// cannot help, so it is told as it is; any other failure in the screen's
// own words `busy_text`.
inline const QString amount_too_large_text =
    "AMOUNT TOO LARGE. A FIGURE OF THIS REPORT EXCEEDS THE LARGEST AMOUNT IT CAN HOLD.";
inline const QString amount_too_large_title = "TARVO : INFORMATION";
bool is_numeric_overflow(const QString& sqlstate);
QString work_table_failure_text(const QString& sqlstate, const QString& busy_text);

// Drops the connection's own table of that name alone (a missing one is no
// failure), for a report that tells a failed drop apart from a failed fill;
// recreate_work_table then makes it anew.
void drop_private_work_table(Db& db, const QString& table);

}  // namespace tarvo
