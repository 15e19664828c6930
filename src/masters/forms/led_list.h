// "Ledger Account -  List" and "List Of Opening Balance": the two printed
// lists of ledger accounts, each a choice of list and a display mode.
#pragma once

#include "screen_kit/master_form.h"

class QRadioButton;

namespace tarvo::masters {

class led_list : public MasterForm {
    Q_OBJECT
public:
    explicit led_list(SharedState& state, QWidget* parent = nullptr);

    QRadioButton* Option1;  // Alphabetical
    QRadioButton* Option3;  // Citywise
    QRadioButton* Option4;  // Discontinued A/cs.
    QRadioButton* Option5;  // Groupwise
    QRadioButton* Optscr;   // Screen / Inkjet / Laser
    QRadioButton* Optprv;   // Draft Preview
    QRadioButton* Optprt;   // Draft Print
    QPushButton* Command1;  // SHOW

public slots:
    void Command1_Click();
};

class opbal_list : public MasterForm {
    Q_OBJECT
public:
    explicit opbal_list(SharedState& state, QWidget* parent = nullptr);

    QRadioButton* Opt1;  // Alphabetical
    QRadioButton* Opt2;  // Groupwise
    QRadioButton* opt3;  // All
    QRadioButton* opt4;  // Credit Balance
    QRadioButton* opt5;  // Balance Not = Zero
    QRadioButton* opt6;  // Balance = Zero
    QRadioButton* opt7;  // Debit Balance
    QRadioButton* Optscr;
    QRadioButton* Optprv;
    QRadioButton* Optprt;
    QPushButton* Command1;  // SHOW

public slots:
    void Command1_Click();
};

}  // namespace tarvo::masters
