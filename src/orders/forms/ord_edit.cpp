/*
 * Shows order requests in a table, takes typed quantities in place and hands the rows to
 * save_requests to be stored. The table cells hold the working data: show_requests writes the rows
 * into them and grid_rows reads them back for saving. One line edit, Text3, is laid over the
 * current editable cell, so its text has to reach that cell before the current cell moves or the
 * rows are read. Command3_Click sets order_opened to -1, after which saving works with the number
 * in Text1 instead of 0. Printing goes by req_order_no, which opening or saving sets.
 */
#include "ord_edit.h"

#include "core/lock_holders.h"
#include "core/master_pattern.h"
#include "core/program_log.h"
#include "order_grid_model.h"
#include "orders/order_data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::orders {

ord_edit::ord_edit(SharedState& state, QWidget* parent)
    : ReportScreenForm(state, "ord_edit", "Items Added While Billing", false, parent)
{
    g1 = grid("g1");
    const Qt::Alignment l = Qt::AlignLeft, r = Qt::AlignRight, c = Qt::AlignHCenter;
    setup_grid(g1, request_headings(), request_widths(), {l, l, l, l, r, r, r, c, l});
    // The hidden columns still hold text: a deletion reads the request's code from req_code, and
    // grid_rows gives both back to save_requests.
    g1->setColumnHidden(req_code, true);
    g1->setColumnHidden(req_mcode, true);
    g1->verticalHeader()->hide();
    g1->setMinimumSize(640, 360);
    Text1 = number_field("Text1", false);
    Text1->setMaximumWidth(90);
    Command3 = button("Command3", "&OPEN", QString());
    Command1 = button("Command1", "&SAVE", QString());
    Command2 = button("Command2", "&PRINT", QString());
    Command4 = button("Command4", "Sort on Prod", QString());
    Combo1 = list_box("Combo1", QString());
    Combo1->addItems({"4 Inch Height", "6 Inch Height", "12 Inch Height"});
    Combo1->setCurrentIndex(0);
    Check1 = check_box("Check1", "Laser Print", QString());
    Check2 = check_box("Check2", "Screen", QString());
    Check2->setChecked(true);
    Text3 = new QLineEdit(this);
    Text3->setObjectName("Text3");
    Text3->hide();
    Text3->installEventFilter(this);

    auto* bar = new QHBoxLayout;
    bar->addWidget(Text1);
    bar->addWidget(Command3);
    bar->addWidget(Command1);
    bar->addWidget(Command2);
    bar->addWidget(Command4);
    auto* label5 = new QLabel("Paper Height", this);
    label5->setObjectName("Label5");
    bar->addWidget(label5);
    bar->addWidget(Combo1);
    bar->addWidget(Check1);
    bar->addWidget(Check2);
    bar->addStretch();
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(g1, 1);
    outer->addLayout(bar);

    connect(Command3, &QPushButton::clicked, this, &ord_edit::Command3_Click);
    connect(Command1, &QPushButton::clicked, this, &ord_edit::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &ord_edit::Command2_Click);
    connect(Command4, &QPushButton::clicked, this, &ord_edit::Command4_Click);
    connect(g1, &QTableWidget::currentCellChanged, this, &ord_edit::g1_RowColChange);
    // currentCellChanged stays silent on a click in the cell that is already current, so
    // cellClicked is needed to bring the editor back there.
    connect(g1, &QTableWidget::cellClicked, this, &ord_edit::g1_RowColChange);

    std::vector<RequestRow> rows;
    guarded([&] { rows = pending_requests(state_.conn); });
    if (rows.empty())
        box(request_text::none, mb_ok, request_text::none_title);
    show_requests(rows);
}

void ord_edit::show_requests(const std::vector<RequestRow>& rows)
{
    // Clearing and filling the table can move the current cell. With its signals let through,
    // g1_RowColChange would open Text3 over a half-filled grid.
    QSignalBlocker quiet(g1);
    Text3->hide();
    grid_clear(g1);
    for (const RequestRow& r : rows) grid_add(g1, r);
}

std::vector<RequestRow> ord_edit::grid_rows() const
{
    std::vector<RequestRow> out;
    for (int row = 0; row < g1->rowCount(); ++row) {
        RequestRow r;
        // Texts go in by column order, hidden columns included. A cell without an item adds an
        // empty text, so that the later columns keep their places.
        for (int c = 0; c < request_column_count; ++c)
            r << (g1->item(row, c) ? g1->item(row, c)->text() : QString());
        out.push_back(r);
    }
    return out;
}

void ord_edit::g1_RowColChange()
{
    const int row = g1->currentRow(), col = g1->currentColumn();
    if (row < 0 || !editable(col))
        return;
    const QRect cell = g1->visualItemRect(g1->item(row, col));
    Text3->setGeometry(QRect(g1->viewport()->mapTo(this, cell.topLeft()), cell.size()));
    Text3->raise();
    Text3->setText(g1->item(row, col)->text());
    Text3->show();
    Text3->setFocus();
    Text3->selectAll();
}

void ord_edit::put_editor_text()
{
    // The text goes to whichever cell is current, so this has to run while that is still the cell
    // under Text3. Passing through typed_value and quantity_text stores a number's text and not
    // the raw typing.
    const int row = g1->currentRow(), col = g1->currentColumn();
    if (row >= 0 && editable(col) && g1->item(row, col))
        g1->item(row, col)->setText(quantity_text(masters::typed_value(Text3->text())));
}

bool ord_edit::Text3_KeyDown(int key)
{
    const int row = g1->currentRow(), col = g1->currentColumn();
    int to_row = row, to_col = col;
    // A move past the edge falls through to the last branch. With 3 rows, Down in row 2 fails 2 <
    // 2 and returns true: the key is used up, but nothing is written or moved. Keys other than the
    // arrows return false and go on to the rest of form_key.
    if (key == Qt::Key_Down && row < g1->rowCount() - 1)
        ++to_row;
    else if (key == Qt::Key_Up && row >= 1)
        --to_row;
    else if (key == Qt::Key_Right && col < req_disc)
        ++to_col;
    else if (key == Qt::Key_Left && col > req_qty)
        --to_col;
    else
        return key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Left;
    // The order matters: setCurrentCell makes g1_RowColChange load Text3 with the new cell's text,
    // and a quantity not yet put away would be lost.
    put_editor_text();
    g1->setCurrentCell(to_row, to_col);
    return true;
}

void ord_edit::Text3_LostFocus()
{
    put_editor_text();
    Text3->hide();
}

bool ord_edit::eventFilter(QObject* watched, QEvent* event)
{
    // A FocusOut reaching a hidden Text3 is passed over, as its text may belong to a cell shown
    // earlier.
    if (watched == Text3 && event->type() == QEvent::FocusOut && Text3->isVisible())
        Text3_LostFocus();
    return ReportScreenForm::eventFilter(watched, event);
}

bool ord_edit::form_key(QWidget* control, int key)
{
    if (control == Text3 && Text3_KeyDown(key))
        return true;
    if (key == Qt::Key_F8) {
        if (control != g1 && g1->rowCount() > 0) {
            g1->selectRow(g1->currentRow() < 0 ? 0 : g1->currentRow());
            g1->setFocus();
        }
        return true;
    }
    if (control == g1 && key == Qt::Key_Delete) {
        const int row = g1->currentRow();
        if (row < 0)
            return true;
        if (box(request_text::ask_delete, mb_yes_no + mb_default2, request_text::delete_title) != ans_yes)
            return true;
        try {
            delete_request(state_.conn, g1->item(row, req_code)->text().toLongLong());
        } catch (const DbError& e) {
            // A request the data file kept stays in the grid, as it would
            // come back at the next opening.
            if (e.connection_lost())
                throw;
            // A request another workstation holds: who holds it.
            if (lock_timed_out(e.sqlstate())) {
                box(e.message(), mb_information, request_text::busy_title);
                return true;
            }
            log_passed_over("ord_edit: delete_request", e);
            box(request_text::failed, mb_critical, order_text::title);
            return true;
        }
        g1->removeRow(row);
        return true;
    }
    return ReportScreenForm::form_key(control, key);
}

void ord_edit::Command3_Click()
{
    const int number = int(masters::typed_value(Text1->text()));
    if (number == 0) {
        Text1->setFocus();
        return;
    }
    std::vector<RequestRow> rows;
    guarded([&] { rows = requests_of_order(state_.conn, number); });
    if (rows.empty()) {
        // An unknown number leaves the form as it was: a SAVE then numbers anew.
        box(request_text::none, mb_ok, request_text::none_title);
        return;
    }
    show_requests(rows);
    req_order_no = number;
    // From here SAVE passes the number in Text1; disabling the field keeps that number tied to the
    // rows just shown.
    order_opened = -1;
    Text1->setEnabled(false);
}

void ord_edit::Command1_Click()
{
    // grid_rows reads cells alone, so a quantity still in the open editor is put away first.
    if (Text3->isVisible())
        Text3_LostFocus();
    RequestsSaved s;
    if (!guarded([&] {
            // An opened order numbered 57 passes 57; requests not opened by number pass 0.
            s = save_requests(state_.conn, grid_rows(),
                              order_opened == -1 ? int(masters::typed_value(Text1->text())) : 0);
        }))
        return;
    switch (s.kind) {
        // The outcomes empty, fractional and failed leave the grid alone, so the typed quantities
        // stay for another try.
        case RequestsSaved::empty:
            return;
        case RequestsSaved::fractional:
            box(order_text::fractional, mb_information, order_text::title);
            return;
        case RequestsSaved::failed:
            box(request_text::failed, mb_information, order_text::title);
            return;
        case RequestsSaved::taken: {
            box(request_text::taken, mb_information, order_text::title);
            const int opened = order_opened == -1 ? int(masters::typed_value(Text1->text())) : 0;
            std::vector<RequestRow> rows;
            guarded([&] {
                rows = opened > 0 ? requests_of_order(state_.conn, opened) : pending_requests(state_.conn);
            });
            show_requests(rows);
            return;
        }
        case RequestsSaved::nothing:
            req_order_no = s.number;
            box(order_text::nothing, mb_information, order_text::title);
            return;
        case RequestsSaved::saved:
            req_order_no = s.number;
            box(order_text::saved_as(s.number), mb_information, order_text::title);
            Text1->setText(QString::number(s.number));
            show_requests({});
            Text1->setEnabled(true);
            return;
    }
}

void ord_edit::Command2_Click()
{
    // The paper height goes as the list position, so "6 Inch Height" passes 1. Until an order has
    // been opened or saved, req_order_no is 0.
    last_ = run_order_report(state_, request_print_run(req_order_no, Combo1->currentIndex(),
                                                       Check1->isChecked(), Check2->isChecked()));
}

void ord_edit::Command4_Click()
{
    // Whole rows move, hidden codes with them, and a later save takes the rows in this sorted
    // order.
    g1->sortItems(req_product, Qt::AscendingOrder);
}

}  // namespace tarvo::orders
