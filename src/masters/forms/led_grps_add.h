// "Ledger Groups - Add New": a group under a primary type or another group.
#pragma once

#include "screen_kit/master_form.h"

namespace tarvo::masters {

class led_grps_add : public MasterForm {
    Q_OBJECT
public:
    explicit led_grps_add(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* Text1;       // name
    QComboBox* Combo1;      // "Under"
    QCheckBox* Check1;      // affects gross profit
    QLabel* Label3;         // what the "Under" entry is
    QLabel* Label4;         // whether it affects gross profit
    QPushButton* Command1;  // SAVE
    QLabel* Label5;         // one-line help

    void Form_Load();

public slots:
    void Text1_Change();
    void Combo1_Click();
    void Command1_Click();
};

}  // namespace tarvo::masters
