/*
 * Ties the amount boxes of a purchase and its returns to accounts, and derives totals, checks,
 * captions and reloaded texts from them. One table, posting_boxes(), gives each posting box its
 * account, debit side and MRP column; panels_from_rows() walks it to turn saved day-book rows back
 * into box texts, and check_panel_box() reaches it through account_list_of() to name the list that
 * still needs a choice. The totals, checks and captions use box lists of their own, so a new box
 * has to be entered in each list that concerns it. Nothing here keeps state between calls apart
 * from constant tables.
 */
#include "accounts_panel.h"

#include "figures.h"

#include "core/vat_classes.h"

#include <algorithm>

namespace tarvo::stock_in {

namespace {

// `account` must not be 0: panels_from_rows() takes 0 to mean that the user chooses the account,
// and would then look for a supplier row instead. `mrp` and `mrp_box` go together, the first
// naming the row's column and the second the box it fills.
PostingBox fixed_box(Ctl box, bool returns, int account, MrpColumn mrp = MrpColumn::none,
                     Ctl mrp_box = Ctl::none)
{
    PostingBox b;
    b.box = box;
    b.returns = returns;
    b.account = account;
    // The purchase debits its accounts and credits the supplier; a return
    // the other way round.
    b.debited = returns ? Debited::supplier : Debited::account;
    b.mrp = mrp;
    b.mrp_box = mrp_box;
    return b;
}

PostingBox round_box(Ctl box, bool returns)
{
    PostingBox b = fixed_box(box, returns, act_round_off_purchase);
    // Makes panels_from_rows() also look for a row with the sides swapped, which is how an amount
    // below 0 is stored.
    b.round_off = true;
    return b;
}

// Leaves `account` at 0, which marks the box as one with a chosen account. The debit side has to
// be passed in because `returns` does not settle it: each panel has one such box that debits the
// supplier and one that credits it.
PostingBox chosen_box(Ctl box, bool returns, Ctl list, Debited debited)
{
    PostingBox b;
    b.box = box;
    b.returns = returns;
    b.account_list = list;
    b.debited = debited;
    return b;
}

// A box of a VAT class: its words, then the class's rate under the regime
// (" VAT PUR 4 %" under regime 0, "VAT PUR 5%" under the others).
struct ClassCaption {
    Ctl box;
    const char* words;
    VatClass vat_class;
};

// panel_caption() searches this table first, so a box entered here takes its caption from its
// class even if `captions` lists it too.
const ClassCaption class_boxes[] = {
    {Ctl::txt_pur_4, "VAT PUR", VatClass::low},
    {Ctl::txt_vat_4, "INPUT VAT", VatClass::low},
    {Ctl::txt_pur_12, "VAT PUR", VatClass::high},
    {Ctl::txt_vat_12, "INPUT VAT", VatClass::high},
    {Ctl::txt_mrp_tot4, "MRP TOT FOR", VatClass::low},
    {Ctl::txt_mrp_tot12, "MRP TOT FOR", VatClass::high},
    {Ctl::txt_prtn_4, "VAT Pur Rtn", VatClass::low},
    {Ctl::txt_vrtn_4, "INPUT VAT", VatClass::low},
    {Ctl::txt_prtn_12, "VAT PUR RTN", VatClass::high},
    {Ctl::txt_vrtn_12, "INPUT VAT", VatClass::high},
    {Ctl::txt_mrp_rtn_tot4, "MRP TOT FOR", VatClass::low},
    {Ctl::txt_mrp_rtn_tot12, "MRP TOT FOR", VatClass::high},
};

QString class_caption(const char* words, VatClass c, int regime)
{
    // QString::arg replaces only a "%" followed by a digit, so the last "%" stays in the text as
    // the percent sign.
    return regime == 0 ? QString(" %1 %2 %").arg(words, rate_caption(c, 0))
                       : QString("%1 %2%").arg(words, rate_caption(c, regime));
}

// Under regimes 1 and 2 the interstate purchase and its CST are the
// purchases at regime 0's low rate (4 %), which those regimes read as
// "Other" and name accounts 19 and 22 by.
const std::pair<Ctl, const char*> other_rate_captions[] = {
    {Ctl::txt_pur_is, "VAT PUR"},
    {Ctl::txt_cst, "INPUT VAT"},
};

struct Captions {
    Ctl box;
    // Indexed by regime. A nullptr stands where other_rate_captions supplies the text;
    // panel_caption() must therefore look there first, or the label would come out empty.
    const char* regime[3];
};

// Captions of the other boxes' labels under regimes 0, 1 and 2.
const Captions captions[] = {
    {Ctl::txt_pur_0, {" TAX EX. PUR", "TAX EX PUR", "TAX EX PUR"}},
    {Ctl::txt_pur_is, {" I. STATE PURCHASE", nullptr, nullptr}},
    {Ctl::txt_cst, {" CST", nullptr, nullptr}},
    {Ctl::txt_round, {" ROUND OFF +/-", " ROUND OFF +/-", " ROUND OFF +/-"}},
    {Ctl::txt_tot, {" TOTAL", " TOTAL", " TOTAL"}},
    {Ctl::tex_due, {"DUE DATE", "DUE DATE", "DUE DATE"}},
    {Ctl::txt_debit, {" DEDUCTIONS", " DEDUCTIONS", " DEDUCTIONS"}},
    {Ctl::txt_credit, {" ADDITIONS", " ADDITIONS", " ADDITIONS"}},
    {Ctl::txt_tag, {" NARRATION", "NARRATION", "NARRATION"}},
    {Ctl::txt_rtn_0, {" TAX EXPT PUR RTN", "TAX EXPT PUR RTN", "TAX EXPT PUR RTN"}},
    {Ctl::txt_rtn_is, {" I. STATE PUR RTN", " I. STATE PUR RTN", " I. STATE PUR RTN"}},
    {Ctl::txt_rtn_cst, {" CST", " CST", " CST"}},
    {Ctl::txt_rtn_novat, {" NON VAT RTN", " NON VAT RTN", " NON VAT RTN"}},
    {Ctl::txt_rtn_round, {" ROUND OFF +/-", " ROUND OFF +/-", " ROUND OFF +/-"}},
    {Ctl::txt_rtn_tot, {" TOTAL", " TOTAL", " TOTAL"}},
    {Ctl::txt_rtn_credit, {" DEDUCTIONS", " DEDUCTIONS", " DEDUCTIONS"}},
    {Ctl::txt_rtn_debit, {" ADDITIONS", " ADDITIONS", " ADDITIONS"}},
    {Ctl::txt_note_no, {" NOTE NO", " NOTE NO", " NOTE NO"}},
};

Money sum_of(const PanelFigures& f, std::initializer_list<Ctl> boxes)
{
    Money s;
    for (Ctl c : boxes) s += f.value(c);
    return s;
}

// The control names follow the supplier's side, not the effect on the total. A purchase credits
// the supplier, so its credit box adds; a return debits the supplier, so there the debit box adds.
bool is_addition(Ctl c)
{
    return c == Ctl::txt_credit || c == Ctl::txt_rtn_debit;
}
bool is_deduction(Ctl c)
{
    return c == Ctl::txt_debit || c == Ctl::txt_rtn_credit;
}

QString two_decimals(Money m)
{
    return fixed(m, 2);
}

}  // namespace

// Built once, on the first call, and unchanged afterwards, so the pointers posting_box() gives out
// stay valid. The order also decides the order of the boxes in SavedPanels.
const std::vector<PostingBox>& posting_boxes()
{
    static const std::vector<PostingBox> boxes = {
        fixed_box(Ctl::txt_pur_4, false, purchase_account(VatClass::low), MrpColumn::low, Ctl::txt_mrp_tot4),
        fixed_box(Ctl::txt_vat_4, false, input_vat_account(VatClass::low)),
        fixed_box(Ctl::txt_pur_12, false, purchase_account(VatClass::high), MrpColumn::high, Ctl::txt_mrp_tot12),
        fixed_box(Ctl::txt_vat_12, false, input_vat_account(VatClass::high)),
        fixed_box(Ctl::txt_pur_0, false, purchase_account(VatClass::exempt)),
        fixed_box(Ctl::txt_pur_is, false, act_purchase_interstate),
        fixed_box(Ctl::txt_cst, false, act_purchase_cst),
        round_box(Ctl::txt_round, false),
        chosen_box(Ctl::txt_debit, false, Ctl::combo_debit, Debited::supplier),
        chosen_box(Ctl::txt_credit, false, Ctl::combo_credit, Debited::account),
        fixed_box(Ctl::txt_prtn_4, true, purchase_account(VatClass::low), MrpColumn::low, Ctl::txt_mrp_rtn_tot4),
        fixed_box(Ctl::txt_vrtn_4, true, input_vat_account(VatClass::low)),
        fixed_box(Ctl::txt_prtn_12, true, purchase_account(VatClass::high), MrpColumn::high, Ctl::txt_mrp_rtn_tot12),
        fixed_box(Ctl::txt_vrtn_12, true, input_vat_account(VatClass::high)),
        fixed_box(Ctl::txt_rtn_0, true, purchase_account(VatClass::exempt)),
        fixed_box(Ctl::txt_rtn_is, true, act_purchase_interstate),
        fixed_box(Ctl::txt_rtn_cst, true, act_purchase_cst),
        fixed_box(Ctl::txt_rtn_novat, true, act_non_vat_return_purchase),
        round_box(Ctl::txt_rtn_round, true),
        chosen_box(Ctl::txt_rtn_debit, true, Ctl::combo_rtn_debit, Debited::supplier),
        chosen_box(Ctl::txt_rtn_credit, true, Ctl::combo_rtn_credit, Debited::account),
    };
    return boxes;
}

// Gives nullptr for a control that posts no row, such as a total, an MRP box or the note number;
// callers must test for it.
const PostingBox* posting_box(Ctl box)
{
    for (const PostingBox& b : posting_boxes())
        if (b.box == box)
            return &b;
    return nullptr;
}

// A box missing from the map counts as zero, so the totals work on partly filled figures.
Money PanelFigures::value(Ctl box) const
{
    const auto it = amount.find(box);
    return it == amount.end() ? Money{} : it->second;
}

long PanelFigures::code(Ctl box) const
{
    const auto it = row_code.find(box);
    return it == row_code.end() ? 0 : it->second;
}

long PanelFigures::chosen_account(Ctl box) const
{
    const auto it = account.find(box);
    return it == account.end() ? 0 : it->second;
}

Money box_amount(const QString& text)
{
    return val(text).round2();
}

// The round off is added with its own sign. Purchase 1000, VAT 40, round off -0.40, additions 50
// and deductions 20 give 1069.60.
Money panel_total(const PanelFigures& f)
{
    return sum_of(f, {Ctl::txt_pur_4, Ctl::txt_vat_4, Ctl::txt_pur_12, Ctl::txt_vat_12, Ctl::txt_pur_0,
                      Ctl::txt_pur_is, Ctl::txt_cst, Ctl::txt_round, Ctl::txt_credit}) -
           f.value(Ctl::txt_debit);
}

// Here the debit box is added and the credit box taken off, the reverse of panel_total().
Money returns_total(const PanelFigures& f)
{
    return sum_of(f, {Ctl::txt_prtn_4, Ctl::txt_vrtn_4, Ctl::txt_prtn_12, Ctl::txt_vrtn_12, Ctl::txt_rtn_0,
                      Ctl::txt_rtn_is, Ctl::txt_rtn_cst, Ctl::txt_rtn_novat, Ctl::txt_rtn_round,
                      Ctl::txt_rtn_debit}) -
           f.value(Ctl::txt_rtn_credit);
}

QString panel_total_text(Money total)
{
    return two_decimals(total);
}

QString returns_total_text(Money total)
{
    return plain(total);
}

// check_panel_box() refuses a negative figure only for boxes in this list. The round offs are left
// out for that reason; entering them would make a round off below 0 impossible.
const std::vector<Ctl>& checked_panel_boxes()
{
    static const std::vector<Ctl> boxes = {
        Ctl::txt_pur_4,   Ctl::txt_vat_4,     Ctl::txt_pur_12,  Ctl::txt_vat_12,     Ctl::txt_pur_0,
        Ctl::txt_pur_is,  Ctl::txt_cst,       Ctl::txt_debit,   Ctl::txt_credit,     Ctl::txt_prtn_4,
        Ctl::txt_vrtn_4,  Ctl::txt_prtn_12,   Ctl::txt_vrtn_12, Ctl::txt_rtn_0,      Ctl::txt_rtn_is,
        Ctl::txt_rtn_cst, Ctl::txt_rtn_novat, Ctl::txt_rtn_tot, Ctl::txt_rtn_credit, Ctl::txt_rtn_debit,
    };
    return boxes;
}

// Ctl::none is the answer both for a box with a fixed account and for a control that posts
// nothing.
Ctl account_list_of(Ctl box)
{
    const PostingBox* b = posting_box(box);
    return b ? b->account_list : Ctl::none;
}

// Wider than PostingBox::returns: it also covers the returns panel's total, MRP boxes, note number
// and account lists, which post no row of their own. A returns control without a case here counts
// as not belonging to the panel.
bool is_returns_control(Ctl c)
{
    switch (c) {
        case Ctl::txt_prtn_4:
        case Ctl::txt_vrtn_4:
        case Ctl::txt_prtn_12:
        case Ctl::txt_vrtn_12:
        case Ctl::txt_rtn_0:
        case Ctl::txt_mrp_rtn_tot4:
        case Ctl::txt_rtn_is:
        case Ctl::txt_rtn_cst:
        case Ctl::txt_rtn_novat:
        case Ctl::txt_rtn_round:
        case Ctl::txt_rtn_tot:
        case Ctl::txt_mrp_rtn_tot12:
        case Ctl::txt_note_no:
        case Ctl::combo_rtn_credit:
        case Ctl::txt_rtn_credit:
        case Ctl::combo_rtn_debit:
        case Ctl::txt_rtn_debit:
            return true;
        default:
            return false;
    }
}

LineCheck check_panel_box(Ctl box, const QString& text, bool account_chosen)
{
    const Money v = val(text);
    // These boxes are settled here and never reach the list search below. An amount of 0 needs no
    // account. With 50 in txt_credit and no account chosen, the failure names combo_credit rather
    // than the amount box, since the list is what has to be filled.
    if (is_addition(box) || is_deduction(box)) {
        if (v < Money{})
            return LineCheck::fail("INVALID VALUE", box);
        if (v > Money{} && !account_chosen)
            return LineCheck::fail(
                is_addition(box) ? "SELECT ACCOUNT FOR ADDITIONS." : "SELECT ACCOUNT FOR DEDUCTIONS.",
                account_list_of(box));
        return LineCheck::pass();
    }
    // A negative purchase or return figure would count in the totals and the
    // open amount while it posts no row, so the books would not agree with
    // the bill. Only the round offs may go below 0.
    const auto& boxes = checked_panel_boxes();
    if (std::find(boxes.begin(), boxes.end(), box) != boxes.end() && v < Money{})
        return LineCheck::fail("INVALID DATA", box);
    return LineCheck::pass();
}

// A class row with a TOTAL of 1040 and VAT of 40 gives "1000.00" for the purchase box and "40.00"
// for the VAT box, which together make 1040 again.
FieldUpdates copy_class_totals_to_accounts(const SummaryTexts& g4)
{
    auto cell = [&](int r, int c) { return val(g4[r][c]); };
    // A class's purchase is what its lines total less their VAT, so that the
    // purchase and VAT boxes add up to the lines (the DISCOUNT column adds
    // the scheme and trade percentages on the basic value, which is not what
    // a line with both takes off).
    auto net = [&](int r) { return two_decimals(cell(r, scol_total) - cell(r, scol_vat)); };
    FieldUpdates u;
    u.set(Ctl::txt_pur_4, net(sum_low));
    u.set(Ctl::txt_vat_4, two_decimals(cell(sum_low, scol_vat)));
    u.set(Ctl::txt_pur_12, net(sum_high));
    u.set(Ctl::txt_vat_12, two_decimals(cell(sum_high, scol_vat)));
    u.set(Ctl::txt_pur_0, net(sum_exempt));
    u.set(Ctl::txt_mrp_tot4, two_decimals(cell(sum_low, scol_vat_on)));
    // The summary's "other" row feeds the interstate purchase and its CST, the same pair that
    // other_rate_captions names under regimes 1 and 2.
    u.set(Ctl::txt_pur_is, net(sum_other));
    u.set(Ctl::txt_cst, two_decimals(cell(sum_other, scol_vat)));
    return u;
}

QString panel_caption(Ctl box, int vat_scheme)
{
    // The regime indexes a three-element array below, so it is forced into range: -1 is read as 0
    // and 5 as 2.
    const int regime = std::clamp(vat_scheme, 0, 2);
    for (const ClassCaption& c : class_boxes)
        if (c.box == box)
            return class_caption(c.words, c.vat_class, regime);
    if (regime > 0)
        for (const auto& [other, words] : other_rate_captions)
            if (other == box)
                return QString("%1 %2%").arg(words, rate_caption(VatClass::low, 0));
    for (const Captions& c : captions)
        if (c.box == box)
            return c.regime[regime];
    return {};
}

const std::vector<Ctl>& zeroed_panel_boxes()
{
    static const std::vector<Ctl> boxes = {
        Ctl::txt_pur_4,    Ctl::txt_vat_4,        Ctl::txt_pur_12,        Ctl::txt_vat_12,
        Ctl::txt_pur_0,    Ctl::txt_pur_is,       Ctl::txt_cst,           Ctl::txt_round,
        Ctl::txt_mrp_tot4, Ctl::txt_mrp_tot12,    Ctl::txt_prtn_4,        Ctl::txt_vrtn_4,
        Ctl::txt_prtn_12,  Ctl::txt_vrtn_12,      Ctl::txt_rtn_0,         Ctl::txt_rtn_is,
        Ctl::txt_rtn_cst,  Ctl::txt_rtn_novat,    Ctl::txt_rtn_round,     Ctl::txt_rtn_credit,
        Ctl::txt_rtn_tot,  Ctl::txt_mrp_rtn_tot4, Ctl::txt_mrp_rtn_tot12,
    };
    return boxes;
}

// PanelFigures keeps the note number and narration as typed, so a "0" put into them would be
// carried on as text.
const std::vector<Ctl>& emptied_panel_boxes()
{
    static const std::vector<Ctl> boxes = {Ctl::txt_debit, Ctl::txt_credit, Ctl::txt_rtn_debit,
                                           Ctl::txt_note_no, Ctl::txt_tag};
    return boxes;
}

SavedPanels panels_from_rows(const std::vector<PanelRow>& rows, long supcode)
{
    SavedPanels out;
    // The order of `rows` matters: when several rows match a box, the first is used and the later
    // ones are ignored.
    auto first = [&](auto&& match) -> const PanelRow* {
        for (const PanelRow& r : rows)
            if (match(r))
                return &r;
        return nullptr;
    };
    auto loaded = [](const PostingBox& b, const PanelRow& r, QString text) {
        LoadedBox l;
        l.box = b.box;
        l.text = std::move(text);
        l.code = r.code;
        if (b.mrp != MrpColumn::none)
            l.mrp = std::pair{b.mrp_box, two_decimals(b.mrp == MrpColumn::low ? r.mrp_tot_4 : r.mrp_tot_12)};
        if (b.returns)
            l.note_no = r.pur_bill_no;
        return l;
    };

    for (const PostingBox& b : posting_boxes()) {
        const QString v_type = b.returns ? "DN" : "PR";
        // The fixed account stands on the debit side of a row whose box
        // debits the account, else on the credit side.
        auto on_own_side = [&](const PanelRow& r, bool reversed) {
            // `recact` holds the debited account and `payact` the credited one. A purchase box
            // looks in `recact`, a return box in `payact`, and `reversed` swaps the two for a
            // round off below 0.
            const bool account_debited = (b.debited == Debited::account) != reversed;
            return r.v_type == v_type && (account_debited ? r.recact : r.payact) == b.account;
        };
        // Holds at most two rows, and two only for a round off. The negative one is added last, so
        // its text is the one left standing when the boxes are applied in order.
        std::vector<std::pair<const PanelRow*, bool /*negative*/>> found;
        if (b.account != 0) {
            if (const PanelRow* r = first([&](const PanelRow& x) { return on_own_side(x, false); }))
                found.emplace_back(r, false);
            if (b.round_off)
                if (const PanelRow* r = first([&](const PanelRow& x) { return on_own_side(x, true); }))
                    found.emplace_back(r, true);
        } else if (supcode > 0) {
            // An addition or deduction: the supplier on its side against one
            // of the user's accounts.
            const PanelRow* r = first([&](const PanelRow& x) {
                if (x.v_type != v_type)
                    return false;
                // The supplier alone does not identify the row, since ordinary purchase rows
                // credit it and ordinary return rows debit it as well. The limit on the opposite
                // account keeps those rows from being taken for an addition or deduction.
                return b.debited == Debited::supplier ? x.recact == supcode && x.payact > default_account_max
                                                      : x.payact == supcode && x.recact > default_account_max;
            });
            if (r) {
                LoadedBox l = loaded(b, *r, two_decimals(r->amount));
                // The chosen account is on the side opposite the supplier.
                l.account = b.debited == Debited::supplier ? r->payact : r->recact;
                out.boxes.push_back(l);
            }
            continue;
        }
        for (const auto& [r, negative] : found) {
            // A row with swapped sides carries the amount without its sign, so the sign is put
            // back here: 0.40 on the swapped side becomes minus 0.40.
            out.boxes.push_back(
                loaded(b, *r, negative ? plain(Money{} - r->amount) : two_decimals(r->amount)));
            // Each purchase row found replaces the header, so the last one in table order stands.
            // Returns, additions and deductions do not set it; if only those match, `header` stays
            // empty.
            if (!b.returns) {
                SavedHeader h;
                h.bill_date = r->bill_dt;
                h.input_date = r->vdate;
                h.due_date = r->due_dt;
                h.lr_date = r->lr_date;
                h.lr_no = r->lr_no;
                h.narration = r->narration;
                // Only the value 1 sets the flag; any other number reads as false.
                h.no_accounts = r->unact == 1;
                out.header = h;
            }
        }
    }
    return out;
}

}  // namespace tarvo::stock_in
