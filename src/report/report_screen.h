// What the report screens share, without widgets: the output choice of
// their "Display Mode" frame and what it decides for a run (layout suffix,
// paper form, output, preview window, zoom), and the checks of their typed
// date, month and number fields. The screens themselves stand on
// ReportScreenForm (report/forms/report_screen_form.h).
#pragma once

#include "report.h"

#include <QDate>
#include <QString>

namespace tarvo {

// Optprt "Draft Print", Optprv "Draft Preview", Optscr "Screen / Inkjet / Laser".
enum class OutputChoice { draft_print, draft_preview, screen };

struct OutputRules {
    bool a4_on_screen = false;  // A4 with Optscr; otherwise 8.5 x 12 in whatever the choice
    int zoom = 114;
    int screen_zoom = 114;  // the zoom with Optscr
};

// The choice's effect on a run: Optscr adds the layout suffix; Optscr and
// Optprv go to the preview at 0, 0 of 1024 x 740 with no title, Optprt to
// the default printer; the paper form and the zoom by the rules.
void apply_output_choice(ReportRun& run, OutputChoice choice, const OutputRules& rules);

// ---- Field checks ----

// "dd/MM/yy" that is a date.
bool valid_date_text(const QString& text);
// "MM/yy" such that "01/" before it is a date.
bool valid_month_text(const QString& text);
// The as-on date of a stock statement: a date within the financial year.
// Only a date before the year's first day is told ("INVALID DATE.").
enum class AsOnCheck { ok, before_year, refused };
AsOnCheck check_as_on_date(const QString& text, const QDate& fin_yr_start, const QDate& fin_yr_end);
// The numeric value of the text (its leading number, as typed boxes are
// read) is above 0.
bool positive_number_text(const QString& text);

// A number of a criterion as it goes into a formula: the value that was
// read, never the typed text (whole numbers without decimals).
QString formula_decimal(double value);

}  // namespace tarvo
