/*
 * Works on the order grid's cells in memory. Cells are text, so the commands read them through
 * OrderRow::value and write results back with quantity_text. The fill commands take their figures
 * from Pack, Cur Stk, Level and Avg Sale, so Avg Sale has to be filled before quantities that
 * depend on it. The filters only set `hidden`; no row is removed.
 */
#include "order_sheet.h"

#include "core/master_pattern.h"
#include "report/report_screen.h"

#include <algorithm>

namespace tarvo::orders {

QStringList order_headings()
{
    return {"",         "Product", "Pack",     "Min Stk",  "Cur Stk", "Ord",  "Shm",     "Level",
            "Avg Sale", "Lat Shm", "Shm Date", "Supplier", "Mcode",   "code", "Sup Qty", "Status"};
}

QList<int> order_widths()
{
    return {35, 250, 60, 60, 60, 60, 60, 60, 60, 100, 60, 250, 0, 0, 70, 80};
}

double OrderRow::value(int col) const
{
    // Most cells hold a plain number: read at once; a cell typed with
    // trailing text goes through the typed boxes' rule.
    const QString& c = cells[col];
    if (c.isEmpty())
        return 0;
    // A whole number (most cells: codes, packs, stock, quantities) digit by
    // digit; a sheet of twenty thousand products reads each several times.
    const qsizetype sign = c.front() == '-' ? 1 : 0;
    // At most 15 digits, so the sum fits a long long and converts to double exactly. "-12" gives
    // -12 here; "12.5" stops at the point and goes on below.
    if (c.size() > sign && c.size() - sign <= 15) {
        long long whole = 0;
        qsizetype i = sign;
        for (; i < c.size() && c[i] >= '0' && c[i] <= '9'; ++i) whole = whole * 10 + (c[i].unicode() - '0');
        if (i == c.size())
            return double(sign ? -whole : whole);
    }
    const bool plain =
        std::all_of(c.begin(), c.end(), [](QChar ch) { return ch.isDigit() || ch == '.' || ch == '-'; });
    bool ok = false;
    const double v = plain ? c.toDouble(&ok) : 0;
    return ok ? v : masters::typed_value(c);
}

RowFigures OrderRow::figures() const
{
    return {value(col_pack), value(col_cur_stk), value(col_level), value(col_avg_sale)};
}

QString quantity_text(double q)
{
    return formula_decimal(q);
}

void mark_grey(OrderSheet& rows)
{
    for (OrderRow& r : rows)
        if (r.value(col_avg_sale) > r.value(col_cur_stk) || r[col_pack].isEmpty())
            r.grey = true;
}

// A product missing from `sales` sold nothing and shows 0. The marks come last because they
// compare the new Avg Sale with the stock.
void fill_avg_sale(OrderSheet& rows, const std::map<long long, double>& sales)
{
    for (OrderRow& r : rows) {
        const auto it = sales.find(r.mcode());
        r[col_avg_sale] = quantity_text(it == sales.end() ? 0 : it->second);
    }
    mark_grey(rows);
}

// Where fill_quantity gives no value (pack 0 or empty), the row keeps the Ord it had.
void fill_qty(OrderSheet& rows, bool loose)
{
    for (OrderRow& r : rows)
        if (const std::optional<double> q = fill_quantity(r.figures(), loose))
            r[col_ord] = quantity_text(*q);
}

void fill_multiple_sales(OrderSheet& rows, int n, const FillChoice& choice)
{
    for (OrderRow& r : rows)
        if (const std::optional<double> q =
                multiple_sales_quantity(r.figures(), n, choice.loose, choice.mixed))
            r[col_ord] = quantity_text(*q);
}

void remove_qty(OrderSheet& rows)
{
    for (OrderRow& r : rows) r[col_ord] = "0";
}

// Touches only product rows whose Min Stk is 0 or empty; rows without a product code keep their
// visibility.
void all_products_clicked(OrderSheet& rows, bool was_ticked)
{
    for (OrderRow& r : rows)
        if (r.mcode() != 0 && r.value(col_min_stk) == 0)
            r.hidden = was_ticked;
}

void not_marked_clicked(OrderSheet& rows, bool was_ticked)
{
    for (OrderRow& r : rows)
        if (!r.grey)
            r.hidden = was_ticked;
}

// Ticking only hides, so a row another filter hid stays hidden even with a quantity; clearing
// shows every row, those included.
void show_order(OrderSheet& rows, bool ticked)
{
    for (OrderRow& r : rows) {
        if (!ticked)
            r.hidden = false;
        else if (r.value(col_ord) + r.value(col_shm) == 0)
            r.hidden = true;
    }
}

}  // namespace tarvo::orders
