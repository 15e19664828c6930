/*
 * Changes or deletes an existing ledger account chosen in Combo4. Form_Activate() fills the lists
 * and blanks the boxes, Combo4_Click() loads the chosen account into them, and the save and delete
 * handlers work on the key still chosen in Combo4. After a successful change or deletion the
 * screen is emptied, so the next account has to be picked afresh. The boxes themselves belong to
 * AccountForm; the members here are second names for the same widgets.
 */
#include "led_act_mod.h"

#include "masters/chart_of_accounts.h"
#include "masters/manufacturers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace tarvo::masters {

namespace {
// The values are matched to AccountScreen by position. Most are strings, so two swapped lines
// would still compile and show the wrong text.
const AccountScreen modify_screen{
    "led_act_mod",
    "Ledger Accounts - Modify",
    true,
    "Type new account Name. ' CAPSLOCK ' Need not be used. Max len - 50 .",
    "Select account type. Use F4 to Open / Close list.",
    "Type opening balance.",
    "Type unaccounted opening balance.",
    "Press 'C' for credit balance or 'D' for debit balance.",
    "Press 'C' for credit balance or 'D' for debit balance.",
    "Combo7",
    "City / Dist",
    "Select city name. Use F4 to Open / Close list.",
    " SELECT / TYPE STATE. MAX LEN - 50. USE F4 TO OPEN / CLOSE LIST .",
    "Command5",
    "Account Type",
};
}  // namespace

led_act_mod::led_act_mod(SharedState& state, QWidget* parent) : AccountForm(state, modify_screen, parent)
{
    // detail() gives a null pointer for a column it does not know, so these keys must match
    // account_boxes() exactly.
    Text2 = detail("tin");
    Text3 = detail("cst");
    Text5 = detail("addr1");
    Text6 = detail("addr2");
    Text9 = detail("pin");
    Text10 = detail("ph");
    Text13 = detail("fax");
    // The numbering differs from the add screen: there Text14 is the credit limit amount and Text7
    // the days, here Text14 is the days and Text20 the amount.
    Text14 = detail("credit_lmt_days");
    Text15 = detail("disc");
    Text16 = detail("contact");
    Text17 = detail("licence2");
    Text18 = detail("licence1");
    Text19 = detail("e_mail");
    Text20 = detail("credit_lmt_amt");
    Combo7 = city;
    Command5 = save;
    Text14->setText("0");
    Text20->setText("0.00");
    // Qt sends activated only when the user picks an entry, so refilling or resetting Combo4 from
    // code does not load an account.
    connect(Combo4, qOverload<int>(&QComboBox::activated), this,
            [this] { guarded([this] { Combo4_Click(); }); });
    connect(Command5, &QPushButton::clicked, this, &led_act_mod::Command5_Click);
    connect(Command4, &QPushButton::clicked, this, &led_act_mod::Command4_Click);
    move(0, 0);
}

void led_act_mod::Form_Activate()
{
    // Every return to the screen starts over: an account must be chosen again.
    move(0, 0);
    guarded([this] {
        fill_lists(false);
        fill_list(Combo4, account_entries(state_.conn));
    });
    Combo2->setCurrentText("CR");
    clear_boxes();
}

void led_act_mod::clear_boxes()
{
    Text1->clear();
    // The loop comes first because it blanks the detail boxes, including the two credit limits
    // that get their zeros back below.
    for (const AccountBox& b : account_boxes()) clear_box(b.column);
    Text4->setText("0.00");
    Text14->setText("0");
    Text20->setText("0.00");
    Check2->setChecked(false);
    // Loading a default account locks the name and group, so they are unlocked here for whatever
    // is chosen next.
    Text1->setEnabled(true);
    Combo1->setEnabled(true);
}

void led_act_mod::Combo4_Click()
{
    const auto code = chosen_key(Combo4);
    if (!code)
        return;
    // The row is read before any box is touched, so an account that cannot be found leaves the
    // screen as it was.
    const auto row = load_account(state_.conn, *code);
    if (!row) {
        box(ledger_account_text::not_retrieved + text::support_telephone, mb_critical,
            text::title_not_traced);
        Combo4->setFocus();
        return;
    }
    set_balance(Text4, Combo2, row->opbal);
    set_balance(Text8, Combo6, row->un_opbal);
    // Every box is filled, an empty one from a null column, so that nothing
    // of the account shown before stays.
    for (auto it = row->boxes.cbegin(); it != row->boxes.cend(); ++it) clear_box(it.key(), it.value());
    Combo3->setEditText(row->state);
    Check2->setChecked(row->stop_billing);
    choose_key(Combo1, row->type);
    // The group was set from code, so its description and layout are applied by calling the
    // handler directly.
    Combo1_Click();
    choose_key(Combo7, row->city);
    // Accounts with codes up to and including default_account_max keep their name and group; their
    // other boxes can still be edited.
    const bool user_account = row->code > default_account_max;
    Text1->setEnabled(user_account);
    Combo1->setEnabled(user_account);
    Text1->setText(row->name);
}

void led_act_mod::Command5_Click()
{
    // The key is passed on even when nothing is chosen, leaving that case to
    // modify_ledger_account(). If the write does not go through, the typed values stay.
    if (!written([&] { return modify_ledger_account(state_.conn, chosen_key(Combo4), read_input()); }, "account"))
        return;
    const QString un_opbal = Text8->text();
    clear_boxes();
    Text8->setText(un_opbal);
    clear_choice(Combo3);
    clear_choice(Combo1);
    Combo1_Click();
    // A changed name is listed as it now reads.
    guarded([this] { fill_list(Combo4, account_entries(state_.conn)); });
    Combo4->setFocus();
}

void led_act_mod::Command4_Click()
{
    const auto code = chosen_key(Combo4);
    if (!code) {
        Combo4->setFocus();
        return;
    }
    // Asked before the question, so the user is not made to confirm a deletion that would be
    // refused. The deletion itself can still refuse, and that is handled in the same way further
    // down.
    std::optional<Refusal> refusal;
    if (!guarded([&] { refusal = ledger_account_delete_refusal(state_.conn, *code); }))
        return;
    if (refusal) {
        tell(*refusal);
        Combo4->setFocus();
        return;
    }
    // The second button, No, is the default, so a stray Enter does not delete the account.
    if (box(ledger_account_text::delete_question, mb_yes_no + mb_question + mb_default2,
            ledger_account_text::title_delete_question) != ans_no) {
        SaveResult r;
        if (!guarded([&] { r = delete_ledger_account(state_.conn, *code); }))
            return;
        if (r.kind == SaveResult::refused) {
            tell(r.refusal);
            Combo4->setFocus();
            return;
        }
        if (r.kind == SaveResult::failed) {
            tell_failure(r.tx, "account");
            return;
        }
        {
            const QSignalBlocker block(Combo4);
            // Removing the current entry makes Qt select a neighbour. Resetting the index to -1
            // keeps that other account from standing ready for the next DELETE.
            Combo4->removeItem(Combo4->currentIndex());
            Combo4->setCurrentIndex(-1);
        }
        clear_boxes();
        clear_choice(Combo1);
        Combo1_Click();
        Combo2->setCurrentIndex(-1);
        clear_choice(Combo3);
        clear_choice(Combo7);
    }
    // Reached after an answer of No as well, with the account still chosen and its boxes
    // unchanged.
    Combo4->setEnabled(true);
    Combo4->setFocus();
}

}  // namespace tarvo::masters
