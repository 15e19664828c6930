/*
 * Lets the user take returned goods from a saved sale bill instead of typing them. A bill button
 * asks for a number, list_bill reads that bill, keeps its rows in picked_from_ and shows them in
 * fg1, and fg1_pick copies one chosen row into the line fields, where the quantity can still be
 * changed. fg1 and picked_from_ share their row numbers, so they must be filled together. The bill
 * also supplies the customer's name and a reference text, and adding and saving lines stays with
 * the stock-in base class.
 */
#include "cr_note.h"
#include "core/layout_units.h"

#include "core/shared_state.h"
#include "stock_in/members.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

namespace tarvo::credit_note_opening {

// Command1, Combo1, Command2 and Command3 are second names for controls that the base class has
// already built. They are const pointers, so they can be bound only in this list, after the base.
cr_note::cr_note(SharedState& state, RightReader rights, QWidget* parent)
    : StockInEntryForm(stock_in::cr_note_member(), state, std::move(rights), parent),
      Command1(header().pre_bills),
      Combo1(header().Combo_bills),
      Command2(cmd_save),
      Command3(cmd_print)
{
    Command1->setObjectName("Command1");
    Combo1->setObjectName("Combo1");
    Command2->setObjectName("Command2");
    Command3->setObjectName("Command3");

    // The bill buttons stand on the line panel where the purchase shows its margins.
    // Their access keys are letters no other control of the note takes.
    Command5 = add_button(line_entry().Frame1, "Command5", "Ref Ca Bi&ll No", 712, 96, 100, 22);
    Command6 = add_button(line_entry().Frame1, "Command6", "&Cr", 816, 96, 40, 22);
    Command4 = add_button(line_entry().Frame1, "Command4", "&Fill", 860, 96, 56, 22);
    // Enter and Tab reach them after the customer, whose name they fill.
    add_stops_after(stock_in::Ctl::txt_cust, {Command5, Command6, Command4});

    // Over the item grid, right of its product column.
    fg1 = new QTableWidget(0, 10, this);
    fg1->setObjectName("fg1");
    fit_added(fg1, 200, 218, 760, 200);
    fg1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fg1->setSelectionBehavior(QAbstractItemView::SelectRows);
    fg1->setSelectionMode(QAbstractItemView::SingleSelection);
    fg1->verticalHeader()->hide();
    fg1->verticalHeader()->setDefaultSectionSize(20);
    fg1->setHorizontalHeaderLabels(picker_headings());
    // A width of 0 marks a hidden column, here 0, 7 and 8. Hiding column 8 costs nothing, because
    // the product code is read from picked_from_ and not from the grid.
    const int widths[10] = {0, 3000, 1200, 1000, 800, 700, 700, 0, 0, 1100};
    for (int c = 0; c < 10; ++c) {
        fg1->setColumnWidth(c, px(widths[c]));
        fg1->setColumnHidden(c, widths[c] == 0);
    }
    // The filter lets eventFilter take Enter and Escape before the table handles them itself.
    fg1->installEventFilter(this);
    fg1->hide();

    connect(Command4, &QPushButton::clicked, this, &cr_note::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &cr_note::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &cr_note::Command6_Click);
    connect(fg1, &QTableWidget::cellDoubleClicked, this, [this](int row) { fg1_pick(row); });
    // SAVE ends the note: the bill's lines go with it.
    connect(this, &StockInEntryForm::entry_reset, fg1, &QWidget::hide);
}

void cr_note::list_bill(BillKind kind)
{
    bool ok = false;
    // Both buttons ask in the same words.
    const QString typed = state().msg->input("ENTER CASH BILL NO", "TARVO INPUT REQUEST", "0", &ok);
    const std::optional<long> number = bill_number_answer(typed, ok);
    if (!number) {
        state().ask("USE NUMBERS TO ENTER BILL NO", mb_ok + mb_critical, "TARVO WRONG DATA INPUT");
        return;
    }
    const std::optional<SoldBill> bill = read_sold_bill(state().conn, kind, *number);
    if (!bill) {
        state().ask("BILL NOT FOUND", mb_ok + mb_critical, "TARVO DATA NOT FOUND");
        return;
    }
    // fg1_pick reads from this copy by row number, and the cells below are only for show. A new
    // bill replaces the rows of the one before.
    picked_from_ = bill->rows;
    fg1->setRowCount(int(picked_from_.size()));
    for (int r = 0; r < int(picked_from_.size()); ++r)
        for (int c = 0; c < 10; ++c) {
            auto* it = new QTableWidgetItem(picked_from_[r][c]);
            // Rate, VAT, Qty and M.R.P. are figures and stand to the right.
            if (c == 3 || c == 5 || c == 6 || c == 9)
                it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            fg1->setItem(r, c, it);
        }
    // These two are filled before the check for a missing product, so they stay filled even when
    // the picker is not brought up.
    header().txt_cust->setEditText(bill->cust_name);
    line_entry().txt_tag1->setText(bill->reference);
    if (bill->product_missing) {
        state().ask("UNBALE TO GET MEDICINE DETAILS.", mb_ok + mb_critical, "TARVO CAN NTO PROCEED.");
        return;
    }
    fg1->show();
    fg1->raise();
    // Column 0 is hidden, so the current cell goes to column 1. With row 0 current, Enter picks
    // the first line at once.
    if (fg1->rowCount() > 0)
        fg1->setCurrentCell(0, 1);
    fg1->setFocus();
}

void cr_note::fg1_pick(int row)
{
    // currentRow() gives -1 when no row is current, and Enter passes that on unchecked.
    if (row < 0 || row >= int(picked_from_.size()))
        return;
    // Writing the product's name starts no search.
    stop_search();
    apply(picked_line(state().conn, picked_from_[size_t(row)]));
    // The picker stays, for the bill's next line.
    line_entry().txt_p_qty->setFocus();
}

void cr_note::Command4_Click()
{
    const QStringList names = return_customers(state().conn);
    if (names.isEmpty())
        return;
    // Clearing the box and filling it again both change the text in its edit field, so what the
    // user typed is kept here and put back last. Without that, the first customer of the list
    // would replace it.
    const QString typed = header().txt_cust->currentText();
    header().txt_cust->clear();
    header().txt_cust->addItems(names);
    header().txt_cust->setEditText(typed);
}

// The result tells the caller whether there was a list to close.
bool cr_note::hide_own_list()
{
    if (!fg1->isVisible())
        return false;
    fg1->hide();
    return true;
}

bool cr_note::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == fg1 && event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        // Qt names the main Enter key Key_Return and the keypad's Key_Enter. Returning true keeps
        // the key from the table, and events not handled here go on to the base class's filter.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            fg1_pick(fg1->currentRow());
            return true;
        }
        if (e->key() == Qt::Key_Escape) {
            fg1->hide();
            line_entry().txt_product->setFocus();
            return true;
        }
    }
    return StockInEntryForm::eventFilter(watched, event);
}

}  // namespace tarvo::credit_note_opening
