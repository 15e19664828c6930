// The formula language of the reports: named formulas, record selections and
// the expressions of a template's items.
//
//   {table.column}   a field of the report's data        {@name}  a named formula
//   12  12.50  'text'  "text"  ('' or "" inside a text stands for one quote)
//   =  <>  <  >  <=  >=   and  or  not   +  -  *  /  &   ( )
//   Date(2009,04,01)  DateDiff("d", a, b)  ToText(x, 2)  IIf(c, a, b)  Sum({t.c}) …
//
// A selection is turned into a WHERE clause whose values are bound
// parameters and whose field names are checked against the report's tables;
// nothing of the formula text is pasted into the statement.
#pragma once

#include "value.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tarvo::report {

class FormulaError : public std::runtime_error {
public:
    FormulaError(const QString& message, int position = -1);
    const QString& message() const { return message_; }
    int position() const { return position_; }  // offset in the formula text, -1 when unknown

private:
    QString message_;
    int position_;
};

struct Node;
using NodePtr = std::shared_ptr<const Node>;

// How deeply a formula may nest: evaluation refuses a deeper one, and
// reading a report grouped leaves it to evaluation.
constexpr int max_formula_depth = 32;

struct Node {
    enum class Kind { literal, field, formula, call, unary, binary };
    Kind kind = Kind::literal;
    Value literal;
    QString table;   // field: table (or alias), lower case
    QString column;  // field: column, lower case
    QString name;    // formula name, or function name in lower case
    QString op;      // unary: "not", "neg"; binary: "and" "or" "=" "<>" "<" ">" "<=" ">=" "+" "-" "*" "/" "&"
    std::vector<NodePtr> args;
    int pos = 0;

    QString field_key() const { return table + "." + column; }
};

// Parses a formula; throws FormulaError. An empty text parses to null.
NodePtr parse_formula(const QString& text);

// Calls `fn` for every node of the tree, formulas' bodies not included.
void visit(const NodePtr& n, const std::function<void(const Node&)>& fn);

// True for the functions that look at more than the current record.
bool is_aggregate_function(const QString& lower_name);
bool is_special_name(const QString& lower_name);

// ---- Evaluation (formula_eval.cpp) ----

// What an expression needs from the report while it is evaluated.
class EvalContext {
public:
    virtual ~EvalContext() = default;
    // The current record's value of a field.
    virtual Value field(const Node& field) = 0;
    // The body of a named formula, null when the report has none of that name.
    virtual NodePtr formula(const QString& name) = 0;
    // Sum, Count, Average, Maximum, Minimum, DistinctCount, RunningSum,
    // PageSum over the records of `scope` (empty: the band's own scope).
    virtual Value aggregate(const QString& function, const NodePtr& arg, const QString& scope) = 0;
    // PageNumber, TotalPageCount, RecordNumber.
    virtual Value special(const QString& name) = 0;
};

// Evaluates; throws FormulaError on a type or name error.
Value evaluate(const NodePtr& n, EvalContext& ctx);

// ---- Translation to SQL (formula_sql.cpp) ----

// The fields a report may read: each table of its data source (by the name
// the template gives it) with its columns and their types from the catalog.
class FieldCatalog {
public:
    void add_table(const QString& name, const QMap<QString, QString>& column_types);
    bool has_table(const QString& name) const { return tables_.contains(name); }
    // The column's type name; empty when the table or column is unknown.
    QString type_of(const QString& table, const QString& column) const;
    QStringList tables() const { return tables_.keys(); }
    // The kept summaries of the tables' rows the data file has
    // (core/kept_summaries.h), which a grouped reading may read in place of
    // the rows for the grouping each serves.
    QStringList kept_tables;
    bool keeps(const QString& table) const { return kept_tables.contains(table); }
    // The tables (by the name the template reads them by) that are work
    // tables of this connection: filled for the run, read whole once.
    QStringList work_tables;
    bool is_work_table(const QString& table) const { return work_tables.contains(table); }

private:
    QMap<QString, QMap<QString, QString>> tables_;
};

struct SqlScope {
    const FieldCatalog* catalog = nullptr;
    // Named formulas a selection may refer to with {@name}.
    std::function<NodePtr(const QString&)> formula;
};

// SQL text for the expression, its values appended to `params` in order of
// their "?" marks. Throws FormulaError for an unknown field or table, a
// function the data file cannot evaluate, or an invalid date.
QString to_sql(const NodePtr& n, const SqlScope& scope, QVariantList& params);

// ---- Writing formula texts ----
// Callers that put values into formula texts use these, so that a value
// can never change the formula around it.

QString formula_text(const QString& s);  // 'O''Brien'
QString formula_date(const QDate& d);    // Date(2009,04,01)
QString formula_number(long long n);     // 17

}  // namespace tarvo::report
