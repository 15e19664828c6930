// Bar-code labels for stock taken in (`bar_code`): the batches of one
// stock-in voucher or of one stock row with the number of labels of each,
// the label report through the work table `bar_printing` and the template
// `invoices/bar_code`, and the label sheets laid out for the preview form
// `bars`. No widgets.
#pragma once

#include "core/shared_state.h"
#include "report/report.h"

#include <QDate>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

namespace tarvo {
class Db;
}

namespace tarvo::stock_reports {

// One batch of the list, as its cells read (the editable ones as the user
// left them).
struct LabelRow {
    QString product;
    QString packing;
    QString qty;
    QString code;
    QString labels;  // "No Labels"
    QString exp;
    QString batch;
    QString sup;
    QString mrp_in;
    QString per_unit;
    QStringList cells() const;  // the list's eleven cells
    static LabelRow from_cells(const QStringList& cells);
};

QStringList label_list_headings();

// The list handed over: the rows of stock-in voucher `voucher` (1 or more)
// by code, else the stock row `stock_row`.
std::vector<LabelRow> label_list(Db& db, long voucher, long stock_row);

// The batches of a product still in stock, one label each (the age-wise
// list's F11).
std::vector<LabelRow> product_labels(Db& db, long mcode);

// A typed start position: a whole number (halves to even) of 16 bits;
// none for a text that is no number.
std::optional<int> start_position(const QString& typed);

// "No Labels": the number rounded half to even; no number or below 0: 0.
int label_count(const QString& text);

// The label report: `start` - 1 blank rows (code 0), then each batch's
// labels, into the connection's own `bar_printing`, previewed through
// `invoices/bar_code` at 1078 x 724, 200 %, with the print set-up button.
// A failed fill is told and nothing is printed.
ReportResult print_label_report(SharedState& state, const std::vector<LabelRow>& rows, int start);

// The label report as the screens start it: the start position asked
// ("START POSITION OF LABEL.", "NUMBER INPUT", default "1"); no number ends
// it, and so does a position below 1 from the button, while the key takes
// it as 1. None when nothing ran.
enum class LabelStart { button, key };
std::optional<ReportResult> label_report(SharedState& state, const std::vector<LabelRow>& rows, LabelStart how);

// The start position asked for the sheet, as typed ("" when cancelled).
QString ask_start_position(SharedState& state);

// ---- The label sheet of `bars` ----

struct SheetLayout {
    int across;         // labels in a row
    int last_place;     // the highest start position
    int bar_width;      // wide column
    int side_width;     // narrow column
    int gap_width;
    int bar_height;     // the bar-code row, the default row height
    int text_height;
    QString bar_font;   // the bar-code cell's point size is `bar_points`
    double bar_points;
    QString text_font;
    double text_points;
    QString side_text;
    bool large;
};
const SheetLayout& sheet_in_use();  // seven across
const SheetLayout& sheet_large();   // four across

struct SheetCell {
    int row = 0;
    int column = 0;        // grid column before the gaps are put in (1 …)
    enum class Kind { bar_code, side, text } kind = Kind::text;
    QString text;          // the bar code's digits for a bar-code cell
};

struct LabelSheet {
    int rows = 0;          // grid rows, row 0 hidden
    std::vector<SheetCell> cells;
    // The place of grid column c (1 …) once a gap follows each label.
    int display_column(int column) const;
    const SheetLayout* layout = nullptr;
};

// The refusal of a start position ("Error in input", "Invalid Position").
struct SheetRefusal {
    QString text;
    int style = 0;
};

// The sheet from start place `typed` onward; a refusal when it is no
// number or outside 1 … the last place.
std::variant<LabelSheet, SheetRefusal> label_sheet(const std::vector<LabelRow>& rows, const QString& typed,
                                                   const SheetLayout& layout);

// The text under a label.
QString label_text(const LabelRow& r, const SheetLayout& layout);

}  // namespace tarvo::stock_reports
