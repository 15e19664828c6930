// The stock-in entry screen's previous purchases of the chosen product,
// Picture3 with its list g3: on the purchase side over the item grid's lower
// part (movable up and back on the purchase), on the sale side a list on
// the grid's top left corner. It owns the list, which product it lists, and
// hands the first row's figures to the questions about variations.
#pragma once

#include "stock_in/line_fields.h"
#include "stock_in/members.h"

#include <QObject>
#include <optional>

class QFrame;
class QPushButton;
class QTableWidget;
class QWidget;

namespace tarvo {
class Db;
}

namespace tarvo::stock_in {

class PreviousPurchases : public QObject {
    Q_OBJECT
public:
    // Builds Picture3, hidden, on `screen`, placed by the item grid `g1`.
    PreviousPurchases(const StockInMember& m, QWidget* screen, const QWidget* g1);

    QFrame* Picture3;
    QTableWidget* g3;
    QPushButton* Command2 = nullptr;  // move Picture3 to the top (purchase)
    QPushButton* Command4 = nullptr;  // and back down

    // Fills g3 with the product's history; a product without any keeps the
    // list as it was on the purchase side and shows it empty on the sale side.
    void list(Db& db, long mcode);
    // The list emptied, for a product whose batches are about to be read.
    void clear_rows();
    // Which product the list stands for (0: none) without reading it again.
    void stand_for(long mcode) { mcode_ = mcode; }
    void pop_up();
    void hide();
    // The list's row for the earlier batch chosen, where the list has one.
    void select(int row);
    // Row 1's figures, when the list is of the product `mcode` and has a row.
    std::optional<EarlierPurchaseFigures> earlier(long mcode) const;

signals:
    // A row of g3 clicked.
    void row_clicked(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const StockInMember& m_;
    long mcode_ = 0;  // the product whose purchases g3 lists
};

}  // namespace tarvo::stock_in
