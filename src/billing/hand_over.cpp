/*
 * Reads and advances the position in the shared list of handed-over rows, where bill_rows_ready is
 * -1 while rows wait.
 */
#include "hand_over.h"

#include "core/shared_state.h"

namespace tarvo::billing {

std::optional<WaitingRow> waiting_bill_row(const SharedState& state)
{
    if (state.bill_rows_ready != -1 || state.bill_rows_pos < 0 ||
        state.bill_rows_pos >= static_cast<int>(state.bill_rows.size()))
        return std::nullopt;
    const QVariantMap& row = state.bill_rows[size_t(state.bill_rows_pos)];
    WaitingRow w;
    w.mcode = static_cast<long>(row.value(bill_row_mcode).toLongLong());
    w.qty = row.value(bill_row_qty).toString();
    w.last = state.bill_rows_pos + 1 >= static_cast<int>(state.bill_rows.size());
    return w;
}

void bill_row_taken(SharedState& state)
{
    // With 3 rows, taking the one at position 2 sets the flag to 0 and leaves the position at 2.
    if (state.bill_rows_pos + 1 >= static_cast<int>(state.bill_rows.size()))
        state.bill_rows_ready = 0;
    else
        state.bill_rows_pos += 1;
}

}  // namespace tarvo::billing
