// Whose a sale line in progress is. Another workstation may have taken a
// line meanwhile ("Release Locked Data" and a claim of the same saved bill,
// a SAVE of the same slot elsewhere), so every write of a line names what
// the screen holds, and a write that finds less changes nothing.
#pragma once

#include "bill_slots.h"
#include "line_entry.h"
#include "members.h"

#include <QString>
#include <QVariantList>

namespace tarvo::billing {

// What the screen holds a line by: the user, the slot it stands in, and the
// saved bill that slot shows (0 for a new bill).
struct LineHolder {
    int op = 0;
    int user_id = 0;
    int slot = 0;
    long bill_no = 0;
};
LineHolder holder_of(const SaleBillMember& m, const BillSlots& bill, int slot, int user_id);

// The condition on `bills` (alias `b.` where given) that a line is still
// the holder's: its `modify` is his, its `instance` the slot, its op the
// member's, and its number column 0 or the saved bill's number (a line
// added to a saved bill under modification carries the bill's number from
// the start; one written by an older program gets it at SAVE).
QString held_condition(const SaleBillMember& m, const QString& alias = {});
QVariantList held_params(const LineHolder& h);

// The box of a write that found its line no longer held; the screen then
// reloads the slot from the data file.
EntryBox line_not_held_box();

}  // namespace tarvo::billing
