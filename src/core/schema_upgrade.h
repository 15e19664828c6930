// Bringing a data file of any age up to the current structure, and the
// rows the screens rely on. The structure is the data file's owner's to
// change: a data file records the last of the numbered structure steps it
// has taken (`tarvo_schema.step`); the securing of the data file takes the
// steps after it, each of statements that change only what is not there
// yet (`ADD COLUMN IF NOT EXISTS` and the like), and records the last. A
// data file made new holds the latest structure and records the last step.
// The server-side code is no step: it is installed anew whenever it differs
// (core/data_file_securing.cpp). The same securing repairs the rows the screens rely
// on (row 0 of `city` and `doctors`, the account names of tax regime 1),
// whatever the step: a restore brings rows of any age. The upgrade is done
// whole or not at all: a statement that fails stops it, and the securing's
// transaction, with every step taken before it, is rolled back; the data
// file's listing then says why (core/datafile.h), and the next securing
// tries again.
#pragma once

#include "db.h"
#include "kept_summaries.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tarvo {

// The number of the last structure step.
int latest_structure_step();

// A statement of the upgrade failed: `message()` names it and gives the
// server's words; `sqlstate()` is the server's.
class UpgradeStopped : public DbError {
public:
    UpgradeStopped(const QString& sqlstate, const QString& what);
};

// The structure brought up to this version, on the owner's log-on `owner`
// inside its open transaction: the steps after the one the data file
// records, then the rows the screens rely on. Returns the kept summaries it
// made (core/kept_summaries.h) and those whose arithmetic a step changed,
// which the caller writes whole once their code is in. A statement that fails throws UpgradeStopped; a change whose table
// stays in use throws DbError with SQLSTATE 55P03 (lock_not_available). In
// either case the caller rolls its transaction back: nothing is recorded.
// A data file past this program's last step throws NewerDataFile
// (core/datafile.h) before anything is changed.
// `changed`, where given, gets a line for each change it made (a step
// taken, a row put back), for the program's log once the transaction stands.
std::vector<const KeptSummary*> upgrade_structure(Db& owner, int vat_scheme, QStringList* changed = nullptr);

}  // namespace tarvo
