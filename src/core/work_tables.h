// Report work tables: each report drops its table and creates it again on
// every run, then fills it and prints it. The tables have one fixed name per
// data file and are not part of the schema files; their column lists live
// here, in one place, for every report that uses them.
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
// kalmir.
QStringList work_table_names();

// The CREATE TABLE text of a work table; `layout` matters for ledger_prt
// only. Throws DbError("22023") for a name that is not a work table.
QString work_table_ddl(const QString& table, LedgerPrtLayout layout = LedgerPrtLayout::day_book);

// Drops the table (a missing table is no failure) and creates it anew. A
// drop that fails for any other reason (another workstation is reading the
// table, say) throws the DbError, and the report then says "NETWORK BUSY.
// TRY AGAIN LATER". The new table is handed to the data file's user group,
// so that the next workstation's user may drop it in turn.
void recreate_work_table(Db& db, const QString& table, LedgerPrtLayout layout = LedgerPrtLayout::day_book);

// A work table of the calling connection alone: a temporary table with the
// columns of work_table_ddl. Another workstation's table of the same name
// is never touched, and a permanent table of that name in an older data
// file is shadowed for this connection, never dropped. The report drops
// its table (a missing one is no failure), creates it and fills it in one
// transaction. Both throw DbError.
void drop_private_work_table(Db& db, const QString& table);
void create_private_work_table(Db& db, const QString& table);

// Hands a table or view that a report has just made (such as the view
// `test` of the products-not-sold report) to the users' group, so that the
// next user may drop or replace it. Does nothing when the connected role is
// not in the group (the harness's superuser on a server without it). The
// name must be a safe identifier.
void hand_to_user_group(Db& db, const QString& relation);

}  // namespace tarvo
