// "Regular Customer -  List": the regular customers alphabetically, by
// city, by product, or with their products.
#pragma once

#include "master_list_form.h"

namespace tarvo::masters {

class reg_cust_list : public MasterListForm {
    Q_OBJECT
public:
    explicit reg_cust_list(SharedState& state, QWidget* parent = nullptr);

    QRadioButton* Opt_alph;      // Alphabetical
    QRadioButton* Opt_city;      // Citywise
    QRadioButton* Opt_prod_cus;  // Productwise
    QRadioButton* Opt_med;       // With Products
};

}  // namespace tarvo::masters
