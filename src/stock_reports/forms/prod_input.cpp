/*
 * A product is chosen in Combo1 and SHOW writes its stock-in rows into g1. The grid opens with
 * blank rows and is reused rather than rebuilt: each run empties the texts, fills from the top and
 * adds rows only when the present ones run out. Picking another product just blanks the grid, and
 * nothing is read until SHOW.
 */
#include "prod_input.h"

#include "screen_kit/desk.h"

#include <QComboBox>
#include <QGridLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::stock_reports {

namespace {
constexpr int rows_at_opening = 20;
}

prod_input::prod_input(SharedState& state, QWidget* parent)
    : MasterForm(state, "prod_input", "Productwise Input Details", masters::KeyFilter::none, parent)
{
    setWindowFlags(windowFlags() & ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    // list_box needs the rule before Combo1 exists, so the lambda captures this and reads Combo1
    // only when it is called, which must not be before the assignment below.
    masters::ControlRule rule;
    // While no product is chosen the focus stays in the list.
    rule.may_leave = [this] { return Combo1->currentIndex() >= 0; };
    Combo1 = list_box("Combo1", QString(), rule);
    Command1 = button("Command1", "&SHOW", QString());
    g1 = grid("g1");
    const Qt::Alignment l = Qt::AlignLeft, r = Qt::AlignRight;
    setup_grid(g1,
               {"Supplier", "Type", "P S Q", "P F Q", "Batch", "Exp", "A S Q", "A F Q", "P.B.No", "P.B.Dt",
                "I/p Dt", "T.R.P", "M.R.P", "CODE"},
               {3250, 800, 700, 700, 1000, 700, 700, 0, 1400, 1000, 1000, 900, 900, 900},
               {l, l, r, r, l, l, r, r, r, l, l, r, r, r});
    // The column is hidden, not dropped, so the cells of input_cells keep their positions.
    g1->setColumnHidden(7, true);
    // setRowCount makes rows without items, so item() can be null until a cell is first written.
    g1->setRowCount(rows_at_opening);

    auto* top = new QGridLayout;
    add_row(top, "Select ( &5 )", Combo1);
    top->addWidget(Command1, 0, 2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(g1, 1);
    // The grid shows its columns whole and a screenful of rows.
    int width = 40;
    for (int c = 0; c < g1->columnCount(); ++c) width += g1->columnWidth(c);
    g1->setMinimumSize(width, 420);

    connect(Combo1, &QComboBox::activated, this, &prod_input::Combo1_Click);
    connect(Command1, &QPushButton::clicked, this, &prod_input::Command1_Click);
    guarded([this] { fill_list(Combo1, input_products(state_.conn)); });
    Combo1->setFocus();
}

void prod_input::Form_Activate()
{
    Desk::place_child(this, 0, 0);
}

// Only the texts go; the items stay and keep their alignment for the next fill.
void prod_input::empty_grid()
{
    for (int row = 0; row < g1->rowCount(); ++row)
        for (int col = 0; col < g1->columnCount(); ++col)
            if (QTableWidgetItem* it = g1->item(row, col))
                it->setText(QString());
}

void prod_input::Combo1_Click()
{
    empty_grid();
}

void prod_input::Command1_Click()
{
    // Emptied before the checks, so no choice, a failed read or a product without rows leaves a
    // blank grid, not the previous product's rows.
    empty_grid();
    const std::optional<long long> mcode = chosen_key(Combo1);
    if (!mcode) {
        Combo1->setFocus();
        return;
    }
    std::vector<InputRow> rows;
    if (!guarded([&] { rows = product_inputs(state_.conn, *mcode); }))
        return;
    if (rows.empty()) {
        tell(no_input_notice());
        Combo1->setFocus();
        return;
    }
    // Alignments are needed here because cells are created by hand; a column beyond the stored
    // list keeps Qt's default.
    const QVariantList alignments = g1->property("tarvo_alignments").toList();
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = int(i);
        // The grid grows but does not shrink: 25 rows on the opening 20 insert rows 20 to 24, and
        // a following product with 3 rows leaves 22 blank ones below.
        if (row >= g1->rowCount())
            g1->insertRow(row);
        const QStringList cells = input_cells(rows[i]);
        for (int col = 0; col < cells.size(); ++col) {
            QTableWidgetItem* it = g1->item(row, col);
            if (!it) {
                it = new QTableWidgetItem;
                if (col < alignments.size())
                    it->setTextAlignment(Qt::Alignment(alignments[col].toInt()) | Qt::AlignVCenter);
                g1->setItem(row, col, it);
            }
            it->setText(cells[col]);
        }
    }
    Combo1->setFocus();
}

}  // namespace tarvo::stock_reports
