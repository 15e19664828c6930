/*
 * Edits or deletes an existing ledger group. Choosing one in Combo2 loads its row into the name,
 * "Under" and tick controls; SAVE sends those controls back together with the key still chosen in
 * Combo2, and DELETE needs only that key. After either succeeds the fields are emptied and both
 * lists are read again, since a group can appear in both. Database work goes through guarded() or
 * written(), whose false result ends the step early.
 */
#include "led_grps_mod.h"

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
// &HFFFF00: the tick box's colour out of focus.
const QColor mod_tick_colour{0x00, 0xFF, 0xFF};
}  // namespace

led_grps_mod::led_grps_mod(SharedState& state, QWidget* parent)
    : MasterForm(state, "led_grps_mod", "Ledger Groups - Modify", KeyFilter::ledger_group, parent)
{
    ControlRule selection;
    selection.own_filter = KeyFilter::backslash;
    // The lambda reads Combo2 when it is called, not when it is made, so it can be written before
    // list_box has returned the control. With nothing chosen the index is -1 and the control may
    // not be left.
    selection.may_leave = [this] { return Combo2->currentIndex() >= 0; };
    selection.refused_help = text::invalid_selection;
    Combo2 = list_box("Combo2", "Select ledger group to be modified. Use F4 to Open /Close list.", selection);
    ControlRule name;
    // Only a completely empty name holds the user here; a name of blanks passes this test.
    name.may_leave = [this] { return !Text1->text().isEmpty(); };
    name.refused_help = text::invalid_data;
    Text1 = text_box("Text1", 50, "Make changes to group name. Max len - 50", name);
    Combo1 = list_box("Combo1", "Select  'Primary type / Group'. Use F4 to Open / Close list.");
    ControlRule tick;
    tick.leave_colour = mod_tick_colour;
    Check1 =
        check_box("Check1", "Does it affect gross profit ?", "Press space bar to Check / Uncheck.", tick);
    Label3 = new QLabel(this);
    Label3->setObjectName("Label3");
    Label4 = new QLabel(this);
    Label4->setObjectName("Label4");
    Command1 = button("Command1", "&SAVE", "Press Enter / Space Bar to save");
    Command2 = button("Command2", "&DELETE", "Press Enter / Space bar to delete the selected ledger group");
    Labhlp = make_help_label("Labhlp", "One Line Help");
    bind_field("group", Combo2);
    bind_field("name", Text1);
    bind_field("under", Combo1);

    auto* fields = new QGridLayout;
    add_row(fields, "Select ( &5 )", Combo2);
    add_row(fields, "Name", Text1);
    add_row(fields, "Under", Combo1);
    fields->addWidget(Label3, fields->rowCount(), 1);
    fields->addWidget(Label4, fields->rowCount(), 1);
    fields->addWidget(Check1, fields->rowCount(), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    fields->addLayout(buttons, fields->rowCount(), 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(fields);
    outer->addStretch(1);
    outer->addWidget(Labhlp);
    resize(560, 320);

    // activated fires only for a choice made by the user, so refilling Combo2 in code loads no
    // group. Combo1 uses currentIndexChanged, which also fires when code changes the index, and
    // Combo2_Click has to block it for that reason.
    connect(Combo2, qOverload<int>(&QComboBox::activated), this,
            [this] { guarded([this] { Combo2_Click(); }); });
    connect(Combo1, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { guarded([this] { Combo1_Click(); }); });
    connect(Command1, &QPushButton::clicked, this, &led_grps_mod::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &led_grps_mod::Command2_Click);
    Form_Load();
}

void led_grps_mod::Form_Load()
{
    move(0, 0);
    Check1->setHidden(true);
    // An empty Combo2 is reported but not treated as an error; the form still opens.
    guarded([this] {
        fill_lists();
        if (Combo2->count() == 0)
            box(ledger_group_text::none_modifiable, mb_ok, QString());
    });
    Combo2->setFocus();
}

void led_grps_mod::fill_lists()
{
    fill_list(Combo1, ledger_group_entries(state_.conn));
    fill_list(Combo2, modifiable_ledger_group_entries(state_.conn));
}

void led_grps_mod::Combo2_Click()
{
    const auto code = chosen_key(Combo2);
    if (!code)
        return;
    const auto group = load_group(state_.conn, *code);
    // The key came from the list, but the row may be gone by now. The fields are emptied so that
    // they do not go on showing another group.
    if (!group) {
        clear_fields();
        return;
    }
    Text1->setText(group->name);
    // A sub-group whose "Under" names no group shows no "Under" choice.
    {
        // Without the blocker, setting the index would run Combo1_Click, which may replace the
        // tick with the one the "Under" entry prescribes. findText gives -1 when no entry matches
        // exactly, and that leaves Combo1 without a choice.
        const QSignalBlocker block(Combo1);
        Combo1->setCurrentIndex(Combo1->findText(group->d_type, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    const QString under = Combo1->currentIndex() >= 0 ? Combo1->currentText() : QString();
    // Only gross_profit_shown is used from this result; the tick itself comes from the row.
    const UnderChoice c = under_choice(under, group_named(state_.conn, under));
    // The box shows the group's own flag, which SAVE writes back.
    Check1->setChecked(group->eff_pl_act == 1);
    Check1->setHidden(!c.gross_profit_shown);
}

// Runs when "Under" changes, and here the new parent may overrule the group's own flag. A group
// loaded with eff_pl_act 1 loses its tick if the new entry's gross_profit_ticked holds false, and
// keeps it if that optional is empty.
void led_grps_mod::Combo1_Click()
{
    if (Combo1->currentIndex() < 0)
        return;
    const QString chosen = Combo1->currentText();
    const UnderChoice c = under_choice(chosen, group_named(state_.conn, chosen));
    Check1->setHidden(!c.gross_profit_shown);
    if (c.gross_profit_ticked)
        Check1->setChecked(*c.gross_profit_ticked);
}

// Leaves Combo2 alone, so the chosen key outlives this call until fill_lists rebuilds the list.
void led_grps_mod::clear_fields()
{
    Text1->clear();
    clear_choice(Combo1);
    Check1->setChecked(false);
    Check1->setHidden(true);
    Label3->clear();
    Label4->clear();
}

void led_grps_mod::Command1_Click()
{
    GroupInput in;
    in.name = Text1->text();
    in.under = Combo1->currentIndex() >= 0 ? Combo1->currentText() : QString();
    // A hidden box counts as not ticked, whatever it was set to when the group was loaded.
    in.affects_gross_profit = !Check1->isHidden() && Check1->isChecked();
    // The key is passed on as an optional, so a missing choice is left to modify_ledger_group. If
    // the write does not go through, the edited fields stay for another try.
    if (!written([&] { return modify_ledger_group(state_.conn, chosen_key(Combo2), in); }, "name"))
        return;
    clear_fields();
    // Both lists show the names as they now read.
    guarded([this] { fill_lists(); });
    Combo2->setFocus();
}

// Deletes in two stages: the reasons against it are looked up before the question is asked, so the
// user is not asked to confirm a delete already known to be refused. The delete then returns its
// own result, which can still be a refusal. Without a chosen group, both stages are skipped and
// only the focus moves.
void led_grps_mod::Command2_Click()
{
    const auto code = chosen_key(Combo2);
    if (code) {
        std::optional<Refusal> refusal;
        if (!guarded([&] { refusal = ledger_group_delete_refusal(state_.conn, *code); }))
            return;
        if (refusal) {
            tell(*refusal);
        } else {
            if (box(ledger_group_text::delete_question, mb_yes_no + mb_question, text::title_confirmation) ==
                ans_yes) {
                SaveResult r;
                // False means that the call itself did not complete, so r holds no outcome to
                // report.
                if (!guarded([&] { r = delete_ledger_group(state_.conn, *code); }))
                    return;
                if (r.kind == SaveResult::refused)
                    tell(r.refusal);
                else if (r.kind == SaveResult::failed)
                    tell_failure(r.tx, "group");
                else {
                    // Fields and lists change only after a completed delete; a refusal, a failure
                    // or an answer other than yes leaves them as they were.
                    clear_fields();
                    guarded([this] { fill_lists(); });
                }
            }
        }
    }
    Combo2->setEnabled(true);
    Combo2->setFocus();
}

}  // namespace tarvo::masters
