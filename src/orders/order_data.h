// The order screen's reading and writing: its suppliers, the gathering of
// products and their purchase history, the sales figures, the write-back of
// minimum stock and order level, and the orders in `order_tbl` (save, open,
// delete, status, print). Each gathering and each sales figure is one
// statement for all the grid's products.
#pragma once

#include "core/db.h"
#include "core/master_pattern.h"
#include "order_sheet.h"
#include "report/report.h"

#include <QDate>
#include <map>
#include <optional>
#include <vector>

namespace tarvo::orders {

// A SAVE of an order repeats its transaction at most this often when two
// workstations take numbers at the same moment.
constexpr int retry_limit_order_save = 20;

namespace order_text {
inline const QString title = "TARVO";
inline const QString no_supplier = "NO DEFINED SUPPLIER FOUND";
inline const QString invalid_supplier = "INVALID SUPPLIER";
inline const QString invalid_date = "INVALID DATE";
inline const QString no_products = "NO PRODUCTS FOUND";
inline const QString no_more_products = "NO MORE PRODUCTS FOUNDS";
inline const QString saved = "ORDER SAVED";
// "ORDER SAVED" with the number the order was saved under.
inline QString saved_as(int ord_no)
{
    return saved + ". ORDER NO " + QString::number(ord_no);
}
inline const QString not_saved = "ERROR ORDER NOT SAVED";
inline const QString nothing = "NOTHING TO SAVE";
inline const QString changed = "ORDER CHANGED ON OTHER COMPUTER. OPEN IT AGAIN.";
inline const QString negative = "NEGATIVE QUANTITY NOT ALLOWED.";
// Orders count whole packs or units (`qty` and `fqty` are whole numbers).
inline const QString fractional = "FRACTIONAL QUANTITY NOT ALLOWED.";
inline const QString line_changed = "ORDER LINE CHANGED ON OTHER COMPUTER.";
inline const QString complete_work = "COMPLETE EXITISTING WORK.";
inline const QString no_order = "NO ORDER FOUND";
inline const QString no_order_found = "No order found";
inline const QString deleted = "ORDER DELETED";
inline const QString not_deleted = "ERROR ORDER NOT DELETED";
inline const QString min_set = "Minimum Stock set.";
inline const QString level_set = "Order Level set.";
}  // namespace order_text

// Suppliers with at least one manufacturer: "NAME -- phone", keyed by account.
std::vector<masters::ListEntry> order_suppliers(Db& db);

struct Gathering {
    long long supcode = 0;
    bool all_products = false;  // every product not discontinued, not only the short ones
    int kle_gkk = 0;            // 1: the authorised-order flow (products on orders stay, marked)
    int history_rows = 3;       // purchases with free goods shown per product
};
// "&Get Products": the rows, serials from 1, each product followed by the
// extra rows of its purchase history. Empty when no product qualifies.
OrderSheet gather_short_products(Db& db, const Gathering& g);

struct SalesPeriod {
    enum Kind { last_month, this_month, date_range } kind = last_month;
    QDate today, from, to;  // to: excluded
};
// The units each product sold in the period (products that sold nothing
// are left out).
std::map<long long, double> period_sales(Db& db, const SalesPeriod& p, const std::vector<long long>& mcodes);
std::vector<long long> products_of(const OrderSheet& rows);

// "Get &Avg Sales": products at or above their order level that never stood
// on an order and sold more than their stock in the period, serials from 0.
// `none` when the supplier has no product at or above its level at all.
struct SalesGathering {
    bool none = false;
    OrderSheet rows;
};
SalesGathering gather_by_sales(Db& db, long long supcode, const SalesPeriod& p);

// "&Remove Items Never Purchased": the rows whose product has no stock-in
// row (history rows included) leave.
void remove_never_purchased(Db& db, OrderSheet& rows);

// A minimum stock or order level as it may be written: a whole number of
// at least 0; none for anything else, which is not written.
std::optional<int> stock_level(const QString& cell);
// After a change in a row: both figures; false when one is not a level.
bool write_levels(Db& db, long long mcode, const QString& min_stk, const QString& level);
enum class LevelKind { min_stk, ord_level };
bool write_level(Db& db, long long mcode, LevelKind kind, const QString& cell);

// ---- Orders ----

struct SaveOrder {
    long long supcode = 0;
    QDate date;
    bool authorise = false;
    int opened_no = 0;  // the opened order's number; 0 for a new order
    bool loose = false;  // "Loose Qty": the quantities are units, not packs
    const OrderSheet* rows = nullptr;
};
struct OrderSaved {
    enum Kind { saved, nothing, negative, fractional, changed, failed } kind = failed;
    int ord_no = 0;
    int lines = 0;  // lines written
    TxOutcome tx;
};
OrderSaved save_order(Db& db, const SaveOrder& order);
QString order_saved_text(const OrderSaved& s);

// A quantity an order line stores: a whole number. A fraction is refused,
// never cut to the whole number below it.
bool whole_quantity(double q);

struct OpenedOrder {
    long long supcode = 0;
    bool authorised = false;
    bool loose = false;  // its quantities are units
    OrderSheet rows;
};
std::optional<OpenedOrder> open_order(Db& db, int ord_no);
// An opened order's rows for products to add.
constexpr int rows_for_new_products = 300;

// "Prev. Orders ( &1 )": "12-SUPPLIER", newest first, keyed by the number.
std::vector<masters::ListEntry> previous_orders(Db& db);
// The products an opened order may add, by name, keyed by the code.
std::vector<masters::ListEntry> order_products(Db& db);
// Pack, Min Stk, Cur Stk, Level and Mcode of a product chosen in a new row.
void fill_chosen_product(Db& db, OrderRow& row, long long mcode);

bool order_exists(Db& db, int ord_no);
// Deletes every line of the order in one transaction.
TxOutcome delete_order(Db& db, int ord_no);

QString status_text(int ord_can);
// A click on a Status cell: the next status, written only while the line
// still holds the one shown. `changed_elsewhere`: it did not, and `status`
// is the one stored. Nothing for a row not saved.
struct StatusClick {
    bool changed_elsewhere = false;
    QString status;
};
std::optional<StatusClick> cycle_status(Db& db, long long code, const QString& shown);

// PRINT: the order `ord_no` on `order_manage` (Laser: "_s" on A4).
ReportRun order_print_run(int ord_no, bool laser, bool screen);

// Runs an order screen's print: the preview without the group tree and
// with the print set-up button.
ReportResult run_order_report(SharedState& state, const ReportRun& run);

}  // namespace tarvo::orders
