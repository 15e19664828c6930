// "Ledger Reports Zoom" (`ledger`): one account's ledger for a period on
// screen, by voucher, with month buttons, the particulars panel, and a
// double click that opens a voucher in its entry screen for modification.
#pragma once

#include "core/user_switches.h"
#include "report_form.h"
#include "vouchers/voucher_ledger.h"

class QPushButton;

namespace tarvo::account_reports {

class ledger : public ReportForm {
    Q_OBJECT
public:
    // `rights` reads the "Voucher List / Modification" right of a user
    // other than the super user.
    explicit ledger(SharedState& state, RightReader rights = {}, QWidget* parent = nullptr);

    QComboBox* Combo1;
    QTableWidget* g;
    QLineEdit* tex1;
    QLineEdit* tex2;
    QRadioButton* Option1;
    QRadioButton* Option2;
    QRadioButton* Option3;
    QComboBox* Combo2;
    QPushButton* Command1;
    QLabel* Label4;
    QTableWidget* g1;
    // "&A P R I L" … "M A R &C H", in the year's order, and "&H O M E".
    std::vector<QPushButton*> month_buttons;
    QPushButton* Command15;

    void Form_Activate() override;

public slots:
    void Form_Load();
    void Combo1_Click();
    void Command1_Click();
    void month_Click(int month);
    void Command15_Click();
    void g1_DblClick(int row);

protected:
    bool form_key(QWidget* control, int key) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_lines(const vouchers::LedgerView& view);
    Options transactions_;
    RightReader rights_;
};

}  // namespace tarvo::account_reports
