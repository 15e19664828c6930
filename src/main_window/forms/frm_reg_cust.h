// "List of Regular Customers Expected in next three days.": the customers the
// main window's "Expected Reg Cust" found, and for the customer in focus the
// products with the stock in hand. Closes when another screen is activated.
#pragma once

#include "main_window/main_window_logic.h"

#include <QWidget>
#include <vector>

class QTableWidget;

namespace tarvo {

struct SharedState;

class frm_reg_cust : public QWidget {
    Q_OBJECT
public:
    explicit frm_reg_cust(SharedState& state, QWidget* parent = nullptr);

    // Rows of `g1`: name, phone and the customer's code in a column of width 0.
    void fill(const std::vector<ExpectedCustomer>& customers);

    QTableWidget* g1;  // expected customers
    QTableWidget* g2;  // the products of the customer in focus

public slots:
    void g1_RowColChange();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    SharedState& state_;
    bool watching_ = false;
};

}  // namespace tarvo
