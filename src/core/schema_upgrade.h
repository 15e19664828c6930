// The log-on upgrade: a fixed list of statements that bring a data file of
// any age up to the current structure and repair the rows the screens rely
// on (row 0 of `city` and `doctors`, unique doctor codes, the account names
// of tax regime 1). Each statement runs by itself; a failing one (the column
// exists already, the constraint is gone, no permission) changes nothing and
// is passed over silently.
#pragma once

#include "db.h"

#include <QString>
#include <QStringList>

namespace tarvo {

// Runs the list on `conn`, the log-on connection, as the logged-on user.
// Inside an open transaction every statement runs in a savepoint of its own
// and the transaction stays open; otherwise the list runs in a transaction
// of its own, committed at the end.
// `user_name` is the logged-on user; `vat_scheme` the tax regime (0, 1, 2).
void upgrade_schema(Db& conn, const QString& user_name, int vat_scheme);

// The structural statements of the list, in their order (tables, columns,
// dropped constraints), as they run on PostgreSQL.
QStringList upgrade_structure_statements();

}  // namespace tarvo
