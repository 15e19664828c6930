// A laid-out report: pages of positioned texts, lines and boxes in
// millimetres, ready to be painted on a preview, a printer or a PDF file.
#pragma once

#include "report_template.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

namespace tarvo::report {

struct DrawOp {
    enum class Kind { text, line, box, fill };  // fill: a filled rectangle (a bar of a bar code)
    Kind kind = Kind::text;
    QRectF rect;  // millimetres from the page's top left; a line runs from topLeft to bottomRight
    QString text;
    FontSpec font;
    Align align = Align::left;
    double pen = 0.25;
};

struct Page {
    std::vector<DrawOp> ops;
};

// One entry of the preview's group tree: a group that starts on `page`.
struct TreeEntry {
    int level = 0;
    QString label;
    int page = 0;
};

struct Document {
    QString title;
    QString template_path;
    QSizeF page_mm{210, 297};
    std::vector<Page> pages;
    std::vector<TreeEntry> tree;
    int records = 0;

    // Every text of the pages, page after page, one op a line (tests, search).
    QString plain_text() const;
};

}  // namespace tarvo::report
