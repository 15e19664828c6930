// Bringing a data file of any age up to the current structure, and the
// rows the screens rely on. The structure is the data file's owner's to
// change: the securing of the data file runs a fixed list of statements,
// each only when the catalog says it has something to change, and makes the
// tables a data file made before them lacks. The log-on repairs the rows
// the screens rely on (row 0 of `city` and `doctors`, unique doctor codes,
// the account names of tax regime 1) as the logged-on user. A change that
// is needed waits two seconds at most for its table. Each statement runs by
// itself; one that fails otherwise changes nothing and is passed over
// silently.
#pragma once

#include "db.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tarvo {

// The structure brought up to this version, on the owner's log-on `owner`
// inside its open transaction, each statement in a savepoint of its own.
// Returns the kept summaries it made (`bill_sums`, …), which the caller
// fills once their code is in. A needed change whose table stays in use
// throws DbError with SQLSTATE 55P03 (lock_not_available).
QStringList upgrade_structure(Db& owner, int vat_scheme);

// The rows the screens rely on, on `conn`, the log-on connection, as the
// logged-on user. Inside an open transaction every statement runs in a
// savepoint of its own and the transaction stays open; otherwise the
// repairs run in a transaction of their own, committed at the end. A repair
// whose table stays in use throws DbError with SQLSTATE 55P03
// (lock_not_available) and changes nothing. `user_name` is the logged-on
// user; `vat_scheme` the tax regime (0, 1, 2).
void upgrade_schema(Db& conn, const QString& user_name, int vat_scheme);

// The structural statements of the list, in their order (tables, columns,
// dropped constraints), as they run on PostgreSQL.
QStringList upgrade_structure_statements();

// What the catalog says about the tables the statements name.
struct SchemaFacts {
    QSet<QString> tables;       // "bills"
    QSet<QString> columns;      // "bills.transfer"
    QSet<QString> constraints;  // "bills.samt_check1"
    QSet<QString> indexes;      // index names
    QSet<QString> keyed;        // tables with a primary key
    QSet<QString> unique_sets;  // "city:code,name": the columns of a unique index, sorted
    QHash<QString, QString> owners;
};
// Reads them for the tables `statements` name, in one query.
SchemaFacts read_schema_facts(Db& db, const QStringList& statements);
// Has `statement` still something to change? `own_role` is the role an
// "OWNER TO CURRENT_ROLE" hands a table to. A statement of a form not
// known here is always run.
bool statement_needed(const QString& statement, const SchemaFacts& facts, const QString& own_role);

}  // namespace tarvo
