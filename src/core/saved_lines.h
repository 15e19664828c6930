// Which lines of `bills` are saved. A line carries its document's number
// once the document is saved: `cash_no`, `counter_no` or `credit_no` for a
// sale bill's (op 1 to 3), `debit_no` for a debit note's (op 10). A draft,
// whether a line of a bill being made or the copy of a saved line under
// modification (held_lines.h of the sale bills), carries none, and is never
// a sale: every reading of sales, sold units, charts, orders or the day a
// product last sold takes saved lines only, so that a bill open for
// modification reads as saved until its SAVE. The data file's own code
// asks the same of its function `bills_line_saved` (sql/code).
#pragma once

#include "core/dates.h"

#include <QDate>
#include <QString>
#include <QVariantList>

namespace tarvo {

// The condition on `bills` (alias `b.` where given) that a line is a saved
// sale bill's.
inline QString saved_sale_line(const QString& alias = {})
{
    const QString a = alias.isEmpty() ? QString() : alias + ".";
    return "(" + a + "cash_no > 0 or " + a + "counter_no > 0 or " + a + "credit_no > 0)";
}

// The condition that a line is a saved document's, the debit note's too,
// spelled as the partial indexes of saved lines and of drafts (sql/490,
// sql/510, sql/530) spell their predicate, so that they serve it.
inline QString saved_bill_line(const QString& alias = {})
{
    const QString a = alias.isEmpty() ? QString() : alias + ".";
    return "(" + a + "cash_no > 0 or " + a + "counter_no > 0 or " + a + "credit_no > 0 or " + a +
           "debit_no > 0)";
}

// A statement's rows with the values bound to its "?", in order.
struct BoundRows {
    QString sql;
    QVariantList params;
};

// The saved sale lines of the days [from, until) as rows of (mcode, sqty,
// sqty_lines), sqty_lines 1 for a line whose units are known: the whole
// months among the days from each product's kept months of sales
// (`product_month_sums`, a month's 80 000 lines some 20 000 kept rows) and
// only the days before and after them from the lines; the lines alone when
// no month lies wholly inside or a day is not given. `codes` is a condition
// added to every part ("and mcode ..."), its values `code_params` bound
// after each part's own days.
inline BoundRows sale_rows_by_product(const QDate& from, const QDate& until, const QString& codes = {},
                                      const QVariantList& code_params = {})
{
    BoundRows out;
    const auto part = [&](const QString& sql, const QDate& first, const QDate& end) {
        out.params << first << end << code_params;
        return codes.isEmpty() ? sql : sql + " " + codes;
    };
    const QString lines =
        "select mcode, sqty, (sqty is not null)::integer as sqty_lines from bills where op < 10 and " +
        saved_sale_line() + " and inv_date >= ? and inv_date < ?";
    const WholeMonths months = from.isValid() && until.isValid() ? whole_months(from, until) : WholeMonths{};
    const QDate first = months.first, last = months.last;
    if (!first.isValid() || first >= last) {
        out.sql = part(lines, from, until);
        return out;
    }
    // A month may be kept in parts: each product's summed, and a product
    // whose parts net to no line is none (a key's lines never net below 0).
    out.sql = part(
        "select mcode, sum(sqty)::bigint as sqty, sum(sqty_lines)::bigint as sqty_lines "
        "from product_month_sums where op < 10 and (cash or credit or counter) and month >= ? "
        "and month < ?",
        first, last);
    out.sql += " group by mcode having sum(lines) <> 0";
    out.sql += " union all " + part(lines, from, first);
    out.sql += " union all " + part(lines, last, until);
    return out;
}

}  // namespace tarvo
