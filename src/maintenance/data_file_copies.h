// The service window's copies of whole tables into another data file of the
// same server, keys kept: "Copy Inventory Table" (the stock rows) and "Copy
// Inv,med,bills Table to new database" (the stock rows, the bill lines and
// the products). The target is reached as the logged-on user's own role
// there; the copy is one transaction in it, so a refused row leaves nothing
// behind, and the source is read in one snapshot.
#pragma once

#include "kept_figures.h"

namespace tarvo {

enum class DataFileCopy {
    inventory,                   // `Command11`
    inventory_bills_medicines,   // `Command20`
};

// The tables of a copy, in their order.
QStringList tables_of(DataFileCopy copy);

// Copies the tables' rows from `source` (the data file logged on to; no
// transaction open on it) into `target`. The values are copied as they
// stand, the units in stock and the costs too, past the target's triggers;
// the target's products then hold the units of their batches and, with the
// bill lines, their monthly sales; its row-key counters (`inv_code`,
// `bills_code`) move past the keys copied. Returns the rows copied per table.
// Throws DbError, with the table and the server's words (which name a key
// already there), and nothing is copied.
Changes copy_into_data_file(Db& source, Db& target, DataFileCopy copy);

// A copy is written past the target's triggers: the target's super user
// asks for it (over his own log-on there, `target_user`), its owner's log-on
// writes it. Whether the user of that log-on is the super user.
bool copied_at_super_users_asking(Db& target_user);

}  // namespace tarvo
