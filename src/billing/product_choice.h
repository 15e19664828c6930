// What the counter needs to sell a product once it is chosen on a bill: its
// batches in stock, earliest expiry first and none that expired before the
// bill month; its packing, minimum and current stock; its manufacturer,
// rack and suppliers; the other products of its group with their good and
// expired stock; and, when asked for, its daily sales and receipts over the
// last 30 days. Reads only.
#pragma once

#include "core/db.h"
#include "core/money.h"
#include "members.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace tarvo::billing {

constexpr int history_days = 30;

// One row of the batch grid g3.
struct BatchRow {
    long a_sqty = 0;
    QDate exp_dt;
    QString batch;
    Money mrp_in, rate, tax_rate;
    QString supplier;  // in capitals, empty when the batch names no supplier account
    Money p_rate;
    int op = 0;
    long p_sqty = 0, p_fqty = 0;
    QString pur_bill_no;
    QDate pur_bill_dt;
    long code = 0;  // inventory.code, the "Inv Code"
};
enum G3Col {
    g3_aqty = 0,
    g3_exp,
    g3_batch,
    g3_mrp,
    g3_rate,
    g3_vr,
    g3_sup,
    g3_prate,
    g3_pq,
    g3_bill_no,
    g3_date,
    g3_code
};
const QStringList& g3_headings();
QStringList g3_cells(const BatchRow& b);

// One product of the chosen product's group (g5).
struct GroupRow {
    QString name;  // in capitals
    QString packing;
    long sqty = 0;  // in stock, expiry month not before the bill month
    long eqty = 0;  // expired before the bill month
    long mcode = 0;
};
const QStringList& g5_headings();
QStringList g5_cells(const GroupRow& g);

struct MakerRow {
    QString manufacturer;  // in capitals
    QString rack;
    long man_code = 0;
};
struct SupplierRow {
    QString name, phone;
};

// Units sold on sale bills and received into stock, day by day, oldest first.
struct DailyFigures {
    std::array<long, history_days> sold{};
    std::array<long, history_days> received{};
    long sold_total = 0;
    long received_total = 0;
};
// The 30 days of the history, oldest first, the last one `last_day`.
std::array<QDate, history_days> history_dates(const QDate& last_day);
// The headings of g6: the day of the month of each day, "TOTAL", "STOCK/PUR".
QStringList g6_headings(const QDate& last_day);

struct ProductChoice {
    QString packing;
    long min_stk = 0;
    long med_group = 0;
    std::vector<GroupRow> group;  // empty for group 0
    std::vector<BatchRow> batches;
    long stock = 0;  // units over the listed batches
    std::optional<MakerRow> maker;
    std::vector<SupplierRow> suppliers;  // each once: those of its stock, then the manufacturer's
    std::optional<DailyFigures> history;

    bool group_holds_expired() const;
    QString preset_quantity() const;  // "1" for a packing of 1
    bool below_minimum() const { return stock < min_stk; }
};

// `bill_date` gives the bill month; the history runs over the 30 days
// ending `today` and is read only when `with_history`. With `rate_at_cost`
// ("Bill on P.Rate+Tax") a batch's rate is its landed cost with the
// purchase tax instead of its sale rate.
ProductChoice choose_product(Db& db, const SaleBillMember& m, long mcode, const QDate& bill_date,
                             bool with_history, const QDate& today, bool rate_at_cost = false);

}  // namespace tarvo::billing

namespace tarvo::billing {

// The sales row refilled by a click on the history grid: the product's units
// on every saved `bills` line of each of the 30 days ending `last_day` (sale bills
// and supplier debit notes alike), oldest first.
std::array<long, history_days> daily_units_all_kinds(Db& db, long mcode, const QDate& last_day);

}  // namespace tarvo::billing
