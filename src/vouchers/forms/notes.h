// "DEBIT NOTE" (voucher type "DN"): a party debited against one of the
// other cash accounts, opened by the voucher list and the ledger zoom; and
// its mirror "CREDIT NOTE" ("CN", Ctrl+C).
#pragma once

#include "voucher_entry.h"

namespace tarvo::vouchers {

class Debit : public VoucherEntryForm {
    Q_OBJECT
public:
    explicit Debit(SharedState& state, RightReader rights = {}, QWidget* parent = nullptr)
        : VoucherEntryForm(debit_member(), state, std::move(rights), parent)
    {
    }
};

class Credit : public VoucherEntryForm {
    Q_OBJECT
public:
    explicit Credit(SharedState& state, RightReader rights = {}, QWidget* parent = nullptr)
        : VoucherEntryForm(credit_member(), state, std::move(rights), parent)
    {
    }
};

}  // namespace tarvo::vouchers
