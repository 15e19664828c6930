// The stock-in entry screen is one engine with four members (purchase,
// delivery note, customer credit note, opening stock). What
// tells them apart is this parameter record, read from one table in one
// place: the inventory `op` code, captions and messages, which columns and
// panels they have, and which variant of a rule they follow.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace tarvo::stock_in {

// The controls of the entry screen that the rules name (objectName = the
// name below). The logic speaks of them by this enum; the forms map it to
// their widgets.
enum class Ctl {
    none,
    // header
    combo_accounts,
    txt_cust,  // the customer of a credit note
    txt_bill_no,
    tex1,
    tex,
    txt_lrno,
    tex_lrdate,
    Option1,    // " Within State"; with out_state one stop of the field order
    out_state,  // "Outside State"
    cmd_ord,
    combo_ord,
    // line panel
    txt_product,
    combo_mrp,
    txt_pack,
    txt_batch,
    tex_exp,
    txt_p_qty,
    txt_p_fqty,
    txt_p_rate,
    txt_p_tax,
    txt_disc,
    txt_mrp_in,
    txt_tax_rate,
    txt_mrp,
    opt_inclusive,
    opt_exclusive,
    txt_schm_percent,
    txt_schm_s_percent,
    txt_s_rate1,
    combo_rak,
    tex2,
    Text1,
    txt_tag1,
    combo_inv_type,
    combo_stock_type,
    Combo_man,
    pre_bills,
    Combo_bills,
    // buttons, grid
    cmd_add,
    cmd_modify,
    cmd_delete_row,
    Check1,  // "Msg for variations"
    cmd_save,
    g1,
    // accounts panel (purchase)
    txt_pur_4,
    txt_vat_4,
    txt_pur_12,
    txt_vat_12,
    txt_pur_0,
    txt_mrp_tot4,
    txt_pur_is,
    txt_cst,
    txt_round,
    txt_mrp_tot12,
    txt_tot,
    tex_due,
    combo_debit,
    txt_debit,
    combo_credit,
    txt_credit,
    chk_account,
    txt_tag,
    chk1,
    Command1,
    // returns panel (purchase)
    txt_prtn_4,
    txt_vrtn_4,
    txt_prtn_12,
    txt_vrtn_12,
    txt_rtn_0,
    txt_mrp_rtn_tot4,
    txt_rtn_is,
    txt_rtn_cst,
    txt_rtn_novat,
    txt_rtn_round,
    txt_rtn_tot,
    txt_mrp_rtn_tot12,
    txt_note_no,
    combo_rtn_credit,
    txt_rtn_credit,
    combo_rtn_debit,
    txt_rtn_debit,
};
QString ctl_name(Ctl c);

// How a line's amounts treat a line without purchase tax.
enum class UntaxedRule {
    tax_zero,     // TAX shows "0", TAX COL ON not written
    leave_blank,  // neither written (the conversion screen)
};

// Which margin label a member's variation check compares, and with which
// column of the previous-purchases list.
enum class MarginLabel { profit, profit_sale };

// Where a line's `vDate` comes from.
enum class LineDateSource { line_date /* tex2 */, input_date /* tex */ };

// Where the product search list drops down.
enum class SearchAnchor { field_left, field_right };

// Who the entry's lines stand against: a supplier chosen from the list, one
// fixed account that is always chosen ("COUNTER RETURNS"), or nobody.
enum class PartyKind { supplier, fixed, none };

// What a product's history shows: the batches and purchases that came from
// suppliers with their margins in the supplier's terms (P.PRO …), or the
// stock rows of any kind (or of the member's own op) with the margins of
// the sale rate (P.PROFIT, S.PROFIT, …).
enum class HistoryKind { purchases, margins };

// What ADD writes of the document: the bill's number and date from the
// header, the line's own date as the bill date, or nothing.
enum class AddBillDate { header, line_date, none };

// How SAVE numbers an entry: the bill's own number typed in, with a voucher
// number claimed in a step of its own; both numbers taken from `sequences`
// inside the saving transaction; or no SAVE at all (lines final when added).
enum class Numbering { typed, taken_in_save, none };

// Which saved entries "Prev" lists and how one is opened again: a
// supplier's bills by voucher number, or the credit notes made on the form
// by their number (returns kept with a sale bill left out).
enum class SavedList { supplier_bills, numbered_notes };

// What PRINT prints.
enum class PrintJob { stock_template, credit_note, none };

// What the purchase rate follows, when it is not typed alone.
enum class RateFollows {
    typed,        // typed alone
    mrp_for_tax,  // the MRP for tax per unit (four places)
    sale_rate,    // the unit sale rate (typed with opt_kle_gkk)
};

// ---- The member's policies: each says how one part of the screen behaves ----

// Which parts the screen has.
struct PartsPolicy {
    bool document = true;                 // header, SAVE, PRINT, saved entries (opening stock: none)
    bool bill_date = true;                // tex1
    bool customer = false;                // txt_cust, stored with the lines at SAVE
    bool line_date = false;               // tex2 "I.P DATE", its grid column, MODIFY writes vdate
    bool accounts_panel = false;          // accounts and returns panels (narration, "Checked")
    bool transport_fields = false;        // L.R. number and date, the location pair
    bool orders = true;                   // "Pending Orders" and the order mode of opt_kle_gkk
    bool order_button_always = false;     // "Pending Orders" shown outside order mode too
    bool barcode_labels = true;           // "PRINT B.CODE"
    bool column_toggle = true;            // "HIDE COLUMNS"
    bool variation_switch = true;         // "Msg for variations"; without it the tax question is always asked
    bool unit_rate_box = true;            // Text1 with the unit-rate option
    bool manufacturer_filter = true;      // Combo_man shown on the panel
    bool prev_purchases_movable = false;  // buttons moving the previous-purchases panel
};

// The window.
struct WindowPolicy {
    bool maximised = true;    // maximised whenever it comes forward (else normal, top left)
    bool scaled = true;       // scaled to the screen when it opens
    bool esc_closes = false;  // Esc with no list shown closes the form
};

// The header's fields.
struct HeaderPolicy {
    bool supplier_sets_disc = false;  // choosing the supplier puts its usual discount in the line
    bool bill_date_drives_dates =
        false;                          // a change of the bill date copies it to the accounting and due dates
    bool tests_duplicate_bill = false;  // leaving the bill number warns of one the supplier already used
};

// The line fields' rules.
struct FieldsPolicy {
    // A value the program writes (an earlier batch, a bill's line) runs the
    // rules as typing does.
    bool rules_on_program_writes = false;
    RateFollows rate_follows = RateFollows::typed;
    bool vat_sets_purchase_tax = false;   // a change of the VAT class copies it into the purchase tax
    bool ptax_lock_on_mrp_change = true;  // opt_lock_ptax copies the VAT class on MRP and option changes too
    bool derives_every_class = false;   // the MRP for tax is derived at every VAT class, whatever the regime
    bool derives_13_5_under_2 = false;  // MRP derivation knows 13.5 % under scheme 2
    bool vat_step_writes_14_plain = false;   // "+" writes "14" (not "14.00") under scheme 2
    bool tax_type_follows_vat = false;       // a VAT change resets the tax type
    bool mrp_key_from_purchase_tax = false;  // "-" and double-click in the MRP for tax
    bool type_lists_fixed = false;           // tax and stock type stay on what the program chose
    bool clear_keeps_tax = false;            // clearing keeps purchase tax and VAT class
    bool uses_cr_disc = false;               // opt_cr_disc: the default discount, kept through clearing
    bool rate_change_uses_discount = false;  // a rate change works like a discount change
    bool checks_expiry_month_on_leave = false;
};

// The margins beside the rates.
struct MarginsPolicy {
    bool shown = true;           // the margin labels follow the rates
    bool asks_variation = true;  // the margin question of "Msg for variations"
};

// The product list and what choosing an earlier batch fills.
struct ChoicePolicy {
    bool lists_purchases_on_focus = false;   // F12 and focus entry of the product field list g3
    bool no_batches_skips_to_batch = false;  // a product never taken in goes on to the batch, no list
    bool fill_takes_batch = true;            // batch and expiry
    bool fill_sets_types = true;             // tax and stock type
    bool fill_sets_disc = false;             // the earlier batch's discount
    bool fill_rate_from_sale_rate = false;
};

// ADD and MODIFY of a line.
struct AddingPolicy {
    bool writes_order_first = false;              // MODIFY books the order line before the row
    // The lines are customer returns: ADD and MODIFY write them through the
    // return writer (core/return_rows.h), which works out their VAT-class
    // amounts, row_amt and accounts.
    bool writes_class_amounts = false;
    bool line_date_checked_after_fields = false;  // an invalid tex2 stops silently after the line check
};

// The item grid g1.
struct GridPolicy {
    bool order_column = true;         // g1's 37th column, ORDER
    bool heads_last_columns = false;  // headings of I.P DATE and ORDER
    bool shows_a_qty = false;         // A.QTY shown (else A.F.QTY)
    bool stores_note = false;         // inventory.Tag and the grid's NOTE from the narration
    bool check_always_true = false;   // grid CHECK without the "Checked" box
    bool fills_on_row_move = false;   // moving the grid's row takes the line up
};

// The user's lines before SAVE.
struct DraftsPolicy {
    bool marked = true;    // lines stay the user's drafts until SAVE (else final when added)
    bool reloaded = true;  // the opening brings the user's drafts back
};

// SAVE.
struct SavePolicy {
    bool sets_vdate = false;   // SAVE gives the lines the entry's date
    bool unaccounted = false;  // saved lines count as unaccounted stock (un_act 1)
};

// Saved entries opened again.
struct ReopeningPolicy {
    bool appends = false;  // a saved entry opened again joins the lines on the screen
};

// The summary grid g4.
struct SummaryPolicy {
    // The summary's classes: those the tax regime names (4 % "Other" under
    // regimes 1 and 2), or the five rates whatever the regime: 4 and 5 low,
    // 12.5, 13.5 and 14 high.
    bool four_is_low = false;
    bool has_totals = true;
};

// PRINT.
struct PrintingPolicy {
    bool postings = false;  // PRINT hands the template the voucher's day-book figures
};

struct StockInMember {
    int op = 0;                 // inventory.op of its lines and the `unsaved` marker of its drafts
    QString form_name;          // "purchase"
    QString caption;            // window caption
    QString close_refusal;      // refusal to close while the grid holds lines
    QString drafts_found;       // notice after reloading the user's drafts
    QString modify_switch;      // main-window switch that allows opening saved entries
    QString prev_docs_caption;  // "Prev.  Bills ( &1 )"
    QString refresh_caption;    // "&Refresh Lists"
    QString print_template;     // PRINT's template under the report root

    // Document columns of inventory (fixed names, never typed).
    QString bill_no_column;    // pur_bill_no / del_note_no
    QString bill_date_column;  // pur_bill_dt / del_note_dt
    LineDateSource line_date_source = LineDateSource::line_date;

    PartsPolicy parts;
    WindowPolicy window;
    HeaderPolicy header;
    FieldsPolicy fields;
    MarginsPolicy margins;
    ChoicePolicy choice;
    AddingPolicy adding;
    GridPolicy grid;
    DraftsPolicy drafts;
    SavePolicy save;
    ReopeningPolicy reopening;
    SummaryPolicy summary;
    PrintingPolicy printing;

    // SAVE claims the entry's voucher number in a step of its own; a failed
    // claim is repeated while the failed tries do not exceed this.
    int vno_claim_retry_limit = 0;

    // ---- The members of subsystem 6 differ further (defaults: purchase) ----
    QString heading;  // the heading label Label20; empty: none
    PartyKind party = PartyKind::supplier;
    long party_code = 0;  // the fixed party's account
    QString party_name;
    QString sort_as_fed_caption = "SORT AS F&ED";

    // Field rules beyond the policy's.
    int vat_step_regime = -1;                // "+" cycles this regime's classes (-1: the data file's)
    Ctl inclusive_mrp_focus = Ctl::txt_mrp;  // where "INVALID INCLUSIVE MRP." sends the focus
    std::vector<Ctl> read_only;              // typed by no one (beyond pack and MRP for tax)

    // The product's history and what choosing an earlier batch fills.
    HistoryKind history = HistoryKind::purchases;
    int history_op = 0;  // margins: only rows of this op (0: any)
    int batch_fill_sale_rate_decimals = 4;

    // ADD, SAVE and the saved entries.
    AddBillDate add_bill_date = AddBillDate::header;
    Numbering numbering = Numbering::typed;
    QString document_counter;        // sequences' counter of the entry's number
    Ctl bill_date_box = Ctl::tex1;   // the box that holds the document's date
    SavedList saved_list = SavedList::supplier_bills;
    PrintJob print_job = PrintJob::stock_template;

    // The summary grid g4 (its classes: `summary`).
    QStringList summary_headings;  // empty: the engine's
    QStringList class_captions;    // fixed captions of the class rows; empty: the regime's

    UntaxedRule untaxed = UntaxedRule::tax_zero;
    MarginLabel variation_margin = MarginLabel::profit;
    SearchAnchor search_anchor = SearchAnchor::field_left;

    // Margin label formats: the cost margin after a sale-rate change, both
    // labels after a purchase-rate change.
    int profit_decimals_on_sale_rate = 1;

    // ADD's two date checks, in order.
    std::vector<Ctl> add_date_checks;

    QString prev_purchases_title;
    QString inclusive_caption, exclusive_caption;
    std::map<Ctl, QString> labels;  // captions of the line fields' labels

    // Field order: Enter and Tab follow it. The button of the last action
    // (ADD or MODIFY) moves right after `action_anchor` once one was taken.
    // An option pair is one stop (its first control stands for the chosen
    // one); "Pending Orders" is a stop in order mode only.
    std::vector<Ctl> focus_order;
    Ctl action_anchor = Ctl::none;
};

// The members, one row each; `member_for_op` finds one by its op code.
const std::vector<StockInMember>& stock_in_members();
const StockInMember& member_for_op(int op);
const StockInMember& purchase_member();
const StockInMember& delivery_member();
const StockInMember& cr_note_member();
const StockInMember& opening_member();

// The field order with the moved button in place: `moved` is cmd_add,
// cmd_modify or none (no action taken yet: the buttons stand together). A
// member without an anchor keeps its buttons where they stand.
std::vector<Ctl> focus_order(const StockInMember& m, Ctl moved);

}  // namespace tarvo::stock_in
