// Products handed to a bill form (Copy, the bill finder's "Copy to Bill",
// a regular customer's product list): one row per product with its code
// and quantity, held by the bill form they were handed to. Its product
// list takes one row each time it gets the focus.
#pragma once

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

namespace tarvo::billing {

constexpr int bill_rows_limit = 150;

struct HandedRow {
    long mcode = 0;
    QString qty;  // as the quantity box takes it
};

struct WaitingRow {
    long mcode = 0;
    QString qty;
    bool last = false;
};

class HandedRows {
public:
    // Replaces whatever waits; nothing waits when `rows` is empty.
    void give(std::vector<HandedRow> rows);
    // The row to take next, while rows wait.
    std::optional<WaitingRow> waiting() const;
    // The waiting row was taken: the next one waits, or the hand-over ends.
    void taken();
    void drop();
    // The rows of the last hand-over, taken or not.
    const std::vector<HandedRow>& rows() const { return rows_; }

private:
    std::vector<HandedRow> rows_;
    size_t next_ = 0;
};

}  // namespace tarvo::billing
