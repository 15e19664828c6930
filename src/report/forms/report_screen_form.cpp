/*
 * Builds the shared parts of a report screen: the option buttons that pick the output, and the
 * date, month and number boxes that hold the focus while their check fails. date_field(),
 * month_field() and number_field() each choose a mask and a check, and pass both to checked_box(),
 * which ties the check to the box's leave rule. display_frame() makes the buttons that
 * output_choice() later reads, so a screen calls it while it is being built. Messages to the user
 * come from the date checks alone; the other refusals are silent.
 */
#include "report_screen_form.h"

#include "core/dates.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tarvo {

// The base form is given no key filter of its own; form_key() drops the marks, going by the flag
// stored here.
ReportScreenForm::ReportScreenForm(SharedState& state, const QString& name, const QString& caption,
                                   bool swallow_marks, QWidget* parent)
    : MasterForm(state, name, caption, masters::KeyFilter::none, parent), swallow_marks_(swallow_marks)
{
    // Report screens are small windows: neither maximised nor minimised.
    setWindowFlags(windowFlags() & ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
}

QRadioButton* ReportScreenForm::option(QWidget* frame, QLayout* layout, const QString& name,
                                       const QString& caption)
{
    auto* o = new QRadioButton(caption, frame);
    o->setObjectName(name);
    layout->addWidget(o);
    return o;
}

// The frame must already have its layout, since the button is added to it without a test for null.
QRadioButton* ReportScreenForm::option(QGroupBox* frame, const QString& name, const QString& caption)
{
    return option(frame, frame->layout(), name, caption);
}

// The buttons share one parent, so Qt keeps them exclusive and checking one clears the others. Any
// choice other than the two draft ones selects Optscr.
QGroupBox* ReportScreenForm::display_frame(const QString& caption, OutputChoice chosen)
{
    Frame20 = new QGroupBox(caption, this);
    Frame20->setObjectName("Frame20");
    auto* l = new QVBoxLayout(Frame20);
    Optprt = option(Frame20, l, "Optprt", "Draft Print");
    Optprv = option(Frame20, l, "Optprv", "Draft Preview");
    Optscr = option(Frame20, l, "Optscr", "Screen / Inkjet / Laser");
    (chosen == OutputChoice::draft_print    ? Optprt
     : chosen == OutputChoice::draft_preview ? Optprv
                                             : Optscr)
        ->setChecked(true);
    return Frame20;
}

// The buttons are null until display_frame() has run, hence the tests. With no frame, or with
// Optprv chosen, the answer is the draft preview.
OutputChoice ReportScreenForm::output_choice() const
{
    if (Optscr && Optscr->isChecked())
        return OutputChoice::screen;
    if (Optprt && Optprt->isChecked())
        return OutputChoice::draft_print;
    return OutputChoice::draft_preview;
}

// An empty `check` leaves `may_leave` as masked_box() set it. Otherwise the rule keeps its own
// copy of the check, which therefore must not refer to locals of the caller.
QLineEdit* ReportScreenForm::checked_box(const QString& name, const QString& mask,
                                         std::function<bool(QLineEdit*)> check, bool select_text)
{
    masters::ControlRule rule;
    rule.select_on_focus = select_text;
    QLineEdit* b = masked_box(name, mask, QString(), std::move(rule));
    if (check)
        rule_of(b)->may_leave = [b, check] {
            if (check(b))
                return true;
            b->selectAll();
            return false;
        };
    return b;
}

// An input mask leaves its separators in text(), so the checks receive "//" and not an empty
// string from a box nobody has filled.
QLineEdit* ReportScreenForm::date_field(const QString& name, DateCheck check)
{
    switch (check) {
        case DateCheck::none:
            return checked_box(name, "99/99/99;_", {});
        case DateCheck::date:
            return checked_box(name, "99/99/99;_", [](QLineEdit* b) { return valid_date_text(b->text()); });
        case DateCheck::date_told:
            return checked_box(name, "99/99/99;_", [this](QLineEdit* b) {
                if (valid_date_text(b->text()))
                    return true;
                box("INVALID DATE", mb_information, "INVALID DATA");
                return false;
            });
        case DateCheck::within_year:
            return checked_box(name, "99/99/99;_", [this](QLineEdit* b) {
                const QDate d = parse_short_date(b->text());
                return in_period(d, state_.fin_yr_start, state_.fin_yr_end);
            });
        case DateCheck::within_year_told:
            return checked_box(name, "99/99/99;_", [this](QLineEdit* b) {
                const QDate d = parse_short_date(b->text());
                // Validity is tested first so that text which is no date gets its own message. In
                // a year from 1 April 2024 to 31 March 2025, 15 April 2025 is a real date and gets
                // the second one.
                if (!d.isValid())
                    box("INVALID DATE", mb_ok, QString());
                else if (!in_period(d, state_.fin_yr_start, state_.fin_yr_end))
                    box("INVALID DATE. DATE SHOULD BE WITHIN THIS FINANCIAL YEAR.", mb_ok, QString());
                else
                    return true;
                return false;
            });
        case DateCheck::as_on:
            return checked_box(name, "99/99/99;_", [this](QLineEdit* b) {
                const AsOnCheck c = check_as_on_date(b->text(), state_.fin_yr_start, state_.fin_yr_end);
                // Only a date before the year is told; any other result that is not ok refuses
                // without a message.
                if (c == AsOnCheck::before_year)
                    box("INVALID DATE.", mb_ok, QString());
                return c == AsOnCheck::ok;
            });
    }
    return nullptr;
}

QLineEdit* ReportScreenForm::month_field(const QString& name)
{
    return checked_box(name, "99/99;_", [](QLineEdit* b) { return valid_month_text(b->text()); });
}

QLineEdit* ReportScreenForm::number_field(const QString& name, bool positive_check, bool select_text)
{
    // Without `positive_check` this stays empty, and the box can be left with whatever it holds.
    std::function<bool(QLineEdit*)> check;
    if (positive_check)
        check = [](QLineEdit* b) { return positive_number_text(b->text()); };
    QLineEdit* b = checked_box(name, QString(), check, select_text);
    b->setMaxLength(15);
    return b;
}

void ReportScreenForm::focus_control(const QString& name)
{
    // The search goes by object name through all descendants, and an unknown name leaves the focus
    // where it is.
    if (auto* w = findChild<QWidget*>(name)) {
        w->setFocus();
        if (auto* t = qobject_cast<QLineEdit*>(w))
            t->selectAll();
    }
}

bool ReportScreenForm::form_key(QWidget* control, int key)
{
    Q_UNUSED(control);
    return swallow_marks_ && (key == '\'' || key == '*' || key == '#');
}

}  // namespace tarvo
