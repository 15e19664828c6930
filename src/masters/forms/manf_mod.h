// "Manufacturer - Modify": changes and deletes manufacturers and gives all
// products of one manufacturer a rack.
#pragma once

#include "screen_kit/master_form.h"

namespace tarvo::masters {

class manf_mod : public MasterForm {
    Q_OBJECT
public:
    explicit manf_mod(SharedState& state, QWidget* parent = nullptr);

    QComboBox* Combo2;          // the manufacturer to change
    QLineEdit* Text2;           // name
    QLineEdit* Text1[14] = {};  // the boxes of `manufacturer_boxes()`, by index
    QComboBox* Combo3;          // city
    QComboBox* Combo1;          // state
    QComboBox* Combo4;          // rack
    QPushButton* Command3;      // rack for all the manufacturer's products
    QPushButton* Command1;      // SAVE
    QPushButton* Command2;      // DELETE
    QLabel* Label2;             // one-line help

    void Form_Load();
    void Form_Activate() override;

public slots:
    void Combo2_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

private:
    void clear_boxes();
};

}  // namespace tarvo::masters
