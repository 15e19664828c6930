// "Reciept" (Ctrl+R): money received into a cash or bank account from a
// party or another account, voucher type "RV".
#pragma once

#include "voucher_entry.h"

namespace tarvo::vouchers {

class Receipts : public VoucherEntryForm {
    Q_OBJECT
public:
    explicit Receipts(SharedState& state, RightReader rights = {}, QWidget* parent = nullptr)
        : VoucherEntryForm(receipt_member(), state, std::move(rights), parent)
    {
    }
};

}  // namespace tarvo::vouchers
