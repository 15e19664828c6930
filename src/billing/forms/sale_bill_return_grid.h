// The sale-bill screen's return panel: the customer returns taken on the
// bills, in the grid g7. A slot shows the returns of its own bill: those
// stored with the saved bill it holds for modification, else the user's
// pending returns. The panel keeps which of these it shows, and reads them
// again when the slot shown holds another; the list itself is the slots'.
#pragma once

#include "billing/bill_slots.h"

#include <QObject>

class QFrame;
class QKeyEvent;
class QTableWidget;
class QWidget;

namespace tarvo {
struct SharedState;
}

namespace tarvo::billing {

class ReturnGrid : public QObject {
    Q_OBJECT
public:
    ReturnGrid(QWidget* screen, SharedState& state, BillSlots& bill);

    QFrame* Picture3;
    QTableWidget* g7;

    // The returns of `slot` read afresh from the data file.
    void read(int slot);
    // Read again only when `slot` holds other returns than those shown.
    void follow(int slot);
    // The bill's returns into the grid.
    void show();
    // Delete on the grid: the return under the cursor taken off the bill.
    void delete_current(int slot);

signals:
    // The grid shows the returns anew: their total may have changed.
    void shown();

private:
    SharedState& state_;
    BillSlots& bill_;
    long shown_key_ = 0;  // the key the grid was read by (0: the pending returns)
};

}  // namespace tarvo::billing
