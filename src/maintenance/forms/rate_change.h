// "Change Rates and Tax": bulk changes of the stock's sale rates and tax
// rates, the saved tax rates put back, and the tax regime. Opened by name
// ("rate_change"), for the super user only.
#pragma once

#include "maintenance/rates_and_tax.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tarvo {

struct SharedState;

class rate_change : public QWidget {
    Q_OBJECT
public:
    explicit rate_change(SharedState& state, QWidget* parent = nullptr);

    QLabel* Label6;
    QGroupBox* Frame1;  // "Rate Changes"
    QComboBox* Combo2;  // "ALL" and the manufacturers
    QComboBox* Combo1;  // VAT class
    QLineEdit* Text1;   // change in %
    QGroupBox* Frame3;
    QRadioButton* Option1;  // "Decrease"
    QCheckBox* Check1;
    QPushButton* Command1;
    QGroupBox* Frame2;  // "Tax Changes All Products"
    QComboBox* Combo3;  // present tax rate
    QComboBox* Combo4;  // new tax rate
    QPushButton* Command3;
    QPushButton* Command4;
    QPushButton* Command5;
    QPushButton* Command6;

public slots:
    void Form_Load();
    void Command1_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();

private:
    // "n STOCK ROWS WILL BE CHANGED. PROCEED?", No the default.
    bool proceed_with(int rows);
    void failed(const QString& message);
    // A tax-regime command: its checks' answers, or the change made.
    void set_tax_rules(TaxRules (*rules)(Db&), const QString& other_state);

    SharedState& state_;
};

}  // namespace tarvo
