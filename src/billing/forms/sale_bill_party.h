// The sale-bill screen's party fields: the customer (a supplier on the
// debit note) with the address, city and phone, and the doctor. What a
// slot's party holds is the bill slots'; the panel shows it and reads it.
#pragma once

#include "billing/bill_save.h"
#include "billing/bill_slots.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tarvo::billing {

struct SaleBillMember;

class PartyFields {
public:
    PartyFields(QWidget* screen, const SaleBillMember& member);

    QGroupBox* Frame1;  // "Customer Details ( &2 )"
    QComboBox* combo_cust;
    QPushButton* Command6 = nullptr;  // "Add C&ust" (cash)
    QLineEdit* tex_exp1 = nullptr;    // "Exp Dt" of the debit note's fills
    QCheckBox* Check1 = nullptr;      // "Loose Qty" of the debit note's fills
    QLabel* Label5;
    QLineEdit* txt_adr1;
    QLineEdit* txt_adr2;
    QLineEdit* txt_city;
    QLineEdit* txt_phone;
    QComboBox* combo_doc;
    QLineEdit* txt_doc_adr;

    // A slot's party into the boxes. Taken as a copy: each box set writes
    // back into the slot's party, which must not change what is put.
    void put(SlotParty p);
    // The boxes as SAVE reads them.
    SaveParty read() const;
    // The list's entry of that code chosen; none when the list lacks it.
    static void choose(QComboBox* c, long code);
    // After SAVE: no customer, no doctor and empty boxes, for the next patient.
    void clear_customer();
    void clear_doctor();
    // The saved-bills list's name of the bill in the boxes: the patient (or
    // customer) and the doctor, chosen or typed, "name,doctor".
    QString bill_label() const;
};

}  // namespace tarvo::billing
