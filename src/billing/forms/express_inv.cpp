/*
 * A small dialog that edits batch, expiry and VAT rate of one stock row. Modify passes the three
 * texts as typed to modify_stock_row, shows the answer, moves the focus where the answer says, and
 * closes only when the row was written. One event filter serves the boxes and both buttons.
 */
#include "express_inv.h"

#include "billing/stock_row_edit.h"
#include "core/shared_state.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace tarvo::billing {

express_inv::express_inv(SharedState& state, long stock_row, QWidget* parent)
    : QDialog(parent), state_(state), stock_row_(stock_row)
{
    setObjectName("express_inv");
    setWindowTitle("TARVO Express Edit ( Inventory Input )");
    resize(330, 170);
    // The table holds the addresses of the member pointers, so the loop itself fills Text1 to
    // Text3, at heights 10, 40 and 70. They must not be used before it has run.
    const std::pair<const char*, QLineEdit**> boxes[] = {
        {"Batch", &Text1}, {"Expiry", &Text2}, {"Vat R", &Text3}};
    int y = 10;
    for (const auto& [label, box] : boxes) {
        auto* l = new QLabel(label, this);
        l->setGeometry(10, y + 3, 70, 16);
        *box = new QLineEdit(this);
        (*box)->setGeometry(84, y, 120, 22);
        (*box)->installEventFilter(this);
        y += 30;
    }
    Text1->setObjectName("Text1");
    Text2->setObjectName("Text2");
    Text3->setObjectName("Text3");
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(214, 10, 100, 22);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Command1 = new QPushButton("&Modify", this);
    Command1->setObjectName("Command1");
    Command1->setGeometry(84, 104, 90, 28);
    Command2 = new QPushButton("&Cancel", this);
    Command2->setObjectName("Command2");
    Command2->setGeometry(180, 104, 90, 28);
    for (QPushButton* b : {Command1, Command2}) {
        b->setAutoDefault(false);
        // With the filter on the buttons too, Enter on a button moves the focus on and does not
        // press it.
        b->installEventFilter(this);
    }
    connect(Command1, &QPushButton::clicked, this, &express_inv::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

void express_inv::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    Text1->setFocus();
}

void express_inv::Command1_Click()
{
    const StockRowOutcome r = modify_stock_row(
        state_.conn, stock_row_, {Text1->text(), Text2->text(), Text3->text()}, state_.vat_scheme);
    // The batch handed back replaces the typed one whether or not the row was written; an empty
    // one leaves the box alone.
    if (!r.batch.isEmpty())
        Text1->setText(r.batch);
    state_.ask(r.box.prompt, r.box.style, r.box.title);
    switch (r.focus) {
        case StockRowField::Text1:
            Text1->setFocus();
            break;
        case StockRowField::Text2:
            Text2->setFocus();
            break;
        case StockRowField::Text3:
            Text3->setFocus();
            break;
        case StockRowField::none:
            break;
    }
    // Otherwise the dialog stays open with its entries, ready for another try.
    if (r.written)
        accept();
}

bool express_inv::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto* e = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, e, &QLineEdit::selectAll);
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            focusNextChild();
            // Returning true ends the key press here, before the control or the dialog can act on
            // it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarvo::billing
