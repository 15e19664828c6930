// Reading a kept summary (core/kept_summaries.h) in place of the rows it
// sums, where it serves a template's grouped reading.
#pragma once

#include "grouped_sql.h"

#include <optional>

namespace tarvo::report {

// A kept summary read in place of the rows it sums (core/kept_summaries.h):
// what the statement reads for them, the totals, and how the kept rows
// make the groups.
struct KeptReading {
    // Read for the template's first table under its name. With `whole`, the
    // kept rows are the whole source (the template's other tables are not
    // joined: every field it reads is the summary's own); otherwise the
    // template's other tables join it as they join the rows.
    QString from;
    bool whole = false;
    QVariantList params;           // of `from`
    std::vector<QString> totals;   // in the order of the plan's
    QString lines;                 // how many rows a row read stands for
    bool selects_inside = false;   // the selection is applied within `from`
    bool rows_are_groups = false;  // a kept row is a group as it stands
    bool days_bounded = false;     // the selection holds the rows to a first and a last day
};

// The first kept summary the data file has that serves the template's
// grouped reading, in the order of the list, read in place of its rows; or
// none, and the rows are read.
std::optional<KeptReading> kept_reading(const Template& t, const FieldCatalog& catalog,
                                        const std::map<QString, NodePtr>& formulas, const NodePtr& selection,
                                        const RollupPlan& plan, const SqlScope& scope);

}  // namespace tarvo::report
