/*
 * Builds the captions, text boxes and masked date boxes of the voucher screens from a member's
 * labels, and carries a date from the calendar into its box. Each box made here is also entered in
 * the caller's controls map, under the same Ctl that gives it its object name. A calendar opened
 * by show_calendar is closed by take_calendar_date once a date inside the financial year is
 * picked.
 */
#include "voucher_screen_util.h"

#include "core/dates.h"
#include "core/msgbox.h"
#include "core/shared_state.h"
#include "screen_kit/click_label.h"
#include "vouchers/voucher_data.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QWidget>

namespace tarvo::vouchers {

QString field_label(const VoucherMember& m, Ctl c)
{
    const auto it = m.labels.find(c);
    return it == m.labels.end() ? QString() : it->second;
}

ClickLabel* field_caption(QWidget* host, const VoucherMember& m, Ctl c, int x, int y, int w)
{
    auto* l = new ClickLabel(field_label(m, c), host);
    l->setObjectName("lbl_" + ctl_name(c));
    // Centres the caption on a box at the same y: 3 above, 16 of text and 3 below make the box's
    // 22.
    l->setGeometry(x, y + 3, w, 16);
    return l;
}

QLineEdit* field_box(QWidget* host, ScreenControls& controls, Ctl c, int x, int y, int w, int max_len)
{
    auto* e = new QLineEdit(host);
    e->setObjectName(ctl_name(c));
    e->setGeometry(x, y, w, 22);
    if (max_len > 0)
        e->setMaxLength(max_len);
    controls[c] = e;
    return e;
}

QLineEdit* date_field(QWidget* host, ScreenControls& controls, Ctl c, int x, int y)
{
    QLineEdit* e = field_box(host, controls, c, x, y, 80);
    // A 0 in the mask permits a digit but does not require one, so a half-filled date passes. An
    // untouched box reads "//", not an empty string.
    e->setInputMask("00/00/00;_");
    return e;
}

QTableWidgetItem* grid_cell(QTableWidget* t, int r, int c)
{
    QTableWidgetItem* it = t->item(r, c);
    if (!it) {
        it = new QTableWidgetItem;
        // The table owns the item from here on.
        t->setItem(r, c, it);
    }
    return it;
}

bool user_moved(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

void set_back(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    // Base is the background of text boxes, Button that of buttons, so one call serves both kinds.
    p.setColor(QPalette::Button, c);
    w->setPalette(p);
}

void show_calendar(const QLineEdit* date_box, QCalendarWidget* calendar)
{
    if (!date_box->isEnabled())
        return;
    calendar->show();
    calendar->raise();
}

bool take_calendar_date(SharedState& state, const QDate& picked, QLineEdit* date_box,
                        QCalendarWidget* calendar)
{
    if (!in_period(picked, state.fin_yr_start, state.fin_yr_end)) {
        state.ask("OUT OF FINANCIAL YEAR", mb_ok + mb_critical, "TARVO");
        return false;
    }
    date_box->setText(fmt_short_date(picked));
    calendar->hide();
    return true;
}

void show_bill_figures(const BillFigures& f, QLabel* original, QLabel* settled, QLabel* balance,
                       QLabel* discount, QLabel* due)
{
    original->setText(f.original.fmt2());
    settled->setText(f.settled.fmt2());
    balance->setText(f.balance.fmt2());
    discount->setText(f.discount.fmt2());
    due->setText(f.due.isValid() ? fmt_short_date(f.due) : QString());
}

}  // namespace tarvo::vouchers
