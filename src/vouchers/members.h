// The line-by-line voucher screens (receipt, payment, contra, journal and the
// two notes) are one engine with several members. What tells them apart is
// this parameter record, read from one table in one place: the voucher type,
// captions and messages, which account lists they offer and on which side of
// the line the chosen account stands, which open rows a line settles, how
// amounts, serials and loads behave, their ledger view, their prints and the
// hand-over value through which other screens open them.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace tarvo {
struct SharedState;
}

namespace tarvo::vouchers {

// The controls of a voucher screen that the rules name (objectName = the
// name below). The logic speaks of them by this enum; the forms map it to
// their widgets.
enum class Ctl {
    none,
    tex,             // voucher date
    txt_vno,         // voucher number
    combo_cr_dr,     // the side of the line's own account (journal)
    combo_accounts,  // the account of the line: the party, or another account
    lis_cat,         // settlement choice
    combo_bills,     // bill reference
    tex1,            // due date of an advance
    combo_cash,      // the cash or bank account
    txt_rec_amt,
    txt_rec_no,
    txt_chq_no,
    tex_chq,
    opt_cur,  // with opt_post one stop of the field order
    opt_post,
    txt_narration,
    chk_acc,
    cmd_save,
    Command3,  // automatic adjustment
    cmd_print,
    Command2,  // pay-in slip
    cmd_new,
    Option1,  // ledger: all entries; with Option2 and Option3 one stop
    Option2,
    Option3,
    Command1,  // refresh the ledger
    g1,
    g2,
};
QString ctl_name(Ctl c);

// Where the account chosen in `combo_accounts` stands in the line's double
// entry; the cash or bank account of `combo_cash` takes the other side.
enum class PartySide {
    credited,  // receipt: the cash or bank account is debited
    debited,   // payment: the cash or bank account is credited
    per_line,  // journal: the line's own choice
};

// The accounts a list offers.
enum class AccountList {
    user_accounts,       // every account above the fixed chart (codes above 100)
    cash_and_bank,       // accounts under the cash and bank roots, then the other cash accounts
    every_account,       // the whole chart, fixed accounts too
    cash_and_bank_only,  // the accounts under the cash and bank roots alone
    other_cash,          // the accounts above 24 under the roots 27 to 30 alone
};

// Which of the receipt-book number and cheque fields a line shows.
enum class NumberRule {
    by_cash_group,         // by the group of the cash or bank account
    unless_cash_credited,  // receipt book always; cheque unless account 1 is credited
    none,
};

// Which open rows "AGAINST REF" lists: up to the voucher date by the bill's
// date (oldest bill first), or by its due date (earliest due first, then
// the bill number).
enum class BillCutoff { bill_date, due_date };

// What an amount must be to be posted.
enum class AmountRule { above_zero, not_below_zero };

// A print of the screen: template under the report root, paper form
// routine (none: no printer steps), preview window and zoom (0: none).
struct PrintChoice {
    QString template_name;
    void (*paper)(SharedState&) = nullptr;
    QRect window{0, 0, 1024, 740};
    int zoom = 0;
    bool empty() const { return template_name.isEmpty(); }
};

// Captions of the bill figures along the top of the screen.
enum class Figure { original, settled, balance, discount, due, days, pending };

// What a loaded voucher leaves in the two account lists.
enum class LoadedAccounts {
    as_they_were,
    cleared,            // both accounts unselected
    first_line_chosen,  // the first line's account selected (and the list closed)
};

// ---- The member's policies: each says how one part of the screen behaves ----

// Which parts the screen has.
struct PartsPolicy {
    bool unaccounted_marker = false;  // "U A" beside an unaccounted bill
    bool days = false;                // "Days" overdue of the chosen bill
    bool auto_adjust = false;         // Command3, the automatic adjustment
    bool total = true;                // the voucher total
    bool ledger = true;               // the in-form ledger of the account
    bool period_views = false;  // the ledger by month labels and a day box in place of the year's refresh
    bool panel_for_every_account = false;  // the panel beside any account, not only a party
};

// The window.
struct WindowPolicy {
    bool esc_closes = true;                 // Esc outside the calendar closes the screen
    bool esc_alike_in_every_field = false;  // Esc does the same whatever field has the focus
};

// The header's and the line's fields.
struct FieldsPolicy {
    bool date_edit_empties_bills = false;  // a change of the date empties the bill list
    bool vno_selects_on_focus = false;     // entering the number box selects its text
    bool cheque_captions_toggle = false;   // a click on a cheque caption shows or hides its box
    bool narration_coloured = true;        // the narration box takes the focus colour
};

// The open bills "AGAINST REF" lists.
struct BillsPolicy {
    bool none_names_date = false;     // the voucher date follows the "no references" message
    bool listing_tests_date = false;  // leaving the choice with no date in the box goes to it
    // Bill numbers that read as numbers come first, by value, then the rest
    // ("ADVANCE") by text.
    bool by_number_value = false;
};

// Adding, deleting and showing the lines.
struct LinesPolicy {
    // Only a party (groups under 23 and 24) takes a settlement choice; any
    // other account is fixed on "ON ACCOUNT".
    bool category_by_group = false;
    bool party_change_clears_ledger = false;  // choosing the account empties the ledger and the total
    bool clears_numbers_after_add = false;    // receipt book and cheque emptied for the next line
    bool keeps_party_after_add = false;       // the line's account stays for the next line while a party
    bool delete_restores_account = false;     // Del puts the line's account back and focuses it
    bool grid_names_second_only = false;      // column 0: the second account's name alone
    bool new_voucher_restarts_count = false;  // NEW VOUCHER clears the total and the line counter
};

// Opening a saved voucher on the screen.
struct LoadingPolicy {
    LoadedAccounts accounts = LoadedAccounts::as_they_were;
    // Opening by number takes only the member's plain vouchers (`vat_dn`
    // 0): a VAT debit note opens on its own screen.
    bool opens_plain_only = false;
};

// What SAVE writes beyond the lines.
struct PostingPolicy {
    // The settlement and advance rows name the party as the note's supplier
    // (`dn_act`).
    bool writes_dn_act = false;
};

struct VoucherMember {
    QString v_type;     // "RV": day book and outstandings
    QString form_name;  // "Receipts"
    QString caption;    // window caption
    QString menu_name;  // the main-window menu that shows it (empty: opened only by hand-over)

    // `narrations` rows offered when the narration box is entered empty:
    // with the cash account 1, and with any other.
    int cash_narration_count = 0;
    int other_narration_count = 0;

    PartySide party_side = PartySide::credited;
    AccountList party_list = AccountList::user_accounts;
    AccountList cash_list = AccountList::cash_and_bank;

    // Settlement choices of `lis_cat` in their order: advance, against
    // reference, on account.
    QStringList categories;
    BillCutoff bill_cutoff = BillCutoff::bill_date;
    QString no_bills_message;  // "NO REFERENCES FOUND AS ON "

    PartsPolicy parts;
    WindowPolicy window;
    FieldsPolicy fields;
    BillsPolicy bills;
    LinesPolicy lines;
    LoadingPolicy loading;
    PostingPolicy posting;

    AmountRule amount_rule = AmountRule::above_zero;
    QString total_prefix;  // before the voucher total

    Ctl new_voucher_focus = Ctl::tex;
    // The line's two accounts must differ: the field to go to otherwise.
    Ctl same_account_focus = Ctl::none;
    NumberRule number_rule = NumberRule::by_cash_group;
    int entry_category = 1;                    // the choice entering `lis_cat` selects (index)
    Ctl no_bills_focus = Ctl::combo_accounts;  // where "no references" sends the focus
    int narration_max = 249;

    // Captions beside the fields and of the bill figures.
    std::map<Ctl, QString> labels;
    std::map<Figure, QString> figure_captions;

    // The lines grid: headings and widths (layout units) of its 15 columns.
    QStringList line_headings;
    std::vector<int> line_widths;

    // Prints: "&PRINT", the pay-in slip, and the right click on a ledger row.
    PrintChoice voucher_print;
    PrintChoice payin_print;
    PrintChoice ledger_print;

    // Field order: Enter and Tab follow it. An option group is one stop
    // (its first control stands for the chosen one).
    std::vector<Ctl> focus_order;
};

// The members, one row each; `member_for_type` finds one by its voucher type.
const std::vector<VoucherMember>& voucher_members();
const VoucherMember& member_for_type(const QString& v_type);
const VoucherMember& receipt_member();
const VoucherMember& payment_member();
const VoucherMember& journal_member();
const VoucherMember& contra_member();
const VoucherMember& debit_member();
const VoucherMember& credit_member();

// Index of each settlement choice in `categories`.
enum class Category { advance = 0, against_ref = 1, on_account = 2 };

}  // namespace tarvo::vouchers
