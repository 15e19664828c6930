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

#include <QString>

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

}  // namespace tarvo
