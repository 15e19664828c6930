// "Delivery Note" (F6): goods received before the bill, lines `op` 4.
#pragma once

#include "stock_in_entry.h"

namespace tarvo::stock_in {

class delivery : public StockInEntryForm {
    Q_OBJECT
public:
    explicit delivery(SharedState& state, RightReader rights = {}, QWidget* parent = nullptr)
        : StockInEntryForm(delivery_member(), state, std::move(rights), parent)
    {
    }
};

}  // namespace tarvo::stock_in
