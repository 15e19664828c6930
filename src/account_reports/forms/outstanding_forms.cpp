/*
 * Holds two independent screens that list open bills. Each gathers its check boxes, dates and
 * radio buttons into a request, has plan_payables or plan_receivables turn it into a plan, and
 * passes the plan to print_outstanding_list unless it carries a refusal. Their check boxes follow
 * different rules: payables keeps exactly one date choice on, receivables at most one. Only
 * payables reads accounts from the database, for its party list and particulars panel.
 */
#include "outstanding_forms.h"

#include "account_reports/outstanding_lists.h"
#include "core/msgbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::account_reports {

namespace {

QCheckBox* option_box(QWidget* parent, const QString& name, const QString& caption, bool checked)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    c->setChecked(checked);
    return c;
}

// The box of a choice that is not checked takes no part in the key order.
void take_part(QWidget* box, bool on)
{
    // NoFocus shuts out both the Tab key and the mouse, but the box stays enabled and its text is
    // still read into the request; the check box flags tell which entry applies.
    box->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

}  // namespace

// ---------------------------------------------------------------- payables

payables::payables(SharedState& state, QWidget* parent) : ReportForm(state, "payables", "Payables", parent)
{
    DateRule due_rule;
    due_rule.not_a_date = {DateTell::How::box, "INVALID DATE", invalid_title, mb_information};
    Check1 = option_box(this, "Check1", "Due Date On / Before", true);
    tex1 = date_box("tex1", due_rule);
    Check2 = option_box(this, "Check2", "Bill Date On / Before", false);
    tex2 = date_box("tex2");
    take_part(tex2, false);
    const Options format =
        option_frame("Report &Format", {"Option1", "Option2"}, {"Groupwise", "Party, Billwise"}, 0);
    // The option frame hands back three buttons and only two have a caption here, so the spare one
    // is hidden.
    format.third->hide();
    Option1 = format.first;
    Option2 = format.second;
    masters::ControlRule chosen;
    // A party is required only in the party-wise format; under Groupwise the list may be left
    // without a choice. Combo1 is reached through this when the rule runs, so the rule can be made
    // before the list is assigned.
    chosen.may_leave = [this] { return !Option2->isChecked() || Combo1->currentIndex() >= 0; };
    Combo1 = list_box("Combo1", QString(), chosen);
    Combo1->setEnabled(false);
    g = particulars_panel();
    g->setFixedSize(420, 130);
    const Options mode = display_frame(
        "&Display Mode", {"Draft Print", "Draft Preview", "Screen / Inkjet / Laser"}, Optprt, Optprv, Optscr);
    Optscr->setChecked(true);
    Command1 = button("Command1", "&SHOW", QString());

    auto* dates = new QGridLayout;
    dates->addWidget(Check1, 0, 0);
    dates->addWidget(tex1, 0, 1);
    dates->addWidget(Check2, 1, 0);
    dates->addWidget(tex2, 1, 1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(format.frame);
    auto* party = new QVBoxLayout;
    party->addWidget(Combo1);
    party->addWidget(g);
    middle->addLayout(party);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(dates);
    outer->addLayout(middle);
    outer->addWidget(mode.frame);
    outer->addWidget(Command1);

    connect(Check1, &QCheckBox::clicked, this, &payables::Check1_Click);
    connect(Check2, &QCheckBox::clicked, this, &payables::Check2_Click);
    // Two exclusive buttons always change together, so Option1's toggle alone reports a switch in
    // either direction, and Option2_Click reads the new state from Option2.
    connect(Option1, &QRadioButton::toggled, this, [this] { Option2_Click(); });
    connect(Combo1, qOverload<int>(&QComboBox::activated), this, [this] { Combo1_Click(); });
    connect(Command1, &QPushButton::clicked, this, &payables::Command1_Click);
    Form_Load();
}

void payables::Form_Load()
{
    std::vector<AccountEntry> parties;
    if (!guarded([&] { parties = party_accounts(state_.conn); }))
        return;
    if (parties.empty()) {
        box("NO LEDGER ACCOUNTS FOUND.", mb_critical, particulars_missing_title);
        return;
    }
    // ALL goes in front with code 0, so index 0 selects it below. Being under 101, that code also
    // makes Combo1_Click hide the panel.
    parties.insert(parties.begin(), AccountEntry{"ALL", 0});
    fill_accounts(Combo1, parties);
    Combo1->setCurrentIndex(0);
}

// Exactly one of the two dates chooses: checking one clears the other and
// empties its box; clearing one checks the other.
void payables::Check1_Click()
{
    // setChecked does not emit clicked, so Check2_Click is not set off in return. Unticking Check1
    // ticks Check2, empties tex1, takes it out of the key order and brings tex2 in.
    Check2->setChecked(!Check1->isChecked());
    if (Check1->isChecked())
        tex2->clear();
    else
        tex1->clear();
    take_part(tex1, Check1->isChecked());
    take_part(tex2, Check2->isChecked());
}

void payables::Check2_Click()
{
    // Check1 is set to the opposite first, so that Check1_Click arrives back at the state just
    // clicked. Ticking Check2 clears Check1, and the call then sets Check2 to ticked again and
    // empties tex1; the clearing rules thus stand in one place.
    Check1->setChecked(!Check2->isChecked());
    Check1_Click();
}

void payables::Option2_Click()
{
    // Enabling must come before setFocus, since a disabled control cannot take the focus.
    Combo1->setEnabled(Option2->isChecked());
    if (Option2->isChecked())
        Combo1->setFocus();
}

void payables::Combo1_Click()
{
    const auto a = chosen_account(Combo1);
    if (!a || a->code < 101) {
        g->hide();
        return;
    }
    // Keeps two outcomes apart: a failed read ends at guarded, while a read that finds no
    // particulars leaves this empty and gets its own message.
    std::optional<QStringList> lines;
    if (!guarded([&] { lines = account_particulars(state_.conn, a->code, false); }))
        return;
    if (!lines) {
        box(particulars_missing_text, mb_critical, particulars_missing_title);
        return;
    }
    show_lines(g, *lines);
}

void payables::Command1_Click()
{
    // Both date texts are sent, and by_due_date says which one counts; the box of the other choice
    // was emptied when the choice changed.
    PayablesRequest r;
    r.by_due_date = Check1->isChecked();
    r.due_text = tex1->text();
    r.bill_text = tex2->text();
    r.party_wise = Option2->isChecked();
    r.display = display(Optprt, Optscr);
    const ListPlan plan = plan_payables(state_, r);
    if (stopped(plan.refusal, false))
        return;
    last_ = print_outstanding_list(state_, plan);
}

// ---------------------------------------------------------------- receivables

receivables::receivables(SharedState& state, QWidget* parent)
    : ReportForm(state, "receivables", "Receivables", parent)
{
    DateRule rule;
    rule.not_a_date = {DateTell::How::box, "INVALID DATE", "INVALID DATA", mb_information};
    Check2 = option_box(this, "Check2", "Bill Date On / Before", true);
    tex2 = date_box("tex2", rule);
    Check3 = option_box(this, "Check3", "No Of Days After Due", false);
    Text1 = text_box("Text1", 10, QString());
    // The preset is there from the start although Check3 is clear, so ticking Check3 offers 60
    // days at once. The handlers never empty this box, so a changed number survives switching
    // choices.
    Text1->setText("60");
    take_part(Text1, false);
    const Options selection =
        option_frame("&Report Selection", {"Opt2", "Opt3"}, {"Groupwise", "Partywise"}, 1);
    selection.third->hide();
    Opt2 = selection.first;
    Opt3 = selection.second;
    const Options format = option_frame("Report &Format", {"Opt5", "Opt6"}, {"Billwise", "Summary"}, 1);
    format.third->hide();
    Opt5 = format.first;
    Opt6 = format.second;
    const Options mode = display_frame(
        "&Display Mode", {"Draft Print", "Draft Preview", "Screen / Inkjet / Laser"}, Optprt, Optprv, Optscr);
    Command1 = button("Command1", "&SHOW", QString());

    auto* choices = new QGridLayout;
    choices->addWidget(Check2, 0, 0);
    choices->addWidget(tex2, 0, 1);
    choices->addWidget(Check3, 1, 0);
    choices->addWidget(Text1, 1, 1);
    auto* frames = new QHBoxLayout;
    frames->addWidget(selection.frame);
    frames->addWidget(format.frame);
    frames->addWidget(mode.frame);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(choices);
    outer->addLayout(frames);
    outer->addWidget(Command1);
    connect(Check2, &QCheckBox::clicked, this, &receivables::Check2_Click);
    connect(Check3, &QCheckBox::clicked, this, &receivables::Check3_Click);
    connect(Command1, &QPushButton::clicked, this, &receivables::Command1_Click);
}

// Checking one choice clears the other; clearing one leaves the other, so
// both may be clear (every open bill).
void receivables::Check2_Click()
{
    // With Check3 ticked, a click on Check2 clears Check3, brings tex2 into the key order and
    // takes Text1 out. A second click clears Check2 and leaves both boxes out. Both are set each
    // time because either choice may have changed.
    if (Check2->isChecked())
        Check3->setChecked(false);
    take_part(tex2, Check2->isChecked());
    take_part(Text1, Check3->isChecked());
}

void receivables::Check3_Click()
{
    // Mirrors Check2_Click. Clearing the other box in code emits no clicked signal, so the two
    // handlers do not call each other.
    if (Check3->isChecked())
        Check2->setChecked(false);
    take_part(tex2, Check2->isChecked());
    take_part(Text1, Check3->isChecked());
}

void receivables::Command1_Click()
{
    // Both flags may be false together, which asks for the bills without a date or day limit. The
    // days go over as typed, so judging the number is left to the plan.
    ReceivablesRequest r;
    r.by_bill_date = Check2->isChecked();
    r.bill_text = tex2->text();
    r.by_days = Check3->isChecked();
    r.days_text = Text1->text();
    r.party_wise = Opt3->isChecked();
    r.summary = Opt6->isChecked();
    r.display = display(Optprt, Optscr);
    const ListPlan plan = plan_receivables(state_, r);
    // A refusal with an empty text is sorted out before stopped is asked, so this case only moves
    // the focus.
    if (plan.refusal && plan.refusal->text.isEmpty()) {
        Text1->setFocus();  // a negative number of days: no message
        return;
    }
    if (stopped(plan.refusal, false))
        return;
    // Reached only with an accepted plan, so after a refusal last_ keeps the result of the earlier
    // print.
    last_ = print_outstanding_list(state_, plan);
}

}  // namespace tarvo::account_reports
