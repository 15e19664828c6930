// Userwise Cash Collection: the cash bills and credit notes of one user or
// all over two runs of numbers, their totals, and their print. Thin over
// stock_reports/cash_collection.h, on the report screen frame.
#pragma once

#include "report/forms/report_screen_form.h"
#include "stock_reports/cash_collection.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tarvo::stock_reports {

class cash_col : public ReportScreenForm {
    Q_OBJECT
public:
    explicit cash_col(SharedState& state, QWidget* parent = nullptr);

    QComboBox* Combo1;
    QLineEdit* Text1;
    QLineEdit* Text2;
    QLineEdit* Text4;
    QLineEdit* Text3;
    QPushButton* Command2;
    QPushButton* Cmd_prt;
    QCheckBox* Check1;
    QCheckBox* Check_sum;
    QTableWidget* g1;
    QTableWidget* g2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;

public slots:
    void Combo1_Click();
    void Command2_Click();
    void Cmd_prt_Click();

private:
    CashColCriteria criteria() const;
    CashCollection shown_;
};

}  // namespace tarvo::stock_reports
