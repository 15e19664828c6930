// "Credit Bill" (Ctrl+F1): sales on credit to a regular customer, lines
// `op` 3, on the sale-bill entry screen.
#pragma once

#include "billing/forms/sale_bill_form.h"
#include "credit_sales/credit_bill.h"

namespace tarvo::credit_sales {

class creditbill : public billing::SaleBillForm {
    Q_OBJECT
public:
    explicit creditbill(SharedState& state, billing::SwitchReader rights = {}, QWidget* parent = nullptr)
        : billing::SaleBillForm(credit_bill_member(), state, std::move(rights), parent)
    {
    }
};

}  // namespace tarvo::credit_sales
