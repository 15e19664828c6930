/*
 * Builds the screen that adds a ledger group and drives it from three signals. Typing re-cases the
 * name, picking an "Under" entry looks up what that entry allows and sets the labels and tick box
 * to match, and SAVE gathers the controls into one GroupInput for add_ledger_group. The widgets
 * hold the only state between these steps, so a write that does not go through leaves the entry on
 * screen to be corrected.
 */
#include "led_grps_add.h"

#include "core/helpers.h"
#include "masters/ledger_groups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvo::masters {

namespace {
// &HA3BF60: the tick box's colour out of focus.
const QColor tick_colour{0x60, 0xBF, 0xA3};
}  // namespace

led_grps_add::led_grps_add(SharedState& state, QWidget* parent)
    : MasterForm(state, "led_grps_add", "Ledger Groups - Add New", KeyFilter::ledger_group, parent)
{
    Text1 = text_box("Text1", 50, "Type New Group Name. Capslock Need Not Be Used. Max Len - 50");
    Combo1 = list_box("Combo1", "Select  'Primary Type / Group. Use F4 To Open / Close List");
    ControlRule tick;
    tick.leave_colour = tick_colour;
    Check1 =
        check_box("Check1", "Does it afftect gross profit ?", "PRESS SPACE BAR TO CHECK / UNCHECK.", tick);
    Label3 = new QLabel(this);
    Label3->setObjectName("Label3");
    Label4 = new QLabel(this);
    Label4->setObjectName("Label4");
    Command1 = button("Command1", "&SAVE", "Press Enter / Space to SAVE");
    Label5 = make_help_label("Label5", "One Line Help");
    bind_field("name", Text1);
    bind_field("under", Combo1);

    auto* fields = new QGridLayout;
    add_row(fields, "Name", Text1);
    add_row(fields, "Under", Combo1);
    fields->addWidget(Label3, fields->rowCount(), 1);
    fields->addWidget(Label4, fields->rowCount(), 1);
    fields->addWidget(Check1, fields->rowCount(), 1);
    fields->addWidget(Command1, fields->rowCount(), 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(fields);
    outer->addStretch(1);
    outer->addWidget(Label5);
    resize(560, 300);

    connect(Text1, &QLineEdit::textChanged, this, &led_grps_add::Text1_Change);
    connect(Combo1, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { guarded([this] { Combo1_Click(); }); });
    connect(Command1, &QPushButton::clicked, this, &led_grps_add::Command1_Click);
    // Runs last because it hides Check1 and fills Combo1, which must exist by then.
    Form_Load();
}

void led_grps_add::Form_Load()
{
    // Shown where the main window puts it, not at the top left.
    Check1->setHidden(true);
    guarded([this] { fill_list(Combo1, ledger_group_entries(state_.conn)); });
}

void led_grps_add::Text1_Change()
{
    // Capitals after each blank and full stop as the name is typed.
    QString t = Text1->text().toLower();
    // The text was lowered first, so capitals typed elsewhere in a word are lost: "SUNDRY DEBTORS"
    // becomes "Sundry Debtors".
    proper_case(t, " ", ".", QString());
    if (t == Text1->text())
        return;
    // setText puts the caret at the end, so its place is kept for edits in mid-name. The blocker
    // stops setText from calling this slot again.
    const int caret = Text1->cursorPosition();
    const QSignalBlocker block(Text1);
    Text1->setText(t);
    Text1->setCursorPosition(caret);
}

void led_grps_add::Combo1_Click()
{
    // An index of -1 comes from a list being cleared, not from a choice.
    if (Combo1->currentIndex() < 0)
        return;
    const QString chosen = Combo1->currentText();
    const UnderChoice c = under_choice(chosen, group_named(state_.conn, chosen));
    Label3->setText(c.label3);
    Label4->setText(c.label4);
    Check1->setHidden(!c.gross_profit_shown);
    // An empty optional means the entry prescribes no tick, so the box keeps the state it had.
    if (c.gross_profit_ticked)
        Check1->setChecked(*c.gross_profit_ticked);
}

void led_grps_add::Command1_Click()
{
    GroupInput in;
    in.name = Text1->text();
    in.under = Combo1->currentIndex() >= 0 ? Combo1->currentText() : QString();
    // isHidden() tests the box's own flag, while isVisible() would also be false when a parent is
    // not shown. A tick left on a hidden box is saved as false.
    in.affects_gross_profit = !Check1->isHidden() && Check1->isChecked();
    if (!written([&] { return add_ledger_group(state_.conn, in); }, "name"))
        return;
    // Reached only after a successful write; the fields go back to how Form_Load left them.
    Text1->clear();
    clear_choice(Combo1);
    Check1->setChecked(false);
    Check1->setHidden(true);
    Label3->clear();
    Label4->clear();
    // The new group is offered as "Under" at once.
    guarded([this] { fill_list(Combo1, ledger_group_entries(state_.conn)); });
    Text1->setFocus();
}

}  // namespace tarvo::masters
