// What the data file's triggers keep, recomputed set-based for what a
// service tool touched, and the frame every service tool runs in: one
// transaction, one try, and the rows it changed per table. A tool that must
// write past the triggers does so through a function of the data file's
// owner made for that write (sql/code/210_owner_writes.sql), then puts the
// kept figures right here.
#pragma once

#include "core/db.h"
#include "core/kept_summaries.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tarvo {

// What a tool changed: rows per table, in the order it first touched them.
class Changes {
public:
    void add(const QString& table, long long rows);
    void add(const Changes& other);
    // What a later step changed again of rows already counted: per table
    // the larger count (the kept figures of the rows a tool just wrote).
    void also(const Changes& other);
    long long rows(const QString& table) const;
    bool empty() const { return tables_.empty(); }
    // "INVENTORY: 3 ROWS", a line per table; "NOTHING CHANGED." when nothing was.
    QString text() const;

private:
    std::vector<std::pair<QString, long long>> tables_;
};

// The closing box of a tool: its own words, then what it changed.
QString closing_text(const QString& words, const Changes& changes);

// Runs a tool in one transaction on `db`, one try. Throws DbError (and
// nothing is changed) when it fails.
void run_tool(Db& db, const std::function<void(Db&)>& body);

// run_tool for a tool that counts what it changes into a fresh `Changes`
// (fresh again on every try): what it changed.
Changes run_counted_tool(Db& db, const std::function<void(Db&, Changes&)>& body);

// A tool of one statement on `table`, in run_tool: the rows it changed.
Changes run_one_statement(Db& db, const QString& table, const QString& sql);
// A check of one count, in run_tool.
long long run_count(Db& db, const QString& sql);

// A text `{1,2,3}` bound as an integer array; null: every row.
QVariant code_array(const std::optional<QList<long long>>& codes);

struct KeptScope {
    enum Parts {
        landed_costs = 1,   // inventory's landed costs as inventory_costs_due gives them: from its
                            // own prices, but a carried batch's (opening stock dated before the year
                            // or of no date) its own
        product_stock = 2,  // medicines.cur_stk = the units its batches hold
        bill_lines = 4,     // bill lines' effective prices and their batches' landed costs
        monthly_sales = 8,  // avg_sale of the year's months from the saved sale lines (op 1 to 3)
        open_amounts = 16,  // open bills: initial amount less the settlements against them
        // Each kept summary (core/kept_summaries.h) by its own bit, each
        // written anew whole from its rows; these by name.
        bill_sums = bill_sums_summary.scope,
        voucher_effects = voucher_effects_summary.scope,
        product_month_sums = product_month_sums_summary.scope,
        bill_patients = bill_patients_summary.scope,
        kept_summaries = kept_summaries_scope(),
        all = landed_costs | product_stock | bill_lines | monthly_sales | open_amounts | kept_summaries,
    };
    int parts = all;
    std::optional<QList<long long>> products;  // the products touched; none given: every product
    std::optional<QList<long long>> parties;   // the parties touched; none given: every party
};
// A kept summary's bit is its own.
static_assert((KeptScope::kept_summaries &
               (KeptScope::landed_costs | KeptScope::product_stock | KeptScope::bill_lines |
                KeptScope::monthly_sales | KeptScope::open_amounts)) == 0);

// Puts right, with the triggers on, what the triggers keep for the scope:
// costs, stock, bill lines, monthly sales, open amounts and the kept
// summaries. `a_sqty` is never rebuilt from the bills (rows carried into a
// new year do not follow that rule), nor the open amount of a bill carried
// from an earlier year (`old_vno` > 0), whose earlier settlements are not in
// this data file, nor the landed costs of a batch carried from the year
// before (op 1 dated before the year starts), which are what the stock was
// bought at and not what its rewritten prices give. Returns the rows it
// changed.
Changes restore_kept_figures(Db& db, const KeptScope& scope);

}  // namespace tarvo
