// "Journal" (Ctrl+J): lines between any two accounts, the side of the
// line's own account chosen per line, voucher type "JV".
#pragma once

#include "voucher_entry.h"

namespace tarvo::vouchers {

class Journal : public VoucherEntryForm {
    Q_OBJECT
public:
    explicit Journal(SharedState& state, RightReader rights = {}, QWidget* parent = nullptr)
        : VoucherEntryForm(journal_member(), state, std::move(rights), parent)
    {
    }
};

}  // namespace tarvo::vouchers
