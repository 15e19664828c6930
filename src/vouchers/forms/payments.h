// "PAYMENT" (Ctrl+P): money paid out of a cash or bank account to a party
// or another account, voucher type "PV".
#pragma once

#include "voucher_entry.h"

namespace tarvo::vouchers {

class Payments : public VoucherEntryForm {
    Q_OBJECT
public:
    explicit Payments(SharedState& state, RightReader rights = {}, QWidget* parent = nullptr)
        : VoucherEntryForm(payment_member(), state, std::move(rights), parent)
    {
    }
};

}  // namespace tarvo::vouchers
