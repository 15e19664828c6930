// The sale-bill screen is one engine with several members: the cash bill,
// the counter bill and the credit bill here, the supplier debit note later.
// What tells them apart is this parameter record, read from one table in one
// place: the `bills.op` of their lines, captions, the number column and
// running number, which panels they have, which party they bill, and which
// variant of a rule (the batch list, the colours, ADD, SAVE, Transfer) they
// follow.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace tarvo {
class Db;
struct ReportResult;
struct SharedState;
}  // namespace tarvo

namespace tarvo::billing {

struct SaleBillMember;
struct SavedBill;

// A member's posting step: runs inside SAVE's transaction once the bill's
// lines are stamped (the credit bill's day-book rows); a throw undoes the SAVE.
using PostingStep = void (*)(Db& db, const SaleBillMember& m, const SavedBill& bill);
// A member's bill printer, given the bill's number.
using BillPrinter = ReportResult (*)(SharedState& state, long number);

// Who the party list `combo_cust` offers, and what may be typed instead.
enum class PartyKind {
    customer_or_patient,  // regular customers, or a walk-in patient typed by name
    customer_or_name,     // regular customers, or a name typed
    customer,             // regular customers only
    supplier,             // accounts under group 23
};

// Which kind of bill the form's activation marks as the one activated last
// (none: its activation marks nothing); the regular customer's products go
// only into a cash or counter bill so marked.
enum class ActiveFlag { cash_bill_on, counter_bill_on, credit_bill_on, none };

// What SAVE posts besides stamping the lines.
enum class SavePosting { none, day_book };

// The batches the product choice lists.
enum class BatchRule {
    from_bill_month,  // expiry month not before the bill month, in stock
    every_batch,      // expired ones too, at landed cost without tax
};

// The data-file list `Combo1` of Transfer: none (no Transfer), filled by
// Refresh, or filled once by the opening.
enum class TransferList { none, at_refresh, at_opening };

// Whom SAVE refuses a bill without (one at most).
enum class SaveDemand {
    nothing,
    patient,   // opt_p_name: a patient and a doctor
    customer,  // "INVALID CUSTOMER NAME" without a chosen customer
    supplier,  // "INVALID DATA" without a chosen supplier
};

// What the check box Check1 over the batch list switches, if the member has it.
enum class Check1Use {
    none,
    colour_change,  // "Enable Color Change" decides the stock colour
    cost_rate,  // "Bill on P.Rate+Tax": the batch list's rate is then the landed cost with the purchase tax
};

// ---- The member's policies: each says how one part of the screen behaves ----

// Who the bill is for, and what the party frame does with a choice.
struct PartyPolicy {
    PartyKind kind = PartyKind::customer_or_patient;
    // A chosen customer without a master row, or without a city on file,
    // empties the boxes the master would fill.
    bool missing_customer_empties_boxes = false;
};

// Which parts the screen has beyond the engine's own.
struct PartsPolicy {
    bool grid1 = false;         // earlier-patient list over the item grid
    bool p4 = false;            // the batch grid sits in its own panel
    bool msc2 = false;          // the chart of the chosen product's stock by batch
    bool items_label = false;   // "No of items : n"
    bool add_customer = false;  // "Add C&ust", enabled while no customer is chosen
    bool reprint = false;       // "R&eprint", by "Allow Reprint of Cash Bills"
    bool estimate = false;      // the side tool "&ESTIMATE"
    bool copy = true;           // "C&opy" with its bill number box, and "L.S.O" for low stock
    Check1Use check1 = Check1Use::none;
    // "Min Stk" and the profit display (F4 in g1) are the sale's; goods
    // going back at cost have neither.
    bool min_stock = true;
    bool profit_key = true;
    // The supplier frame's fills from expiring stock: "Exp Dt" `tex_exp1`,
    // `Command2` "Fill Returnable Products" in place of the regular
    // customer's products, `Command6`, `Command7` and "Loose Qty" `Check1`;
    // the member's screen wires them.
    bool return_fills = false;
};

// Opening the screen.
struct OpeningPolicy {
    bool super_user_rate_open = true;  // the super user's opening opens the rate box (else as designed)
};

// Refresh of the lists.
struct RefreshPolicy {
    bool counter_products_only = false;  // products marked not for counter sale left out
    bool needs_customers = false;        // no regular customer: Refresh stops there
};

// Choosing a product and its batch.
struct ChoicePolicy {
    BatchRule batch_rule = BatchRule::from_bill_month;
    bool bold_manufacturer = true;         // g4's first row bold, the rack in red
    bool chart_reset_always = false;       // the history chart is emptied whether shown or not
    bool chart_shown_at_end = false;       // the chart shows after every choice
    bool code_kept_without_batch = false;  // lbl_code stays when no batch is listed
    bool no_stock_names_product = true;  // a scanned row without stock says which product ("NO STOCK FOR …")
    // Enter in an empty product list goes to the party list (else the name box).
    bool empty_enter_to_party_list = false;
    // The sales history ends yesterday, and its receipts count opening
    // stock, returns and purchases (op below 4) alike as packs × packing.
    bool history_ends_yesterday = false;
    // The choice stops after the batch list when the product has no
    // stock-in row at all (no maker, supplier or batch lines).
    bool stops_without_stock_rows = false;
};

// ADD of a line.
struct AddingPolicy {
    bool checks_expiry_and_price = true;     // current-month expiry and low-price questions
    bool earliest_date_rule = false;         // while opt_kle_gkk is 1, no bill before def_bill_date
    bool disables_rate_always = false;       // the rate box disabled after every ADD
    bool code_click_labels = false;          // a click on lbl_code prints the batch's bar-code label
    bool empty_quantity_reads_zero = false;  // leaving an empty quantity box writes "0" into it
    // The discount box and "D&is" open after a line and after SAVE only for
    // the super user, whatever "Allow Discount in Sales" says.
    bool discount_super_user_only = false;
};

// Revising a line's quantity in the item grid.
struct RevisionPolicy {
    bool stops_on_failure = false;         // a failed step ends the whole revision
    bool by_enter = true;                  // Enter asks for the revised quantity
    // The fewest units "-" leaves on a line: the cash and counter bills stop
    // at 1; the credit bill lets a line stand at 0 until it is changed or
    // deleted, and never below (that would raise the stock and lower the sale).
    long quantity_floor = 1;
};

// Customer returns on the bill.
struct ReturnsPolicy {
    bool typed_on_bill = false;     // a negative quantity is a customer return on the bill
    bool released_at_save = false;  // SAVE sets the returns' `unsaved` to 0
};

// The slot bar: the slots, CLEAR ID, and the lines moved between slots.
struct SlotBarPolicy {
    bool moves_lines = true;                  // a double-click on a line of g1 moves it to another slot
    bool move_follows_kle_gkk = false;        // while opt_kle_gkk is 1 no line moves to another slot
    bool refuses_drag_from_modified = false;  // label 1 dropped on label 2 under modification
    bool clear_asks = true;                   // CLEAR ID asks before it deletes
    bool clear_can_be_hidden = false;         // "Hide Clear ID Button" disables cmd_clear
    bool colours_labels = true;               // the active slot's label red, the others light green
};

// The main window's Reset Menu.
struct ResetPolicy {
    bool hides_find = false;         // cmd_find hidden while menu_reset is -1
    bool closes_with_lines = false;  // closes with lines once Reset Menu was chosen
};

// SAVE's checks and what it does to the screen.
struct SavePolicy {
    SaveDemand demands = SaveDemand::nothing;
    bool nothing_moves_focus = false;  // "NOTHING TO SAVE" puts the focus on the product
    bool says_hi = false;
    bool focus_hides_windows = false;  // the side tools' windows hidden when SAVE takes the focus
};

// What SAVE posts. A member that posts and has no step is refused before
// anything is written, never saved unposted.
struct PostingPolicy {
    SavePosting kind = SavePosting::none;
    PostingStep step = nullptr;
};

// Printing the bills saved since the form opened.
struct PrintingPolicy {
    BillPrinter bill_printer = nullptr;
    bool no_ends_command = false;         // a No to "PRINT CREDIT NOTE?" ends PRINT there
    bool g2_double_click_prints = false;  // a double click on g2 prints that row's bill
};

// Transfer of a bill's stock to another data file.
struct TransferPolicy {
    TransferList list = TransferList::none;
    int inv_code_step = 0;  // how far the target's inv_code rises per line
};

// Order requests raised while billing.
struct OrdersPolicy {
    // Which checks decide an order request's offer: the option for orders
    // counts with "L.S.O" and, while set, stops the question; a supplier's
    // recent order stops the offer; an open request is told.
    bool follow_option = false;
    bool check_recent = false;
    bool tell_open = false;
    // Enter in the product list on a product without a listed batch offers
    // an order request (no stock at all, none pending).
    bool offered_when_no_stock = false;
    QString question_title;  // "NO STOCK FOUND. REQUEST FOR ORDER?"
    QString added_title;     // "ORDER ADDED"
    int form_code = 0;       // the two form codes of the request row
    int form_code2 = 0;
};

struct SaleBillMember {
    int op = 0;               // bills.op of its lines
    QString form_name;        // "cashbill"
    QString caption;          // window caption
    QString banner;           // the big label over the screen
    QString id_label;         // label before the slot box txt_id
    QString pay_label;        // label of the payable lbl_pay
    QString cr_label;         // label of the return total lbl_cr
    QString refresh_caption;  // cmd_ref
    QString clear_caption;    // cmd_clear
    QString modify_caption;   // Command1
    QString half_caption;     // cmd_half
    QString party_caption;    // label of the name box txt_adr1

    // Number of a saved bill: its column of `bills` and its running number
    // of `sequences` (fixed names, never typed).
    QString bill_no_column;     // cash_no
    QString bill_sequence;      // cash_bill_no
    QString slot_file_prefix;   // "cashbillidno": <scratch folder>/cashbillidno3.txt
    QString saved_file_prefix;  // "cashbillno": the slot file renamed at SAVE

    ActiveFlag active_flag = ActiveFlag::none;

    PartyPolicy party;
    PartsPolicy parts;
    OpeningPolicy opening;
    RefreshPolicy refresh;
    ChoicePolicy choice;
    AddingPolicy adding;
    RevisionPolicy revision;
    ReturnsPolicy returns;
    SlotBarPolicy slot_bar;
    ResetPolicy reset;
    SavePolicy save;
    PostingPolicy posting;
    PrintingPolicy printing;
    TransferPolicy transfer;
    OrdersPolicy orders;

    // Product choice's display.
    QString rack_prefix;        // before the rack's name in g4
    unsigned stock_ok_rgb = 0;  // back colour (0xRRGGBB) while the stock is not below the minimum

    // The bill finder hands bills over for Modify through txt_mod_no, which
    // Modify then empties (else the finder only looks bills up and the
    // number stays in the box).
    bool finder_hands_over = false;

    // Command2: a regular customer's usual products handed to the bill.
    QString customer_products_caption = "R.Cus&t";
    // The product frame's caption with its access key ("Product Entry ( &1 )"):
    // the key goes to the product list, or to the quantity while it is hidden.
    QString product_frame_caption;
    // The focus order of the screen by control names, when it is not the
    // engine's own (controls a member lacks are passed over).
    QStringList focus_order;
    // The party frame's caption.
    QString party_frame_caption = "Customer Details ( &2 )";
    // The finder cmd_find opens, and its caption.
    QString finder_form = "find_bill";
    QString find_caption = "&Find";
};

// The members, one row each; `member_for_op` finds one by its op code.
const std::vector<SaleBillMember>& sale_bill_members();
const SaleBillMember& member_for_op(int op);
const SaleBillMember& cashbill_member();
const SaleBillMember& counter_member();
const SaleBillMember& debit_note_member();

}  // namespace tarvo::billing
