/*
 * Steps through the handed rows with one index, next_; once it equals the size, nothing waits.
 */
#include "handed_rows.h"

namespace tarvo::billing {

void HandedRows::give(std::vector<HandedRow> rows)
{
    rows_ = std::move(rows);
    next_ = 0;
}

std::optional<WaitingRow> HandedRows::waiting() const
{
    if (next_ >= rows_.size())
        return std::nullopt;
    const HandedRow& row = rows_[next_];
    return WaitingRow{row.mcode, row.qty, next_ + 1 >= rows_.size()};
}

void HandedRows::taken()
{
    if (next_ < rows_.size())
        ++next_;
}

void HandedRows::drop()
{
    // Only the index moves, so rows() still returns the dropped rows.
    next_ = rows_.size();
}

}  // namespace tarvo::billing
