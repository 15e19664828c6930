// "VAT Reports" (`sal_reg`): the VAT registers and the covering sheet of a
// period; and "VAT Reports ( Inv )" (`sales_acct`): the registers of sale
// bills, debit notes and customer returns straight from the documents.
#pragma once

#include "report_form.h"

namespace tarvo::account_reports {

class sal_reg : public ReportForm {
    Q_OBJECT
public:
    explicit sal_reg(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* tex1;
    QLineEdit* tex2;
    QLabel* err_msg;
    QComboBox* Combo1;
    QRadioButton* Opt1;  // "Billwise"
    QRadioButton* Opt2;  // "Summary, Monthwise"
    QRadioButton* Opt3;  // "Partywise"
    QRadioButton* Opt4;  // "Summary, Partywise"
    QRadioButton* opt5;  // "Summary ( Covering Sheet )"
    QRadioButton* Optprt;
    QRadioButton* Optprv;
    QRadioButton* Optscr;
    QCheckBox* Check1;  // "Print Report In VAT Format"
    QCheckBox* Check2;  // "Unaccounted Invoices"
    QPushButton* Command1;

public slots:
    void Form_Load();
    void Check2_Click();
    void Command1_Click();
};

class sales_acct : public ReportForm {
    Q_OBJECT
public:
    explicit sales_acct(SharedState& state, QWidget* parent = nullptr);

    QComboBox* Combo_sal;
    QLineEdit* tex1;
    QLineEdit* tex2;
    QRadioButton* Opt_day_sum;  // "Daywise"
    QRadioButton* Opt_bil_sum;  // "Billwise"
    QRadioButton* Optprv;
    QRadioButton* Optprt;
    QRadioButton* Optscr;
    QPushButton* Command1;

public slots:
    void Form_Load();
    void Command1_Click();
};

}  // namespace tarvo::account_reports
