// Racks: "Rack ID - Add New" and "Rack ID - Modify".
#pragma once

#include "simple_master_forms.h"

namespace tarvo::masters {

class rak : public TextAddForm {
    Q_OBJECT
public:
    explicit rak(SharedState& state, QWidget* parent = nullptr);

    QLabel* Labhlp;
};

class rak_mod : public TextModifyForm {
    Q_OBJECT
public:
    explicit rak_mod(SharedState& state, QWidget* parent = nullptr);
};

}  // namespace tarvo::masters
