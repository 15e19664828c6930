// "Cash / Bank Books" (`daybok`): the book of one cash or bank account over
// a period, printed through acc_rpts/daybok (draft) or daybok_s.
#pragma once

#include "report_form.h"

namespace tarvo::account_reports {

class daybok : public ReportForm {
    Q_OBJECT
public:
    explicit daybok(SharedState& state, QWidget* parent = nullptr);

    QComboBox* Combo1;
    QLineEdit* tex1;
    QLineEdit* tex2;
    QRadioButton* Option1;
    QRadioButton* Option2;
    QRadioButton* Option3;
    std::vector<QCheckBox*> exp_vouch;
    QRadioButton* Optprt;
    QRadioButton* Optprv;
    QRadioButton* Optscr;
    QPushButton* Command1;
    QLabel* err_msg;

public slots:
    void Form_Load();
    void Command1_Click();

private:
    Options criteria_;
};

}  // namespace tarvo::account_reports
