/*
 * Builds the Sold Item List screen and runs it. SHOW sends the dates, criterion and grouping to
 * list_sold_items, then puts the result into the grid g1 and keeps the same rows in rows_. Grid
 * row n and rows_[n] are one item, and g1_Click relies on this to find the product whose suppliers
 * it puts into g2. PRINT works from the rows of the last SHOW, so the grid and rows_ have to be
 * emptied and filled together.
 */
#include "sold_item_list.h"
#include "core/layout_units.h"

#include "core/dates.h"
#include "core/program_log.h"
#include "screen_kit/screen_fit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::stock_reports {

namespace {
// The list's widths are in the grid's own units, two pixels each.
constexpr int list_unit_px = 2;
constexpr int supplier_row_height = 45;
}  // namespace

sold_item_list::sold_item_list(SharedState& state, QWidget* parent)
    : ReportScreenForm(state, "sold_item_list", "Sold Item List", false, parent)
{
    tex1 = date_field("tex1", DateCheck::none);
    tex = date_field("tex", DateCheck::none);
    bind_field("tex1", tex1);
    bind_field("tex", tex);
    for (QLineEdit* box : {tex1, tex}) {
        rule_of(box)->colour = false;
        box->setText(fmt_short_date(QDate::currentDate()));
    }
    Frame2 = new QGroupBox("Report Criteria", this);
    auto* cl = new QVBoxLayout(Frame2);
    Option3 = option(Frame2, cl, "Option3", "All");
    Option2 = option(Frame2, cl, "Option2", "With Zero Stock");
    Option4 = option(Frame2, cl, "Option4", "Less than Min Stk");
    Option5 = option(Frame2, cl, "Option5", "Less than Half the Min Stk");
    Option6 = option(Frame2, cl, "Option6", "Less than sold quantity");
    Option3->setChecked(true);
    Frame1 = new QGroupBox("Group by", this);
    auto* gl = new QVBoxLayout(Frame1);
    Option1 = option(Frame1, gl, "Option1", "Manufacturer");
    Option7 = option(Frame1, gl, "Option7", "Top Supplierwse");
    Option1->setChecked(true);
    Frame3 = new QGroupBox("Print Options", this);
    auto* pl = new QVBoxLayout(Frame3);
    Check1 = check_box("Check1", "Print Sold Qty", QString());
    Check2 = check_box("Check2", "Print Closing Stock", QString());
    pl->addWidget(Check1);
    pl->addWidget(Check2);
    Command1 = button("Command1", "&SHOW", QString());
    Command2 = button("Command2", "&PRINT", QString());
    g1 = grid("g1");
    g1->setFocusPolicy(Qt::StrongFocus);
    const Qt::Alignment l = Qt::AlignLeft, r = Qt::AlignRight;
    setup_grid(g1, {"Manufacturer", "Product", "Packing", "Sold Qty", "Cur Stk", "mcode", "man_code", "Ord Q", "Ord F.Q"},
               {0, 0, 0, 0, 0, 0, 0, 0, 0}, {l, l, r, r, r, l, l, r, r});
    // Widths are in list units, so 100 becomes 200 pixels and 215 becomes 430. A width of 0 marks
    // a hidden column: mcode, man_code and the two order columns are held in the grid but not
    // shown. The array, the loop bound and the headings above must all keep nine entries.
    const int widths[] = {100, 215, 55, 60, 60, 0, 0, 0, 0};
    for (int c = 0; c < 9; ++c) {
        g1->setColumnWidth(c, widths[c] * list_unit_px);
        g1->setColumnHidden(c, widths[c] == 0);
    }
    g2 = grid("g2");
    setup_grid(g2, {"Supplier", "Phone", "supcode"}, {2700, 2500, 0}, {l, l, l});
    g2->setColumnHidden(2, true);
    Label3 = new QLabel(this);
    Label3->setObjectName("Label3");

    auto* dates = new QGridLayout;
    add_row(dates, "From", tex1);
    add_row(dates, "To", tex);
    auto* left = new QVBoxLayout;
    left->addLayout(dates);
    left->addWidget(Frame2);
    left->addWidget(Frame1);
    left->addWidget(Frame3);
    left->addWidget(Command1);
    left->addWidget(Command2);
    left->addWidget(Label3);
    left->addWidget(g2, 1);
    auto* outer = new QHBoxLayout(this);
    outer->addLayout(left);
    outer->addWidget(g1, 1);
    // The 5200 is the sum of g2's two visible columns, 2700 and 2500; a change to those widths has
    // to be made here too.
    g2->setMinimumWidth(px(5200) + 10);

    for (QRadioButton* o : {Option1, Option2, Option3, Option4, Option5, Option7})
        connect(o, &QRadioButton::clicked, this, &sold_item_list::option_Click);
    connect(Command1, &QPushButton::clicked, this, &sold_item_list::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &sold_item_list::Command2_Click);
    // Two signals lead to g1_Click: the first answers a click on the row that is already current,
    // the second follows moves by keyboard. A click that also changes the cell runs it twice,
    // which only reads the suppliers again.
    connect(g1, &QTableWidget::cellClicked, this, &sold_item_list::g1_Click);
    connect(g1, &QTableWidget::currentCellChanged, this, &sold_item_list::g1_Click);
    set_maximised_on_activation(this);
}

SoldCriterion sold_item_list::criterion() const
{
    if (Option2->isChecked())
        return SoldCriterion::zero_stock;
    if (Option4->isChecked())
        return SoldCriterion::below_min;
    if (Option5->isChecked())
        return SoldCriterion::below_half_min;
    if (Option6->isChecked())
        return SoldCriterion::below_sold;
    return SoldCriterion::all;
}

SoldGrouping sold_item_list::grouping() const
{
    return Option7->isChecked() ? SoldGrouping::supplier : SoldGrouping::manufacturer;
}

void sold_item_list::empty_list()
{
    // Grid and rows_ are cleared as a pair, since a row left in only one of them would break the
    // match by index.
    grid_clear(g1);
    rows_.clear();
}

void sold_item_list::option_Click()
{
    empty_list();
}

void sold_item_list::Command1_Click()
{
    SoldItemList list;
    // When guarded reports a failure the method ends before anything is cleared, so the previous
    // list stays.
    if (!guarded([&] { list = list_sold_items(state_.conn, tex1->text(), tex->text(), criterion(),
                                                            grouping()); }))
        return;
    // A refused date leaves the list as it was; nothing sold empties it.
    if (list.refusal && !list.refusal->field.isEmpty()) {
        tell(*list.refusal);
        // Only the field name "tex" selects the To date; another name falls to the From date.
        if (QLineEdit* box = list.refusal->field == "tex" ? tex : tex1)
            box->selectAll();
        return;
    }
    empty_list();
    if (list.refusal) {
        tell(*list.refusal);
        return;
    }
    g1->setUpdatesEnabled(false);
    // Once a supplier list has been shown, tall_rows_ stays true, so later manufacturer lists in
    // this window also get the 45 pixel rows. Word wrap below is kept on in the same way.
    if (grouping() == SoldGrouping::supplier)
        tall_rows_ = true;
    for (const SoldItemRow& r : list.rows) {
        grid_add(g1, r.cells());
        if (tall_rows_)
            g1->setRowHeight(g1->rowCount() - 1, supplier_row_height);
    }
    g1->setWordWrap(grouping() == SoldGrouping::supplier || g1->wordWrap());
    g1->setUpdatesEnabled(true);
    Label3->setText(list.label3());
    // Filling rows_ comes last: label3() has by then read the list while it was whole, and a cell
    // change during the fill finds rows_ empty and reads no suppliers.
    rows_ = std::move(list.rows);
}

void sold_item_list::Command2_Click()
{
    guarded([this] {
        // The rows are those of the last SHOW, while the grouping, criterion, ticks and dates are
        // read from the controls at the moment of printing.
        last_ = print_sold_items(state_, rows_, grouping(), criterion(), Check1->isChecked(), Check2->isChecked(),
                                 tex1->text(), tex->text());
    });
}

void sold_item_list::g1_Click()
{
    // Clearing first means that a heading row, or no current row (-1), leaves the supplier list
    // empty and not showing the previous product's.
    grid_clear(g2);
    const int r = g1->currentRow();
    if (r < 0 || r >= int(rows_.size()) || !rows_[size_t(r)].is_product())
        return;
    std::vector<std::pair<QString, QString>> suppliers;
    try {
        suppliers = product_suppliers(state_.conn, rows_[size_t(r)].mcode);
    } catch (const DbError& passed) {
        log_passed_over("reading a product's suppliers", passed);
        return;  // the list's moves pass over a failure silently
    }
    for (const auto& [name, phone] : suppliers) grid_add(g2, {name, phone, ""});
}

}  // namespace tarvo::stock_reports
