/*
 * Builds the strip with the slot box, the slot labels and the totals, and turns clicks and a drag
 * on the labels into slot actions. The box's text is the one record of which slot is shown: a
 * click only writes the number there, and slot() reads it back. Slots count from 1, while the
 * label arrays count from 0.
 */
#include "sale_bill_slot_bar.h"

#include "billing/members.h"
#include "sale_bill_totals.h"
#include "sale_bill_widgets.h"
#include "screen_kit/click_label.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace tarvo::billing {

using namespace sale_widgets;

SlotBar::SlotBar(QWidget* screen, const SaleBillMember& member, BillSlots& bill)
    : QObject(screen), m_(member), bill_(bill)
{
    Picture4 = new QFrame(screen);
    Picture4->setObjectName("Picture4");
    Picture4->setFrameShape(QFrame::StyledPanel);
    Picture4->setGeometry(430, 32, 590, 80);
    sale_widgets::caption(Picture4, m_.id_label, 6, 7, 54);
    txt_id = box(Picture4, "txt_id", 62, 4, 40);
    txt_id->setMaxLength(4);
    totals_ = std::make_unique<BillTotals>(Picture4, m_);
    for (int i = 0; i < slot_count; ++i) {
        // Labels are 68 wide at steps of 72; the eighth starts at 6 + 7 * 72 = 510 and ends at
        // 578, inside the 590 of the frame.
        const int x = 6 + i * 72;
        Label41[size_t(i)] = sale_widgets::caption(Picture4, QString::number(i + 1), x, 30, 68);
        Label41[size_t(i)]->setObjectName(QString("Label41_%1").arg(i + 1));
        Label41[size_t(i)]->setAlignment(Qt::AlignCenter);
        auto* l = new ClickLabel("0.00", Picture4);
        l->setObjectName(QString("lbl_id%1").arg(i + 1));
        l->setGeometry(x, 48, 68, 26);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::Panel);
        set_back(l, other_slot_colour);
        lbl_id[size_t(i)] = l;
        connect(l, &ClickLabel::clicked, this, [this, i] { choose(i + 1); });
    }
    lbl_id[0]->installEventFilter(this);
}

// Defined here, where BillTotals is a complete type, as the unique_ptr needs to delete it.
SlotBar::~SlotBar() = default;

int SlotBar::slot() const
{
    return BillSlots::slot_named(txt_id->text());
}

// The slot must be 1 to slot_count. The 0 that slot() gives for no slot would index far outside
// the array.
bool SlotBar::set_caption(int slot, const QString& text)
{
    ClickLabel* l = lbl_id[size_t(slot - 1)];
    if (l->text() == text)
        return false;
    l->setText(text);
    return true;
}

QString SlotBar::caption(int slot) const
{
    return static_cast<QLabel*>(lbl_id[size_t(slot - 1)])->text();
}

void SlotBar::colour(int red)
{
    if (!m_.slot_bar.colours_labels)
        return;
    // A number that matches no slot, such as 0, leaves no label red.
    for (int s = 1; s <= slot_count; ++s)
        set_back(lbl_id[size_t(s - 1)], s == red ? current_slot_colour : other_slot_colour);
}

void SlotBar::lock(bool locked)
{
    txt_id->setEnabled(!locked);
    for (ClickLabel* l : lbl_id) l->setEnabled(!locked);
}

void SlotBar::choose(int slot)
{
    // A disabled line edit still takes setText, so the lock has to be checked here.
    if (lbl_id[size_t(slot - 1)]->isEnabled())
        txt_id->setText(QString::number(slot));
}

bool SlotBar::eventFilter(QObject* watched, QEvent* event)
{
    // Label 1 let go over label 2 is the drop of a slot's bill on another.
    if (watched == lbl_id[0] && event->type() == QEvent::MouseButtonPress)
        bill_.drag_from_id1 = 1;
    if (watched == lbl_id[0] && event->type() == QEvent::MouseButtonRelease && bill_.drag_from_id1 == 1) {
        // Qt sends the release to the label that took the press, even with the pointer elsewhere,
        // so the position is mapped into label 2.
        const QPoint at =
            lbl_id[1]->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        if (lbl_id[1]->rect().contains(at))
            emit one_dropped_on_two();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tarvo::billing
