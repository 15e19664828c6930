/*
 * Keeps the bill's list of returns and the grid that shows it in step. Reading loads the returns
 * stored under the slot's key into the bill's list, then redraws from that list. Following a slot
 * reads only when its key differs from the one last read. A deletion goes to the data file first,
 * then to the list and the grid.
 */
#include "sale_bill_return_grid.h"

#include "billing/line_commands.h"
#include "billing/sale_bill_data.h"
#include "core/shared_state.h"
#include "sale_bill_widgets.h"
#include "screen_kit/grid_fit.h"

#include <QFrame>
#include <QTableWidget>

namespace tarvo::billing {

using namespace sale_widgets;

ReturnGrid::ReturnGrid(QWidget* screen, SharedState& state, BillSlots& bill)
    : QObject(screen), state_(state), bill_(bill)
{
    Picture3 = new QFrame(screen);
    Picture3->setObjectName("Picture3");
    Picture3->setFrameShape(QFrame::StyledPanel);
    Picture3->setGeometry(430, 284, 590, 116);
    g7 = grid(Picture3, "g7", g7_headings(), QRect(2, 2, 586, 112));
    set_widths(g7, {2000, 900, 600, 600, 950, 950, 600, 500, 1000, 900, 600, 600});
}

void ReturnGrid::read(int slot)
{
    // A slot never shows another's returns.
    shown_key_ = bill_.returns_key(slot);
    bill_.clear_returns();
    for (ReturnLine& r : load_returns(state_.conn, state_.cur_user_id, shown_key_, slot))
        bill_.append_return(std::move(r));
    show();
}

void ReturnGrid::follow(int slot)
{
    // Two slots that both have key 0 share one list, so moving between them reads nothing. The key
    // also starts at 0, so the first filling needs read().
    if (bill_.returns_key(slot) != shown_key_)
        read(slot);
}

void ReturnGrid::show()
{
    g7->setRowCount(0);
    // Row n of the grid is entry n of the list; delete_current finds its return by that.
    for (const ReturnLine& r : bill_.returns()) append_row(g7, g7_cells(r));
    for (int r = 0; r < g7->rowCount(); ++r)
        g7->item(r, 0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fit_columns_to_cells(g7);
    emit shown();
}

void ReturnGrid::delete_current(int slot)
{
    const int row = g7->currentRow();
    if (row >= 0 && size_t(row) < bill_.returns().size()) {
        const long code = bill_.returns()[size_t(row)].code;
        const LineChange c = delete_return_line(state_.conn, bill_, slot, code, state_.cur_user_id);
        if (c.box)
            state_.ask(c.box->prompt, c.box->style, c.box->title);
        if (c.done)
            bill_.remove_return(code);
        // The list in memory can't be relied on here, so it is loaded again rather than just
        // redrawn.
        if (c.not_held) {
            read(slot);
            return;
        }
    }
    show();
}

}  // namespace tarvo::billing
