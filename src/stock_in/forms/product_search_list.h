// The stock-in entry screen's product search list g: the products whose
// name begins with what is typed into the product box, under that box. It
// owns the list and whether typing into the product box searches now (not
// while the program writes a chosen product's name there).
#pragma once

#include "stock_in/members.h"

#include <QObject>
#include <optional>

class QLineEdit;
class QTableWidget;
class QWidget;

namespace tarvo {
class Db;
}

namespace tarvo::stock_in {

class ProductSearchList : public QObject {
    Q_OBJECT
public:
    // Builds g, hidden, on `screen`.
    ProductSearchList(const StockInMember& m, QWidget* screen);

    QTableWidget* g;

    // Typing into the product box searches from now on (the box got the
    // focus) or not (a product was chosen or a line taken up).
    void arm() { armed_ = true; }
    void disarm() { armed_ = false; }
    bool armed() const { return armed_; }

    // Refills the list with the products matching `typed`, of the
    // manufacturer `man` (0: all), the first highlighted; shown when any match.
    void list(Db& db, const QString& typed, long man);
    // The list under the product box `field`, from its left or right edge as
    // the member has it, down to the screen's right edge.
    void place_under(const QLineEdit* field);
    // The highlight one row down (or up), within the list.
    void step(int rows);

    struct Pick {
        QString name, packing;
        long mcode = 0;
    };
    // The highlighted product, when the list is shown and has one.
    std::optional<Pick> highlighted() const;

private:
    const StockInMember& m_;
    QWidget* screen_;
    bool armed_ = false;
};

}  // namespace tarvo::stock_in
