#include "members.h"

#include "core/shared_state.h"
#include "report/bill_printers.h"

#include <stdexcept>
#include <string>

namespace tarvo::billing {

namespace {

SaleBillMember make_cashbill()
{
    SaleBillMember m;
    m.op = 2;
    m.form_name = "cashbill";
    m.caption = "Cash Bill";
    m.banner = "C  A  S  H      B   I   L   L";
    m.id_label = "&Bill ID";
    m.pay_label = "Payable";
    m.cr_label = "Cr Note";
    m.refresh_caption = "&Refresh";
    m.clear_caption = "&CLEAR ID";
    m.modify_caption = "&Modify";
    m.half_caption = "Reduce To &Half";
    m.party_caption = "P. Name/Addr Alt + k";
    m.bill_no_column = "cash_no";
    m.bill_sequence = "cash_bill_no";
    m.slot_file_prefix = "cashbillidno";
    m.saved_file_prefix = "cashbillno";
    m.party = PartyKind::customer_or_patient;
    m.active_flag = ActiveFlag::cash_bill_on;
    m.takes_returns = true;
    m.has_grid1 = true;
    m.has_p4 = true;
    m.has_msc2 = true;
    m.has_items_label = true;
    m.has_add_customer = true;
    m.has_reprint = true;
    m.clear_can_be_hidden = true;
    m.has_colour_switch = true;
    m.has_transfer = false;
    m.opening_drops_hand_over = true;
    m.counter_products_only = false;
    m.refresh_needs_customers = true;
    m.batch_rule = BatchRule::from_bill_month;
    m.rack_prefix = "RACK ID : ";
    m.bold_manufacturer = true;
    m.chart_reset_always = false;
    m.chart_shown_at_end = false;
    m.code_kept_without_batch = false;
    m.stock_ok_rgb = 0x5294E4;  // &HE49452
    m.find_hidden_by_reset = true;
    m.closes_after_reset = false;
    m.refuses_drag_from_modified = true;
    m.checks_expiry_and_price = true;
    m.add_failure_tells_error = true;
    m.earliest_date_rule = true;
    m.add_disables_rate_always = false;
    m.code_click_labels = true;
    m.move_follows_kle_gkk = true;
    m.revision_stops_on_failure = true;
    m.revision_failure_tells_error = true;
    m.save_releases_returns = true;
    m.save_demands_patient = true;
    m.save_nothing_moves_focus = true;
    m.save_says_hi = true;
    m.save_clears_doctor_choice = false;
    m.save_posting = SavePosting::none;
    m.bill_printer = &print_cash_bill;
    m.g2_double_click_prints = true;
    m.find_no = &SharedState::find_cash_no;
    m.transfer_inv_code_step = 0;
    m.order_form_code = 2;
    m.order_form_code2 = 3;
    m.order_follows_option = true;
    m.order_checks_recent = true;
    m.order_tells_open = false;
    m.has_estimate = true;
    m.save_focus_hides_windows = true;
    return m;
}

SaleBillMember make_counter()
{
    SaleBillMember m;
    m.op = 1;
    m.form_name = "counter";
    m.caption = "E S T I M A T E S";
    m.banner = "E S T I M A T E S";
    m.id_label = "&Bill ID";
    m.pay_label = "Payable ";
    m.cr_label = "Cr Note Amount";
    m.refresh_caption = "&Refresh Lists";
    m.clear_caption = "&Clear ID";
    m.modify_caption = "&Modify";
    m.half_caption = "Reduce To &Half";
    m.party_caption = "P. Name/Addr";
    m.bill_no_column = "counter_no";
    m.bill_sequence = "counter_bill_no";
    m.slot_file_prefix = "counterbillidno";
    m.saved_file_prefix = "counterbillno";
    m.party = PartyKind::customer_or_name;
    m.active_flag = ActiveFlag::counter_bill_on;
    m.takes_returns = true;
    m.has_grid1 = false;
    m.has_p4 = false;
    m.has_items_label = true;
    m.has_add_customer = false;
    m.has_reprint = false;
    m.clear_can_be_hidden = false;
    m.has_colour_switch = false;
    m.has_transfer = true;
    m.opening_drops_hand_over = false;
    m.counter_products_only = true;
    m.refresh_needs_customers = false;
    m.batch_rule = BatchRule::from_bill_month;
    m.rack_prefix = "";
    m.bold_manufacturer = true;
    m.chart_reset_always = true;
    m.chart_shown_at_end = true;
    m.code_kept_without_batch = true;
    m.stock_ok_rgb = 0x65DAA3;  // &HA3DA65
    m.find_hidden_by_reset = false;
    m.closes_after_reset = true;
    m.refuses_drag_from_modified = false;
    m.checks_expiry_and_price = true;
    m.add_failure_tells_error = false;
    m.earliest_date_rule = false;
    m.add_disables_rate_always = true;
    m.code_click_labels = false;
    m.move_follows_kle_gkk = false;
    m.revision_stops_on_failure = false;
    m.save_releases_returns = false;
    m.save_demands_patient = false;
    m.save_nothing_moves_focus = false;
    m.save_says_hi = false;
    m.save_clears_doctor_choice = true;
    m.save_posting = SavePosting::none;
    m.bill_printer = &print_counter_bill;
    m.print_no_ends_command = true;
    m.find_no = &SharedState::find_counter_no;
    m.transfer_inv_code_step = 2;
    m.order_form_code = 1;
    m.order_form_code2 = 3;
    m.order_follows_option = false;
    m.order_checks_recent = false;
    m.order_tells_open = true;
    m.has_estimate = false;
    m.save_focus_hides_windows = false;
    return m;
}

// Sales on credit to a regular customer, posted to the day book at SAVE.
SaleBillMember make_creditbill()
{
    SaleBillMember m;
    m.op = 3;
    m.has_msc2 = true;
    m.form_name = "creditbill";
    m.caption = "Credit Bill";
    m.banner = "C R E D I T     B  I  L  L";
    m.id_label = "&Bill ID";
    m.pay_label = "  Payable  :  ";
    m.cr_label = " Cr Note Amt : ";
    m.refresh_caption = "&Refresh";
    m.clear_caption = "&CLEAR ID";
    m.modify_caption = "&Modify";
    m.half_caption = "Reduce To &Half";
    m.party_caption = "P. Nm / Addr";
    m.bill_no_column = "credit_no";
    m.bill_sequence = "credit_bill_no";
    m.slot_file_prefix = "creditbillidno";
    m.saved_file_prefix = "creditbillno";
    m.party = PartyKind::customer;
    m.active_flag = ActiveFlag::credit_bill_on;
    // Returns held by the user are shown and taken at SAVE, never typed here.
    m.takes_returns = false;
    m.has_transfer = true;
    m.refresh_needs_customers = true;
    m.batch_rule = BatchRule::from_bill_month;
    m.bold_manufacturer = false;
    m.chart_reset_always = true;
    m.chart_shown_at_end = true;
    m.code_kept_without_batch = true;
    m.stock_ok_rgb = 0xF0CFC8;  // &HC8CFF0
    m.checks_expiry_and_price = true;
    m.add_failure_tells_error = false;
    m.add_disables_rate_always = true;
    m.quantity_floor = 0;
    m.revision_failure_text = "CHECK DATA";
    m.save_demands_customer = true;
    m.save_posting = SavePosting::day_book;
    // The day-book posting is the credit-sales subsystem's step; its
    // member row (credit_sales::credit_bill_member) sets posting_step.
    m.bill_printer = &print_credit_bill;
    m.print_no_ends_command = true;
    m.find_no = &SharedState::find_credit_no;
    m.transfer_inv_code_step = 2;
    m.order_form_code = 3;
    m.order_form_code2 = 3;
    m.transfer_list_at_opening = true;
    m.has_cost_rate_switch = true;
    m.super_user_rate_open = false;
    m.empty_quantity_reads_zero = true;
    m.empty_product_enter_to_party_list = true;
    m.no_stock_names_product = false;
    m.moves_lines_between_slots = false;
    m.clear_asks = false;
    m.orders_when_no_stock = true;
    m.order_question_title = "TARVO";
    m.order_added_title = "TARVO";
    m.missing_customer_empties_boxes = true;
    m.has_copy = false;
    m.customer_products_caption = "R. Cus&t";
    m.product_frame_caption = "Product Entry ( &1 )";
    // The line entry, then the bill date, then the customer frame; the
    // engine's return boxes keep their places though they never show here.
    m.focus_order = {"txt_id",     "Combo_prod", "txt_prod",
                     "g3",         "txt_sqty",   "txt_batch",
                     "txt_mrp",    "opt_incl",   "opt_exclusive",
                     "txt_rate",   "tex_exp",    "txt_disc",
                     "txt_vr",     "txt_sb",     "cmd_add",
                     "txt_s_rate", "tex",        "combo_cust",
                     "txt_adr1",   "txt_adr2",   "txt_city",
                     "txt_phone",  "combo_doc",  "txt_doc_adr",
                     "cmd_save",   "cmd_print",  "cmd_clear",
                     "Command4",   "txt_mod_no", "Command1",
                     "cmd_find",   "cmd_half",   "cmd_ref",
                     "chk_sales",  "Check1",     "Combo1",
                     "g1",         "g7",         "g2"};
    return m;
}

// Goods returned to a supplier at cost: the credit bill's screen with a
// supplier for the customer, every batch in stock (expired ones too) at its
// landed cost without tax, nothing posted at SAVE.
SaleBillMember make_debit_note()
{
    SaleBillMember m = make_creditbill();
    m.op = 10;
    m.form_name = "debit_note";
    m.caption = "Debit Note";
    m.banner = "D E B I T     N O T E";
    m.id_label = "&BilI Dt";
    m.pay_label = "RECEIVABLE";
    m.cr_label = "Cr Note Amount";
    m.refresh_caption = "&REFRESH";
    m.modify_caption = "&MODIFY";
    m.half_caption = "Reduce To Half";
    m.party_caption = "P. Name/Addr";
    m.party_frame_caption = "Supplier ( &2 )";
    m.bill_no_column = "debit_no";
    m.bill_sequence = "debit_note_no";
    m.slot_file_prefix = "debitbillidno";
    m.saved_file_prefix = "debitbillno";
    m.party = PartyKind::supplier;
    m.active_flag = ActiveFlag::none;
    m.takes_returns = false;
    m.has_transfer = true;
    m.transfer_list_at_opening = false;
    m.refresh_needs_customers = true;
    m.batch_rule = BatchRule::every_batch;
    m.checks_expiry_and_price = false;
    m.revision_by_enter = false;
    m.save_demands_customer = false;
    m.save_demands_supplier = true;
    m.save_posting = SavePosting::none;
    m.posting_step = nullptr;
    m.bill_printer = &print_debit_note;
    m.find_no = nullptr;  // its finder only looks notes up
    m.transfer_inv_code_step = 1;
    m.order_form_code = 1;
    m.order_form_code2 = 1;
    m.order_question_title = "TARVO : QUERY";
    m.order_added_title = "TARVO : ";
    m.has_cost_rate_switch = false;
    m.missing_customer_empties_boxes = false;
    m.history_ends_yesterday = true;
    m.choice_stops_without_stock_rows = true;
    m.has_min_stock = false;
    m.has_profit_key = false;
    m.discount_super_user_only = true;
    m.colours_slot_labels = false;
    m.has_return_fills = true;
    m.finder_form = "find_debit";
    m.find_caption = "&FIND";
    // The supplier frame with its fills first, then the line entry, then
    // the bill date; the engine's other controls keep their places.
    m.focus_order = {"combo_cust", "tex_exp1",  "Command2",  "txt_id",     "Combo_prod",  "txt_prod",
                     "g3",         "txt_sqty",  "txt_batch", "txt_mrp",    "opt_incl",    "opt_exclusive",
                     "txt_rate",   "tex_exp",   "txt_disc",  "txt_vr",     "txt_sb",      "cmd_add",
                     "txt_s_rate", "tex",       "Command6",  "Command7",   "Check1",      "txt_adr1",
                     "txt_adr2",   "txt_city",  "txt_phone", "combo_doc",  "txt_doc_adr", "cmd_save",
                     "cmd_print",  "cmd_clear", "Command4",  "txt_mod_no", "Command1",    "cmd_find",
                     "cmd_half",   "cmd_ref",   "chk_sales", "Combo1",     "g1",          "g7",
                     "g2"};
    return m;
}

}  // namespace

const std::vector<SaleBillMember>& sale_bill_members()
{
    static const std::vector<SaleBillMember> members = {make_cashbill(), make_counter(), make_creditbill(),
                                                        make_debit_note()};
    return members;
}

const SaleBillMember& member_for_op(int op)
{
    for (const SaleBillMember& m : sale_bill_members())
        if (m.op == op)
            return m;
    throw std::out_of_range("no sale-bill form for op " + std::to_string(op));
}

const SaleBillMember& cashbill_member()
{
    return member_for_op(2);
}

const SaleBillMember& counter_member()
{
    return member_for_op(1);
}

const SaleBillMember& creditbill_member()
{
    return member_for_op(3);
}

const SaleBillMember& debit_note_member()
{
    return member_for_op(10);
}

void mark_active_bill(const SaleBillMember& m, SharedState& state)
{
    if (m.active_flag == ActiveFlag::none)
        return;
    state.cash_bill_on = m.active_flag == ActiveFlag::cash_bill_on ? 1 : 0;
    state.counter_bill_on = m.active_flag == ActiveFlag::counter_bill_on ? 1 : 0;
    state.credit_bill_on = m.active_flag == ActiveFlag::credit_bill_on ? 1 : 0;
}

}  // namespace tarvo::billing
