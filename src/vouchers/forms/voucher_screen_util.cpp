#include "voucher_screen_util.h"

#include "core/dates.h"
#include "core/msgbox.h"
#include "core/shared_state.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QWidget>

namespace tarvo::vouchers {

void set_back(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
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

}  // namespace tarvo::vouchers
