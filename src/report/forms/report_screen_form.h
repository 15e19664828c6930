// The frame every report screen stands on (the stock and sales reports, the
// order screens): a small child window of the main window whose form sees
// each key first (Enter moves to the next control, Esc closes, and a screen
// may swallow the apostrophe, "*" and "#"), whose date and number boxes
// turn light cyan in focus and white after and cannot be left while their
// check fails, and whose "Display Mode" frame decides the run's output
// (report/report_screen.h). A screen adds its criteria controls and a SHOW
// handler that turns them into a ReportRun through its subsystem's logic.
#pragma once

#include "report/report_screen.h"
#include "screen_kit/master_form.h"

class QGroupBox;
class QLayout;
class QLineEdit;
class QRadioButton;

namespace tarvo {

class ReportScreenForm : public masters::MasterForm {
    Q_OBJECT
public:
    // `swallow_marks`: the apostrophe, "*" and "#" typed anywhere on the
    // screen are dropped.
    ReportScreenForm(SharedState& state, const QString& name, const QString& caption, bool swallow_marks = false,
                     QWidget* parent = nullptr);

    // The output choice; made by display_frame().
    QRadioButton* Optprt = nullptr;
    QRadioButton* Optprv = nullptr;
    QRadioButton* Optscr = nullptr;
    QGroupBox* Frame20 = nullptr;

    OutputChoice output_choice() const;
    // What the last SHOW ran (the tests read it).
    const ReportResult& last_result() const { return last_; }

    // An option button in a frame's layout.
    static QRadioButton* option(QWidget* frame, QLayout* layout, const QString& name, const QString& caption);
    // The same in the frame's own layout.
    static QRadioButton* option(QGroupBox* frame, const QString& name, const QString& caption);

protected:
    // The frame "&Display Mode" with Optprt "Draft Print", Optprv "Draft
    // Preview" and Optscr "Screen / Inkjet / Laser", `chosen` selected.
    QGroupBox* display_frame(const QString& caption = "&Display Mode",
                             OutputChoice chosen = OutputChoice::draft_preview);

    // Typed boxes with the frame's checks: "##/##/##" dates, "##/##" months.
    enum class DateCheck {
        none,     // no check (the box still takes the focus colours)
        date,     // a date, silently
        date_told,  // a date; "INVALID DATE" titled "INVALID DATA" when not
        within_year,  // a date within the financial year, silently
        within_year_told,  // the same, telling "INVALID DATE" or the year's message
        as_on,    // a date within the financial year; "INVALID DATE." before it
    };
    QLineEdit* date_field(const QString& name, DateCheck check);
    QLineEdit* month_field(const QString& name);
    // A number above 0, silently; `select_text` off: the focus colours only.
    QLineEdit* number_field(const QString& name, bool positive_check, bool select_text = true);

    // The focus goes to the named control (a refusal's field).
    void focus_control(const QString& name);

    bool form_key(QWidget* control, int key) override;

    ReportResult last_;

private:
    // A check that fails keeps the focus in the box with its text selected.
    QLineEdit* checked_box(const QString& name, const QString& mask, std::function<bool(QLineEdit*)> check,
                           bool select_text = true);
    bool swallow_marks_;
};

}  // namespace tarvo
