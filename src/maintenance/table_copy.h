// Moving a table's rows from one data file into another over two
// connections: the columns both tables have, by name, keys included, sent
// in batches of one bound value each (the batch's rows as JSON, which the
// target turns back into rows of its own types, so nothing is lost on the
// way). The year-end roll-over builds the new year with it; the service
// tools copy tables into another data file with it.
#pragma once

#include "core/db.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace tarvo {

struct TableCopy {
    QString table;  // a table both data files have: a safe identifier from the program's own lists
    // Row filter on the source, the program's own text with `?` for the
    // values of `params`; empty: every row.
    QString where;
    QVariantList params;
    // The target's rows go first: a new data file's delivered rows (the
    // chart of accounts, row 0 of the masters) give way to the copied ones.
    bool replace = false;
    int batch_rows = 500;
    // The columns to copy, in this order (those both tables have); empty:
    // every column both have.
    QStringList columns = {};
    // Written past the target's triggers as they stand in the source,
    // through the target's owner (tarvo_copy_rows, the super user's copy
    // of batches, sale lines and products into another data file).
    bool past_triggers = false;
};

// Starts the one read-only, repeatable-read snapshot a source data file is
// read in (the caller ends it with a rollback): every table copied from it
// then shows the same moment, whatever other workstations write meanwhile.
void begin_snapshot(Db& db);

// The columns of `table` in `db`, in their order; empty when there is no
// such table.
QStringList table_columns(Db& db, const QString& table);

// The columns of `table` both data files have, in the target's order.
QStringList common_columns(Db& from, Db& to, const QString& table);

// Copies the rows of `copy.table` that the filter lets through from `from`
// into `to`, then moves the target's serial sequences past the copied keys
// (a city or request added afterwards gets a free code). Runs in the
// callers' transactions: the target's is the one that keeps or loses the
// rows, the source's the snapshot they are read in. Returns the rows
// copied. Throws DbError; a row the target refuses (a key already there)
// fails the copy with the server's words, which name the key.
long long copy_table(Db& from, Db& to, const TableCopy& copy);

// Moves every serial sequence of `table` past the highest value its column
// holds; a sequence already further on is left as it is.
void move_serials_past_keys(Db& db, const QString& table);

// A digest of `table`'s rows over `columns` (the rows that `where` lets
// through), the same on two data files exactly when they hold the same
// rows, in any order.
QString table_digest(Db& db, const QString& table, const QStringList& columns, const QString& where = {},
                     const QVariantList& params = {});

}  // namespace tarvo
