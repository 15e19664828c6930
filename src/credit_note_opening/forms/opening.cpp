/*
 * Brings a product's stored opening stock back into the entry grid and clears the grid for the
 * next product. Command1_Click appends the stored lines and then disables its own button;
 * Command2_Click clears the lines and enables it again, so a second click cannot append the same
 * lines twice. The first show inside the desk ties the form to the desk's window activation.
 */
#include "opening.h"

#include "core/shared_state.h"
#include "credit_note_opening/returns_data.h"
#include "screen_kit/desk.h"
#include "stock_in/members.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>

namespace tarvo::credit_note_opening {

opening::opening(SharedState& state, RightReader rights, QWidget* parent)
    : StockInEntryForm(stock_in::opening_member(), state, std::move(rights), parent)
{
    // Where the other members keep their document's header.
    Command1 = add_button(this, "Command1", "&Open", 6, 30, 90, 24);
    Command2 = add_button(this, "Command2", "&New", 102, 30, 90, 24);
    connect(Command1, &QPushButton::clicked, this, &opening::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &opening::Command2_Click);
}

void opening::Command1_Click()
{
    // Without a positive product code there is nothing to look up, and the click ends without a
    // message.
    const long mcode = product_tag();
    if (mcode <= 0)
        return;
    previous_purchases().g3->hide();
    previous_purchases().Picture3->hide();
    const std::vector<stock_in::StoredLine> rows = opening_batches(state().conn, mcode);
    if (rows.empty()) {
        state().ask("NO RECORDS FOUND", mb_ok + mb_information, "TARVO");
        return;
    }
    // The focus moves away before the button is disabled, since Qt takes the focus from a disabled
    // widget and would choose the next one itself.
    line_entry().txt_product->setFocus();
    Command1->setEnabled(false);
    append_saved_lines(rows);
    refresh_class_totals();
}

void opening::Command2_Click()
{
    // The lines stay in the data file; only the screen is cleared.
    clear_lines();
    refresh_class_totals();
    Command1->setEnabled(true);
    line_entry().txt_product->setFocus();
}

void opening::showEvent(QShowEvent* event)
{
    StockInEntryForm::showEvent(event);
    // A form can be shown many times, and the flag keeps the connection to one. It is set only
    // once a desk is found, so a show without one leaves the next show to try again.
    if (placed_)
        return;
    Desk* desk = Desk::of(this);
    if (!desk || !desk->mdi())
        return;
    placed_ = true;
    // Whenever it comes forward it is a normal window at the desk's top left.
    connect(desk->mdi(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        if (!w || w->widget() != this)
            return;
        if (w->isMaximized() || w->isMinimized())
            w->showNormal();
        Desk::place_child(this, 0, 0);
    });
}

}  // namespace tarvo::credit_note_opening
