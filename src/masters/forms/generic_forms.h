// Product groups: "Product Group - Add New" and "Product Group - Modify".
#pragma once

#include "simple_master_forms.h"

namespace tarvo::masters {

class generic_add : public TextAddForm {
    Q_OBJECT
public:
    explicit generic_add(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* Text3;  // dosage
    QLabel* Labhlp;
};

class generic_mod : public TextModifyForm {
    Q_OBJECT
public:
    explicit generic_mod(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* Text3;  // dosage
};

}  // namespace tarvo::masters
