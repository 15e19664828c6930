// The bills saved on a form since it opened (the last-bills grid g2, the
// newest last, three at most) and their printing: a bill prints once from
// the list unless the user may print again, and its credit note only on
// request. "R&eprint" prints a saved cash bill by its number.
#pragma once

#include "core/money.h"
#include "members.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tarvo {
struct SharedState;
}

namespace tarvo::billing {

struct SavedBillRow {
    long bill_no = 0;
    QString name;  // the patient's name, a comma and the doctor's
    Money amount;
    bool printed = false;  // printed from this list
    long cr_note_no = 0;   // the credit note saved with it, 0 for none
};
QStringList g2_cells(const SavedBillRow& row);

constexpr int last_bills_kept = 3;

class LastBills {
public:
    const std::vector<SavedBillRow>& rows() const { return rows_; }
    // A fourth bill pushes the oldest out; a bill listed already is listed
    // again in its new place only.
    void add(SavedBillRow row);
    SavedBillRow& row(size_t i) { return rows_.at(i); }

private:
    std::vector<SavedBillRow> rows_;
};

// PRINT on a row of the list. The super user, or a user whose "Re Print
// Bill" carries its check mark, prints it again and is asked for its credit
// note; any other user gets a bill not yet printed from the list, and no
// credit note. A bill that did not print stays unmarked and its credit
// note is not asked for. Returns false when the credit note's question was
// answered No.
bool print_saved_bill(SharedState& state, const SaleBillMember& m, SavedBillRow& row, bool may_reprint);

// "R&eprint": a number below 1 names no bill (0 is every unsaved line).
bool reprint_bill(SharedState& state, const SaleBillMember& m, long bill_no);

}  // namespace tarvo::billing
