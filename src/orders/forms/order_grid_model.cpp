/*
 * Presents the rows of an order sheet as a table model that colours, edits and sorts them. The
 * cell texts live in rows_, which rows() also hands out to be changed in place; after such a
 * change changed() has to be called, or the view goes on showing the old texts. An edit by the
 * user passes through setData, which stores the text, runs on_user_change and then signals the
 * view.
 */
#include "order_grid_model.h"

#include <QBrush>
#include <QColor>
#include <algorithm>

namespace tarvo::orders {

namespace {
const QColor marked_grey{192, 192, 192};
const QColor pending_blue{90, 158, 214};
}  // namespace

QVariant OrderGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const OrderRow& r = rows_[size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return r[index.column()];
        case Qt::BackgroundRole:
            // Pending is tested first, so a row that is both pending and grey shows blue in its
            // product cell and grey in the others.
            if (r.on_pending && index.column() == col_product)
                return QBrush(pending_blue);
            if (r.grey)
                return QBrush(marked_grey);
            return {};
        case Qt::TextAlignmentRole:
            return index.column() == col_product || index.column() == col_supplier
                       ? int(Qt::AlignLeft | Qt::AlignVCenter)
                       : int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant OrderGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return order_headings().value(section);
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole)
        return section == col_serial ? QString("Click to Sort")
                                     : QString("Double Click to Sort on Column Header");
    return {};
}

Qt::ItemFlags OrderGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int c = index.column();
    if (c == col_min_stk || c == col_ord || c == col_shm || c == col_level)
        f |= Qt::ItemIsEditable;
    if (c == col_product && product_choice_ && rows_[size_t(index.row())].code() == 0)
        f |= Qt::ItemIsEditable;
    return f;
}

bool OrderGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    OrderRow& r = rows_[size_t(index.row())];
    // An unchanged text counts as no edit: on_user_change does not run.
    if (r[index.column()] == value.toString())
        return false;
    r[index.column()] = value.toString();
    // The callback may fill other cells of the row, so it runs before dataChanged, which then
    // covers every column.
    if (on_user_change)
        on_user_change(index.row(), index.column());
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), order_column_count - 1));
    return true;
}

void OrderGridModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= order_column_count)
        return;
    emit layoutAboutToBeChanged();
    const bool numeric = column != col_product && column != col_supplier && column != col_lat_shm &&
                         column != col_shm_date && column != col_status;
    std::stable_sort(rows_.begin(), rows_.end(), [&](const OrderRow& a, const OrderRow& b) {
        const bool less = numeric ? a.value(column) < b.value(column) : a[column] < b[column];
        // Descending order swaps the operands. Negating less would call equal rows smaller than
        // each other, which std::stable_sort does not allow. By value 9 comes before 10; as text
        // "10" would come first.
        const bool more = numeric ? b.value(column) < a.value(column) : b[column] < a[column];
        return order == Qt::AscendingOrder ? less : more;
    });
    emit layoutChanged();
}

void OrderGridModel::reset(OrderSheet rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void OrderGridModel::changed()
{
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, order_column_count - 1));
}

}  // namespace tarvo::orders
