// The order grid `fg1` as a model over the order rows: headings, the grey
// and pending marks, hidden rows, the editable columns (Min Stk, Ord, Shm,
// Level, and Product on an opened order's empty rows) and sorting.
#pragma once

#include "orders/order_sheet.h"

#include <QAbstractTableModel>

namespace tarvo::orders {

class OrderGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : order_column_count;
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void sort(int column, Qt::SortOrder order) override;

    OrderSheet& rows() { return rows_; }
    const OrderSheet& rows() const { return rows_; }
    // The rows replaced, or changed in place by a command: the view redraws.
    void reset(OrderSheet rows);
    void changed();
    // Opened order: the empty rows' Product cells take a choice of product.
    void set_product_choice(bool on) { product_choice_ = on; }
    bool product_choice() const { return product_choice_; }
    // The cell the user changed (after it took the new text).
    std::function<void(int row, int col)> on_user_change;

private:
    OrderSheet rows_;
    bool product_choice_ = false;
};

}  // namespace tarvo::orders
