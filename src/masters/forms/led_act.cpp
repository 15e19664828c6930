#include "led_act.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace tarvo::masters {

namespace {
const AccountScreen add_screen{
    "led_act",
    "Ledger Accounts - Add New",
    false,
    "Type new account name. Capslock need not be used. Max len - 50",
    "Select account type. use F4 to Open / Close list.",
    "Type opening balance.",
    "Type opening balance.",
    "Press 'C' for credit opening balance / 'D' for debit opening balance.",
    "Press 'C' for credit openig  balance / 'D' for debit opening balance.",
    "Combo5",
    "City./.Dist",
    "Select city name. Use F4 to Open/ Close List.",
    " Type/ Select State. Use F4 to Open / Close list. Max len - 50 ",
    "Command2",
    "Acount Type",
};
}  // namespace

led_act::led_act(SharedState& state, QWidget* parent) : AccountForm(state, add_screen, parent)
{
    Text2 = detail("tin");
    Text3 = detail("cst");
    Text5 = detail("addr1");
    Text6 = detail("addr2");
    Text7 = detail("credit_lmt_days");
    Text9 = detail("pin");
    Text10 = detail("ph");
    Text13 = detail("fax");
    Text14 = detail("credit_lmt_amt");
    Text15 = detail("disc");
    Text16 = detail("contact");
    Text17 = detail("licence2");
    Text18 = detail("licence1");
    Text19 = detail("e_mail");
    Combo5 = city;
    Command2 = save;
    connect(Command2, &QPushButton::clicked, this, &led_act::Command2_Click);
    Form_Load();
}

void led_act::Form_Load()
{
    move(0, 0);
    guarded([this] { fill_lists(false); });
}

void led_act::Form_Activate()
{
    // A group, city or state made meanwhile is offered; the choices stay.
    guarded([this] { fill_lists(true); });
}

void led_act::Command2_Click()
{
    if (!written([&] { return add_ledger_account(state_.conn, read_input()); }, "name"))
        return;
    // Ready for the next account of the same kind: the group and the two
    // "CR" / "DR" stay; the credit days are the last party's own.
    Text1->clear();
    for (QLineEdit* t :
         {Text2, Text3, Text5, Text6, Text7, Text9, Text10, Text13, Text16, Text17, Text18, Text19})
        t->clear();
    for (QLineEdit* t : {Text4, Text8, Text14, Text15}) t->setText("0.00");
    clear_choice(Combo5);
    guarded([this] { fill_lists(true); });  // the new state is offered at once
    clear_choice(Combo3);
    Text1->setFocus();
}

}  // namespace tarvo::masters
