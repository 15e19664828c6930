// The key sequences of a data file: each serial column's and the row keys'
// (`bills_code_seq`, `inventory_code_seq`). A user's role takes keys from
// them by nextval alone; only the owner sets one. One that gives next a
// key its table already holds, or that stands at its maximum, stops every
// insert of its table: the checker lists it and the securing puts it right.
#pragma once

#include "db.h"

#include <QString>
#include <vector>

namespace tarvo {

struct KeySequence {
    QString sequence;  // as the catalog names it ("public.bills_code_seq")
    QString table;     // its table, as the catalog names it
    QString column;    // the key column
    qint64 next = 0;     // the value nextval gives next (none at the maximum)
    qint64 largest = 0;  // the table's largest key (0 with no rows)
    qint64 minimum = 0;
    bool at_maximum = false;

    bool out_of_step() const { return at_maximum || next <= largest; }
};

// Every key sequence of the data file `db` is connected to that its role
// may read.
std::vector<KeySequence> key_sequences(Db& db);

// Each key sequence out of step set to its table's largest key (the owner's
// log-on, in its transaction); returns how many were set.
int put_key_sequences_right(Db& owner);

}  // namespace tarvo
