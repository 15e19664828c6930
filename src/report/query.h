// The data of a report: one statement built from the template's tables, the
// fields its expressions name, its own conditions and the run's record
// selection. Field names are checked against the data file's catalog and
// every value of the selection is a bound parameter.
#pragma once

#include "report_template.h"

#include <QHash>
#include <QVariantList>
#include <map>
#include <vector>

namespace tarvo {
class Db;
}

namespace tarvo::report {

// The records of a report: one value per field named by the template.
struct DataSet {
    std::vector<QString> fields;  // "table.column"
    QHash<QString, int> index;    // field -> position in a row
    std::vector<std::vector<Value>> rows;
};

struct BuiltQuery {
    QString sql;
    QVariantList params;
    std::vector<QString> fields;
    std::vector<QString> types;
};

// The columns and types of every table of the template's data source, as
// the name resolves on `db`: a temporary work table of the connection
// before a table of the data file's schema. Throws FormulaError for a table
// the data file does not have.
FieldCatalog read_catalog(Db& db, const Template& t);

// Every field the template, its formulas and the selection refer to.
std::vector<QString> referenced_fields(const Template& t, const std::map<QString, NodePtr>& formulas,
                                       const NodePtr& selection, const NodePtr& group_selection);

// The statement; throws FormulaError for a field the data source does not
// have or a selection the data file cannot evaluate.
BuiltQuery build_query(const Template& t, const FieldCatalog& catalog,
                       const std::map<QString, NodePtr>& formulas, const NodePtr& selection,
                       const NodePtr& group_selection);

// Runs the statement (throws DbError).
DataSet fetch(Db& db, const BuiltQuery& q);

}  // namespace tarvo::report
