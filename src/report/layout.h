// Banded layout: the records of a report, sorted and grouped, poured into the
// template's bands page after page.
#pragma once

#include "document.h"
#include "query.h"

#include <QFont>
#include <map>
#include <memory>

namespace tarvo::report {

struct LayoutInput {
    const Template* tmpl = nullptr;
    DataSet data;
    std::map<QString, NodePtr> formulas;  // the template's defaults with the run's on top
    NodePtr group_selection;              // groups of the innermost level it rejects are left out
    QSizeF page_mm;                       // the paper; empty: the template's page
    ProgressStep progress;                // told the records laid out now and then
    std::shared_ptr<const void> keep;     // what `tmpl` lives in, for a document made on demand
};

// Lays the report out whole; throws FormulaError when an expression fails
// and ReportCancelled when the progress step says so.
Document lay_out(LayoutInput in);

// Lays the report out as its pages are asked for. The records are measured
// once, band by band, for the page breaks, the page count and the group
// tree (with the progress step); a page's texts are made only when it is
// shown, printed or written, and only a few pages are kept. Every page is
// the page lay_out makes. `in.tmpl` must live as long as the document (or
// be held by `in.keep`). Throws as lay_out does while measuring.
std::shared_ptr<Document> lay_out_on_demand(LayoutInput in);

// The font of a template's font setting, as every device draws it.
QFont make_font(const FontSpec& f);
// Width and height of a text in millimetres, measured device-independently.
double text_width_mm(const FontSpec& f, const QString& text);
double line_height_mm(const FontSpec& f);

}  // namespace tarvo::report
