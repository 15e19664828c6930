// Productwise Input Details: the stock-in rows of one product on screen.
// Thin over stock_reports/product_input.h.
#pragma once

#include "screen_kit/master_form.h"
#include "stock_reports/product_input.h"

class QComboBox;
class QPushButton;
class QTableWidget;

namespace tarvo::stock_reports {

class prod_input : public masters::MasterForm {
    Q_OBJECT
public:
    explicit prod_input(SharedState& state, QWidget* parent = nullptr);

    QComboBox* Combo1;
    QPushButton* Command1;
    QTableWidget* g1;

    void Form_Activate() override;

public slots:
    void Combo1_Click();
    void Command1_Click();

private:
    // Every cell below the headings emptied; the rows stay.
    void empty_grid();
};

}  // namespace tarvo::stock_reports
