/*
 * Lets the user pick one of a master's lists and a display mode, then prints that list. The
 * constructor turns each ListChoice into a radio button, and Command1_Click goes back from the
 * checked button to its ListChoice by position. The outcome is kept in last_ for the caller to
 * read.
 */
#include "master_list_form.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tarvo::masters {

// lists_ is a reference, so the vector passed in must outlive the form and keep its order and
// size.
MasterListForm::MasterListForm(SharedState& state, const QString& name, const QString& caption,
                               KeyFilter filter, const QString& frame_caption, const QString& folder,
                               const std::vector<ListChoice>& lists, QWidget* parent)
    : MasterForm(state, name, caption, filter, parent), folder_(folder), lists_(lists)
{
    auto* criteria = new QGroupBox(frame_caption, this);
    auto* cl = new QVBoxLayout(criteria);
    for (const ListChoice& l : lists_) {
        auto* o = new QRadioButton(l.caption, criteria);
        o->setObjectName(l.control);
        cl->addWidget(o);
        // options_[i] belongs to lists_[i]; SHOW relies on the two running in step.
        options_.push_back(o);
    }
    if (!options_.empty())
        options_.front()->setChecked(true);

    // Radio buttons exclude each other within one parent, so the second frame lets a list and a
    // display mode be checked independently.
    auto* display = new QGroupBox("&Display Mode", this);
    auto* dl = new QVBoxLayout(display);
    Optscr = new QRadioButton("Screen / Inkjet / Laser", display);
    Optprt = new QRadioButton("Draft Print", display);
    Optprv = new QRadioButton("Draft Preview", display);
    Optscr->setObjectName("Optscr");
    Optprt->setObjectName("Optprt");
    Optprv->setObjectName("Optprv");
    for (QRadioButton* o : {Optscr, Optprt, Optprv}) dl->addWidget(o);
    Optprv->setChecked(true);

    Command1 = button("Command1", "&SHOW", QString());
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(criteria);
    outer->addWidget(display);
    outer->addWidget(Command1);
    move(0, 0);
    connect(Command1, &QPushButton::clicked, this, &MasterListForm::Command1_Click);
}

QRadioButton* MasterListForm::option(const QString& control) const
{
    // Gives null for a name that no option bears.
    for (QRadioButton* o : options_)
        if (o->objectName() == control)
            return o;
    return nullptr;
}

void MasterListForm::Command1_Click()
{
    const ListChoice* chosen = nullptr;
    for (size_t i = 0; i < options_.size(); ++i)
        if (options_[i]->isChecked())
            chosen = &lists_[i];
    // Reached with nothing chosen when the form was given no lists.
    if (!chosen)
        return;
    MasterListPrint p;
    p.folder = folder_;
    p.base_name = chosen->base_name;
    p.heading = chosen->heading;
    p.group_tree = chosen->group_tree;
    p.mode = Optscr->isChecked()   ? ListDisplay::screen
             : Optprt->isChecked() ? ListDisplay::draft_print
                                   : ListDisplay::draft_preview;
    // The window options are shared by the whole program, so this form's drill-down setting is put
    // in just for the print and the earlier value is restored after it.
    const bool drill_before = state_.rpt_window_options.can_drill_down;
    state_.rpt_window_options.can_drill_down = drill_down_;
    last_ = print_master_list(state_, p);
    state_.rpt_window_options.can_drill_down = drill_before;
}

}  // namespace tarvo::masters
