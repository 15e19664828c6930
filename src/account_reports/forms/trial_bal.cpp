/*
 * Collects the period, the accounts to list, the layout and the display mode of a trial balance
 * and runs it. The constructor builds the controls and presets them, with the whole financial year
 * as the period. The click copies them into a request, lets fill_trial_balance prepare the data,
 * and runs the report only when that neither failed nor was refused.
 */
#include "trial_bal.h"

#include "account_reports/trial_balance.h"
#include "core/dates.h"
#include "core/msgbox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tarvo::account_reports {

trial_bal::trial_bal(SharedState& state, QWidget* parent)
    : ReportForm(state, "trial_bal", "Trial Balance", parent)
{
    DateRule rule;
    rule.not_a_date = {DateTell::How::box, "INVALID DATE", invalid_title, mb_information};
    rule.outside_year = {DateTell::How::box, outside_year_text, invalid_title, mb_information};
    tex1 = date_box("tex1", rule);
    tex2 = date_box("tex2", rule);

    auto* selection = new QGroupBox("&Report Selection", this);
    auto* sl = new QVBoxLayout(selection);
    // Pointers to the members let one loop make and name the five buttons; their order here is the
    // order Command1_Click reads them in.
    QRadioButton** opts[] = {&Opt1, &Opt2, &Opt3, &Opt4, &Opt5};
    const char* captions[] = {"All Accounts", "All Relevent Accounts In The Given Period.",
                              "Closing Balance Not Equal To Zero", "Debit Closing Balance",
                              "Credit Closing Balance"};
    for (int i = 0; i < 5; ++i) {
        *opts[i] = new QRadioButton(captions[i], selection);
        (*opts[i])->setObjectName(QString("Opt%1").arg(i + 1));
        sl->addWidget(*opts[i]);
    }
    Opt2->setChecked(true);
    const Options format = option_frame("Report &Format", {"Option1", "Option11", "Option12"},
                                        {"Print As Closing Balance", "Parent Groupwise", "Sub Groupwise"}, 2);
    Option1 = format.first;
    Option11 = format.second;
    Option12 = format.third;
    // The screen button comes first here, whereas display_frame fixes the draft print button as
    // first, so the members are assigned by hand.
    const Options mode = option_frame("&Display Mode", {"Optscr", "Optprv", "Optprt"},
                                      {"Screen / Inkjet / Laser", "Draft Preview", "Draft Print"}, 1);
    Optscr = mode.first;
    Optprv = mode.second;
    Optprt = mode.third;
    Command1 = button("Command1", "&SHOW", QString());

    auto* dates = new QGridLayout;
    add_row(dates, "From", tex1);
    add_row(dates, "To", tex2);
    auto* frames = new QHBoxLayout;
    frames->addWidget(selection);
    auto* right = new QVBoxLayout;
    right->addWidget(format.frame);
    right->addWidget(mode.frame);
    frames->addLayout(right);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(dates);
    outer->addLayout(frames);
    outer->addWidget(Command1);
    connect(Command1, &QPushButton::clicked, this, &trial_bal::Command1_Click);

    tex1->setText(fmt_short_date(state.fin_yr_start));
    tex2->setText(fmt_short_date(state.fin_yr_end));
}

void trial_bal::Command1_Click()
{
    TrialBalanceRequest r;
    r.from_text = tex1->text();
    r.to_text = tex2->text();
    const QRadioButton* opts[] = {Opt1, Opt2, Opt3, Opt4, Opt5};
    // The button's place becomes the enum value, so the captions, the members and TrialSelection
    // must keep one order. With the preset Opt2 checked, i is 1 and the selection is
    // TrialSelection(1).
    for (int i = 0; i < 5; ++i)
        if (opts[i]->isChecked())
            r.selection = TrialSelection(i);
    r.format = Option12->isChecked()   ? TrialFormat::sub_groupwise
               : Option11->isChecked() ? TrialFormat::parent_groupwise
                                       : TrialFormat::closing_balance;
    r.display = display(Optprt, Optscr);
    TrialFill fill;
    // When guarded returns false the click ends before fill is read, and last_ keeps the result of
    // the earlier run; the same holds when stopped returns true.
    if (!guarded([&] { fill = fill_trial_balance(state_, r); }))
        return;
    if (stopped(fill.refusal, fill.busy, fill.failure))
        return;
    last_ = run_report(state_, fill.run);
}

}  // namespace tarvo::account_reports
