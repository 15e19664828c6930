/*
 * Shows a floating list of regular customers and the products of the one chosen, and passes
 * products to a bill form. One instance is shared through the_list(): show_list creates or reuses
 * it and sets the bill it serves. Choosing a customer fills the grid; a click on a row offers that
 * one product to the bill, while the Copy button hands over the customer's rows together. Closing
 * the window destroys it, so the next show_list starts with a fresh customer list.
 */
#include "frm_reg_prods.h"
#include "core/layout_units.h"

#include "billing/party_fills.h"
#include "core/shared_state.h"
#include "sale_bill_form.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

namespace tarvo::billing {

namespace {

// The pointer turns null by itself when the form is destroyed, which is how open_form and
// show_list learn that there is none. Being a function-local static, it is created on first use.
QPointer<frm_reg_prods>& the_list()
{
    static QPointer<frm_reg_prods> list;
    return list;
}

// The bill that takes a click: the cash or the counter bill that opened
// the list, while it is the bill activated last; any other bill form takes
// nothing.
SaleBillForm* clicked_bill(SaleBillForm* bill, const SharedState& state)
{
    // The state's last activated bill must be this very form, so a click in the floating list
    // cannot reach a bill the user has left for another.
    if (!bill || state.bill_activated_last != bill)
        return nullptr;
    const ActiveFlag flag = bill->member().active_flag;
    if (flag == ActiveFlag::cash_bill_on || flag == ActiveFlag::counter_bill_on)
        return bill;
    return nullptr;
}

}  // namespace

frm_reg_prods* frm_reg_prods::open_form()
{
    return the_list();
}

frm_reg_prods* frm_reg_prods::show_list(SharedState& state, QWidget* parent, SaleBillForm* bill)
{
    // The state and parent count only when the form is created; an open list keeps its own and
    // merely changes the bill it serves.
    if (!the_list()) {
        the_list() = new frm_reg_prods(state, parent);
    }
    frm_reg_prods* f = the_list();
    f->bill_ = bill;
    // The position is set only when the list is not showing, so one the user has moved stays where
    // it is.
    if (!f->isVisible()) {
        f->setGeometry(400, 0, 320, 425);
        f->show();
    }
    f->setWindowTitle("Regular Customers's Products");
    f->raise();
    return f;
}

void frm_reg_prods::unload()
{
    if (the_list())
        the_list()->close();
}

frm_reg_prods::frm_reg_prods(SharedState& state, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), state_(state)
{
    setObjectName("frm_reg_prods");
    // Makes close() delete the form, which in turn clears the shared pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xE3, 0xE3, 0xE3));
    setPalette(p);
    resize(320, 425);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    QFont f("Arial");
    f.setPointSizeF(11.25);
    Combo1->setFont(f);
    Combo1->setGeometry(4, 4, 312, 26);
    g1 = new QTableWidget(this);
    g1->setObjectName("g1");
    g1->setGeometry(4, 34, 312, 350);
    g1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g1->setSelectionBehavior(QAbstractItemView::SelectRows);
    g1->verticalHeader()->hide();
    Command1 = new QPushButton("C&opy", this);
    Command1->setObjectName("Command1");
    Command1->setGeometry(4, 390, 80, 28);
    Command1->setAutoDefault(false);
    connect(Combo1, &QComboBox::currentIndexChanged, this, &frm_reg_prods::Combo1_Click);
    connect(g1, &QTableWidget::cellClicked, this, [this](int row) { g1_Click(row); });
    connect(Command1, &QPushButton::clicked, this, &frm_reg_prods::Command1_Click);
    Form_Load();
}

void frm_reg_prods::Form_Load()
{
    const std::vector<ListEntry> customers = regular_customers(state_.conn);
    {
        // The first entry added would select itself and run Combo1_Click. With signals held back
        // the list opens with no customer chosen and an empty grid.
        const QSignalBlocker quiet(Combo1);
        for (const ListEntry& c : customers) Combo1->addItem(c.text, QVariant::fromValue<qlonglong>(c.code));
        Combo1->setCurrentIndex(-1);
    }
    // Without customers the grid stays without its columns.
    if (customers.empty())
        return;
    g1->setColumnCount(3);
    g1->setHorizontalHeaderLabels({"PRODUCT", "QTY", "mcode"});
    g1->setColumnWidth(0, px(3200));
    g1->setColumnWidth(1, px(900));
    g1->setColumnWidth(2, px(1200));
}

// Gives 0 when no customer is chosen; Command1_Click takes that as nothing to copy.
long frm_reg_prods::chosen_customer() const
{
    return Combo1->currentIndex() < 0 ? 0 : long(Combo1->currentData().toLongLong());
}

void frm_reg_prods::Combo1_Click()
{
    if (Combo1->currentIndex() < 0)
        return;
    g1->setRowCount(0);
    for (const CustomerProduct& p : customer_products(state_.conn, chosen_customer())) {
        const int r = g1->rowCount();
        g1->insertRow(r);
        g1->setItem(r, 0, new QTableWidgetItem(p.text));
        g1->setItem(r, 1, new QTableWidgetItem(QString::number(p.qty)));
        // g1_Click reads the product's code back from column 2 and the quantity from column 1, so
        // the column order must match there.
        g1->setItem(r, 2, new QTableWidgetItem(QString::number(p.mcode)));
    }
}

void frm_reg_prods::g1_Click(int row)
{
    // Guards the item() calls below, which give null for a row outside the grid.
    if (row < 0 || row >= g1->rowCount())
        return;
    if (SaleBillForm* bill = clicked_bill(bill_, state_))
        bill->take_customer_product(long(g1->item(row, 2)->text().toLongLong()), g1->item(row, 1)->text());
}

void frm_reg_prods::Command1_Click()
{
    const long customer = chosen_customer();
    if (customer == 0)
        return;
    // The rows are read afresh from the database, not from the grid. If there are none, the bill
    // is left alone and the focus returns to the customer box.
    std::vector<HandedRow> rows = customer_product_rows(state_.conn, customer);
    if (rows.empty()) {
        state_.ask("PRODUCTS FOUND", mb_ok);
        Combo1->setFocus();
        return;
    }
    // The whole set goes to the bill set by show_list, without the last-activated test that a
    // click has to pass. The rows are moved and must not be used afterwards.
    if (bill_)
        bill_->take_hand_over(std::move(rows));
}

void frm_reg_prods::keyPressEvent(QKeyEvent* e)
{
    if (e->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(e);
        return;
    }
    // Deletion after close() waits for the event loop, so bill_ can still be read here. The focus
    // then goes back to the bill's product box, ready for the next line.
    close();
    if (bill_)
        bill_->line_entry().Combo_prod->setFocus();
}

}  // namespace tarvo::billing
