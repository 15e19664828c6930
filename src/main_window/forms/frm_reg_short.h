// "Regular Customers's Shortages": the products the regular customers
// expected in the next days will take beyond the stock in hand, filled by
// the main window's "Reg C's Short". Closes when another screen is activated.
#pragma once

#include "main_window/main_window_logic.h"

#include <QWidget>
#include <vector>

class QTableWidget;

namespace tarvo {

struct SharedState;

class frm_reg_short : public QWidget {
    Q_OBJECT
public:
    explicit frm_reg_short(SharedState& state, QWidget* parent = nullptr);

    // Rows of `g1`: product, expected quantity, stock.
    void fill(const std::vector<Shortage>& shortages);

    QTableWidget* g1;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    SharedState& state_;
    bool watching_ = false;
};

}  // namespace tarvo
