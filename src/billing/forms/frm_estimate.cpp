/*
 * Builds an estimate line by line from a product, one of its batches and a quantity. Typing fills
 * the product list, Enter on a product loads its batches, choosing a batch fills the read-only
 * price boxes, and Enter in the quantity box turns all of these into a grid row. The event filter
 * drives this sequence, and list_filled_ ties it to the keyboard: a key press in the product field
 * permits one lookup, which the next text change uses up. The total is added up again from the
 * grid after each added or removed line.
 */
#include "frm_estimate.h"
#include "core/layout_units.h"

#include "billing/estimate.h"
#include "billing/figures.h"
#include "core/shared_state.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>

namespace tarvo::billing {

namespace {

QLineEdit* labelled_box(QWidget* parent, const QString& name, const QString& label, int x, int y, int w)
{
    auto* l = new QLabel(label, parent);
    l->setGeometry(x, y, w, 16);
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(x, y + 18, w, 22);
    return e;
}

bool is_enter(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

}  // namespace

frm_estimate::frm_estimate(SharedState& state, QWidget* parent) : QDialog(parent), state_(state)
{
    setObjectName("frm_estimate");
    setWindowTitle("Estiamte");
    resize(760, 420);
    auto* product = new QLabel("Product", this);
    product->setGeometry(8, 8, 200, 16);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setGeometry(8, 26, 300, 22);
    auto* batch = new QLabel("Batch", this);
    batch->setGeometry(314, 8, 100, 16);
    Combo2 = new QComboBox(this);
    Combo2->setObjectName("Combo2");
    Combo2->setGeometry(314, 26, 110, 22);
    Text2 = labelled_box(this, "Text2", "Rate", 430, 8, 80);
    Text3 = labelled_box(this, "Text3", "MRP", 514, 8, 70);
    Text4 = labelled_box(this, "Text4", "TAX", 588, 8, 60);
    Text1 = labelled_box(this, "Text1", "Qty", 652, 8, 60);
    // The prices come from the chosen batch only; Text1_Enter reads them back from these boxes.
    for (QLineEdit* e : {Text2, Text3, Text4}) e->setReadOnly(true);

    g1 = new QTableWidget(0, 20, this);
    g1->setObjectName("g1");
    g1->setGeometry(8, 56, 744, 320);
    g1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g1->setSelectionBehavior(QAbstractItemView::SelectRows);
    g1->verticalHeader()->hide();
    g1->setHorizontalHeaderLabels(estimate_headings());
    // Only the first nine columns have widths here, and a width of 0 hides the column. Columns 2
    // and 7 and those from 9 to 19 are therefore hidden but still hold the cells given to them.
    const int widths[] = {2500, 1200, 0, 1000, 1000, 1000, 1000, 0, 800};  // layout units
    for (int c = 0; c < 20; ++c) {
        const int w = c < 9 ? widths[c] : 0;
        g1->setColumnWidth(c, px(w));
        g1->setColumnHidden(c, w == 0);
    }
    auto* amount = new QLabel("Amount", this);
    amount->setGeometry(560, 384, 60, 22);
    Label2 = new QLabel("0.00", this);
    Label2->setObjectName("Label2");
    Label2->setGeometry(624, 384, 128, 22);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2->setFrameShape(QFrame::Panel);

    connect(Combo1, &QComboBox::editTextChanged, this, &frm_estimate::Combo1_Change);
    connect(Combo2, &QComboBox::currentIndexChanged, this, &frm_estimate::Combo2_Click);
    connect(g1, &QTableWidget::cellDoubleClicked, this, &frm_estimate::remove_line);
    // The product field is watched both as the combo box and as its line edit, since a key event
    // may be seen at either.
    for (QWidget* w :
         {static_cast<QWidget*>(Combo1), static_cast<QWidget*>(Combo1->lineEdit()),
          static_cast<QWidget*>(Combo2), static_cast<QWidget*>(Text1), static_cast<QWidget*>(Text2),
          static_cast<QWidget*>(Text3), static_cast<QWidget*>(Text4), static_cast<QWidget*>(g1)})
        w->installEventFilter(this);
}

void frm_estimate::Combo1_Change(const QString& text)
{
    // After a lookup the flag stays at -1 until the next key press in the field, so picking an
    // entry from the list changes the text without searching again. Text that is too short leaves
    // the flag alone, and the next character can still start the lookup.
    if (list_filled_ == -1 || text.size() < estimate_min_chars)
        return;
    list_filled_ = -1;
    const std::vector<ListEntry> products = estimate_products(state_.conn, text);
    {
        // clear() and addItem() both alter the text shown, the latter by selecting the first
        // entry. Signals are held back meanwhile, the selection is dropped, and the typed text is
        // put back last.
        const QSignalBlocker quiet(Combo1);
        Combo1->clear();
        for (const ListEntry& p : products) Combo1->addItem(p.text, QVariant::fromValue<qlonglong>(p.code));
        Combo1->setCurrentIndex(-1);
        Combo1->setEditText(text);
    }
    // The list opens only if there is something to offer and the dialog is on screen.
    if (!products.empty() && isVisible())
        Combo1->showPopup();
}

void frm_estimate::Combo1_Enter()
{
    {
        // Only the clearing is silent. The blocker ends with this block, so the batches added
        // below do signal, and Combo2_Click loads the prices of the first one.
        const QSignalBlocker quiet(Combo2);
        Combo2->clear();
    }
    // The product is the entry whose text the field shows.
    const int at = Combo1->findText(Combo1->currentText(), Qt::MatchExactly);
    if (at < 0)
        return;
    for (const ListEntry& b : estimate_batches(state_.conn, long(Combo1->itemData(at).toLongLong())))
        Combo2->addItem(b.text, QVariant::fromValue<qlonglong>(b.code));
    if (Combo2->count() > 0) {
        Combo2->setCurrentIndex(0);
        // Taking the focus also opens the batch list, through the FocusIn branch of eventFilter.
        Combo2->setFocus();
    }
}

void frm_estimate::Combo2_Click()
{
    // With no batch selected there are no prices and the three boxes are emptied. The rate is
    // shown with four decimals, the MRP and tax with two.
    const std::optional<BatchPrices> p =
        Combo2->currentIndex() < 0 ? std::nullopt
                                   : estimate_prices(state_.conn, long(Combo2->currentData().toLongLong()));
    Text2->setText(p ? p->rate.fmt4() : QString());
    Text3->setText(p ? p->mrp_in.fmt2() : QString());
    Text4->setText(p ? p->tax_rate.fmt2() : QString());
}

void frm_estimate::Text1_Enter()
{
    // A quantity of zero or less adds no line and leaves the fields as they are.
    const Money qty = val(Text1->text());
    if (qty <= Money{})
        return;
    // The figures are taken as displayed, so the amount agrees with the rate and tax the user
    // sees.
    const Money rate = val(Text2->text()), vat = val(Text4->text());
    const QStringList cells =
        estimate_cells(Combo1->currentText(), Combo2->currentText(), rate, Text1->text(),
                       estimate_amount(qty, rate, vat), val(Text3->text()), vat);
    const int r = g1->rowCount();
    g1->insertRow(r);
    for (int c = 0; c < cells.size(); ++c) {
        auto* it = new QTableWidgetItem(cells[c]);
        it->setTextAlignment(Qt::AlignVCenter | (c == 0 ? Qt::AlignLeft : Qt::AlignRight));
        g1->setItem(r, c, it);
    }
    {
        // The fields are reset for the next product without signals, so neither a product lookup
        // nor a price lookup runs for the emptied boxes.
        const QSignalBlocker quiet1(Combo1), quiet2(Combo2);
        Combo1->clear();
        Combo2->clear();
        Combo1->setEditText(QString());
    }
    for (QLineEdit* e : {Text1, Text2, Text3, Text4}) e->clear();
    list_filled_ = 0;
    show_total();
}

void frm_estimate::remove_line()
{
    if (g1->rowCount() == 0)
        return;
    // A single line is removed even when no row is current; with several lines one must be
    // current.
    if (g1->rowCount() == 1)
        g1->setRowCount(0);
    else if (g1->currentRow() >= 0)
        g1->removeRow(g1->currentRow());
    show_total();
}

void frm_estimate::show_total()
{
    Money total;
    // Column 5 is read back as text, so the total is the sum of the figures shown. Each row must
    // have a cell in that column, as the item is used without a check.
    for (int r = 0; r < g1->rowCount(); ++r) total += val(g1->item(r, 5)->text());
    Label2->setText(total.fmt2());
}

bool frm_estimate::eventFilter(QObject* watched, QEvent* event)
{
    // Dropped down when the field is reached, not when its own list closes.
    if (event->type() == QEvent::FocusIn && watched == Combo2 && isVisible() && Combo2->count() > 0 &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        Combo2->showPopup();
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* e = static_cast<QKeyEvent*>(event);
    if (e->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    const bool product_field = watched == Combo1 || watched == Combo1->lineEdit();
    // Set before the key reaches the field, so the text change it causes finds the lookup
    // permitted.
    if (product_field)
        list_filled_ = 0;
    if (watched == g1 && e->key() == Qt::Key_Delete) {
        remove_line();
        return true;
    }
    if (!is_enter(e))
        return QDialog::eventFilter(watched, event);
    // Enter reaches the field's own handler, then moves to the next field.
    if (product_field) {
        Combo1_Enter();
        return true;
    }
    // Goes straight to the quantity, past the read-only price boxes that come next in the tab
    // order.
    if (watched == Combo2) {
        Text1->setFocus();
        return true;
    }
    if (watched == Text1)
        Text1_Enter();
    // The focus moves on after Text1_Enter whether or not a line was added.
    focusNextChild();
    return true;
}

}  // namespace tarvo::billing
