/*
 * Holds the data that makes one entry screen behave as six kinds of voucher. Each record starts as
 * a copy of another and changes only what differs: payment from receipt, journal and contra from
 * payment, debit from journal, credit from debit. A value set early therefore reaches the later
 * records unless one of them sets it again. The finished records sit in one list built on first
 * use, and the lookups return references into it, so a record can be recognised by its address.
 */
#include "members.h"

#include "core/shared_state.h"
#include "report/printing.h"

#include <stdexcept>

namespace tarvo::vouchers {

QString ctl_name(Ctl c)
{
    // There is no default case, so a compiler that checks enum switches can point out a Ctl added
    // without a name. The return after the switch covers a value outside the enum.
    switch (c) {
        case Ctl::none:
            return {};
        case Ctl::tex:
            return "tex";
        case Ctl::txt_vno:
            return "txt_vno";
        case Ctl::combo_cr_dr:
            return "combo_cr_dr";
        case Ctl::combo_accounts:
            return "combo_accounts";
        case Ctl::lis_cat:
            return "lis_cat";
        case Ctl::combo_bills:
            return "combo_bills";
        case Ctl::tex1:
            return "tex1";
        case Ctl::combo_cash:
            return "combo_cash";
        case Ctl::txt_rec_amt:
            return "txt_rec_amt";
        case Ctl::txt_rec_no:
            return "txt_rec_no";
        case Ctl::txt_chq_no:
            return "txt_chq_no";
        case Ctl::tex_chq:
            return "tex_chq";
        case Ctl::opt_cur:
            return "opt_cur";
        case Ctl::opt_post:
            return "opt_post";
        case Ctl::txt_narration:
            return "txt_narration";
        case Ctl::chk_acc:
            return "chk_acc";
        case Ctl::cmd_save:
            return "cmd_save";
        case Ctl::Command3:
            return "Command3";
        case Ctl::cmd_print:
            return "cmd_print";
        case Ctl::Command2:
            return "Command2";
        case Ctl::cmd_new:
            return "cmd_new";
        case Ctl::Option1:
            return "Option1";
        case Ctl::Option2:
            return "Option2";
        case Ctl::Option3:
            return "Option3";
        case Ctl::Command1:
            return "Command1";
        case Ctl::g1:
            return "g1";
        case Ctl::g2:
            return "g2";
    }
    return {};
}

namespace {

// The root of the chain, and the only record not started from another one. What it leaves unset
// keeps the defaults of VoucherMember. A field added here reaches all six vouchers, so check each
// later maker for whether it should be set back there.
VoucherMember make_receipt()
{
    VoucherMember m;
    m.v_type = "RV";
    m.form_name = "Receipts";
    m.caption = "Reciept";
    m.menu_name = "mnu_rec";
    m.cash_narration_count = 1;
    m.other_narration_count = 2;
    m.party_side = PartySide::credited;
    m.party_list = AccountList::user_accounts;
    m.cash_list = AccountList::cash_and_bank;
    m.categories = {"ADVANCE", "AGAINST REF", "ON ACCOUNT"};
    m.bill_cutoff = BillCutoff::bill_date;
    // The text ends open, with a space, and goes with none_names_date below. The payment replaces
    // the sentence and clears the flag together; changing one alone would leave the wording and
    // the flag at odds.
    m.no_bills_message = "NO REFERENCES FOUND AS ON ";
    m.bills.none_names_date = true;
    m.bills.listing_tests_date = true;
    m.amount_rule = AmountRule::above_zero;
    m.total_prefix = "";
    // The payment switches off the true flags from here down to new_voucher_restarts_count, so
    // they hold for the receipt alone, except the last, which the journal and the contra switch on
    // again.
    m.parts.unaccounted_marker = true;
    m.parts.days = true;
    m.parts.auto_adjust = true;
    m.fields.date_edit_empties_bills = true;
    m.lines.party_change_clears_ledger = true;
    m.loading.accounts = LoadedAccounts::cleared;
    m.lines.delete_restores_account = true;
    m.lines.new_voucher_restarts_count = true;
    m.new_voucher_focus = Ctl::tex;
    // Fields without an entry, such as lis_cat and combo_bills, get an empty caption from
    // field_label. Later makers overwrite single entries, so a label added here appears on the
    // other screens too.
    m.labels = {
        {Ctl::tex, "&Date"},
        {Ctl::txt_vno, "V No"},
        {Ctl::combo_accounts, "Credit A/c"},
        {Ctl::tex1, "Due On"},
        {Ctl::combo_cash, "Debit A/c"},
        {Ctl::txt_rec_amt, "Amount"},
        {Ctl::txt_rec_no, "Rec. No."},
        {Ctl::txt_chq_no, "Chq. No."},
        {Ctl::tex_chq, "Chq. Dt."},
        {Ctl::opt_cur, "Current"},
        {Ctl::opt_post, "Post Date"},
        {Ctl::txt_narration, "Narration"},
        {Ctl::chk_acc, " Un Accounted"},
    };
    m.figure_captions = {
        {Figure::original, "Bill  Amt"},
        {Figure::settled, "Amt  Recd"},
        {Figure::balance, "Bill Balance"},
        {Figure::discount, "Disc"},
        {Figure::due, "Due  Dt"},
        {Figure::days, "Days"},
        {Figure::pending, "Total Of Pending Bills"},
    };
    // Headings and line_widths go together by position, 15 of each. Columns 1 and 3, the two
    // codes, and the unnamed 13 and 14 have width 0. A column added or moved must change in both
    // lists, and in the payment's headings as well.
    m.line_headings = {"Dr. / Cr. Act ", "ACCOUNT code", "Ref. / Bill", "REF CODE", "Rec No.",
                       "Chq No.",        "Chq Dt",       "Amount",      "Posting",  "Accounted?",
                       "Narration",      "SERIAL",       "CR ACCOUNT",  "",         ""};
    m.line_widths = {3000, 0, 1300, 0, 1200, 1200, 1100, 1700, 1000, 900, 5000, 900, 1100, 0, 0};
    // The voucher and the ledger print use the same report and differ in the paper they set, 8 x 4
    // against 8 x 6.
    m.voucher_print = {"acc_rpts/receipts.rpt", set_paper_form_8x4, QRect(0, 0, 1024, 740), 120};
    m.payin_print = {"acc_rpts/payinslip.rpt", set_paper_form_10x6, QRect(0, 0, 1024, 740), 120};
    m.ledger_print = {"acc_rpts/receipts.rpt", set_paper_form_8x6, QRect(0, 0, 1024, 740), 0};
    // The date must stay first and the account second, because the journal inserts its side
    // chooser by position, right after the first entry.
    m.focus_order = {
        Ctl::tex,         Ctl::combo_accounts,
        Ctl::lis_cat,     Ctl::combo_bills,
        Ctl::tex1,        Ctl::combo_cash,
        Ctl::txt_rec_amt, Ctl::txt_rec_no,
        Ctl::txt_chq_no,  Ctl::tex_chq,
        Ctl::opt_cur,     Ctl::txt_narration,
        Ctl::cmd_save,    Ctl::chk_acc,
        Ctl::Command3,    Ctl::cmd_print,
        Ctl::cmd_new,     Ctl::txt_vno,
        Ctl::Option1,     Ctl::Command1,
        Ctl::Command2,    Ctl::g1,
        Ctl::g2,
    };
    return m;
}

// The receipt with the sides of the double entry swapped: the account chosen
// is paid (debited) out of the cash or bank account, and its lines settle
// the party's open credit rows (the supplier bills purchases post).
VoucherMember make_payment()
{
    // Whatever is not set again below stays as the receipt has it, such as the party and cash
    // lists and the column widths. Journal, contra, debit and credit all descend from this record,
    // so a change here reaches them too.
    VoucherMember m = make_receipt();
    m.v_type = "PV";
    m.form_name = "payments";
    m.caption = "PAYMENT";
    m.menu_name = "mnu_pay";
    m.cash_narration_count = 20;
    m.other_narration_count = 21;
    m.party_side = PartySide::debited;
    m.categories = {"ADVANCE", "AGST REF", "ON ACCOUNT"};
    // The journal, contra, debit and credit records never set this again, so due_date holds for
    // every voucher but the receipt.
    m.bill_cutoff = BillCutoff::due_date;
    m.no_bills_message = "NO REFERENCES FOUND.";
    m.bills.none_names_date = false;
    m.bills.listing_tests_date = false;
    // A negative amount would raise a bill past what it was; 0 still posts.
    m.amount_rule = AmountRule::not_below_zero;
    m.total_prefix = "TOTAL PAYMENTS : ";
    m.parts.unaccounted_marker = false;
    m.parts.days = false;
    m.parts.auto_adjust = false;
    m.fields.date_edit_empties_bills = false;
    m.lines.party_change_clears_ledger = false;
    m.loading.accounts = LoadedAccounts::as_they_were;
    m.lines.delete_restores_account = false;
    m.lines.new_voucher_restarts_count = false;
    m.new_voucher_focus = Ctl::combo_accounts;
    m.fields.vno_selects_on_focus = true;
    // Assigning through the key replaces one caption and keeps the rest, so "Amount" and
    // "Narration" still come from the receipt.
    m.labels[Ctl::combo_accounts] = "Debit A/c";
    m.labels[Ctl::combo_cash] = "Credit A/c";
    m.labels[Ctl::txt_rec_no] = "Rec No";
    m.labels[Ctl::txt_chq_no] = "Chq No";
    m.labels[Ctl::tex_chq] = "Chq Dt";
    m.labels[Ctl::chk_acc] = "Un Accounted";
    // The whole map is replaced, so a figure left out here is gone rather than inherited:
    // Figure::days drops out, matching parts.days being off.
    m.figure_captions = {
        {Figure::original, "Bill Amount"}, {Figure::settled, "Amt Paid"},
        {Figure::balance, "Bill Balance"}, {Figure::discount, "Disc"},
        {Figure::due, "Due Date"},         {Figure::pending, "Total Of Pending Balance"},
    };
    m.line_headings = {"CREDIT ACCOUNT", "ACCOUNT code", "REF/BILL", "REF CODE", "REC NO",
                       "CHQ NO",         "CHQ DT",       "AMOUNT",   "POSTING",  "ACCOUNT?",
                       "NARRATION",      "SERIAL",       "",         "",         ""};
    // A null paper function stands where the receipt names one. The empty payin_print below
    // likewise clears the receipt's value, which would otherwise be carried along the chain.
    m.voucher_print = {"acc_rpts/payments.rpt", nullptr, QRect(0, 0, 800, 600), 0};
    m.payin_print = {};
    m.ledger_print = {"acc_rpts/payments.rpt", set_paper_form_8x6, QRect(0, 0, 1024, 768), 0};
    // std::erase removes by value and does nothing when the entry is absent. The four records
    // copied from this one lose both buttons from their order as well.
    std::erase(m.focus_order, Ctl::Command3);
    std::erase(m.focus_order, Ctl::Command2);
    return m;
}

// Every line a complete double entry between two accounts of the whole
// chart; the side of the line's own account is chosen per line.
VoucherMember make_journal()
{
    // Keeps the payment's due date cutoff, its amount rule and its message for no bills. The debit
    // note is copied from this record and the credit note from that, so the settings here shape
    // three screens.
    VoucherMember m = make_payment();
    m.v_type = "JV";
    m.form_name = "Journal";
    m.caption = "Journal";
    m.menu_name = "mnu_jou";
    m.cash_narration_count = 0;
    m.other_narration_count = 0;
    // No side is fixed, which is why combo_cr_dr joins the focus order at the end of this
    // function. The debit note fixes the side again and takes that control out.
    m.party_side = PartySide::per_line;
    m.party_list = AccountList::every_account;
    m.cash_list = AccountList::every_account;
    m.bills.by_number_value = true;
    m.total_prefix = "";
    // Debit and credit inherit this and show no total; the contra is copied from the payment and
    // is not affected.
    m.parts.total = false;
    m.same_account_focus = Ctl::combo_cash;
    m.lines.category_by_group = true;
    m.number_rule = NumberRule::none;
    m.lines.clears_numbers_after_add = true;
    m.loading.accounts = LoadedAccounts::first_line_chosen;
    m.lines.grid_names_second_only = true;
    m.lines.keeps_party_after_add = true;
    m.lines.new_voucher_restarts_count = true;
    // Esc only hides the calendar: the screen is closed by its window.
    m.window.esc_closes = false;
    m.window.esc_alike_in_every_field = true;
    m.no_bills_focus = Ctl::lis_cat;
    m.entry_category = int(Category::advance);
    m.parts.ledger = false;
    // The empty text has to be set: without it the payment's "Debit A/c" would stay, wrong for a
    // line whose side can be either.
    m.labels[Ctl::combo_accounts] = "";
    m.labels[Ctl::combo_cash] = "DEBIT ACCOUNT";
    m.labels[Ctl::tex1] = "DUE ON";
    m.labels[Ctl::chk_acc] = "No Accounts";
    m.figure_captions = {
        {Figure::original, "BILL  AMOUNT"}, {Figure::settled, "AMOUNT  RECD"},
        {Figure::balance, "BALANCE"},       {Figure::discount, "DISCOUNT"},
        {Figure::due, "DUE  DATE"},         {Figure::pending, "Total  Balance"},
    };
    // Only the first heading changes; the other 14 stay as the payment has them.
    m.line_headings[0] = "DEBIT ACCOUNT";
    m.voucher_print = {"acc_rpts/receipt.rpt", nullptr, QRect(0, 0, 800, 600), 0};
    m.ledger_print = {};
    // The order now starts tex, combo_cr_dr, combo_accounts, so the side is chosen before the
    // account.
    m.focus_order.insert(m.focus_order.begin() + 1, Ctl::combo_cr_dr);
    return m;
}

// Money moved between the firm's own cash and bank accounts: both lists
// offer them alone and every line is on account.
VoucherMember make_contra()
{
    // Copied from the payment and not from the journal, though several settings below match the
    // journal's. A change to one of those in make_journal does not arrive here and has to be made
    // twice. The journal's esc_closes and parts.ledger settings do not apply either.
    VoucherMember m = make_payment();
    m.v_type = "CE";
    m.form_name = "contra";
    m.caption = "Contra Entry";
    m.menu_name = "mnu_con";
    m.cash_narration_count = 0;
    m.other_narration_count = 0;
    // Turns the payment's side round: the first list is now the credited account and combo_cash
    // the debited one, as the two captions below say.
    m.party_side = PartySide::credited;
    m.party_list = AccountList::cash_and_bank_only;
    m.cash_list = AccountList::cash_and_bank_only;
    m.total_prefix = "";
    // The total of the money moved, beside its caption "VOUCHER TOTAL".
    m.parts.total = true;
    // Both lists offer the same accounts, so one account can be picked on both sides. The journal
    // sends the focus to combo_cash instead.
    m.same_account_focus = Ctl::combo_accounts;
    m.lines.category_by_group = true;
    m.number_rule = NumberRule::unless_cash_credited;
    m.lines.clears_numbers_after_add = true;
    m.loading.accounts = LoadedAccounts::first_line_chosen;
    m.lines.grid_names_second_only = true;
    m.lines.new_voucher_restarts_count = true;
    m.parts.period_views = true;
    m.window.esc_alike_in_every_field = true;
    m.fields.cheque_captions_toggle = true;
    m.entry_category = int(Category::advance);
    m.labels[Ctl::combo_accounts] = "Credit ( Received From )";
    m.labels[Ctl::combo_cash] = "Debit ( Received By )";
    m.labels[Ctl::tex_chq] = "Chq Date";
    m.labels[Ctl::tex1] = "DUE ON";
    m.figure_captions = {
        {Figure::original, "BILL AMOUNT"}, {Figure::settled, "AMOUNT RECD"}, {Figure::balance, "BALANCE"},
        {Figure::discount, "DISCOUNT"},    {Figure::due, "DUE DATE"},        {Figure::pending, "BALANCE"},
    };
    m.line_headings[0] = "DEBIT ACCOUNT";
    m.voucher_print = {"acc_rpts/receipt.rpt", nullptr, QRect(0, 0, 800, 600), 0};
    m.ledger_print = {};
    m.narration_max = 100;
    return m;
}

// The journal with the side fixed: the party (an account above the fixed
// chart) is debited and one of the other cash accounts (roots 27 to 30)
// credited. Its lines settle the party's open credit rows (the supplier
// bills purchases post) and name the party as the note's supplier. Opened
// by the voucher list and the ledger zoom; its number opens only a plain
// debit note.
VoucherMember make_debit()
{
    // Inherits the journal's report, number rule and Esc behaviour. Everything the journal opened
    // up for free choice, the side and the two account lists, is narrowed again below.
    VoucherMember m = make_journal();
    m.v_type = "DN";
    m.form_name = "debit";
    m.caption = "DEBIT NOTE";
    // register_voucher_menus sets no menu handler for an empty name, so this screen is reached by
    // its form name only.
    m.menu_name = "";
    m.party_side = PartySide::debited;
    m.party_list = AccountList::user_accounts;
    m.cash_list = AccountList::other_cash;
    m.bills.by_number_value = false;
    // A party that also stands in the account list is not refused.
    m.same_account_focus = Ctl::none;
    m.parts.panel_for_every_account = true;
    // This flag and opens_plain_only belong to the debit note alone. The credit note is copied
    // from this record and must clear both, as it must any further setting meant only for debit
    // notes.
    m.posting.writes_dn_act = true;
    m.loading.opens_plain_only = true;
    m.narration_max = 50;
    m.labels[Ctl::combo_accounts] = "DEBIT TO";
    m.labels[Ctl::combo_cash] = "CREDIT";
    m.labels[Ctl::txt_rec_amt] = "AMOUNT";
    m.labels[Ctl::txt_narration] = "NARRATION";
    m.labels[Ctl::txt_rec_no] = "REC NO";
    m.labels[Ctl::txt_chq_no] = "CHQ NO";
    m.labels[Ctl::tex_chq] = "CHQ DATE";
    m.figure_captions = {
        {Figure::original, "REF AMOUNT"}, {Figure::settled, "AMOUNT ADJ"}, {Figure::balance, "BALANCE"},
        {Figure::discount, "DISCOUNT"},   {Figure::due, "DUE DATE"},       {Figure::pending, "TOTAL BALANCE"},
    };
    m.line_headings[0] = "CREDIT ACCOUNT";
    // Takes out what the journal inserted, since the side is fixed here; the credit note inherits
    // the shortened order.
    std::erase(m.focus_order, Ctl::combo_cr_dr);
    return m;
}

// The debit note's mirror: the party credited, one of the other cash
// accounts debited; its lines settle the party's open debit rows (credit
// sales), numeric bill numbers by value first. Printed on 8 x 6 in.
VoucherMember make_credit()
{
    // Keeps the debit note's account lists, its narration limit of 50 and its unset
    // same_account_focus. The side, the bill order and the two debit-only flags are turned back
    // below.
    VoucherMember m = make_debit();
    m.v_type = "CN";
    m.form_name = "credit";
    m.caption = "CREDIT NOTE";
    m.menu_name = "mnu_act_cn";
    m.party_side = PartySide::credited;
    m.bills.by_number_value = true;
    m.posting.writes_dn_act = false;
    m.loading.opens_plain_only = false;
    // The debit note's captions are in capitals, so each one that should read otherwise is written
    // again here.
    m.labels[Ctl::combo_accounts] = "Note Issued To";
    m.labels[Ctl::combo_cash] = "On Account Of";
    m.labels[Ctl::txt_rec_amt] = "Amount";
    m.labels[Ctl::txt_narration] = "Narration";
    m.labels[Ctl::txt_rec_no] = "Rec No";
    m.labels[Ctl::txt_chq_no] = "Chq No";
    m.labels[Ctl::tex_chq] = "Chq Date";
    m.figure_captions = {
        {Figure::original, "BILL AMOUNT"}, {Figure::settled, "AMOUNT RECD"},
        {Figure::balance, "BALANCE"},      {Figure::discount, "DISC GIVEN"},
        {Figure::due, "DUE DATE"},         {Figure::pending, "PENDING AMOUNT"},
    };
    // The one record that sets this; the other five keep the default of VoucherMember.
    m.fields.narration_coloured = false;
    m.line_headings[0] = "DEBIT ACCOUNT";
    m.voucher_print = {"acc_rpts/cr_voucher.rpt", set_paper_form_8x6, QRect(0, 0, 1024, 740), 120};
    return m;
}

}  // namespace

const std::vector<VoucherMember>& voucher_members()
{
    // Built once, on the first call, and kept until the program ends. The addresses matter:
    // make_screen compares them to choose the form class, and the menu handlers keep pointers to
    // the records. A copied VoucherMember would match none of those tests and open as a credit
    // note, so pass records by reference and keep this list constant.
    static const std::vector<VoucherMember> members = {make_receipt(), make_payment(), make_journal(),
                                                       make_contra(),  make_debit(),   make_credit()};
    return members;
}

// Compares the code exactly, including case, and throws when no record has it. hand_voucher_over
// searches the list itself, so a type without a screen gives false there instead of an exception.
const VoucherMember& member_for_type(const QString& v_type)
{
    for (const VoucherMember& m : voucher_members())
        if (m.v_type == v_type)
            return m;
    throw std::out_of_range("no voucher screen for type " + v_type.toStdString());
}

// This and the five functions below return the same element on every call, which the address tests
// rely on. The code must equal the v_type its maker sets; changing only one of them makes the
// lookup throw.
const VoucherMember& receipt_member()
{
    return member_for_type("RV");
}

const VoucherMember& payment_member()
{
    return member_for_type("PV");
}

const VoucherMember& journal_member()
{
    return member_for_type("JV");
}

const VoucherMember& contra_member()
{
    return member_for_type("CE");
}

const VoucherMember& debit_member()
{
    return member_for_type("DN");
}

// make_screen has no test for this member: Credit is what remains when the other five do not
// match, so a seventh record would need its own test there.
const VoucherMember& credit_member()
{
    return member_for_type("CN");
}

}  // namespace tarvo::vouchers
