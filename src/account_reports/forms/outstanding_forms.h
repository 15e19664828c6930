// "Payables" (`payables`) and "Receivables" (`receivables`): the open bills
// a date or the days overdue choose, printed by their templates. Both are a
// frame of choices only; nothing is filled.
#pragma once

#include "report_form.h"

namespace tarvo::account_reports {

class payables : public ReportForm {
    Q_OBJECT
public:
    explicit payables(SharedState& state, QWidget* parent = nullptr);

    QCheckBox* Check1;  // "Due Date On / Before"
    QLineEdit* tex1;
    QCheckBox* Check2;  // "Bill Date On / Before"
    QLineEdit* tex2;
    QRadioButton* Option1;  // "Groupwise"
    QRadioButton* Option2;  // "Party, Billwise"
    QComboBox* Combo1;
    QTableWidget* g;
    QRadioButton* Optprt;
    QRadioButton* Optprv;
    QRadioButton* Optscr;
    QPushButton* Command1;

public slots:
    void Form_Load();
    void Check1_Click();
    void Check2_Click();
    void Option2_Click();
    void Combo1_Click();
    void Command1_Click();
};

class receivables : public ReportForm {
    Q_OBJECT
public:
    explicit receivables(SharedState& state, QWidget* parent = nullptr);

    QCheckBox* Check2;  // "Bill Date On / Before"
    QLineEdit* tex2;
    QCheckBox* Check3;  // "No Of Days After Due"
    QLineEdit* Text1;
    QRadioButton* Opt2;  // "Groupwise"
    QRadioButton* Opt3;  // "Partywise"
    QRadioButton* Opt5;  // "Billwise"
    QRadioButton* Opt6;  // "Summary"
    QRadioButton* Optprt;
    QRadioButton* Optprv;
    QRadioButton* Optscr;
    QPushButton* Command1;

public slots:
    void Check2_Click();
    void Check3_Click();
    void Command1_Click();
};

}  // namespace tarvo::account_reports
