// SAVE of a sale bill: the checks before anything is written, then one
// transaction that numbers the bill in the current slot, stamps its lines
// with the number, the voucher number, the party and the date, turns the
// returns the user agreed to into a numbered credit note, and runs the
// member's posting step; afterwards the slot's item file is filed under the
// bill's number. The form asks the question and moves the focus; what to
// ask and where to go is decided here.
#pragma once

#include "bill_slots.h"
#include "core/db.h"
#include "line_entry.h"
#include "members.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace tarvo::billing {

// What SAVE reads of the party boxes.
struct SaveParty {
    bool customer_chosen = false;
    long cuscode = 0;       // the chosen customer's code
    QString customer_text;  // the list's text
    QString adr1, adr2, phone, city;
    bool doctor_chosen = false;
    long doc_code = 0;
    QString doc_adr;
};

// A refusal before anything is written: the box and where the focus goes.
struct SaveRefusal {
    EntryBox box;
    EntryField focus = EntryField::none;
};

// The date and party checks, in their order (the date in the year, the
// earliest date, a customer, a patient and a doctor).
std::optional<SaveRefusal> check_save_party(const SaleBillMember& m, const BillLimits& l,
                                            const QDate& bill_date, const SaveParty& p);
// No line in any slot.
SaveRefusal nothing_to_save(const SaleBillMember& m);
// The slot shown holds no line.
SaveRefusal no_items_in_slot();
// Asked when the user holds returns and the slot holds a new bill.
EntryBox credit_note_question();
// Every failure of the transaction.
EntryBox save_failed_box();
// Asked after a refused SAVE of a saved bill under modification: Yes
// cancels the modification, the bill as it was saved.
EntryBox cancel_modification_question();

// The values the bill stamp writes, and the credit note's name.
struct BillStamp {
    QString cuscode;  // a text column: "0" without a chosen customer
    QString cust_name;
    QString cust_adr1, cust_adr2, cust_ph, cust_city;
    long doc_code = 0;
    QString doc_name;
    QString doc_adr;
    QDate inv_date;
    QString cr_note_name;
};
// A blank box is stored as "-"; a typed name is stored in capitals in the
// name column and as typed in the address column.
BillStamp stamp_values(const SaveParty& p, const QDate& bill_date);
// A saved bill's party, read from one of its rows, as the boxes showed it:
// a "-" stored for a blank box comes back blank.
SlotParty saved_party(const QVariantMap& row);

struct SaveRequest {
    int slot = 0;
    std::vector<long> line_codes;  // exactly the lines the slot shows
    int user_id = 0;
    // A saved bill opened for modification keeps its number and voucher number.
    bool modified = false;
    long bill_no = 0;
    long vno = 0;
    // The returns the user agreed to put on the credit note: exactly the rows
    // the return grid lists (a new bill only).
    std::vector<long> return_codes;
    BillStamp stamp;
};

// The bill as the transaction numbered it; what a member's posting step is given.
struct SavedBill {
    long bill_no = 0;
    long vno = 0;
    long cr_note_no = 0;  // 0: no credit note
    int slot = 0;
    int user_id = 0;
    BillStamp stamp;
};

struct SaveOutcome {
    bool ok = false;
    SavedBill bill;
    int tries = 0;
    bool not_held = false;  // a line or return was no longer the user's: the slot is to be read again
    // Not saved because the data file refused the bill's open amount: what
    // to tell the user (else the plain failure box).
    std::optional<EntryBox> refusal;
};

// The whole transaction, repeated after a transient failure up to
// retry_limit_bill_save times. The stamps must reach exactly the lines and
// returns asked for (a slot whose locks were released, a return deleted
// meanwhile): else nothing is written.
SaveOutcome save_bill(Db& db, const SaleBillMember& m, const SaveRequest& r);

// The slot's item file filed under the bill's number, replacing an older
// file of that name.
bool file_saved_bill(const QString& user_temp_dir, const SaleBillMember& m, int slot, long bill_no);

// What the slot's label, party and marks become once its bill is saved.
void empty_saved_slot(BillSlots& bill, int slot, const QDate& today);

}  // namespace tarvo::billing
