// What the voucher screens share beside their engine: the focus colours
// and a date picked on the calendar.
#pragma once

#include "core/layout_units.h"
#include "vouchers/members.h"

#include <QColor>
#include <QDate>
#include <map>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace tarvo {
struct SharedState;
class ClickLabel;
}  // namespace tarvo

namespace tarvo::vouchers {

struct BillFigures;

// The controls of a voucher screen by the names the rules give them; each
// panel enters its own as it builds them.
using ScreenControls = std::map<Ctl, QWidget*>;

// The member's caption of a field (empty when it has none).
QString field_label(const VoucherMember& m, Ctl c);
// The caption beside a field, named "lbl_" and the field's name.
ClickLabel* field_caption(QWidget* host, const VoucherMember& m, Ctl c, int x, int y, int w);
// A text box, and a masked date box "__/__/__", named after their field.
QLineEdit* field_box(QWidget* host, ScreenControls& controls, Ctl c, int x, int y, int w, int max_len = 0);
QLineEdit* date_field(QWidget* host, ScreenControls& controls, Ctl c, int x, int y);
// The cell of a grid, made when it is not there yet.
QTableWidgetItem* grid_cell(QTableWidget* t, int r, int c);

// A focus change the user made (not the window coming back after a box).
bool user_moved(Qt::FocusReason reason);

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
