/*
 * Builds the three listing forms and runs the two that print. The party list and the purchase list
 * work alike: the button gathers the fields into a request, a plan function checks it, and the
 * form then either shows the refusal and moves the focus to the field it names, or prints the plan
 * and keeps the result in last_. The unaccounted bills have no button: their grid is filled while
 * the form is being built.
 */
#include "stock_list_forms.h"

#include "core/dates.h"
#include "core/msgbox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::credit_note_opening {

using masters::ControlRule;
using masters::KeyFilter;

namespace {

// Radio buttons under one parent exclude each other. Giving each group its own frame as parent is
// what lets a format and a display mode be chosen independently.
QRadioButton* option(QWidget* frame, QLayout* layout, const QString& name, const QString& caption)
{
    auto* o = new QRadioButton(caption, frame);
    o->setObjectName(name);
    layout->addWidget(o);
    return o;
}

// The caller needs the buttons to read the choice later and the frame to place it in its own
// layout, so both are handed back together.
struct DisplayFrame {
    QRadioButton* prv;
    QRadioButton* prt;
    QRadioButton* scr;
    QGroupBox* frame;
};

DisplayFrame display_frame(QWidget* form)
{
    auto* frame = new QGroupBox("Display Mode", form);
    auto* l = new QVBoxLayout(frame);
    // A braced list is evaluated from left to right, so the buttons enter the layout in the order
    // written here.
    DisplayFrame d{option(frame, l, "Optprv", "Draft Preview"), option(frame, l, "Optprt", "Draft Print"),
                   option(frame, l, "Optscr", "Screen / Inkjet / Laser"), frame};
    d.prv->setChecked(true);
    return d;
}

// Turns the field named by a refusal into the widget to focus. A form without a party box passes
// another widget in that place, as pur_lst does with tex1.
QWidget* field_of(const ListMessage& m, QWidget* party, QWidget* from, QWidget* to)
{
    switch (m.focus) {
        case ListMessage::Field::party:
            return party;
        case ListMessage::Field::from:
            return from;
        case ListMessage::Field::to:
            return to;
    }
    return from;
}

}  // namespace

// Screen is what remains when neither button is checked, so the third button need not be passed.
ListDisplay chosen_display(const QRadioButton* prv, const QRadioButton* prt)
{
    return prv->isChecked()   ? ListDisplay::draft_preview
           : prt->isChecked() ? ListDisplay::draft_print
                              : ListDisplay::screen;
}

PartyListForm::PartyListForm(SharedState& state, PartyListKind kind, QWidget* parent)
    : MasterForm(state, party_list_member(kind).form_name, party_list_member(kind).caption, KeyFilter::none,
                 parent),
      kind_(kind)
{
    // In Qt's mask notation this takes two digits in each of three places between fixed slashes,
    // and shows an underscore where a digit is still due.
    tex1 = masked_box("tex1", "99/99/99;_", QString());
    tex2 = masked_box("tex2", "99/99/99;_", QString());
    ControlRule own;
    own.own_filter = KeyFilter::none;
    combo_sup = list_box("combo_sup", QString(), own);

    auto* format = new QGroupBox("Report Format", this);
    auto* fl = new QVBoxLayout(format);
    Opt_det = option(format, fl, "Opt_det", "Detailed");
    Opt_sum = option(format, fl, "Opt_sum", "Summary");
    Opt_det->setChecked(true);
    const DisplayFrame d = display_frame(this);
    Optprv = d.prv;
    Optprt = d.prt;
    Optscr = d.scr;
    Cmd_show = button("Cmd_show", "&SHOW", QString());

    auto* grid = new QGridLayout;
    add_row(grid, "From", tex1);
    add_row(grid, "To", tex2);
    add_row(grid, "Party", combo_sup);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addWidget(format);
    outer->addWidget(d.frame);
    outer->addWidget(Cmd_show);
    connect(Cmd_show, &QPushButton::clicked, this, &PartyListForm::Cmd_show_Click);

    // The period offered runs from the start of the financial year to today.
    tex1->setText(fmt_short_date(state.fin_yr_start));
    tex2->setText(fmt_short_date(QDate::currentDate()));
    move(0, 0);
    if (party_list_member(kind).says_wait)
        box("Please Wait For Customer Names To Be Filled.", mb_information, "TARVO : Request");
    combo_sup->clear();
    // "ALL" takes index 0, so the party at parties_[i] stands at index i + 1 of the box.
    // Cmd_show_Click counts on this shift.
    combo_sup->addItem("ALL");
    guarded([this] { parties_ = list_parties(state_.conn, kind_); });
    for (const stock_in::ListEntry& p : parties_) combo_sup->addItem(p.text);
    // With no parties the box is left without a choice, so not even "ALL" counts as chosen.
    combo_sup->setCurrentIndex(parties_.empty() ? -1 : 0);
}

void PartyListForm::Cmd_show_Click()
{
    PartyListRequest r;
    r.kind = kind_;
    r.from_text = tex1->text();
    r.to_text = tex2->text();
    // The index is -1 for no choice, 0 for "ALL", and above that a party: index 3 means
    // parties_[2]. Both -1 and 0 set `all`, so party_chosen is what tells them apart.
    const int chosen = combo_sup->currentIndex();
    r.party_chosen = chosen >= 0;
    r.all = chosen <= 0;
    if (chosen > 0)
        r.party = parties_[size_t(chosen - 1)];
    r.detailed = Opt_det->isChecked();
    r.display = chosen_display(Optprv, Optprt);
    if (!Opt_det->isChecked() && !Opt_sum->isChecked())
        return;  // no template to open
    // The dates go in as typed; checking them is left to the plan, which answers with a refusal if
    // it cannot be printed.
    const ListPlan plan = plan_party_list(r);
    if (plan.refusal) {
        box(plan.refusal->text, mb_information, plan.refusal->title);
        field_of(*plan.refusal, combo_sup, tex1, tex2)->setFocus();
        return;
    }
    last_ = print_list(state_, plan);
}

pur_lst::pur_lst(SharedState& state, QWidget* parent)
    : MasterForm(state, "pur_lst", "Purchase List", KeyFilter::none, parent)
{
    tex1 = masked_box("tex1", "99/99/99;_", QString());
    tex2 = masked_box("tex2", "99/99/99;_", QString());
    auto* format = new QGroupBox("Report &Format", this);
    auto* fl = new QVBoxLayout(format);
    Opt1 = option(format, fl, "Opt1", "Bill Itemwise");
    opt2 = option(format, fl, "opt2", "Billwise");
    opt3 = option(format, fl, "opt3", "Daywise");
    Opt4 = option(format, fl, "Opt4", "Monthwise");
    Opt7 = option(format, fl, "Opt7", "Doctorwise");
    Opt1->setChecked(true);
    for (QRadioButton* o : {Opt1, opt2, opt3})
        connect(o, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                tex1->setEnabled(true);
        });
    const DisplayFrame d = display_frame(this);
    Optprv = d.prv;
    Optprt = d.prt;
    Optscr = d.scr;
    Command3 = button("Command3", "&SHOW", QString());

    auto* grid = new QGridLayout;
    add_row(grid, "From", tex1);
    add_row(grid, "To", tex2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addWidget(format);
    outer->addWidget(d.frame);
    outer->addWidget(Command3);
    connect(Command3, &QPushButton::clicked, this, &pur_lst::Command3_Click);

    tex1->setText(fmt_short_date(state.fin_yr_start));
    tex2->setText(fmt_short_date(QDate::currentDate()));
}

void pur_lst::Command3_Click()
{
    // Unlike the party list, this plan is also given the bounds of the financial year.
    const ListPlan plan = plan_purchase_list({tex1->text(), tex2->text(), chosen_display(Optprv, Optprt)},
                                             state_.fin_yr_start, state_.fin_yr_end);
    if (plan.refusal) {
        box(plan.refusal->text, mb_information, plan.refusal->title);
        // There is no party box here, so tex1 stands in for it.
        field_of(*plan.refusal, tex1, tex1, tex2)->setFocus();
        return;
    }
    last_ = print_list(state_, plan);
}

// Goes by the character alone, so the quote, the star and the hash are treated alike in whichever
// field the key was pressed.
bool pur_lst::form_key(QWidget* control, int key)
{
    Q_UNUSED(control);
    return key == '\'' || key == '*' || key == '#';
}

pur_unacc::pur_unacc(SharedState& state, QWidget* parent)
    : MasterForm(state, "pur_unacc", "Unaccounted Purchase Bills", KeyFilter::none, parent)
{
    setWindowFlags(windowFlags() & ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    g1 = grid("g1");
    // Ten columns are set up, but the rows below fill only the first four; the other six have
    // empty headings.
    setup_grid(g1, {"NAME", "PUR BILL NO", "BILL DATE", "I.P DATE", "", "", "", "", "", ""},
               {5300, 2000, 1200, 1200, 1000, 1000, 1000, 1000, 1000, 1000},
               {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft,
                Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft});
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(g1);
    // The bills are read once, here. A form that stays open goes on showing the bills of that
    // moment, even when its menu brings it forward again.
    guarded([this] {
        for (const UnaccountedBill& b : unaccounted_purchases(state_.conn))
            grid_add(g1, {b.name, b.pur_bill_no, fmt_short_date(b.bill_date), fmt_short_date(b.input_date)});
    });
    // Comes last, because the size hint depends on the layout and the grid set up above.
    setFixedSize(sizeHint());
}

}  // namespace tarvo::credit_note_opening
