// "Ledger Printing" (`ledger_prt`): the ledger of one account, of every
// account of a group, or of all accounts but the cash and bank accounts and
// those put into the exclude list, over a period.
#pragma once

#include "report_form.h"

namespace tarvo::account_reports {

class ledger_prt : public ReportForm {
    Q_OBJECT
public:
    explicit ledger_prt(SharedState& state, QWidget* parent = nullptr);

    QRadioButton* Option4;  // "Single Account"
    QRadioButton* Option5;  // "Single Group"
    QRadioButton* Option6;  // "All Accounts"
    QCheckBox* Check1;
    QComboBox* Combo1;
    QComboBox* Combo2;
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
    QTableWidget* g;
    QTableWidget* g1;  // "Exclude List": name, code

public slots:
    void Form_Load();
    void Command1_Click();
    void Combo1_Click();
    void Combo1_KeyDown(int key);
    void g1_DblClick(int row);

protected:
    bool form_key(QWidget* control, int key) override;

private:
    // Puts an account into `Combo1` at its alphabetical place.
    void insert_sorted(const AccountEntry& a);
    Options criteria_;
};

}  // namespace tarvo::account_reports
