// Modify: a saved bill opened again into a free slot of its form. The
// checks that need no data file (a free slot, the number, a bill already
// open here) come first; then one transaction claims every saved line of
// the bill for the user and the slot (`modify`, `instance`), so a second
// workstation finds the bill held and is refused, and writes the draft
// copies the slot shows beside them, of its lines and of its customer
// returns (held_lines.h); the saved lines and returns stay as saved.
// SAVE then replaces the saved lines by the drafts under the bill's own
// number and voucher number and takes out the returns deleted from it;
// cancelling the modification (or closing the screen, or "Release Locked
// Data" for a user gone) drops the drafts.
#pragma once

#include "bill_slots.h"
#include "core/db.h"
#include "line_entry.h"
#include "members.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace tarvo::billing {

// What Modify does before it reads the data file.
struct ModifyStart {
    enum Kind {
        open,          // claim `number` into `slot`
        none_free,     // every slot holds lines
        no_number,     // the box is emptied and takes the focus
        already_open,  // the bill stands in a slot of this form
    } kind = open;
    int slot = 0;
    long number = 0;
    std::optional<EntryBox> box;
};
ModifyStart plan_modify(const BillSlots& bill, const QString& txt_mod_no);

// The claimed bill as the form shows it.
struct ClaimedBill {
    long bill_no = 0;
    long vno = 0;
    QDate inv_date;
    SlotParty party;
    std::vector<BillLine> lines;  // in `code` order, the slot set, the stored class amounts
};

struct ClaimOutcome {
    enum Kind {
        claimed,
        not_found,         // no such bill, or another workstation holds a row of it
        has_credit_notes,  // returns stored with the bill while the form holds lines
        failed,            // the data file refused the claim
    } kind = failed;
    ClaimedBill bill;
    std::optional<EntryBox> box;
};

// The bill's rows are locked by the member's number column and `op`; a bill
// with any row held (`modify` ≠ 0) or without rows is refused, as is a bill
// with stored returns while `form_has_lines`. Nothing changes on a refusal.
ClaimOutcome claim_saved_bill(Db& db, const SaleBillMember& m, long number, int user, int slot,
                              bool form_has_lines = false);

// The draft copies of the saved lines of bill `number` that the user holds
// in `slot`, inside the caller's transaction: how many were written.
int copy_saved_lines(Db& t, const SaleBillMember& m, long number, int user, int slot);
// The draft copies of the returns stored with the saved bill under
// `returns_key` (its voucher number plus one) that the user holds in
// `slot`, inside the caller's transaction, unless he holds drafts of them
// already: how many were written.
int copy_saved_returns(Db& t, int user, int slot, long returns_key);

// Ends the modification of bill `number` in `slot` without SAVE: its drafts
// and its returns' drafts go (their stock back) and its saved lines are free
// again, as saved, in one transaction. False when the data file could not
// be written.
bool cancel_modification(Db& db, const SaleBillMember& m, long number, int user, int slot);

// The claimed bill put into its slot: lines appended, party, number,
// voucher number, date and the modification mark.
void take_claimed_bill(BillSlots& bill, int slot, const ClaimedBill& claimed);

// The returns stored with a saved bill (its `vno` + 1), as saved, and their
// credit note's number (0 without returns).
struct BillReturns {
    std::vector<ReturnLine> lines;
    long cr_note_no = 0;
};
BillReturns saved_bill_returns(Db& db, long vno);

}  // namespace tarvo::billing
