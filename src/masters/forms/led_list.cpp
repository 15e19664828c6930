/*
 * Offers two option forms that print lists of ledger accounts. Each form builds its radio buttons
 * in frames, and SHOW turns the checked ones into enum values, asks account_list_report or
 * opening_balance_report for a report description, and lets list_print combine it with the display
 * mode for print_master_list. The shared rpt_ fields are cleared at the start of each run, because
 * they outlive the form.
 */
#include "led_list.h"

#include "list_printing.h"
#include "masters/account_lists.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tarvo::masters {

namespace {

// Makes one frame of radio buttons and stores each new button through the address of the form's
// member, so the members are unset until this has run. The frame belongs to the form and the
// buttons to the frame; the caller still has to place the frame in a layout.
QGroupBox* option_frame(
    QWidget* form, const QString& caption,
    const std::vector<std::pair<QRadioButton**, std::pair<const char*, QString>>>& options)
{
    auto* frame = new QGroupBox(caption, form);
    auto* l = new QVBoxLayout(frame);
    // Radio buttons with the same parent exclude each other. Giving each question its own frame
    // lets one format and one display mode be checked at the same time.
    for (const auto& [member, name_caption] : options) {
        *member = new QRadioButton(name_caption.second, frame);
        (*member)->setObjectName(name_caption.first);
        l->addWidget(*member);
    }
    return frame;
}

// Needs only two of the three buttons: when neither is checked, the mode is draft preview.
ListDisplay display_of(const QRadioButton* scr, const QRadioButton* prt)
{
    return scr->isChecked()   ? ListDisplay::screen
           : prt->isChecked() ? ListDisplay::draft_print
                              : ListDisplay::draft_preview;
}

// Both lists print on the 8.5 x 12 inch form whatever the display mode.
MasterListPrint list_print(const AccountListReport& r, ListDisplay mode)
{
    MasterListPrint p;
    p.folder = r.folder;
    p.base_name = r.base_name;
    p.heading = r.heading;
    p.selection = r.selection;
    p.group_tree = r.group_tree;
    p.paper = ListPaper::eight_by_twelve;
    p.mode = mode;
    // The struct's default is true, which would make print_master_list switch the screen layout to
    // A4 after the 8 x 12 form was set.
    p.screen_on_a4 = false;
    return p;
}

}  // namespace

led_list::led_list(SharedState& state, QWidget* parent)
    : MasterForm(state, "led_list", "Ledger Account -  List", KeyFilter::none, parent)
{
    auto* format = option_frame(this, "Report &Format",
                                {{&Option1, {"Option1", "Alphabetical"}},
                                 {&Option3, {"Option3", "Citywise"}},
                                 {&Option4, {"Option4", "Discontinued A/cs."}},
                                 {&Option5, {"Option5", "Groupwise"}}});
    auto* display = option_frame(this, "&Display Mode",
                                 {{&Optscr, {"Optscr", "Screen / Inkjet / Laser"}},
                                  {&Optprv, {"Optprv", "Draft Preview"}},
                                  {&Optprt, {"Optprt", "Draft Print"}}});
    // One button in each frame is checked from the start, so SHOW always finds a complete set of
    // options.
    Option1->setChecked(true);
    Optprv->setChecked(true);
    Command1 = button("Command1", "&SHOW", QString());
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(format);
    outer->addWidget(display);
    outer->addWidget(Command1);
    move(0, 0);
    connect(Command1, &QPushButton::clicked, this, &led_list::Command1_Click);
}

void led_list::Command1_Click()
{
    // Drops what an earlier report left behind. print_master_list sets the title and selection
    // again from the new report.
    state_.rpt_path.clear();
    state_.rpt_title.clear();
    state_.rpt_selection.clear();
    // Alphabetical is the starting value, so Option1 is never tested. Citywise with Draft Print,
    // for example, gives AccountListKind::citywise and ListDisplay::draft_print.
    AccountListKind kind = AccountListKind::alphabetical;
    if (Option3->isChecked())
        kind = AccountListKind::citywise;
    else if (Option4->isChecked())
        kind = AccountListKind::discontinued;
    else if (Option5->isChecked())
        kind = AccountListKind::groupwise;
    print_master_list(state_, list_print(account_list_report(kind), display_of(Optscr, Optprt)));
    state_.rpt_window_options.has_group_tree = true;
}

opbal_list::opbal_list(SharedState& state, QWidget* parent)
    : MasterForm(state, "opbal_list", "List Of Opening Balance", KeyFilter::none, parent)
{
    // Three frames make three independent choices: order, selection and display.
    auto* format = option_frame(this, "Report &Format",
                                {{&Opt1, {"Opt1", "Alphabetical"}}, {&Opt2, {"Opt2", "Groupwise"}}});
    auto* selection = option_frame(this, "Report &Selection",
                                   {{&opt3, {"opt3", "All"}},
                                    {&opt4, {"opt4", "Credit Balance"}},
                                    {&opt5, {"opt5", "Balance Not = Zero"}},
                                    {&opt6, {"opt6", "Balance = Zero"}},
                                    {&opt7, {"opt7", "Debit Balance"}}});
    auto* display = option_frame(this, "&Display Mode",
                                 {{&Optscr, {"Optscr", "Screen / Inkjet / Laser"}},
                                  {&Optprv, {"Optprv", "Draft Preview"}},
                                  {&Optprt, {"Optprt", "Draft Print"}}});
    Opt1->setChecked(true);
    opt3->setChecked(true);
    Optprv->setChecked(true);
    Command1 = button("Command1", "&SHOW", QString());
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(format);
    outer->addWidget(selection);
    outer->addWidget(display);
    outer->addWidget(Command1);
    move(0, 0);
    connect(Command1, &QPushButton::clicked, this, &opbal_list::Command1_Click);
}

void opbal_list::Command1_Click()
{
    state_.rpt_window_options.has_group_tree = false;
    state_.rpt_path.clear();
    state_.rpt_selection.clear();
    const OpeningBalanceOrder order =
        Opt2->isChecked() ? OpeningBalanceOrder::groupwise : OpeningBalanceOrder::alphabetical;
    // Starts at all, which stands for opt3, so only the four narrowing buttons are tested.
    // Groupwise with "Credit Balance" gives OpeningBalanceOrder::groupwise and
    // OpeningBalanceSelection::credit.
    OpeningBalanceSelection selection = OpeningBalanceSelection::all;
    if (opt4->isChecked())
        selection = OpeningBalanceSelection::credit;
    else if (opt5->isChecked())
        selection = OpeningBalanceSelection::not_zero;
    else if (opt6->isChecked())
        selection = OpeningBalanceSelection::zero;
    else if (opt7->isChecked())
        selection = OpeningBalanceSelection::debit;
    print_master_list(state_,
                      list_print(opening_balance_report(order, selection), display_of(Optscr, Optprt)));
}

}  // namespace tarvo::masters
