/*
 * Looks up a supplier's debit notes in an upper grid and shows the lines of the clicked one in a
 * lower grid. The constructor builds the widgets and loads the suppliers, while products are read
 * on request, and until then a search goes by supplier alone. The combos carry the codes a search
 * needs, and the first cell of an upper row carries the note number a click needs. Picking a
 * supplier or starting a search empties both grids, so results of an earlier choice do not linger.
 */
#include "find_debit.h"
#include "core/layout_units.h"

#include "core/dates.h"
#include "core/msgbox.h"
#include "core/shared_state.h"
#include "credit_sales/debit_finder.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace tarvo::credit_sales {

namespace {

// Starts with no rows; add_row supplies them. A width of 0 hides its column but the cells are
// still filled, as with "P. Name" in g1, which holds the supplier unseen.
QTableWidget* grid(QWidget* parent, const char* name, const QStringList& headings,
                   const std::vector<int>& widths, const QRect& at)
{
    auto* t = new QTableWidget(0, int(headings.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(headings);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setGeometry(at);
    for (int c = 0; c < int(widths.size()); ++c) {
        t->setColumnWidth(c, px(widths[size_t(c)]));
        t->setColumnHidden(c, widths[size_t(c)] == 0);
    }
    return t;
}

// Cells go to columns by position, so their order must match the headings. Columns not listed are
// right-aligned: g2 passes {0, 1}, which puts product and batch on the left and the figures on the
// right.
void add_row(QTableWidget* t, const QStringList& cells, const std::vector<int>& left_columns = {})
{
    // This index holds for all the cells because table sorting is off by default; with sorting on,
    // setting an item could move the row halfway through.
    const int r = t->rowCount();
    t->insertRow(r);
    for (int c = 0; c < int(cells.size()); ++c) {
        auto* it = new QTableWidgetItem(cells[c]);
        const bool left = std::find(left_columns.begin(), left_columns.end(), c) != left_columns.end();
        it->setTextAlignment((left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        t->setItem(r, c, it);
    }
}

// Codes are stored as qlonglong item data, which the search reads back with toLongLong.
void refill(QComboBox* c, const std::vector<billing::ListEntry>& entries)
{
    c->clear();
    for (const billing::ListEntry& e : entries) c->addItem(e.text, QVariant::fromValue<qlonglong>(e.code));
}

}  // namespace

find_debit::find_debit(SharedState& state, QWidget* parent) : QDialog(parent), state_(state)
{
    setObjectName("find_debit");
    setWindowTitle("Find Debit Note");
    resize(640, 470);
    Label1 = new QLabel("For Reg Cust Select From List,  Else Type Partial Name.", this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(8, 6, 420, 18);
    combo_cust = new QComboBox(this);
    combo_cust->setObjectName("combo_cust");
    combo_cust->setGeometry(8, 26, 300, 24);
    Combo_prod = new QComboBox(this);
    Combo_prod->setObjectName("Combo_prod");
    Combo_prod->setGeometry(314, 26, 200, 24);
    Command2 = new QPushButton("&Find", this);
    Command2->setObjectName("Command2");
    Command2->setGeometry(520, 26, 54, 24);
    Command1 = new QPushButton("List &Products", this);
    Command1->setObjectName("Command1");
    Command1->setGeometry(520, 54, 112, 24);
    // Push buttons in a QDialog are auto-default, which would let Enter press one; Enter is meant
    // to move the focus here.
    for (QPushButton* b : {Command1, Command2}) b->setAutoDefault(false);
    Label2 = new QLabel("Cash Bills", this);
    Label2->setObjectName("Label2");
    Label2->setGeometry(8, 58, 200, 18);
    g1 = grid(this, "g1", {"B No", "B Dt", "B / P Amt", "User", "P. Name"}, {1200, 1200, 1500, 1800, 0},
              QRect(8, 80, 624, 170));
    g2 = grid(this, "g2", {"Product", "Batch", "Qty", "Disc", "Rate", "M.R.P", "EXP"},
              {3000, 1000, 625, 625, 1000, 1100, 700}, QRect(8, 258, 624, 200));
    // Enter follows this chain as well, through focusNextChild.
    setTabOrder(combo_cust, Combo_prod);
    setTabOrder(Combo_prod, Command2);
    setTabOrder(Command2, Command1);
    setTabOrder(Command1, g1);
    setTabOrder(g1, g2);

    // activated fires on the user's choice and not when code sets the index, so preselecting a
    // supplier does not run the handler.
    connect(combo_cust, &QComboBox::activated, this, &find_debit::combo_cust_Click);
    connect(Command1, &QPushButton::clicked, this, &find_debit::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &find_debit::Command2_Click);
    connect(g1, &QTableWidget::cellClicked, this, [this](int row) { g1_Click(row); });
    for (QWidget* w : {static_cast<QWidget*>(combo_cust), static_cast<QWidget*>(Combo_prod),
                       static_cast<QWidget*>(Command1), static_cast<QWidget*>(Command2),
                       static_cast<QWidget*>(g1), static_cast<QWidget*>(g2)})
        w->installEventFilter(this);
    Form_Load();
}

void find_debit::Form_Load()
{
    refill(combo_cust, finder_suppliers(state_.conn));
    // With no suppliers the index is -1, which the search answers with a message.
    combo_cust->setCurrentIndex(combo_cust->count() > 0 ? 0 : -1);
}

void find_debit::combo_cust_Click()
{
    g1->setRowCount(0);
    g2->setRowCount(0);
}

void find_debit::Command1_Click()
{
    const std::vector<billing::ListEntry> products = finder_products(state_.conn);
    // An empty result leaves the combo's present list and the focus as they were.
    if (products.empty())
        return;
    refill(Combo_prod, products);
    // Once a product is selected here, later searches are narrowed to it.
    Combo_prod->setCurrentIndex(0);
    Combo_prod->setFocus();
}

void find_debit::Command2_Click()
{
    // Cleared before the check, so a refused search leaves empty grids too.
    g1->setRowCount(0);
    g2->setRowCount(0);
    if (combo_cust->currentIndex() < 0) {
        state_.ask("INVALID SELECTION", mb_information, "TARVO");
        return;
    }
    const long supplier = long(combo_cust->currentData().toLongLong());
    // An empty product combo gives nullopt rather than 0, which keeps "no product" apart from a
    // code.
    const std::optional<long> product =
        Combo_prod->currentIndex() >= 0 ? std::optional<long>(long(Combo_prod->currentData().toLongLong()))
                                        : std::nullopt;
    // Holds back repainting while rows are added; it has to be turned on again or the grid stays
    // unpainted.
    g1->setUpdatesEnabled(false);
    for (const FoundDebitNote& n : find_debit_notes(state_.conn, supplier, product))
        add_row(g1,
                {QString::number(n.debit_no), fmt_short_date(n.date), n.amount.fmt2(), n.user, n.supplier},
                {3, 4});
    g1->setUpdatesEnabled(true);
}

void find_debit::g1_Click(int row)
{
    if (row < 0 || !g1->item(row, 0))
        return;
    g2->setRowCount(0);
    // The number is parsed back from the cell's text, so the first column must stay plain digits.
    for (const DebitNoteLine& l : debit_note_lines(state_.conn, g1->item(row, 0)->text().toLong()))
        add_row(g2,
                {l.product, l.batch, QString::number(l.qty), l.disc.fmt2(), l.rate.fmt4(), l.mrp_in.fmt2(),
                 fmt_expiry(l.exp_dt)},
                {0, 1});
}

bool find_debit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Enter moves on as Tab does, in the lists too.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            focusNextChild();
            // Swallowing the key keeps Enter from reaching the focused widget; a focused button is
            // still pressed with Space.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarvo::credit_sales
