// The order screen's grid as data: one row per product or purchase-history
// line, its sixteen cells as shown, its marks, and the commands that work on
// the cells only (quantities, filters). The screen shows it through a model;
// nothing here reaches the data file.
#pragma once

#include "quantities.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace tarvo::orders {

enum OrderColumn {
    col_serial = 0,
    col_product,
    col_pack,
    col_min_stk,
    col_cur_stk,
    col_ord,
    col_shm,
    col_level,
    col_avg_sale,
    col_lat_shm,
    col_shm_date,
    col_supplier,
    col_mcode,
    col_code,
    col_sup_qty,
    col_status,
    order_column_count
};

QStringList order_headings();
// Widths in the grid's pixels as designed; 0 hides the column.
QList<int> order_widths();

// What a saved line held when its order was opened: SAVE writes it only
// while the data file still holds the same.
struct OpenedLine {
    long long code = 0;
    int qty = 0, fqty = 0, ord_exe = 0;
};

struct OrderRow {
    QStringList cells = QStringList(QList<QString>(order_column_count));
    bool grey = false;        // marked: sells faster than its stock, or a history row
    bool on_pending = false;  // already on a pending order (the product cell's colour)
    bool hidden = false;
    std::optional<OpenedLine> opened;

    QString& operator[](int col) { return cells[col]; }
    const QString& operator[](int col) const { return cells[col]; }
    // A cell's numeric value: its leading number, 0 when empty.
    double value(int col) const;
    long long mcode() const { return (long long)value(col_mcode); }
    long long code() const { return (long long)value(col_code); }
    RowFigures figures() const;
};

using OrderSheet = std::vector<OrderRow>;

// A quantity as the grid shows it: a plain decimal.
QString quantity_text(double q);

struct FillChoice {
    bool loose = false;  // "Loose Qty"
    bool mixed = false;  // "Mixed Mode"
};

// Grey on every row whose Avg Sale exceeds its Cur Stk or whose Pack is
// empty; a grey row stays grey.
void mark_grey(OrderSheet& rows);
// "Fill Avg Sale": each row's sales (0 for a row without a product), then
// the grey marks.
void fill_avg_sale(OrderSheet& rows, const std::map<long long, double>& sales);
void fill_qty(OrderSheet& rows, bool loose);
void fill_multiple_sales(OrderSheet& rows, int n, const FillChoice& choice);
void remove_qty(OrderSheet& rows);

// The filters. The mouse-only boxes act on the state they had before the
// click: a box that was ticked hides.
void all_products_clicked(OrderSheet& rows, bool was_ticked);
void not_marked_clicked(OrderSheet& rows, bool was_ticked);
// "Show Order" ticked hides the rows with nothing ordered; cleared shows all.
void show_order(OrderSheet& rows, bool ticked);

}  // namespace tarvo::orders
