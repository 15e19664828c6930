// "Ledger Accounts - Modify": changes and deletes ledger accounts. The
// default accounts keep their name and group and are never deleted; an
// account with transactions is not deleted either.
#pragma once

#include "account_form.h"

namespace tarvo::masters {

class led_act_mod : public AccountForm {
    Q_OBJECT
public:
    explicit led_act_mod(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* Text2;       // T.I.N., or the bank's account number
    QLineEdit* Text3;       // C.S.T.
    QLineEdit* Text5;       // address
    QLineEdit* Text6;       // address (taluka)
    QLineEdit* Text9;       // pin
    QLineEdit* Text10;      // phone
    QLineEdit* Text13;      // fax
    QLineEdit* Text14;      // credit limit days
    QLineEdit* Text15;      // discount
    QLineEdit* Text16;      // contact person
    QLineEdit* Text17;      // drug licence 2
    QLineEdit* Text18;      // drug licence 1
    QLineEdit* Text19;      // e-mail
    QLineEdit* Text20;      // credit limit amount
    QComboBox* Combo7;      // city
    QPushButton* Command5;  // SAVE

    void Form_Activate() override;

public slots:
    void Combo4_Click();
    void Command5_Click();
    void Command4_Click();

private:
    void clear_boxes();
};

}  // namespace tarvo::masters
