// Doctors: "Doctor - Add New" and "Doctor -  Modify".
#pragma once

#include "simple_master_forms.h"

namespace tarvo::masters {

class Doctors : public SimpleAddForm {
    Q_OBJECT
public:
    explicit Doctors(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* txt_name;    // name
    QLineEdit* txt_adrs;    // address
    QLineEdit* txt_phone;   // phone
    QLineEdit* txt_spec;    // speciality
    QPushButton* cmd_save;  // SAVE
    QTableWidget* g1;       // similar names
    QLabel* Labhlp;

public slots:
    void txt_name_Change() { name_change(); }
    void cmd_save_Click() { save_click(); }
};

class Doctors_mod : public SimpleModifyForm {
    Q_OBJECT
public:
    explicit Doctors_mod(SharedState& state, QWidget* parent = nullptr);

    QComboBox* Combo_name;    // the row to change
    QLineEdit* txt_name;      // name
    QLineEdit* txt_adrs;      // address
    QLineEdit* txt_phone;     // phone
    QLineEdit* txt_spec;      // speciality
    QPushButton* cmd_save;    // SAVE
    QPushButton* cmd_delete;  // DELETE
    QLabel* Labhlp;

public slots:
    void Combo_name_Click() { selection_click(); }
    void cmd_save_Click() { save_click(); }
    void cmd_delete_Click() { delete_click(); }
};

}  // namespace tarvo::masters
