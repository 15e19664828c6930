// "Transfer Data": the data file logged on to made a copy of an older data
// file's masters, stock, bill lines and purchase vouchers, read from the
// staging tables `old_<table>` (old_data_file.h). The whole transfer is one
// transaction: the data file is emptied, the triggers are off while the
// rows are written and on again before it commits, and the figures they
// keep are worked out afresh; a failing step changes nothing.
#pragma once

#include "kept_figures.h"
#include "old_data_file.h"

#include <QDate>

namespace tarvo {

// The older file's tables and columns the transfer reads.
const OldFileNeeds& transfer_needs();

struct Transferred {
    Changes changes;                  // rows written per table
    long long bills_passed_over = 0;  // old bill lines whose stock row was not copied
    QDate dt1, dt2;                   // the financial year the data file now has
};

// Runs the transfer over the staged tables, on the data file's owner's
// log-on `db` (the older file's rows are written past the triggers, which
// only the owner may; so on the server's workstation). Throws DbError whose
// message is the failing step's words ("… TRANFER FAILURE. NO DATA
// CHANGED."), an empty line and the server's words; nothing is then changed.
Transferred transfer_old_data_file(Db& db);

}  // namespace tarvo
