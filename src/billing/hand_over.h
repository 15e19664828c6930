// Products handed to a bill form (Copy, the bill finder's "Copy to Bill",
// a regular customer's product list) travel in the shared `bill_rows`: one
// row per product with its code and quantity. The product list takes one
// row each time it gets the focus.
#pragma once

#include <QString>
#include <optional>

namespace tarvo {
struct SharedState;
}

namespace tarvo::billing {

// The keys of a handed-over row.
inline const QString bill_row_mcode = "mcode";
inline const QString bill_row_qty = "sqty";
constexpr int bill_rows_limit = 150;

struct WaitingRow {
    long mcode = 0;
    QString qty;
    bool last = false;
};
// The row to take next, while rows wait.
std::optional<WaitingRow> waiting_bill_row(const SharedState& state);
// The waiting row was taken: the next one waits, or the hand-over ends.
void bill_row_taken(SharedState& state);

}  // namespace tarvo::billing
