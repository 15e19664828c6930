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

// The lines a slot shows are drafts: rows of `bills` with the number column
// 0. A saved bill opened for modification keeps its saved lines as they
// were saved, held by the user and slot (so that no other workstation opens
// it), and the slot shows draft copies of them beside them (`saved_bill`
// the bill's number, `saved_units` the saved line's units, whose stock the
// saved line keeps); lines added to it are drafts of it too. Its SAVE
// deletes the saved lines and makes the drafts the bill's in one
// transaction; a modification cancelled, closed or released deletes the
// drafts and frees the saved lines. So no other workstation, report or
// check ever meets a half-modified bill.
//
// The condition on `bills` (alias `b.` where given) that a draft line is
// still the holder's: its `modify` is his, its `instance` the slot, its op
// the member's, its number column 0 and its `saved_bill` the saved bill the
// slot shows (0 for a new bill).
QString held_condition(const SaleBillMember& m, const QString& alias = {});
QVariantList held_params(const LineHolder& h);
// The condition, with the same values, on the saved lines of the bill the
// holder has under modification.
QString saved_lines_condition(const SaleBillMember& m, const QString& alias = {});

// A saved bill's customer returns (its credit note, the `inventory` rows
// whose `bills_code` is the bill's returns key, its voucher number plus
// one) are kept the same way: while the bill is under modification its
// saved return rows stay as saved, and the return grid shows draft copies
// of them held by the user and slot (`saved_entry` the key, `saved_row` the
// saved row, `unsaved` 0, no numbers), which hold no stock (the data file
// keeps a draft's `a_sqty` 0). Del deletes a draft; SAVE deletes the saved
// returns whose draft is gone (unsold only) and drops the drafts in its one
// transaction; cancelling, closing and "Release Locked Data" drop the
// drafts. No return can be added to a saved bill.
//
// The condition on `inventory` (alias `i.` where given) that a row is a
// draft of a saved bill's return, whoever holds it.
QString return_draft_condition(const QString& alias = {});
// The condition that a draft return is still the holder's, with its values.
QString held_returns_condition(const QString& alias = {});
QVariantList held_returns_params(int user_id, int slot, long returns_key);
// The condition that a return is the user's pending one: typed on a bill
// not yet saved (or a new customer credit note's line), not a draft of a
// saved document. One value: the user.
QString pending_returns_condition(const QString& alias = {});

// "Release Locked Data" for one user with no session (the main window runs
// it in its transaction, under the user's session lock): his saved lines go
// back as saved (`modify` 0), the drafts of a saved bill he had under
// modification go in the same statement, and the lines of a bill he was
// making stay his, for his next log-on. The saved lines freed. Drafts of
// the bill's returns are rows of `inventory`, dropped by the stock-in
// release (`stock_in::release_drafts_of`) with the other drafts of saved
// documents.
int release_drafts_of(Db& db, int user_id);

// The box of a write that found its line no longer held; the screen then
// reloads the slot from the data file.
EntryBox line_not_held_box();

// The expression that lets the transaction it runs in commit without
// waiting for the disk's flush (a sale line's ADD, a bill's SAVE); the
// SAVE's flush after it puts them on disk (bill_save.cpp).
inline QString commit_without_flush()
{
    return QStringLiteral("pg_catalog.set_config('synchronous_commit', 'off', true)");
}

}  // namespace tarvo::billing
