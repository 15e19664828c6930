// The sale-bill screen's slot bar: the slot box, the eight slot labels with
// each slot's total, and in the same strip the bill's totals. Which slot is
// shown is the box's text; what each slot holds is the bill's slots.
#pragma once

#include "billing/bill_slots.h"

#include <QObject>
#include <array>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QWidget;

namespace tarvo {
class ClickLabel;
}

namespace tarvo::billing {

struct SaleBillMember;
class BillTotals;

class SlotBar : public QObject {
    Q_OBJECT
public:
    SlotBar(QWidget* screen, const SaleBillMember& member, BillSlots& bill);
    ~SlotBar() override;

    QFrame* Picture4;
    QLineEdit* txt_id;
    std::array<QLabel*, slot_count> Label41;
    std::array<ClickLabel*, slot_count> lbl_id;  // lbl_id1 … lbl_id8
    // The bill's totals, in the bar's strip.
    BillTotals& totals() { return *totals_; }

    // The slot the box names, 0 when it names none.
    int slot() const;
    // The slot's label shows `text`; false when it already did.
    bool set_caption(int slot, const QString& text);
    QString caption(int slot) const;
    // The label of slot `red` in red, the others green (on the members that colour them).
    void colour(int red);
    // A saved bill that keeps the screen to itself: no other slot can be chosen.
    void lock(bool locked);
    // A click on a slot's label chooses the slot, unless the labels are locked.
    void choose(int slot);

signals:
    // Label 1 dragged and let go over label 2.
    void one_dropped_on_two();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const SaleBillMember& m_;
    BillSlots& bill_;
    std::unique_ptr<BillTotals> totals_;
};

}  // namespace tarvo::billing
