// What the bill screens do with lines already written: the slot item file
// that records a bill in progress, the profit of a bill, and the deletes
// and moves of sale lines and customer returns. Each change is one
// transaction; the grids follow only after its commit.
#pragma once

#include "bill_slots.h"
#include "core/db.h"
#include "line_entry.h"
#include "members.h"

#include <QString>
#include <vector>

namespace tarvo::billing {

// ---- The slot item file ----

// <scratch folder>/<member's prefix><slot>.txt
QString slot_file_path(const QString& user_temp_dir, const SaleBillMember& m, int slot);
// One text line per line of the slot, in grid order, each ended by CR LF.
QString slot_file_text(const BillSlots& bill, int slot, const QString& user_name);
// Written anew in the single-byte character set; false when it could not be.
bool rewrite_slot_file(const QString& user_temp_dir, const SaleBillMember& m, const BillSlots& bill, int slot,
                       const QString& user_name);

// ---- Sale lines ----

// The profit of the user's bill in `slot`: effective sale price less landed
// cost over its lines, as the data file keeps them.
Money bill_profit(Db& db, const SaleBillMember& m, int user_id, int slot);
QString profit_prompt(Money profit);

// What a change came to: done, or the box that says why not (none: nothing to do).
struct LineChange {
    bool done = false;
    std::optional<EntryBox> box;
    bool not_held = false;  // a line was no longer the user's: the slot is to be read again
};

// Delete of one sale line of the slot shown, while the user holds it.
LineChange delete_sale_line(Db& db, const SaleBillMember& m, const BillSlots& bill, int slot, long code,
                            int user_id);

// A line moved to another slot by the answer typed; `moved` is the slot it
// went to, 0 when it stayed.
struct MoveOutcome {
    int moved = 0;
    std::optional<EntryBox> box;
    bool not_held = false;  // the line was no longer the user's: the slot is to be read again
};
MoveOutcome move_sale_line(Db& db, const SaleBillMember& m, const BillSlots& bill, long code, int from_slot,
                           int user_id, const QString& answer, bool answered);

// CLEAR ID: the lines of `slot` that go, all or (a saved bill under
// modification) all but its topmost. Nothing goes unless every one can.
struct ClearPlan {
    std::optional<EntryBox> refusal;  // the last line of a saved bill
    std::vector<long> codes;          // to delete
};
ClearPlan plan_clear(const BillSlots& bill, int slot);
QString clear_question(int slot);
// Deletes `codes` of `slot`, all or none: none when one of them is no
// longer the user's.
LineChange clear_lines(Db& db, const SaleBillMember& m, const BillSlots& bill, int slot,
                       const std::vector<long>& codes, int user_id);

// ---- Customer returns ----

// Delete of a return of the grid: the user's pending one, or a draft of a
// return stored with the saved bill `slot` shows, whose saved return goes
// at that bill's SAVE.
LineChange delete_return_line(Db& db, const BillSlots& bill, int slot, long code, int user_id);

}  // namespace tarvo::billing
