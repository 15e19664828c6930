// Changes to the lines of a bill in progress after they were added: the
// quantity keys of the item grid (one unit per step, each step its own
// transaction), the bill-wide discount "D&is" and "Reduce To &Half". Each
// line is priced again with the arithmetic of adding a line and its
// `bills` row rewritten; the grid follows only what was committed.
#pragma once

#include "bill_slots.h"
#include "core/db.h"
#include "line_entry.h"
#include "members.h"

#include <QString>
#include <functional>
#include <optional>

namespace tarvo {
struct SharedState;
}

namespace tarvo::billing {

// A line with another quantity and discount, its amounts worked out again.
BillLine repriced(const BillLine& line, long qty, Money disc);

// The line's row rewritten with the quantity, discount and amounts of
// `line`, in one transaction repeated after a transient failure up to
// `retry_limit` times. Only a line the user still holds is written
// (`held_lines.h`); else it fails with `sqlstate_line_not_held`.
inline const QString sqlstate_line_not_held = QStringLiteral("02000");
TxOutcome write_line_amounts(Db& db, const SaleBillMember& m, const BillSlots& bill, const BillLine& line,
                             int user_id, int retry_limit);

// ---- Quantity keys ----

struct StepOutcome {
    bool done = false;
    bool short_of_stock = false;  // the batch holds no further unit
    std::optional<EntryBox> box;  // why not
    bool not_held = false;        // the line is no longer the user's: the slot is to be read again
};
// One unit more (+1) or less (-1) on the line `code`. The minus key stops
// at the member's quantity floor; a step beyond the batch's stock is
// refused with the units left.
StepOutcome step_quantity(Db& db, const SaleBillMember& m, BillSlots& bill, long code, int step, int user_id);

// Enter on a line: what the answer to "TYPE REVISED QUANTITY" asks for.
struct Revision {
    enum Kind { nothing, delete_line, steps } kind = nothing;
    int count = 0;  // one-unit steps
    int step = 0;   // +1 or -1
};
inline const QString revision_prompt = "TYPE REVISED QUANTITY";
// Cancel, a text that is not a number, a negative number or one beyond a
// 16-bit whole number: nothing. The answer is rounded, halves to even.
Revision plan_revision(long old_qty, const QString& answer, bool answered);

// ---- The whole slot ----

struct SlotChange {
    bool ok = true;
    std::optional<EntryBox> box;  // the box that ended the command
    bool not_held = false;        // a line is no longer the user's: the slot is to be read again
};

// "D&is": every line of `slot` takes the rate `d`; a line failing its
// eleventh try ends the command with the lines before it written.
SlotChange discount_slot(Db& db, const SaleBillMember& m, BillSlots& bill, int slot, Money d, int user_id);

// "Reduce To &Half": every line of `slot` to half its quantity, odd ones
// rounded up; fifty failed tries over the whole command are absorbed, the
// fifty-first ends it. `line_done` runs after each line written.
SlotChange halve_slot(Db& db, const SaleBillMember& m, BillSlots& bill, int slot, int user_id,
                      const std::function<void()>& line_done);
long half_of(long qty);

}  // namespace tarvo::billing
