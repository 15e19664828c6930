// "Ledger Accounts - Add New": one account at a time, in the layout its
// group gives it.
#pragma once

#include "account_form.h"

namespace tarvo::masters {

class led_act : public AccountForm {
    Q_OBJECT
public:
    explicit led_act(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* Text2;       // T.I.N., or the bank's account number
    QLineEdit* Text3;       // C.S.T.
    QLineEdit* Text5;       // address
    QLineEdit* Text6;       // address (taluka)
    QLineEdit* Text7;       // credit limit days
    QLineEdit* Text9;       // pin
    QLineEdit* Text10;      // phone
    QLineEdit* Text13;      // fax
    QLineEdit* Text14;      // credit limit amount
    QLineEdit* Text15;      // discount
    QLineEdit* Text16;      // contact person
    QLineEdit* Text17;      // drug licence 2
    QLineEdit* Text18;      // drug licence 1
    QLineEdit* Text19;      // e-mail
    QComboBox* Combo5;      // city
    QPushButton* Command2;  // SAVE

    void Form_Load();
    void Form_Activate() override;

public slots:
    void Command2_Click();
};

}  // namespace tarvo::masters
