/*
 * Describes the four stock-in screens as data and hands the descriptions out by operation number.
 * Each screen's function starts from a default StockInMember, or from the base that the credit
 * note and the opening stock share, and then sets the switches, captions and field order of its
 * screen. The list is built once, on the first request, and the lookups return references into it,
 * so callers read the same constant objects. The focus order is the exception: it is handed out as
 * a copy, in which ADD or MODIFY can be moved. A separate function turns control ids into text.
 */
#include "members.h"

#include "core/db.h"
#include "core/vat_classes.h"

#include <algorithm>
#include <stdexcept>

namespace tarvo::stock_in {

// The text repeats the enumerator's spelling, capitals included (Option1, Combo_man, Text1), so a
// control that is renamed must be changed on both sides of its case.
QString ctl_name(Ctl c)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a control that was added to Ctl without a name here.
    switch (c) {
        case Ctl::none:
            return {};
        case Ctl::combo_accounts:
            return "combo_accounts";
        case Ctl::txt_cust:
            return "txt_cust";
        case Ctl::txt_bill_no:
            return "txt_bill_no";
        case Ctl::tex1:
            return "tex1";
        case Ctl::tex:
            return "tex";
        case Ctl::txt_lrno:
            return "txt_lrno";
        case Ctl::tex_lrdate:
            return "tex_lrdate";
        case Ctl::Option1:
            return "Option1";
        case Ctl::out_state:
            return "out_state";
        case Ctl::cmd_ord:
            return "cmd_ord";
        case Ctl::combo_ord:
            return "combo_ord";
        case Ctl::txt_product:
            return "txt_product";
        case Ctl::combo_mrp:
            return "combo_mrp";
        case Ctl::txt_pack:
            return "txt_pack";
        case Ctl::txt_batch:
            return "txt_batch";
        case Ctl::tex_exp:
            return "tex_exp";
        case Ctl::txt_p_qty:
            return "txt_p_qty";
        case Ctl::txt_p_fqty:
            return "txt_p_fqty";
        case Ctl::txt_p_rate:
            return "txt_p_rate";
        case Ctl::txt_p_tax:
            return "txt_p_tax";
        case Ctl::txt_disc:
            return "txt_disc";
        case Ctl::txt_mrp_in:
            return "txt_mrp_in";
        case Ctl::txt_tax_rate:
            return "txt_tax_rate";
        case Ctl::txt_mrp:
            return "txt_mrp";
        case Ctl::opt_inclusive:
            return "opt_inclusive";
        case Ctl::opt_exclusive:
            return "opt_exclusive";
        case Ctl::txt_schm_percent:
            return "txt_schm_percent";
        case Ctl::txt_schm_s_percent:
            return "txt_schm_s_percent";
        case Ctl::txt_s_rate1:
            return "txt_s_rate1";
        case Ctl::combo_rak:
            return "combo_rak";
        case Ctl::tex2:
            return "tex2";
        case Ctl::Text1:
            return "Text1";
        case Ctl::txt_tag1:
            return "txt_tag1";
        case Ctl::combo_inv_type:
            return "combo_inv_type";
        case Ctl::combo_stock_type:
            return "combo_stock_type";
        case Ctl::Combo_man:
            return "Combo_man";
        case Ctl::pre_bills:
            return "pre_bills";
        case Ctl::Combo_bills:
            return "Combo_bills";
        case Ctl::cmd_add:
            return "cmd_add";
        case Ctl::cmd_modify:
            return "cmd_modify";
        case Ctl::cmd_delete_row:
            return "cmd_delete_row";
        case Ctl::Check1:
            return "Check1";
        case Ctl::cmd_save:
            return "cmd_save";
        case Ctl::g1:
            return "g1";
        case Ctl::txt_tag:
            return "txt_tag";
        case Ctl::chk1:
            return "chk1";
        case Ctl::txt_pur_4:
            return "txt_pur_4";
        case Ctl::txt_vat_4:
            return "txt_vat_4";
        case Ctl::txt_pur_12:
            return "txt_pur_12";
        case Ctl::txt_vat_12:
            return "txt_vat_12";
        case Ctl::txt_pur_0:
            return "txt_pur_0";
        case Ctl::txt_mrp_tot4:
            return "txt_mrp_tot4";
        case Ctl::txt_pur_is:
            return "txt_pur_is";
        case Ctl::txt_cst:
            return "txt_cst";
        case Ctl::txt_round:
            return "txt_round";
        case Ctl::txt_mrp_tot12:
            return "txt_mrp_tot12";
        case Ctl::txt_tot:
            return "txt_tot";
        case Ctl::tex_due:
            return "tex_due";
        case Ctl::combo_debit:
            return "combo_debit";
        case Ctl::txt_debit:
            return "txt_debit";
        case Ctl::combo_credit:
            return "combo_credit";
        case Ctl::txt_credit:
            return "txt_credit";
        case Ctl::chk_account:
            return "chk_account";
        case Ctl::Command1:
            return "Command1";
        case Ctl::txt_prtn_4:
            return "txt_prtn_4";
        case Ctl::txt_vrtn_4:
            return "txt_vrtn_4";
        case Ctl::txt_prtn_12:
            return "txt_prtn_12";
        case Ctl::txt_vrtn_12:
            return "txt_vrtn_12";
        case Ctl::txt_rtn_0:
            return "txt_rtn_0";
        case Ctl::txt_mrp_rtn_tot4:
            return "txt_mrp_rtn_tot4";
        case Ctl::txt_rtn_is:
            return "txt_rtn_is";
        case Ctl::txt_rtn_cst:
            return "txt_rtn_cst";
        case Ctl::txt_rtn_novat:
            return "txt_rtn_novat";
        case Ctl::txt_rtn_round:
            return "txt_rtn_round";
        case Ctl::txt_rtn_tot:
            return "txt_rtn_tot";
        case Ctl::txt_mrp_rtn_tot12:
            return "txt_mrp_rtn_tot12";
        case Ctl::txt_note_no:
            return "txt_note_no";
        case Ctl::combo_rtn_credit:
            return "combo_rtn_credit";
        case Ctl::txt_rtn_credit:
            return "txt_rtn_credit";
        case Ctl::combo_rtn_debit:
            return "combo_rtn_debit";
        case Ctl::txt_rtn_debit:
            return "txt_rtn_debit";
    }
    // Reached only by a value that matches no case. The result is the same empty string as for
    // Ctl::none, so a caller cannot tell the two apart.
    return {};
}

namespace {

// The line panel's captions in capitals, as the purchase and the credit note
// show them.
std::map<Ctl, QString> line_panel_labels()
{
    // The map is returned by value, so each member that uses it owns its copy and may add or
    // replace captions without changing those of another screen. The leading blanks are part of
    // the texts.
    return {
        {Ctl::txt_product, "&4"},
        {Ctl::Combo_man, "&3"},
        {Ctl::txt_batch, " BATCH"},
        {Ctl::tex_exp, " EXP"},
        {Ctl::txt_p_qty, " QTY"},
        {Ctl::txt_p_fqty, " F. QTY"},
        {Ctl::txt_p_rate, " RATE"},
        {Ctl::txt_p_tax, " P.TAX"},
        {Ctl::txt_disc, " DISC%"},
        {Ctl::txt_mrp_in, " MRP IN"},
        {Ctl::txt_tax_rate, " VAT CLASS"},
        {Ctl::txt_mrp, " MRP Tax"},
        {Ctl::txt_schm_percent, " SC DIS %"},
        {Ctl::txt_s_rate1, " U. RATE"},
        {Ctl::combo_rak, " RACK"},
        {Ctl::tex2, "I.P DATE"},
        {Ctl::txt_tag1, " NOTE"},
        {Ctl::txt_schm_s_percent, " SCH % ?"},
    };
}

// Starts from the defaults of StockInMember, so whatever is not assigned here, such as the party
// kind or the numbering, keeps its default. A new switch whose default does not suit purchases has
// to be set here as well.
StockInMember make_purchase()
{
    StockInMember m;
    // The key that member_for_op() searches for. purchase_member() asks for 3, so the two numbers
    // must change together; otherwise the lookup throws.
    m.op = 3;
    m.form_name = "purchase";
    m.caption = " Purchases";
    m.close_refusal = "SAVE THE PURCHASES BEFORE CLOSING";
    m.drafts_found = "UN SAVED PURCHASE ITEMS RETREIVED.";
    m.modify_switch = "all_modify_pur";
    m.prev_docs_caption = "Prev.  Bills ( &1 )";
    m.refresh_caption = "&Refresh Lists";
    m.print_template = "invoices/purchase.rpt";
    m.printing.postings = true;
    m.bill_no_column = "pur_bill_no";
    m.bill_date_column = "pur_bill_dt";
    // Goes with parts.line_date below: the line's date comes from its own field, so the screen
    // must have that field. The delivery note switches the field off and uses the input date as
    // its source.
    m.line_date_source = LineDateSource::line_date;
    m.parts.line_date = true;
    m.parts.accounts_panel = true;
    // The narration box txt_tag is a stop in this screen's field order only, and the other screens
    // switch the stored note off.
    m.grid.stores_note = true;
    m.grid.check_always_true = false;
    m.choice.lists_purchases_on_focus = true;
    m.grid.fills_on_row_move = true;
    m.grid.heads_last_columns = true;
    m.grid.shows_a_qty = true;
    m.fields.derives_13_5_under_2 = false;
    m.fields.vat_step_writes_14_plain = false;
    m.fields.tax_type_follows_vat = true;
    // This also settles the discount: clear_line_fields() keeps it together with the taxes,
    // whatever its keep_disc argument says.
    m.fields.clear_keeps_tax = true;
    m.choice.fill_sets_disc = false;
    m.adding.writes_order_first = true;
    m.header.supplier_sets_disc = true;
    m.parts.transport_fields = true;
    m.parts.order_button_always = false;
    m.parts.prev_purchases_movable = true;
    m.fields.mrp_key_from_purchase_tax = true;
    m.header.bill_date_drives_dates = true;
    m.header.tests_duplicate_bill = true;
    m.vno_claim_retry_limit = retry_limit_stock_add;
    m.untaxed = UntaxedRule::tax_zero;
    m.variation_margin = MarginLabel::profit;
    m.search_anchor = SearchAnchor::field_left;
    m.profit_decimals_on_sale_rate = 1;
    m.fields.rate_change_uses_discount = false;
    // The two dates that check_before_add() tests, here the line date and the bill date. The
    // delivery note has no line date field and therefore names the bill date and the input date
    // instead.
    m.add_date_checks = {Ctl::tex2, Ctl::tex1};
    m.prev_purchases_title = "LIST OF PREVIOUS PURCHASE OF SELECTED MEDICINE";
    m.inclusive_caption = "INCLUSIVE";
    m.exclusive_caption = "EXCLUSIVE";
    m.labels = line_panel_labels();
    // std::map::insert leaves an existing key alone, so this list can only add captions that
    // line_panel_labels() lacks. A shared caption repeated here with another text would be ignored
    // without any error; to replace one, assign through operator[] as make_cr_note() does.
    m.labels.insert({
        {Ctl::combo_accounts, " SUPPLIER ( &5 )"},
        {Ctl::txt_bill_no, " BILL NO / DATE"},
        {Ctl::tex, "ACC  DATE"},
        {Ctl::txt_lrno, " TRANS. / L.R.NO"},
        {Ctl::tex_lrdate, " L.R. DATE"},
        {Ctl::Text1, " U. R.VAT"},
    });
    // Combo_man and txt_pack come last, behind the returns panel, whereas the delivery note has
    // them on either side of the product. opt_inclusive stands for the option pair; opt_exclusive
    // is in none of the four orders. The anchor set below must stay in this list, or focus_order()
    // puts a moved button at the very end.
    m.focus_order = {
        Ctl::combo_accounts,
        Ctl::txt_bill_no,
        Ctl::tex1,
        Ctl::tex,
        Ctl::txt_lrno,
        Ctl::tex_lrdate,
        Ctl::Option1,
        Ctl::cmd_ord,
        Ctl::combo_ord,
        Ctl::txt_product,
        Ctl::combo_mrp,
        Ctl::txt_batch,
        Ctl::tex_exp,
        Ctl::txt_p_qty,
        Ctl::txt_p_fqty,
        Ctl::txt_p_rate,
        Ctl::txt_p_tax,
        Ctl::txt_disc,
        Ctl::txt_mrp_in,
        Ctl::txt_mrp,
        Ctl::txt_tax_rate,
        Ctl::opt_inclusive,
        Ctl::txt_schm_percent,
        Ctl::txt_s_rate1,
        Ctl::combo_rak,
        Ctl::tex2,
        Ctl::Text1,
        Ctl::txt_tag1,
        Ctl::combo_inv_type,
        Ctl::combo_stock_type,
        Ctl::cmd_add,
        Ctl::cmd_modify,
        Ctl::cmd_delete_row,
        Ctl::Check1,
        // The accounts panel, then SAVE, then the returns panel (reached
        // only while it is shown).
        Ctl::txt_pur_4,
        Ctl::txt_vat_4,
        Ctl::txt_pur_12,
        Ctl::txt_vat_12,
        Ctl::txt_pur_0,
        Ctl::txt_mrp_tot4,
        Ctl::txt_pur_is,
        Ctl::txt_cst,
        Ctl::txt_round,
        Ctl::txt_mrp_tot12,
        Ctl::tex_due,
        Ctl::combo_debit,
        Ctl::txt_debit,
        Ctl::combo_credit,
        Ctl::txt_credit,
        Ctl::txt_tag,
        Ctl::chk1,
        Ctl::cmd_save,
        Ctl::txt_prtn_4,
        Ctl::txt_vrtn_4,
        Ctl::txt_prtn_12,
        Ctl::txt_vrtn_12,
        Ctl::txt_rtn_0,
        Ctl::txt_mrp_rtn_tot4,
        Ctl::txt_rtn_is,
        Ctl::txt_rtn_cst,
        Ctl::txt_rtn_novat,
        Ctl::txt_rtn_round,
        Ctl::txt_rtn_tot,
        Ctl::txt_note_no,
        Ctl::combo_rtn_credit,
        Ctl::txt_rtn_credit,
        Ctl::combo_rtn_debit,
        Ctl::txt_rtn_debit,
        Ctl::Combo_man,
        Ctl::txt_pack,
    };
    // focus_order() puts the moved button directly behind this field, which is ahead of the stock
    // type. Moving cmd_modify turns "combo_inv_type, combo_stock_type, cmd_add, cmd_modify" into
    // "combo_inv_type, cmd_modify, combo_stock_type, cmd_add".
    m.action_anchor = Ctl::combo_inv_type;
    return m;
}

// Built from the defaults and not from the purchase, although it sets mostly the same fields, many
// of them to the opposite value. A change in make_purchase() does not reach this screen and has to
// be repeated here where it applies to both.
StockInMember make_delivery()
{
    StockInMember m;
    m.op = 4;
    m.form_name = "delivery";
    m.caption = "Delivery Note";
    m.close_refusal = "SAVE THE DELIERY NOTE BEFORE CLOSING";
    m.drafts_found = "UN SAVED DELIVERY ITEMS RETREIVED.";
    m.modify_switch = "all_modify_del";
    m.prev_docs_caption = "Prev  Notes ( &1 )";
    m.refresh_caption = "&Refresh";
    m.print_template = "invoices/delivery.rpt";
    m.printing.postings = false;
    m.bill_no_column = "del_note_no";
    m.bill_date_column = "del_note_dt";
    m.line_date_source = LineDateSource::input_date;
    m.parts.line_date = false;
    m.parts.accounts_panel = false;
    m.grid.stores_note = false;
    m.grid.check_always_true = true;
    m.choice.lists_purchases_on_focus = false;
    m.grid.fills_on_row_move = false;
    m.grid.heads_last_columns = false;
    m.grid.shows_a_qty = false;
    m.fields.derives_13_5_under_2 = true;
    m.fields.vat_step_writes_14_plain = true;
    m.fields.tax_type_follows_vat = false;
    m.fields.clear_keeps_tax = false;
    m.choice.fill_sets_disc = true;
    m.adding.writes_order_first = false;
    m.header.supplier_sets_disc = false;
    m.parts.transport_fields = false;
    m.parts.order_button_always = true;
    m.parts.prev_purchases_movable = false;
    m.fields.mrp_key_from_purchase_tax = false;
    m.header.bill_date_drives_dates = false;
    m.header.tests_duplicate_bill = false;
    m.vno_claim_retry_limit = retry_limit_once;
    m.save.sets_vdate = true;
    m.untaxed = UntaxedRule::tax_zero;
    m.variation_margin = MarginLabel::profit_sale;
    m.search_anchor = SearchAnchor::field_right;
    m.profit_decimals_on_sale_rate = 4;
    m.fields.rate_change_uses_discount = true;
    m.add_date_checks = {Ctl::tex1, Ctl::tex};
    m.prev_purchases_title = "LIST OF PREVIOUS PURCHASES OF SELECTED PRODUCT";
    m.inclusive_caption = "Inclusive";
    m.exclusive_caption = "Exclusive";
    // Written out in full because the captions differ in case from line_panel_labels(). There is
    // no entry for tex2, which matches parts.line_date being off and its absence from the field
    // order below.
    m.labels = {
        {Ctl::txt_product, "&4"},
        {Ctl::Combo_man, "&3"},
        {Ctl::combo_accounts, "Supplier ( &5 )"},
        {Ctl::txt_bill_no, "Note No / Date"},
        {Ctl::tex, " I/p  Date"},
        {Ctl::txt_batch, "Batch"},
        {Ctl::tex_exp, "Exp"},
        {Ctl::txt_p_qty, "Qty"},
        {Ctl::txt_p_fqty, "F. Qty"},
        {Ctl::txt_p_rate, "Rate"},
        {Ctl::txt_p_tax, "P. Tax"},
        {Ctl::txt_disc, "Disc%"},
        {Ctl::txt_mrp_in, "MRP In"},
        {Ctl::txt_tax_rate, "VAT Class"},
        {Ctl::txt_mrp, "MRP Tax"},
        {Ctl::txt_schm_percent, "SC Dis %"},
        {Ctl::txt_s_rate1, "U. Rate"},
        {Ctl::combo_rak, "Rack"},
        {Ctl::Text1, "U. R.VAT"},
        {Ctl::txt_tag1, "Note"},
        {Ctl::txt_schm_s_percent, "Sch % ?"},
    };
    m.focus_order = {
        Ctl::combo_accounts, Ctl::txt_bill_no,      Ctl::tex1,           Ctl::tex,
        Ctl::cmd_ord,        Ctl::combo_ord,        Ctl::Combo_man,      Ctl::txt_product,
        Ctl::txt_pack,       Ctl::combo_mrp,        Ctl::txt_batch,      Ctl::tex_exp,
        Ctl::txt_p_qty,      Ctl::txt_p_fqty,       Ctl::txt_p_rate,     Ctl::txt_p_tax,
        Ctl::txt_disc,       Ctl::txt_mrp_in,       Ctl::txt_mrp,        Ctl::txt_tax_rate,
        Ctl::opt_inclusive,  Ctl::txt_schm_percent, Ctl::txt_s_rate1,    Ctl::Text1,
        Ctl::combo_rak,      Ctl::txt_tag1,         Ctl::combo_inv_type, Ctl::combo_stock_type,
        Ctl::cmd_add,        Ctl::cmd_modify,       Ctl::cmd_delete_row, Ctl::Check1,
        Ctl::cmd_save,
    };
    // In the order above cmd_add already follows this field, so moving cmd_add changes nothing.
    // Moving cmd_modify gives "combo_stock_type, cmd_modify, cmd_add, cmd_delete_row".
    m.action_anchor = Ctl::combo_stock_type;
    return m;
}

// What the customer credit note and the opening stock share: lines of units
// (not packs) whose rules follow the sale side, a product history of every
// kind of stock row, one grid of 36 columns and a summary by the five rates.
StockInMember make_return_member()
{
    // Only a base: the op, form name, captions, labels and field order are left to the two
    // callers, so the result must not go into stock_in_members() as it is. Callers take this copy
    // first and assign afterwards, which lets their own values win over the ones set here.
    StockInMember m;
    // The opening stock keeps this column; the credit note replaces it with its own number column.
    m.bill_no_column = "pur_bill_no";
    m.bill_date_column = "pur_bill_dt";
    m.line_date_source = LineDateSource::line_date;
    m.parts.line_date = true;
    m.parts.accounts_panel = false;
    m.grid.stores_note = false;
    m.grid.check_always_true = true;
    m.choice.lists_purchases_on_focus = false;
    m.grid.fills_on_row_move = false;
    m.grid.heads_last_columns = true;
    m.grid.shows_a_qty = false;
    m.fields.tax_type_follows_vat = false;
    m.choice.fill_sets_disc = false;
    m.adding.writes_order_first = false;
    m.header.supplier_sets_disc = false;
    m.parts.transport_fields = false;
    m.parts.order_button_always = false;
    m.parts.prev_purchases_movable = false;
    m.fields.mrp_key_from_purchase_tax = false;
    m.header.bill_date_drives_dates = false;
    m.header.tests_duplicate_bill = false;
    m.untaxed = UntaxedRule::tax_zero;
    m.variation_margin = MarginLabel::profit_sale;
    m.search_anchor = SearchAnchor::field_left;
    // Empties the title whatever the default holds. Neither of the two callers sets it again.
    m.prev_purchases_title.clear();
    m.parts.bill_date = false;
    m.parts.orders = false;
    m.parts.barcode_labels = false;
    m.parts.column_toggle = false;
    m.parts.variation_switch = false;
    m.margins.asks_variation = false;
    m.margins.shown = false;
    m.parts.unit_rate_box = false;
    m.fields.vat_sets_purchase_tax = true;
    m.history = HistoryKind::margins;
    m.choice.no_batches_skips_to_batch = true;
    m.batch_fill_sale_rate_decimals = 2;
    m.adding.line_date_checked_after_fields = true;
    // Takes the place of txt_mrp, the default focus of validate_line_fields(). In the field orders
    // of both screens built on this base txt_mrp_in is a stop and txt_mrp is not.
    m.inclusive_mrp_focus = Ctl::txt_mrp_in;
    m.grid.order_column = false;
    m.summary.four_is_low = true;
    // The buttons keep their places in the field order.
    m.action_anchor = Ctl::none;
    return m;
}

StockInMember make_cr_note()
{
    StockInMember m = make_return_member();
    m.op = 2;
    m.form_name = "cr_note";
    m.caption = "Credit Note";
    m.heading = "CREDIT NOTE ENTRY";
    m.drafts_found = "UN SAVED CREDIT NOTE  ITEMS RETREIVED.";
    m.modify_switch = "all_modify_cr";
    m.prev_docs_caption = "Prev(&1)";
    m.refresh_caption = "&Refresh Lists";
    // The party is a constant and not a choice, so the code and the name below belong together and
    // must change together. combo_accounts has a caption on this screen but no place in its field
    // order.
    m.party = PartyKind::fixed;
    m.party_code = 99;
    m.party_name = "COUNTER RETURNS";
    m.parts.customer = true;
    m.parts.manufacturer_filter = false;
    m.fields.type_lists_fixed = true;
    m.fields.rules_on_program_writes = true;
    m.fields.ptax_lock_on_mrp_change = false;
    // This choice also makes purchase_rate_places() keep four places instead of two. An MRP for
    // tax of 20 on a pack of 3 gives 6.6667 a unit, and three units come to 20.00 when rounded to
    // two places; at 6.67 they would come to 20.01, more than the MRP value.
    m.fields.rate_follows = RateFollows::mrp_for_tax;
    m.fields.derives_every_class = true;
    m.vat_step_regime = 0;
    m.fields.uses_cr_disc = true;
    m.choice.fill_rate_from_sale_rate = true;
    m.choice.fill_sets_types = false;
    m.adding.writes_class_amounts = true;
    m.add_bill_date = AddBillDate::line_date;
    // The number is taken during the save and not typed beforehand, which is why txt_bill_no is
    // not a stop in the field order below.
    m.numbering = Numbering::taken_in_save;
    m.bill_no_column = "cr_note_no";
    m.bill_date_column = "pur_bill_dt";
    // The same text as bill_no_column but a separate setting: this one names the counter, the
    // other the column that holds the number. Renaming one does not rename the other.
    m.document_counter = "cr_note_no";
    // The base switches parts.bill_date off, so the document's date is read from tex, the first
    // stop of this screen.
    m.bill_date_box = Ctl::tex;
    m.save.sets_vdate = true;
    m.save.unaccounted = true;
    m.saved_list = SavedList::numbered_notes;
    m.reopening.appends = true;
    m.print_job = PrintJob::credit_note;
    // Assigning through operator[] adds a missing key and overwrites an existing one, unlike the
    // insert in make_purchase(). It must follow the assignment of the whole map, which would
    // otherwise discard the four captions.
    m.labels = line_panel_labels();
    m.labels[Ctl::combo_accounts] = " ACCOUNT";
    m.labels[Ctl::txt_cust] = " CUSTOMER";
    m.labels[Ctl::txt_bill_no] = " CR. NOTE NO";
    m.labels[Ctl::tex] = " DATE";
    m.inclusive_caption = "INCLUSIVE";
    m.exclusive_caption = "EXCLUSIVE";
    // The two type lists are not stops here, and fill_sets_types is off as well. Since the base
    // sets no action anchor, focus_order() returns this list unchanged for ADD and MODIFY too.
    m.focus_order = {
        Ctl::tex,         Ctl::txt_cust,   Ctl::txt_product,    Ctl::combo_mrp,     Ctl::txt_batch,
        Ctl::tex_exp,     Ctl::txt_p_qty,  Ctl::txt_p_fqty,     Ctl::txt_p_rate,    Ctl::txt_p_tax,
        Ctl::txt_disc,    Ctl::txt_mrp_in, Ctl::txt_tax_rate,   Ctl::opt_inclusive, Ctl::txt_schm_percent,
        Ctl::txt_s_rate1, Ctl::combo_rak,  Ctl::tex2,           Ctl::txt_tag1,      Ctl::cmd_add,
        Ctl::cmd_modify,  Ctl::txt_pack,   Ctl::cmd_delete_row,
    };
    return m;
}

StockInMember make_opening()
{
    StockInMember m = make_return_member();
    m.op = 1;
    m.form_name = "opening";
    m.caption = "Opening Stock";
    m.heading = "OPENING STOCK ENTRY";
    m.refresh_caption = "&Refresh";
    // One decision spread over several settings: no party, no document, and further down no bill
    // date, no numbering and no date box. The field order accordingly has no stop for an account,
    // a number or a document date. Change these settings together.
    m.party = PartyKind::none;
    m.parts.document = false;
    // Drafts are neither marked nor reloaded, so unlike the other three screens this one sets no
    // drafts_found message.
    m.drafts.marked = false;
    m.drafts.reloaded = false;
    m.window.maximised = false;
    m.window.scaled = false;
    m.window.esc_closes = true;
    m.fields.checks_expiry_month_on_leave = true;
    m.fields.clear_keeps_tax = true;
    m.fields.rate_follows = RateFollows::sale_rate;
    m.choice.fill_takes_batch = false;
    m.choice.fill_sets_disc = true;
    m.history_op = 1;
    m.add_bill_date = AddBillDate::none;
    m.numbering = Numbering::none;
    m.bill_date_box = Ctl::none;
    m.print_job = PrintJob::none;
    m.sort_as_fed_caption = "SORT AS &ENTERED";
    // Agrees with the field order below, which leaves txt_p_tax out, and with
    // vat_sets_purchase_tax, which the shared base switches on.
    m.read_only = {Ctl::txt_p_tax};
    // Headings belong to columns by position. The blank tenth entry keeps the last column without
    // a heading, so an insertion in the middle shifts every caption after it.
    m.summary_headings = {"Class", "Pur",        "Disc",     "VAT On",        "VAT",
                          "Total", "Profit Amt", "Sale Amt", "Sale % Profit", ""};
    // The first three captions come from the VAT class table, so a rate is not written a second
    // time here. The texts are formed when the member list is first built and stay as they are
    // afterwards. The order is low, high, exempt, then the rest.
    m.class_captions = {delivered_rate_caption(VatClass::low) + " %", delivered_rate_caption(VatClass::high) + " %",
                        delivered_rate_caption(VatClass::exempt) + " %", "Other"};
    m.summary.has_totals = false;
    // Has the same keys as line_panel_labels() with texts in mixed case. A field added to the line
    // panel needs its caption in both places, and in the delivery note's list if that screen shows
    // it.
    m.labels = {
        {Ctl::txt_product, "&4"},
        {Ctl::Combo_man, "&3"},
        {Ctl::txt_batch, "Batch"},
        {Ctl::tex_exp, "Exp"},
        {Ctl::txt_p_qty, "Qty"},
        {Ctl::txt_p_fqty, "F. Qty"},
        {Ctl::txt_p_rate, "Rate"},
        {Ctl::txt_p_tax, "P. Tax"},
        {Ctl::txt_disc, "Disc%"},
        {Ctl::txt_mrp_in, "MRP In"},
        {Ctl::txt_tax_rate, "VAT Class"},
        {Ctl::txt_mrp, "MRP Tax"},
        {Ctl::txt_schm_percent, "SC Dis %"},
        {Ctl::txt_s_rate1, "U. Rate"},
        {Ctl::combo_rak, "Rack"},
        {Ctl::tex2, "I/p Date"},
        {Ctl::txt_tag1, "Note"},
        {Ctl::txt_schm_s_percent, "Sch % ?"},
    };
    m.inclusive_caption = "Inclusive";
    m.exclusive_caption = "Exclusive";
    // The rate is a stop only where it is typed (opt_kle_gkk); the purchase
    // tax, discount, scheme and note are reached with the mouse.
    m.focus_order = {
        Ctl::Combo_man,      Ctl::txt_product,      Ctl::txt_pack,    Ctl::combo_mrp,  Ctl::txt_batch,
        Ctl::tex_exp,        Ctl::txt_p_qty,        Ctl::txt_p_fqty,  Ctl::txt_p_rate, Ctl::txt_mrp_in,
        Ctl::txt_tax_rate,   Ctl::opt_inclusive,    Ctl::txt_s_rate1, Ctl::tex2,       Ctl::combo_rak,
        Ctl::combo_inv_type, Ctl::combo_stock_type, Ctl::cmd_add,     Ctl::cmd_modify, Ctl::cmd_delete_row,
    };
    return m;
}

}  // namespace

// Built on the first call, which C++ guarantees to happen once even with several threads, and not
// during static initialisation, where the order between source files is not fixed. The vector is
// constant and never grows, so references to its elements stay valid until the program ends.
// Positions do not follow the op numbers (3, 4, 2, 1), so look a member up with member_for_op()
// and never by index.
const std::vector<StockInMember>& stock_in_members()
{
    static const std::vector<StockInMember> members = {make_purchase(), make_delivery(), make_cr_note(),
                                                       make_opening()};
    return members;
}

// A linear search is enough for four entries. Their ops, 1 to 4, are distinct, so the first match
// is the only one. Any other number, such as 0 or 5, throws std::out_of_range and does not fall
// back to some screen, so callers with an op from outside must be ready for the exception.
const StockInMember& member_for_op(int op)
{
    for (const StockInMember& m : stock_in_members())
        if (m.op == op)
            return m;
    throw std::out_of_range("no stock-in entry form for op " + std::to_string(op));
}

// This and the three functions below fix the op numbers set by the make functions. They cannot
// fail as long as both sides agree.
const StockInMember& purchase_member()
{
    return member_for_op(3);
}
const StockInMember& delivery_member()
{
    return member_for_op(4);
}
const StockInMember& cr_note_member()
{
    return member_for_op(2);
}
const StockInMember& opening_member()
{
    return member_for_op(1);
}

// Works on a copy, so the shared member keeps its own order and repeated calls do not add up: each
// call starts from the member's list, not from the result of an earlier move.
std::vector<Ctl> focus_order(const StockInMember& m, Ctl moved)
{
    std::vector<Ctl> order = m.focus_order;
    // Only ADD and MODIFY can be moved. Any other control, Ctl::none included, returns the plain
    // order, as does a member without an anchor, which is the case for the credit note and the
    // opening stock.
    if ((moved != Ctl::cmd_add && moved != Ctl::cmd_modify) || m.action_anchor == Ctl::none)
        return order;
    // The button is taken out first so that it ends up in the list once. The search for the anchor
    // has to come after this, because erasing shifts the elements and invalidates iterators behind
    // the gap. A button that was not in the list is simply added by the insert.
    order.erase(std::remove(order.begin(), order.end(), moved), order.end());
    auto at = std::find(order.begin(), order.end(), m.action_anchor);
    // insert() places the button before the given position, hence the step past the anchor. When
    // the anchor is not in the list, at is end() and must not be advanced; the button then goes to
    // the end.
    order.insert(at == order.end() ? at : at + 1, moved);
    return order;
}

}  // namespace tarvo::stock_in
