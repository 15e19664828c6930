// The summaries the data file keeps by trigger (sql/450, 460, 470): each
// table, its columns, what names one of its rows, and the set-returning
// function `<of_rows>()` over the rows it sums, which gives what the table
// should hold. `<table>_refill()` writes it anew. The data-file checker
// lists where a table and its rows differ; the service tools' repair
// rewrites a table that does.
#pragma once

#include <QString>

namespace tarvo {

struct KeptSummary {
    const char* table;
    const char* columns;  // in the order `<of_rows>()` gives them
    const char* keys;     // what names a kept row, counted once however it differs
    const char* of_rows;
};

inline constexpr KeptSummary bill_sums_summary{
    "bill_sums",
    "inv_date, op, cash_no, credit_no, counter_no, lines, sqty, sqty_lines, sale, sale_lines, cost, cost_lines",
    "inv_date, op, cash_no, credit_no, counter_no", "bill_sums_of_lines"};
inline constexpr KeptSummary voucher_effects_summary{
    "voucher_effects", "act, vno, vdate, v_type, unact, bill_no, pur_bill_no, lines, cents", "act, vno",
    "voucher_effects_of_daybok"};
inline constexpr KeptSummary product_month_sums_summary{
    "product_month_sums", "month, mcode, op, cash, credit, counter, lines, sqty, sqty_lines, sale, sale_lines",
    "month, mcode, op, cash, credit, counter", "product_month_sums_of_lines"};

// The opening of a statement whose `differ` holds each kept row the rows
// do not give and each row due that is not kept: a column `side` ('kept'
// or 'due'), then the table's columns. The statement goes on with its
// select from `differ`.
inline QString kept_summary_differences(const KeptSummary& k)
{
    return QString("with kept as (select %1 from %2), due as (select * from %3()), "
                   "differ as (select 'kept' as side, * from (select * from kept except all select * from due) k "
                   "union all select 'due', * from (select * from due except all select * from kept) d) ")
        .arg(k.columns, k.table, k.of_rows);
}

}  // namespace tarvo
