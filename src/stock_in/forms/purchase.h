// " Purchases" (F5): a supplier's bill taken into stock, lines `op` 3.
#pragma once

#include "stock_in_entry.h"

namespace tarvo::stock_in {

class purchase : public StockInEntryForm {
    Q_OBJECT
public:
    explicit purchase(SharedState& state, RightReader rights = {}, QWidget* parent = nullptr)
        : StockInEntryForm(purchase_member(), state, std::move(rights), parent)
    {
    }
};

}  // namespace tarvo::stock_in
