// The bill's totals in the slot bar's strip: the number of items of the
// slot shown, the return total and what the customer pays.
#pragma once

#include "core/money.h"

#include <QString>

class QLabel;
class QWidget;

namespace tarvo::billing {

struct SaleBillMember;

class BillTotals {
public:
    BillTotals(QWidget* strip, const SaleBillMember& member);

    QLabel* items;
    QLabel* lbl_cr;
    QLabel* lbl_pay;

    void show_items(int count);  // "No of items : n"
    // The return total; false when it already showed it.
    bool show_returns(const QString& caption);
    // What is paid: a slot's total less the returns.
    void show_payable_of(const QString& slot_total);
    void show_payable(const Money& payable);
};

}  // namespace tarvo::billing
