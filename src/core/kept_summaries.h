// The summaries the data file keeps by trigger, each named here once with
// everything the program does with it. Every part of the program that
// handles the kept summaries loops over `kept_summaries`:
//   - the structure's upgrade (core/schema_upgrade.cpp) makes the table of a
//     data file made before it, at its structure step, from `file` in sql/;
//     the securing (core/data_file_securing.cpp) fills it through `refill` once the
//     code is in, and keeps it the owner's alone to write;
//   - a restore (maintenance/data_backup.cpp) takes its rows from a backup
//     of this version's structure and writes it anew through `refill` when
//     they differ from `of_rows` (an older backup's always); the generator
//     (datagen/generator.cpp) fills it through `refill` after writing its
//     year past the triggers;
//   - the checker (data_check) lists each kept row that differs from its
//     `rows`, under `fault`, each row told by `detail`;
//   - the service tools' repair (maintenance/kept_figures.cpp, its `scope`
//     bit of `KeptScope`) counts the rows that differ and writes the table
//     anew through `refill`; the copies into another data file do so for
//     each summary of a table they copied;
//   - the report engine (report/kept_reading.cpp) reads it in place of its rows for
//     the grouping of a report it serves, `report`.
//
// Adding a summary:
//   1. sql/NNN_<table>.sql makes the table; sql/code/NNN_<table>.sql holds
//      the set-returning function of what the table should hold (`of_rows`,
//      as `bill_sums_of_lines()`, its columns in the order of `columns`),
//      the triggers on its rows that keep it, and `<table>_refill()`
//      (writes it whole anew, returns the rows written).
//      Every function fixes its search path and names tables by schema.
//   2. Add the table to the summaries `tarvo_lock_kept_summary`
//      (sql/code/450_bill_sums.sql) lets the repair take.
//   3. Add a structure step for it (core/schema_upgrade.cpp,
//      `structure_steps`, a step may make nothing else) and name that
//      step's number in its entry, so that an older data file gets it.
//   4. Add its entry below: the next free `scope` bit; `report` none unless
//      the report engine is to read it (a new grouping is a case of its own
//      in report/kept_reading.cpp, `kept_reading`).
//   5. Name it where the program names each summary: its `…_summary`
//      constant, its entry in data_check/data_file_check.h and its bit in
//      maintenance/kept_figures.h.
//   6. Add its trigger functions and `<table>_refill` to the owner's
//      functions a workstation runs (`definers_for_users`,
//      tests/security/test_attacks.cpp), or the security tests refuse it.
//   7. Say what it keeps and who reads it in docs/architecture.md ("Data
//      access").
// Changing what a summary holds (its arithmetic): its code in sql/code/, its
// `KeptSum` formulas and every template that reads it, word for word, and a
// structure step that names its table in `written_anew`
// (core/schema_upgrade.cpp), so that an older data file's rows are written
// anew once the new code is in.
// tests/core/test_kept_summaries.cpp holds every entry to the data file, and
// the checker's clean-year tests run every summary's triggers; the checker's
// planted faults and the repair's tests name their summaries, so a new one
// needs its own case there (tests/core/test_bill_sums.cpp shows one).
// docs/recipes.md says the same step by step, with the tests to run.
#pragma once

#include <QString>

#include <span>
#include <string_view>

namespace tarvo {

// A sum a kept summary holds of its rows, as a report's formula writes the
// summed expression: the report engine reads a total of that expression
// from `column`, the sum over the rows, and `lines`, how many of them had a
// value (a sum of none is none).
struct KeptSum {
    const char* formula;
    const char* column;
    const char* lines;
};

// The grouping of a report a kept summary can serve in place of its rows.
// Both are grouped readings of a summary's rows joined to their product
// (the sale lines, `bills`, and `medicines` on `mcode`), with every total a
// plain sum of one of the summary's `KeptSum`s; each kept row counts its
// rows in `lines`.
enum class ReportGrouping {
    none,
    // Every field grouped by, selected by or printed outside a total is one
    // of the summary's `keys`: a kept row is one group or part of one (a
    // line per sale bill, per day).
    by_its_keys,
    // Every field grouped by or printed outside a total is the product's,
    // and the selection is a period of days and sale types (the rows' cash,
    // credit or counter number above 0): the period's whole months are read
    // from the kept rows (`month` their first day, `mcode`, and `cash`,
    // `credit`, `counter` whether that number is above 0) and the days at its
    // edges from the rows.
    products_over_whole_months,
};

struct ReportUse {
    ReportGrouping grouping = ReportGrouping::none;
    std::span<const KeptSum> sums;
};

struct KeptSummary {
    const char* table;
    // The file of the table's structure in sql/ and of the code that keeps
    // it in sql/code/ (one name, two folders).
    const char* file;
    // The structure step that makes the table in a data file made before it.
    int step;
    // The table whose rows it sums: a copy of these rows puts it right, and
    // a report reads the summary in place of them.
    const char* rows;
    const char* name;     // in words, as the generator's step of filling it is named
    const char* columns;  // in the order `of_rows()` gives them
    const char* keys;     // what names a kept row, counted once however it differs
    const char* of_rows;  // the set-returning function of what the table should hold
    const char* refill;   // the function that writes the table anew (the owner's)
    int scope;            // its bit of the repair's `KeptScope`
    const char* fault;    // the checker's kind of a kept row that differs
    // The checker's detail of a row that differs: a select from `differ`
    // (kept_summary_differences), whose `side` says which side it is on.
    const char* detail;
    ReportUse report;
    // A table whose keys may be kept in more than one row (`part`): the
    // statement of its rows as one row a key, summed, that the checker and
    // the repair compare with `of_rows()`; none where a key is one row.
    const char* summed_parts = nullptr;
};

// A sale line's value as booked, to the paisa: the amount it was saved
// with less its share of its bill's VAT as the books take it (each
// document's VAT of a class rounded once, core/vat_shares.h), and the
// landed cost of its units. Every sales and profit report sums these, so
// that a bill's, a day's and a period's sales are the books' however a
// report groups them (sql/code/450_bill_sums.sql, `bill_line_sale` and
// `bill_line_value`, work them out alike).
inline constexpr const char* line_sale_formula = "{bills.row_amt} - {bills.vat_share}";
inline constexpr const char* line_cost_formula = "Round({bills.l_cost_no_tax} * {bills.sqty}, 2)";

inline constexpr KeptSum bill_kept_sums[] = {
    {"{bills.sqty}", "sqty", "sqty_lines"},
    {line_sale_formula, "sale", "sale_lines"},
    {line_cost_formula, "cost", "cost_lines"},
};

inline constexpr KeptSum product_month_kept_sums[] = {
    {"{bills.sqty}", "sqty", "sqty_lines"},
    {line_sale_formula, "sale", "sale_lines"},
};

inline constexpr KeptSummary kept_summaries[] = {
    // Each sale bill's units, sale value and cost from its lines of a known
    // product: the reports of a line per bill (sales and profit by bill and
    // by day) read a row a bill.
    {.table = "bill_sums",
     .file = "450_bill_sums.sql",
     .step = 1,
     .rows = "bills",
     .name = "bills' sums",
     .columns =
         "inv_date, op, cash_no, credit_no, counter_no, lines, sqty, sqty_lines, sale, sale_lines, cost, "
         "cost_lines",
     .keys = "inv_date, op, cash_no, credit_no, counter_no",
     .of_rows = "bill_sums_of_lines",
     .refill = "bill_sums_refill",
     .scope = 32,
     .fault =
         "bill's kept sums are not the sums of its lines (service tools: \"Check Cur Stk Trigger\" writes "
         "them anew)",
     .detail =
         "select 'bill ' || coalesce(inv_date::text, '-') || ' op ' || coalesce(op::text, '-') || ' ' || "
         "coalesce(cash_no, 0) || '/' || coalesce(credit_no, 0) || '/' || coalesce(counter_no, 0) || ' ' || "
         "side || ': ' || lines || ' lines, ' || sqty || ' units, ' || sale || ' sale, ' || cost || ' cost' "
         "from differ",
     .report = {ReportGrouping::by_its_keys, bill_kept_sums}},
    // Each voucher's effect on each account it names, from the day book: the
    // ledgers and the cash book read it themselves
    // (account_reports/ledger_table.cpp), the report engine does not.
    {.table = "voucher_effects",
     .file = "460_voucher_effects.sql",
     .step = 1,
     .rows = "daybok",
     .name = "vouchers' effects",
     .columns = "act, vno, vdate, v_type, unact, bill_no, pur_bill_no, lines, cents",
     .keys = "act, vno",
     .of_rows = "voucher_effects_of_daybok",
     .refill = "voucher_effects_refill",
     .scope = 64,
     .fault =
         "voucher's kept effect on an account is not the sum of its day-book rows (service tools: \"Check "
         "Cur Stk Trigger\" writes it anew)",
     .detail =
         "select 'account ' || act || ' voucher ' || coalesce(vno::text, '-') || ' ' || "
         "coalesce(v_type, '-') || ' ' || coalesce(vdate::text, '-') || ' ' || side || ': ' || lines || "
         "' rows, ' || cents || ' paise' from differ",
     .report = {}},
    // Each product's sale lines of a month: product-wise sales read a
    // period's whole months here (and the order quantities' sales,
    // orders/order_data.cpp, themselves).
    {.table = "product_month_sums",
     .file = "470_product_month_sums.sql",
     .step = 1,
     .rows = "bills",
     .name = "products' months of sales",
     .columns = "month, mcode, op, cash, credit, counter, lines, sqty, sqty_lines, sale, sale_lines",
     .keys = "month, mcode, op, cash, credit, counter",
     .of_rows = "product_month_sums_of_lines",
     .refill = "product_month_sums_refill",
     .scope = 128,
     .fault = "product's kept month of sales is not the sum of its lines (service tools: \"Check Cur Stk "
              "Trigger\" writes it anew)",
     .detail =
         "select 'product ' || coalesce(mcode::text, '-') || ' month ' || month || ' op ' || "
         "coalesce(op::text, '-') || ' cash/credit/counter ' || cash || '/' || credit || '/' || counter || "
         "' ' || side || ': ' || lines || ' lines, ' || sqty || ' units, ' || sale || ' sale' from differ",
     .report = {ReportGrouping::products_over_whole_months, product_month_kept_sums},
     .summed_parts =
         "select month, mcode, op, cash, credit, counter, sum(lines)::bigint as lines, "
         "sum(sqty)::bigint as sqty, sum(sqty_lines)::bigint as sqty_lines, sum(sale) as sale, "
         "sum(sale_lines)::bigint as sale_lines "
         "from product_month_sums group by month, mcode, op, cash, credit, counter "
         "having (sum(lines), sum(sqty), sum(sqty_lines), sum(sale), sum(sale_lines)) <> (0, 0, 0, 0, 0)"},
    // The patients of the saved bills, each set of a name's texts once: the
    // sale bill's previous-patient search (billing/party_fills.cpp) reads
    // the rows of the names that match instead of their lines.
    {.table = "bill_patients",
     .file = "490_bill_patients.sql",
     .step = 6,
     .rows = "bills",
     .name = "bills' patients",
     .columns = "cust_name, cust_adr2, cust_ph, cust_city, doc_adr, doc_code",
     .keys = "cust_name, cust_adr2, cust_ph, cust_city, doc_adr, doc_code",
     .of_rows = "bill_patients_of_lines",
     .refill = "bill_patients_refill",
     .scope = 256,
     .fault = "patient of the saved bills kept otherwise than their lines hold him (service tools: \"Check "
              "Cur Stk Trigger\" writes them anew)",
     .detail =
         "select 'patient ' || cust_name || ' / ' || cust_adr2 || ' / ' || cust_ph || ' / ' || cust_city || "
         "' / ' || doc_adr || ' / ' || coalesce(doc_code::text, '-') || ' ' || side from differ",
     .report = {}},
};

// The entry of a table of the list; a name not in it does not compile
// where a constant is needed.
constexpr const KeptSummary& kept_summary(std::string_view table)
{
    for (const KeptSummary& k : kept_summaries)
        if (table == k.table)
            return k;
    throw "not a kept summary";
}

inline constexpr const KeptSummary& bill_sums_summary = kept_summary("bill_sums");
inline constexpr const KeptSummary& voucher_effects_summary = kept_summary("voucher_effects");
inline constexpr const KeptSummary& product_month_sums_summary = kept_summary("product_month_sums");
inline constexpr const KeptSummary& bill_patients_summary = kept_summary("bill_patients");

// Whether a table of the data file is a kept summary.
inline bool is_kept_summary(const QString& table)
{
    for (const KeptSummary& k : kept_summaries)
        if (table == QLatin1String(k.table))
            return true;
    return false;
}

// Each summary's scope bit is one bit, and its own.
static_assert([] {
    int seen = 0;
    for (const KeptSummary& k : kept_summaries) {
        if (k.scope <= 0 || (k.scope & (k.scope - 1)) != 0 || (k.scope & seen) != 0)
            return false;
        seen |= k.scope;
    }
    return true;
}());

// Every summary's scope bit together.
constexpr int kept_summaries_scope()
{
    int bits = 0;
    for (const KeptSummary& k : kept_summaries) bits |= k.scope;
    return bits;
}

// The opening of a statement whose `differ` holds each kept row the rows
// do not give and each row due that is not kept: a column `side` ('kept'
// or 'due'), then the table's columns. The statement goes on with its
// select from `differ`.
// The kept rows as the checks compare them: the table, or its parts summed
// a key.
inline QString kept_rows_compared(const KeptSummary& k)
{
    return k.summed_parts ? QString("(%1) parts").arg(k.summed_parts) : QString(k.table);
}

inline QString kept_summary_differences(const KeptSummary& k)
{
    return QString(
               "with kept as (select %1 from %2), due as (select * from %3()), "
               "differ as (select 'kept' as side, * from (select * from kept except all select * from due) k "
               "union all select 'due', * from (select * from due except all select * from kept) d) ")
        .arg(k.columns, kept_rows_compared(k), k.of_rows);
}

// A statement of one count: the kept rows that differ, each named by its
// keys counted once. The kept rows and those due go into one grouping of
// every column, each counted 1 and -1: a row kept as often as it is due
// nets 0. One pass of the rows due, and no copy of them held for a second.
inline QString kept_summary_drift_count(const KeptSummary& k)
{
    return QString(
               "select count(*) from (select distinct %1 from ("
               "select %2 from (select %2, 1 as n from %3 union all select %2, -1 from %4()) b "
               "group by %2 having pg_catalog.sum(n) <> 0) d) x")
        .arg(k.keys, k.columns, kept_rows_compared(k), k.of_rows);
}

}  // namespace tarvo
