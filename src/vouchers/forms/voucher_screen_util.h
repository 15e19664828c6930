// What the voucher screens share beside their engine: the focus colours
// and a date picked on the calendar.
#pragma once

#include "core/layout_units.h"

#include <QColor>
#include <QDate>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QWidget;

namespace tarvo {
struct SharedState;
}

namespace tarvo::vouchers {

struct BillFigures;

// Their &H BGR codes, written here as RGB.
inline const QColor focus_colour(0x80, 0xFF, 0xFF);  // &HFFFF80, light cyan
inline const QColor plain_colour(0xFF, 0xFF, 0xFF);  // &HFFFFFF

void set_back(QWidget* w, const QColor& c);

// "Calender": the calendar in front while the date box may be changed.
void show_calendar(const QLineEdit* date_box, QCalendarWidget* calendar);

// A date picked outside the financial year is refused ("OUT OF FINANCIAL
// YEAR") and the calendar stays; else the date goes into `date_box` and
// the calendar hides. True when taken.
bool take_calendar_date(SharedState& state, const QDate& picked, QLineEdit* date_box,
                        QCalendarWidget* calendar);

// A chosen bill's figures: its amount, what was settled, its balance, its
// discount and its due date.
void show_bill_figures(const BillFigures& f, QLabel* original, QLabel* settled, QLabel* balance,
                       QLabel* discount, QLabel* due);

}  // namespace tarvo::vouchers
