// "User - Modify": renames a user and gives a new password (the old one
// checked), or deletes a user who has never written a document; the user's
// server role follows in the same transaction.
#pragma once

#include "screen_kit/master_form.h"

namespace tarvo::users {

class usr_mod : public masters::MasterForm {
    Q_OBJECT
public:
    explicit usr_mod(SharedState& state, QWidget* parent = nullptr);

    QComboBox* Combo1;      // the user to change
    QLineEdit* Text1;       // user name
    QLineEdit* Text2;       // old password
    QLineEdit* Text3;       // new password
    QLineEdit* Text4;       // confirmation
    QPushButton* Command1;  // SAVE
    QPushButton* Command2;  // DELETE
    QLabel* Label6;         // help line

    void Form_Load();
    void Form_Activate() override;

public slots:
    void Combo1_Click();
    void Command1_Click();
    void Command2_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill_users();
    void clear_boxes();
};

}  // namespace tarvo::users
