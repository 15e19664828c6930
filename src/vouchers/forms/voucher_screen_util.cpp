#include "voucher_screen_util.h"

#include "core/dates.h"
#include "core/msgbox.h"
#include "core/shared_state.h"
#include "vouchers/voucher_data.h"

#include <QCalendarWidget>
#include <QLabel>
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
