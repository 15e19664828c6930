// "Contra Entry" (Ctrl+E): money moved between the firm's own cash and
// bank accounts, voucher type "CE".
#pragma once

#include "voucher_entry.h"

namespace tarvo::vouchers {

class Contra : public VoucherEntryForm {
    Q_OBJECT
public:
    explicit Contra(SharedState& state, RightReader rights = {}, QWidget* parent = nullptr)
        : VoucherEntryForm(contra_member(), state, std::move(rights), parent)
    {
    }
};

}  // namespace tarvo::vouchers
