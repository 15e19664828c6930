// Product categories: "Product Category - Add New" and "Product Category - Modify".
#pragma once

#include "simple_master_forms.h"

namespace tarvo::masters {

class cat_add : public TextAddForm {
    Q_OBJECT
public:
    explicit cat_add(SharedState& state, QWidget* parent = nullptr);

    QLabel* Label2;
};

class cat_mod : public TextModifyForm {
    Q_OBJECT
public:
    explicit cat_mod(SharedState& state, QWidget* parent = nullptr);
};

}  // namespace tarvo::masters
