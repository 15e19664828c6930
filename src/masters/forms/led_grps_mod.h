// "Ledger Groups - Modify": renames, moves and deletes the groups above the
// fixed ones.
#pragma once

#include "screen_kit/master_form.h"

namespace tarvo::masters {

class led_grps_mod : public MasterForm {
    Q_OBJECT
public:
    explicit led_grps_mod(SharedState& state, QWidget* parent = nullptr);

    QComboBox* Combo2;  // the group to change
    QLineEdit* Text1;   // name
    QComboBox* Combo1;  // "Under"
    QCheckBox* Check1;  // affects gross profit
    QLabel* Label3;
    QLabel* Label4;
    QPushButton* Command1;  // SAVE
    QPushButton* Command2;  // DELETE
    QLabel* Labhlp;

    void Form_Load();

public slots:
    void Combo2_Click();
    void Combo1_Click();
    void Command1_Click();
    void Command2_Click();

private:
    void fill_lists();
    void clear_fields();
};

}  // namespace tarvo::masters
