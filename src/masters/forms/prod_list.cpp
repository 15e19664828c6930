/*
 * Builds a form for choosing paper size, product list arrangement and output mode, and on SHOW
 * turns those choices into one print request. The radio buttons hold the choices: Command1_Click
 * reads them, lets product_list_report supply the base name, heading and selection, and hands the
 * filled MasterListPrint to print_master_list. The creation date serves one arrangement alone, so
 * its box is enabled with Option5 and is checked both on leaving it and on SHOW. Report fields in
 * state_ are shared with the printing code and are emptied before a new list is prepared.
 */
#include "prod_list.h"

#include "core/dates.h"
#include "list_printing.h"
#include "masters/product_lists.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tarvo::masters {

prod_list::prod_list(SharedState& state, QWidget* parent)
    : MasterForm(state, "prod_list", "Product List", KeyFilter::none, parent)
{
    ControlRule paper;
    // The lambda reads Combo1 when it is called, not here, so the rule can be made before list_box
    // has returned the control.
    paper.may_leave = [this] { return Combo1->currentIndex() >= 0; };
    Combo1 = list_box("Combo1", QString(), paper);
    Combo1->addItems({"10 X 12", "6 X 12"});
    Combo1->setCurrentIndex(0);
    ControlRule date;
    date.may_leave = [this] { return date_may_be_left(); };
    tex1 = masked_box("tex1", "99/99/99;_", QString(), date);
    tex1->setEnabled(false);

    // Radio buttons with the same parent exclude one another, so the two group boxes are what lets
    // an arrangement and a display mode stay chosen side by side.
    auto* format = new QGroupBox("Report &Format", this);
    auto* fl = new QVBoxLayout(format);
    Option1 = new QRadioButton("Alphabetical", format);
    Option2 = new QRadioButton("Group By Manufacturer", format);
    Option3 = new QRadioButton("Group By Category", format);
    Option4 = new QRadioButton("Discontinued Products", format);
    Option5 = new QRadioButton("WRT Product's Creation Date", format);
    int n = 1;
    for (QRadioButton* o : {Option1, Option2, Option3, Option4, Option5}) {
        o->setObjectName(QString("Option%1").arg(n++));
        fl->addWidget(o);
        // The handler asks Option5 itself, whichever button sent the signal: going from Option1 to
        // Option5 enables the date, going back disables it.
        connect(o, &QRadioButton::toggled, this, [this] { tex1->setEnabled(Option5->isChecked()); });
    }
    auto* dl = new QHBoxLayout;
    dl->addWidget(new QLabel("On / After", format));
    dl->addWidget(tex1);
    fl->addLayout(dl);
    Option1->setChecked(true);

    auto* display = new QGroupBox("&Display Mode", this);
    auto* ml = new QVBoxLayout(display);
    Optscr = new QRadioButton("Screen / Inkjet / Laser", display);
    Optprt = new QRadioButton("Draft Print", display);
    Optprv = new QRadioButton("Draft Preview", display);
    Optscr->setObjectName("Optscr");
    Optprt->setObjectName("Optprt");
    Optprv->setObjectName("Optprv");
    for (QRadioButton* o : {Optscr, Optprt, Optprv}) ml->addWidget(o);
    Optscr->setChecked(true);

    Command1 = button("Command1", "&SHOW", QString());
    auto* paper_row = new QGridLayout;
    add_row(paper_row, "Paper Size", Combo1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(paper_row);
    outer->addWidget(format);
    outer->addWidget(display);
    outer->addWidget(Command1);
    bind_field("date", tex1);
    move(0, 0);
    connect(Command1, &QPushButton::clicked, this, &prod_list::Command1_Click);
}

bool prod_list::date_may_be_left()
{
    // A disabled date is not in use and holds nothing up; an enabled one must parse before it may
    // be left.
    if (!tex1->isEnabled() || parse_short_date(tex1->text()).isValid())
        return true;
    box("INVALID DATE", mb_ok, QString());
    return false;
}

void prod_list::Command1_Click()
{
    if (Combo1->currentIndex() < 0)
        return;
    // Emptied first so that nothing set for an earlier report is carried into this one.
    state_.rpt_path.clear();
    state_.rpt_title.clear();
    state_.rpt_selection.clear();

    ProductListArrangement a = ProductListArrangement::alphabetical;
    if (Option2->isChecked())
        a = ProductListArrangement::by_manufacturer;
    else if (Option3->isChecked())
        a = ProductListArrangement::by_category;
    else if (Option4->isChecked())
        a = ProductListArrangement::discontinued;
    else if (Option5->isChecked())
        a = ProductListArrangement::by_creation_date;

    // Stays a null date for the other four arrangements, and is passed on as such.
    QDate from;
    if (a == ProductListArrangement::by_creation_date) {
        from = parse_short_date(tex1->text());
        // The leave check is not enough: a user can tick Option5 and click SHOW without ever
        // entering the date box.
        if (!from.isValid()) {
            tell({"INVALID DATE", "TARVO : INFORMATION", mb_information, "date"});
            return;
        }
        state_.rpt_date_from = fmt_formula_date(from);
    }
    const ProductListReport r = product_list_report(a, from, tex1->text());

    MasterListPrint p;
    p.folder = "mas_rpts";
    p.base_name = r.base_name;
    p.heading = r.heading;
    p.selection = r.selection;
    p.group_tree = r.group_tree;
    p.paper = Combo1->currentIndex() == 0 ? ListPaper::eight_by_twelve : ListPaper::six_by_twelve;
    p.mode = Optscr->isChecked()   ? ListDisplay::screen
             : Optprt->isChecked() ? ListDisplay::draft_print
                                   : ListDisplay::draft_preview;
    print_master_list(state_, p);
    state_.rpt_window_options.has_group_tree = true;
}

}  // namespace tarvo::masters
