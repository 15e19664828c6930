/*
 * Builds the labels of the totals strip and keeps their text current. No amount is stored beside
 * them: show_payable_of reads the return total back out of lbl_cr, so after a change of the
 * returns show_returns has to run first.
 */
#include "sale_bill_totals.h"

#include "billing/figures.h"
#include "billing/members.h"
#include "sale_bill_widgets.h"

#include <QLabel>

namespace tarvo::billing {

using namespace sale_widgets;

BillTotals::BillTotals(QWidget* strip, const SaleBillMember& m)
{
    items = new QLabel(strip);
    items->setObjectName("items");
    items->setGeometry(110, 4, 130, 22);
    items->setVisible(m.parts.items_label);
    caption(strip, m.cr_label, 246, 7, 96);
    lbl_cr = new QLabel(strip);
    lbl_cr->setObjectName("lbl_cr");
    lbl_cr->setGeometry(344, 4, 80, 22);
    // The longest member's caption ("RECEIVABLE") still ends before its box.
    caption(strip, m.pay_label, 426, 7, 74)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbl_pay = new QLabel(strip);
    lbl_pay->setObjectName("lbl_pay");
    lbl_pay->setGeometry(504, 4, 82, 22);
    for (QLabel* l : {lbl_cr, lbl_pay}) {
        // Gives show_payable_of a figure to subtract before show_returns has run.
        l->setText("0.00");
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

void BillTotals::show_items(int count)
{
    items->setText("No of items : " + QString::number(count));
}

bool BillTotals::show_returns(const QString& caption)
{
    // Compares text, not amounts, so "5.0" against "5.00" counts as a change.
    if (lbl_cr->text() == caption)
        return false;
    lbl_cr->setText(caption);
    return true;
}

void BillTotals::show_payable_of(const QString& slot_total)
{
    // A slot total of 250.00 with 40.00 showing in lbl_cr gives 210.00.
    show_payable(val(slot_total) - val(lbl_cr->text()));
}

void BillTotals::show_payable(const Money& payable)
{
    lbl_pay->setText(payable.fmt2());
}

}  // namespace tarvo::billing
