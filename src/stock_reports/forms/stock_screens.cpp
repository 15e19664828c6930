/*
 * Builds the stock report screens and turns their controls into report requests. A SHOW button
 * copies the controls into a criteria struct, passes it to the matching plan function, and gives
 * the plan to show_plan, which runs the report and moves the focus to the field a refusal names.
 * Texts such as dates go into the criteria as typed, so the screens hold no parsing of their own.
 * The two shelf stock screens share ShelfStockForm: the base makes the common controls, the
 * derived constructor adds its own and then calls lay_out, and read_criteria gathers the common
 * part before the derived handler adds its dates.
 */
#include "stock_screens.h"
#include "core/layout_units.h"

#include "core/dates.h"
#include "stock_reports/sales_lists.h"
#include "stock_reports/stock_runs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tarvo::stock_reports {

namespace {

// The box always gets a QVBoxLayout, which the box owns. ShelfStockForm depends on that exact type
// when it casts Frame5's layout to add nested rows.
QGroupBox* frame(QWidget* parent, const QString& name, const QString& caption)
{
    auto* f = new QGroupBox(caption, parent);
    f->setObjectName(name);
    new QVBoxLayout(f);
    return f;
}

// Returns the layout paired with the first checked button, in the order given. With none checked
// the answer is alphabetical, so a caller always has a usable layout.
Layout layout_of(std::initializer_list<std::pair<QRadioButton*, Layout>> options)
{
    for (const auto& [o, l] : options)
        if (o->isChecked())
            return l;
    return Layout::alphabetical;
}

// The buttons are told apart by argument position, so callers must keep this order whatever the
// order on screen. None checked gives ValueBasis::none, the state clear_options leaves behind on
// the shelf screens.
ValueBasis basis_of(QRadioButton* lcost, QRadioButton* lcost_tax, QRadioButton* mrp, QRadioButton* srate)
{
    return lcost->isChecked()       ? ValueBasis::landed_cost
           : lcost_tax->isChecked() ? ValueBasis::landed_cost_tax
           : mrp->isChecked()       ? ValueBasis::mrp
           : srate->isChecked()     ? ValueBasis::sale_rate
                                    : ValueBasis::none;
}

// The four value bases, as both stock screens and the expired stock offer them.
void basis_options(QGroupBox* f, QRadioButton*& lcost, QRadioButton*& lcost_tax, QRadioButton*& mrp,
                   QRadioButton*& srate)
{
    // The pointers come in by reference because they are the form's own members, still unset when
    // this is called; they can be read only after it returns.
    lcost = ReportScreenForm::option(f, "chk_lcost", "Landed Cost");
    lcost_tax = ReportScreenForm::option(f, "Chk_lcost_tax", "Landed Cost + Tax");
    mrp = ReportScreenForm::option(f, "Chk_mrp", "M R P ");
    srate = ReportScreenForm::option(f, "Chk_Srate", "Sale Rate");
}

// The window follows a change of the form's width inside the desk.
void fit_window(QWidget* form, int width)
{
    // The minimum width goes first so that adjustSize cannot settle on something narrower. The
    // surrounding window keeps its old size unless it is adjusted too; outside a QMdiSubWindow the
    // cast gives null and only the form is resized.
    form->setMinimumWidth(px(width));
    form->adjustSize();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
        sub->adjustSize();
}

}  // namespace

// ---- What stk_cur and stk_as_on share ----

ShelfStockForm::ShelfStockForm(SharedState& state, const QString& name, const QString& caption,
                               int advanced_width, bool select_threshold, QWidget* parent)
    : StockScreenForm(state, name, caption, false, parent), advanced_width_(advanced_width)
{
    Frame1 = frame(this, "Frame1", "Report &Format");
    opt1 = option(Frame1, "opt1", "Alphabetical");
    opt2 = option(Frame1, "opt2", "Supplierwise");
    opt3 = option(Frame1, "opt3", "Manufacturerwise");
    Opt4 = option(Frame1, "Opt4", "Categorywise");
    Opt5 = option(Frame1, "Opt5", "Rackwise");
    opt1->setChecked(true);
    Frame3 = frame(this, "Frame3", "&Group By");
    optPP = option(Frame3, "optPP", "Product, Packing");
    optPPB = option(Frame3, "optPPB", "Product, Packing, Batch");
    optPPB->setChecked(true);
    Command2 = button("Command2", "&Advanced", QString());

    Frame4 = frame(this, "Frame4", "Report &Criteria");
    chk_val = new QCheckBox("With Stock Value Based On", Frame4);
    chk_val->setObjectName("chk_val");
    Frame4->layout()->addWidget(chk_val);
    Frame2 = frame(Frame4, "Frame2", QString());
    Frame4->layout()->addWidget(Frame2);
    basis_options(Frame2, chk_lcost, Chk_lcost_tax, Chk_mrp, Chk_Srate);
    // No basis is marked until chk_val is ticked, and Frame2 stays disabled until then, so a basis
    // cannot be picked without its tick box.
    clear_options({chk_lcost, Chk_lcost_tax, Chk_mrp, Chk_Srate});
    Frame2->setEnabled(false);
    stk_cri = new QCheckBox("Criteria", Frame4);
    stk_cri->setObjectName("stk_cri");
    Frame4->layout()->addWidget(stk_cri);
    Frame5 = frame(Frame4, "Frame5", QString());
    Frame4->layout()->addWidget(Frame5);
    auto* kind = new QHBoxLayout;
    // Both buttons are children of Frame5, which makes them exclude each other and no button of
    // another frame.
    Optqty = new QRadioButton("Quantity", Frame5);
    Optqty->setObjectName("Optqty");
    Optval = new QRadioButton("Value", Frame5);
    Optval->setObjectName("Optval");
    kind->addWidget(Optqty);
    kind->addWidget(Optval);
    // QLayout itself has no addLayout, hence the cast; it holds because frame() installs a
    // QVBoxLayout.
    static_cast<QVBoxLayout*>(Frame5->layout())->addLayout(kind);
    auto* limit = new QHBoxLayout;
    List1 = new QListWidget(Frame5);
    List1->setObjectName("List1");
    // The texts are passed on as the comparison itself, and row 0 must stay ">" to agree with the
    // fallback in read_criteria.
    List1->addItems({">", "<", "="});
    List1->setFixedSize(40, 60);
    Text1 = number_field("Text1", false, select_threshold);
    // Moving the box into Frame5 makes it follow that frame when stk_cri enables or disables it.
    Text1->setParent(Frame5);
    Text1->setText("0");
    limit->addWidget(List1);
    limit->addWidget(Text1);
    static_cast<QVBoxLayout*>(Frame5->layout())->addLayout(limit);
    Frame5->setEnabled(false);
    Frame4->setEnabled(false);

    Command1 = button("Command1", "&SHOW", QString());
    connect(Command2, &QPushButton::clicked, this, &ShelfStockForm::Command2_Click);
    // The lambdas drop the checked flag that clicked carries and call the handlers that stk_cur
    // and stk_as_on each define in their own way.
    connect(chk_val, &QCheckBox::clicked, this, [this] { chk_val_Click(); });
    connect(stk_cri, &QCheckBox::clicked, this, [this] { stk_cri_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void ShelfStockForm::lay_out(QWidget* dates, std::initializer_list<QWidget*> extra)
{
    // Called once, at the end of a derived constructor, because the controls in dates and extra
    // must exist and the form can take only one top layout. A null dates leaves the top row out:
    // stk_cur does this and passes its date block in extra, below the grouping.
    auto* left = new QVBoxLayout;
    if (dates)
        left->addWidget(dates);
    left->addWidget(Frame1);
    left->addWidget(Frame3);
    for (QWidget* w : extra) left->addWidget(w);
    left->addWidget(display_frame());
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command2);
    buttons->addWidget(Command1);
    left->addLayout(buttons);
    left->addStretch();
    auto* outer = new QHBoxLayout(this);
    outer->addLayout(left);
    outer->addWidget(Frame4, 0, Qt::AlignTop);
    // The criteria stand beyond the window's edge until "Advanced" widens it.
    Frame4->hide();
    move(0, 0);
}

void ShelfStockForm::Command2_Click()
{
    // Opens the criteria and never closes them; another press leaves the frame open but sets the
    // comparison back to ">". Showing Frame4 before fit_window lets the new size take the frame
    // into account.
    Frame4->setEnabled(true);
    Frame4->show();
    List1->setCurrentRow(0);
    fit_window(this, advanced_width_);
    focusNextChild();
}

void ShelfStockForm::clear_options(std::initializer_list<QRadioButton*> options)
{
    // Qt refuses to uncheck the checked button of an auto-exclusive group, so setChecked(false)
    // alone would do nothing. Exclusivity is lifted for the one call and restored at once, so the
    // buttons exclude each other again at the next click.
    for (QRadioButton* o : options) {
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
    }
}

// Fills only what both shelf screens have in common; the tree choice and the date texts are left
// for the caller to set.
StockCriteria ShelfStockForm::read_criteria() const
{
    StockCriteria c;
    c.layout = layout_of({{opt1, Layout::alphabetical},
                          {opt2, Layout::supplier},
                          {opt3, Layout::manufacturer},
                          {Opt4, Layout::category},
                          {Opt5, Layout::rack}});
    c.depth = optPPB->isChecked() ? Depth::product_packing_batch : Depth::product_packing;
    // The tick box decides before the buttons do: a basis still marked while chk_val is unticked
    // counts as none.
    c.basis = chk_val->isChecked() ? basis_of(chk_lcost, Chk_lcost_tax, Chk_mrp, Chk_Srate) : ValueBasis::none;
    // A threshold applies only with stk_cri ticked and one of the two buttons checked. Optqty
    // checked under an unticked stk_cri, as stk_as_on starts out, gives none.
    c.threshold = !stk_cri->isChecked() ? Threshold::none
                  : Optval->isChecked() ? Threshold::value
                  : Optqty->isChecked() ? Threshold::quantity
                                        : Threshold::none;
    // The list has no current item until a row is selected, which Command2_Click does, so the null
    // check covers a SHOW without "Advanced".
    c.comparison = List1->currentItem() ? List1->currentItem()->text() : QString(">");
    c.threshold_text = Text1->text();
    c.output = output_choice();
    return c;
}

void StockScreenForm::show_plan(const StockPlan& plan)
{
    // A refused plan goes through show_stock_report as well; only after that does the focus move
    // to the field at fault, ready for correction.
    last_ = show_stock_report(state_, plan);
    if (plan.refusal)
        focus_control(plan.refusal->field);
}

void ShelfStockForm::show_shelf_plan(const StockPlan& plan)
{
    // The plan can ask for landed cost to be ticked, and the screen is brought into line before
    // the report is shown. setChecked does not emit clicked, so chk_val_Click does not run and
    // Frame2 has to be enabled here.
    if (plan.ticks_landed_cost) {
        chk_val->setChecked(true);
        Frame2->setEnabled(true);
        chk_lcost->setChecked(true);
    }
    show_plan(plan);
}

// ---- stk_cur ----

stk_cur::stk_cur(SharedState& state, QWidget* parent)
    : ShelfStockForm(state, "stk_cur", "Current Shelf Stock", 8535, true, parent)
{
    chk_tree = new QCheckBox("Show Tree", this);
    chk_tree->setObjectName("chk_tree");
    chk_tree->setChecked(true);
    In_pur = new QCheckBox("Material Input Date Between", this);
    In_pur->setObjectName("In_pur");
    tex1 = date_field("tex1", DateCheck::date);
    tex2 = date_field("tex2", DateCheck::date);
    // Click focus keeps the two dates out of the Tab order while the date range is off;
    // In_pur_Click puts them back in.
    for (QLineEdit* t : {tex1, tex2}) t->setFocusPolicy(Qt::ClickFocus);

    auto* dates = new QWidget(this);
    auto* g = new QGridLayout(dates);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(In_pur, 0, 0, 1, 3);
    g->addWidget(tex1, 1, 0);
    g->addWidget(new QLabel("And", dates), 1, 1);
    g->addWidget(tex2, 1, 2);
    lay_out(nullptr, {chk_tree, dates});
    connect(In_pur, &QCheckBox::clicked, this, &stk_cur::In_pur_Click);
}

void stk_cur::chk_val_Click()
{
    // A ticked box always comes with a basis, landed cost to begin with, so read_criteria does not
    // meet a tick without a choice. Unticking clears all four bases.
    Frame2->setEnabled(chk_val->isChecked());
    if (chk_val->isChecked())
        chk_lcost->setChecked(true);
    else
        clear_options({chk_lcost, Chk_lcost_tax, Chk_mrp, Chk_Srate});
}

void stk_cur::stk_cri_Click()
{
    // Works as the value tick box does: ticking chooses Quantity, and unticking clears both
    // buttons so that no old choice shows in the disabled frame.
    Frame5->setEnabled(stk_cri->isChecked());
    if (stk_cri->isChecked())
        Optqty->setChecked(true);
    else
        clear_options({Optqty, Optval});
}

void stk_cur::In_pur_Click()
{
    // Both dates are emptied on every click, in either direction, so dates typed earlier are lost.
    // Ticking then offers the start of the financial year up to today and opens the boxes to the
    // Tab key.
    const bool on = In_pur->isChecked();
    for (QLineEdit* t : {tex1, tex2}) {
        t->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
        t->clear();
    }
    if (on) {
        tex1->setText(fmt_short_date(state_.fin_yr_start));
        tex2->setText(fmt_short_date(QDate::currentDate()));
    }
}

void stk_cur::Command1_Click()
{
    // A blank threshold becomes "0" on screen before read_criteria takes the text, so the criteria
    // and the screen agree.
    if (Text1->text().trimmed().isEmpty())
        Text1->setText("0");
    StockCriteria c = read_criteria();
    c.show_tree = chk_tree->isChecked();
    c.input_dates = In_pur->isChecked();
    c.from_text = tex1->text();
    c.to_text = tex2->text();
    // accounted_only is a number in the shared state; anything but zero counts as true.
    show_shelf_plan(plan_current_stock(c, state_.accounted_only != 0));
}

// ---- stk_as_on ----

stk_as_on::stk_as_on(SharedState& state, QWidget* parent)
    : ShelfStockForm(state, "stk_as_on", "Shelf Stock As On Given Data", 8565, false, parent)
{
    tex1 = date_field("tex1", DateCheck::as_on);
    tex1->setText(fmt_short_date(QDate::currentDate()));
    // Quantity is chosen from the start because this screen's stk_cri_Click does not choose it on
    // ticking. It has no effect until stk_cri is ticked.
    Optqty->setChecked(true);
    auto* dates = new QWidget(this);
    auto* g = new QGridLayout(dates);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(new QLabel("Closing Stock As On", dates), 0, 0);
    g->addWidget(tex1, 0, 1);
    lay_out(dates, {});
}

void stk_as_on::chk_val_Click()
{
    // Unticking clears landed cost alone. With M R P chosen, for example, its mark stays in the
    // disabled frame, but read_criteria still gives no basis while chk_val is unticked, and the
    // next tick chooses landed cost again.
    Frame2->setEnabled(chk_val->isChecked());
    if (chk_val->isChecked())
        chk_lcost->setChecked(true);
    else
        clear_options({chk_lcost});
}

void stk_as_on::stk_cri_Click()
{
    Frame5->setEnabled(stk_cri->isChecked());
    if (!stk_cri->isChecked())
        clear_options({Optqty, Optval});
}

void stk_as_on::Command1_Click()
{
    if (Text1->text().trimmed().isEmpty())
        Text1->setText("0");
    StockCriteria c = read_criteria();
    // The closing date is the one value this screen adds to the common criteria.
    c.as_on_text = tex1->text();
    show_shelf_plan(plan_stock_as_on(c));
}

// ---- stk_non_sal ----

stk_non_sal::stk_non_sal(SharedState& state, QWidget* parent)
    : StockScreenForm(state, "stk_non_sal", "Expired Stock", true, parent)
{
    tex1 = month_field("tex1");
    tex1->setText(fmt_expiry(QDate::currentDate()));
    Frame2 = frame(this, "Frame2", "&Expired Stock Value Based On");
    basis_options(Frame2, chk_lcost, Chk_lcost_tax, Chk_mrp, Chk_Srate);
    // There is no tick box for the value here: landed cost is checked at the start and nothing on
    // this screen clears the buttons, so basis_of finds a checked one.
    chk_lcost->setChecked(true);
    Frame1 = frame(this, "Frame1", "Report &Format");
    opt1 = option(Frame1, "opt1", "Alphabetical");
    opt2 = option(Frame1, "opt2", "Sup - Monthwise");
    opt3 = option(Frame1, "opt3", "Manufacturerwise");
    Opt4 = option(Frame1, "Opt4", "Categorywise");
    Opt5 = option(Frame1, "Opt5", "Rackwise");
    Opt6 = option(Frame1, "Opt6", "Sup - Manf wise");
    opt1->setChecked(true);
    Command3 = button("Command3", "&SHOW", QString());

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Stock Expired On / Before", this));
    top->addWidget(tex1);
    auto* grid = new QGridLayout;
    grid->addWidget(Frame2, 0, 0);
    grid->addWidget(Frame1, 0, 1);
    grid->addWidget(display_frame(), 1, 0);
    grid->addWidget(Command3, 1, 1, Qt::AlignBottom);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addLayout(grid);
    connect(Command3, &QPushButton::clicked, this, &stk_non_sal::Command3_Click);
    move(0, 0);
}

void stk_non_sal::Command3_Click()
{
    ExpiredCriteria c;
    c.month_text = tex1->text();
    c.basis = basis_of(chk_lcost, Chk_lcost_tax, Chk_mrp, Chk_Srate);
    // The button captioned "Sup - Monthwise" gives the plain supplier layout, and only Opt6 gives
    // supplier_manufacturer. A new format needs its pair here, or it would come out as
    // alphabetical.
    c.layout = layout_of({{opt1, Layout::alphabetical},
                          {opt2, Layout::supplier},
                          {opt3, Layout::manufacturer},
                          {Opt4, Layout::category},
                          {Opt5, Layout::rack},
                          {Opt6, Layout::supplier_manufacturer}});
    c.output = output_choice();
    show_plan(plan_expired_stock(c));
}

// ---- stk_bnk ----

stk_bnk::stk_bnk(SharedState& state, QWidget* parent)
    : StockScreenForm(state, "stk_bnk", "Stock Statement For Bank", false, parent)
{
    // The mask asks for six digits with the slashes fixed and shows an underscore for each one
    // missing. The lambda is called on the spot, only to hand over a rule with its colour switched
    // off.
    tex1 = masked_box("tex1", "99/99/99;_", QString(), [] {
        masters::ControlRule r;
        r.colour = false;  // no focus handlers of its own
        return r;
    }());
    tex1->setText(fmt_short_date(QDate::currentDate()));
    // The box labelled "Font Size" reaches the plan as percent_text, with "1" as its starting
    // value.
    Text1 = number_field("Text1", true);
    Text1->setText("1");
    Frame3 = frame(this, "Frame3", "&Group By");
    optM = option(Frame3, "optM", "Manufacturer");
    optPM = option(Frame3, "optPM", "Product, Manufacturer");
    optM->setChecked(true);
    Command1 = button("Command1", "&SHOW", QString());

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Closing Stock As On", this), 0, 0);
    grid->addWidget(tex1, 0, 1);
    grid->addWidget(new QLabel("Font Size", this), 1, 0);
    grid->addWidget(Text1, 1, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addWidget(Frame3);
    outer->addWidget(display_frame());
    outer->addWidget(Command1);
    setFixedWidth(px(4035));
    connect(Command1, &QPushButton::clicked, this, &stk_bnk::Command1_Click);
    move(0, 0);
}

void stk_bnk::Command1_Click()
{
    BankCriteria c;
    c.as_on_text = tex1->text();
    c.percent_text = Text1->text();
    // optM needs no test of its own: with optPM unchecked the statement goes by manufacturer
    // alone.
    c.with_products = optPM->isChecked();
    c.output = output_choice();
    show_plan(plan_bank_statement(c));
}

// ---- op_stk_rpt ----

op_stk_rpt::op_stk_rpt(SharedState& state, QWidget* parent)
    : StockScreenForm(state, "op_stk_rpt", "Opening Stock Report", false, parent)
{
    tex1 = masked_box("tex1", "99/99/99;_", QString(), [] {
        masters::ControlRule r;
        r.colour = false;  // no handlers of its own
        return r;
    }());
    tex2 = date_field("tex2", DateCheck::date_told);
    // The period offered runs from the first day of the financial year to today; both dates can be
    // changed before SHOW.
    tex1->setText(fmt_short_date(state.fin_yr_start));
    tex2->setText(fmt_short_date(QDate::currentDate()));
    Frame1 = frame(this, "Frame1", "Report Format");
    Option1 = option(Frame1, "Option1", "Alphabetical");
    Option2 = option(Frame1, "Option2", "Datewise");
    Option1->setChecked(true);
    Command1 = button("Command1", "&SHOW", QString());

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Entry Date From ", this), 0, 0);
    grid->addWidget(tex1, 0, 1);
    grid->addWidget(new QLabel("To", this), 0, 2);
    grid->addWidget(tex2, 0, 3);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addWidget(Frame1);
    outer->addWidget(display_frame());
    outer->addWidget(Command1);
    connect(Command1, &QPushButton::clicked, this, &op_stk_rpt::Command1_Click);
    move(0, 0);
}

void op_stk_rpt::Command1_Click()
{
    OpeningStockCriteria c;
    c.from_text = tex1->text();
    c.to_text = tex2->text();
    // A single flag carries the format, so Alphabetical is simply the case where datewise is
    // false.
    c.datewise = Option2->isChecked();
    c.output = output_choice();
    show_plan(plan_opening_stock(c));
}

// ---- prod_not_sold ----

prod_not_sold::prod_not_sold(SharedState& state, QWidget* parent)
    : StockScreenForm(state, "prod_not_sold", "Products Not Sold", false, parent)
{
    tex1 = date_field("tex1", DateCheck::none);
    Frame1 = frame(this, "Frame1", "Report &Criteria");
    opt_alp = option(Frame1, "opt_alp", "Alphabetical");
    opt_sup = option(Frame1, "opt_sup", "Supplier");
    Opt_man = option(Frame1, "Opt_man", "Manufacturer");
    opt_alp->setChecked(true);
    Frame3 = frame(this, "Frame3", "Report &Format");
    optdet = option(Frame3, "optdet", "Detail");
    opt_sum = option(Frame3, "opt_sum", "Summary");
    optdet->setChecked(true);
    Frame2 = frame(this, "Frame2", "&Expired Stock Value Based On");
    // The bases are made one by one because they stand in the reverse order of basis_options, Sale
    // Rate first and Landed Cost last. The order on screen does not matter to basis_of, which gets
    // each button by its role.
    Chk_Srate = option(Frame2, "Chk_Srate", "Sale Rate");
    Chk_mrp = option(Frame2, "Chk_mrp", "M R P ");
    Chk_lcost_tax = option(Frame2, "Chk_lcost_tax", "Landed Cost + Tax");
    chk_lcost = option(Frame2, "chk_lcost", "Landed Cost");
    chk_lcost->setChecked(true);
    Command1 = button("Command1", "&SHOW", QString());

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Product Not Sold Since", this));
    top->addWidget(tex1);
    auto* grid = new QGridLayout;
    grid->addWidget(Frame1, 0, 0);
    grid->addWidget(Frame3, 0, 1);
    grid->addWidget(Frame2, 1, 0);
    grid->addWidget(display_frame(), 1, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addLayout(grid);
    outer->addWidget(Command1);
    connect(Command1, &QPushButton::clicked, this, &prod_not_sold::Command1_Click);
    move(0, 0);
}

void prod_not_sold::Command1_Click()
{
    NotSoldCriteria c;
    c.since_text = tex1->text();
    // The three layouts offered are a subset of those on the shelf screens; alphabetical is both
    // the checked default and the fallback.
    c.layout = layout_of({{opt_alp, Layout::alphabetical}, {opt_sup, Layout::supplier}, {Opt_man, Layout::manufacturer}});
    c.summary = opt_sum->isChecked();
    c.basis = basis_of(chk_lcost, Chk_lcost_tax, Chk_mrp, Chk_Srate);
    c.output = output_choice();
    show_plan(plan_products_not_sold(c));
}

// ---- profits ----

profits::profits(SharedState& state, QWidget* parent)
    : StockScreenForm(state, "profits", "Profit Analysis", true, parent)
{
    Frame1 = frame(this, "Frame1", "Report &Format");
    Opt1 = option(Frame1, "Opt1", "Bill Itemwise");
    opt2 = option(Frame1, "opt2", "Billwise");
    opt3 = option(Frame1, "opt3", "Daywise");
    Opt4 = option(Frame1, "Opt4", "Monthwise");
    Opt7 = option(Frame1, "Opt7", "Doctorwise");
    opt2->setChecked(true);
    // The three formats of days enable the From date; nothing disables it.
    for (QRadioButton* o : {Opt1, opt2, opt3})
        connect(o, &QRadioButton::clicked, this, [this] { tex1->setEnabled(true); });
    // The click handlers connected above reach tex1 through the form at the time of the click, so
    // it may be created after them, as long as that happens before the constructor ends.
    tex1 = date_field("tex1", DateCheck::none);
    tex2 = date_field("tex2", DateCheck::none);
    tex1->setText(fmt_short_date(state.fin_yr_start));
    tex2->setText(fmt_short_date(QDate::currentDate()));
    Command3 = button("Command3", "&SHOW", QString());

    auto* dates = new QGridLayout;
    dates->addWidget(new QLabel("From", this), 0, 0);
    dates->addWidget(tex1, 0, 1);
    dates->addWidget(new QLabel("To", this), 1, 0);
    dates->addWidget(tex2, 1, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(Frame1);
    outer->addLayout(dates);
    outer->addWidget(display_frame());
    outer->addWidget(Command3);
    connect(Command3, &QPushButton::clicked, this, &profits::Command3_Click);
    move(0, 0);
}

void profits::Command3_Click()
{
    ProfitCriteria c;
    // opt2, the default, is not tested: whatever is not one of the other four formats is reported
    // by bills. A new button without a line here would therefore also give bills.
    c.format = Opt1->isChecked()   ? ProfitFormat::bill_items
               : opt3->isChecked() ? ProfitFormat::days
               : Opt4->isChecked() ? ProfitFormat::months
               : Opt7->isChecked() ? ProfitFormat::doctors
                                   : ProfitFormat::bills;
    c.from_text = tex1->text();
    c.to_text = tex2->text();
    c.output = output_choice();
    // The plan also gets both ends of the financial year, apart from the dates typed.
    show_plan(plan_profits(c, state_.fin_yr_start, state_.fin_yr_end));
}

// ---- prod_sal ----

prod_sal::prod_sal(SharedState& state, QWidget* parent)
    : StockScreenForm(state, "prod_sal", "Productwise Sales", false, parent)
{
    Combo_sal = list_box("Combo_sal", QString());
    Combo_prod = list_box("Combo_prod", QString());
    combo_doc = list_box("combo_doc", QString());
    Combo_cus = list_box("Combo_cus", QString());
    Frame1 = frame(this, "Frame1", "Report &Format");
    Opt_det = option(Frame1, "Opt_det", "Daywise");
    Opt_bat = option(Frame1, "Opt_bat", "Batchwise");
    Opt_sum = option(Frame1, "Opt_sum", "Summary");
    Opt_cat = option(Frame1, "Opt_cat", "Categorywise");
    Opt_sum->setChecked(true);
    tex1 = date_field("tex1", DateCheck::within_year);
    tex2 = date_field("tex2", DateCheck::within_year);
    tex1->setText(fmt_short_date(state.fin_yr_start));
    tex2->setText(fmt_short_date(QDate::currentDate()));
    Command1 = button("Command1", "&SHOW", QString());

    auto* grid = new QGridLayout;
    add_row(grid, "Sale Type", Combo_sal);
    add_row(grid, "Product", Combo_prod);
    add_row(grid, "Doctor", combo_doc);
    add_row(grid, "Customer", Combo_cus);
    add_row(grid, "From", tex1);
    add_row(grid, "To", tex2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addWidget(Frame1);
    outer->addWidget(display_frame("&Display Mode", OutputChoice::screen));
    outer->addWidget(Command1);

    // The product's formats take a product; the summaries every product.
    for (QRadioButton* o : {Opt_det, Opt_bat})
        connect(o, &QRadioButton::clicked, this, [this] { Combo_prod->setEnabled(true); });
    for (QRadioButton* o : {Opt_sum, Opt_cat})
        connect(o, &QRadioButton::clicked, this, [this] {
            // The choice is cleared before the list is disabled; otherwise a product picked for
            // Daywise or Batchwise would still be read by Command1_Click and go into a summary.
            clear_choice(Combo_prod);
            Combo_prod->setEnabled(false);
        });
    connect(Command1, &QPushButton::clicked, this, &prod_sal::Command1_Click);

    // The row number is what sale_type_of turns back into a sale type, so the texts must stay in
    // the order sale_type_texts gives and nothing may be inserted among them.
    Combo_sal->addItems(sale_type_texts());
    Combo_sal->setCurrentIndex(0);
    // The lists are read under guarded, so a failed read does not stop the constructor; the code
    // below copes with lists that stayed empty.
    guarded([this] {
        const ProductSalesLists lists = product_sales_lists(state_.conn);
        fill_list(Combo_prod, lists.products);
        fill_list(combo_doc, lists.doctors);
        fill_list(Combo_cus, lists.customers);
    });
    // Row 0 is the entry that Command1_Click takes as "all", so doctor and customer start
    // unrestricted. An empty list gets -1, which means nothing chosen.
    combo_doc->setCurrentIndex(combo_doc->count() > 0 ? 0 : -1);
    Combo_cus->setCurrentIndex(Combo_cus->count() > 0 ? 0 : -1);
    // Opt_sum was checked with setChecked, which does not emit clicked, so the state its handler
    // would set is set here by hand.
    Combo_prod->setEnabled(false);
    move(0, 0);
}

void prod_sal::Command1_Click()
{
    ProductSalesCriteria c;
    // Without a current row the sale type is reset explicitly, so the plan sees that none was
    // chosen and not a default value.
    if (Combo_sal->currentIndex() >= 0)
        c.sale_type = sale_type_of(Combo_sal->currentIndex());
    else
        c.sale_type.reset();
    c.format = Opt_det->isChecked()   ? ProductSalesFormat::days
               : Opt_bat->isChecked() ? ProductSalesFormat::batches
               : Opt_cat->isChecked() ? ProductSalesFormat::categories
                                      : ProductSalesFormat::summary;
    c.mcode = chosen_key(Combo_prod);
    // Keeps three cases apart: row -1 gives chosen false and key 0, row 0 gives chosen and all
    // both true, and row 3 gives chosen true, all false and that row's own key.
    auto choice = [](QComboBox* list) {
        ListChoice l;
        l.chosen = list->currentIndex() >= 0;
        l.all = list->currentIndex() == 0;
        l.text = list->currentText();
        l.key = list->currentData().toLongLong();
        return l;
    };
    c.doctor = choice(combo_doc);
    c.customer = choice(Combo_cus);
    c.from_text = tex1->text();
    c.to_text = tex2->text();
    c.output = output_choice();
    show_plan(plan_product_sales(c));
}

// ---- shrt_sup ----

shrt_sup::shrt_sup(SharedState& state, QWidget* parent)
    : StockScreenForm(state, "shrt_sup", "Short Supplied Products", false, parent)
{
    // The grouping and the display choice are all this screen asks for; it has no date fields.
    Frame3 = frame(this, "Frame3", "&Group By");
    optSup = option(Frame3, "optSup", "Supplier");
    optProd = option(Frame3, "optProd", "Product");
    optSup->setChecked(true);
    Command1 = button("Command1", "&SHOW", QString());
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(Frame3);
    outer->addWidget(display_frame());
    outer->addWidget(Command1);
    setFixedWidth(px(4035));
    connect(Command1, &QPushButton::clicked, this, &shrt_sup::Command1_Click);
    move(0, 0);
}

void shrt_sup::Command1_Click()
{
    ShortSupplyCriteria c;
    // Supplier is the checked default and is passed on as by_product false.
    c.by_product = optProd->isChecked();
    c.output = output_choice();
    show_plan(plan_short_supply(c));
}

}  // namespace tarvo::stock_reports
