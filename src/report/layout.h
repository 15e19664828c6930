// Banded layout: the records of a report, sorted and grouped, poured into the
// template's bands page after page.
#pragma once

#include "document.h"
#include "query.h"

#include <QFont>
#include <map>

namespace tarvo::report {

struct LayoutInput {
    const Template* tmpl = nullptr;
    DataSet data;
    std::map<QString, NodePtr> formulas;  // the template's defaults with the run's on top
    NodePtr group_selection;              // groups of the innermost level it rejects are left out
    QSizeF page_mm;                       // the paper; empty: the template's page
    ProgressStep progress;                // told the records laid out now and then
};

// Lays the report out; throws FormulaError when an expression fails and
// ReportCancelled when the progress step says so.
Document lay_out(LayoutInput in);

// The font of a template's font setting, as every device draws it.
QFont make_font(const FontSpec& f);
// Width and height of a text in millimetres, measured device-independently.
double text_width_mm(const FontSpec& f, const QString& text);
double line_height_mm(const FontSpec& f);

}  // namespace tarvo::report
