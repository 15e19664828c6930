// "Trial Balance" (`trial_bal`): every ledger account's opening, debits,
// credits and closing balance over a period, printed through
// annual_rpts/trialbal (draft) or trialbal_s.
#pragma once

#include "report_form.h"

namespace tarvo::account_reports {

class trial_bal : public ReportForm {
    Q_OBJECT
public:
    explicit trial_bal(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* tex1;
    QLineEdit* tex2;
    QRadioButton* Opt1;
    QRadioButton* Opt2;
    QRadioButton* Opt3;
    QRadioButton* Opt4;
    QRadioButton* Opt5;
    QRadioButton* Option1;
    QRadioButton* Option11;
    QRadioButton* Option12;
    QRadioButton* Optscr;
    QRadioButton* Optprv;
    QRadioButton* Optprt;
    QPushButton* Command1;

public slots:
    void Command1_Click();
};

}  // namespace tarvo::account_reports
