// "Doctors List": the doctors in alphabetical order or by speciality.
#pragma once

#include "master_list_form.h"

namespace tarvo::masters {

class doctors_list : public MasterListForm {
    Q_OBJECT
public:
    explicit doctors_list(SharedState& state, QWidget* parent = nullptr);

    QRadioButton* Opt_alph;  // Alphabetical
    QRadioButton* Opt_spec;  // Speciality
};

}  // namespace tarvo::masters
