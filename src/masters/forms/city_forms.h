// Cities: "City - Add New" and "City - Modify".
#pragma once

#include "simple_master_forms.h"

namespace tarvo::masters {

class city_add : public SimpleAddForm {
    Q_OBJECT
public:
    explicit city_add(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* Text1;       // name
    QLineEdit* Text3;       // STD code
    QLineEdit* Text2;       // notes
    QPushButton* Command1;  // SAVE
    QTableWidget* g1;       // similar names
    QLabel* Labhlp;

public slots:
    void Text1_Change() { name_change(); }
    void Command1_Click() { save_click(); }
};

class city_mod : public SimpleModifyForm {
    Q_OBJECT
public:
    explicit city_mod(SharedState& state, QWidget* parent = nullptr);

    QComboBox* Combo1;      // the row to change
    QLineEdit* Text1;       // name
    QLineEdit* Text3;       // STD code
    QLineEdit* Text2;       // notes
    QPushButton* Command1;  // SAVE
    QPushButton* Command2;  // DELETE
    QLabel* Labhlp;

public slots:
    void Combo1_Click() { selection_click(); }
    void Command1_Click() { save_click(); }
    void Command2_Click() { delete_click(); }
};

}  // namespace tarvo::masters
