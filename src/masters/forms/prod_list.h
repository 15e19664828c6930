// "Product List": prints the product master in one of five arrangements.
#pragma once

#include "screen_kit/master_form.h"

class QRadioButton;

namespace tarvo::masters {

class prod_list : public MasterForm {
    Q_OBJECT
public:
    explicit prod_list(SharedState& state, QWidget* parent = nullptr);

    QComboBox* Combo1;      // paper size
    QRadioButton* Option1;  // Alphabetical
    QRadioButton* Option2;  // Group By Manufacturer
    QRadioButton* Option3;  // Group By Category
    QRadioButton* Option4;  // Discontinued Products
    QRadioButton* Option5;  // WRT Product's Creation Date
    QLineEdit* tex1;        // On / After
    QRadioButton* Optscr;   // Screen / Inkjet / Laser
    QRadioButton* Optprt;   // Draft Print
    QRadioButton* Optprv;   // Draft Preview
    QPushButton* Command1;  // SHOW

public slots:
    void Command1_Click();

private:
    bool date_may_be_left();
};

}  // namespace tarvo::masters
