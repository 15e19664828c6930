// A customer return's `inventory` row (op 2) has one writer, whoever takes
// the return: a bill's returns (billing), the stock-in credit note, the
// generator and the transfer from an older data file all write it through
// the statements made here, one row or a set of rows at a time. The caller
// gives the row's own values (the document, whose it is, the batch, the
// units, rate, discount and VAT) as a row source; the writer adds op 2 and
// what follows from those values, by the one table of VAT classes
// (vat_classes.h):
//
//   value  = units (sign dropped) × `p_rate`, less `disc` per cent;
//   VAT    = value × `p_tax` per cent (each product to four places, halves
//            away from zero, as the program's money rounds);
//   the class of `p_tax` holds the gross and the VAT (`vat4_pur` and
//   `vat4_amt`, `vat12_pur` and `vat12_amt`, `te_pur`), the others 0;
//   `row_amt` = value + VAT to two places (0 for a rate of no class);
//   `sale_act` and `tax_act` the accounts of the class of `tax_rate`; a
//   class without one leaves the row's own (0 on a new row).
//
// The free units carry no amount.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace tarvo::return_rows {

enum class Amounts {
    priced,  // from the return's figures, as above
    // A row brought in from an older data file as it stands there: the line
    // amount its source gives in `row_amt`, nothing by class and no accounts
    // (that file kept neither).
    as_brought_in,
};

// The insert of the rows of `source`, a query whose columns carry at least
// the names in `columns` (inserted as they are) and, when priced, `p_sqty`,
// `p_rate`, `disc`, `p_tax` and `tax_rate`. `order_by` (a column of the
// source; empty: as they come) orders the rows written; `tail` ends the
// statement ("returning code"). The names are the caller's fixed ones and
// never op or a column the writer works out.
QString insert_statement(const QStringList& columns, const QString& source, Amounts amounts = Amounts::priced,
                         const QString& order_by = {}, const QString& tail = {});

// The rewrite of one return row (`inventory` as `i`, the statement ends
// with its `where`) from the one row of `source`: the columns named as
// given, what the writer works out anew from them.
QString update_statement(const QStringList& columns, const QString& source);

// A source of one row given as a JSON object in one bound parameter (see
// `row_json`), each value typed as the table's column: "select j.* from
// <from>jsonb_populate_record(…, <json>) j". `json` is the parameter's
// expression ("?::jsonb", or with more keys merged in); `from` lists what
// the expression reads ("k, ").
QString json_row_source(const QString& json = "?::jsonb", const QString& from = {});
// The JSON object of `values` by `columns`, for `json_row_source`'s
// parameter (dates as ISO text, a null value as null).
QString row_json(const QStringList& columns, const QVariantList& values);

}  // namespace tarvo::return_rows
