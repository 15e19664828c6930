#include "bill_print.h"

#include "core/msgbox.h"
#include "core/shared_state.h"
#include "report/bill_printers.h"

namespace tarvo::billing {

QStringList g2_cells(const SavedBillRow& row)
{
    return {QString::number(row.bill_no), row.name, row.amount.fmt2(), row.printed ? "1" : "",
            QString::number(row.cr_note_no)};
}

void LastBills::add(SavedBillRow row)
{
    // A bill saved again after Modify is listed once, as it now stands.
    if (row.bill_no != 0)
        std::erase_if(rows_, [&row](const SavedBillRow& r) { return r.bill_no == row.bill_no; });
    rows_.push_back(std::move(row));
    if (rows_.size() > size_t(last_bills_kept))
        rows_.erase(rows_.begin());
}

bool print_saved_bill(SharedState& state, const SaleBillMember& m, SavedBillRow& row, bool may_reprint)
{
    if (!m.printing.bill_printer)
        return true;
    // The mark says the bill came out: a job refused (no printer, a
    // missing template) leaves it unprinted, so a clerk may try again.
    if (!may_reprint) {
        if (!row.printed)
            row.printed = m.printing.bill_printer(state, row.bill_no).ok;
        return true;
    }
    if (!m.printing.bill_printer(state, row.bill_no).ok)
        return true;
    row.printed = true;
    if (row.cr_note_no <= 0)
        return true;
    if (state.ask("PRINT CREDIT NOTE?", mb_yes_no + mb_question + mb_default2, "TARVO") == ans_no)
        return false;
    print_cr_note(state, row.cr_note_no);
    return true;
}

bool reprint_bill(SharedState& state, const SaleBillMember& m, long bill_no)
{
    if (bill_no < 1 || !m.printing.bill_printer)
        return false;
    m.printing.bill_printer(state, bill_no);
    return true;
}

}  // namespace tarvo::billing
