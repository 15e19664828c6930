// Bringing a data file of any age up to the current structure, and the
// rows the screens rely on. The structure is the data file's owner's to
// change: a data file records the last of the numbered structure steps it
// has taken (`tarvo_schema.step`); the securing of the data file takes the
// steps after it, each of statements that change only what is not there
// yet (`ADD COLUMN IF NOT EXISTS` and the like), and records the last. A
// data file made new holds the latest structure and records the last step.
// The server-side code is no step: it is installed anew whenever it differs
// (core/datafile.cpp). The log-on repairs the rows the screens rely on (row
// 0 of `city` and `doctors`, unique doctor codes, the account names of tax
// regime 1) as the logged-on user. A change waits two seconds at most for
// its table. Each statement runs by itself; one that fails otherwise (a
// table an ancient data file lacks) changes nothing and is passed over.
#pragma once

#include "db.h"
#include "kept_summaries.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tarvo {

// The number of the last structure step.
int latest_structure_step();

// The structure brought up to this version, on the owner's log-on `owner`
// inside its open transaction, each statement in a savepoint of its own:
// the steps after the one the data file records. Returns the kept
// summaries it made (core/kept_summaries.h), which the caller fills once
// their code is in. A change whose table stays in use throws DbError with
// SQLSTATE 55P03 (lock_not_available), and nothing is recorded.
std::vector<const KeptSummary*> upgrade_structure(Db& owner, int vat_scheme);

// The rows the screens rely on, on `conn`, the log-on connection, as the
// logged-on user. Inside an open transaction every statement runs in a
// savepoint of its own and the transaction stays open; otherwise the
// repairs run in a transaction of their own, committed at the end. A repair
// whose table stays in use throws DbError with SQLSTATE 55P03
// (lock_not_available) and changes nothing. `user_name` is the logged-on
// user; `vat_scheme` the tax regime (0, 1, 2).
void upgrade_schema(Db& conn, const QString& user_name, int vat_scheme);

}  // namespace tarvo
