/*
 * Holds the state behind several sale bills being typed at once: one vector of lines, told apart
 * by the slot number they carry, and one party and one mark per slot. Totals, captions and busy
 * slots are worked out from the vector at each call, so no cached figure has to be kept in step. A
 * change of the slot box runs switch_slot, which sets mod_mode and cur_bill_no; returns_key reads
 * mod_mode, so ask it after the switch. The party writers resolve the box text with slot_named and
 * write nothing when it yields 0.
 */
#include "bill_slots.h"

#include "core/dates.h"
#include "figures.h"

namespace tarvo::billing {

namespace {

bool in_range(int slot)
{
    return slot >= 1 && slot <= slot_count;
}

}  // namespace

// ---- Grid cells ----

const QStringList& g1_headings()
{
    static const QStringList h = {"Product / Packing",
                                  "Batch",
                                  "Expiry",
                                  "Rate",
                                  "Qty",
                                  "Amount",
                                  "M.R.P",
                                  "Disc.",
                                  "VAT",
                                  "SALE4",
                                  "SALE12",
                                  "SALE0",
                                  "DIS4",
                                  "DIS12",
                                  "DIS0",
                                  "VAT4",
                                  "VAT12",
                                  "BILL_CODE",
                                  "INSATNCE",
                                  "S.B."};
    return h;
}

// The cells must stay in the order of g1_headings, since only the position ties a cell to its
// column.
QStringList g1_cells(const BillLine& l)
{
    const SaleLineAmounts& a = l.amounts;
    const auto cls = [&l](Money m) { return l.class_places == 4 ? m.fmt4() : m.fmt2(); };
    return {l.product,
            l.batch,
            fmt_month_year(l.exp_dt),
            l.rate.fmt4(),
            QString::number(l.qty),
            l.shown_amount().fmt2(),
            l.mrp_in.fmt2(),
            l.disc.fmt2(),
            l.tax_rate.fmt2(),
            cls(a.sale4),
            cls(a.sale12),
            cls(a.sale0),
            cls(a.dis4),
            cls(a.dis12),
            cls(a.dis0),
            cls(a.vat4),
            cls(a.vat12),
            QString::number(l.code),
            QString::number(l.slot),
            QString::number(l.sales_boy)};
}

const QStringList& g7_headings()
{
    static const QStringList h = {"Product", "Batch", "Exp",    "Qty",      "Rate", "MRP",
                                  "Disc",    "V.R",   "Amount", "INV_code", "INCL", "PACK"};
    return h;
}

QStringList g7_cells(const ReturnLine& r)
{
    return {r.product,
            r.batch,
            fmt_expiry(r.exp_dt),
            QString::number(r.qty),
            r.rate.fmt4(),
            r.mrp_in.fmt4(),
            r.disc.fmt2(),
            r.tax_rate.fmt2(),
            r.amount.fmt2(),
            QString::number(r.code),
            r.incl ? "YES" : "NO",
            QString::number(r.packing)};
}

// ---- Lines ----

Money BillSlots::total(int slot) const
{
    // Amounts are rounded per line before they are added, so the total agrees with the Amount
    // cells: two lines of 10.004 give 20.00, where rounding the sum would give 20.01. A slot
    // outside 1 to 8 gives zero even if lines carry it.
    Money sum;
    for (const BillLine& l : lines_)
        if (l.slot == slot && in_range(slot))
            sum += l.shown_amount();
    return sum;
}

bool BillSlots::remove(long code)
{
    return std::erase_if(lines_, [code](const BillLine& l) { return l.code == code; }) > 0;
}

BillLine* BillSlots::line(long code)
{
    // The pointer leads into the vector: append or remove can leave it dangling, so use it before
    // either is called.
    for (BillLine& l : lines_)
        if (l.code == code)
            return &l;
    return nullptr;
}

bool BillSlots::move(long code, int slot)
{
    for (BillLine& l : lines_)
        if (l.code == code) {
            // The number is stored unchecked: moved to slot 9, a line drops out of every total,
            // yet codes(9) still finds it.
            l.slot = slot;
            return true;
        }
    return false;
}

std::vector<long> BillSlots::codes(int slot) const
{
    std::vector<long> out;
    for (const BillLine& l : lines_)
        if (l.slot == slot)
            out.push_back(l.code);
    return out;
}

QString BillSlots::label_caption(int slot) const
{
    return total(slot).fmt2();
}

bool BillSlots::busy(int slot) const
{
    for (const BillLine& l : lines_)
        if (l.slot == slot)
            return true;
    return false;
}

int BillSlots::first_free_slot() const
{
    for (int s = 1; s <= slot_count; ++s)
        if (!busy(s))
            return s;
    return 0;
}

int BillSlots::newest_slot() const
{
    // Later lines overwrite earlier ones, so lines in slots 3, 5 and 9 give 5: the 9 is passed
    // over.
    int newest = 1;
    for (const BillLine& l : lines_)
        if (in_range(l.slot))
            newest = l.slot;
    return newest;
}

// ---- Per slot ----

SlotParty& BillSlots::party(int slot)
{
    // Slots count from 1, the array from 0; at() throws std::out_of_range for slot 0 or 9, so
    // settle the range first.
    return parties_.at(size_t(slot - 1));
}
const SlotParty& BillSlots::party(int slot) const
{
    return parties_.at(size_t(slot - 1));
}
SlotMark& BillSlots::mark(int slot)
{
    return marks_.at(size_t(slot - 1));
}
const SlotMark& BillSlots::mark(int slot) const
{
    return marks_.at(size_t(slot - 1));
}

// ---- Returns ----

Money BillSlots::returns_total() const
{
    // Returns carry no slot of their own: payable(slot) takes this whole sum off whichever slot is
    // asked for, so the list must hold that slot's returns by then.
    Money sum;
    for (const ReturnLine& r : returns_) sum += r.amount.round2();
    return sum;
}

bool BillSlots::remove_return(long code)
{
    return std::erase_if(returns_, [code](const ReturnLine& r) { return r.code == code; }) > 0;
}

QString BillSlots::returns_caption() const
{
    return returns_total().fmt2();
}

long BillSlots::returns_key(int slot) const
{
    // mod_mode speaks for the slot shown, not for the argument, so pass the slot shown. A marked
    // vno of 41 gives key 42.
    if (mod_mode == 0 || !in_range(slot))
        return 0;
    return mark(slot).vno + 1;
}

// ---- The slot box ----

int BillSlots::slot_named(const QString& txt_id)
{
    const Money n = val(txt_id);
    // The remainder test turns fractions away: 3 gives slot 3, while 3.5 and 9 give 0.
    if (n < Money::whole(1) || n > Money::whole(slot_count) || n.units() % Money::scale != 0)
        return 0;
    return int(whole(n));
}

SlotSwitch BillSlots::switch_slot(const QString& txt_id)
{
    SlotSwitch s;
    const Money n = val(txt_id);
    // Tested on the value, not on slot_named, so 2.5 still runs and hides the lines, while 8.5
    // stops here with ran false.
    if (n < Money::whole(1) || n > Money::whole(slot_count))
        return s;
    s.ran = true;
    // A value in range that is not a whole number names no slot: it hides
    // every line and touches neither colours nor party.
    const int slot = slot_named(txt_id);
    s.red_label = slot;
    if (lines_.empty())
        return s;
    s.lines = true;
    for (const BillLine& l : lines_) {
        s.shown.push_back(slot != 0 && l.slot == slot);
        s.items += s.shown.back() ? 1 : 0;
    }
    // Cleared first, so that a -1 left by the slot shown before cannot carry over to an unmarked
    // one.
    mod_mode = 0;
    if (slot != 0) {
        s.party_slot = slot;
        s.payable = payable(slot);
        if (mark(slot).modified)
            mod_mode = -1;
    }
    if (mod_mode == -1) {
        s.date = mark(slot).date;
        cur_bill_no = mark(slot).bill_no;
    } else {
        s.date = new_bill_date;
        cur_bill_no = 0;
    }
    return s;
}

// ---- Party boxes ----

void BillSlots::store_text(const QString& txt_id, PartyBox box, const QString& text, bool party_chosen)
{
    const int slot = slot_named(txt_id);
    if (slot == 0)
        return;
    SlotParty& p = party(slot);
    const QString t = text.trimmed();
    switch (box) {
        case PartyBox::txt_adr1:
            p.cust_adr1 = t;
            // With a listed party chosen, the name set by store_party stands and only the address
            // changes.
            if (!party_chosen)
                p.cust_name = t;
            break;
        case PartyBox::txt_adr2:
            p.cust_adr2 = t;
            break;
        case PartyBox::txt_city:
            p.cust_city = t;
            break;
        case PartyBox::txt_phone:
            p.cust_ph = t;
            break;
        case PartyBox::txt_doc_adr:
            p.doc_adr = t;
            break;
    }
}

void BillSlots::store_party(const QString& txt_id, long code, const QString& name)
{
    if (const int slot = slot_named(txt_id)) {
        party(slot).cuscode = code;
        party(slot).cust_name = name;
    }
}

void BillSlots::drop_party(const QString& txt_id)
{
    // The name stays until the next store_text for txt_adr1 with party_chosen false replaces it.
    if (const int slot = slot_named(txt_id))
        party(slot).cuscode = 0;
}

void BillSlots::store_doctor(const QString& txt_id, long code)
{
    if (const int slot = slot_named(txt_id))
        party(slot).doc_code = code;
}

}  // namespace tarvo::billing
