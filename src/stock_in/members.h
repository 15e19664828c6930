// The stock-in entry screen is one engine with several members (purchase,
// delivery note; the customer credit note and opening stock later). What
// tells them apart is this parameter record, read from one table in one
// place: the inventory `op` code, captions and messages, which columns and
// panels they have, and which variant of a rule they follow.
#pragma once

#include <QString>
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

    // Which parts the member has.
    bool has_line_date = false;              // tex2 "I.P DATE", its grid column, MODIFY writes vdate
    bool has_accounts_panel = false;         // accounts and returns panels (narration, "Checked")
    bool prints_postings = false;            // PRINT hands the template the voucher's day-book figures
    bool stores_note = false;                // inventory.Tag and the grid's NOTE from the narration
    bool check_always_true = false;          // grid CHECK without the "Checked" box
    bool lists_purchases_on_focus = false;   // F12 and focus entry of the product field list g3
    bool fills_on_row_move = false;          // moving the grid's row takes the line up
    bool heads_last_columns = false;         // headings of I.P DATE and ORDER
    bool shows_a_qty = false;                // A.QTY shown (else A.F.QTY)
    bool derives_13_5_under_2 = false;       // MRP derivation knows 13.5 % under scheme 2
    bool vat_step_writes_14_plain = false;   // "+" writes "14" (not "14.00") under scheme 2
    bool tax_type_follows_vat = false;       // a VAT change resets the tax type
    bool clear_keeps_tax = false;            // clearing keeps purchase tax and VAT class
    bool batch_fill_sets_disc = false;       // choosing an earlier batch copies its discount
    bool writes_order_first = false;         // MODIFY books the order line before the row
    bool supplier_sets_disc = false;         // choosing the supplier puts its usual discount in the line
    bool has_transport_fields = false;       // L.R. number and date, the location pair
    bool order_button_always = false;        // "Pending Orders" shown outside order mode too
    bool prev_purchases_movable = false;     // buttons moving the previous-purchases panel
    bool mrp_key_from_purchase_tax = false;  // "-" and double-click in the MRP for tax
    bool bill_date_drives_dates =
        false;                          // a change of the bill date copies it to the accounting and due dates
    bool tests_duplicate_bill = false;  // leaving the bill number warns of one the supplier already used

    // SAVE claims the entry's voucher number in a step of its own; a failed
    // claim is repeated while the failed tries do not exceed this.
    int vno_claim_retry_limit = 0;

    UntaxedRule untaxed = UntaxedRule::tax_zero;
    MarginLabel variation_margin = MarginLabel::profit;
    SearchAnchor search_anchor = SearchAnchor::field_left;

    // Margin label formats: the cost margin after a sale-rate change, both
    // labels after a purchase-rate change.
    int profit_decimals_on_sale_rate = 1;
    bool rate_change_uses_discount = false;  // a rate change works like a discount change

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

// The field order with the moved button in place: `moved` is cmd_add,
// cmd_modify or none (no action taken yet: the buttons stand together).
std::vector<Ctl> focus_order(const StockInMember& m, Ctl moved);

}  // namespace tarvo::stock_in
