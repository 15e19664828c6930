// "Manufacturer - Add New".
#pragma once

#include "screen_kit/master_form.h"

namespace tarvo::masters {

class manf_add : public MasterForm {
    Q_OBJECT
public:
    explicit manf_add(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* Text2;           // name
    QLineEdit* Text1[14] = {};  // the boxes of `manufacturer_boxes()`, by index
    QComboBox* Combo2;          // city
    QComboBox* Combo1;          // state, typed or chosen
    QPushButton* Command1;      // SAVE
    QTableWidget* g1;           // similar manufacturer names
    QLabel* Labhlp;

    void Form_Load();

public slots:
    void Text2_Change();
    void Command1_Click();

private:
    void load_states();
};

}  // namespace tarvo::masters
