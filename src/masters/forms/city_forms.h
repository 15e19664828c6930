// Cities: "City - Add New" and "City - Modify".
#pragma once

#include "simple_master_forms.h"

namespace tarvo::masters {

class city_add : public TextAddForm {
    Q_OBJECT
public:
    explicit city_add(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* Text3;  // STD code
    QLabel* Labhlp;
};

class city_mod : public TextModifyForm {
    Q_OBJECT
public:
    explicit city_mod(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* Text3;  // STD code
};

}  // namespace tarvo::masters
