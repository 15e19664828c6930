// The eight bills in progress of one sale-bill form: their lines (the item
// grid g1 holds the lines of every slot at once, one slot shown), each
// slot's party, the marks of a saved bill opened for modification, the
// customer returns the user took on the bills, and the form values the
// slot switch reads and writes. A plain class: the form shows what it says.
#pragma once

#include "line_pricing.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace tarvo::billing {

constexpr int slot_count = 8;

// The party fields of a bill in progress, named after the `bills` columns
// SAVE writes them into.
struct SlotParty {
    QString cust_name;  // the typed name while no listed party is chosen
    long cuscode = 0;   // the chosen party's ledger code, 0 for none
    QString cust_ph;
    QString cust_adr1;  // the name box, trimmed
    QString cust_adr2;
    QString cust_city;
    QString doc_name;
    long doc_code = 0;  // the chosen doctor, 0 for none
    QString doc_adr;
    bool operator==(const SlotParty&) const = default;
};

// The boxes whose change writes the current slot's party.
enum class PartyBox { txt_adr1, txt_adr2, txt_city, txt_phone, txt_doc_adr };

// A saved bill opened for modification in a slot (label Tag "1").
struct SlotMark {
    bool modified = false;
    QString date;      // slot_date, "dd/MM/yy"
    long bill_no = 0;  // slot_bill_no
    long vno = 0;      // slot_vno
};

// One line of g1.
struct BillLine {
    QString product;  // "NAME>>PACKING"
    QString batch;
    QDate exp_dt;
    Money rate;
    long qty = 0;
    Money mrp_in;
    Money disc;
    Money tax_rate;
    SaleLineAmounts amounts;
    long code = 0;  // bills.code
    int slot = 0;   // bills.instance; a line outside 1 to 8 is listed but never shown
    int sales_boy = 0;
    int class_places = 2;  // the class columns: two places as reloaded, four as ADD writes them

    Money shown_amount() const { return amounts.amount.round2(); }
};
// The twenty cells of g1, as the reload writes them.
QStringList g1_cells(const BillLine& line);
const QStringList& g1_headings();

// One customer return of g7.
struct ReturnLine {
    QString product;  // name as stored, ">>", packing
    QString batch;
    QDate exp_dt;
    long qty = 0;  // units returned, positive whatever the sign stored
    Money rate, mrp_in, disc, tax_rate;
    Money amount;   // shown, two decimals
    long code = 0;  // inventory.code
    bool incl = false;
    int packing = 0;
};
QStringList g7_cells(const ReturnLine& line);
const QStringList& g7_headings();

// What a change of the slot box shows.
struct SlotSwitch {
    bool ran = false;         // the value was 1 to 8
    int red_label = 0;        // the label turned red, 0 for a value that is not whole
    bool lines = false;       // steps on the lines ran (g1 holds lines)
    std::vector<bool> shown;  // per line of g1
    int party_slot = 0;       // the slot whose party goes back into the party boxes
    std::optional<Money> payable;
    QString date;   // into the date picker
    int items = 0;  // "No of items : n"
};

class BillSlots {
public:
    // ---- Lines ----
    const std::vector<BillLine>& lines() const { return lines_; }
    void append(BillLine line) { lines_.push_back(std::move(line)); }
    // The line of `bills.code` taken out, or given another slot; false when none has it.
    bool remove(long code);
    bool move(long code, int slot);
    // The line of `bills.code`, to be changed in place; none when no line has it.
    BillLine* line(long code);
    // The keys of a slot's lines, in grid order.
    std::vector<long> codes(int slot) const;
    int count(int slot) const { return int(codes(slot).size()); }
    Money total(int slot) const;            // label caption: the sum of its lines' shown amounts
    QString label_caption(int slot) const;  // "#########0.00"
    bool busy(int slot) const;              // some line carries the slot
    int first_free_slot() const;            // 0 when every slot is busy
    int newest_slot() const;                // slot of the newest line in 1 to 8, else 1

    // ---- Per slot ----
    SlotParty& party(int slot);
    const SlotParty& party(int slot) const;
    SlotMark& mark(int slot);
    const SlotMark& mark(int slot) const;

    // ---- Returns: those of the slot shown (its saved bill's, or the user's pending ones) ----
    const std::vector<ReturnLine>& returns() const { return returns_; }
    void append_return(ReturnLine line) { returns_.push_back(std::move(line)); }
    bool remove_return(long code);
    void clear_returns() { returns_.clear(); }
    Money returns_total() const;
    QString returns_caption() const;  // lbl_cr, "##########0.00"
    // lbl_pay of a slot: its total less the return total.
    Money payable(int slot) const { return total(slot) - returns_total(); }
    // The key the returns of a bill under modification were stored by:
    // the `vno` of the bill in `slot` plus one; 0 while the slot shown
    // holds no such bill (then the user's unsaved returns are meant).
    long returns_key(int slot) const;

    // ---- The slot box ----
    // The slot the box names, 0 when it names none (outside 1 to 8, or not a whole number).
    static int slot_named(const QString& txt_id);
    // Runs on every change of txt_id's text.
    SlotSwitch switch_slot(const QString& txt_id);

    // ---- Party boxes of the slot shown (nothing when txt_id names no slot) ----
    void store_text(const QString& txt_id, PartyBox box, const QString& text, bool party_chosen);
    void store_party(const QString& txt_id, long code, const QString& name);
    void store_doctor(const QString& txt_id, long code);
    // The party list emptied: the slot's bill has no listed party any more.
    void drop_party(const QString& txt_id);

    // The cash bill's drop of label 1 on label 2 is refused while slot 1
    // holds a saved bill.
    bool shift_refused() const { return drag_from_id1 == 1 && mark(1).bill_no > 0; }

    // ---- Form values ----
    int mod_mode = 0;      // -1 while the slot shown holds a saved bill
    long cur_bill_no = 0;  // that bill, else the number SAVE issued last
    long bill_cr_note_no = 0;
    int save_cr_note = 0;
    QString new_bill_date;  // the date new bills take
    int copying = 0;        // -1 while Copy fills the party boxes
    int drag_from_id1 = 0;

private:
    std::vector<BillLine> lines_;
    std::vector<ReturnLine> returns_;
    std::array<SlotParty, slot_count> parties_;
    std::array<SlotMark, slot_count> marks_;
};

}  // namespace tarvo::billing
