// A report template: a small text file that names the report's tables, its
// sort and groups, its default formulas and its bands with their items.
// The format is described in docs/reports.md.
#pragma once

#include "formula.h"

#include <QString>
#include <map>
#include <stdexcept>
#include <vector>

namespace tarvo::report {

class TemplateError : public std::runtime_error {
public:
    TemplateError(const QString& message, int line);
    const QString& message() const { return message_; }
    int line() const { return line_; }

private:
    QString message_;
    int line_;
};

struct FontSpec {
    QString family = "Sans Serif";
    double size = 9;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

enum class Align { left, center, right };

struct Item {
    enum class Kind { text, field, line, box, barcode };
    Kind kind = Kind::text;
    double x = 0, y = 0, w = 0, h = 0;  // millimetres within the band; h 0: one line of the font
    QString text;                       // text items
    NodePtr expr;                       // field items; barcode items: the text to encode
    Align align = Align::left;
    FontSpec font;
    QString format;              // see Value::formatted
    bool grow = false;           // wrap into as many lines as needed; the band grows
    bool suppress_zero = false;  // a zero number shows nothing
    NodePtr suppress;            // nothing is shown while this is true
    double pen = 0.25;           // line width of lines and boxes, millimetres
    int line_no = 0;
};

struct Band {
    enum class Kind {
        report_header,
        page_header,
        group_header,
        detail,
        group_footer,
        page_footer,
        report_footer
    };
    Kind kind = Kind::detail;
    QString group;      // group bands: the group's name
    double height = 0;  // millimetres
    NodePtr suppress;   // the band is left out while this is true
    bool new_page_before = false;
    bool new_page_after = false;
    int columns = 1;  // detail bands: records laid across this many columns
    std::vector<Item> items;
    int line_no = 0;
};

struct Group {
    QString name;
    NodePtr key;
    bool new_page = false;  // every group after the first starts on a new page
    int line_no = 0;
};

// The data source: the first entry is the table read, the others are joined.
struct SourceTable {
    QString table;  // the data file's table, lower case
    QString alias;  // the name fields use ({alias.column}); the table's name unless given
    bool left = false;
    NodePtr on;  // join condition; none: every row of the other table (one-row tables such as `super`)
    int line_no = 0;
};

struct SortKey {
    NodePtr key;
    bool descending = false;
};

struct Template {
    QString path;
    QString title;
    double page_width = 210, page_height = 297;  // millimetres, when no paper form is set
    double margin_left = 10, margin_top = 10, margin_right = 10, margin_bottom = 10;
    FontSpec font;
    std::vector<SourceTable> tables;
    std::vector<NodePtr> where;  // the template's own selection, all of them must hold
    std::vector<SortKey> sort;
    std::vector<Group> groups;
    std::map<QString, NodePtr> formulas;  // defaults; a run may set others
    std::vector<Band> bands;

    const SourceTable* table_named(const QString& alias) const;
    int group_index(const QString& name) const;  // -1 when unknown
};

// Parses a template's text; throws TemplateError with the line number.
Template parse_template(const QString& text, const QString& path = QString());
// Reads and parses a template file; throws TemplateError (line 0 when the
// file cannot be read).
Template load_template(const QString& path);

}  // namespace tarvo::report
