/*
 * Collects the choices for a sales report and passes them to plan_sales, whose plan show_plan then
 * carries out. The checked "Group By" button is the centre: through groupings_ it gives the
 * grouping, and through lists_ the grouping gives the combo box whose entry narrows the report. A
 * click on such a button also sets which list shows and what the format buttons say. The two
 * product boxes are filled by searching as the user types, with list_refilled keeping the search
 * from setting itself off.
 */
#include "sales.h"

#include "core/dates.h"
#include "stock_reports/sales_lists.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tarvo::stock_reports {

sales::sales(SharedState& state, QWidget* parent) : StockScreenForm(state, "sales", "Sales", false, parent)
{
    Combo_sal = list_box("Combo_sal", QString());
    Combo_sal->addItems({"Cash Sales", "Credit Sales", "Counter Sales"});
    Combo_sal->setCurrentIndex(0);

    Frame2 = new QGroupBox("Report &Format", this);
    auto* fl = new QVBoxLayout(Frame2);
    Opt_sum = option(Frame2, fl, "Opt_sum", "Summary ");
    Opt_det = option(Frame2, fl, "Opt_det", "Detailed");
    Opt_sum->setChecked(true);

    tex1 = date_field("tex1", DateCheck::within_year_told);
    tex2 = date_field("tex2", DateCheck::within_year_told);
    tex1->setText(fmt_short_date(QDate::currentDate()));
    tex2->setText(fmt_short_date(QDate::currentDate()));

    Frame1 = new QGroupBox("&Group By", this);
    auto* gl = new QGridLayout(Frame1);
    // Each entry holds the address of a member, so the loop can create the button and store it in
    // that member. A new grouping needs a row here and, if it narrows by a choice, one in the
    // table of lists below.
    const std::pair<QRadioButton**, std::tuple<const char*, const char*, SalesGrouping>> options[] = {
        {&Opt_bil, {"Opt_bil", "Bill", SalesGrouping::bill}},
        {&Opt_day, {"Opt_day", "Day", SalesGrouping::day}},
        {&Opt_cat, {"Opt_cat", "Category", SalesGrouping::category}},
        {&Opt_man, {"Opt_man", "Manufacturer", SalesGrouping::manufacturer}},
        {&Opt_prod, {"Opt_prod", "Product", SalesGrouping::product}},
        {&Opt_bat, {"Opt_bat", "Batch", SalesGrouping::batch}},
        {&Opt_doc, {"Opt_doc", "Doctor", SalesGrouping::doctor}},
        {&Opt_cus, {"Opt_cus", "Customer", SalesGrouping::customer}},
        {&Opt_SB, {"Opt_SB", "Sales Boy", SalesGrouping::sales_boy}},
        {&Opt_usr, {"Opt_usr", "User", SalesGrouping::user}},
    };
    int n = 0;
    for (const auto& [member, o] : options) {
        const auto& [name, caption, g] = o;
        auto* b = new QRadioButton(caption, Frame1);
        b->setObjectName(name);
        // Two buttons to a row: the sixth, n = 5, lands in row 2, column 1.
        gl->addWidget(b, n / 2, n % 2);
        ++n;
        *member = b;
        groupings_.insert(b, g);
        // g is copied by name because C++17 lambdas cannot capture a structured binding directly.
        // clicked is not emitted by setChecked, so checking a button in code does not run
        // grouping_clicked.
        connect(b, &QRadioButton::clicked, this, [this, g = g] { grouping_clicked(g); });
    }
    Opt_day->setChecked(true);

    // Bill and Day have no entry, so looking them up in lists_ gives a null pointer.
    const std::pair<QComboBox**, std::pair<const char*, SalesGrouping>> lists[] = {
        {&Combo_cat, {"Combo_cat", SalesGrouping::category}},
        {&Combo_man, {"Combo_man", SalesGrouping::manufacturer}},
        {&Combo_prod_1, {"Combo_prod_1", SalesGrouping::product}},
        {&Combo_prod, {"Combo_prod", SalesGrouping::batch}},
        {&combo_doc, {"combo_doc", SalesGrouping::doctor}},
        {&Combo_cus, {"Combo_cus", SalesGrouping::customer}},
        {&Combo_SB, {"Combo_SB", SalesGrouping::sales_boy}},
        {&Combo_usr, {"Combo_usr", SalesGrouping::user}},
    };
    auto* stack = new QVBoxLayout;
    for (const auto& [member, l] : lists) {
        masters::ControlRule rule;
        rule.own_filter = masters::KeyFilter::none;
        *member = list_box(l.first, QString(), rule);
        stack->addWidget(*member);
        lists_.insert(int(l.second), *member);
    }
    // Must come before any call to lineEdit(), which is null while a combo box is not editable.
    for (QComboBox* c : {Combo_prod_1, Combo_prod}) c->setEditable(true);
    connect(Combo_prod_1, &QComboBox::editTextChanged, this,
            [this](const QString& t) { search(Combo_prod_1, t, product_search_from); });
    connect(Combo_prod, &QComboBox::editTextChanged, this,
            [this](const QString& t) { search(Combo_prod, t, batch_search_from); });

    Command1 = button("Command1", "&SHOW", QString());
    auto* top = new QGridLayout;
    add_row(top, "Sale Type", Combo_sal);
    add_row(top, "From", tex1);
    add_row(top, "To", tex2);
    auto* middle = new QHBoxLayout;
    middle->addWidget(Frame1);
    middle->addLayout(stack);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addLayout(middle);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Frame2);
    bottom->addWidget(display_frame("Display &Mode", OutputChoice::screen));
    outer->addLayout(bottom);
    outer->addWidget(Command1);
    connect(Command1, &QPushButton::clicked, this, &sales::Command1_Click);

    // Combo_prod_1 and Combo_prod are not filled here; their entries come from search().
    guarded([this] {
        const SalesLists l = sales_lists(state_.conn);
        fill_list(Combo_cat, l.categories);
        fill_list(Combo_man, l.manufacturers);
        fill_list(combo_doc, l.doctors);
        fill_list(Combo_cus, l.customers);
        fill_list(Combo_SB, l.sales_boys);
        fill_list(Combo_usr, l.users);
    });
    move(0, 0);
}

void sales::Form_Activate()
{
    // After "Reset Menu" the screen offers no counter sales.
    if (state_.menu_reset == -1) {
        // findText gives -1 once the entry is gone, so later activations do nothing.
        const int counter = Combo_sal->findText("Counter Sales");
        if (counter >= 0)
            Combo_sal->removeItem(counter);
    }
}

SalesGrouping sales::grouping() const
{
    // Radio buttons in one frame exclude each other, so at most one is found and the map's order
    // does not matter.
    for (auto it = groupings_.begin(); it != groupings_.end(); ++it)
        if (it.key()->isChecked())
            return it.value();
    return SalesGrouping::day;
}

void sales::grouping_clicked(SalesGrouping g)
{
    // Shows the list of the grouping and hides the rest; for Bill and Day all are hidden.
    for (auto it = lists_.begin(); it != lists_.end(); ++it) it.value()->setVisible(it.key() == int(g));
    const SalesCaptions c = sales_captions(g);
    // An empty caption means no change, so the text from the earlier grouping stays.
    if (!c.detailed.isEmpty())
        Opt_det->setText(c.detailed);
    if (!c.summary.isEmpty())
        Opt_sum->setText(c.summary);
    Opt_sum->setVisible(c.summary_offered);
    // A hidden Opt_sum must not stay selected, so the choice moves to Opt_det. It does not move
    // back when a later grouping offers the summary again.
    if (!c.summary_offered)
        Opt_det->setChecked(true);
}

bool sales::form_key(QWidget* control, int key)
{
    Q_UNUSED(key);
    // A key in either product box allows one new search. It has to arrive before the text changes,
    // and false is returned because the key is not used up here.
    if (control == Combo_prod || control == Combo_prod_1)
        list_refilled = 0;
    return false;
}

// Refills the list with products beginning with the typed text. With from_letters at 3, "pa"
// returns and leaves the flag alone, while "par" searches.
void sales::search(QComboBox* list, const QString& typed, int from_letters)
{
    if (list_refilled == -1 || typed.size() < from_letters)
        return;
    // Set before the list is touched, because changing the edit text below emits editTextChanged
    // and would re-enter this method. A failed read leaves it set too, so no further search runs
    // until the next key.
    list_refilled = -1;
    std::vector<masters::ListEntry> found;
    if (!guarded([&] { found = products_beginning(state_.conn, typed); }))
        return;
    fill_list(list, found);
    list->showPopup();
    // Refilling can replace the edit text, so the typed letters are put back and the cursor set
    // behind them, ready for the next letter.
    list->setEditText(typed);
    list->lineEdit()->setCursorPosition(int(typed.size()));
}

void sales::Command1_Click()
{
    SalesCriteria c;
    if (Combo_sal->currentIndex() >= 0) {
        c.sale_type_text = Combo_sal->currentText();
        // Decided by caption, so these texts must match the ones added in the constructor;
        // anything else counts as cash.
        c.sale_type = c.sale_type_text == "Credit Sales"    ? SaleType::credit
                      : c.sale_type_text == "Counter Sales" ? SaleType::counter
                                                            : SaleType::cash;
    } else {
        c.sale_type.reset();
    }
    c.grouping = grouping();
    // Visibility is checked as well, so a summary that is not offered cannot be asked for.
    c.summary = Opt_sum->isChecked() && Opt_sum->isVisible();
    // Null for Bill and Day, which leaves c.choice at its defaults.
    if (QComboBox* list = lists_.value(int(c.grouping))) {
        c.choice.chosen = list->currentIndex() >= 0;
        // Key -1 stands for all: such an entry gives chosen and all, key 57 gives chosen alone,
        // and no entry gives key 0 with neither. The text is taken in each case, so letters typed
        // without choosing an entry still reach the plan.
        c.choice.key = c.choice.chosen ? list->currentData().toLongLong() : 0;
        c.choice.all = c.choice.chosen && c.choice.key == -1;
        c.choice.text = list->currentText();
    }
    c.from_text = tex1->text();
    c.to_text = tex2->text();
    c.output = output_choice();
    show_plan(plan_sales(c));
}

}  // namespace tarvo::stock_reports
