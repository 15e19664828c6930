#include "sale_bill_party.h"

#include "billing/members.h"
#include "sale_bill_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarvo::billing {

using namespace sale_widgets;

PartyFields::PartyFields(QWidget* screen, const SaleBillMember& m)
{
    Frame1 = new QGroupBox(m.party_frame_caption, screen);
    Frame1->setObjectName("Frame1");
    Frame1->setGeometry(4, 32, 420, 150);
    combo_cust = new QComboBox(Frame1);
    combo_cust->setObjectName("combo_cust");
    combo_cust->setGeometry(8, 20, m.parts.add_customer ? 300 : m.parts.return_fills ? 214 : 402, 22);
    if (m.parts.add_customer) {
        Command6 = button(Frame1, "Command6", "Add C&ust", QRect(314, 20, 96, 22));
        // Tab goes from the customer list straight to the patient's name; the
        // button is pressed by its letter (Alt+U) or the mouse.
        Command6->setFocusPolicy(Qt::ClickFocus);
    }
    if (m.parts.return_fills) {
        // The expiry limit of the fills, month and two-digit year.
        caption(Frame1, "Exp Dt", 226, 23, 42);
        tex_exp1 = box(Frame1, "tex_exp1", 268, 20, 52);
        tex_exp1->setInputMask("99/99");
        Check1 = new QCheckBox("Loose Qty", Frame1);
        Check1->setObjectName("Check1");
        Check1->setGeometry(326, 20, 88, 22);
    }
    Label5 = caption(Frame1, m.party_caption, 8, 49, 130);
    Label5->setObjectName("Label5");
    txt_adr1 = box(Frame1, "txt_adr1", 140, 46, 270);
    caption(Frame1, "Addr", 8, 73, 60);
    txt_adr2 = box(Frame1, "txt_adr2", 140, 70, 270);
    caption(Frame1, "City", 8, 97, 40);
    txt_city = box(Frame1, "txt_city", 50, 94, 150);
    caption(Frame1, "Ph No", 210, 97, 44);
    txt_phone = box(Frame1, "txt_phone", 256, 94, 154);
    caption(Frame1, "Dr.", 8, 123, 30);
    combo_doc = new QComboBox(Frame1);
    combo_doc->setObjectName("combo_doc");
    combo_doc->setGeometry(40, 120, 160, 22);
    caption(Frame1, "Dr/ Addr", 206, 123, 56);
    txt_doc_adr = box(Frame1, "txt_doc_adr", 264, 120, 146);
}

void PartyFields::put(SlotParty p)
{
    // Each box set here runs its own change, which writes what it now shows
    // back into the slot's party (a chosen customer's address is read afresh).
    // The slot's own texts are kept aside first (the copy taken): the
    // customer's choice fills the boxes from the master, and the stored
    // texts win over it.
    // The first line shows cust_adr1 as typed: a customer's address, or a
    // walk-in patient's name (whose cust_name SAVE keeps in capitals, so a
    // bill modified again and again keeps the patient's own letters). A slot
    // whose party kept a name only shows that.
    const QString adr1 = p.cust_adr1.isEmpty() && p.cuscode == 0 ? p.cust_name : p.cust_adr1;
    if (p.cuscode != 0) {
        choose(combo_cust, p.cuscode);
        txt_adr1->setText(adr1);
    } else {
        txt_adr1->setText(adr1);
        combo_cust->setCurrentIndex(-1);
    }
    txt_adr2->setText(p.cust_adr2);
    txt_phone->setText(p.cust_ph);
    txt_city->setText(p.cust_city);
    if (p.doc_code != 0)
        choose(combo_doc, p.doc_code);
    else
        combo_doc->setCurrentIndex(-1);
    txt_doc_adr->setText(p.doc_adr);
}

void PartyFields::choose(QComboBox* c, long code)
{
    const int at = c->findData(QVariant::fromValue<qlonglong>(code));
    if (at >= 0)
        c->setCurrentIndex(at);
}

SaveParty PartyFields::read() const
{
    SaveParty p;
    p.customer_chosen = combo_cust->currentIndex() >= 0;
    p.cuscode = p.customer_chosen ? long(combo_cust->currentData().toLongLong()) : 0;
    p.customer_text = combo_cust->currentText();
    p.adr1 = txt_adr1->text();
    p.adr2 = txt_adr2->text();
    p.phone = txt_phone->text();
    p.city = txt_city->text();
    p.doctor_chosen = combo_doc->currentIndex() >= 0;
    p.doc_code = p.doctor_chosen ? long(combo_doc->currentData().toLongLong()) : 0;
    p.doc_adr = txt_doc_adr->text();
    return p;
}

void PartyFields::clear_customer()
{
    combo_cust->setCurrentIndex(-1);
    for (QLineEdit* e : {txt_adr1, txt_adr2, txt_city, txt_phone}) e->clear();
}

void PartyFields::clear_doctor()
{
    combo_doc->setCurrentIndex(-1);
    txt_doc_adr->clear();
}

QString PartyFields::bill_label() const
{
    const QString name =
        (combo_cust->currentIndex() >= 0 ? combo_cust->currentText() : txt_adr1->text()).trimmed();
    const QString doctor =
        (combo_doc->currentIndex() >= 0 ? combo_doc->currentText() : txt_doc_adr->text()).trimmed();
    return name + "," + doctor;
}

}  // namespace tarvo::billing
