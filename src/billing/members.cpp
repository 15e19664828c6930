/*
 * Builds the parameter records of four sale-bill screens and finds them by op code. A record
 * starts with the defaults from members.h, or for the debit note with a finished credit bill, and
 * its function then overwrites what differs. All four go into one static table at the first
 * request, and the lookups hand out references into it. Since the table is const and lives until
 * the program ends, callers may keep those references, but a record cannot be adjusted at run
 * time.
 */
#include "members.h"

#include "credit_posting.h"
#include "report/bill_printers.h"

#include <stdexcept>
#include <string>

namespace tarvo::billing {

namespace {

// Fields not set here keep the defaults of members.h: there is no Transfer list, "-" stops at a
// quantity of 1, and a double-click may move lines between slots.
SaleBillMember make_cashbill()
{
    SaleBillMember m;
    // Must stay unique in the table, because member_for_op returns the first record with a
    // matching op and cashbill_member asks for 2 literally.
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
    // The number column and the running number differ from member to member, so each kind of bill
    // counts on its own. Both are database names and must match the schema exactly.
    m.bill_no_column = "cash_no";
    m.bill_sequence = "cash_bill_no";
    // The two file prefixes must differ between members and from each other. With a shared slot
    // prefix, slot 3 of two screens would be the same file.
    m.slot_file_prefix = "cashbillidno";
    m.saved_file_prefix = "cashbillno";
    m.party.kind = PartyKind::customer_or_patient;
    m.active_flag = ActiveFlag::cash_bill_on;
    m.returns.typed_on_bill = true;
    m.parts.grid1 = true;
    m.parts.p4 = true;
    m.parts.msc2 = true;
    m.parts.items_label = true;
    m.parts.add_customer = true;
    m.parts.reprint = true;
    m.slot_bar.clear_can_be_hidden = true;
    m.parts.check1 = Check1Use::colour_change;
    // This and several lines below repeat a default of members.h, so the cash bill keeps its
    // behaviour if that default is changed for another member.
    m.refresh.counter_products_only = false;
    m.refresh.needs_customers = true;
    m.choice.batch_rule = BatchRule::from_bill_month;
    m.rack_prefix = "RACK ID : ";
    m.choice.bold_manufacturer = true;
    m.choice.chart_reset_always = false;
    m.choice.chart_shown_at_end = false;
    m.choice.code_kept_without_batch = false;
    // Red comes first here and blue first in the trailing value: red 52, green 94, blue E4 is
    // 0x5294E4 in this field and E49452 the other way round. The other members' colours are turned
    // in the same way.
    m.stock_ok_rgb = 0x5294E4;  // &HE49452
    m.reset.hides_find = true;
    m.reset.closes_with_lines = false;
    m.slot_bar.refuses_drag_from_modified = true;
    m.adding.checks_expiry_and_price = true;
    // Works with slot_bar.move_follows_kle_gkk below: both rules take effect only while
    // opt_kle_gkk is 1, one for the bill date and one for moving lines.
    m.adding.earliest_date_rule = true;
    m.adding.disables_rate_always = false;
    m.adding.code_click_labels = true;
    m.slot_bar.move_follows_kle_gkk = true;
    m.revision.stops_on_failure = true;
    m.returns.released_at_save = true;
    m.save.demands = SaveDemand::patient;
    m.save.nothing_moves_focus = true;
    m.save.says_hi = true;
    // The step stays at its default nullptr, which is right only together with SavePosting::none.
    m.posting.kind = SavePosting::none;
    m.printing.bill_printer = &print_cash_bill;
    m.printing.g2_double_click_prints = true;
    m.finder_hands_over = true;
    // Goes with transfer.list, which stays at none for this member, so there is no Transfer that
    // would raise the target's inv_code.
    m.transfer.inv_code_step = 0;
    // The two form codes are written to req_form and req_kind of the row add_order_request
    // inserts, so they mark which screen raised the request.
    m.orders.form_code = 2;
    m.orders.form_code2 = 3;
    // Lets opt_per_order take part in check_order_request: above 0 it has low stock checked even
    // without "L.S.O", and any value other than 0 suppresses the question.
    m.orders.follow_option = true;
    m.orders.check_recent = true;
    m.orders.tell_open = false;
    m.parts.estimate = true;
    m.save.focus_hides_windows = true;
    m.product_frame_caption = "Product Entry ( &1 )";
    return m;
}

// Answers many of the cash bill's fields with the opposite value, so a new policy field that
// matters to one of the two should be decided for both.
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
    m.party.kind = PartyKind::customer_or_name;
    m.active_flag = ActiveFlag::counter_bill_on;
    m.returns.typed_on_bill = true;
    m.parts.grid1 = false;
    m.parts.p4 = false;
    m.parts.items_label = true;
    m.parts.add_customer = false;
    m.parts.reprint = false;
    m.slot_bar.clear_can_be_hidden = false;
    // Without this the default none would leave the screen without Transfer, and inv_code_step
    // below would have no use.
    m.transfer.list = TransferList::at_refresh;
    m.refresh.counter_products_only = true;
    m.refresh.needs_customers = false;
    m.choice.batch_rule = BatchRule::from_bill_month;
    m.rack_prefix = "";
    m.choice.bold_manufacturer = true;
    m.choice.chart_reset_always = true;
    m.choice.chart_shown_at_end = true;
    m.choice.code_kept_without_batch = true;
    m.stock_ok_rgb = 0x65DAA3;  // &HA3DA65
    m.reset.hides_find = false;
    m.reset.closes_with_lines = true;
    m.slot_bar.refuses_drag_from_modified = false;
    m.adding.checks_expiry_and_price = true;
    m.adding.earliest_date_rule = false;
    m.adding.disables_rate_always = true;
    m.adding.code_click_labels = false;
    m.slot_bar.move_follows_kle_gkk = false;
    m.revision.stops_on_failure = false;
    m.returns.released_at_save = false;
    // The field save.demands is left at SaveDemand::nothing, so this is the one member whose SAVE
    // does not insist on a party.
    m.save.nothing_moves_focus = false;
    m.save.says_hi = false;
    m.posting.kind = SavePosting::none;
    m.printing.bill_printer = &print_counter_bill;
    m.printing.no_ends_command = true;
    m.finder_hands_over = true;
    // Counted per line: transferring five lines raises the target's inv_code by 10.
    m.transfer.inv_code_step = 2;
    m.orders.form_code = 1;
    m.orders.form_code2 = 3;
    // With this off, opt_per_order has no say: low stock is checked only with "L.S.O" ticked, and
    // the question is asked whatever the option holds.
    m.orders.follow_option = false;
    m.orders.check_recent = false;
    m.orders.tell_open = true;
    m.parts.estimate = false;
    m.save.focus_hides_windows = false;
    m.product_frame_caption = "Product Entry ( &1 )";
    return m;
}

// Sales on credit to a regular customer, posted to the day book at SAVE.
SaleBillMember make_creditbill()
{
    // The debit note starts as a copy of this record, so a field added or changed here reaches it
    // too unless make_debit_note sets that field again.
    SaleBillMember m;
    m.op = 3;
    m.parts.msc2 = true;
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
    m.party.kind = PartyKind::customer;
    m.active_flag = ActiveFlag::credit_bill_on;
    // Returns held by the user are shown and taken at SAVE, never typed here.
    m.returns.typed_on_bill = false;
    m.transfer.list = TransferList::at_opening;
    m.refresh.needs_customers = true;
    m.choice.batch_rule = BatchRule::from_bill_month;
    m.choice.bold_manufacturer = false;
    m.choice.chart_reset_always = true;
    m.choice.chart_shown_at_end = true;
    m.choice.code_kept_without_batch = true;
    m.stock_ok_rgb = 0xF0CFC8;  // &HC8CFF0
    m.adding.checks_expiry_and_price = true;
    m.adding.disables_rate_always = true;
    // The debit note does not set this field, so its lines may also be brought down to 0.
    m.revision.quantity_floor = 0;
    m.save.demands = SaveDemand::customer;
    // Kind and step belong together: SAVE refuses a posting member without a step before it writes
    // anything. The step runs inside SAVE's transaction, so a throw from it undoes the stamped
    // lines as well.
    m.posting.kind = SavePosting::day_book;
    m.posting.step = &post_saved_credit_bill;
    m.printing.bill_printer = &print_credit_bill;
    m.printing.no_ends_command = true;
    m.finder_hands_over = true;
    m.transfer.inv_code_step = 2;
    m.orders.form_code = 3;
    m.orders.form_code2 = 3;
    m.parts.check1 = Check1Use::cost_rate;
    m.opening.super_user_rate_open = false;
    m.adding.empty_quantity_reads_zero = true;
    m.choice.empty_enter_to_party_list = true;
    m.choice.no_stock_names_product = false;
    m.slot_bar.moves_lines = false;
    m.slot_bar.clear_asks = false;
    // Switches on offer_order_request, which returns an empty offer for members that leave this
    // false.
    m.orders.offered_when_no_stock = true;
    m.orders.question_title = "TARVO";
    m.orders.added_title = "TARVO";
    m.party.missing_customer_empties_boxes = true;
    m.parts.copy = false;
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
    // What is not overwritten below stays as on the credit bill, among it the stock colour, the
    // fixed lines of the slot bar, the quantity floor of 0 and the order offer for products
    // without stock.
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
    m.party.kind = PartyKind::supplier;
    // Activating a debit note leaves the last mark as it was, so a cash or counter bill marked
    // before it can still receive a regular customer's products.
    m.active_flag = ActiveFlag::none;
    // Already false in the copy; set again so that a change to the credit bill's returns does not
    // carry over.
    m.returns.typed_on_bill = false;
    m.transfer.list = TransferList::at_refresh;
    m.refresh.needs_customers = true;
    m.choice.batch_rule = BatchRule::every_batch;
    // Follows from BatchRule::every_batch above: expired goods are listed on purpose here, so ADD
    // does not question expiry or price.
    m.adding.checks_expiry_and_price = false;
    m.revision.by_enter = false;
    m.save.demands = SaveDemand::supplier;
    // Both halves of the pair must be cleared, since the copy arrives with day_book and
    // post_saved_credit_bill, which would post a supplier return as a credit sale.
    m.posting.kind = SavePosting::none;
    m.posting.step = nullptr;
    m.printing.bill_printer = &print_debit_note;
    m.finder_hands_over = false;  // its finder only looks notes up
    m.transfer.inv_code_step = 1;
    // Not the op code, which is 10. The first code is the same as the counter bill's, and only the
    // second, 1 against 3, tells their requests apart.
    m.orders.form_code = 1;
    m.orders.form_code2 = 1;
    m.orders.question_title = "TARVO : QUERY";
    m.orders.added_title = "TARVO : ";
    // Takes back the copied cost_rate, because return_fills below uses the same check box for
    // "Loose Qty".
    m.parts.check1 = Check1Use::none;
    m.party.missing_customer_empties_boxes = false;
    m.choice.history_ends_yesterday = true;
    m.choice.stops_without_stock_rows = true;
    m.parts.min_stock = false;
    m.parts.profit_key = false;
    m.adding.discount_super_user_only = true;
    m.slot_bar.colours_labels = false;
    m.parts.return_fills = true;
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
    // Built once, at the first call, and the language makes that first call safe between threads.
    // The vector is never changed afterwards, so references to its elements stay valid.
    static const std::vector<SaleBillMember> members = {make_cashbill(), make_counter(), make_creditbill(),
                                                        make_debit_note()};
    return members;
}

// Compares op codes rather than positions: the table holds 2, 1, 3 and 10 in that order, so rows
// may be reordered freely.
const SaleBillMember& member_for_op(int op)
{
    for (const SaleBillMember& m : sale_bill_members())
        if (m.op == op)
            return m;
    // An unknown code is an error, never a default record: op 4 throws with "no sale-bill form for
    // op 4".
    throw std::out_of_range("no sale-bill form for op " + std::to_string(op));
}

// The number repeats the op set in make_cashbill; if the two differ, the call throws. The credit
// bill has no such shortcut and is reached by member_for_op(3).
const SaleBillMember& cashbill_member()
{
    return member_for_op(2);
}

const SaleBillMember& counter_member()
{
    return member_for_op(1);
}

// Depends on the op override in make_debit_note: without it the copy would keep 3, this call would
// throw, and a search for 3 would still stop at the credit bill, which stands earlier.
const SaleBillMember& debit_note_member()
{
    return member_for_op(10);
}

}  // namespace tarvo::billing
