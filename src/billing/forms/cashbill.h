// "Cash Bill" (F1): sale bills paid at the counter, lines `op` 2.
#pragma once

#include "sale_bill_form.h"

namespace tarvo::billing {

class cashbill : public SaleBillForm {
    Q_OBJECT
public:
    explicit cashbill(SharedState& state, SwitchReader rights = {}, QWidget* parent = nullptr)
        : SaleBillForm(cashbill_member(), state, std::move(rights), parent)
    {
    }
};

}  // namespace tarvo::billing
