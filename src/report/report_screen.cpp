/*
 * Turns a report screen's display choice into the settings of a run, and judges typed fields by
 * parsing them, so a text passes only when its parsed value does.
 */
#include "report_screen.h"

#include "core/dates.h"
#include "core/master_pattern.h"
#include "formula.h"
#include "printing.h"

#include <cmath>

namespace tarvo {

void apply_output_choice(ReportRun& run, OutputChoice choice, const OutputRules& rules)
{
    const bool screen = choice == OutputChoice::screen;
    run.screen_layout = screen;
    run.paper = screen && rules.a4_on_screen ? set_paper_form_a4 : set_paper_form_8x12;
    run.output = choice == OutputChoice::draft_print ? ReportOutput::printer : ReportOutput::preview;
    run.window = QRect(0, 0, 1024, 740);
    run.window_title.clear();
    run.zoom = screen ? rules.screen_zoom : rules.zoom;
}

bool valid_date_text(const QString& text)
{
    return parse_short_date(text).isValid();
}

bool valid_month_text(const QString& text)
{
    // "04/09" is read as "01/04/09"; every month has a first day, so only month and year decide.
    return parse_short_date("01/" + text).isValid();
}

AsOnCheck check_as_on_date(const QString& text, const QDate& fin_yr_start, const QDate& fin_yr_end)
{
    const QDate d = parse_short_date(text);
    // An invalid QDate compares as earlier than any valid one, so without this test unreadable
    // text would come back as before_year.
    if (!d.isValid() || d > fin_yr_end)
        return AsOnCheck::refused;
    if (d < fin_yr_start)
        return AsOnCheck::before_year;
    return AsOnCheck::ok;
}

bool positive_number_text(const QString& text)
{
    return masters::typed_value(text) > 0;
}

QString formula_decimal(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return report::formula_number((long long)value);
    // 12.5 gives "12.5000", then "12.5"; the chopping stops at the point, which keeps the zeros
    // before it.
    QString s = QString::number(value, 'f', 4);
    while (s.endsWith('0')) s.chop(1);
    if (s.endsWith('.'))
        s.chop(1);
    return s;
}

}  // namespace tarvo
