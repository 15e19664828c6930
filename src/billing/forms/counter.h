// "E S T I M A T E S" (F2, "Counter Bill"): estimates made at the counter,
// lines `op` 1, later turned into cash bills.
#pragma once

#include "sale_bill_form.h"

namespace tarvo::billing {

class counter : public SaleBillForm {
    Q_OBJECT
public:
    explicit counter(SharedState& state, SwitchReader rights = {}, QWidget* parent = nullptr)
        : SaleBillForm(counter_member(), state, std::move(rights), parent)
    {
    }
};

}  // namespace tarvo::billing
